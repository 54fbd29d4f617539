// The share format: round trips, veltrane-calc's own documents, and hostile
// documents refused with the setup and field they name.
#include "scratch.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "calc/presets.h"
#include "calc_runner.h"
#include "garage/share.h"

namespace garagetest {
namespace {

using garage::ShareError;

// What veltrane-calc prints for a command line.
std::string calcOutput(const std::vector<std::string>& arguments)
{
    // A failing run is reported together with the tool's own error text, but EXPECT lets the
    // caller go on with whatever was printed.
    const Outcome run = runCalc(arguments, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// A share document around one setup object's members.
std::string document(const std::string& members)
{
    // The members go in as they are, neither escaped nor checked, so a case can plant broken JSON;
    // the caller supplies the commas. The document says version 1 while exportSetups writes
    // version 2, so the tests that use it also show that the older number is still read.
    return R"({"format": "veltrane-setups", "version": 1, "setups": [{)" + members + "}]}";
}

// The fourteen inputs of the first preset at 40000 rpm, with one member
// replaced (or left out, with an empty value).
std::string inputs(const std::string& replaced = "", const std::string& value = "")
{
    const calc::StoredInputs stored = garage::defaultInputs();
    std::string s;
    for (const calc::InputInfo& info : calc::kInputs) {
        const std::int32_t v = stored[calc::indexOf(info.input)];
        // Tyre sizes are stored in tenths of a millimetre and written with one decimal: 619 splits
        // into 61 and 9 and becomes 61.9. The other kinds are written as the whole numbers they
        // are stored as.
        std::string text = info.kind == calc::InputKind::tyreTenths
                               ? std::to_string(v / 10) + "." + std::to_string(v % 10)
                               : std::to_string(v);
        if (info.name == replaced) {
            // Skipping before the append drops the member together with its separator, so the JSON
            // stays well formed and the missing input is all that is wrong with it.
            if (value.empty())
                continue;
            // The value is raw JSON text, so a case can give a quoted string, an exponent or a
            // million digits that would not survive a trip through a C++ number.
            text = value;
        }
        s += (s.empty() ? "" : ", ") + ("\"" + std::string(info.name) + "\": ") + text;
    }
    return s;
}

TEST(GarageShare, ExportsAndReadsBackEverySetupExactly)
{
    std::vector<garage::Setup> setups;
    for (int k = 0; k < 5; ++k)
        setups.push_back(sample("Setup " + std::to_string(k), k * 37));
    // Two-byte and four-byte UTF-8 sequences must pass unharmed, while the quotes and the
    // backslash must be escaped on the way out and restored on the way in.
    setups[0].name = "Rennen \xC3\xBC \xF0\x9F\x8F\x81 \"quoted\" \\ slash";
    setups[1].notes = "tabs\tand\nlines, \"quotes\" and \xE2\x82\xAC";
    setups[2].temperatureTenths = -55;
    // A temperature that was not given is something else than 0 degrees: it is written as null and
    // has to come back as an empty optional.
    setups[3].temperatureTenths.reset();
    setups[3].date.clear();
    // 850 is the upper end of the tyre range, 85.0 mm, and 619 has a decimal that binary floating
    // point cannot hold exactly, so both must travel as tenths.
    setups[4].inputs[calc::indexOf(calc::Input::reartiresize)] = 619;
    setups[4].inputs[calc::indexOf(calc::Input::fronttiresize)] = 850;
    setups[4].inputs[calc::indexOf(calc::Input::reardrive_button)] = -25;

    const std::string text = garage::exportSetups(setups);
    // Whole setups are compared, so a field dropped by the writer or by the reader shows up here
    // without being named.
    EXPECT_EQ(garage::parseSetups(text), setups);
    EXPECT_NE(text.find("\"format\": \"veltrane-setups\",\n  \"version\": 2,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"reartiresize\": 61.9,"), std::string::npos);
    EXPECT_NE(text.find("\"temperature\": -5.5,"), std::string::npos);
    EXPECT_NE(text.find("\"temperature\": null,"), std::string::npos);
    // Reading and writing again must give the same bytes, so a setup has a single written form.
    EXPECT_EQ(garage::exportSetups(garage::parseSetups(text)), text);
    // An empty garage still exports a valid document, and reading it gives no setups rather than
    // an error.
    EXPECT_EQ(garage::parseSetups(garage::exportSetups({})), std::vector<garage::Setup>{});
}

// The document is written member by member: it must be the very text of
// the JSON library's own two-space layout, whatever the setups hold.
TEST(GarageShare, TheDocumentIsTheJsonLibrarysOwnLayout)
{
    // The byte 0x01 is legal in JSON once escaped, but parseSetups refuses control characters.
    // This test therefore reads the text back with the JSON library alone and checks just the
    // writer's escaping.
    garage::Setup odd = sample("Rennen \xC3\xBC \xF0\x9F\x8F\x81 \"q\" \\ \x01", 3);
    odd.notes = "tabs\tand\nlines \xE2\x82\xAC";
    odd.temperatureTenths.reset();
    odd.inputs[calc::indexOf(calc::Input::fronttiresize)] = 619;
    // None, one and three setups cover the places where the layout differs: the brackets of an
    // empty list, a last element, and the commas between elements.
    const std::vector<std::vector<garage::Setup>> cases = {{}, {sample("One")}, {odd, sample("Two", 2), sample("Three", 7)}};
    for (const auto& setups : cases) {
        const std::string text = garage::exportSetups(setups);
        // The ordered kind of JSON object keeps members in the order they were read; the plain
        // kind would sort the keys and the texts would differ. The newline is added because dump
        // ends without one.
        EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2) + "\n", text) << text;
    }
}

TEST(GarageShare, TheSetupOfAVeltraneCalcDocumentIsASetup)
{
    // The short names rpm and want are the tool's aliases for enginerpm and reardrive_button, as
    // the expected values below show. A share document accepts the full field names and refuses
    // the alias rpm.
    const std::string json = calcOutput({"shift", "--preset", "Korvell T4", "--set", "rpm=45000", "--set", "want=-7", "--format", "json"});
    const auto setups = garage::parseSetups(json, "From the tool");
    // ASSERT stops the test here, since the lines below index the first setup.
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].name, "From the tool");
    // The fourth preset's values, with the engine speed and drive set.
    calc::StoredInputs expected{};
    // A preset row holds its values in the order of kPresetColumns, not by input index, so each
    // one is moved to its input's place. Rows count from zero: 3 is the fourth preset.
    for (std::size_t i = 0; i < calc::kPresetColumns.size(); ++i)
        expected[calc::indexOf(calc::kPresetColumns[i])] = (*calc::presetRow(3))[i];
    // These two come after the loop, so that they replace whatever the preset row put there, just
    // as --set overrides --preset.
    expected[calc::indexOf(calc::Input::enginerpm)] = 45000;
    expected[calc::indexOf(calc::Input::reardrive_button)] = -7;
    EXPECT_EQ(setups[0].inputs, expected);
}

TEST(GarageShare, NumbersAreReadAsExactDecimals)
{
    struct Case {
        const char* field;
        std::string token;
        std::int32_t stored;
    };
    // 6.19e1 is 61.9 mm and is stored as 619, while 62 without a decimal becomes 620. In the last
    // two cases the digits and the exponent cancel: 61 followed by 100000 zeros, times ten to the
    // power -100000, is 61 again and is stored as 610. The digits alone would be past any double,
    // so they must be weighed against the exponent.
    const Case cases[] = {
        {"reartiresize", "6.19e1", 619}, {"reartiresize", "61.90", 619}, {"reartiresize", "62", 620},
        {"frontpulley", "35.0", 35},     {"frontpulley", "3.5e1", 35},   {"enginerpm", "4.05E4", 40500},
        {"reardrive_button", "-0", 0},   {"reardrive_button", "-25", -25},
        // Exponents of any length, read exactly.
        {"reartiresize", "610e-0000001", 610},
        {"reartiresize", "61" + std::string(100000, '0') + "e-100000", 610},
        {"frontpulley", "0." + std::string(100000, '0') + "35e100002", 35},
    };
    for (const Case& c : cases) {
        const auto setups = garage::parseSetups(document("\"name\": \"x\", " + inputs(c.field, c.token)));
        // The token is cut to 40 characters in the failure message, as two of them are over 100000
        // long.
        EXPECT_EQ(setups[0].inputs[calc::indexOf(calc::findInput(c.field)->input)], c.stored) << c.token.substr(0, 40);
    }
    const auto warm = garage::parseSetups(document("\"name\": \"x\", \"temperature\": 2.15e1, " + inputs()));
    // 2.15e1 is 21.5 degrees, so 215 tenths: temperatures follow the same exact reading as the
    // inputs.
    EXPECT_EQ(warm[0].temperatureTenths, 215);
}

TEST(GarageShare, HostileDocumentsAreRefusedNamingSetupAndField)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t setup; // 0: the document
        // Empty when the refusal concerns the document or a setup as a whole and no single field
        // can be blamed.
        std::string field;
        std::string says;
    };
    // A valid member list, so a case that appends one more member is refused for that member. The
    // document's opening and this name take 72 characters, so the cut at 80 in the table falls
    // eight characters into the first input.
    const std::string ok = "\"name\": \"Good\", " + inputs();
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // Some cases rule out shortcuts in the reader. 61 with 100000 zeros and the exponent -1000000
    // is tiny but not zero, so it must be refused and not rounded away. The NUL in "Hall" must not
    // end the name early: the message shows it as \0 with the 4 still behind it. Where a huge name
    // meets a wrong bakgear1, bakgear1 is the field reported, and the message must stay short all
    // the same.
    const Case cases[] = {
        {"over the size cap", std::string(garage::kMaxShareBytes + 1, ' '), 0, "", "larger than 32 MiB"},
        {"nested ten thousand deep", deep, 0, "", "nested deeper than 32 levels"},
        {"nested deep in a field",
         document("\"name\": \"Deep\", \"notes\": " + deep + ", " + inputs()), 1, "notes", "nested deeper"},
        {"a number as text", document("\"name\": \"T\", " + inputs("frontpulley", "\"35\"")), 1, "frontpulley",
         "setup 1 \"T\", field \"frontpulley\" is a text, not a number"},
        {"a text as number", document("\"name\": 7, " + inputs()), 1, "name", "is a number, not a text"},
        {"a tyre with two decimals", document("\"name\": \"T\", " + inputs("reartiresize", "61.05")), 1,
         "reartiresize", "61.05 has more than one decimal; allowed: 30.0 to 85.0 mm in steps of 0.1"},
        {"a tyre a hair off a tenth",
         document("\"name\": \"T\", " + inputs("reartiresize", "61.00000000000000001")), 1, "reartiresize",
         "has more than one decimal"},
        {"teeth with a fraction", document("\"name\": \"T\", " + inputs("bakgear1", "44.5")), 1, "bakgear1",
         "44.5 is not a whole number"},
        {"teeth out of range", document("\"name\": \"T\", " + inputs("bakgear1", "61")), 1, "bakgear1",
         "61 is out of range; allowed: 35 to 60"},
        {"rpm off its step", document("\"name\": \"T\", " + inputs("enginerpm", "40001")), 1, "enginerpm",
         "allowed: 10000 to 60000 in steps of 500"},
        {"a huge number", document("\"name\": \"T\", " + inputs("enginerpm", "1e400")), 1, "enginerpm",
         "1e400 is out of range (number overflow)"},
        {"a million digits past any double", document("\"name\": \"T\", " + inputs("enginerpm", std::string(1 << 20, '9'))),
         1, "enginerpm", "out of range (number overflow)"},
        {"an exponent of seven digits", document("\"name\": \"T\", " + inputs("reartiresize", "61" + std::string(100000, '0') + "e-1000000")),
         1, "reartiresize", "has more than one decimal"},
        {"an exponent of seven digits up", document("\"name\": \"T\", " + inputs("reartiresize", "0.61e1000000")), 1,
         "reartiresize", "is out of range"},
        {"a C1 control in the name", document("\"name\": \"a\\u009bb\", " + inputs()), 1, "name",
         "setup 1 \"a\\xc2\\x9bb\", field \"name\" holds a control character"},
        {"a C1 control in the car, raw", document(ok + ", \"car\": \"K\xC2\x85\""), 1, "car", "holds a control character"},
        {"a C1 control in the track", document(ok + ", \"track\": \"\\u0080\""), 1, "track", "holds a control character"},
        {"a NUL in the name", document("\"name\": \"Hall\\u00004\", " + inputs()), 1, "name",
         "setup 1 \"Hall\\04\", field \"name\" holds a control character."},
        {"a name of 1 MiB", document("\"name\": \"" + std::string(1 << 20, 'n') + "\", " + inputs()), 1, "name",
         "is longer than 200 characters"},
        {"a name of 1 MiB with another field wrong",
         document("\"name\": \"" + std::string(1 << 20, 'n') + "\", " + inputs("bakgear1", "61")), 1, "bakgear1",
         "61 is out of range"},
        {"an input missing", document("\"name\": \"T\", " + inputs("klokgear2")), 1, "klokgear2", "is missing"},
        {"a field unknown", document(ok + ", \"colour\": \"red\""), 1, "colour", "is not a setup field"},
        {"an alias is not a field name", document(ok + ", \"rpm\": 40000"), 1, "rpm", "is not a setup field"},
        {"a field twice", document(ok + ", \"car\": \"a\", \"car\": \"b\""), 1, "car", "is given twice"},
        {"two setups of one name",
         R"({"format": "veltrane-setups", "version": 1, "setups": [{"name": "Same", )" + inputs() +
             R"(}, {"name": "Other", )" + inputs() + R"(}, {"name": "Same", )" + inputs() + "}]}",
         3, "name", "setup 3 \"Same\", field \"name\" is the name of setup 1 too"},
        {"invalid UTF-8", document("\"name\": \"Bad \xFF\", " + inputs()), 1, "name", "not valid JSON"},
        {"a lone surrogate", document("\"name\": \"Bad \\ud800\", " + inputs()), 1, "name", "not valid JSON"},
        {"a control character", document("\"name\": \"a\\u0001b\", " + inputs()), 1, "name",
         "holds a control character"},
        {"no such day", document(ok + ", \"date\": \"2026-02-30\""), 1, "date", "names no such day"},
        {"too warm", document(ok + ", \"temperature\": 70.1"), 1, "temperature", "is out of range"},
        {"temperature in hundredths", document(ok + ", \"temperature\": 21.55"), 1, "temperature",
         "has more than one decimal"},
        {"a newer format", R"({"format": "veltrane-setups", "version": 3, "setups": []})", 0, "version",
         "written by a newer Veltrane"},
        {"another format", R"({"format": "something-else", "version": 1, "setups": []})", 0, "format",
         "is not \"veltrane-setups\""},
        {"setups not a list", R"({"format": "veltrane-setups", "version": 1, "setups": {}})", 0, "setups",
         "not a list"},
        {"a setup that is a number", R"({"format": "veltrane-setups", "version": 1, "setups": [7]})", 1, "",
         "setup 1 is a number, not a setup object"},
        {"cut short in a key", document(ok).substr(0, 80), 1, "", "not valid JSON"},
        {"cut short in a value", document(ok).substr(0, document(ok).find("Good") + 2), 1, "name", "not valid JSON"},
        {"a list at the top", "[]", 0, "", "is a list, not an object"},
        {"nothing", "", 0, "", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            const auto setups = garage::parseSetups(c.text);
            // ADD_FAILURE records the case and lets the loop go on, so one run shows each document
            // that was wrongly accepted.
            ADD_FAILURE() << c.what << ": taken";
        } catch (const ShareError& e) {
            // Only ShareError is caught above, so an exception of the JSON library that escaped
            // parseSetups would fail the test.
            EXPECT_EQ(e.setupNumber(), c.setup) << c.what << ": " << e.what();
            EXPECT_EQ(e.field(), c.field) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
            // The message must be valid UTF-8 even where the document is not, as with the 0xFF
            // byte in a name.
            EXPECT_TRUE(garage::isUtf8(e.what())) << c.what;
            // One short line, whole: quoting at most a short, escaped part.
            EXPECT_LT(std::strlen(e.what()), 300u) << c.what;
            EXPECT_TRUE(std::string_view(e.what()).ends_with(".")) << c.what << ": " << e.what();
            // The cast matters: where char is signed, the bytes of a UTF-8 sequence are negative
            // and would fail the comparison with 0x20.
            for (const char ch : std::string_view(e.what()))
                EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.what;
        }
    }
}

using GarageImport = ScratchFolder;

TEST_F(GarageImport, AnImportIsAllOrNothing)
{
    garage::Garage g(file());
    g.create(sample("Mine", 1));
    // The taken name stands last on purpose: an import that wrote setups as it went would already
    // have stored the two new ones before it met the conflict.
    std::vector<garage::Setup> incoming{sample("New 1", 2), sample("New 2", 3), sample("Mine", 4)};
    try {
        g.importSetups(incoming);
        ADD_FAILURE() << "a taken name was imported";
    } catch (const garage::GarageError& e) {
        EXPECT_EQ(e.kind(), garage::GarageError::Kind::duplicateName);
        EXPECT_NE(std::string(e.what()).find("Setup \"Mine\": name"), std::string::npos) << e.what();
    }
    EXPECT_EQ(g.list().size(), 1u);
    incoming[1].inputs[0] = 81;
    // With addRevision the taken name "Mine" is allowed, so the refusal now comes from the value
    // 81 in the second setup. Again the count below must not move, although the first setup was
    // fine.
    EXPECT_THROW(g.importSetups(incoming, garage::ImportMode::addRevision), garage::GarageError);
    EXPECT_EQ(g.list().size(), 1u);

    incoming[1] = sample("New 2", 3);
    g.importSetups(incoming, garage::ImportMode::addRevision);
    EXPECT_EQ(g.list().size(), 3u);
    // The import added a revision to the existing "Mine" instead of a second setup of that name,
    // which is why three names are listed and not four.
    EXPECT_EQ(g.history(*g.find("Mine")).size(), 2u);
    EXPECT_EQ(g.load(*g.find("Mine")).setup, sample("Mine", 4));
    EXPECT_EQ(g.load(*g.find("New 2")).setup, sample("New 2", 3));
}

TEST_F(GarageImport, AFileOverTheCapIsRefusedBeforeItIsRead)
{
    const fs::path big = dir / "big.json";
    { std::ofstream(big) << "{"; }
    // The shift is done in uintmax_t because four times 2 to the power 30 does not fit a 32-bit
    // int.
    fs::resize_file(big, std::uintmax_t{4} << 30); // sparse: 4 GiB of nothing
    try {
        garage::readSetupsFile(big);
        ADD_FAILURE() << "taken";
    } catch (const ShareError& e) {
        // The content is not valid JSON either, so an answer about the size shows that the size
        // was looked at first.
        EXPECT_NE(std::string(e.what()).find("larger than 32 MiB"), std::string::npos) << e.what();
    }
    const fs::path good = dir / "good.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(good) << garage::exportSetups({sample("A"), sample("B", 1)});
    EXPECT_EQ(garage::readSetupsFile(good).size(), 2u);
}

} // namespace
} // namespace garagetest
