// The command line as a whole: wrong words in this tool's own messages,
// escaped control characters, the setup options on every command, the
// request in JSON, the order of equal rows, and the hostile ends: the same
// file twice, a file size limit, a closed pipe and too little memory.

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc_runner.h"
#include "worked_example.h"

namespace {

namespace fs = std::filesystem;

std::string join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

Outcome run(const std::vector<std::string>& args)
{
    // Standard input is empty, and the C locale keeps the expected texts from depending on the
    // machine's language.
    return runCalc(args, "", {"LC_ALL=C"});
}

// A private folder, removed at the end.
struct TempDir {
    // The process id keeps test programs running in parallel apart. Two of these alive at once in
    // one process would share the folder, and the first to go would remove it for both.
    fs::path path = fs::temp_directory_path() / ("veltrane-cl-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// Words of the parser library that must never reach the user.
const char* const kParserWords[] = {"Could not convert", "The following argument", "is required", "requires",
                                    "excludes", "FAILED", "Check ", "Expected", "Too many", "At most",
                                    "not an allowed value"};

// Wrong words of every kind, for every command and for the tool itself: one
// line, status 2, the option named, and none of the parser's own wording.
TEST(CommandLine, WrongWordsInTheToolsOwnMessages)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    } cases[] = {
        {{"shift", "--mph=banana"}, {"--mph takes no value", "without a value"}},
        {{"table", "--descending=yes", "--sort", "gearbox_ratio"}, {"--descending takes no value"}},
        {{"wear", "--front-wear", "1", "--rear-wear"}, {"--rear-wear needs a value (MM)", "millimetres"}},
        {{"solve", "--vary"}, {"--vary needs a value (PULLEYS)", "up to four pulleys"}},
        {{"shift", "--clutch", "16"}, {"unknown option \"--clutch\"", "--shift-rpm"}},
        {{"solve", "--vary", "frontpulley", "--steps", "3"}, {"unknown option \"--steps\"", "--vary"}},
        {{"wear", "--rear-wear", "1", "--front-wear", "1", "extra"}, {"unexpected argument \"extra\""}},
        {{"wear", "--front-wear", "1", "--minutes", "45"}, {"--front-wear and --minutes cannot go together"}},
        {{"table", "--near", "gearbox_ratio=3", "--sort", "gearbox_ratio"}, {"cannot go together"}},
        {{"table", "--shift-rpm", "30000"}, {"--shift-rpm \"30000\" needs --gear", "--gear 1st|2nd"}},
        {{"table", "--gear", "0"}, {"--gear \"0\" is no gear", "1st or 2nd"}},
        {{"table", "--format", "1"}, {"--format \"1\" is no format"}},
        {{"table", "--rpm", "040000x"}, {"--rpm \"040000x\"", "10000 to 60000"}},
        {{"shift", "--preset", "0"}, {"--preset \"0\" is no preset model"}},
        {{"shift", "--want", "26"}, {"--want \"26\" is out of range", "-25 to 25"}},
        {{"shift", "--shift-rpm", "0x9c40"}, {"--shift-rpm \"0x9c40\" is not a number"}},
        {{"--header", "--preset", "1"}, {"--header and --preset cannot go together"}},
        {{"--want", "5"}, {"--want \"5\" needs --preset"}},
        {{"--preset", "1", "--rpm"}, {"--rpm needs a value (RPM)"}},
        {{"--version=2"}, {"--version takes no value"}},
        {{"tabel"}, {"unexpected argument \"tabel\"", "table"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args));
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const bool command = c.args.front().front() != '-' && c.args.front() != "tabel";
        const auto errLines = lines(r.err);
        ASSERT_EQ(errLines.size(), command ? 1u : 2u) << r.err;
        if (!command) {
            EXPECT_EQ(errLines[1], "Try 'veltrane-calc --help'.");
        }
        EXPECT_EQ(errLines[0].rfind(command ? "veltrane-calc " + c.args.front() + ": " : "veltrane-calc: ", 0), 0u);
        for (const auto& m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
        for (const char* w : kParserWords)
            EXPECT_EQ(r.err.find(w), std::string::npos) << w << " in: " << r.err;
    }
}

// Control characters anywhere in a value, list items among them, are
// escaped: the message stays one line with no control byte in it.
TEST(CommandLine, MessagesEscapeEveryControlCharacter)
{
    // `shown` holds the escaped form as visible characters: "\\x0a" is a backslash, an x and two
    // digits. For the list "16,1\r7" only the bad item is expected in quotes, not the whole list.
    const struct {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{"table", "--clutch", "1\n6"}, "\"1\\x0a6\""},
        {{"table", "--spur", "4\x1b[31m4"}, "\"4\\x1b[31m4\""},
        {{"table", "--clutch", "16,1\r7"}, "\"1\\x0d7\""},
        {{"table", "--set", "rpm=4\a"}, "\"4\\x07\""},
        {{"solve", "--vary", "front\tpulley"}, "\"front\\x09pulley\""},
        {{"solve", "--vary", "frontpulley=3\x7f"}, "\"3\\x7f\""},
        {{"table", "--near", "x\x1b=1"}, "\"x\\x1b\""},
        {{"shift", "--preset", "Korvell\nT1"}, "\"Korvell\\x0aT1\""},
        {{"shift", "--line", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 4\x1b 0"}, "\"4\\x1b\""},
        {{"wear", "--front-wear", "1\x9b", "--rear-wear", "1"}, "\"1\\x9b\""},
        {{"table", "--\x1b]0;x\a"}, "\"--\\x1b]0;x\\x07\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        // An empty text would make size() - 1 below wrap around to the largest value, which equals
        // npos, and the newline check would then pass.
        ASSERT_FALSE(r.err.empty());
        // The first newline has to be the last byte, which proves both that the message is one
        // line and that the line is ended.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        // Stops before the closing newline, the one control byte that is allowed.
        for (std::size_t i = 0; i + 1 < r.err.size(); ++i) {
            // Without the cast a byte such as 0x9b could be negative and fail the comparison. As
            // 155 it passes the range check, so for that case it is the search for the escaped
            // text that proves the escaping.
            const auto b = static_cast<unsigned char>(r.err[i]);
            EXPECT_TRUE(b >= 0x20 && b != 0x7f) << "byte " << int(b) << " at " << i << " in " << r.err;
        }
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << c.shown << " not in " << r.err;
    }
}

// Every command takes the setup options; --rpm and --want are --set rpm=
// and --set want=, an input set twice counts once (its last value), and
// titles name the inputs as they were typed.
TEST(CommandLine, SetupOptionsOnEveryCommand)
{
    const Outcome t4 = run({"shift", "--preset", "Korvell T4", "--rpm", "45000"});
    ASSERT_EQ(t4.status, 0) << t4.err;
    // The expected text includes the line break and the indent, so this also pins where a long
    // title wraps.
    EXPECT_EQ(t4.out.substr(0, t4.out.find("\n\n")),
              "Two-speed shift of Korvell T4 with rpm=45000 at 45000 rpm; top speeds at 45000\n  rpm");

    // Covers an input set twice under one name, under two names for the same input, and through
    // both option forms. In each the last value wins and the title uses the last name typed. An
    // input set again also moves back in the list, as `want` does behind `klokgear2`. A
    // `klokgear2` of -1 means the value is not checked.
    const struct {
        std::vector<std::string> args;
        std::string described;
        int rpm, want, klokgear2;
    } cases[] = {
        {{"--set", "clutch-1st=25"}, "Korvell T1 with clutch-1st=25", 40000, 0, 25},
        {{"--set", "rpm=50000", "--set", "enginerpm=45000"}, "Korvell T1 with enginerpm=45000", 45000, 0, 16},
        {{"--rpm", "45000", "--set", "rpm=50000"}, "Korvell T1 with rpm=50000", 50000, 0, 16},
        {{"--set", "rpm=50000", "--rpm", "45000", "--want", "3"}, "Korvell T1 with rpm=45000, want=3", 45000, 3, 16},
        {{"--set", "want=3", "--set", "klokgear2=20", "--set", "want=-2"}, "Korvell T1 with klokgear2=20, want=-2",
         40000, -2, 20},
        {{"--preset", "3", "--rpm", "45000", "--rpm", "46000"}, "Korvell T3 with rpm=46000", 46000, 0, -1},
    };
    for (const char* command : {"table", "shift", "wear"}) {
        for (const auto& c : cases) {
            std::vector<std::string> args{command, "--clutch", "16", "--spur", "44"};
            // Only the table takes the clutch and spur lists here; for the other commands
            // everything but the command word is cut off again.
            if (std::string(command) != "table")
                args.resize(1);
            // The wear command refuses to run without both wear values, so they are added before
            // the options under test.
            if (std::string(command) == "wear")
                args.insert(args.end(), {"--front-wear", "1", "--rear-wear", "1"});
            args.insert(args.end(), c.args.begin(), c.args.end());
            SCOPED_TRACE(join(args));
            Outcome text = run(args);
            ASSERT_EQ(text.status, 0) << text.err;
            // The title: the first lines up to the blank one, wrapped with an indent.
            std::string title = text.out.substr(0, text.out.find("\n\n"));
            // Undoes the wrapping so that the description can be found as one string. Each
            // replacement removes a line break, so the loop comes to an end.
            for (std::size_t at; (at = title.find("\n  ")) != std::string::npos;)
                title.replace(at, 3, " ");
            const bool shift = std::string(command) == "shift";
            // The text after the description is part of the search. It shows that the list of
            // changed inputs stops there and that no further input was reported.
            EXPECT_NE(title.find(" of " + c.described + (shift ? " at " : ":")), std::string::npos) << title;
            // The same command line runs again as JSON, so the title and the numbers are checked
            // against one set of options.
            args.insert(args.end(), {"--format", "json"});
            const auto doc = nlohmann::json::parse(run(args).out);
            // The document uses the setup's own names whatever was typed: `rpm` and `want` arrive
            // as `enginerpm` and `reardrive_button`.
            EXPECT_EQ(doc["setup"]["enginerpm"], c.rpm);
            EXPECT_EQ(doc["setup"]["reardrive_button"], c.want);
            if (c.klokgear2 > 0) {
                EXPECT_EQ(doc["setup"]["klokgear2"], c.klokgear2);
            }
        }
    }
    // solve takes the setup's --rpm, and its own --want with decimals.
    const auto solve = nlohmann::json::parse(
        run({"solve", "--vary", "pulley_rear=47", "--rpm", "45000", "--want", "0.5", "--format", "json"}).out);
    EXPECT_EQ(solve["setup"]["enginerpm"], 45000);
    // Compares the printed form, so a value written as 0.50 or with rounding digits would show.
    // The wanted value is looked up in the request, not in the setup.
    EXPECT_EQ(solve["request"]["want"].dump(), "0.5");
}

// What was asked comes back in the JSON document, exactly as given.
TEST(CommandLine, JsonCarriesTheRequest)
{
    // A setup given by no option: every source member empty.
    const std::string kNoSource =
        R"({"source":{"preset":null,"line":null,"setup":null,"revision":null,"garage":null,"set":[]},)";
    const struct {
        std::vector<std::string> args;
        std::string request;
    } cases[] = {
        {{"table", "--clutch", "16,18", "--spur", "44", "--gear", "2nd", "--shift-rpm", "38000", "--sort",
          "ratio_gap", "--descending", "--limit", "1", "--mph"},
         kNoSource + R"("clutch":[16,18],"spur":[44],"rpm":40000,"gear":"2nd","shift_rpm":38000,"sort":"ratio_gap",)"
         R"("descending":true,"near":null,"limit":1,"speed_unit":"mph"})"},
        {{"table", "--clutch", "16", "--spur", "44", "--near", "rear_rollout_mm=40.125"},
         kNoSource + R"("clutch":[16],"spur":[44],"rpm":40000,"gear":null,"shift_rpm":null,"sort":null,"descending":false,)"
         R"("near":{"column":"rear_rollout_mm","value":40.125},"limit":null,"speed_unit":"kmh"})"},
        {{"shift", "--shift-rpm", "38000", "--rpm", "45000"},
         R"({"source":{"preset":null,"line":null,"setup":null,"revision":null,"garage":null,"set":["rpm=45000"]},)"
         R"("shift_rpm":38000,"speed_unit":"kmh"})"},
        // The source as given: the preset by its name, the line as typed,
        // every change in the order typed, an input changed twice included.
        {{"shift", "--preset", "4", "--set", "rear-tyre=78.5", "--rpm", "41000", "--set", "rear-tyre=78.0"},
         R"({"source":{"preset":"Korvell T4","line":null,"setup":null,"revision":null,"garage":null,)"
         R"("set":["rear-tyre=78.5","rpm=41000","rear-tyre=78.0"]},"shift_rpm":41000,"speed_unit":"kmh"})"},
        {{"wear", "--line", worked::kLine, "--want", "3", "--minutes", "45", "--rear-wear-per-minute", "0.044"},
         R"({"source":{"preset":null,"line":")" + worked::kLine + R"(","setup":null,)"
         R"("revision":null,"garage":null,"set":["want=3"]},"minutes":45,"front_wear_per_minute":0.2,)"
         R"("rear_wear_per_minute":0.044,"front_wear":9,"rear_wear":1.98,"steps":45,"speed_unit":"kmh"})"},
        {{"shift"}, kNoSource + R"("shift_rpm":40000,"speed_unit":"kmh"})"},
        {{"wear", "--front-wear", "1.5", "--rear-wear", "2", "--steps", "4"},
         kNoSource + R"("front_wear":1.5,"rear_wear":2,"steps":4,"speed_unit":"kmh"})"},
        {{"wear", "--front-wear", "0.1", "--rear-wear", "0"},
         kNoSource + R"("front_wear":0.1,"rear_wear":0,"steps":10,"speed_unit":"kmh"})"},
        {{"solve", "--vary", "frontpulley=30-31,pulley_rear=47", "--want", "-6.35", "--tolerance", "0.1", "--limit",
          "3"},
         kNoSource + R"("want":-6.35,"tolerance":0.1,"vary":[{"pulley":"frontpulley","values":[30,31]},)"
         R"({"pulley":"pulley_rear","values":[47]}],"limit":3,"keep_gearing":false,"speed_unit":"kmh"})"},
        {{"solve", "--vary", "rear-pulley=47", "--set", "want=4", "--keep-gearing", "--mph"},
         R"({"source":{"preset":null,"line":null,"setup":null,"revision":null,"garage":null,"set":["want=4"]},)"
         R"("want":4,"tolerance":0.25,"vary":[{"pulley":"pulley_rear","values":[47]}],"limit":20,)"
         R"("keep_gearing":true,"speed_unit":"mph"})"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "json"});
        SCOPED_TRACE(join(args));
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find("\n  \"setup\"")),
                  "{\n  \"command\": \"" + c.args.front() + "\",\n  \"request\": " + c.request + ",");
        EXPECT_TRUE(nlohmann::json::accept(r.out));
    }
}

// --mph changes the speeds it says it changes, and --near takes them in mph.
TEST(CommandLine, MilesPerHour)
{
    const auto kmh = nlohmann::json::parse(run({"table", "--format", "json"}).out)["rows"];
    const auto mph = nlohmann::json::parse(run({"table", "--mph", "--format", "json"}).out)["rows"];
    // The loop reads both tables by the same index, so their lengths have to agree first.
    ASSERT_EQ(kmh.size(), mph.size());
    for (std::size_t i = 0; i < kmh.size(); ++i)
        EXPECT_NEAR(mph[i]["top_speed_mph"].get<double>() * 1.609344, kmh[i]["top_speed_kmh"].get<double>(), 1e-9);

    const auto near =
        nlohmann::json::parse(run({"table", "--mph", "--near", "top_speed_mph=50", "--format", "json"}).out)["rows"];
    // The smallest distance to 50 is worked out from the plain table, independently of --near.
    // Comparing distances instead of rows lets any of several equally near rows come first.
    double best = 1e9;
    for (const auto& row : mph)
        best = std::min(best, std::abs(row["top_speed_mph"].get<double>() - 50));
    EXPECT_DOUBLE_EQ(std::abs(near[0]["top_speed_mph"].get<double>() - 50), best);
    // A speed column exists only in the unit in use, so naming the other one is an error in both
    // directions.
    EXPECT_EQ(run({"table", "--mph", "--near", "top_speed_kmh=80"}).status, 2);
    EXPECT_EQ(run({"table", "--near", "top_speed_mph=50"}).status, 2);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"shift"}, std::vector<std::string>{"wear", "--front-wear", "1", "--rear-wear", "1"}}) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> a = args, b = args;
        a.insert(a.end(), {"--format", "csv"});
        b.insert(b.end(), {"--format", "csv", "--mph"});
        // The first CSV line holds the column names, which is where the unit shows. With no output
        // at all, at() throws and the test fails instead of comparing nothing.
        const std::string km = lines(run(a).out).at(0), mi = lines(run(b).out).at(0);
        EXPECT_NE(km, mi);
        EXPECT_EQ(mi.find("kmh"), std::string::npos) << mi;
        EXPECT_NE(mi.find("_mph"), std::string::npos) << mi;
    }
}

// Rows whose values are mathematically equal keep the table's own order,
// whatever column orders them and in either direction: 12/36, 15/45 and
// 16/48 are the same gear, so every ratio, rollout and speed ties.
TEST(CommandLine, EqualRowsKeepTheTableOrder)
{
    const char* columns[] = {"gearbox_ratio",    "rear_final_ratio", "front_final_ratio", "rear_rollout_mm",
                             "front_rollout_mm", "top_speed_kmh",    "ratio_gap",         "rpm_after_shift"};
    // The reversed clutch list has to reverse the equal rows too. A sort that broke ties by tooth
    // count would pass with one of the two lists and fail with the other.
    for (const char* clutch : {"12,15,16", "16,15,12"}) {
        for (const char* column : columns) {
            for (const bool descending : {false, true}) {
                // Three clutches and three spurs make nine pairs, and the single gear keeps each
                // pair to one row. Three of the nine have the ratio 3: 36/12, 45/15 and 48/16.
                std::vector<std::string> args = {"table", "--clutch", clutch, "--spur", "36,45,48", "--gear", "1st",
                                                 "--sort", column, "--format", "csv"};
                if (descending)
                    args.push_back("--descending");
                SCOPED_TRACE(join(args));
                const auto rows = lines(run(args).out);
                std::vector<std::string> equal;
                for (const std::string& row : rows) {
                    const auto f = split(row, ',');
                    // The size check comes first because a line without a comma has no second
                    // column. The heading line matches none of the pairs and drops out by itself.
                    if (f.size() > 1 && (f[0] + "/" + f[1] == "12/36" || f[0] + "/" + f[1] == "15/45" ||
                                         f[0] + "/" + f[1] == "16/48"))
                        equal.push_back(f[0]);
                }
                // The expected order does not depend on `descending`, so turning a finished
                // ascending sort around would fail here.
                EXPECT_EQ(join(equal), std::string(clutch) == "12,15,16" ? "12 15 16" : "16 15 12");
            }
        }
        SCOPED_TRACE(clutch);
        // Exactly on the three (a ratio), or next to them (a rollout with pi).
        for (const char* target : {"gearbox_ratio=3", "rear_rollout_mm=32.619", "top_speed_kmh=78.3"}) {
            SCOPED_TRACE(target);
            const auto near = lines(
                run({"table", "--clutch", clutch, "--spur", "36,45,48", "--near", target, "--format", "csv"}).out);
            ASSERT_GE(near.size(), 4u);
            std::string first3;
            // Starts at 1 to pass over the heading. Each pair is followed by a space, which is why
            // the expected strings end in one.
            for (std::size_t i = 1; i <= 3; ++i)
                first3 += split(near[i], ',').at(0) + "/" + split(near[i], ',').at(1) + " ";
            EXPECT_EQ(first3, std::string(clutch) == "12,15,16" ? "12/36 15/45 16/48 " : "16/48 15/45 12/36 ");
        }
    }
}

// A chart to the file standard output goes to would mix the two: refused
// before anything is written, under any name for that file.
TEST(CommandLine, ChartToStandardOutputIsRefused)
{
    TempDir dir;
    const fs::path out = dir.path / "out.txt";
    const fs::path hard = dir.path / "hard.txt";
    // The file has to exist before a hard link to it can be made.
    std::ofstream(out) << "";
    fs::create_hard_link(out, hard);
    fs::create_symlink(out, dir.path / "soft.txt");
    // Five names for one file: two through the process's own descriptors, the plain path, a hard
    // link and a symbolic link. Comparing path strings would catch only the plain one.
    for (const std::string& target : {std::string("/dev/stdout"), out.string(), hard.string(),
                                      (dir.path / "soft.txt").string(), std::string("/proc/self/fd/1")}) {
        for (const char* command : {"shift", "wear"}) {
            SCOPED_TRACE(target + " " + command);
            RunOptions o;
            o.env = {"LC_ALL=C"};
            // The runner empties this file at the start of each run, so the size checked below
            // belongs to this run alone.
            o.stdoutPath = out;
            std::vector<std::string> args{command, "--svg", target};
            if (std::string(command) == "wear")
                args.insert(args.end(), {"--front-wear", "1", "--rear-wear", "1"});
            const Outcome r = runCalc(args, o);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("is where standard output goes"), std::string::npos) << r.err;
            // A size of 0 shows that neither the chart nor the normal text was written before the
            // refusal.
            EXPECT_EQ(fs::file_size(out), 0u);
        }
    }
    // Another file is fine.
    RunOptions o;
    o.env = {"LC_ALL=C"};
    o.stdoutPath = out;
    const Outcome fine = runCalc({"shift", "--svg", (dir.path / "chart.svg").string()}, o);
    EXPECT_EQ(fine.status, 0) << fine.err;
    // The text still goes to standard output when the chart has a file of its own, so both have to
    // be non-empty.
    EXPECT_GT(fs::file_size(out), 0u);
    EXPECT_GT(fs::file_size(dir.path / "chart.svg"), 0u);
}

// A file size limit is a write error with status 1, not a death by SIGXFSZ;
// a closed pipe ends the tool quietly by SIGPIPE.
TEST(CommandLine, FileSizeLimitAndClosedPipe)
{
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"table", "--format", "json"}, "veltrane-calc: cannot write output: File too large\n"},
        {{"solve", "--vary", "frontpulley,pulley_rear", "--tolerance", "25", "--limit", "5000"},
         "veltrane-calc: cannot write output: File too large\n"},
        {{"shift", "--svg", "CHART"}, "veltrane-calc: cannot write chart \"CHART\": File too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args));
        // Relative, so that the message names it whole however long the
        // temporary folder's path (the tool shortens long ones).
        const std::string chart = "chart.svg";
        std::vector<std::string> args = c.args;
        for (auto& a : args)
            if (a == "CHART")
                a = chart;
        std::string message = c.message;
        if (const auto at = message.find("CHART"); at != std::string::npos)
            message.replace(at, 5, chart);
        RunOptions o;
        o.env = {"LC_ALL=C"};
        o.stdoutPath = (dir.path / "out").string();
        o.fileSize = 2000;
        o.workDir = dir.path.string();
        const Outcome r = runCalc(args, o);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, message);

        RunOptions pipe;
        pipe.env = {"LC_ALL=C"};
        pipe.stdoutClosedPipe = true;
        pipe.workDir = dir.path.string();
        const Outcome quiet = runCalc(args, pipe);
        EXPECT_EQ(quiet.signal, SIGPIPE);
        EXPECT_EQ(quiet.err, "");
    }
}

// Running out of memory is a message and status 1, never an abort.
TEST(CommandLine, OutOfMemoryIsAnError)
{
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit that would bite here";
    RunOptions o;
    o.env = {"LC_ALL=C"};
    // 40 times 2^20 bytes, that is 40 MiB. The type is given before the shift so that the
    // arithmetic is done in the limit's own type.
    o.addressSpace = rlim_t{40} << 20;
    // Varying four pulleys multiplies their choices, and the wide tolerance with the high limit
    // lets a great many results be kept at the same time.
    const Outcome r = runCalc({"solve", "--vary", "frontpulley,innercrossover,outercrossover,pulley_rear",
                               "--tolerance", "25", "--limit", "100000", "--format", "csv"},
                              o);
    // An abort would show up here as a signal, with the status left at -1.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "veltrane-calc: out of memory\n");
    // The same limit leaves room for a small request: it is the large one
    // that does not fit.
    const Outcome small = runCalc({"solve", "--vary", "frontpulley", "--format", "csv"}, o);
    EXPECT_EQ(small.status, 0) << small.err;
}

} // namespace
