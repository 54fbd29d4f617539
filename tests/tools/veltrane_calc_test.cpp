/*
 * Runs veltrane-calc as a process through runCalc and compares its exit status, stdout and stderr
 * with fixed text. Input lines of fourteen fields go in on stdin, and each accepted one comes back
 * as a row of seventeen tab-separated columns that the tests read by index. One worked input and
 * its output serve as the reference pair across the tests, so a change to either reaches nearly
 * all of them. Status 0 means all was taken, 1 that an input line was refused, 2 that the command
 * line was. Tests of the decimal separator share a fixture that needs a comma locale; the others
 * that check figures pin LC_ALL=C.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc_runner.h"
#include "comma_locale.h"
#include "worked_example.h"

namespace {

// Holds no line end, so each test adds its own and can place the line first, last or between
// others.
const std::string kWorkedInput = worked::kLine;
const std::string kWorkedOutput = worked::kOutput;

// Indexes used below: 10 drive text, 11 final ratio, 12 tyre split, 14 needed front tyre, 15 and
// 16 the two speeds. Check the size before indexing, or use at().
std::vector<std::string> columns(const std::string& line)
{
    return split(line, '\t');
}

TEST(VeltraneCalc, WorkedExample)
{
    const Outcome r = runCalc({}, kWorkedInput + "\n", {"LC_ALL=C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kWorkedOutput + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(VeltraneCalc, SeveralLinesWithBlankLinesTabsAndCarriageReturns)
{
    // The reference line sits among an empty line, a line of blanks, a tab-separated line ending
    // in CR LF and a last line with no line end. Three rows and an empty stderr show that blank
    // lines are passed over in silence and that the CR does not stick to the last field.
    const std::string input = "\n" + kWorkedInput +
                              "\n"
                              "   \n"
                              "80\t5 80 5 80 5 25 10 35 60 85 30.0 60000 25\r\n"
                              "5 80 5 80 5 80 25 10 35 60 30.0 85.0 10000 -25";
    const Outcome r = runCalc({}, input, {"LC_ALL=C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], kWorkedOutput);
    const auto extremes = columns(out[1]);
    ASSERT_EQ(extremes.size(), 17u);
    // The ratio is inner · side rear · rear pulley over front · outer · mid pulley, times front
    // tyre over rear tyre. Here that is (5/80)³ · 30/85 = 8.6167E-5, small enough to bring out the
    // exponent form.
    EXPECT_EQ(extremes[11], "8.61672794117647E-5");
    // A wanted 25 % more rear drive means a ratio of 0.75, so the front tyre is 0.75 · 85 · 16³ =
    // 261120 mm. The result is not held to the 30.0 to 85.0 allowed for input tyres.
    EXPECT_EQ(extremes[14], "Required Front Tire Size 261120.00mm");
    // speed1 uses the first clutch bell and spur pair: 60000 / (35/25 · 5/80) wheel turns a
    // minute, times π · 85 mm · 60 / 10⁶ gives km/h.
    EXPECT_EQ(extremes[15], "10986.598308554");
    const auto mirror = columns(out[2]);
    ASSERT_EQ(mirror.size(), 17u);
    // The pulleys are turned round, so the ratio is 16³ · 85/30 = 11605.33; above 1 it reads as
    // front drive, (11605.3333 - 1) · 100 %.
    EXPECT_EQ(mirror[10], "This results in 1160433.33% more front drive");
    EXPECT_EQ(mirror[11], "11605.3333333333");
    // Split is rear minus front tyre, 30 - 85, and may be negative.
    EXPECT_EQ(mirror[12], "-55 mm");
    // speed2 uses the second pair: 10000 / (60/10 · 80/5) = 104.17 wheel turns a minute on a 30 mm
    // tyre.
    EXPECT_EQ(mirror[16], "0.589048622548086");
}

// Each bad line sits between two good ones: it is reported with its line
// number, the field and the allowed values, and the good lines still print.
TEST(VeltraneCalc, BadLinesAreReportedAndSkipped)
{
    // Each case breaks one field and leaves the rest valid, so the message can only be about that
    // field. A wrong field count is reported against the last field, reardrive_button.
    const struct {
        const char* what;
        const char* line;
        std::vector<const char*> mentions;
    } cases[] = {
        {"too few fields", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000", {"reardrive_button", "-25 to 25"}},
        {"too many fields", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5 9", {"\"9\"", "reardrive_button"}},
        {"not a number", "35 19 x 21 24 47 18 16 44 48 61.0 60.0 40000 5", {"outercrossover", "\"x\"", "5 to 80"}},
        {"pulley out of range", "35 19 22 21 24 81 18 16 44 48 61.0 60.0 40000 5", {"pulley_rear", "5 to 80"}},
        {"clutch bell out of range", "35 19 22 21 24 47 9 16 44 48 61.0 60.0 40000 5", {"klokgear1", "10 to 25"}},
        {"spur gear out of range", "35 19 22 21 24 47 18 16 44 61 61.0 60.0 40000 5", {"bakgear2", "35 to 60"}},
        {"tyre out of range", "35 19 22 21 24 47 18 16 44 48 85.1 60.0 40000 5", {"reartiresize", "30.0 to 85.0"}},
        {"tyre with two decimals", "35 19 22 21 24 47 18 16 44 48 61.0 60.05 40000 5",
         {"fronttiresize", "\"60.05\"", "one decimal"}},
        {"tyre with a comma", "35 19 22 21 24 47 18 16 44 48 61,0 60.0 40000 5", {"reartiresize", "\"61,0\""}},
        {"engine speed between steps", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40250 5",
         {"enginerpm", "steps of 500"}},
        {"engine speed with decimals", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000.0 5", {"enginerpm", "10000 to 60000"}},
        {"wanted drive out of range", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 -26",
         {"reardrive_button", "-25 to 25"}},
        {"zero tooth count", "0 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5", {"frontpulley", "5 to 80"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = runCalc({}, kWorkedInput + "\n" + c.line + "\n" + kWorkedInput + "\n", {"LC_ALL=C"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kWorkedOutput + "\n" + kWorkedOutput + "\n");
        EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
        for (const char* m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
        // One bad line gives exactly one message, with no follow-on errors.
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    }
}

TEST(VeltraneCalc, HeaderNamesTheSeventeenColumns)
{
    const Outcome r = runCalc({"--header"}, kWorkedInput + "\n", {"LC_ALL=C"});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    // The output order differs from the input order: pulley_rear comes before mid_pulley_rear
    // here, while an input line gives mid_pulley_rear first.
    EXPECT_EQ(out[0],
              "frontpulley_screen\tinnercrossover_screen\toutercrossover_screen\tside_pulley_rear_screen\t"
              "pulley_rear_screen\tmid_pulley_rear_screen\tklokgear1screen\tklokgear2screen\tbakgear1screen\t"
              "bakgear2screen\tdrive\tfinalratio\tsplit\tLabel6\tneedtire_front\tspeed1\tspeed2");
    EXPECT_EQ(out[1], kWorkedOutput);
}

// Supplies a locale whose decimal separator is a comma, for tests that start the program under it.
// Tests must pass their variables through with(), or a locale kept outside the system's own
// directory will not be found.
class CommaLocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        const auto found = testlocale::commaLocale(why);
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so found is not
        // dereferenced when empty and comma is set in every test that runs.
        if (!found)
            GTEST_SKIP() << why;
        comma = found->name;
        if (!found->locpath.empty())
            extra.push_back("LOCPATH=" + found->locpath);
    }

    // Takes vars by value, so the caller's case table stays as written and can still be used for
    // the trace.
    std::vector<std::string> with(std::vector<std::string> vars) const
    {
        vars.insert(vars.end(), extra.begin(), extra.end());
        return vars;
    }

    std::string comma;
    std::vector<std::string> extra;
};

TEST_F(CommaLocaleEnvironment, SeparatorFollowsTheLocaleVariables)
{
    // Follows the POSIX order: LC_ALL beats LC_NUMERIC, which beats LANG. The mixed cases set two
    // variables against each other to pin that order, and with none set the separator is a full
    // stop.
    const struct {
        std::vector<std::string> env;
        const char* sep;
    } cases[] = {
        {{"LC_ALL=" + comma}, ","},
        {{"LANG=" + comma}, ","},
        {{"LC_NUMERIC=" + comma, "LANG=C"}, ","},
        {{"LC_ALL=C", "LANG=" + comma}, "."},
        {{"LC_NUMERIC=C", "LANG=" + comma}, "."},
        {{}, "."},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const auto& v : c.env)
            what += v + " ";
        SCOPED_TRACE(what);
        // The second line is there for its split: 67.0 - 61.9 = 5.1 mm has a decimal to show,
        // whereas the reference line's 1 mm has none.
        const Outcome r = runCalc({}, kWorkedInput + "\n35 19 22 21 24 47 18 16 44 48 67.0 61.9 40000 5\n", with(c.env));
        EXPECT_EQ(r.status, 0);
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 2u);
        const auto worked = columns(out[0]);
        ASSERT_EQ(worked.size(), 17u);
        // The percentage and the needed tyre size keep a full stop in every locale; only the
        // ratio, the speeds and the split follow it.
        EXPECT_EQ(worked[10], "This results in 0.19% more rear drive");
        EXPECT_EQ(worked[11], std::string("0") + c.sep + "998137108792847");
        EXPECT_EQ(worked[14], "Required Front Tire Size 57.11mm");
        EXPECT_EQ(worked[15], std::string("96") + c.sep + "0780459660328");
        EXPECT_EQ(columns(out[1]).at(12), std::string("5") + c.sep + "1 mm");
    }
}

TEST_F(CommaLocaleEnvironment, InputTyresStillTakeAFullStop)
{
    const Outcome r = runCalc({}, kWorkedInput + "\n", with({"LC_ALL=" + comma}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines(r.out).size(), 1u);
}

// A tyre may be written as the locale writes it, or with a full stop.
TEST_F(CommaLocaleEnvironment, InputTyresTakeTheLocaleSeparatorToo)
{
    // Both separators may be mixed between fields but not within one number, and a separator needs
    // a digit after it. "8,5" is read as 8.5 and refused for its range, not its form. The same
    // "61,0" is refused under LC_ALL=C.
    const struct {
        const char* rear;
        const char* front;
        const char* problem; // nullptr when taken
    } cases[] = {
        {"61,0", "60,0", nullptr},
        {"61,0", "60.0", nullptr},
        {"61", "60,0", nullptr},
        {"61,05", "60.0", "\"61,05\" has more than one decimal"},
        {"61,", "60.0", "\"61,\" is not a number of millimetres"},
        {"61,0.0", "60.0", "\"61,0.0\" is not a number of millimetres"},
        {"61.0", "8,5", "\"8,5\" is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rear) + " " + c.front);
        const Outcome r = runCalc({}, std::string("35 19 22 21 24 47 18 16 44 48 ") + c.rear + " " + c.front + " 40000 5\n",
                                  with({"LC_ALL=" + comma}));
        if (c.problem == nullptr) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            ASSERT_EQ(lines(r.out).size(), 1u);
            // Every accepted spelling means 61 and 60 mm, so all give the reference ratio,
            // 19·21·47 / (35·22·24) · 60/61.
            EXPECT_EQ(columns(lines(r.out)[0]).at(11), "0,998137108792847");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("at most one decimal after a full stop or \",\""), std::string::npos) << r.err;
        }
    }
}

// The help names every field in order, and its example really works.
TEST(VeltraneCalc, HelpDescribesTheProtocolWithAWorkingExample)
{
    const Outcome r = runCalc({"--help"}, "");
    EXPECT_EQ(r.status, 0);
    const char* fields[] = {"frontpulley",  "innercrossover", "outercrossover", "side_pulley_rear", "mid_pulley_rear",
                            "pulley_rear",  "klokgear1",      "klokgear2",      "bakgear1",         "bakgear2",
                            "reartiresize", "fronttiresize",  "enginerpm",      "reardrive_button"};
    std::size_t at = 0;
    for (const char* f : fields) {
        at = r.out.find(f, at);
        ASSERT_NE(at, std::string::npos) << f << " missing or out of order";
    }
    for (const char* option : {"--header", "--preset", "--rpm", "--want", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    const auto echo = r.out.find("echo '");
    ASSERT_NE(echo, std::string::npos);
    // Skips the six characters of "echo '" and takes the text up to the closing quote, so the
    // example printed in the help is itself run and must give the reference output.
    const auto start = echo + 6;
    const std::string example = r.out.substr(start, r.out.find('\'', start) - start);
    EXPECT_EQ(runCalc({}, example + "\n", {"LC_ALL=C"}).out, kWorkedOutput + "\n");
}

TEST(VeltraneCalc, Version)
{
    const Outcome r = runCalc({"--version"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "veltrane-calc 1.1\n");
}

TEST(VeltraneCalc, PresetPrintsALabelledSetup)
{
    const Outcome byNumber = runCalc({"--preset", "1", "--want", "5"}, "", {"LC_ALL=C"});
    EXPECT_EQ(byNumber.status, 0);
    // The labels name the real gears: 1st is the 16/48 pair and the slower. In the tab-separated
    // row the order is the other way round, with 96.078, the 2nd gear speed, in speed1.
    for (const char* line : {"Preset Model: Korvell T1", "Rear Tire Size (mm): 61.0", "Front Tire Size (mm): 60.0",
                             "Drive Ratio: 0.998137108792847", "This results in 0.19% more rear drive",
                             "Minimum Tire Split: 1 mm", "For 5% more reardrive", "Required Front Tire Size 57.11mm",
                             "Engine RPM: 40000", "Max. Speed 1st Gear (Km/h): 78.2858152315823",
                             "Max. Speed 2nd Gear (Km/h): 96.0780459660328"}) {
        const auto out = lines(byNumber.out);
        EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line << " in:\n" << byNumber.out;
    }
    // Equal output shows that a preset is found by name as well as number, that "--option=value"
    // works like two arguments, and that 40000 is the engine speed when --rpm is not given.
    const Outcome byName = runCalc({"--preset=Korvell T1", "--rpm=40000", "--want", "5"}, "", {"LC_ALL=C"});
    EXPECT_EQ(byName.out, byNumber.out);

    // Without --want the wanted drive is equal front and rear.
    const Outcome fourth = runCalc({"--preset", "4"}, "", {"LC_ALL=C"});
    EXPECT_NE(fourth.out.find("Rear pulley: 50T"), std::string::npos) << fourth.out;
    EXPECT_NE(fourth.out.find("For equal front- and reardrive"), std::string::npos) << fourth.out;
}

TEST(VeltraneCalc, WrongCommandLinesExitWithTwo)
{
    // Covers an unknown preset number and name, an engine speed off the 500 steps, a wanted drive
    // above 25, --rpm without --preset, an unknown option and an option lacking its value.
    const std::vector<std::vector<std::string>> cases = {
        {"--preset", "6"}, {"--preset", "Korvell T9"}, {"--preset", "1", "--rpm", "40250"},
        {"--preset", "1", "--want", "26"}, {"--rpm", "40000"}, {"--frobnicate"}, {"--preset"},
    };
    for (const auto& args : cases) {
        // A good line waits on stdin, so the empty stdout shows that nothing is worked out once
        // the command line is refused.
        const Outcome r = runCalc(args, kWorkedInput + "\n", {"LC_ALL=C"});
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err, "") << args[0];
    }
}

} // namespace
