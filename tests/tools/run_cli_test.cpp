// veltrane-calc run, started as a user would against throw-away garages:
// the times to a straight with its best shift, a closed-form run typed on
// the command line, two setups side by side, the ranking's order, the
// charts, and the refusals.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc_runner.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class RunCli : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-run-cli-XXXXXX").string();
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
        args.insert(args.begin(), "run");
        return runCalc(args, "", {"LC_ALL=C", "TZ=UTC", "XDG_DATA_HOME=" + (dir / "data").string()});
    }
    Outcome calc(const std::vector<std::string>& args) const
    {
        return runCalc(args, "", {"LC_ALL=C", "TZ=UTC", "XDG_DATA_HOME=" + (dir / "data").string()});
    }
    Json json(std::vector<std::string> args) const
    {
        args.insert(args.end(), {"--format", "json"});
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? Json::parse(r.out) : Json();
    }
    std::string write(const std::string& name, const std::string& content) const
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // Refused as a wrong command line, the message naming `about`.
    void refused(const std::vector<std::string>& args, const std::string& about) const
    {
        SCOPED_TRACE(about);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(about), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
};

const std::vector<std::string> kDoneWhen = {"--preset", "Korvell T1", "--engine", ".21 example", "--straight", "30",
                                            "--entry-speed", "25"};

TEST_F(RunCli, TimesToTheStraightAndItsBestShift)
{
    const Outcome text = run(kDoneWhen);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("Run of Korvell T1 with .21 example and the 1/10 nitro touring car from 25 km/h;", 0), 0u)
        << text.out;
    EXPECT_NE(text.out.find("best shift for 30 m"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Best shift: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Time at the best shift: "), std::string::npos) << text.out;

    std::vector<std::string> args = kDoneWhen;
    const Json j = json(args);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["command"], "run");
    EXPECT_EQ(j["request"]["straight_m"], 30);
    // The usual distances short of the straight, then the straight.
    const Json& rows = j["rows"];
    ASSERT_EQ(rows.size(), 4u);
    std::vector<double> distances;
    double before = 0;
    for (const Json& r : rows) {
        distances.push_back(r["distance_m"].get<double>());
        EXPECT_GT(r["time_s"].get<double>(), before);
        before = r["time_s"].get<double>();
        EXPECT_GT(r["speed_kmh"].get<double>(), 25);
        EXPECT_GT(r["engine_rpm"].get<double>(), 0);
    }
    EXPECT_EQ(distances, (std::vector<double>{5, 10, 20, 30}));
    // The best shift is no slower than the setup's own, and its time is the
    // time to the straight when the car shifts there.
    const double best = j["best_time_s"].get<double>(), yours = j["your_time_s"].get<double>();
    EXPECT_LE(best, yours);
    EXPECT_NEAR(yours, rows[3]["time_s"].get<double>(), 1e-9);
    const double bestRpm = j["best_shift_rpm"].get<double>();
    EXPECT_LE(j["window_low_rpm"].get<double>(), bestRpm);
    EXPECT_GE(j["window_high_rpm"].get<double>(), bestRpm);
    const long rounded = std::lround(bestRpm / 500) * 500;
    if (rounded >= 10000 && rounded <= 60000) {
        args.insert(args.end(), {"--shift-rpm", std::to_string(rounded)});
        const Json at = json(args);
        EXPECT_LE(at["your_time_s"].get<double>(), best + 0.005) << "the window holds the rounded best shift";
    }

    // The same rows as CSV, every digit.
    args = kDoneWhen;
    args.insert(args.end(), {"--format", "csv"});
    const Outcome csv = run(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> csvLines = lines(csv.out);
    ASSERT_EQ(csvLines.size(), 5u);
    EXPECT_EQ(csvLines[0], "distance_m,time_s,speed_kmh,engine_rpm,gear,limit\r");
    EXPECT_EQ(split(csvLines[4], ',')[1], rows[3]["time_s"].dump());
}

// Constant force from the command line: a flat torque table, no drag, no
// rolling resistance, no grip limit, no inertia, all the torque passed on,
// the shift out of reach. x = v0 t + a t² / 2 with a = T G / (r m).
TEST_F(RunCli, ClosedFormFromTheCommandLine)
{
    const std::string table = write("flat.csv", "rpm,torque\n1000,0.3\n60000,0.3\n");
    const Json j = json({"--engine-file", table, "--drag-area", "0", "--rolling-resistance", "0", "--grip", "0",
                         "--engine-inertia", "0", "--efficiency", "1", "--clutch-lockup", "1000", "--shift-rpm",
                         "60000", "--mass", "1.5", "--distance", "2,5,10", "--entry-speed", "10"});
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["request"]["engine_source"], "file");
    // Korvell T1: 1st gear 16/48, rear pulleys 47/24, rear tyre 61.0 mm.
    const long double ratio = 48.0L * 47 / (16.0L * 24), radius = 61.0L / 2000, mass = 1.5L;
    const long double a = 0.3L * ratio / radius / mass, v0 = 10 / 3.6L;
    ASSERT_EQ(j["rows"].size(), 3u);
    for (const Json& r : j["rows"]) {
        const long double x = r["distance_m"].get<double>();
        const long double t = (std::sqrt(v0 * v0 + 2 * a * x) - v0) / a;
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_NEAR(r["time_s"].get<double>(), static_cast<double>(t), 1e-9);
        EXPECT_NEAR(r["speed_kmh"].get<double>(), static_cast<double>((v0 + a * t) * 3.6L), 1e-8);
        EXPECT_EQ(r["gear"], 1);
        EXPECT_EQ(r["limit"], "engine");
    }
}

// Two setups: the gain at each distance is the one's time less the other's,
// with each time what a run of that setup alone gives.
TEST_F(RunCli, TwoSetupsSideBySide)
{
    ASSERT_EQ(calc({"garage", "save", "Hall 4", "--preset", "1"}).status, 0);
    ASSERT_EQ(calc({"garage", "save", "Hall 4", "--preset", "1", "--set", "clutch-1st=17", "--as-revision"}).status, 0);
    ASSERT_EQ(calc({"garage", "save", "Tall", "--preset", "1", "--set", "clutch-1st=18", "--set", "spur-1st=46"}).status,
              0);
    const std::vector<std::string> car = {"--engine", ".21 example", "--entry-speed", "25", "--grip", "0",
                                          "--shift-rpm", "38000"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), car.begin(), car.end());
        return json(args);
    };
    const Json a = with({"--setup", "Hall 4"}), b = with({"--setup", "Tall"});
    const Json vs = with({"--setup", "Hall 4", "--vs", "Tall"});
    ASSERT_TRUE(vs.is_object());
    EXPECT_EQ(vs["request"]["vs"], "Tall");
    ASSERT_EQ(vs["rows"].size(), 5u);
    bool someAhead = false;
    for (std::size_t i = 0; i < 5; ++i) {
        const Json& g = vs["rows"][i];
        EXPECT_EQ(g["time_a_s"], a["rows"][i]["time_s"]);
        EXPECT_EQ(g["time_b_s"], b["rows"][i]["time_s"]);
        EXPECT_NEAR(g["gain_s"].get<double>(), g["time_a_s"].get<double>() - g["time_b_s"].get<double>(), 1e-12);
        const std::string who = g["gain_s"].get<double>() > 0 ? "B is " : "A is ";
        if (std::abs(g["gain_s"].get<double>()) >= 0.0005) {
            someAhead = true;
            EXPECT_EQ(g["sentence"].get<std::string>().rfind(who, 0), 0u) << g["sentence"];
            EXPECT_GT(g["gain_s"].get<double>() * g["gain_m"].get<double>(), 0) << "seconds and metres agree";
        }
    }
    EXPECT_TRUE(someAhead);
    // An earlier revision of the same setup, and the same setup changed on
    // the command line, are the same B.
    const Json first = with({"--setup", "Hall 4", "--vs-revision", "1"});
    const Json changed = with({"--setup", "Hall 4", "--vs-set", "clutch-1st=16"});
    const Json alone = with({"--setup", "Hall 4", "--revision", "1"});
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(first["rows"][i]["time_b_s"], alone["rows"][i]["time_s"]);
        EXPECT_EQ(changed["rows"][i]["time_b_s"], alone["rows"][i]["time_s"]);
    }

    // Both runs on the chart.
    const std::string svg = (dir / "vs.svg").string();
    std::vector<std::string> args = {"--setup", "Hall 4", "--vs", "Tall", "--svg", svg};
    args.insert(args.end(), car.begin(), car.end());
    ASSERT_EQ(run(args).status, 0);
    const std::string drawn = readFile(svg);
    EXPECT_NE(drawn.find("<title>Speed against distance: A: setup &quot;Hall 4&quot; and B: setup &quot;Tall&quot;</title>"),
              std::string::npos);
    EXPECT_NE(drawn.find(">B: setup &quot;Tall&quot;: shift at "), std::string::npos);
}

// The ranking's order on a small list: fastest first, each pair at the time
// a run of that pair gives at its own best shift.
TEST_F(RunCli, RankingOrder)
{
    const std::vector<std::string> base = {"--preset", "1", "--engine", ".21 example", "--straight", "25",
                                           "--entry-speed", "20", "--grip", "0"};
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--rank", "1st", "--clutch", "15-17", "--spur", "46,48"});
    const Json j = json(args);
    ASSERT_TRUE(j.is_object());
    const Json& rows = j["rows"];
    ASSERT_EQ(rows.size(), 6u);
    double before = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& r = rows[i];
        SCOPED_TRACE(r.dump());
        EXPECT_EQ(r["rank"], i + 1);
        EXPECT_GE(r["time_s"].get<double>(), before);
        before = r["time_s"].get<double>();
        EXPECT_NEAR(r["behind_s"].get<double>(), r["time_s"].get<double>() - rows[0]["time_s"].get<double>(), 1e-12);
        std::vector<std::string> one = base;
        one.insert(one.end(), {"--set", "clutch-1st=" + r["clutch_bell"].dump(), "--set",
                               "spur-1st=" + r["spur_gear"].dump()});
        const Json alone = json(one);
        EXPECT_NEAR(alone["best_time_s"].get<double>(), r["time_s"].get<double>(), 1e-6);
    }
    // Without grip the pairs differ: the order is not the request's.
    EXPECT_LT(rows[0]["time_s"].get<double>(), rows[5]["time_s"].get<double>());

    // A pair 2nd cannot shift up to is named, not ranked.
    args = base;
    args.insert(args.end(), {"--rank", "1st", "--clutch", "18", "--spur", "44,48"});
    const Outcome text = run(args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Note: not ranked, as 2nd gear is not taller than 1st: 18/44\n"), std::string::npos) << text.out;
}

TEST_F(RunCli, Calibration)
{
    // A time measured a tenth slower than the model's μ gives: a lower μ,
    // which then gives that time.
    const std::vector<std::string> base = {"--preset", "1", "--engine", ".21 example", "--distance", "10"};
    const double model = json(base)["rows"][0]["time_s"].get<double>();
    char measured[32];
    std::snprintf(measured, sizeof measured, "%.3f", model + 0.1);
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--fit-time", measured});
    const Json j = json(args);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["grip_mu_before"], 1.1);
    EXPECT_LT(j["grip_mu_fitted"].get<double>(), 1.1);
    EXPECT_NEAR(j["rows"][0]["time_s"].get<double>(), std::stod(measured), 1e-9) << "the fitted value, every digit";
    EXPECT_EQ(j["fit_option"].get<std::string>().rfind("--grip 0.", 0), 0u) << j["fit_option"];
    // Typed back as the option says, the run takes about the measured time.
    const std::string typed = j["fit_option"].get<std::string>().substr(7);
    args = base;
    args.insert(args.end(), {"--grip", typed});
    EXPECT_NEAR(json(args)["rows"][0]["time_s"].get<double>(), std::stod(measured), 2e-3);
    // A time quicker than any grip gives is refused.
    refused({"--preset", "1", "--engine", ".21 example", "--distance", "10", "--fit-time", "0.1"}, "--fit-time");
}

// A car's physics kept in the garage: saved from a run, taken by the setups
// naming that car, each save a revision.
TEST_F(RunCli, CarPhysicsKeptInTheGarage)
{
    const std::vector<std::string> engine = {"--engine", ".21 example", "--distance", "10"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), engine.begin(), engine.end());
        return args;
    };
    ASSERT_EQ(calc({"garage", "save", "Hall 4", "--preset", "1", "--car", "Korvell T1"}).status, 0);
    const Json eighth = json(with({"--car", "1/8 nitro touring car", "--mass", "2.2", "--save-car", "Korvell T1"}));
    ASSERT_TRUE(eighth.is_object());
    EXPECT_EQ(eighth["saved_car"], "car \"Korvell T1\", revision 1");
    EXPECT_EQ(eighth["request"]["car"]["mass_kg"], 2.2);
    // The setup's car brings its physics: the same run as the options gave.
    const Json kept = json(with({"--setup", "Hall 4"}));
    EXPECT_EQ(kept["request"]["car_source"], "garage");
    EXPECT_EQ(kept["request"]["car"], eighth["request"]["car"]);
    EXPECT_EQ(kept["rows"], eighth["rows"]);
    // A second save is revision 2; the first is still there.
    EXPECT_EQ(json(with({"--car", "Korvell T1", "--grip", "1.5", "--save-car", "Korvell T1"}))["saved_car"],
              "car \"Korvell T1\", revision 2");
    EXPECT_EQ(json(with({"--setup", "Hall 4"}))["request"]["car"]["grip_mu"], 1.5);
    EXPECT_EQ(json(with({"--car", "Korvell T1", "--car-revision", "1"}))["rows"], eighth["rows"]);
    // Without a kept car a setup runs with the first starting set.
    ASSERT_EQ(calc({"garage", "save", "Spare", "--preset", "2", "--car", "Other"}).status, 0);
    EXPECT_EQ(json(with({"--setup", "Spare"}))["request"]["car_source"], "preset");
    refused(with({"--car", "Korvell T1", "--car-revision", "3"}), "has revisions 1 to 2");
    refused(with({"--car", "Nobody"}), "--car \"Nobody\": no such car in the garage");
    refused(with({"--car-revision", "1"}), "--car-revision needs a car of the garage");
    refused(with({"--save-car", ""}), "name");
}

TEST_F(RunCli, Refusals)
{
    const std::vector<std::string> engine = {"--engine", ".21 example"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), engine.begin(), engine.end());
        return args;
    };
    refused({"--preset", "1"}, "an engine is needed");
    refused({"--engine", "No such"}, "--engine \"No such\": no such engine in the garage");
    refused({"--engine", ".21 example", "--engine-revision", "2"}, "is an example engine");
    refused({"--engine-file", write("bad.csv", "rpm,torque\n1000,0.3\n900,0.3\n")}, "--engine-file");
    refused(with({"--rank", "1st"}), "--rank needs --straight or --track");
    refused(with({"--distance", "10,5"}), "--distance \"10,5\"");
    refused(with({"--straight", "0"}), "--straight");
    refused(with({"--mass", "0"}), "--mass");
    refused(with({"--grip", "x"}), "--grip");
    refused(with({"--clutch-lockup", "5000"}), "the clutch locks at 5000 rpm, below the engine table's first");
    refused(with({"--set", "clutch-1st=18", "--set", "spur-1st=44"}), "2nd gear is not taller than 1st");
    refused(with({"--vs", "Nowhere"}), "--vs \"Nowhere\"");
    refused(with({"--vs-revision", "2"}), "--vs-revision needs --vs or --setup");
    refused(with({"--vs-set", "clutch-1st=99"}), "--vs-set");
    refused(with({"--straight", "30", "--track", "30@25"}), "cannot go together");
    refused(with({"--clutch", "16"}), "--clutch \"16\" needs --rank");
    refused(with({"--track", "thirty"}), "--track \"thirty\"");
    // What was typed comes back escaped, never as a terminal's control.
    const Outcome escaped = run(with({"--track", "30@25;\x1b[31m"}));
    EXPECT_EQ(escaped.status, 2);
    EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos) << escaped.err;
    EXPECT_NE(escaped.err.find("\\x1b[31"), std::string::npos) << escaped.err;
    const std::string out = (dir / "out.svg").string();
    refused(with({"--straight", "30", "--rank", "2nd", "--svg", out}), "cannot go together");
}

} // namespace
