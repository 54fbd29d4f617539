// CSV and TSV tables: the delimiter found or chosen, columns by name or
// position, the preview, and every refusal with its line.

#include <gtest/gtest.h>

#include <string>

#include "engine/csvimport.h"

namespace {

using engine::Rational;

// Every row goes through both the preview and the import with the same options, so the two cannot
// drift apart on the delimiter without a failure here.
TEST(CsvImport, ReadsEachDelimiterAndColumnChoice)
{
    // The options are positional: delimiter, rpm column, value column, unit. An empty delimiter
    // leaves it to detection, and a column is either a name or a position counted from 1, so 2 and
    // 3 pick b and c out of "a;b;c".
    const struct {
        const char* what;
        std::string text;
        engine::CsvOptions options;
        char delimiter;
        std::vector<std::pair<std::string, std::string>> points;
    } cases[] = {
        {"comma", "rpm,torque\n10000,0.20\n20000,0.30\n", {}, ',', {{"10000", "0.20"}, {"20000", "0.30"}}},
        {"semicolon with decimal commas", "rpm;torque\r\n10000;0,20\r\n20000;0,3\r\n", {}, ';',
         {{"10000", "0.20"}, {"20000", "0.3"}}},
        {"tab, CR endings, a byte-order mark", "\xEF\xBB\xBFrpm\ttorque\r10000\t0.2\r20000\t0.3", {}, '\t',
         {{"10000", "0.2"}, {"20000", "0.3"}}},
        {"columns by name, case and spaces ignored", " Power (W) ,x, RPM \n500,a,10000\n600,b,20000\n\n\n",
         {std::nullopt, "rpm", "power (w)", engine::Unit::W}, ',', {{"10000", "500"}, {"20000", "600"}}},
        {"columns by position", "a;b;c\n1;10000;5\n2;20000;6\n", {std::nullopt, 2, 3, engine::Unit::Nm}, ';',
         {{"10000", "5"}, {"20000", "6"}}},
        {"quoted fields", "\"rpm\",\"torque, N·m\"\n\"10000\", \"0.2\"\n20000,\"0.3\"\n", {}, ',',
         {{"10000", "0.2"}, {"20000", "0.3"}}},
        {"chosen delimiter over the detected one", "rpm;x,torque\n10000;a,0.2\n20000;b,0.3\n",
         {',', 1, 2, engine::Unit::Nm}, ',', {{"10000;a", "0.2"}, {"20000;b", "0.3"}}},
        {"blank lines and spaces around fields", "\n\nrpm , torque\n\n 10000 , 0.2 \n   \n20000,0.3\n", {}, ',',
         {{"10000", "0.2"}, {"20000", "0.3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::CsvPreview p = engine::previewCsv(c.text, c.options);
        EXPECT_EQ(p.delimiter, c.delimiter);
        const engine::CsvImport r = engine::importCsv(c.text, c.options, "dyno", "notes");
        // This row is meant to fail and is recognised by its label, so renaming it in the table
        // means renaming it here. Wrapping one side in std::string compares the characters and not
        // two pointers.
        if (c.what == std::string("chosen delimiter over the detected one")) {
            // "10000;a" is not a number: the chosen comma was used.
            ASSERT_FALSE(r.parsed.engine);
            // Had the semicolon been used, the rpm would have been a plain 10000; the refused text
            // shows where the line was cut.
            EXPECT_EQ(r.refusalText, "line 2: rpm \"10000;a\" is not a number");
            continue;
        }
        // Guards the dereference below, and prints the refusal if a table that should be read is
        // turned down.
        ASSERT_TRUE(r.parsed.engine) << r.refusalText;
        EXPECT_EQ(r.refusalText, "");
        // The comparison is made on the written texts, so trailing zeros count: "0.20" has to come
        // back as "0.20" and not as 0.2. A decimal comma comes back as a point.
        const engine::EngineText t = engine::textOf(*r.parsed.engine);
        ASSERT_EQ(t.points.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(t.points[i].rpm, c.points[i].first);
            EXPECT_EQ(t.points[i].value, c.points[i].second);
        }
        EXPECT_EQ(t.name, "dyno");
        EXPECT_EQ(t.notes, "notes");
        EXPECT_EQ(r.parsed.engine->unit(), c.options.unit);
    }
}

// Twelve points of nine decimals each, on both sides.
constexpr const char* kLongDecimals = "rpm,torque\n"
                                      "11734.733068297,0.508495730\n14695.247767551,0.262050095\n"
                                      "15864.189212348,0.262455407\n17339.707076898,0.350542714\n"
                                      "18363.520724767,0.992379915\n20569.195789171,0.382122033\n"
                                      "22146.004395478,0.256418835\n24004.574012672,0.496483003\n"
                                      "26252.608104260,0.442106685\n29203.134745481,0.841411915\n"
                                      "31962.553504709,0.763135165\n34303.726064310,0.894337824\n";

TEST(CsvImport, RefusalsNameTheLine)
{
    const struct {
        const char* what;
        std::string text;
        engine::CsvOptions options;
        std::optional<std::size_t> line;
        const char* refusal;
    } cases[] = {
        {"rpm repeated", "rpm,torque\n10000,0.2\n\n10000,0.3\n", {}, 4,
         "line 4: rpm 10000 repeats the point before it (10000 rpm); rpm must rise from point to point"},
        {"rpm falling", "rpm,torque\n10000,0.2\n9000,0.3\n", {}, 3,
         "line 3: rpm 9000 is below the point before it (10000 rpm); rpm must rise from point to point"},
        {"negative torque", "rpm,torque\n10000,0.2\n20000,-0.3\n", {}, 3, "line 3: torque \"-0.3\" is negative"},
        {"zero power", "rpm,p\n10000,0\n20000,3\n", {std::nullopt, 1, 2, engine::Unit::kW}, 2,
         "line 2: power 0 is zero; it must be above zero"},
        {"text for a value", "rpm,torque\n10000,0.2\n20000,lots\n", {}, 3, "line 3: torque \"lots\" is not a number"},
        {"decimal comma with a comma delimiter", "rpm,torque\n10000,\"0,2\"\n20000,0.3\n", {}, 2,
         "line 2: torque \"0,2\" is not a number"},
        {"one point", "rpm,torque\n10000,0.2\n", {}, std::nullopt,
         "the file has 1 point below its header (line 1); a table needs at least 2"},
        {"header only", "rpm,torque\n\n", {}, std::nullopt,
         "the file has 0 points below its header (line 1); a table needs at least 2"},
        {"empty", "\n \n", {}, std::nullopt, "the file holds no header and no points"},
        // A refusal of the whole table that is not about its count says its own reason.
        {"peaks too long to work out", std::string(kLongDecimals), {}, std::nullopt,
         "the table's decimals are too long for its peak torque and power to be worked out exactly; fewer "
         "decimals will do"},
        {"no delimiter", "rpm torque\n10000 0.2\n", {}, 1,
         "line 1: the header holds no tab, semicolon or comma: a table needs an rpm column and a value column"},
        {"short line", "rpm,torque\n10000,0.2\n20000\n", {}, 3,
         "line 3: the line has 1 field; the rpm is in the 1st and the torque in the 2nd"},
        {"unclosed quote", "rpm,torque\n10000,\"0.2\n20000,0.3\n", {}, 2,
         "line 2: a quoted field is not closed on its line"},
        {"text after a quote", "rpm,torque\n10000,\"0.2\"x\n", {}, 2,
         "line 2: text follows a quoted field before the next comma"},
        {"a header of too many fields", "rpm,torque" + std::string(engine::kMostCsvFields - 1, ',') + "\n1,2\n", {}, 1,
         "line 1: the line has more than 1000 fields"},
        {"a line of too many fields", "rpm,torque\n10000,0.2" + std::string(engine::kMostCsvFields, ',') + "\n", {},
         2, "line 2: the line has more than 1000 fields"},
        {"invalid UTF-8", "rpm,torque\n10000,0.2\n\xff,0.3\n", {}, 3, "line 3: the line is not UTF-8"},
        {"no such column", "rpm,torque\n10000,0.2\n", {std::nullopt, "speed", 2, engine::Unit::Nm}, std::nullopt,
         "no column is named \"speed\" in the header (line 1): \"rpm\", \"torque\""},
        {"column past the header", "rpm,torque\n10000,0.2\n", {std::nullopt, 1, 3, engine::Unit::Nm}, std::nullopt,
         "the torque column 3 is not in the header (line 1), which has 2 columns"},
        {"the same column twice", "rpm,torque\n10000,0.2\n", {std::nullopt, "torque", 2, engine::Unit::Nm},
         std::nullopt, "the rpm column and the torque column are the same column (2nd)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::CsvImport r = engine::importCsv(c.text, c.options, "dyno");
        EXPECT_FALSE(r.parsed.engine);
        // The refusal is also set when the CSV reader itself turned the file down, before any
        // table could be built, so callers can test it in either case.
        EXPECT_TRUE(r.parsed.refusal);
        EXPECT_EQ(r.refusalText, c.refusal);
        EXPECT_EQ(r.line, c.line);
    }
}

TEST(CsvImport, SizeLimits)
{
    // One byte over the limit is refused before it is read.
    std::string big = "rpm,torque\n";
    // Filled past the limit and then cut to exactly one byte more. The rows all repeat the same
    // rpm, which would be a refusal of its own, so getting the size message shows that the size is
    // checked first.
    while (big.size() <= engine::kMostCsvBytes)
        big += "10000,0.2\n";
    big.resize(engine::kMostCsvBytes + 1);
    const engine::CsvImport r = engine::importCsv(big, {}, "big");
    EXPECT_EQ(r.refusalText, "the file is 4194305 bytes; the most taken is 4194304 bytes (4 MiB)");
    // The preview reports the same sentence as the import, so a user reads one reason in both
    // places.
    EXPECT_EQ(engine::previewCsv(big, {}).problem, r.refusalText);

    // The most fields a line may have are taken.
    const std::string wide = "rpm,torque" + std::string(engine::kMostCsvFields - 2, ',') + "\n1,2" +
                             std::string(engine::kMostCsvFields - 2, ',') + "\n2,3\n";
    // Two fields and kMostCsvFields - 2 further commas make exactly the most fields allowed. The
    // last line has only two, which is enough because the rpm and the value are both there.
    EXPECT_TRUE(engine::importCsv(wide, {}, "wide").parsed.engine);

    // The most points are taken; one more is refused at its line.
    std::string many = "rpm,torque\n";
    // The rpm is simply the row's number, which keeps it rising and the text short.
    for (std::size_t i = 1; i <= engine::kMostPoints + 1; ++i)
        many += std::to_string(i) + ",1\n";
    // Makes sure that the file is refused for its points and not for its bytes, which would hide
    // the limit under test.
    ASSERT_LE(many.size(), engine::kMostCsvBytes);
    const engine::CsvImport over = engine::importCsv(many, {}, "many");
    EXPECT_EQ(over.line, engine::kMostPoints + 2);
    EXPECT_EQ(over.refusalText, "line 100002: more than 100000 points; the most taken is 100000");
    // Cuts the text at the start of its last row, which leaves exactly the most points allowed.
    many.resize(many.rfind("100001,"));
    const engine::CsvImport most = engine::importCsv(many, {}, "many");
    ASSERT_TRUE(most.parsed.engine) << most.refusalText;
    EXPECT_EQ(most.parsed.engine->points().size(), engine::kMostPoints);
}

TEST(CsvPreview, ShowsTheFirstRowsAsParsed)
{
    std::string text = "rpm;torque (N·m);note\n";
    // Fifteen rows with decimal commas, 0,20 to 0,34, and a quoted note that contains the
    // delimiter, so splitting at bare semicolons would give four fields instead of three.
    for (int i = 0; i < 15; ++i)
        text += std::to_string(10000 + 1000 * i) + ";0," + std::to_string(20 + i) + ";\"run; " + std::to_string(i) +
                "\"\n";
    // The last argument limits the rows shown to 3. The value column is asked for with a small n
    // and still has to match the header's "N·m".
    const engine::CsvPreview p = engine::previewCsv(text, {std::nullopt, "rpm", "torque (n·m)", engine::Unit::Nm}, 3);
    EXPECT_EQ(p.delimiter, ';');
    EXPECT_EQ(p.header, (std::vector<std::string>{"rpm", "torque (N·m)", "note"}));
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].line, 2u);
    // The preview shows fields as they were split: the quotes are gone, but the decimal comma is
    // still there and not yet a point.
    EXPECT_EQ(p.rows[2].fields, (std::vector<std::string>{"12000", "0,22", "run; 2"}));
    // All the rows below the header are counted, not just the three shown.
    EXPECT_EQ(p.rowCount, 15u);
    // These indexes count from 0, unlike the column positions in the options, which count from 1.
    EXPECT_EQ(p.rpmIndex, 0u);
    EXPECT_EQ(p.valueIndex, 1u);
    EXPECT_EQ(p.problem, "");
    EXPECT_EQ(p.note, "");

    // A first line of numbers is still taken as the header, so only one of the two lines counts as
    // a row. That is a note and not a problem, as the file can still be read.
    const engine::CsvPreview numbers = engine::previewCsv("10000,0.2\n20000,0.3\n", {});
    EXPECT_EQ(numbers.note, "the first line holds numbers, but it is read as the header, not as a point");
    EXPECT_EQ(numbers.rowCount, 1u);
    const engine::CsvPreview wrong = engine::previewCsv("rpm,torque\n1,2\n", {std::nullopt, "x", 2, engine::Unit::Nm});
    EXPECT_EQ(wrong.problem, "no column is named \"x\" in the header (line 1): \"rpm\", \"torque\"");
    // A column that is not found leaves its index empty, yet the rows are still filled in, so the
    // table can be shown while another column is chosen.
    EXPECT_EQ(wrong.rpmIndex, std::nullopt);
    EXPECT_EQ(wrong.rows.size(), 1u);
}

} // namespace
