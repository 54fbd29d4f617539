// veltrane-calc garage and --setup, run as a user would against throw-away
// garages: each command's main path, the share format's round trip and
// rejections, --setup against --line, revisions, wrong names and garages
// that cannot be used.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <iterator>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "calc_runner.h"
#include "unprivileged.h"
#include "calc/drive.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Joins the words with single blanks for the trace and failure messages. Nothing is quoted, so the
// result is for reading and is not passed on as a command line.
std::string join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

// The words of a line, split at blanks.
std::vector<std::string> words(const std::string& line)
{
    // Stream extraction skips runs of white space of any length, so a row of the text tables gives
    // the same words however wide its columns are padded.
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The first line of a text that starts with `prefix`; empty for none.
std::string lineStarting(const std::string& text, const std::string& prefix)
{
    // Searching backwards from position 0 can match only at the very start of the line, so a
    // prefix found further in does not count.
    for (const std::string& l : lines(text))
        if (l.rfind(prefix, 0) == 0)
            return l;
    return {};
}

// One setup object of the share format; `changes` replace or add members.
Json setupObject(const std::string& name, const Json& changes = Json::object())
{
    // ordered_json keeps members in the order they are inserted, and many tests compare dump()
    // texts, so this order is part of what is checked. Tyre sizes are written as 61.0 and 60.0 so
    // that they dump with their decimal, as the exported numbers do.
    Json s{{"name", name},
           {"car", "Korvell T2"},
           {"track", "Hall 4"},
           {"date", "2026-12-12"},
           {"surface", "carpet"},
           {"temperature", 19.5},
           {"notes", "Rear a tooth up\nafter heat 2."},
           {"frontpulley", 35},
           {"innercrossover", 19},
           {"outercrossover", 22},
           {"side_pulley_rear", 21},
           {"mid_pulley_rear", 24},
           {"pulley_rear", 47},
           {"klokgear1", 18},
           {"klokgear2", 16},
           {"bakgear1", 44},
           {"bakgear2", 48},
           {"reartiresize", 61.0},
           {"fronttiresize", 60.0},
           {"enginerpm", 40000},
           {"reardrive_button", 5}};
    // Assigning to a member that exists replaces its value in place, while a new one goes to the
    // end. Changing "reartiresize" thus leaves the member order as it was, and "colour" in the
    // rejection cases comes last.
    for (const auto& [key, value] : changes.items())
        s[key] = value;
    return s;
}

// Wraps setups as a share document of version 1. Export writes version 2, so each import made
// through this helper also shows that the earlier version is still read. An empty vector gives an
// empty "setups" array.
Json document(const std::vector<Json>& setups)
{
    return Json{{"format", "veltrane-setups"}, {"version", 1}, {"setups", setups}};
}

// The fourteen values of a setup object as an input line.
std::string lineOf(const Json& s)
{
    // Each number is added by dump(), which keeps 61.0 as "61.0". setupObject("A") gives "35 19 22
    // 21 24 47 18 16 44 48 61.0 60.0 40000 5". The object is const, so all fourteen members must
    // be there: looking up a missing one has no defined result.
    std::string line;
    // This is the order in which an input line is read, and it must stay so: the numbers carry no
    // names, so two exchanged entries would silently describe another setup.
    for (const char* name : {"frontpulley", "innercrossover", "outercrossover", "side_pulley_rear", "mid_pulley_rear",
                             "pulley_rear", "klokgear1", "klokgear2", "bakgear1", "bakgear2", "reartiresize",
                             "fronttiresize", "enginerpm", "reardrive_button"})
        line += (line.empty() ? "" : " ") + s[name].dump();
    return line;
}

// Statements run on a garage file as another program would.
void sqlOn(const std::string& file, const std::string& statements)
{
    sqlite3* db = nullptr;
    // Opening creates the file when there is none, which some tests use to build a garage by hand.
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
    // EXPECT rather than ASSERT, so that the message is freed and the connection closed even when
    // a statement fails. A connection left open could keep a lock on the file that the next
    // command needs.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << statements;
    sqlite3_free(message);
    sqlite3_close(db);
}

// A private data folder with its own garage, removed at the end.
class Garage : public ::testing::Test {
protected:
    // Everything a test writes lies below this folder: the default garage, named garages, and
    // import and export files.
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp replaces the six X in the buffer it is given, so it needs a writable string, and
        // the path must be read from that string afterwards. The new folder has a name of its own
        // and is open to its owner alone, which keeps tests running side by side apart.
        std::string pattern = (fs::temp_directory_path() / "veltrane-garage-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // The owner gets full access back first, since a folder without write permission cannot be
        // emptied. The error_code overloads report failure instead of throwing, so a failed
        // clean-up does not end the test run.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    // Where the tool keeps its garage when no --garage is given, derived from the XDG_DATA_HOME
    // that run() sets. The two must change together.
    fs::path defaultGarage() const { return dir / "data" / "veltrane" / "garage.sqlite"; }

    Outcome run(const std::vector<std::string>& args) const
    {
        // XDG_DATA_HOME points below the test's folder, so that a command without --garage cannot
        // reach the garage of the person running the tests. The C locale keeps messages and number
        // forms the same on every machine.
        return runCalc(args, "", {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data").string()});
    }

    std::string write(const std::string& name, const std::string& content) const
    {
        const fs::path p = dir / name;
        // Binary mode writes the bytes as given, which the damaged and non-UTF-8 inputs depend on.
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before a command is started on it. A file of the same name is overwritten.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // Imports the setups, failing the test when refused.
    void import(const std::vector<Json>& setups, const std::vector<std::string>& extra = {})
    {
        // The same import.json is rewritten on each call, so its content holds until the next
        // import. `extra` carries options such as --as-revisions, without which names already in
        // the garage are refused.
        std::vector<std::string> args{"garage", "import", write("import.json", document(setups).dump())};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // "A" (two revisions), "B" and "Hall, final" (one each).
    void seed()
    {
        import({setupObject("A"), setupObject("B", {{"frontpulley", 36}, {"car", "Korvell T4"}}),
                setupObject("Hall, final", {{"track", "Club carpet"}, {"temperature", nullptr}})});
        import({setupObject("A", {{"reartiresize", 61.5}, {"enginerpm", 42000}})}, {"--as-revisions"});
    }

    Json json(const std::vector<std::string>& args) const
    {
        // Works on a copy, so the caller's words stay usable in messages and for another format.
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--format", "json"});
        const Outcome r = run(a);
        // An ASSERT cannot stand in a function that returns a value, so a failing command is
        // recorded here and a null value returned. The trace shows the words without the added
        // --format.
        EXPECT_EQ(r.status, 0) << join(a) << ": " << r.err;
        return r.status == 0 ? Json::parse(r.out) : Json();
    }

    // The names `garage list --filter` keeps, in their order.
    std::vector<std::string> listed(const std::string& filter) const
    {
        // The rows are taken from a named variable: a range-for over a member of a temporary
        // document would walk freed memory.
        const Json list = json({"garage", "list", "--filter", filter});
        std::vector<std::string> names;
        for (const Json& row : list["rows"])
            names.push_back(row["name"]);
        return names;
    }
};

// Follows the seeded garage through list and show in their three output forms. "A" has two
// revisions, so list must show the latest one's fields once, and show must be able to reach both.
TEST_F(Garage, ListsShowsAndFilters)
{
    seed();
    const Json list = json({"garage", "list"});
    // ASSERT, because the lines below index the three rows.
    ASSERT_EQ(list["rows"].size(), 3u);
    EXPECT_EQ(list["garage"], defaultGarage().string());
    // Comparing the dumped text checks the member order as well as the values.
    EXPECT_EQ(list["rows"][0].dump(),
              R"({"name":"A","car":"Korvell T2","track":"Hall 4","date":"2026-12-12","revision":2})");
    EXPECT_EQ(list["rows"][1]["car"], "Korvell T4");
    EXPECT_EQ(list["rows"][2]["name"], "Hall, final");

    // Rows end in CR LF, and a cell is quoted where it holds a comma: "Hall, final" is quoted, the
    // other names are not.
    const Outcome csv = run({"garage", "list", "--format", "csv"});
    EXPECT_EQ(csv.out, "name,car,track,date,revision\r\nA,Korvell T2,Hall 4,2026-12-12,2\r\n"
                       "B,Korvell T4,Hall 4,2026-12-12,1\r\n\"Hall, final\",Korvell T2,Club carpet,2026-12-12,1\r\n");
    const Outcome text = run({"garage", "list"});
    // The title ends at the first blank line. It holds the path of the temporary folder, whose
    // length differs between machines, so it may be wrapped at different places. The loop turns
    // each line break with its two-blank indent back into one blank before the title is compared.
    std::string title = text.out.substr(0, text.out.find("\n\n"));
    for (std::size_t i = title.find("\n  "); i != std::string::npos; i = title.find("\n  "))
        title.replace(i, 3, " ");
    EXPECT_EQ(title, "3 setups in the garage \"" + defaultGarage().string() + "\"");
    EXPECT_NE(text.out.find("Hall, final  Korvell T2  Club carpet"), std::string::npos) << text.out;

    // Each filter hits a different field: "t4" the car of B, "CLUB" a track, and "hall" the track
    // "Hall 4" of A and B but the name of the third. "%" and "_" are wildcards in an SQL LIKE.
    // Here they must be taken as plain characters, which no setup contains, so both lists are
    // empty.
    const struct {
        std::string filter;
        std::vector<std::string> names;
    } filters[] = {{"t4", {"B"}}, {"CLUB", {"Hall, final"}}, {"hall", {"A", "B", "Hall, final"}}, {"%", {}}, {"_", {}}};
    for (const auto& f : filters)
        EXPECT_EQ(listed(f.filter), f.names) << f.filter;

    // show: every field, both revisions, and the window's results for its inputs.
    const Json latest = json({"garage", "show", "A"});
    EXPECT_EQ(latest["revision"], 2);
    EXPECT_EQ(latest["revisions"], 2);
    EXPECT_EQ(latest["deleted"], false);
    EXPECT_EQ(latest["setup"].dump(), setupObject("A", {{"reartiresize", 61.5}, {"enginerpm", 42000}}).dump());
    // Revision 1 must still hold the values of the first import, although the second changed the
    // rear tyre and the rpm.
    const Json first = json({"garage", "show", "A", "--revision", "1"});
    EXPECT_EQ(first["revision"], 1);
    EXPECT_EQ(first["setup"].dump(), setupObject("A").dump());
    // Without arguments the program reads input lines and answers with tab-separated results. This
    // bypasses run() because no garage is involved, and it gives a second source for the results
    // that show prints.
    const Outcome window = runCalc({}, lineOf(first["setup"]) + "\n", {"LC_ALL=C"});
    ASSERT_EQ(window.status, 0) << window.err;
    // In the order people read them (1st gear before 2nd), by the names the
    // other tables use.
    const std::vector<std::string> shown = split(lines(window.out).front(), '\t');
    std::vector<std::string> results, expected;
    for (const auto& [name, value] : first["results"].items())
        results.push_back(value);
    // The tab-separated output is indexed by the number of the calc::Result enumerator, while show
    // lists results in kResultReadingOrder. Picking the columns in reading order makes the two
    // lists comparable, and at() throws should a column be missing.
    for (const calc::Result r : calc::kResultReadingOrder)
        expected.push_back(shown.at(static_cast<std::size_t>(r)));
    EXPECT_EQ(results, expected);
    // The enumerators do not count gears as the output names do: speed2 is the top speed in first
    // gear and klokgear1screen belongs to the second clutch bell. These lines pin that crossing,
    // which a comparison of values in order alone would not tie to the names.
    EXPECT_EQ(first["results"]["first_top_speed_kmh"], shown.at(static_cast<std::size_t>(calc::Result::speed2)));
    EXPECT_EQ(first["results"]["second_clutch_bell"], shown.at(static_cast<std::size_t>(calc::Result::klokgear1screen)));
    EXPECT_EQ(first["results"]["drive_ratio"], shown.at(static_cast<std::size_t>(calc::Result::finalratio)));

    const Outcome showCsv = run({"garage", "show", "Hall, final", "--format", "csv"});
    // Each row is name, value, unit. A field without a unit still has the last comma, and the
    // temperature saved as null gives an empty value but keeps its unit. The notes are quoted
    // because of their line break.
    for (const char* row : {"name,\"Hall, final\",\r\n", "track,Club carpet,\r\n", "temperature,,degrees Celsius\r\n",
                            "notes,\"Rear a tooth up\nafter heat 2.\",\r\n", "reartiresize,61.0,mm\r\n",
                            "drive,This results in 0.19% more rear drive,\r\n", "wanted,For 5% more reardrive,\r\n",
                            "first_top_speed_kmh,78.2858152315823,km/h\r\n"})
        EXPECT_NE(showCsv.out.find(row), std::string::npos) << row << " in " << showCsv.out;
    const Outcome showText = run({"garage", "show", "A"});
    // The title ends in the time of saving, so it is compared only up to the first two digits of
    // the year.
    EXPECT_EQ(lines(showText.out).front().rfind("Setup \"A\", revision 2 of 2, saved 20", 0), 0u) << showText.out;
    for (const char* part : {"Temperature: 19.5 degrees Celsius", "Notes: Rear a tooth up\nafter heat 2.\n"})
        EXPECT_NE(showText.out.find(part), std::string::npos) << part << " in " << showText.out;
    // People read labels, 1st gear before 2nd, no control names.
    EXPECT_EQ(words(lineStarting(showText.out, "Engine RPM")), (std::vector<std::string>{"Engine", "RPM", "42000", "rpm"}));
    // Both positions come from the same text, so the smaller one is printed first.
    EXPECT_LT(showText.out.find("Clutch bell, 1st gear"), showText.out.find("Clutch bell, 2nd gear"));
    EXPECT_LT(showText.out.find("1st top speed"), showText.out.find("2nd top speed"));
    // These are names used in code and in the machine-readable forms. The text form has to show
    // labels in their place.
    for (const char* name : {"enginerpm", "klokgear1", "Label6", "speed1", "needtire_front", "finalratio"})
        EXPECT_EQ(showText.out.find(name), std::string::npos) << name << " in " << showText.out;
}

// Compares a setup with its own earlier revision, with another setup, with a preset and with an
// input line. A change is right minus left, and it is stated in the unit of the field.
TEST_F(Garage, ComparesWithSignedChanges)
{
    seed();
    // Indexes the rows of one section by name. Rows of equal name would collapse into one, so the
    // size check on the inputs counts distinct names. Looking up a name that is missing gives a
    // null value, which fails the comparison that follows.
    auto rowsOf = [](const Json& doc, const char* section) {
        std::map<std::string, Json> rows;
        for (const Json& row : doc[section])
            rows[row["name"]] = row;
        return rows;
    };
    // A alone: its revision 1 against 2.
    const Json self = json({"garage", "compare", "A"});
    // With one name the revision before the latest stands on the left and the latest on the right.
    EXPECT_EQ(self["left"].dump(), R"({"name":"A","revision":1,"revisions":2})");
    EXPECT_EQ(self["right"].dump(), R"({"name":"A","revision":2,"revisions":2})");
    auto inputs = rowsOf(self, "inputs");
    ASSERT_EQ(inputs.size(), 14u);
    // The rear tyre goes from 61.0 to 61.5 and the rpm from 40000 to 42000. An input that stays
    // the same has an empty change, not a zero.
    EXPECT_EQ(inputs["reartiresize"]["delta"], "+0.5 mm");
    EXPECT_EQ(inputs["enginerpm"]["delta"], "+2000 rpm");
    EXPECT_EQ(inputs["frontpulley"]["delta"], "");
    EXPECT_FALSE(inputs["frontpulley"]["differs"]);
    EXPECT_EQ(self["results"].size(), 17u);
    // The rpm after the shift scales with the engine rpm by the ratio of the two gears: (44 / 18)
    // / (48 / 16) is about 0.8148, and 2000 times that is 1629.6. The tyre change cancels out, as
    // both gears turn the same tyre.
    EXPECT_EQ(rowsOf(self, "figures")["rpm_after_shift"]["delta"], "+1629.6 rpm");

    // Two setups, each at a chosen revision, both ways round.
    const Json ab = json({"garage", "compare", "A", "B", "--left-revision", "1"});
    // B has a front pulley of 36 and A one of 35, so the change is +1 one way round and -1 the
    // other. The revision option has to follow A to its side: --left-revision first,
    // --right-revision then.
    EXPECT_EQ(rowsOf(ab, "inputs")["frontpulley"]["delta"], "+1 tooth");
    const Json ba = json({"garage", "compare", "B", "A", "--right-revision", "1"});
    EXPECT_EQ(rowsOf(ba, "inputs")["frontpulley"]["delta"], "-1 tooth");
    // A's revision 1 has 0.19% more rear drive, and 0.19 + 2.77 is 2.96 for B. The text form below
    // compares revision 2, which has 1.00%, and 1.00 + 1.96 gives the same 2.96.
    EXPECT_EQ(rowsOf(ab, "results")["drive"]["delta"], "+2.77 points more rear drive");
    EXPECT_EQ(rowsOf(ba, "results")["drive"]["delta"], "-2.77 points, more front drive");

    // Against a preset or an input line: the same rows as the saved twin.
    const Json preset = json({"garage", "compare", "A", "--left-revision", "1", "--preset", "Korvell T1"});
    EXPECT_EQ(preset["right"].dump(), R"({"preset":"Korvell T1"})");
    // A has 5 here and the change is -5, so the preset stands at 0. A negative change of this
    // field is put in words as more front drive.
    EXPECT_EQ(rowsOf(preset, "inputs")["reardrive_button"]["delta"], "-5 points, more front drive");
    // The line holds B's fourteen values, so every row of the three sections must equal those of
    // the comparison with the saved B. The left side is at revision 1 in both.
    const Json line = json({"garage", "compare", "A", "--left-revision", "1", "--line",
                            "36 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5"});
    EXPECT_EQ(line["inputs"], ab["inputs"]);
    EXPECT_EQ(line["results"], ab["results"]);
    EXPECT_EQ(line["figures"], ab["figures"]);

    const Outcome csv = run({"garage", "compare", "A", "B", "--format", "csv"});
    // lines() splits at the line feed, so the carriage return of the CSV row end is still there.
    EXPECT_EQ(lines(csv.out).front(), "section,name,left,right,delta,differs\r");
    EXPECT_NE(csv.out.find("input,frontpulley,35,36,+1 tooth,yes\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("input,klokgear1,18,18,,no\r\n"), std::string::npos);
    // The key figures, then the engine of each side and the best shift with it.
    EXPECT_EQ(lines(csv.out).size(), 1u + 14 + 17 + 8 + 2);
    EXPECT_NE(csv.out.find("figure,engine,none,none,,no\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("figure,best_shift_rpm,no engine,no engine,,no\r\n"), std::string::npos);
    EXPECT_NE(csv.out.find("result,wanted,For 5% more reardrive,For 5% more reardrive,,no\r\n"), std::string::npos);
    EXPECT_LT(csv.out.find("result,first_top_speed_kmh,"), csv.out.find("result,second_top_speed_kmh,"));
    const Outcome text = run({"garage", "compare", "A", "B"});
    // The columns are label, change, left, right. Comparing words makes the check independent of
    // the column widths.
    EXPECT_EQ(words(lineStarting(text.out, "Front pulley")),
              (std::vector<std::string>{"Front", "pulley", "+1", "tooth", "35", "36"}))
        << text.out;
    // A result that is a sentence is printed as a block with its sides below each other, since it
    // would not fit the columns of the number rows.
    EXPECT_NE(text.out.find("Result: Drive                    Change: +1.96 points more rear drive\nLeft: This results in 1.00% more rear drive"),
              std::string::npos)
        << text.out;
    for (const char* name : {"frontpulley", "klokgear1", "Label6", "speed1", "needtire_front", "finalratio"})
        EXPECT_EQ(text.out.find(name), std::string::npos) << name << " in " << text.out;
    // Two setups with the same inputs: no change to say, and no empty
    // "Change:" heading saying it.
    const Outcome same = run({"garage", "compare", "A", "--left-revision", "2", "--line",
                              "35 19 22 21 24 47 18 16 44 48 61.5 60.0 42000 5"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out.find("Change:"), std::string::npos) << same.out;
    EXPECT_EQ(words(lineStarting(same.out, "Front pulley")), (std::vector<std::string>{"Front", "pulley", "35", "35"}))
        << same.out;
}

// list --filter in any case beyond ASCII, as the garage window filters.
TEST_F(Garage, FiltersInAnyCaseBeyondAscii)
{
    import({setupObject("\xC3\x84rger \xC3\xBC" "ber Kurve"), setupObject("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3"),
            setupObject("Plain", {{"track", "\xC3\x89t\xC3\xA9 ring"}})});
    // Some literals are split in two because a hex escape runs on over every hex digit that
    // follows: the "be" of "ber" would be read into the byte before it. The final sigma must match
    // a capital sigma, which needs case folding and not just lower-casing. Accents count, so "e
    // ring" does not find the track spelt with an accent.
    const struct {
        std::string filter;
        std::vector<std::string> names;
    } filters[] = {
        {"\xC3\xA4RGER", {"\xC3\x84rger \xC3\xBC" "ber Kurve"}},      // äRGER
        {"\xC3\x9C" "BER", {"\xC3\x84rger \xC3\xBC" "ber Kurve"}},    // ÜBER
        {"\xCF\x83\xCE\xBF\xCF\x86", {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3"}}, // σοφ
        {"\xCE\xB1\xCF\x82", {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3"}},     // ας: final sigma
        {"\xC3\xA9T\xC3\x89", {"Plain"}},                                // éTÉ, in the track
        {"\xC3\xA9", {"Plain"}},
        {"e ring", {}},                                                   // é is not e
    };
    for (const auto& f : filters)
        EXPECT_EQ(listed(f.filter), f.names) << f.filter;
}

// --mph on show and compare: the top speeds in miles per hour, named _mph,
// the very numbers the shift command gives for the same inputs.
TEST_F(Garage, ShowAndCompareInMph)
{
    seed();
    // Runs shift for one input line and maps each column name to its value. The carriage return is
    // cut from both rows before they are split at commas, as it would otherwise stick to the last
    // name and value. at() throws if the value row is shorter than the header.
    const auto shiftMph = [this](const std::string& line) {
        const Outcome r = run({"shift", "--line", line, "--mph", "--format", "csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = lines(r.out);
        std::map<std::string, std::string> out;
        const auto names = split(rows.at(0).substr(0, rows.at(0).size() - 1), ','),
                   values = split(rows.at(1).substr(0, rows.at(1).size() - 1), ',');
        for (std::size_t i = 0; i < names.size(); ++i)
            out[names[i]] = values.at(i);
        return out;
    };
    // lineA is the latest revision of A and lineB is B, the two sides that compare uses when no
    // revision is given.
    const std::string lineA = "35 19 22 21 24 47 18 16 44 48 61.5 60.0 42000 5",
                      lineB = "36 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5";
    auto a = shiftMph(lineA), b = shiftMph(lineB);

    const Json show = json({"garage", "show", "A", "--mph"});
    EXPECT_EQ(show["speed_unit"], "mph");
    EXPECT_FALSE(show["results"].contains("second_top_speed_kmh"));
    // Both texts are read back as numbers and compared exactly, with no tolerance: the two
    // commands have to give the same value, while the form of its digits may differ.
    EXPECT_EQ(std::stod(show["results"]["second_top_speed_mph"].get<std::string>()), std::stod(a["second_top_speed_mph"]));
    EXPECT_EQ(std::stod(show["results"]["first_top_speed_mph"].get<std::string>()), std::stod(a["first_top_speed_mph"]));
    const Outcome csv = run({"garage", "show", "A", "--mph", "--format", "csv"});
    // The CSV row must carry the very text of the JSON value, with its unit in the third column.
    EXPECT_NE(csv.out.find("second_top_speed_mph," + show["results"]["second_top_speed_mph"].get<std::string>() +
                           ",mph\r\n"),
              std::string::npos)
        << csv.out;
    EXPECT_EQ(json({"garage", "show", "A"})["speed_unit"], "kmh");

    const Json cmp = json({"garage", "compare", "A", "B", "--mph"});
    EXPECT_EQ(cmp["speed_unit"], "mph");
    // A top speed stands under the same name in the results and in the figures, so the key is
    // section and name, for example "figures first_top_speed_mph". With the name alone one row
    // would replace the other.
    std::map<std::string, Json> rows;
    for (const char* section : {"results", "figures"})
        for (const Json& row : cmp[section])
            rows[std::string(section) + " " + row["name"].get<std::string>()] = row;
    EXPECT_EQ(rows.count("results second_top_speed_kmh"), 0u);
    EXPECT_EQ(rows.count("figures first_top_speed_kmh"), 0u);
    for (const auto& [name, column] : std::vector<std::pair<std::string, std::string>>{
             {"results second_top_speed_mph", "second_top_speed_mph"},
             {"results first_top_speed_mph", "first_top_speed_mph"},
             {"figures first_top_speed_mph", "first_top_speed_mph"},
             {"figures second_top_speed_mph", "second_top_speed_mph"}}) {
        SCOPED_TRACE(name);
        const Json& row = rows.at(name);
        EXPECT_EQ(std::stod(row["left"].get<std::string>()), std::stod(a[column]));
        EXPECT_EQ(std::stod(row["right"].get<std::string>()), std::stod(b[column]));
        EXPECT_TRUE(row["differs"]);
        const std::string delta = row["delta"];
        // stod reads the signed number and stops at the blank before the unit. The ASSERT comes
        // first, since stod throws on a text without a number.
        ASSERT_TRUE(delta.ends_with(" mph")) << delta;
        // The printed change has two decimals, so it may differ from the difference of the full
        // values by half a hundredth, 0.005. The added 1e-9 allows for binary rounding at that
        // limit.
        EXPECT_NEAR(std::stod(delta), std::stod(b[column]) - std::stod(a[column]), 0.005 + 1e-9) << delta;
    }
    const Outcome text = run({"garage", "compare", "A", "B", "--mph"});
    EXPECT_EQ(text.out.find("km/h"), std::string::npos) << text.out;
}

// save: the save dialog's fields and checks, the inputs of any setup source,
// and a name the garage has refused unless --as-revision.
TEST_F(Garage, SavesAsTheSaveDialogDoes)
{
    seed();
    // Name and car are given with blanks around them to show the trimming. "-3.5" starts with a
    // dash and must still be taken as the value of --temperature, not as an option.
    const Outcome first = run({"garage", "save", "  Final  ", "--preset", "4", "--set", "rear-tyre=78.5", "--car",
                               " Korvell T4 ", "--track", "Hall 4", "--date", "2026-12-19", "--surface", "carpet",
                               "--temperature", "-3.5", "--notes", "Softer rear\n\tafter heat 2 "});
    ASSERT_EQ(first.status, 0) << first.err;
    const Json shown = json({"garage", "show", "Final"});
    EXPECT_EQ(shown["revision"], 1);
    // A reference into `shown`, which has to stay unchanged and in scope as long as `s` is used.
    const Json& s = shown["setup"];
    // Lines trimmed as the dialog trims them; notes kept as typed.
    EXPECT_EQ(s["name"], "Final");
    EXPECT_EQ(s["car"], "Korvell T4");
    EXPECT_EQ(s["date"], "2026-12-19");
    EXPECT_EQ(s["surface"], "carpet");
    EXPECT_EQ(s["temperature"].dump(), "-3.5");
    EXPECT_EQ(s["notes"], "Softer rear\n\tafter heat 2 ");
    // The inputs are those the workbench commands take from the same options.
    const Json shift = json({"shift", "--preset", "4", "--set", "rear-tyre=78.5"});
    for (const auto& [input, value] : shift["setup"].items())
        EXPECT_EQ(s[input], value) << input;

    // Taken: refused, the garage as it was; with --as-revision the next revision.
    const Outcome taken = run({"garage", "save", "Final", "--line", lineOf(setupObject("x"))});
    // Status 2 stands for a request that is wrong. Status 1, used in tests further down, is for a
    // garage or stored setup that cannot be used.
    EXPECT_EQ(taken.status, 2);
    EXPECT_NE(taken.err.find("NAME \"Final\": a setup of that name is in the garage; allowed: another name, or "
                             "--as-revision"),
              std::string::npos)
        << taken.err;
    EXPECT_EQ(json({"garage", "show", "Final"})["revision"], 1);
    // The inputs come from revision 1 of A with one value changed, but the other fields do not
    // come along: the car is empty, although both A and the earlier revision of "Final" name one.
    const Json again = json({"garage", "save", "Final", "--as-revision", "--setup", "A", "--revision", "1", "--set",
                             "frontpulley=37"});
    EXPECT_EQ(again["rows"][0]["revision"], 2);
    const Json second = json({"garage", "show", "Final"})["setup"];
    EXPECT_EQ(second["frontpulley"], 37);
    EXPECT_EQ(second["reartiresize"].dump(), "61.0"); // A's revision 1
    EXPECT_EQ(second["car"], "") << "a field not given is empty, as an empty box in the dialog";
    EXPECT_EQ(second["temperature"], nullptr);
    // A preset's setup is of that car, as the save dialog fills it in,
    // unless --car says another or none.
    EXPECT_EQ(json({"garage", "save", "Preset car", "--preset", "2"})["rows"][0]["revision"], 1);
    EXPECT_EQ(json({"garage", "show", "Preset car"})["setup"]["car"], "Korvell T2");
    // An empty --car is an answer of its own and is kept, unlike a --car left out, for which the
    // preset's car is filled in.
    EXPECT_EQ(json({"garage", "save", "Preset no car", "--preset", "2", "--car", ""})["rows"][0]["revision"], 1);
    EXPECT_EQ(json({"garage", "show", "Preset no car"})["setup"]["car"], "");
    // A name not yet there takes --as-revision as a first save.
    EXPECT_EQ(json({"garage", "save", "New", "--as-revision"})["rows"][0]["revision"], 1);

    // Each case adds one wrong option, or one wrong pair, to a save that would otherwise succeed.
    // The values lie just past a limit where there is one: 70.1 against 70.0 degrees, month 13, a
    // second decimal.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } wrong[] = {
        {{"--date", "2026-13-01"}, "--date \"2026-13-01\" names no such day"},
        {{"--date", "19.12.2026"}, "--date \"19.12.2026\" is not a date"},
        {{"--temperature", "70.1"}, "--temperature \"70.1\" is out of range; allowed: -50.0 to 70.0 degrees"},
        {{"--temperature", "20.25"}, "more than one decimal"},
        {{"--car", std::string(201, 'c')}, "--car \"cccc"},
        {{"--notes", "bad \xff byte"}, "--notes"},
        {{"--track", "line\nbreak"}, "--track"},
        {{"--rpm", "9000"}, "--rpm \"9000\" is out of range"},
        {{"--setup", "Nobody"}, "--setup \"Nobody\""},
        {{"--preset", "2", "--line", lineOf(setupObject("x"))}, "--preset and --line"},
    };
    const Json before = json({"garage", "list"});
    for (const auto& w : wrong) {
        // The name is not in the garage, so a refusal can come only from the options of the case.
        std::vector<std::string> args{"garage", "save", "Wrong"};
        args.insert(args.end(), w.args.begin(), w.args.end());
        SCOPED_TRACE(join(args));
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(w.says), std::string::npos) << r.err;
        // One line feed means one line of message, even where the refused value itself contains a
        // line break.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The name is trimmed before it is checked, so blanks alone count as no name.
    const Outcome blank = run({"garage", "save", "   "});
    EXPECT_EQ(blank.status, 2);
    EXPECT_NE(blank.err.find("NAME"), std::string::npos) << blank.err;
    EXPECT_EQ(json({"garage", "list"}), before) << "nothing wrong was saved";
}

// export -> import into another garage -> export: the same document; the
// setup object of a veltrane-calc document and of garage show imports too.
TEST_F(Garage, ExportImportRoundTrip)
{
    seed();
    const Outcome all = run({"garage", "export"});
    ASSERT_EQ(all.status, 0) << all.err;
    const Json doc = Json::parse(all.out);
    ASSERT_EQ(doc["setups"].size(), 3u);
    // Export writes the latest revision of each setup and not its history, so A appears once with
    // 61.5 and 42000.
    EXPECT_EQ(doc["setups"][0].dump(), setupObject("A", {{"reartiresize", 61.5}, {"enginerpm", 42000}}).dump());

    const std::string other = (dir / "other.sqlite").string();
    // Import makes the garage file when there is none. Comparing the second export byte for byte
    // with the first checks order, number forms and notes at once.
    const Outcome imported = run({"garage", "import", write("all.json", all.out), "--garage", other});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(run({"garage", "export", "--garage", other}).out, all.out);

    // Named ones, to a file, each once.
    const std::string file = (dir / "two.json").string();
    // B is asked for twice and written once, where it was first named. With -o the document goes
    // to the file and standard output stays empty.
    const Outcome two = run({"garage", "export", "B", "Hall, final", "B", "-o", file});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out, "");
    const Json twoDoc = Json::parse(readFile(file));
    ASSERT_EQ(twoDoc["setups"].size(), 2u);
    EXPECT_EQ(twoDoc["setups"][1]["name"], "Hall, final");

    // A workbench answer's setup, named on import; garage show's document.
    const Outcome shift = run({"shift", "--preset", "4", "--set", "rear-tyre=78.5", "--format", "json"});
    ASSERT_EQ(shift.status, 0);
    const std::string shiftFile = write("shift.json", shift.out);
    const Outcome unnamed = run({"garage", "import", shiftFile});
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_NE(unnamed.err.find("field \"name\" is missing; allowed: --name NAME"), std::string::npos) << unnamed.err;
    ASSERT_EQ(run({"garage", "import", shiftFile, "--name", "From shift"}).status, 0);
    const Json saved = json({"garage", "show", "From shift"});
    const Json shiftDoc = Json::parse(shift.out);
    for (const auto& [input, value] : shiftDoc["setup"].items())
        EXPECT_EQ(saved["setup"][input], value) << input;
    // The same document but for where the setup came from.
    Json fromGarage = json({"shift", "--setup", "From shift"}), fromShift = Json::parse(shift.out);
    EXPECT_EQ(fromGarage["request"]["source"].dump(),
              R"({"preset":null,"line":null,"setup":"From shift","revision":null,"garage":null,"set":[]})");
    fromGarage["request"].erase("source");
    fromShift["request"].erase("source");
    EXPECT_EQ(fromGarage.dump(), fromShift.dump());

    // The document of show also has members such as the revision and the results. Import has to
    // pick out the setup object and leave the others alone.
    const std::string shown = write("shown.json", run({"garage", "show", "B", "--format", "json"}).out);
    ASSERT_EQ(run({"garage", "import", shown, "--garage", (dir / "third.sqlite").string()}).status, 0);
    EXPECT_EQ(json({"garage", "show", "B", "--garage", (dir / "third.sqlite").string()})["setup"],
              json({"garage", "show", "B"})["setup"]);

    // Taken names: refused whole unless asked to add revisions.
    const Outcome again = run({"garage", "import", write("again.json", all.out)});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("setup 1 \"A\", field \"name\""), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("--as-revisions"), std::string::npos);
    // A goes from 2 to 3 and the other two from 1 to 2. The numbers also show that the refused
    // import just before added no revision, or each would be one higher.
    const Outcome revisions = run({"garage", "import", write("again.json", all.out), "--as-revisions", "--format", "csv"});
    ASSERT_EQ(revisions.status, 0) << revisions.err;
    EXPECT_EQ(revisions.out, "name,revision\r\nA,3\r\nB,2\r\n\"Hall, final\",2\r\n");
}

// A refused import names the setup and the field and changes nothing.
TEST_F(Garage, ImportRejections)
{
    seed();
    // The full export is taken once before all cases and compared after them, so an import that
    // saved a part before it was refused would show.
    const std::string before = run({"garage", "export"}).out;
    // The first case puts a good setup before the bad one, so that a refusal at setup 2 has
    // something it must not save. Setups are counted from 1 in the messages. The values lie just
    // outside what is allowed: 9 where 10 is the least, 61.25 with a second decimal, 30 February,
    // version 3 where export writes 2.
    const struct {
        std::string content;
        std::vector<std::string> mentions;
    } cases[] = {
        {document({setupObject("N1"), setupObject("N2", {{"klokgear1", 9}})}).dump(),
         {"setup 2 \"N2\"", "field \"klokgear1\"", "10 to 25"}},
        {document({setupObject("N1"), setupObject("N1")}).dump(), {"setup 2 \"N1\"", "field \"name\"", "setup 1"}},
        {document({setupObject("N1", {{"reartiresize", 61.25}})}).dump(), {"setup 1", "reartiresize", "decimal"}},
        {document({setupObject("N1", {{"date", "2026-02-30"}})}).dump(), {"setup 1", "\"date\""}},
        {document({setupObject("N1", {{"car", 5}})}).dump(), {"setup 1", "\"car\""}},
        {document({setupObject("N1", {{"colour", "red"}})}).dump(), {"setup 1", "\"colour\"", "not a setup field"}},
        {document({setupObject("N1", {{"name", "line\u001bbreak"}})}).dump(), {"setup 1", "\"name\"", "control"}},
        {R"({"format":"veltrane-setups","version":3,"setups":[]})", {"version 3", "newer"}},
        {std::string(100, '[') + std::string(100, ']'), {"nested deeper"}},
        {"{\"format\":\"veltrane-setups\",\"version\":1,\"setups\":[{\"name\":\"\xff\"}]}", {"not valid JSON"}},
        {"", {"not valid JSON"}},
    };
    for (const auto& c : cases) {
        // The trace is cut at 120 characters because some documents hold whole setups.
        SCOPED_TRACE(c.content.substr(0, 120));
        const Outcome r = run({"garage", "import", write("bad.json", c.content)});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto errLines = lines(r.err);
        ASSERT_EQ(errLines.size(), 1u) << r.err;
        EXPECT_EQ(errLines[0].rfind("veltrane-calc garage import: ", 0), 0u) << r.err;
        for (const auto& m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
        // The last character is the line feed that ends the message and is left out. All others
        // must be printable, so the escape character in one of the names cannot reach the terminal
        // as it is.
        for (const char c : r.err.substr(0, r.err.size() - 1))
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << r.err;
    }
    EXPECT_EQ(run({"garage", "export"}).out, before);
    const Outcome missing = run({"garage", "import", (dir / "none.json").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
}

// --setup gives each command exactly the answer of --line with the same
// values; only the text form's title names the setup instead.
TEST_F(Garage, SetupIsTheLineItHolds)
{
    seed();
    // The same values that seed() saved, revision 1 and revision 2 of A, written as input lines. A
    // change to seed() has to be repeated here.
    const std::string a1 = lineOf(setupObject("A"));
    const std::string a2 = lineOf(setupObject("A", {{"reartiresize", 61.5}, {"enginerpm", 42000}}));
    // One call of each workbench command that takes a setup, each with options of its own.
    const std::vector<std::vector<std::string>> commands = {
        {"table", "--clutch", "16,18", "--spur", "44-46", "--gear", "1st"},
        {"shift", "--shift-rpm", "38000"},
        {"wear", "--front-wear", "1", "--rear-wear", "2", "--steps", "3"},
        {"solve", "--vary", "frontpulley=30-40,pulley_rear", "--limit", "5"},
    };
    // `line` holds the inputs the source stands for and `described` what the title should call it.
    // "Hall, final" differs from A's revision 1 in name, track and temperature, none of which is
    // an input, so it has the same line.
    const struct {
        std::vector<std::string> source;
        std::string line, described;
    } sources[] = {
        {{"--setup", "A"}, a2, "setup \"A\""},
        {{"--setup", "A", "--revision", "1"}, a1, "setup \"A\", revision 1"},
        {{"--setup", "A", "--revision", "2", "--set", "rpm=45000"}, a2, "setup \"A\", revision 2"},
        {{"--setup", "Hall, final", "--garage", defaultGarage().string()}, a1, "setup \"Hall, final\""},
    };
    for (const auto& command : commands)
        for (const auto& s : sources) {
            SCOPED_TRACE(join(command) + " " + join(s.source));
            std::vector<std::string> saved = command, given = command;
            saved.insert(saved.end(), s.source.begin(), s.source.end());
            given.insert(given.end(), {"--line", s.line});
            // The one source with more than four words is the one that ends in --set, so its twin
            // needs the same change: a2 with 45000 rpm in place of 42000.
            if (s.source.size() > 4)
                given.insert(given.end(), {"--set", "rpm=45000"});
            for (const char* format : {"csv", "json"}) {
                std::vector<std::string> a = saved, b = given;
                a.insert(a.end(), {"--format", format});
                b.insert(b.end(), {"--format", format});
                const Outcome fromGarage = run(a), fromLine = run(b);
                ASSERT_EQ(fromGarage.status, 0) << fromGarage.err;
                if (std::string(format) == "json") {
                    // The same document but for its source, which names the setup as given.
                    Json saved = Json::parse(fromGarage.out), lined = Json::parse(fromLine.out);
                    // This refers into the document and is invalid once "source" is erased below,
                    // so the checks on it come first.
                    const Json& source = saved["request"]["source"];
                    // Each source list starts with --setup and the name, so the name is at index
                    // 1.
                    EXPECT_EQ(source["setup"], s.source[1]);
                    EXPECT_EQ(source["line"], nullptr);
                    EXPECT_EQ(lined["request"]["source"]["line"], s.line);
                    EXPECT_EQ(source["set"], lined["request"]["source"]["set"]);
                    // An option that was given is followed by its value. One not given must be
                    // null in the document, which is what an empty Json compares as. The revision
                    // is a number there, the garage path a text.
                    const auto at = std::find(s.source.begin(), s.source.end(), "--revision");
                    EXPECT_EQ(source["revision"], at == s.source.end() ? Json() : Json(std::stoi(*(at + 1))));
                    const auto garage = std::find(s.source.begin(), s.source.end(), "--garage");
                    EXPECT_EQ(source["garage"], garage == s.source.end() ? Json() : Json(*(garage + 1)));
                    saved["request"].erase("source");
                    lined["request"].erase("source");
                    EXPECT_EQ(saved.dump(), lined.dump());
                } else {
                    // The CSV form does not tell where the setup came from, so the two outputs
                    // must agree to the byte.
                    EXPECT_EQ(fromGarage.out, fromLine.out);
                }
                EXPECT_EQ(fromGarage.err, fromLine.err);
            }
            const Outcome text = run(saved), lineText = run(given);
            ASSERT_EQ(text.status, 0) << text.err;
            std::string expected = lineText.out;
            // The title for an input line says "the given setup". Putting in the setup's
            // description gives the text expected for the saved one.
            const std::size_t at = expected.find("the given setup");
            ASSERT_NE(at, std::string::npos);
            expected.replace(at, std::string("the given setup").size(), s.described);
            // The title may wrap differently; the rest is the same.
            auto flat = [](std::string t) {
                // Unwraps only the part before the first blank line, since the two descriptions
                // differ in length and may break at other places. The tables after it are compared
                // as they are.
                const std::size_t end = t.find("\n\n");
                std::string title = t.substr(0, end);
                for (std::size_t i = title.find("\n  "); i != std::string::npos; i = title.find("\n  "))
                    title.replace(i, 3, " ");
                return title + t.substr(end);
            };
            EXPECT_EQ(flat(text.out), flat(expected));
        }
}

// Wrong requests: status 2, one line naming the setup, revision or option.
TEST_F(Garage, WrongRequests)
{
    seed();
    // Several cases name this file. It must not exist before the loop and must still be missing
    // after it, so a refused command may not leave an empty garage.
    const std::string missing = (dir / "none.sqlite").string();
    // `who` is the command expected at the start of the message, "veltrane-calc garage show: " for
    // instance. `mentions` are parts that must all appear: the option or operand, its value as
    // given, and often what is allowed.
    const struct {
        std::vector<std::string> args;
        std::string who;
        std::vector<std::string> mentions;
    } cases[] = {
        {{"shift", "--setup", "Nope"}, "shift", {"--setup \"Nope\": no such setup", "garage list"}},
        {{"table", "--setup", "A", "--revision", "3"}, "table", {"--revision \"3\"", "revisions 1 to 2"}},
        {{"wear", "--setup", "B", "--revision", "2", "--front-wear", "1", "--rear-wear", "1"}, "wear",
         {"--revision \"2\"", "only revision 1"}},
        {{"solve", "--setup", "A", "--revision", "0", "--vary", "frontpulley"}, "solve", {"--revision \"0\"", "1 or more"}},
        {{"shift", "--revision", "1"}, "shift", {"--revision \"1\" needs --setup"}},
        {{"shift", "--garage", missing}, "shift", {"--garage", "needs --setup"}},
        {{"shift", "--setup", "A", "--line", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 0"}, "shift",
         {"--line and --setup cannot go together"}},
        {{"shift", "--setup", ""}, "shift", {"--setup \"\" is empty"}},
        {{"shift", "--setup", "A", "--garage", missing}, "shift", {"--garage \"" + missing + "\" does not exist"}},
        {{"shift", "--setup", "Es\x1b[2Jcape"}, "shift", {"\"Es\\x1b[2Jcape\""}},
        {{"garage"}, "garage", {"garage needs a command", "list, show, compare, export, import, save, delete"}},
        {{"garage", "lsit"}, "garage", {"unknown command \"lsit\"", "list"}},
        {{"garage", "show"}, "garage show", {"NAME is needed"}},
        {{"garage", "show", "A", "B"}, "garage show", {"unexpected argument \"B\""}},
        {{"garage", "show", "Deleted"}, "garage show", {"NAME \"Deleted\": no such setup"}},
        {{"garage", "show", "A", "--revision", "x"}, "garage show", {"--revision \"x\"", "1 or more"}},
        {{"garage", "list", "--garage", missing}, "garage list", {"does not exist", "garage import makes one"}},
        {{"garage", "list", "--format", "xml"}, "garage list", {"--format \"xml\"", "text, csv or json"}},
        {{"garage", "compare", "B"}, "garage compare", {"LEFT \"B\" alone", "none before it", "--left-revision"}},
        {{"garage", "compare", "A", "Nope"}, "garage compare", {"RIGHT \"Nope\": no such setup"}},
        {{"garage", "compare", "A", "--left-revision", "9"}, "garage compare", {"--left-revision \"9\"", "1 to 2"}},
        {{"garage", "compare", "A", "B", "--preset", "1"}, "garage compare", {"cannot go together"}},
        {{"garage", "compare", "A", "--preset", "1", "--right-revision", "1"}, "garage compare",
         {"--right-revision \"1\" needs a saved setup"}},
        {{"garage", "export", "A", "Nope"}, "garage export", {"NAME \"Nope\": no such setup"}},
        {{"garage", "export", "--output", "/nonexistent-dir/x.json"}, "garage export", {"--output", "cannot be written"}},
        {{"garage", "delete", "Nope"}, "garage delete", {"NAME \"Nope\": no such setup"}},
        {{"garage", "import"}, "garage import", {"FILE is needed"}},
        {{"garage", "import", "x.json", "--as-revisions=yes"}, "garage import", {"--as-revisions takes no value"}},
        {{"garage", "list", "--filter"}, "garage list", {"--filter needs a value (TEXT)"}},
        {{"garage", "show", "A", "--revision"}, "garage show", {"--revision needs a value (N)"}},
        {{"shift", "--setup"}, "shift", {"--setup needs a value (NAME)"}},
        {{"table", "--setup", "A", "--garage"}, "table", {"--garage needs a value (FILE)"}},
    };
    // One case asks for "Deleted", so that setup is saved and deleted before the loop. A deleted
    // setup must be answered in the same words as one that never existed.
    ASSERT_EQ(run({"garage", "import", write("d.json", document({setupObject("Deleted")}).dump())}).status, 0);
    ASSERT_EQ(run({"garage", "delete", "Deleted"}).status, 0);
    const std::string before = run({"garage", "export"}).out;
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args));
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto errLines = lines(r.err);
        ASSERT_EQ(errLines.size(), 1u) << r.err;
        EXPECT_EQ(errLines[0].rfind("veltrane-calc " + c.who + ": ", 0), 0u) << r.err;
        for (const auto& m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
        // These phrases are typical of an argument parser's own messages. None may come through,
        // so that each mistake is reported in the tool's own words.
        for (const char* parser : {"is required", "requires", "excludes", "Expected", "Could not convert"})
            EXPECT_EQ(r.err.find(parser), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"garage", "export"}).out, before);
    EXPECT_FALSE(fs::exists(missing));
}

// Deletes the setup that has two revisions and checks that its name is gone for every command that
// looks it up, while the others stay listed.
TEST_F(Garage, DeleteKeepsTheOthers)
{
    seed();
    const Outcome del = run({"garage", "delete", "A", "--format", "json"});
    ASSERT_EQ(del.status, 0) << del.err;
    // A deletion takes no number of its own: it deleted revision 2.
    EXPECT_EQ(Json::parse(del.out)["rows"].dump(), R"([{"name":"A","revision":2}])");
    std::vector<std::string> names;
    // Kept in a variable, because a reference into a temporary document would not outlive the
    // start of the loop.
    const Json list = json({"garage", "list"});
    for (const Json& row : list["rows"])
        names.push_back(row["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "Hall, final"}));
    EXPECT_EQ(run({"garage", "show", "A"}).status, 2);
    EXPECT_EQ(run({"shift", "--setup", "A"}).status, 2);
    // The name is free again.
    import({setupObject("A")});
    // Numbering starts again at 1, so the new setup does not continue the revisions of the deleted
    // one. The import needed no --as-revisions either.
    EXPECT_EQ(json({"garage", "show", "A"})["revision"], 1);
}

// A garage not made yet is empty and is not made by reading it; one that
// cannot be used is named with what to do, status 1, and left as it is.
TEST_F(Garage, GaragesThatCannotBeUsed)
{
    // The default garage may be absent and then counts as empty, with status 0. A file named with
    // --garage that does not exist is refused instead, as the tests of wrong requests show.
    const Outcome empty = run({"garage", "list", "--format", "csv"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "name,car,track,date,revision\r\n");
    EXPECT_EQ(run({"garage", "export"}).out, "{\n  \"format\": \"veltrane-setups\",\n  \"version\": 2,\n  \"setups\": []\n}\n");
    // Asking an empty garage for a setup is a wrong name, status 2. None of these calls, not even
    // delete, may create the data folder.
    EXPECT_EQ(run({"shift", "--setup", "A"}).status, 2);
    EXPECT_EQ(run({"garage", "delete", "A"}).status, 2);
    EXPECT_FALSE(fs::exists(dir / "data"));

    const std::string good = (dir / "good.sqlite").string();
    ASSERT_EQ(run({"garage", "import", write("one.json", document({setupObject("A")}).dump()), "--garage", good}).status,
              0);
    // A newer layout: PRAGMA user_version is the big-endian word at byte 60.
    const std::string newer = (dir / "newer.sqlite").string();
    {
        std::string bytes = readFile(good);
        // Checked before the bytes are changed, because indexing past the end of a string is
        // undefined.
        ASSERT_GT(bytes.size(), 64u);
        bytes[60] = 0, bytes[61] = 0, bytes[62] = 0, bytes[63] = 99;
        write("newer.sqlite", bytes);
    }
    // A file of plain letters does not start with the header of an SQLite database, so it fails
    // before any layout can be read.
    const std::string corrupt = write("corrupt.sqlite", std::string(5000, 'x'));
    // Headers that lie.
    const std::string noTables = (dir / "no-tables.sqlite").string();
    sqlOn(noTables, "PRAGMA application_id = 1447382100; PRAGMA user_version = 2;");
    // Each variant starts from a fresh copy of the good garage, so its tables are right and just
    // the layout number is wrong. The number is signed, so -1 can be stored.
    const std::string minusOne = write("minus-one.sqlite", readFile(good));
    sqlOn(minusOne, "PRAGMA user_version = -1");
    const std::string oneOnTwo = write("one-on-two.sqlite", readFile(good));
    sqlOn(oneOnTwo, "PRAGMA user_version = 1");
    const struct {
        std::string file;
        std::vector<std::string> mentions;
    } cases[] = {
        {newer, {"newer Veltrane", "layout 99"}},
        {corrupt, {"damaged or is not a garage", "move it aside"}},
        {noTables, {"says it is a Veltrane garage of layout 2, but it has no table", "move it aside"}},
        {minusOne, {"of layout -1, which no Veltrane writes", "move it aside"}},
        {oneOnTwo, {"of layout 1, but its table", "move it aside"}},
    };
    for (const auto& c : cases)
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"garage", "list"}, {"garage", "show", "A"}, {"garage", "export"},
              {"garage", "import", write("two.json", document({setupObject("Z")}).dump())}, {"garage", "delete", "A"},
              {"shift", "--setup", "A"}}) {
            SCOPED_TRACE(c.file + " " + join(args));
            // Read anew for each command, so a change is put down to the command that made it.
            const std::string before = readFile(c.file);
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--garage", c.file});
            const Outcome r = run(a);
            // The request is in order and the file is at fault, hence 1 and not 2. This holds for
            // commands that read and commands that write.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
            EXPECT_NE(r.err.find("\"" + c.file + "\""), std::string::npos) << r.err;
            for (const auto& m : c.mentions)
                EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
            EXPECT_EQ(readFile(c.file), before);
        }
    // Nothing left beside them: no copy, no journal.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".bak"), std::string::npos) << entry.path();

    // A partial copy in the way of bringing a layout-1 garage up to date.
    const std::string old = (dir / "old.sqlite").string();
    // The columns and their values are collected in one loop, so they stay in the same order. The
    // INSERT below names no columns and depends on that.
    std::string inputs, values;
    const Json a = setupObject("A");
    for (const auto& [key, value] : a.items())
        if (value.is_number() && key != "temperature") {
            inputs += ", " + key + " INTEGER NOT NULL";
            // Tyre sizes are stored as whole tenths of a millimetre: 61.0 becomes 610. The other
            // inputs go in as they are.
            values += ", " + std::to_string(key.ends_with("tiresize") ? static_cast<int>(value.get<double>() * 10)
                                                                      : value.get<int>());
        }
    sqlOn(old, "PRAGMA application_id = 1447382100; PRAGMA user_version = 1;"
               "CREATE TABLE setups(id INTEGER PRIMARY KEY, latest INTEGER NOT NULL, deleted INTEGER NOT NULL, "
               "name TEXT NOT NULL);"
               "CREATE TABLE revisions(setup_id INTEGER NOT NULL REFERENCES setups(id), number INTEGER NOT NULL, "
               "saved_at TEXT NOT NULL, deleted INTEGER NOT NULL, name TEXT NOT NULL, car TEXT NOT NULL, "
               "track TEXT NOT NULL, date TEXT NOT NULL, notes TEXT NOT NULL" + inputs +
               ", PRIMARY KEY(setup_id, number)) WITHOUT ROWID;"
               "INSERT INTO setups VALUES(1, 1, 0, 'A');"
               "INSERT INTO revisions VALUES(1, 1, '2025-05-01T10:00:00.000Z', 0, 'A', '', '', '', ''" + values + ");");
    // A folder with something in it stands where the partial copy should go. It cannot be
    // overwritten as a file or removed by a plain delete, so the copy has to fail.
    fs::create_directories(old + ".v1.bak.partial/inside");
    // Reading leaves the file as it is; the first write brings it up to date.
    EXPECT_EQ(json({"garage", "list", "--garage", old})["rows"].size(), 1u);
    const Outcome blocked =
        run({"garage", "import", write("b.json", document({setupObject("B")}).dump()), "--garage", old});
    // No copy could be made, so the import must stop with status 1. The check below that no
    // finished .bak exists shows that the blocked attempt left none.
    EXPECT_EQ(blocked.status, 1);
    ASSERT_EQ(lines(blocked.err).size(), 1u) << blocked.err;
    EXPECT_NE(blocked.err.find("\"" + old + ".v1.bak.partial\" of the garage file \"" + old + "\""), std::string::npos)
        << blocked.err;
    EXPECT_NE(blocked.err.find("move"), std::string::npos) << blocked.err;
    EXPECT_FALSE(fs::exists(old + ".v1.bak"));
    fs::remove_all(old + ".v1.bak.partial");
    // Checked again with the obstacle gone, so that the copy found at the end can only come from
    // the second import.
    EXPECT_FALSE(fs::exists(old + ".v1.bak"));
    ASSERT_EQ(run({"garage", "import", write("b.json", document({setupObject("B")}).dump()), "--garage", old}).status,
              0);
    // The old setup must read the same after the change of layout, and the copy of the layout-1
    // file stays beside the garage.
    const Json migrated = json({"garage", "show", "A", "--garage", old});
    EXPECT_EQ(migrated["setup"]["frontpulley"], 35);
    EXPECT_TRUE(fs::exists(old + ".v1.bak"));

}

// Values another program wrote into the garage pass the checks of an import:
// every command that uses the setup names it with its field (status 1, one
// line), export writes nothing at all, and the other setups still work.
TEST_F(Garage, StoredSetupsThatFailTheChecks)
{
    // Numbers are stored in tenths where the field has a decimal: a fronttiresize of 1 is 0.1 mm
    // and 99999 is 9999.9 degrees. The byte FF cannot occur in UTF-8. char(155) is a C1 control,
    // stored as the two bytes c2 9b, which is how the message has to show it.
    const struct {
        const char* what;
        std::string set; // SQL assignments to the latest revision of "A"
        std::vector<std::string> mentions;
    } cases[] = {
        {"notes not UTF-8", "notes = CAST(X'526561FF' AS TEXT)", {"field \"notes\"", "not valid UTF-8"}},
        {"zero teeth", "frontpulley = 0", {"field \"frontpulley\"", "allowed: 5 to 80"}},
        {"1 rpm", "enginerpm = 1", {"field \"enginerpm\"", "10000 to 60000"}},
        {"a 0.1 mm tyre", "fronttiresize = 1", {"field \"fronttiresize\"", "30.0 to 85.0 mm"}},
        {"9999.9 degrees", "temperature_tenths = 99999", {"field \"temperature\"", "out of range"}},
        {"the date yesterday", "date = 'yesterday'", {"field \"date\"", "not a date"}},
        {"a C1 control in the name", "name = 'A' || char(155) || '[2J'",
         {"setup \"A\\xc2\\x9b[2J\"", "field \"name\"", "control character"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir / (std::string(c.what) + ".sqlite")).string();
        // Each case gets a garage file of its own with two setups, one to be spoilt and one that
        // has to go on working.
        ASSERT_EQ(run({"garage", "import", write("two.json", document({setupObject("A"), setupObject("B")}).dump()),
                       "--garage", file})
                      .status,
                  0);
        // The trigger is dropped first, before the revision is updated. The name is then copied to
        // setups, so that both tables agree when a case changes it. Row 1 is A, the first setup
        // imported.
        sqlOn(file, "DROP TRIGGER revisions_never_changed; UPDATE revisions SET " + c.set +
                        " WHERE name = 'A'; UPDATE setups SET name = (SELECT name FROM revisions WHERE setup_id = "
                        "setups.id) WHERE id = 1;");
        // The name is read back from the listing because one case changes it, and later commands
        // must ask for it as it now stands. The spoilt setup is row 0, since its name still sorts
        // before B.
        const std::string name = Json::parse(run({"garage", "list", "--garage", file, "--format", "json"}).out)["rows"][0]["name"];
        const std::string output = (dir / "out.json").string();
        // One export names B first and the spoilt setup second. Its empty output shows that all
        // setups are checked before the first one is written. The export to a file likewise must
        // not create that file.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"garage", "show", name}, {"garage", "show", name, "--format", "json"},
              {"garage", "show", name, "--format", "csv"}, {"garage", "export"}, {"garage", "export", "B", name},
              {"garage", "export", "-o", output}, {"garage", "compare", name, "B"}, {"table", "--setup", name},
              {"solve", "--setup", name, "--vary", "frontpulley"}}) {
            SCOPED_TRACE(join(args));
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--garage", file});
            const Outcome r = run(a);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
            for (const std::string& m : c.mentions)
                EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
            EXPECT_NE(r.err.find("\"" + file + "\""), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("revision 1"), std::string::npos) << r.err;
            // The raw byte must not reach the terminal; the message shows it as an escape.
            EXPECT_EQ(r.err.find('\x9b'), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(output));
        }
        // The other setup works; the bad one is listed and can be deleted.
        const Outcome b = run({"garage", "export", "B", "--garage", file});
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(Json::parse(b.out)["setups"][0].dump(), setupObject("B").dump());
        EXPECT_EQ(run({"table", "--setup", "B", "--garage", file}).status, 0);
        const Outcome list = run({"garage", "list", "--garage", file});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.out.find('\x9b'), std::string::npos) << list.out;
        EXPECT_EQ(run({"garage", "delete", name, "--garage", file}).status, 0);
        EXPECT_EQ(json({"garage", "list", "--garage", file})["rows"].size(), 1u);
        // With the spoilt setup deleted, an export of everything succeeds again.
        EXPECT_EQ(run({"garage", "export", "--garage", file}).status, 0);
    }
}

// A name, car or track another program wrote with controls in it is listed
// escaped in every format: C0, C1 (which terminals take for escapes) and
// bytes that are not UTF-8.
TEST_F(Garage, ListEscapesControlsWrittenByAnotherProgram)
{
    seed();
    // The change is made in setups alone, the table whose car and track the listing shows. No
    // revision is touched, so no trigger has to be dropped.
    sqlOn(defaultGarage().string(),
          "UPDATE setups SET car = 'K' || char(155) || '2J' || char(27) || 'x', track = CAST(X'48FF' AS TEXT) "
          "WHERE name = 'B'");
    for (const char* format : {"text", "csv", "json"}) {
        SCOPED_TRACE(format);
        const Outcome r = run({"garage", "list", "--format", format});
        ASSERT_EQ(r.status, 0) << r.err;
        // The byte 9b is also part of the UTF-8 form of U+009B, so JSON has to write that
        // character as an escape too, and not merely as correct UTF-8.
        for (const char raw : {'\x9b', '\x1b', '\xff'})
            EXPECT_EQ(r.out.find(raw), std::string::npos) << r.out;
    }
    EXPECT_NE(run({"garage", "list"}).out.find("K\\xc2\\x9b2J\\x1bx"), std::string::npos);
    const Json list = json({"garage", "list"});
    // Parsing undoes the JSON escapes, so the controls come back as the characters that were
    // stored. The byte FF has no character, and U+FFFD stands in its place.
    EXPECT_EQ(list["rows"][1]["car"], "K\u009b2J\u001bx");
    EXPECT_EQ(list["rows"][1]["track"], "H\ufffd");
}

// Another program writing the garage for longer than the busy timeout (set
// short, so that the test does not wait out the default): the import waits,
// then says so with the time it waited, and nothing of it is saved.
TEST_F(Garage, LockedGarage)
{
    const std::string file = (dir / "locked.sqlite").string();
    ASSERT_EQ(run({"garage", "import", write("one.json", document({setupObject("A")}).dump()), "--garage", file}).status,
              0);
    // A second connection, held by the test itself, plays the other program. The exclusive
    // transaction keeps every other connection out until it is rolled back.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Calls runCalc directly because run() has a fixed environment. The other two settings are
    // repeated so that this call differs only in the timeout of 200 ms, which the message gives as
    // 0.2 s.
    const Outcome r =
        runCalc({"garage", "import", write("two.json", document({setupObject("B")}).dump()), "--garage", file}, "",
                {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data").string(), "VELTRANE_GARAGE_BUSY_TIMEOUT=200"});
    // The lock is released before anything is checked, so the listing at the end is not blocked
    // and no failing check can leave the file locked.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\"" + file + "\" was kept busy by another program for longer than 0.2 s"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("try again"), std::string::npos) << r.err;
    // One row, the setup from before: the import gave up whole and did not save B later.
    const Json list = json({"garage", "list", "--garage", file});
    EXPECT_EQ(list["rows"].size(), 1u);
}

// A busy timeout that is not a number of milliseconds in range is a wrong
// command line, named, and nothing is printed; an empty one is unset.
TEST_F(Garage, BusyTimeoutOutOfRange)
{
    import({setupObject("A")});
    // The whole value must be a plain number: a unit, a decimal point or a leading blank is
    // refused, and 600001 is one above the limit.
    for (const std::string value : {"abc", "-1", "600001", "1.5", "200ms", " 5"}) {
        SCOPED_TRACE(value);
        const Outcome r = runCalc({"garage", "list"}, "",
                                  {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data").string(),
                                   "VELTRANE_GARAGE_BUSY_TIMEOUT=" + value});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("VELTRANE_GARAGE_BUSY_TIMEOUT \"" + value + "\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("allowed: 0 to 600000"), std::string::npos) << r.err;
    }
    // Both limits are themselves allowed. Nothing holds the garage here, so a timeout of 0 does
    // not make the listing fail.
    for (const std::string value : {"", "0", "600000"}) {
        const Outcome r = runCalc({"garage", "list"}, "",
                                  {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data").string(),
                                   "VELTRANE_GARAGE_BUSY_TIMEOUT=" + value});
        EXPECT_EQ(r.status, 0) << value << ": " << r.err;
    }
}

// A garage this user may read but not write, by the file's mode or its
// folder's (as nobody where the test runs as root, whom permissions do not
// bind): read, each write refused naming what is in the way, nothing left
// beside it; once writable again, saves work.
TEST_F(Garage, ReadOnlyGarage)
{
    const bool root = unprivileged::isRoot();
    // The folder was made for its owner alone. When commands run as nobody, others need to be able
    // to read and enter it to reach the files below.
    if (root)
        fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Stands in for run() in this test: the same environment, but as an unprivileged user when the
    // test itself runs as root.
    const auto as = [&](const std::vector<std::string>& args) {
        RunOptions o;
        o.env = {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data").string()};
        o.asNobody = root;
        return runCalc(args, o);
    };
    for (const bool byFolder : {false, true}) {
        SCOPED_TRACE(byFolder ? "read-only folder" : "read-only file");
        const fs::path folder = dir / (byFolder ? "folder" : "file");
        fs::create_directories(folder);
        // The folder goes to nobody before the first import, so that the garage is created there
        // by that user. The owner bits changed below then apply to the very user who runs the
        // commands.
        if (root)
            ASSERT_EQ(::chown(folder.c_str(), unprivileged::nobody().uid, unprivileged::nobody().gid), 0);
        const std::string readOnly = (folder / "ro.sqlite").string();
        const std::string one = write("one.json", document({setupObject("A")}).dump());
        const std::string two = write("two.json", document({setupObject("B")}).dump());
        // The import files are written by the test's user and may be unreadable for others,
        // depending on the umask, so they are opened up for nobody.
        fs::permissions(dir / "one.json", fs::perms::all);
        fs::permissions(dir / "two.json", fs::perms::all);
        ASSERT_EQ(as({"garage", "import", one, "--garage", readOnly}).status, 0);
        // The object whose mode is taken away, which is also the one the error has to name: the
        // folder in one round, the garage file in the other.
        const fs::path named = byFolder ? folder : fs::path(readOnly);
        // Done after the first import, which still had to write. The folder keeps its execute bit,
        // because without it the file inside could not be opened even for reading.
        fs::permissions(named, byFolder ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_read);
        const std::string before = readFile(readOnly);
        const Outcome list = as({"garage", "list", "--garage", readOnly, "--format", "json"});
        ASSERT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(Json::parse(list.out)["rows"].size(), 1u);
        const Outcome shift = as({"shift", "--setup", "A", "--garage", readOnly, "--format", "json"});
        ASSERT_EQ(shift.status, 0) << shift.err;
        EXPECT_EQ(Json::parse(shift.out)["setup"]["reardrive_button"], 5);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"garage", "delete", "A"}, {"garage", "import", two}}) {
            SCOPED_TRACE(join(args));
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--garage", readOnly});
            const Outcome r = as(a);
            EXPECT_EQ(r.status, 1);
            // The wording depends on what is in the way: a file is called read-only, while a
            // folder is said to belong to the garage file and not to be writable.
            EXPECT_NE(r.err.find("\"" + named.string() + "\" " + (byFolder ? "of the garage file cannot be written"
                                                                           : "is read-only")),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("Make it writable"), std::string::npos) << r.err;
        }
        EXPECT_EQ(readFile(readOnly), before);
        // Lists what is in the folder after the reads and the refused writes. The garage must be
        // alone there, without a journal or a copy.
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(folder))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"ro.sqlite"}) << "a read left files beside the garage";
        // Gives write access back to the same object, which the next import needs and which also
        // lets the folder be removed at the end.
        fs::permissions(named, byFolder ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        // B is imported without --as-revisions. This succeeds because the refused import before it
        // saved nothing: a B already there would be turned away as a taken name.
        const Outcome again = as({"garage", "import", two, "--garage", readOnly});
        EXPECT_EQ(again.status, 0) << again.err;
    }
}

} // namespace
