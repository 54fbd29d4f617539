// veltrane-calc shift with an engine, run as a user would: the best shift in
// every format against the engine library and against the crossing's own
// condition worked out here, an engine table from a file, the force rows and
// chart, the refusals, and garage compare's engine rows.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc/drive.h"
#include "calc/numfmt.h"
#include "calc/rational.h"
#include "calc_runner.h"
#include "engine/bestshift.h"
#include "engine/examples.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using calc::Rational;

// Korvell T1 at 40000 rpm, typed here: 1st 16/48, 2nd 18/44, rear pulleys
// 47 over 24, rear tyre 61.0 mm.
const std::string kLine = "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 0";
const calc::StoredInputs kSetup = {35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 0};
// 2nd's engine speed per 1st's at one road speed: (44 / 18) / (48 / 16).
const Rational kQ(44 * 16, 18 * 48);
// 1st gear's engine turns per rear-wheel turn: 48 · 47 / (16 · 24).
constexpr long double kFirstRatio = 48.0L * 47 / (16 * 24);

long double kmhAt(long double rpm)
{
    return rpm / kFirstRatio * std::numbers::pi_v<long double> * 61.0L * 60 / 1e6L;
}

Rational fraction(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const auto whole = [](const std::string& s) {
        calc::Rational::Int v = 0;
        for (const char c : s)
            v = v * 10 + (c - '0');
        return v;
    };
    return slash == std::string::npos ? Rational(whole(text))
                                      : Rational(whole(text.substr(0, slash)), whole(text.substr(slash + 1)));
}

// The CSV's first row as name -> field.
std::map<std::string, std::string> csvRow(const std::string& csv, std::size_t row = 1)
{
    const std::vector<std::string> all = lines(csv);
    std::map<std::string, std::string> out;
    if (all.size() <= row)
        return out;
    const auto strip = [](std::string s) {
        if (!s.empty() && s.back() == '\r')
            s.pop_back();
        return s;
    };
    const std::vector<std::string> names = split(strip(all[0]), ','), values = split(strip(all[row]), ',');
    // A last empty field may be dropped by split.
    for (std::size_t i = 0; i < names.size(); ++i)
        out[names[i]] = i < values.size() ? values[i] : "";
    return out;
}

class ShiftEngine : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-shift-engine-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Outcome run(std::vector<std::string> args) const
    {
        return runCalc(args, "", {"LC_ALL=C", "TZ=UTC", "XDG_DATA_HOME=" + (dir / "data").string()});
    }
    std::string write(const std::string& name, const std::string& content) const
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
};

TEST_F(ShiftEngine, TheExampleGivesItsBestShiftInEveryFormat)
{
    const engine::Engine& e = *engine::exampleEngine(".21 example");
    const calc::DriveInputs in = calc::driveInputs(kSetup);
    for (const int shift : {40000, 38000}) {
        SCOPED_TRACE(shift);
        const std::vector<std::string> base = {"shift", "--line", kLine, "--shift-rpm", std::to_string(shift),
                                               "--engine", ".21 example"};
        const engine::BestShiftAnswer lib = engine::bestShift(e, in, shift);
        ASSERT_TRUE(lib.shift);
        const Rational n = lib.shift->rpm;

        std::vector<std::string> args = base;
        args.insert(args.end(), {"--format", "json"});
        const Outcome json = run(args);
        ASSERT_EQ(json.status, 0) << json.err;
        const Json doc = Json::parse(json.out);
        const Json& row = doc["rows"][0];
        EXPECT_EQ(doc["request"]["engine"]["name"], ".21 example");
        EXPECT_EQ(doc["request"]["engine"]["from"], "example");

        // The exact ratio is the library's and meets the crossing's condition
        // here: T(n) · G1 = T(q n) · G2, i.e. T(n) = q · T(q n); 1st pulls
        // harder just below it and 2nd just above.
        const Rational exact = fraction(doc["best_shift_rpm_exact"].get<std::string>());
        EXPECT_EQ(exact, n);
        ASSERT_TRUE(e.valueAt(exact) && e.valueAt(exact * kQ));
        EXPECT_EQ(*e.valueAt(exact), kQ * *e.valueAt(exact * kQ));
        for (const auto& [at, firstHarder] : {std::pair{exact - Rational(1), true}, std::pair{exact + Rational(1), false}})
            EXPECT_EQ(*e.valueAt(at) > kQ * *e.valueAt(at * kQ), firstHarder);

        // Every digit, as the other columns: 15 significant ones.
        EXPECT_EQ(row["best_shift_rpm"].dump(), calc::numberText(n.value()));
        EXPECT_NEAR(row["best_shift_rpm"].get<double>(), static_cast<double>(n.value()), 1e-9);
        EXPECT_NEAR(row["best_shift_speed_kmh"].get<double>(), static_cast<double>(kmhAt(n.value())), 1e-10);
        EXPECT_NEAR(row["rpm_after_best_shift"].get<double>(), static_cast<double>((n * kQ).value()), 1e-9);
        EXPECT_NEAR(row["shift_from_best_rpm"].get<double>(), static_cast<double>((Rational(shift) - n).value()), 1e-9);
        EXPECT_NEAR(row["layshaft_rpm"].get<double>(), shift * 16.0 / 48.0, 1e-9);
        const long double ratio = n.value() / shift;
        EXPECT_NEAR(row["preload_ratio"].get<double>(), static_cast<double>(ratio * ratio), 1e-12);
        EXPECT_EQ(row["best_shift_found"], "crossing");
        EXPECT_EQ(row["shift_rpm"], shift);
        EXPECT_FALSE(doc.contains("notes")) << doc.dump();
        EXPECT_EQ(doc["units"]["best_shift_rpm"], "rpm");

        // CSV: the same row, the same digits.
        args = base;
        args.insert(args.end(), {"--format", "csv"});
        const Outcome csv = run(args);
        ASSERT_EQ(csv.status, 0) << csv.err;
        const auto fields = csvRow(csv.out);
        for (const char* name : {"best_shift_rpm", "best_shift_speed_kmh", "rpm_after_best_shift",
                                 "shift_from_best_rpm", "layshaft_rpm", "preload_ratio", "speed_at_shift_kmh"})
            EXPECT_EQ(fields.at(name), row[name].dump()) << name;

        // Text: rounded once from the exact values.
        const Outcome text = run(base);
        ASSERT_EQ(text.status, 0) << text.err;
        const std::string rpm = calc::roundedText(n, 0);
        EXPECT_NE(text.out.find("Best shift (rpm): " + rpm), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("In 2nd after it (rpm): " + calc::roundedText(n * kQ, 0)), std::string::npos);
        EXPECT_NE(text.out.find("Your shift from it (rpm): " + calc::roundedText(Rational(shift) - n, 0)),
                  std::string::npos);
        EXPECT_NE(text.out.find("(× present): " + calc::roundedText((n / Rational(shift)) * (n / Rational(shift)), 3)),
                  std::string::npos)
            << text.out;
        char speed[32];
        std::snprintf(speed, sizeof speed, "%.2Lf", kmhAt(n.value()));
        EXPECT_NE(text.out.find(std::string("Speed at best shift (km/h): ") + speed), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("Spring: to shift at "), std::string::npos) << text.out;
    }
}

TEST_F(ShiftEngine, AnEngineFileIsReadWithItsOptions)
{
    // T = 0.9 - n / 50000 N·m: T(n) = q T(q n) at n = 0.9 / (2e-5 (1 + q))
    // = 1215000 / 49 rpm for q = 22 / 27, where 2nd (q n = 20204 rpm) is
    // already on the curve. Semicolons, a decimal comma, columns by header.
    const std::string file = write("bench.csv", "note;rpm;Nm\nlow;20000;0,5\nhigh;40000;0,1\n");
    const Outcome r = run({"shift", "--line", kLine, "--engine-file", file, "--rpm-column", "rpm", "--value-column",
                           "Nm", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["best_shift_rpm_exact"], "1215000/49");
    EXPECT_EQ(doc["rows"][0]["best_shift_found"], "crossing");
    EXPECT_EQ(doc["request"]["engine"]["from"], "file");
    EXPECT_EQ(doc["request"]["engine"]["name"], "bench.csv");
    EXPECT_NEAR(doc["rows"][0]["rpm_after_best_shift"].get<double>(), 1215000.0 / 49 * 22 / 27, 1e-9);

    // The same table in oz-in by number of column: a unit's factor is the
    // same on both sides of the condition.
    const std::string oz = write("oz.csv", "rpm,torque\n20000,50\n40000,10\n");
    const Outcome o = run({"shift", "--line", kLine, "--engine-file", oz, "--unit", "oz-in", "--format", "json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Json::parse(o.out)["best_shift_rpm_exact"], "1215000/49");

    // A flat torque: 1st pulls harder everywhere; shift at the last point, said so.
    const std::string flat = write("flat.csv", "rpm,torque\n20000,0.4\n42000,0.4\n");
    const Outcome f = run({"shift", "--line", kLine, "--engine-file", flat, "--format", "json"});
    ASSERT_EQ(f.status, 0) << f.err;
    const Json fd = Json::parse(f.out);
    EXPECT_EQ(fd["best_shift_rpm_exact"], "42000");
    EXPECT_EQ(fd["rows"][0]["best_shift_found"], "highest");
    ASSERT_EQ(fd["notes"].size(), 1u) << fd.dump();
    EXPECT_NE(fd["notes"][0].get<std::string>().find("up to the highest rpm"), std::string::npos);
}

TEST_F(ShiftEngine, ForceRowsAndChart)
{
    const std::string svg = (dir / "forces.svg").string();
    const Outcome r = run({"shift", "--line", kLine, "--engine", ".21 example", "--forces", "--format", "csv",
                           "--force-svg", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_GT(rows.size(), 30u);
    EXPECT_EQ(rows[0], "road_speed_kmh,first_gear_force_n,second_gear_force_n\r");
    // The slowest row is 1st at the table's first point, where 2nd is not yet
    // on its curve: F = T · G1 / r.
    const auto first = csvRow(r.out);
    EXPECT_NEAR(std::stold(first.at("road_speed_kmh")), kmhAt(10000), 1e-9);
    const long double t10000 = engine::exampleEngine(".21 example")->points().front().value.value.value();
    EXPECT_NEAR(std::stold(first.at("first_gear_force_n")), t10000 * kFirstRatio / 0.0305L, 1e-9);
    EXPECT_EQ(first.at("second_gear_force_n"), "");
    // One row lies at the best shift's speed, where both forces are equal.
    const engine::BestShiftAnswer lib =
        engine::bestShift(*engine::exampleEngine(".21 example"), calc::driveInputs(kSetup), 40000);
    const long double best = kmhAt(lib.shift->rpm.value());
    bool found = false;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto row = csvRow(r.out, i);
        if (std::fabs(std::stold(row.at("road_speed_kmh")) - best) > 1e-9)
            continue;
        found = true;
        EXPECT_NEAR(std::stold(row.at("first_gear_force_n")), std::stold(row.at("second_gear_force_n")), 1e-9);
    }
    EXPECT_TRUE(found) << r.out;
    const std::string chart = readFile(svg);
    EXPECT_NE(chart.find("<svg"), std::string::npos);
    EXPECT_NE(chart.find("Wheel force"), std::string::npos);
    EXPECT_NE(chart.find("best shift " ), std::string::npos);

    const Outcome json = run({"shift", "--line", kLine, "--engine", ".21 example", "--forces", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json doc = Json::parse(json.out);
    EXPECT_EQ(doc["rows"].size() + 1, rows.size());
    EXPECT_EQ(fraction(doc["best_shift_rpm_exact"].get<std::string>()), lib.shift->rpm);
    EXPECT_EQ(doc["shift_rpm"], 40000);
}

TEST_F(ShiftEngine, Refusals)
{
    const std::string repeated = write("repeated.csv", "rpm,torque\n20000,0.4\n30000,0.45\n30000,0.44\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {{"--engine", ".15 example"}, {"--engine \".15 example\"", "no such engine", "\".21 example\""}},
        // 2nd shorter than 1st: 1st 25/35 is taller than 2nd 18/44.
        {{"--engine", ".21 example", "--set", "clutch-1st=25", "--set", "spur-1st=35"},
         {"2nd gear", "is shorter than 1st gear", "no best shift"}},
        {{"--engine-file", repeated}, {"--engine-file", "line 4", "30000"}},
        {{"--engine-file", (dir / "missing.csv").string()}, {"--engine-file", "cannot be read"}},
        {{"--engine", ".21 example", "--engine-file", repeated}, {"--engine"}},
        {{"--unit", "hp"}, {"--unit", "--engine-file"}},
        {{"--forces"}, {"--forces needs an engine"}},
        {{"--engine", ".21 example", "--regear-from", "16-48"}, {"--regear-from", "CLUTCH/SPUR"}},
        {{"--engine", ".21 example", "--shoes", "spur"}, {"--shoes", "layshaft or clutch"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"shift", "--line", kLine};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        for (const std::string& s : c.said)
            EXPECT_NE(r.err.find(s), std::string::npos) << s << " not in: " << r.err;
    }
}

// A table whose exact best shift is too long for the arithmetic is said in
// one line with a failure status, never a crash.
TEST_F(ShiftEngine, FiguresTooLongToWorkOutAreSaidNotACrash)
{
    const std::string table = write("long.csv", "rpm,torque\n"
                                                "11325.182540039,0.236406413\n12381.162296831,0.734379873\n"
                                                "15234.499669927,0.965974909\n17577.156953470,0.756671867\n"
                                                "20269.639810814,0.609336875\n22615.376247204,0.267409691\n"
                                                "24738.588717143,0.240642847\n25781.015293232,0.958303050\n"
                                                "28769.779933911,0.797582865\n29979.565412094,0.904765445\n"
                                                "32891.149519330,0.565799330\n35676.209170749,0.987077445\n");
    const Outcome r = run({"shift", "--line", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 0", "--engine-file",
                           table});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("veltrane-calc shift: cannot work this out"), std::string::npos) << r.err;
}

TEST_F(ShiftEngine, TheSetupsEngineShoesAndRegearAndGarageCompare)
{
    const std::string table = "rpm,torque\n20000,0.5\n40000,0.1\n";
    ASSERT_EQ(run({"engine", "import", write("t.csv", table), "--name", "bench"}).status, 0);
    ASSERT_EQ(run({"garage", "save", "Hall 4", "--line", kLine, "--engine", "bench"}).status, 0);
    ASSERT_EQ(run({"garage", "save", "Plain", "--line", kLine}).status, 0);

    // A saved setup brings its engine; the garage's engine is found by name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"shift", "--setup", "Hall 4", "--format", "json"},
          std::vector<std::string>{"shift", "--setup", "Plain", "--engine", "bench", "--format", "json"}}) {
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json doc = Json::parse(r.out);
        EXPECT_EQ(doc["best_shift_rpm_exact"], "1215000/49");
        EXPECT_EQ(doc["request"]["engine"]["from"], args.size() == 5 ? "setup" : "garage");
    }
    // Without an engine the shift is as before.
    const Outcome plain = run({"shift", "--setup", "Plain", "--format", "json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(Json::parse(plain.out)["rows"][0].contains("best_shift_rpm"));

    // Shoes on the clutch side: no layshaft speed; a regear from 16/44 to the
    // setup's 16/48 moves a layshaft spring by 48 / 44 and a clutch one not.
    for (const auto& [shoes, after] : {std::pair{"layshaft", 40000.0 * 48 / 44}, std::pair{"clutch", 40000.0}}) {
        const Outcome r = run({"shift", "--setup", "Hall 4", "--shoes", shoes, "--regear-from", "16/44", "--format",
                               "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Json doc = Json::parse(r.out);
        EXPECT_EQ(doc["rows"][0].contains("layshaft_rpm"), std::string(shoes) == "layshaft");
        EXPECT_NEAR(doc["rows"][0]["shift_after_regear_rpm"].get<double>(), after, 1e-9);
        EXPECT_EQ(doc["request"]["engine"]["shoes"], shoes);
    }

    // garage compare shows each side's engine and best shift (at the side's
    // engine speed), as the compare window does.
    const Outcome cmp = run({"garage", "compare", "Hall 4", "Plain", "--format", "json"});
    ASSERT_EQ(cmp.status, 0) << cmp.err;
    const Json doc = Json::parse(cmp.out);
    std::map<std::string, Json> figures;
    for (const Json& f : doc["figures"])
        figures[f["name"].get<std::string>()] = f;
    ASSERT_TRUE(figures.count("engine") && figures.count("best_shift_rpm")) << doc.dump();
    EXPECT_EQ(figures["engine"]["left"], "bench");
    EXPECT_EQ(figures["engine"]["right"], "none");
    EXPECT_EQ(figures["best_shift_rpm"]["left"], calc::roundedText(Rational(1215000, 49), 0));
    EXPECT_EQ(figures["best_shift_rpm"]["right"], "no engine");
    const Outcome text = run({"garage", "compare", "Hall 4", "Plain"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Best shift (rpm)"), std::string::npos) << text.out;
}

} // namespace
