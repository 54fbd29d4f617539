// The workbench commands run end to end: exact headers, rows that carry the
// window's own texts, the three formats parsed back, charts, and every kind
// of wrong command line.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc_runner.h"
#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/presets.h"

namespace {

namespace fs = std::filesystem;

// A wear row's columns after the step and the tyres, with the window's
// result each holds (1st gear before 2nd); the teeth and the wanted drive,
// the same at every step, are said above the rows instead.
const std::vector<std::pair<std::string, calc::Result>> kWearResults = {
    {"drive_ratio", calc::Result::finalratio},        {"drive", calc::Result::drive},
    {"split", calc::Result::split},                   {"front_tyre_needed", calc::Result::needtire_front},
    {"first_top_speed_kmh", calc::Result::speed2},    {"second_top_speed_kmh", calc::Result::speed1}};
// The order is part of the check: WearRowsAreTheWindowsTexts looks up these labels one after
// another in the heading and expects positions that do not go backwards. The 1st gear pair
// (klokgear2, bakgear2) therefore stands before the 2nd gear pair (klokgear1, bakgear1). Together
// with kWearResults these make up the seventeen results.
const calc::Result kWearHeading[] = {
    calc::Result::frontpulley_screen, calc::Result::innercrossover_screen, calc::Result::outercrossover_screen,
    calc::Result::side_pulley_rear_screen, calc::Result::mid_pulley_rear_screen, calc::Result::pulley_rear_screen,
    calc::Result::klokgear2screen, calc::Result::bakgear2screen, calc::Result::klokgear1screen,
    calc::Result::bakgear1screen, calc::Result::Label6};

// RFC 4180: records end in CRLF, fields are bare or quoted with doubled
// quotes inside. Returns the records, or fails the test.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    // A single pass over the bytes with three pieces of state: the finished records, the record
    // being filled and the field being filled. The first breach of the format adds a test failure
    // and returns what was read so far, so a caller still gets a value and the test is marked
    // failed.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    // True once the current field has a bare character or a complete quoted part. The flag is
    // needed because an empty quoted field leaves the field text empty, yet it still counts as
    // begun when the end of the text is checked.
    bool fieldStarted = false;
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field only as the field's first character. In ab"c the flag is
        // already set when the quote arrives, so it falls through to the bare-quote failure
        // further down.
        if (c == '"' && !fieldStarted) {
            ++i;
            // Inside quotes commas, CR and LF are plain data, so this loop copies everything up to
            // the closing quote and leaves the outer branches out of it.
            for (;;) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return records;
                }
                if (text[i] == '"') {
                    // Two quotes in a row stand for one and the field goes on; a single one closes
                    // it. The field "a""b" thus yields a"b. The length test comes first so that a
                    // closing quote as the very last byte does not read past the end.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            fieldStarted = true;
            // After a closing quote only a comma, a CR or the end of the text may follow. The end
            // is let through here because the check after the loop reports the missing CRLF,
            // fieldStarted being set just above.
            if (i < text.size() && text[i] != ',' && text[i] != '\r') {
                ADD_FAILURE() << "text after a closing quote at " << i;
                return records;
            }
        } else if (c == ',') {
            // The field is pushed even when empty, so two commas in a row give an empty field and
            // the columns after it keep their positions.
            record.push_back(field);
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == '\r') {
            // CR counts solely as the first half of CRLF. The bounds test runs before the look at
            // the next byte, so a text that ends in a lone CR is reported as a failure too.
            if (i + 1 >= text.size() || text[i + 1] != '\n') {
                ADD_FAILURE() << "CR without LF at " << i;
                return records;
            }
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            fieldStarted = false;
            // Steps over CR and LF together; advancing by one would leave the LF to be reported as
            // a bare one.
            i += 2;
        } else if (c == '\n' || c == '"') {
            ADD_FAILURE() << "bare " << (c == '\n' ? "LF" : "quote") << " at " << i;
            return records;
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    // Both conditions are needed. A text ending in "a," has a field in the record but none
    // started, while a text ending in "a" has a field started and an empty record. After a proper
    // CRLF both are clear.
    if (!record.empty() || fieldStarted)
        ADD_FAILURE() << "last record does not end in CRLF";
    // Records are held against the first one, the header, so a row with a missing or extra field
    // fails the test. With no records the body does not run and front() is not called on an empty
    // vector.
    for (const auto& r : records)
        if (r.size() != records.front().size())
            ADD_FAILURE() << "a record of " << r.size() << " fields under a header of " << records.front().size();
    return records;
}

// A CSV table as rows of column -> text.
struct Csv {
    // Keeps the columns in file order, which the maps in rows lose because std::map sorts its
    // keys. The JSON comparison walks this list to get the order in which numbers were written.
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

// Turns the first record into the header and the later ones into maps keyed by column name, so
// tests can name a column without knowing its position. Text without records gives an empty Csv,
// which the row count checks of the callers then catch. Format errors are reported by parseCsv on
// the way, so calling this is itself a check.
Csv csvOf(const std::string& text)
{
    Csv csv;
    const auto records = parseCsv(text);
    if (records.empty())
        return csv;
    csv.header = records.front();
    for (std::size_t r = 1; r < records.size(); ++r) {
        std::map<std::string, std::string> row;
        // Fields are matched to names by position, which relies on each record being as long as
        // the header.
        for (std::size_t c = 0; c < csv.header.size(); ++c)
            row[csv.header[c]] = records[r][c];
        csv.rows.push_back(row);
    }
    return csv;
}

// Used for the SCOPED_TRACE messages that show which command failed. No comma is put while the
// result is still empty, so an empty first argument leaves no trace in the text; that makes it
// unfit for comparing argument lists.
std::string join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : ",") + x;
    return s;
}

// The window's seventeen texts for stored inputs, full stop as separator.
class WindowTexts final : public calc::TextSink {
public:
    // The calculation reports its results one at a time under their enum value, which serves
    // directly as the array index. Assigning the view to a std::string copies the characters, so
    // the stored text outlives the call.
    void setText(calc::Result which, std::string_view text) override
    {
        texts[static_cast<std::size_t>(which)] = text;
    }
    // A result that is not reported keeps its empty string, so a comparison with a command's
    // non-empty text fails instead of passing unnoticed.
    std::string texts[calc::kResultCount];
};

// Runs the calculation inside the test process, without the command line program. Tests compare
// what the program printed with these strings, so no expected speed or drive sentence has to be
// typed in by hand for each setup.
WindowTexts windowTexts(const calc::StoredInputs& stored)
{
    WindowTexts t;
    calc::recalculate(calc::driveInputs(stored), t, ".");
    return t;
}

// Builds the inputs that the commands are expected to use for a preset. The index counts from 0
// while the command's --preset counts from 1: --preset 4 goes with korvell(3). The defaults of
// 40000 rpm and no wanted drive equal those of a command run without options. The index must name
// an existing row, since the returned pointer is dereferenced at once.
calc::StoredInputs korvell(int index, std::int32_t rpm = 40000, std::int32_t want = 0)
{
    // The braces zero the whole array, so an input that neither the preset nor the two lines at
    // the end set is 0 and not indeterminate.
    calc::StoredInputs s{};
    const calc::PresetRow& row = *calc::presetRow(index);
    // A preset row lists its values in the order of kPresetColumns, which differs in kind from an
    // index into the inputs. Going through indexOf puts each value in the slot of its own input.
    for (std::size_t i = 0; i < calc::kPresetColumns.size(); ++i)
        s[calc::indexOf(calc::kPresetColumns[i])] = row[i];
    s[calc::indexOf(calc::Input::enginerpm)] = rpm;
    s[calc::indexOf(calc::Input::reardrive_button)] = want;
    return s;
}

// Returns a reference into the caller's array so a test can overwrite one input of a preset, as in
// at(s, calc::Input::pulley_rear) = 47. The reference is valid as long as that array is.
std::int32_t& at(calc::StoredInputs& s, calc::Input i)
{
    return s[calc::indexOf(i)];
}

// The C locale pins the decimal point and the system's own error messages, so tests can compare
// exact text such as "No such file" on a machine set to another language.
Outcome run(const std::vector<std::string>& args)
{
    return runCalc(args, "", {"LC_ALL=C"});
}

// Pins column names, their order and the number of rows for the commands and the options that
// change them. Clutch bells 10 to 25 and spur gears 35 to 60 give 16 * 26 = 416 rows for the plain
// table, one clutch bell leaves 26, and three bells with two spurs give 6.
TEST(Workbench, CsvHeadersAreExact)
{
    const std::string wearHeader = "step,rear_tyre_mm,front_tyre_mm,drive_ratio,drive,split,front_tyre_needed,"
                                   "first_top_speed_kmh,second_top_speed_kmh";
    const std::string wearMph = "step,rear_tyre_mm,front_tyre_mm,drive_ratio,drive,split,front_tyre_needed,"
                                "first_top_speed_mph,second_top_speed_mph";
    // The options that alter a header are covered here: --mph renames the speed columns, --gear
    // adds ratio_gap and rpm_after_shift, and solve puts the varied pulleys first in the order
    // they were given. Aliases come out under the input's own name, so rear-pulley heads its
    // column as pulley_rear.
    const struct {
        std::vector<std::string> args;
        std::string header;
        // Data rows without the header. For wear this is one more than the steps, because step 0
        // holds the unworn tyres: 4 steps give 5 rows and the default 10 give 11.
        std::size_t rows;
    } cases[] = {
        {{"table"},
         "clutch_bell,spur_gear,gearbox_ratio,rear_final_ratio,front_final_ratio,rear_rollout_mm,front_rollout_mm,"
         "engine_rpm,top_speed_kmh",
         416},
        {{"table", "--gear", "1st", "--clutch", "15-17", "--spur", "44,48"},
         "clutch_bell,spur_gear,gearbox_ratio,rear_final_ratio,front_final_ratio,rear_rollout_mm,front_rollout_mm,"
         "engine_rpm,top_speed_kmh,ratio_gap,rpm_after_shift",
         6},
        {{"table", "--mph", "--clutch", "16"},
         "clutch_bell,spur_gear,gearbox_ratio,rear_final_ratio,front_final_ratio,rear_rollout_mm,front_rollout_mm,"
         "engine_rpm,top_speed_mph",
         26},
        {{"shift", "--shift-rpm", "38000"},
         "shift_rpm,first_rear_final_ratio,second_rear_final_ratio,ratio_gap,rpm_after_shift,rpm_drop_percent,"
         "speed_at_shift_kmh,first_top_speed_kmh,second_top_speed_kmh",
         1},
        {{"shift", "--mph"},
         "shift_rpm,first_rear_final_ratio,second_rear_final_ratio,ratio_gap,rpm_after_shift,rpm_drop_percent,"
         "speed_at_shift_mph,first_top_speed_mph,second_top_speed_mph",
         1},
        {{"wear", "--front-wear", "2", "--rear-wear", "3.5"}, wearHeader, 11},
        {{"wear", "--front-wear", "2", "--rear-wear", "3.5", "--steps", "4", "--mph"}, wearMph, 5},
        {{"solve", "--vary", "frontpulley=30-40,pulley_rear", "--want", "3", "--tolerance", "25", "--limit", "7"},
         "frontpulley,pulley_rear,drive_ratio,drive,first_rear_final_ratio,second_rear_final_ratio,first_top_speed_kmh,"
         "second_top_speed_kmh",
         7},
        {{"solve", "--vary", "frontpulley=30-40,pulley_rear", "--mph", "--keep-gearing"},
         "frontpulley,pulley_rear,drive_ratio,drive,first_rear_final_ratio,second_rear_final_ratio,first_top_speed_mph,"
         "second_top_speed_mph",
         3},
        {{"solve", "--vary", "rear-pulley", "--vary", "front-pulley=35", "--tolerance", "25", "--limit", "3"},
         "pulley_rear,frontpulley,drive_ratio,drive,first_rear_final_ratio,second_rear_final_ratio,first_top_speed_kmh,"
         "second_top_speed_kmh",
         3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "csv"});
        SCOPED_TRACE(join(args));
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The raw first line is compared, not the parsed header, so a change in quoting or
        // separators shows as well. If there is no CRLF at all, find returns npos and substr
        // yields the whole output, which then differs from the header.
        EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")), c.header);
        EXPECT_EQ(csvOf(r.out).rows.size(), c.rows);
    }
}

// Terms worked out by hand for Korvell T1 (pulleys 35 19 22 21 24 47, 1st
// gear 16/48, 2nd gear 18/44), and the top speeds against the window's own
// texts: a table row, the shift row and the crossing of the gears.
TEST(Workbench, RowsCarryTheTermsAndTheWindowsTexts)
{
    // Expected texts for the preset that the commands use when none is named. In these results
    // speed2 belongs to 1st gear and speed1 to 2nd gear, the reverse of what the numbers suggest;
    // swapping them breaks the comparisons below.
    const WindowTexts t1 = windowTexts(korvell(0));
    const Csv table = csvOf(run({"table", "--clutch", "16,18", "--spur", "44,48", "--format", "csv"}).out);
    // An ASSERT, because the indexing below would run past the end of a shorter table.
    ASSERT_EQ(table.rows.size(), 4u);
    // Rows in list order: each clutch bell with each spur gear.
    EXPECT_EQ(table.rows[0].at("clutch_bell") + "/" + table.rows[0].at("spur_gear"), "16/44");
    EXPECT_EQ(table.rows[1].at("clutch_bell") + "/" + table.rows[1].at("spur_gear"), "16/48");
    // Row 1 is the pair 16/48, which is Korvell T1's own 1st gear. That is why its top speed can
    // be held against the speed2 text of the unchanged preset.
    const auto& first = table.rows[1];
    EXPECT_EQ(first.at("gearbox_ratio"), "3");
    EXPECT_EQ(first.at("rear_final_ratio"), "5.875");                   // 48*47 / (16*24)
    // CSV numbers carry 15 significant digits with trailing zeros dropped: 36960 / 6384 appears as
    // 5.78947368421053, while 48 / 16 above is written plainly as 3.
    EXPECT_EQ(first.at("front_final_ratio"), "5.78947368421053");       // 48*35*22 / (16*19*21)
    EXPECT_EQ(first.at("engine_rpm"), "40000");
    EXPECT_EQ(first.at("top_speed_kmh"), t1.texts[static_cast<int>(calc::Result::speed2)]);
    const auto& second = table.rows[2];
    EXPECT_EQ(second.at("clutch_bell") + "/" + second.at("spur_gear"), "18/44");
    // 44 / 18. This pair is the preset's own 2nd gear, so the speed below is compared with speed1.
    EXPECT_EQ(second.at("gearbox_ratio"), "2.44444444444444");
    EXPECT_EQ(second.at("top_speed_kmh"), t1.texts[static_cast<int>(calc::Result::speed1)]);

    // 1st gear 16/48 against 2nd 18/44: gap 864/704, rpm after 40000*704/864.
    const Csv shift = csvOf(run({"shift", "--format", "csv"}).out);
    ASSERT_EQ(shift.rows.size(), 1u);
    const auto& s = shift.rows[0];
    EXPECT_EQ(s.at("shift_rpm"), "40000");
    EXPECT_EQ(s.at("first_rear_final_ratio"), "5.875");
    EXPECT_EQ(s.at("second_rear_final_ratio"), "4.78703703703704"); // 44*47 / (18*24)
    // The gap is the 1st gear ratio over the 2nd: (48/16) / (44/18) = (48 * 18) / (16 * 44) = 864
    // / 704. A value above 1 means the engine slows down at the shift.
    EXPECT_EQ(s.at("ratio_gap"), "1.22727272727273");
    EXPECT_EQ(s.at("rpm_after_shift"), "32592.5925925926");
    // The share of the shift speed that is lost: 100 * (1 - 704/864) = 100 * 160/864. It depends
    // on the gap alone and not on the rpm of the shift.
    EXPECT_EQ(s.at("rpm_drop_percent"), "18.5185185185185");
    EXPECT_EQ(s.at("first_top_speed_kmh"), t1.texts[static_cast<int>(calc::Result::speed2)]);
    EXPECT_EQ(s.at("second_top_speed_kmh"), t1.texts[static_cast<int>(calc::Result::speed1)]);

    // The speed at a shift at 36000 rpm is 1st gear's top speed there; the
    // top speeds stay at the setup's 45000 rpm.
    const Csv at36 = csvOf(run({"shift", "--set", "rpm=45000", "--shift-rpm", "36000", "--format", "csv"}).out);
    ASSERT_EQ(at36.rows.size(), 1u);
    // The expected speed comes from a second setup whose engine speed is the shift speed, which
    // makes its 1st gear top speed the road speed at the moment of shifting.
    EXPECT_EQ(at36.rows[0].at("speed_at_shift_kmh"),
              windowTexts(korvell(0, 36000)).texts[static_cast<int>(calc::Result::speed2)]);
    EXPECT_EQ(at36.rows[0].at("first_top_speed_kmh"),
              windowTexts(korvell(0, 45000)).texts[static_cast<int>(calc::Result::speed2)]);
    EXPECT_EQ(at36.rows[0].at("rpm_after_shift"), "29333.3333333333"); // 36000 * 704 / 864

    // --gear puts the pair in that slot: 18/44 as 1st gear against the
    // setup's 2nd gear 18/44 gives a gap of exactly 1; 16/48 as 2nd gear
    // against 1st 16/48 too.
    for (const auto& [gear, pair] : {std::pair{"1st", "18/44"}, std::pair{"2nd", "16/48"}}) {
        SCOPED_TRACE(gear);
        // With a gap of 1 the engine speed does not change across the shift, so the 30000 rpm
        // passed in must come back as they are. The four pairs include the one that equals the
        // other gear of the setup, whichever slot --gear picks.
        const Csv g = csvOf(run({"table", "--gear", gear, "--clutch", "16,18", "--spur", "44,48", "--shift-rpm",
                                 "30000", "--format", "csv"})
                                .out);
        // Guards against a loop that matches nothing: without it a table lacking the wanted pair
        // would pass with no expectation checked.
        bool seen = false;
        for (const auto& row : g.rows)
            if (row.at("clutch_bell") + "/" + row.at("spur_gear") == pair) {
                seen = true;
                EXPECT_EQ(row.at("ratio_gap"), "1");
                EXPECT_EQ(row.at("rpm_after_shift"), "30000");
            }
        EXPECT_TRUE(seen);
    }
}

// Every wear row is what the window shows for that row's tyres, with the
// tyres worn in whole tenths (a half away from zero).
TEST(Workbench, WearRowsAreTheWindowsTexts)
{
    const struct {
        std::vector<std::string> args;
        // The preset is the zero-based index for korvell and must be kept in step with the
        // one-based --preset in args; likewise want repeats the --set want= value. They build the
        // expected setup, while args drive the command.
        std::int32_t preset, want;
        std::vector<std::pair<std::string, std::string>> tyres; // rear, front per step
    } cases[] = {
        // 61.0 - 0.3*i/4: 61.0 60.925 60.85 60.775 60.7 -> 61.0 60.9 60.9 60.8 60.7
        {{"--rear-wear", "0.3", "--front-wear", "0.5", "--steps", "4"},
         0,
         0,
         {{"61.0", "60.0"}, {"60.9", "59.9"}, {"60.9", "59.8"}, {"60.8", "59.6"}, {"60.7", "59.5"}}},
        {{"--rear-wear", "2", "--front-wear", "0", "--steps", "2", "--set", "want=5"},
         0,
         5,
         {{"61.0", "60.0"}, {"60.0", "60.0"}, {"59.0", "60.0"}}},
        {{"--preset", "4", "--rear-wear", "49.0", "--front-wear", "41.0", "--steps", "1"},
         3,
         0,
         {{"79.0", "71.0"}, {"30.0", "30.0"}}},
        // Without a run, the window's: 3.0 and 2.0 mm over 10 steps.
        {{"--steps", "2"}, 0, 0, {{"61.0", "60.0"}, {"59.5", "59.0"}, {"58.0", "58.0"}}},
        // A race: 61.0 - 0.044 i, 60.0 - 0.03 i: 60.956 60.912 60.868 -> 61.0 60.9 60.9
        {{"--minutes", "3", "--rear-wear-per-minute", "0.044", "--front-wear-per-minute", "0.03"},
         0,
         0,
         {{"61.0", "60.0"}, {"61.0", "60.0"}, {"60.9", "59.9"}, {"60.9", "59.9"}}},
        // The window's race defaults, 0.3 and 0.2 mm a minute, here over 2 minutes.
        {{"--minutes", "2"}, 0, 0, {{"61.0", "60.0"}, {"60.7", "59.8"}, {"60.4", "59.6"}}},
    };
    for (const auto& c : cases) {
        // The case's own options follow the fixed ones, so a case lists just the options it is
        // about.
        std::vector<std::string> args = {"wear", "--format", "csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(join(args));
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Csv csv = csvOf(r.out);
        // The rows are indexed in step with c.tyres below, so differing lengths must end the test
        // here.
        ASSERT_EQ(csv.rows.size(), c.tyres.size());
        for (std::size_t i = 0; i < csv.rows.size(); ++i) {
            const auto& row = csv.rows[i];
            EXPECT_EQ(row.at("step"), std::to_string(i));
            EXPECT_EQ(row.at("rear_tyre_mm"), c.tyres[i].first);
            EXPECT_EQ(row.at("front_tyre_mm"), c.tyres[i].second);
            // A fresh setup for each row: the tyres are replaced by the worn sizes and the rest
            // stays as the preset has it. The expected texts are then worked out from those
            // rounded sizes, which ties the printed drive and speeds to the printed tyres and not
            // to an unrounded wear value.
            calc::StoredInputs s = korvell(c.preset, 40000, c.want);
            // Stored tyre sizes are whole tenths of a millimetre, so "60.9" becomes 609. Adding
            // 0.5 before the cast rounds to the nearest whole number; the cast alone cuts off the
            // fraction, and a product a hair below 609 would become 608. This form of rounding
            // suits positive sizes, which these are.
            at(s, calc::Input::reartiresize) = static_cast<std::int32_t>(std::stod(c.tyres[i].first) * 10 + 0.5);
            at(s, calc::Input::fronttiresize) = static_cast<std::int32_t>(std::stod(c.tyres[i].second) * 10 + 0.5);
            const WindowTexts w = windowTexts(s);
            for (const auto& [column, result] : kWearResults)
                EXPECT_EQ(row.at(column), w.texts[static_cast<int>(result)]) << column;
            // What every step shares is said once, above the rows of the text form.
            if (i == 0) {
                // The same command without --format, which gives the text form. One run on the
                // first row is enough, since the teeth and the wanted drive do not change from
                // step to step.
                std::vector<std::string> textArgs = {"wear"};
                textArgs.insert(textArgs.end(), c.args.begin(), c.args.end());
                const std::string text = run(textArgs).out;
                // Everything before the first "Step", that is, the part above the rows. A value
                // that is merely repeated inside the rows is thus not accepted as said in the
                // heading.
                const std::string heading = text.substr(0, text.find("Step"));
                // Position of the last heading entry found, used to check that the entries follow
                // the order of kWearHeading. It hides the helper function of the same name within
                // this block.
                std::size_t at = 0;
                for (const calc::Result r : kWearHeading) {
                    const std::string said =
                        std::string(calc::resultLabel(r)) + ": " + w.texts[static_cast<int>(r)];
                    const std::size_t found = heading.find(said);
                    EXPECT_NE(found, std::string::npos) << said << " in\n" << heading;
                    // A missing entry gives npos, the largest size_t value, so this comparison
                    // passes and the failure is reported once, by the line above.
                    EXPECT_GE(found, at) << said << ": in the order people read them";
                    // Keeps the previous position when an entry is missing. Storing npos instead
                    // would make the entries after it fail as out of order.
                    at = found == std::string::npos ? at : found;
                }
            }
        }
    }
}

// Each solve row's texts are the window's for those pulleys; rows come
// closest first, and the tolerance's edge is inclusive.
TEST(Workbench, SolveRowsAreTheWindowsTextsInOrder)
{
    // A range on two pulleys with a limit of 50 rows, so the order and the tolerance are checked
    // over combinations and not along one pulley alone. JSON gives the tooth counts as numbers,
    // ready to be stored.
    const Outcome r = run({"solve", "--vary", "frontpulley=30-40,pulley_rear=44-50", "--want", "2", "--tolerance",
                           "1.5", "--limit", "50", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    // An empty answer would skip the loop and pass without checking anything.
    ASSERT_FALSE(doc["rows"].empty());
    // Below any possible distance, so the first row meets the order check whatever its distance
    // is.
    double last = -1;
    for (const auto& row : doc["rows"]) {
        // Each row is rebuilt from the preset with its two pulleys put in. The wanted 2 % decides
        // which rows come out and in what order; it is not stored in this setup.
        calc::StoredInputs s = korvell(0);
        at(s, calc::Input::frontpulley) = row["frontpulley"].get<std::int32_t>();
        at(s, calc::Input::pulley_rear) = row["pulley_rear"].get<std::int32_t>();
        const WindowTexts w = windowTexts(s);
        EXPECT_EQ(row["drive"].get<std::string>(), w.texts[static_cast<int>(calc::Result::drive)]);
        // The drive text's two decimals, signed positive for more rear drive.
        const std::string drive = w.texts[static_cast<int>(calc::Result::drive)];
        // stod reads the number right after the fixed opening words and stops at the first
        // character that cannot belong to it, so the rest of the sentence needs no parsing.
        double percent = std::stod(drive.substr(std::string("This results in ").size()));
        // The sentence gives the size of the difference and names the side in words, so the sign
        // has to be restored: more front drive counts as negative, as it does for --want.
        if (drive.find("front drive") != std::string::npos)
            percent = -percent;
        // The percentage is read from a text rounded to two decimals, so it may be off by up to
        // 0.005. A row lying exactly on the edge of 1.5 could otherwise fail through rounding.
        EXPECT_LE(std::abs(percent - 2), 1.5 + 0.005) << drive;
        // Compares two distances that are each up to 0.005 off, hence the slack of 0.01. Rows at
        // nearly the same distance may swap in the rounded text without being in the wrong order.
        EXPECT_GE(std::abs(percent - 2), last - 0.01) << "not closest first at " << drive;
        last = std::abs(percent - 2);
    }
}

// The JSON document: the setup's named inputs, units, and rows whose numbers
// are JSON numbers with exactly the CSV's digits.
TEST(Workbench, JsonCarriesTheSameDigitsAsCsv)
{
    // Collects the numbers of a JSON text as they were written. Parsing into a document turns them
    // into doubles and loses their spelling, so a digit too many or too few might go unnoticed;
    // the event interface hands over the source text of a float as well. Returning true tells the
    // parser to carry on.
    struct RawNumbers : nlohmann::json::json_sax_t {
        std::vector<std::string> tokens, keys;
        // Whole numbers have one spelling; their value gives it back.
        bool number_integer(number_integer_t v) override { return tokens.push_back(std::to_string(v)), true; }
        // The parser reports whole numbers without a minus sign here and negative ones through
        // number_integer, so both are needed to keep the token list complete.
        bool number_unsigned(number_unsigned_t v) override { return tokens.push_back(std::to_string(v)), true; }
        // The second argument is the number as it stands in the input, which keeps a spelling such
        // as 61.0 that the value alone would not give back.
        bool number_float(number_float_t, const string_t& s) override { return tokens.push_back(s), true; }
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t& k) override { return keys.push_back(k), true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
        {
            ADD_FAILURE() << e.what();
            // Returning false ends the parse, and sax_parse then returns false to the assertion
            // that called it.
            return false;
        }
    };
    // One command of each kind, with inputs at or near the ends of their ranges and a negative
    // wanted drive, so that large, small and signed numbers all pass through both formats.
    const std::vector<std::vector<std::string>> commands = {
        {"table", "--clutch", "10,16,25", "--spur", "35,60", "--gear", "2nd", "--set", "rear-tyre=85", "--set",
         "front-pulley=80", "--set", "inner-crossover=5"},
        {"shift", "--shift-rpm", "60000", "--set", "rpm=60000", "--mph"},
        {"wear", "--front-wear", "1.5", "--rear-wear", "2.5", "--steps", "3"},
        {"solve", "--vary", "pulley_rear=40-60", "--want", "-3", "--tolerance", "2"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(join(args));
        std::vector<std::string> csvArgs = args, jsonArgs = args;
        csvArgs.insert(csvArgs.end(), {"--format", "csv"});
        jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
        // Two separate runs with the same arguments apart from the format; the comparison relies
        // on the rows coming out in the same order both times.
        const Outcome csvRun = run(csvArgs), jsonRun = run(jsonArgs);
        ASSERT_EQ(jsonRun.status, 0) << jsonRun.err;
        const Csv csv = csvOf(csvRun.out);
        const auto doc = nlohmann::json::parse(jsonRun.out);
        EXPECT_EQ(doc["command"], args.front());
        // The size together with the name checks below rules out extra inputs as well as missing
        // ones.
        ASSERT_EQ(doc["setup"].size(), 14u);
        for (const calc::InputInfo& info : calc::kInputs)
            EXPECT_TRUE(doc["setup"].contains(std::string(info.name))) << info.name;
        ASSERT_EQ(doc["rows"].size(), csv.rows.size());
        // Each row's values in the CSV's column order, and the number tokens
        // exactly as written.
        std::vector<std::string> expectedTokens;
        for (std::size_t i = 0; i < csv.rows.size(); ++i) {
            const auto& row = doc["rows"][i];
            // Equal sizes plus the lookup of every header column below mean that the row holds the
            // CSV's columns and no others.
            ASSERT_EQ(row.size(), csv.header.size());
            for (const std::string& column : csv.header) {
                const std::string& text = csv.rows[i].at(column);
                // Sentences and tooth texts can be compared at once. Numbers are put aside,
                // because the parsed document holds them as values and no longer as digits.
                if (row[column].is_string()) {
                    EXPECT_EQ(row[column].get<std::string>(), text) << column;
                } else {
                    EXPECT_TRUE(row[column].is_number()) << column;
                    // Filled row by row in the header's order, so the final comparison also checks
                    // that the JSON writes its columns in that order. The parsed document could
                    // not show this, since nlohmann::json sorts its keys.
                    expectedTokens.push_back(text);
                    // A value that is a number needs a unit to be read correctly, so each numeric
                    // column must have an entry in the units object.
                    EXPECT_TRUE(doc["units"].contains(column)) << column << " has no unit";
                }
            }
        }
        RawNumbers sax;
        ASSERT_TRUE(nlohmann::json::sax_parse(jsonRun.out, &sax));
        // The document's last array is the rows: its tokens come last.
        ASSERT_GE(sax.tokens.size(), expectedTokens.size());
        // The setup's numbers precede the rows and are collected too, so as many tokens as the
        // rows should hold are taken from the end. If the rows had an extra number, the window
        // would shift and the comparison fail.
        const std::vector<std::string> rowTokens(sax.tokens.end() - static_cast<long>(expectedTokens.size()),
                                                 sax.tokens.end());
        EXPECT_EQ(rowTokens, expectedTokens);
    }
}

// Compares whole setups as dumped text, so a changed value, a lost input or a different order of
// inputs all show up. The same setup is reached by default, by preset name, by a full line and by
// overriding values, and must come out identical.
TEST(Workbench, SetupFromPresetLineAndSet)
{
    // Runs a shift and returns its setup object as text. EXPECT is used for the status because the
    // ASSERT macros return without a value and so cannot stand in a function that returns a
    // string.
    auto setupOf = [](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"shift", "--format", "json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // ordered_json keeps the keys in the order they were written, where plain json would sort
        // them. The dump also keeps 61.0 apart from 61, so tyre sizes are seen to be decimals and
        // tooth counts whole numbers.
        return nlohmann::ordered_json::parse(r.out)["setup"].dump();
    };
    const std::string t1 = setupOf({});
    EXPECT_EQ(t1,
              "{\"frontpulley\":35,\"innercrossover\":19,\"outercrossover\":22,\"side_pulley_rear\":21,"
              "\"mid_pulley_rear\":24,\"pulley_rear\":47,\"klokgear1\":18,\"klokgear2\":16,\"bakgear1\":44,"
              "\"bakgear2\":48,\"reartiresize\":61.0,\"fronttiresize\":60.0,\"enginerpm\":40000,"
              "\"reardrive_button\":0}");
    EXPECT_EQ(setupOf({"--preset", "Korvell T1"}), t1);
    // The line's fourteen fields stand in the order of the JSON setup above, with 18 and 16 as
    // klokgear1 and klokgear2: 2nd gear's clutch bell comes before 1st gear's.
    EXPECT_EQ(setupOf({"--line", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 0"}), t1);
    // Mixes aliases and input names. clutch-1st sets klokgear2, so 17 appears there while
    // klokgear1 gets 20; inputs that are not mentioned keep the values of the fourth preset.
    const std::string t4 = setupOf({"--preset", "4", "--set", "clutch-1st=17", "--set", "klokgear1=20", "--set",
                                    "rear-tyre=78.5", "--set", "rpm=45500", "--set", "want=-3"});
    EXPECT_EQ(t4,
              "{\"frontpulley\":24,\"innercrossover\":16,\"outercrossover\":25,\"side_pulley_rear\":18,"
              "\"mid_pulley_rear\":22,\"pulley_rear\":50,\"klokgear1\":20,\"klokgear2\":17,\"bakgear1\":45,"
              "\"bakgear2\":48,\"reartiresize\":78.5,\"fronttiresize\":71.0,\"enginerpm\":45500,"
              "\"reardrive_button\":-3}");
    // A later --set of the same input wins.
    EXPECT_EQ(setupOf({"--set", "rpm=50000", "--set", "enginerpm=40000"}), t1);
}

// Wrong command lines: exit 2, nothing on standard output, one line on
// standard error naming the option and what it allows.
TEST(Workbench, WrongCommandLines)
{
    // Each case breaks one rule, with its other arguments left valid, so the message can be tied
    // to that rule. Several cases expect the allowed range or the list of allowed names as well,
    // because the message has to tell the user what would be accepted.
    const struct {
        std::vector<std::string> args;
        // Pieces that must occur somewhere in the message, in any order. A bad value is reported
        // under the input's own name even when given by alias: clutch-1st=9 is answered with
        // klokgear2.
        std::vector<std::string> mentions;
    } cases[] = {
        {{"table", "--frobnicate"}, {"unknown option \"--frobnicate\"", "--clutch", "--near"}},
        {{"table", "stray"}, {"\"stray\"", "--clutch"}},
        {{"table", "--clutch"}, {"--clutch needs a value", "10 to 25"}},
        {{"table", "--clutch", "9"}, {"--clutch \"9\"", "outside 10 to 25", "allowed: clutch bells"}},
        {{"table", "--clutch", "16,,17"}, {"--clutch", "empty item", "allowed:"}},
        {{"table", "--clutch", "19-15"}, {"--clutch", "empty range 19-15"}},
        {{"table", "--clutch", ""}, {"--clutch", "empty list"}},
        {{"table", "--spur", "4x"}, {"--spur \"4x\"", "35 to 60"}},
        {{"table", "--rpm", "40250"}, {"--rpm \"40250\" is between two steps", "steps of 500"}},
        {{"table", "--gear", "3rd"}, {"--gear \"3rd\"", "1st or 2nd"}},
        {{"table", "--shift-rpm", "30000"}, {"--shift-rpm", "--gear"}},
        {{"table", "--sort", "speed"}, {"--sort \"speed\"", "no column", "top_speed_kmh"}},
        {{"table", "--mph", "--sort", "top_speed_kmh"}, {"--sort", "top_speed_mph"}},
        {{"table", "--near", "top_speed_kmh"}, {"--near", "'='"}},
        {{"table", "--near", "top_speed_kmh=fast"}, {"--near", "not a number"}},
        {{"table", "--descending"}, {"--descending", "--sort"}},
        {{"table", "--limit", "0"}, {"--limit \"0\" is out of range", "1 to 100000"}},
        {{"table", "--format", "xml"}, {"--format \"xml\"", "text, csv or json"}},
        {{"table", "--set", "foo=1"}, {"--set \"foo=1\"", "no drive input \"foo\"", "clutch-1st"}},
        {{"table", "--set", "klokgear2"}, {"--set", "'='", "NAME=VALUE"}},
        {{"table", "--set", "clutch-1st=9"}, {"klokgear2 \"9\" is out of range", "10 to 25"}},
        {{"table", "--set", "rear-tyre=61.05"}, {"reartiresize", "more than one decimal"}},
        {{"table", "--set", "rpm=99999999999999999999999"}, {"enginerpm", "out of range"}},
        {{"shift", "--preset", "9"}, {"--preset \"9\"", "Korvell T1"}},
        {{"shift", "--preset", "1", "--line", "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 0"},
         {"--preset and --line"}},
        {{"shift", "--line", "35 19 22"}, {"--line", "3 fields instead of 14: \"35 19 22\"", "side_pulley_rear"}},
        {{"shift", "--shift-rpm", "5000"}, {"--shift-rpm \"5000\" is out of range", "10000 to 60000"}},
        {{"shift", "--svg", "/nonexistent-dir/chart.svg"}, {"--svg", "cannot be written", "No such file"}},
        {{"shift", "--svg"}, {"--svg needs a value"}},
        {{"wear", "--minutes", "45", "--rear-wear-per-minute", "0.7"},
         {"--rear-wear-per-minute \"0.7\" is out of range over 45 minutes", "rear tyre less 30.0 over the race"}},
        {{"wear", "--front-wear-per-minute", "0.0445"}, {"--front-wear-per-minute", "more than 3 decimals"}},
        {{"wear", "--steps", "4", "--minutes", "45"}, {"--steps and --minutes cannot go together"}},
        {{"wear", "--minutes", "0"}, {"--minutes", "1 to 1000"}},
        {{"wear", "--front-wear", "1", "--rear-wear", "31.1"}, {"--rear-wear \"31.1\" is out of range"}},
        {{"wear", "--front-wear", "-1", "--rear-wear", "1"}, {"--front-wear \"-1\" is out of range"}},
        {{"wear", "--front-wear", "1.25", "--rear-wear", "1"}, {"--front-wear", "more than one decimal"}},
        {{"wear", "--front-wear", "1", "--rear-wear", "1", "--steps", "0"}, {"--steps", "1 to 1000"}},
        {{"wear", "--front-wear", "1", "--rear-wear", "1", "--svg", "/"}, {"--svg \"/\" cannot be written", "directory"}},
        {{"solve"}, {"--vary is needed", "frontpulley=30-40"}},
        {{"solve", "--vary", "klokgear1"}, {"--vary", "\"klokgear1\" is no pulley", "front-pulley"}},
        {{"solve", "--vary", "frontpulley=3-9"}, {"--vary", "outside 5 to 80"}},
        {{"solve", "--vary", "frontpulley,front-pulley=30"}, {"--vary", "frontpulley is named twice"}},
        {{"solve", "--vary", "frontpulley,innercrossover,outercrossover,side_pulley_rear,pulley_rear"},
         {"--vary", "5 pulleys", "up to four"}},
        {{"solve", "--vary", "frontpulley", "--want", "30"}, {"--want \"30\" is out of range", "-25 to 25"}},
        {{"solve", "--vary", "frontpulley", "--want", "1.005"}, {"--want", "more than 2 decimals"}},
        {{"solve", "--vary", "frontpulley", "--tolerance", "-1"}, {"--tolerance", "out of range"}},
        {{"solve", "--vary", "frontpulley", "--limit", "x"}, {"--limit \"x\"", "1 to 100000"}},
        {{"solve", "--svg", "x.svg", "--vary", "frontpulley"}, {"unknown option \"--svg\"", "--vary"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args));
        const Outcome r = run(c.args);
        // Status 2 is for a command line that cannot be carried out. Failures while writing the
        // output end in 1, as the tests further down expect.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto errLines = lines(r.err);
        // Must hold before errLines[0] is read, since an empty error output would leave nothing to
        // index.
        ASSERT_EQ(errLines.size(), 1u) << r.err;
        // rfind with a start position of 0 can match nowhere but at the beginning, so this is a
        // starts-with test: the line opens with the program and the command that was refused.
        EXPECT_EQ(errLines[0].rfind("veltrane-calc " + c.args.front() + ": ", 0), 0u) << r.err;
        for (const auto& m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
    }
}

// Each column's unit comes with the column, whatever its name looks like.
TEST(Workbench, JsonUnitsOfColumns)
{
    const struct {
        std::vector<std::string> args;
        // The column need not be one of the rows: front_tyre_to_fit_new has a unit although the
        // last check of this test does not allow it as a key of a wear row.
        std::string column, unit;
    } cases[] = {
        {{"table"}, "top_speed_kmh", "km/h"},
        {{"table", "--mph"}, "top_speed_mph", "mph"},
        {{"table"}, "rear_rollout_mm", "mm per engine turn"},
        {{"table"}, "gearbox_ratio", "engine turns per middle-shaft turn"},
        {{"table", "--gear", "1st"}, "rpm_after_shift", "rpm"},
        {{"shift"}, "rpm_drop_percent", "%"},
        {{"shift", "--mph"}, "speed_at_shift_mph", "mph"},
        {{"wear", "--front-wear", "1", "--rear-wear", "1"}, "second_top_speed_kmh", "km/h"},
        {{"wear", "--front-wear", "1", "--rear-wear", "1", "--mph"}, "first_top_speed_mph", "mph"},
        {{"wear", "--front-wear", "1", "--rear-wear", "1"}, "rear_tyre_mm", "mm"},
        {{"wear", "--front-wear", "1", "--rear-wear", "1"}, "step", "steps of the run"},
        {{"wear", "--front-wear", "1", "--rear-wear", "1"}, "front_tyre_to_fit_new", "mm"},
        {{"solve", "--vary", "pulley_rear=40-60"}, "drive_ratio", "front travel per rear travel"},
        {{"solve", "--vary", "pulley_rear=40-60"}, "first_rear_final_ratio", "engine turns per rear-axle turn"},
        {{"solve", "--vary", "pulley_rear=40-60", "--mph"}, "second_top_speed_mph", "mph"},
        {{"solve", "--vary", "pulley_rear=40-60"}, "pulley_rear", "teeth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args) + " " + c.column);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "json"});
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        // Looking up a key that a const document lacks is undefined, so its presence is asserted
        // before the unit is read.
        ASSERT_TRUE(doc["units"].contains(c.column));
        EXPECT_EQ(doc["units"][c.column], c.unit);
    }
    // Sentences and tooth texts have none.
    const auto wear = nlohmann::json::parse(run({"wear", "--front-wear", "1", "--rear-wear", "1", "--format", "json"}).out);
    for (const char* column : {"drive", "split", "front_tyre_needed"})
        EXPECT_FALSE(wear["units"].contains(column)) << column;
    // The teeth and the wanted drive are the setup's, not columns of the rows.
    for (const auto& [key, value] : wear["rows"][0].items())
        EXPECT_TRUE(key == "step" || key == "rear_tyre_mm" || key == "front_tyre_mm" ||
                    std::any_of(kWearResults.begin(), kWearResults.end(), [&](const auto& c) { return c.first == key; }))
            << key;
}

// Nonsense requests are wrong command lines; surprising answers carry a note
// in every format: marked under the text table, a "notes" array in JSON, and
// on standard error beside a CSV that stays a plain table.
TEST(Workbench, NonsenseIsSaid)
{
    // A case has either an error or a note. Shifting above the engine speed is refused, since the
    // engine cannot reach that point; the other cases have an answer and get a remark along with
    // it.
    const struct {
        std::vector<std::string> args;
        std::string error; // empty: answered with the note
        // Part of the expected note. For clutch bells 16 to 18 with spur 44 the ratios are 2.75,
        // 2.588 and 2.444; the last equals the setup's 2nd gear 18/44, so 2nd is not taller in 1
        // of 3 rows.
        std::string note;
    } cases[] = {
        {{"shift", "--shift-rpm", "40500"}, "a shift at 40500 rpm is above the setup's engine speed of 40000 rpm", ""},
        {{"table", "--gear", "1st", "--shift-rpm", "45000", "--rpm", "44500"},
         "a shift at 45000 rpm is above the table's engine speed of 44500 rpm", ""},
        {{"shift", "--set", "clutch-1st=25", "--set", "spur-1st=35"}, "",
         "2nd gear (clutch bell 18, spur 44) is shorter than 1st gear (clutch bell 25, spur 35): the engine speed "
         "rises at the shift instead of dropping"},
        {{"shift", "--set", "clutch-2nd=16", "--set", "spur-2nd=48"}, "",
         "2nd gear (clutch bell 16, spur 48) is as tall as 1st gear (clutch bell 16, spur 48)"},
        {{"table", "--clutch", "16-18", "--spur", "44", "--gear", "1st"}, "",
         "in 1 of 3 rows the 2nd gear is not taller than the 1st"},
        {{"wear", "--front-wear", "0", "--rear-wear", "0"}, "", "no wear on either tyre"},
        {{"wear", "--front-wear", "20", "--rear-wear", "0", "--set", "want=-25"}, "",
         "the front tyre to fit new, 85.14 mm, lies outside the tyre range of 30.0 to 85.0 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args));
        if (!c.error.empty()) {
            const Outcome r = run(c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            // The whole line is compared, so nothing may be added before or after it. The closing
            // words are common to both refused cases and are therefore kept out of the table.
            EXPECT_EQ(r.err, "veltrane-calc " + c.args.front() + ": " + c.error + ": the engine never gets there\n");
            continue;
        }
        const Outcome text = run(c.args);
        ASSERT_EQ(text.status, 0) << text.err;
        // In the text form the note belongs to standard output, under the table, and standard
        // error stays empty.
        EXPECT_EQ(text.err, "");
        // The note's lines, continued with an indent, under the table.
        const auto textLines = lines(text.out);
        auto line = std::find_if(textLines.begin(), textLines.end(),
                                 [](const std::string& l) { return l.starts_with("Note: "); });
        ASSERT_NE(line, textLines.end()) << text.out;
        // The title and headings take up the first lines, so an index above 3 shows that the note
        // does not come before them.
        EXPECT_GT(line - textLines.begin(), 3) << "under the table";
        std::string noteText = *line;
        // Puts a wrapped note back into one line. Continuation lines are indented by six blanks,
        // the width of "Note: ", so cutting six characters and joining with one blank restores the
        // sentence. The first line without that indent ends the note.
        for (++line; line != textLines.end() && line->starts_with("      "); ++line)
            noteText += " " + line->substr(6);
        const auto noteLine = &noteText;
        EXPECT_NE(noteLine->find(c.note), std::string::npos) << *noteLine;

        std::vector<std::string> json = c.args, csv = c.args;
        json.insert(json.end(), {"--format", "json"});
        csv.insert(csv.end(), {"--format", "csv"});
        const Outcome j = run(json);
        ASSERT_EQ(j.status, 0) << j.err;
        EXPECT_EQ(j.err, "");
        const auto doc = nlohmann::json::parse(j.out);
        ASSERT_TRUE(doc.contains("notes"));
        // Exactly one, so a remark is neither repeated nor split over several entries.
        ASSERT_EQ(doc["notes"].size(), 1u);
        // The same sentence has to appear in both formats, so the unwrapped text with its "Note: "
        // is compared in full and not by the fragment of the case.
        EXPECT_EQ("Note: " + doc["notes"][0].get<std::string>(), *noteLine);

        const Outcome v = run(csv);
        ASSERT_EQ(v.status, 0) << v.err;
        // Skips the six characters of "Note: " because standard error has its own lead-in with the
        // program and the command. The rest of the sentence is identical to the text form.
        EXPECT_EQ(v.err, "veltrane-calc " + c.args.front() + ": note: " + noteLine->substr(6) + "\n");
        // Standard output has to remain readable by a CSV parser, so the remark must not slip in
        // there as an extra line or column.
        EXPECT_EQ(v.out.find("note"), std::string::npos);
        csvOf(v.out); // still a plain table
    }
    // Nothing to note: no "notes" key, no standard error.
    const Outcome plain = run({"shift", "--format", "json"});
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("notes"));
    EXPECT_EQ(run({"shift", "--format", "csv"}).err, "");
}

// The chart files: well-formed SVG 1.1 of 800 x 500, no scripts, with axes,
// units and a legend; a chart that cannot be written is an error.
// One story at the shift: where 1st gear is the taller, the text table, the
// note and the chart say the rise (its magnitude, under its own label);
// CSV and JSON keep the signed drop under its name.
TEST(Workbench, ShiftSaysWhetherTheRpmFallsOrRises)
{
    // The process id in the name keeps test processes that run side by side from writing to the
    // same file.
    const fs::path dir = fs::temp_directory_path() / ("veltrane-shift-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct {
        std::vector<std::string> args;
        // shown is an unsigned figure, since the word drop or rise carries the direction, while
        // csv keeps the sign. For 20/39 against 18/44 the change is 1 - 880/702 = -178/702, which
        // gives 25.36 under "rise" and -25.3561253561254 in the CSV.
        std::string label, shown, csv; // the text's label and figure, the CSV's signed digits
        std::string chart;
        bool note;
    } cases[] = {
        // 1st 16/48, 2nd 18/44: 40000 * 704 / 864 = 32593 rpm, a drop of 18.52 %.
        {{}, "Rpm drop (%)", "18.52", "18.5185185185185", "rpm drop 18.52 %", false},
        // 1st 20/39 against 2nd 18/44: gap 702/880, the rpm rises by 178/702.
        {{"--set", "clutch-1st=20", "--set", "spur-1st=39"}, "Rpm rise (%)", "25.36", "-25.3561253561254",
         "rpm rise 25.36 %", true},
        // As tall: no change at all, and no minus sign on a zero.
        {{"--set", "clutch-2nd=16", "--set", "spur-2nd=48"}, "Rpm drop (%)", "0.00", "0", "no rpm drop (stays at", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"shift"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(join(args));
        const Outcome text = run(args);
        ASSERT_EQ(text.status, 0) << text.err;
        const auto textLines = lines(text.out);
        // The header's words, one above the other, and the row under them.
        const auto row = std::find_if(textLines.begin(), textLines.end(),
                                      [](const std::string& l) { return l.starts_with("40000 "); });
        ASSERT_NE(row, textLines.end()) << text.out;
        std::istringstream fields(*row);
        // Splits the row at blanks, whatever the column widths are. The empty braces make the
        // end-of-stream iterator that closes the range.
        std::vector<std::string> figures{std::istream_iterator<std::string>(fields), {}};
        ASSERT_EQ(figures.size(), 9u) << *row;
        // Index 5 is the sixth column, rpm_drop_percent in the CSV header, after the shift rpm,
        // two final ratios, the gap and the rpm after the shift.
        EXPECT_EQ(figures[5], c.shown);
        const std::string word = c.label.substr(4, 4); // "drop" or "rise"
        // The heading is wrapped over several lines, so the full label cannot be searched for as
        // one string. The word with a blank on both sides is looked up instead.
        EXPECT_NE(text.out.find(" " + word + " "), std::string::npos) << text.out;
        // The opposite word may not appear anywhere, including the note, so that the output does
        // not speak of a drop and a rise at once.
        EXPECT_EQ(text.out.find(word == "drop" ? " rise " : " drop "), std::string::npos) << text.out;
        const auto note = text.out.find("Note: ");
        EXPECT_EQ(note != std::string::npos, c.note) << text.out;
        // The note says why, not the figure again.
        if (note != std::string::npos)
            EXPECT_EQ(text.out.find('%', note), std::string::npos) << text.out;

        std::vector<std::string> csvArgs = args, jsonArgs = args;
        const fs::path svg = dir / "shift.svg";
        // The chart is requested along with the CSV, which shows that the two come from one run.
        // The file has the same name in every case and is written anew each time.
        csvArgs.insert(csvArgs.end(), {"--format", "csv", "--svg", svg.string()});
        jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
        const Csv csv = csvOf(run(csvArgs).out);
        ASSERT_EQ(csv.rows.size(), 1u);
        EXPECT_EQ(csv.rows[0].at("rpm_drop_percent"), c.csv);
        const auto json = nlohmann::json::parse(run(jsonArgs).out);
        // Besides the sign this checks the zero: a negative zero would be dumped as -0.0 and not
        // match the plain 0.
        EXPECT_EQ(json["rows"][0]["rpm_drop_percent"].dump(), c.csv);
        EXPECT_NE(readFile(svg).find(c.chart), std::string::npos) << c.chart;
    }
    fs::remove_all(dir);
}

// Checks the chart files for their opening tag, their labels and their form as XML, and then a
// write that fails. A shift chart and a wear chart are both covered, with km/h and mph on the
// speed axis.
TEST(Workbench, Charts)
{
    const fs::path dir = fs::temp_directory_path() / ("veltrane-charts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    } cases[] = {
        {{"shift", "--shift-rpm", "38000"},
         {"Road speed (km/h)", "Engine speed (rpm)", "1st gear", "2nd gear", "rpm drop 18.52 % (to 30963 rpm)", "shift at 74.37 km/h"}},
        {{"shift", "--mph", "--preset", "3"}, {"Road speed (mph)", "rpm drop"}},
        {{"wear", "--front-wear", "2", "--rear-wear", "3", "--set", "want=5"},
         {"Top speed (km/h)", "Drive difference (%", "1st gear top speed", "2nd gear top speed", "Wear step"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args));
        const fs::path svg = dir / "chart.svg";
        std::vector<std::string> args = c.args;
        // The chart does not replace the table: the CSV is still expected on standard output and
        // is parsed below.
        args.insert(args.end(), {"--svg", svg.string(), "--format", "csv"});
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(csvOf(r.out).rows.empty());
        const std::string text = readFile(svg);
        // Compares the opening tag as raw text, so the order of its attributes matters too.
        EXPECT_NE(text.find("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"800\" height=\"500\""),
                  std::string::npos);
        EXPECT_EQ(text.find("<script"), std::string::npos);
        // The two adjacent literals are joined into one string, so this is a search for a single
        // word, and its absence is expected.
        EXPECT_EQ(text.find("on"
                            "load"),
                  std::string::npos);
        for (const auto& m : c.mentions)
            EXPECT_NE(text.find(m), std::string::npos) << m;
        // Needs xmllint on the machine that runs the tests. The quotes keep a path with blanks in
        // one piece, and the redirection brings the tool's messages into the pipe, where they can
        // be shown on failure.
        const std::string check = "xmllint --noout '" + svg.string() + "' 2>&1";
        FILE* p = popen(check.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string complaints;
        char buf[256];
        // Reads up to the end of the output before the pipe is closed, so the tool can finish
        // writing and its complete message is at hand for the check that follows.
        while (std::fgets(buf, sizeof buf, p) != nullptr)
            complaints += buf;
        // pclose returns the command's wait status, and 0 means it ran and found no error. If
        // xmllint is missing, the shell ends with a status other than 0 and the test fails with
        // the shell's message.
        EXPECT_EQ(pclose(p), 0) << complaints;
    }
    fs::remove_all(dir);

    RunOptions o;
    o.env = {"LC_ALL=C"};
    // /dev/full can be opened, but writes to it fail for lack of space. The path is thus accepted
    // as an option and the failure comes later, which is why the status is 1 and not the 2 given
    // for a path that cannot be opened.
    const Outcome full = runCalc({"shift", "--svg", "/dev/full"}, o);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "veltrane-calc: cannot write chart \"/dev/full\": No space left on device\n");
}

// Output that cannot be written is an error for every command.
TEST(Workbench, FailedWritesAreErrors)
{
    // Covers the four commands, a JSON answer and the help text, because each of them writes to
    // standard output and has to notice that the write failed.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"table"}, {"shift", "--format", "json"}, {"wear", "--front-wear", "1", "--rear-wear", "1"},
             {"solve", "--vary", "pulley_rear"}, {"table", "--help"}}) {
        SCOPED_TRACE(join(args));
        RunOptions o;
        o.env = {"LC_ALL=C"};
        o.stdoutPath = "/dev/full";
        const Outcome full = runCalc(args, o);
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "veltrane-calc: cannot write output: No space left on device\n");
        // The options are reused for a second kind of failure, so the redirection to the full
        // device is taken back first.
        o.stdoutPath.clear();
        o.stdoutClosedPipe = true;
        // By default a write to a pipe without a reader kills the process with SIGPIPE. With the
        // signal ignored the write returns an error instead, and the program has to turn that into
        // status 1 itself.
        o.ignoreSigpipe = true;
        const Outcome pipe = runCalc(args, o);
        EXPECT_EQ(pipe.status, 1);
    }
}

// Character columns of a UTF-8 line.
std::size_t widthOf(const std::string& line)
{
    std::size_t columns = 0;
    // In UTF-8 the continuation bytes have the form 10xxxxxx. Leaving them out counts one column
    // per code point: a two-byte letter such as C3 A9 adds 1, where size() would add 2.
    for (const char c : line)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// The text form for people: labels with units above right-aligned numbers
// rounded for reading, what every row shares said once above the rows.
TEST(Workbench, TextTablesAreAligned)
{
    const Outcome r = run({"table", "--clutch", "15-17", "--spur", "44", "--sort", "top_speed_kmh", "--descending"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    // Eight lines of title, shared values and headings, then one row for each of the three clutch
    // bells.
    ASSERT_EQ(out.size(), 11u) << r.out;
    EXPECT_EQ(out[0], "Gear table of Korvell T1: 3 clutch bell and spur gear pairs at 40000 rpm");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "Spur gear: 44   Engine speed (rpm): 40000");
    EXPECT_EQ(out[3], "");
    // Headings are wrapped word by word and set against the bottom, so shorter ones start on a
    // lower line and the units stand right above the figures.
    EXPECT_EQ(out[4], "                                    Rear    Front");
    EXPECT_EQ(out[5], "                   Rear   Front  rollout  rollout     Top");
    EXPECT_EQ(out[6], "Clutch  Gearbox   final   final  (mm per  (mm per   speed");
    EXPECT_EQ(out[7], "  bell    ratio   ratio   ratio    turn)    turn)  (km/h)");
    // Sorted by top speed, largest first: the biggest clutch bell first.
    // 17/44: 44/17 = 2.58823..., 2068/408 = 5.06862..., 33880/6783 = 4.99484...,
    // pi * 61 / 5.06862... = 37.808..., pi * 60 / 4.99484... = 37.738...
    EXPECT_EQ(out[8], "    17   2.5882  5.0686  4.9948    37.81    37.74   90.74");
    // With the same spur gear a smaller clutch bell means more engine turns per wheel turn and a
    // lower top speed, so 15 comes last in descending order.
    EXPECT_EQ(out[10].substr(0, 6), "    15");
    // Rows as long as the last heading line show that the final column ends at the same place in
    // both, which is what right alignment asks for.
    for (std::size_t i = 8; i <= 10; ++i)
        EXPECT_EQ(out[i].size(), out[7].size()) << out[i];

    const Outcome wear = run({"wear", "--front-wear", "1", "--rear-wear", "2", "--set", "want=5"});
    EXPECT_NE(wear.out.find("Front tyre to fit new for the wanted drive at half wear: 56.67 mm"), std::string::npos);
    // The ten tooth counts once, above the run.
    for (const char* count : {"Front pulley: 35T", "Spur gear, 1st gear: 48T", "Wanted: For 5% more reardrive"}) {
        // Found once and not a second time from the next position on. If the text is missing
        // altogether, npos + 1 wraps to 0 and the second search finds nothing either, so one
        // failure is reported and not two.
        const std::size_t at = wear.out.find(count);
        EXPECT_NE(at, std::string::npos) << count;
        EXPECT_EQ(wear.out.find(count, at + 1), std::string::npos) << count;
    }
    // The step number is padded to the width of the largest, 10, so the figures behind it line up.
    // The tyre goes from 61.00 to 59.00, the full 2 mm of rear wear at the last step.
    EXPECT_NE(wear.out.find("Step:  0   Rear tyre (mm): 61.00"), std::string::npos) << wear.out;
    EXPECT_NE(wear.out.find("Step: 10   Rear tyre (mm): 59.00"), std::string::npos) << wear.out;

    // One row: every column stays in the table.
    const auto shift = lines(run({"shift", "--shift-rpm", "38000"}).out);
    ASSERT_GE(shift.size(), 3u);
    // The shift speed and the rpm after it belong to 38000 rpm, while the two top speeds at the
    // end stay at the setup's 40000: 78.29 is 1st gear's top speed and 74.37 the speed at which
    // the shift happens.
    EXPECT_EQ(shift.back(), "38000  5.8750  4.7870  1.2273  30963  18.52   74.37   78.29   96.08");
}

// At most 80 columns at a terminal, whatever the command and its widest
// options; no line ends in blanks.
TEST(Workbench, TextFitsEightyColumns)
{
    // Picks the options that make the output widest: long preset names, four varied pulleys, 1000
    // steps, a negative wanted drive with two decimals, and the extra columns that --gear adds.
    const std::vector<std::vector<std::string>> commands = {
        {"table"},
        {"table", "--gear", "1st", "--shift-rpm", "30000", "--mph"},
        {"table", "--gear", "2nd", "--clutch", "10,25", "--spur", "35,60", "--set", "rear-tyre=85", "--limit", "1"},
        {"shift"},
        {"shift", "--mph", "--preset", "Korvell T4", "--set", "clutch-1st=25", "--set", "spur-1st=35"},
        {"wear", "--front-wear", "1", "--rear-wear", "2"},
        {"wear", "--front-wear", "29.9", "--rear-wear", "30.9", "--steps", "1000", "--mph", "--set", "want=-25"},
        {"solve", "--vary", "frontpulley"},
        {"solve", "--vary", "frontpulley,innercrossover,outercrossover,side_pulley_rear", "--want", "-12.35",
         "--tolerance", "25", "--limit", "200"},
        {"solve", "--vary", "frontpulley=5", "--want", "25", "--tolerance", "0"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(join(args));
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& line : lines(r.out)) {
            // Counts characters and not bytes, so a line with non-ASCII text is not judged too
            // long.
            EXPECT_LE(widthOf(line), 80u) << line;
            // The test for an empty line comes first because back() must not be called on an empty
            // string. The brackets in the message make blanks at the end visible.
            EXPECT_TRUE(line.empty() || line.back() != ' ') << "[" << line << "]";
        }
    }
}

// --near puts the closest rows first; --limit keeps the first rows.
TEST(Workbench, NearAndLimit)
{
    const Csv near = csvOf(run({"table", "--near", "rear_rollout_mm=40", "--limit", "3", "--format", "csv"}).out);
    ASSERT_EQ(near.rows.size(), 3u);
    // Distances are not negative, so 0 lets the first row pass and the check starts to matter from
    // the second row on.
    double previous = 0;
    for (const auto& row : near.rows) {
        const double distance = std::abs(std::stod(row.at("rear_rollout_mm")) - 40);
        EXPECT_GE(distance, previous);
        previous = distance;
    }
    // The ordered rows alone do not prove that they are the closest ones. The full table is
    // fetched to show that no pair lies nearer to 40 mm than the first row of the limited answer;
    // the small slack absorbs floating point differences.
    const Csv all = csvOf(run({"table", "--format", "csv"}).out);
    for (const auto& row : all.rows)
        EXPECT_GE(std::abs(std::stod(row.at("rear_rollout_mm")) - 40) + 1e-9,
                  std::abs(std::stod(near.rows[0].at("rear_rollout_mm")) - 40));
}

// Asking for help is a success: status 0, the text on standard output and nothing on standard
// error. The terms checked below have to be in the help of each command, because the setup options
// and the meaning of the gear inputs are common to them.
TEST(Workbench, HelpForEachCommand)
{
    for (const char* command : {"table", "shift", "wear", "solve"}) {
        SCOPED_TRACE(command);
        const Outcome r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const std::string& line : lines(r.out)) {
            std::size_t columns = 0;
            // Counts code points as widthOf does, so characters outside ASCII take up one column
            // each.
            for (const char c : line)
                columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_LE(columns, 80u) << line;
        }
        for (const char* term : {"1st gear is clutch bell klokgear2 with spur gear bakgear2", "klokgear1 with bakgear1",
                                 "front travel / rear", "Other tools use other conventions", "clutch-1st",
                                 "--format", "--set NAME=VALUE"})
            EXPECT_NE(r.out.find(term), std::string::npos) << term;
        // Makes sure that the help shown is the one of the command asked for, which the shared
        // terms above cannot tell.
        EXPECT_NE(r.out.find(std::string("Usage: veltrane-calc ") + command), std::string::npos);
    }
}

} // namespace
