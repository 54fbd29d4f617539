// Figures that lie exactly on a half of their last shown place, in every
// text of veltrane-calc that rounds for reading: each goes away from zero,
// whether the half is a binary one (53.125) or only a decimal one (3.81875,
// which no binary value holds). The expected text is worked out here from the
// tooth counts as a fraction, not taken from the program.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc_runner.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// num / den rounded to `decimals` places, a half away from zero; the value
// must lie exactly on a half, or the case would not test what it says.
std::string half(std::int64_t num, std::int64_t den, int decimals, bool plus = false)
{
    __int128 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const bool negative = (num < 0) != (den < 0);
    const __int128 twice = static_cast<__int128>(num < 0 ? -num : num) * unit * 2;
    const __int128 d = den < 0 ? -den : den;
    EXPECT_TRUE(twice % d == 0 && (twice / d) % 2 == 1) << num << "/" << den << " is no half at " << decimals;
    const __int128 units = (twice / d + 1) / 2;
    std::string digits = std::to_string(static_cast<long long>(units));
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    return (negative ? "-" : plus ? "+" : "") + digits;
}

Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    std::vector<std::string> e{"LC_ALL=C"};
    e.insert(e.end(), env.begin(), env.end());
    return runCalc(args, "", e);
}

// The text form's words, so that a figure is found whatever the layout.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> w;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n' || c == ',' || c == ';') {
            if (!word.empty())
                w.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return w;
}

bool hasWord(const std::string& text, const std::string& word)
{
    const auto w = words(text);
    return std::find(w.begin(), w.end(), word) != w.end();
}

// Setups as input lines: pulleys front, inner, outer, side, middle, rear;
// clutch bells 2nd, 1st; spurs 2nd, 1st; tyres rear, front; rpm; want.
const std::string kT1 = "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 0";

TEST(Halves, CommandTextTables)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string expected; // a word of the text form
    } cases[] = {
        // rear final ratio = spur * rear pulley / (clutch bell * middle pulley)
        {"rear final ratio 3.81875, a decimal half",
         {"table", "--line", kT1, "--clutch", "20", "--spur", "39"}, half(39 * 47, 20 * 24, 4)},
        // front final ratio = spur * front * outer / (clutch bell * inner * side)
        {"front final ratio 4.31375, a decimal half",
         {"table", "--line", "29 16 17 25 24 47 18 16 44 48 61.0 60.0 40000 0", "--clutch", "10", "--spur", "35"},
         half(35 * 29 * 17, 10 * 16 * 25, 4)},
        // as 1st gear against the setup's 2nd (bell 21, spur 50): gap = s1 * c2 / (c1 * s2)
        {"ratio gap 1.02375 of a table row, a decimal half",
         {"table", "--line", "35 19 22 21 24 47 21 16 50 48 61.0 60.0 40000 0", "--clutch", "16", "--spur", "39",
          "--gear", "1st"},
         half(39 * 21, 16 * 50, 4)},
        // rpm after the shift = shift * c1 * s2 / (s1 * c2)
        {"rpm after the shift 6562.5, a binary half",
         {"table", "--line", "35 19 22 21 24 47 16 16 35 48 61.0 60.0 40000 0", "--clutch", "10", "--spur", "35",
          "--gear", "1st", "--shift-rpm", "10500"},
         half(10500 * 10 * 35, 35 * 16, 0)},
        {"ratio gap 1.70625 of the shift, a decimal half",
         {"shift", "--line", "35 19 22 21 24 47 21 10 48 39 61.0 60.0 40000 0"}, half(39 * 21, 10 * 48, 4)},
        // rpm drop = 100 * (s1 * c2 - c1 * s2) / (s1 * c2)
        {"rpm drop 40.625 %, a binary half",
         {"shift", "--line", "35 19 22 21 24 47 16 10 38 40 61.0 60.0 40000 0"}, half(100 * (40 * 16 - 10 * 38), 40 * 16, 2)},
        // With 1st the taller gear the drop is below zero: shown as a rise.
        {"rpm rise 3.125 %, a binary half", {"shift", "--line", "35 19 22 21 24 47 16 12 55 40 61.0 60.0 40000 0"},
         half(100 * (12 * 55 - 40 * 16), 40 * 16, 2)},
        // drive ratio = front tyre * inner * side * rear / (rear tyre * front * outer * middle)
        {"solver's drive ratio 2.05625, a decimal half",
         {"solve", "--line", "35 19 22 21 24 47 18 16 44 48 61.0 67.1 40000 0", "--vary", "frontpulley=19"},
         half(671 * 19 * 21 * 47, 610 * 19 * 22 * 24, 4)},
        // 1st gear 20/39 of a solver row: 39 * 47 / (20 * 24)
        {"solver's 1st rear final ratio 3.81875, a decimal half",
         {"solve", "--line", "35 19 22 21 24 47 18 20 44 39 61.0 60.0 40000 0", "--vary", "frontpulley=35"},
         half(39 * 47, 20 * 24, 4)},
        {"wear run's drive ratio 2.05625, a decimal half",
         {"wear", "--line", "19 19 22 21 24 47 18 16 44 48 61.0 67.1 40000 0", "--front-wear", "0.2", "--rear-wear",
          "0", "--steps", "1"},
         half(671 * 19 * 21 * 47, 610 * 19 * 22 * 24, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(hasWord(r.out, c.expected)) << "no " << c.expected << " in\n" << r.out;
    }
}

// How near the solver comes when nothing is within the tolerance: never
// rounded onto the tolerance it misses.
TEST(Halves, NearestDistanceIsNeverInsideTheTolerance)
{
    const Outcome r = run({"solve", "--preset", "1", "--vary", "frontpulley", "--want", "-3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The nearest row, 34 teeth: 100 * (1 - N / D) against -3 exactly.
    const std::int64_t n = 600 * 19 * 21 * 47, d = 610 * 34 * 22 * 24;
    const std::int64_t distanceNum = 100 * (d - n) * 100 + 3 * 100 * d, distanceDen = 100 * d; // |p - (-3)|
    ASSERT_GT(distanceNum * 100, 25 * distanceDen) << "the nearest must lie beyond 0.25 points";
    // Rounded up to hundredths.
    const std::int64_t hundredths = (distanceNum * 100 + distanceDen - 1) / distanceDen;
    const std::string shown = "0." + std::to_string(hundredths);
    EXPECT_NE(r.out.find("come within " + shown + " points"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("come within 0.25 points"), std::string::npos) << r.out;
}

// garage compare, text and JSON: the change of each figure between two
// setups, worked out from both setups' tooth counts.
class HalvesInTheGarage : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-halves-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> env() const { return {"XDG_DATA_HOME=" + (dir / "data").string()}; }
    // The setup of an input line saved as "Left" (a new revision each time).
    void saveLeft(const std::string& line)
    {
        static const char* const names[] = {"frontpulley", "innercrossover", "outercrossover", "side_pulley_rear",
                                            "mid_pulley_rear", "pulley_rear", "klokgear1", "klokgear2", "bakgear1",
                                            "bakgear2", "reartiresize", "fronttiresize", "enginerpm",
                                            "reardrive_button"};
        Json setup{{"name", "Left"}};
        const auto values = words(line);
        for (std::size_t i = 0; i < values.size(); ++i)
            setup[names[i]] = Json::parse(values[i]);
        const Json doc{{"format", "veltrane-setups"}, {"version", 1}, {"setups", {setup}}};
        const fs::path file = dir / "left.json";
        std::ofstream(file) << doc.dump();
        const Outcome r = run({"garage", "import", file.string(), "--as-revisions"}, env());
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(HalvesInTheGarage, CompareChangesBothWays)
{
    // Every pulley 20 teeth: the belts cancel, and a change of one pulley or
    // tyre gives a plain fraction.
    const std::string base = "20 20 20 20 20 20 16 20 40 50 64.0 60.0 40000 0";
    // drive = 100 * (1 - N / D), N = front tyre * inner * side * rear pulley,
    // D = rear tyre * front * outer * middle pulley
    const struct {
        const char* what;
        std::string left, right;
        const char* section;
        const char* row;
        std::string delta; // right minus left
    } cases[] = {
        {"drive +15.625 points, a binary half", base, "12 20 20 20 20 20 16 20 40 50 64.0 30.0 40000 0", "results",
         "drive", half(100 * (600 * 12 - 300 * 20), 640 * 12, 2, true) + " points more rear drive"},
        {"drive +66.975 points, a decimal half", kT1, "75 19 22 21 24 47 18 16 44 48 61.0 42.3 40000 0", "results",
         "drive",
         // 100 * (N1 / D1 - N2 / D2), both over one denominator
         half(100LL * 19 * 21 * 47 * (600 * 75 - 423 * 35), 610LL * 22 * 24 * 35 * 75, 2, true) +
             " points more rear drive"},
        {"drive ratio -0.4671875, a decimal half", base, "20 20 20 20 20 20 16 20 40 50 64.0 30.1 40000 0", "results",
         "drive_ratio", half(301 - 600, 640, 6, true)},
        {"required front tyre +0.575 mm, a decimal half", base, "20 20 20 20 20 20 16 20 40 50 52.5 60.0 40000 -23",
         "results", "front_tyre_needed", half(525 * 123 - 640 * 100, 1000, 2, true) + " mm"},
        {"required front tyre -26.375 mm, a binary half", base, "20 20 20 20 20 20 16 20 40 50 30.1 60.0 40000 -25",
         "results", "front_tyre_needed", half(301 * 125 - 640 * 100, 1000, 2, true) + " mm"},
        // ratio gap = 1st spur * 2nd bell / (1st bell * 2nd spur)
        {"ratio gap -0.51875, a decimal half", base, "20 20 20 20 20 20 11 20 40 35 64.0 60.0 40000 0", "figures",
         "ratio_gap", half(35 * 11 - 50 * 16, 20 * 40, 4, true)},
        {"rpm after the shift +1406.25, a binary half", base, "20 20 20 20 20 20 16 15 53 48 64.0 60.0 40000 0",
         "figures", "rpm_after_shift", half(40000LL * 15 * 53 - 40000LL * 48 * 16, 48 * 16, 1, true) + " rpm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool swapped : {false, true}) {
            saveLeft(swapped ? c.right : c.left);
            const Outcome json = run({"garage", "compare", "Left", "--line", swapped ? c.left : c.right, "--format",
                                      "json"},
                                     env());
            ASSERT_EQ(json.status, 0) << json.err;
            std::string expected = c.delta;
            if (swapped) {
                expected[0] = expected[0] == '+' ? '-' : '+';
                const std::string rear = " points more rear drive";
                if (expected.ends_with(rear))
                    expected.replace(expected.size() - rear.size(), rear.size(), " points, more front drive");
            }
            std::string got;
            const Json doc = Json::parse(json.out);
            for (const Json& row : doc[c.section])
                if (row["name"] == c.row)
                    got = row["delta"];
            EXPECT_EQ(got, expected) << (swapped ? "swapped" : "as given");
            const Outcome text = run({"garage", "compare", "Left", "--line", swapped ? c.left : c.right}, env());
            ASSERT_EQ(text.status, 0) << text.err;
            EXPECT_NE(text.out.find(expected), std::string::npos) << text.out;
        }
    }
}

} // namespace
