// The share format with engines: documents of both versions, the engines a
// setup names, hostile engine content refused naming the engine and field,
// and what an import does with an engine the garage has.
#include "scratch.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "garage/share.h"

namespace garagetest {
namespace {

using garage::ShareError;

// A missing fixture comes back as the text "<other>", not as an empty one, so a test using it
// fails on its content.
std::string fixture(const std::string& name)
{
    return bytes(fs::path(VELTRANE_GARAGE_FIXTURES) / name);
}

// Covers the cases the format has to carry: a setup without an engine, a name outside ASCII, an
// engine with a rev limit and one without, fractional rpm, trailing zeros, and notes with quotes
// and a line break.
garage::Shared sampleShared()
{
    garage::Shared s;
    s.setups = {sample("Hall 4", 1), sample("Outdoor", 2), sample("Spare", 3)};
    s.setups[0].engine = ".21 bench";
    // The escape \x9C ends only because q is no hexadecimal digit. A word starting with a to f
    // would be swallowed into it.
    s.setups[1].engine = ".12 bench \xE2\x80\x9Cquoted\xE2\x80\x9D";
    s.engines = {sampleEngine(".21 bench", 1), sampleEngine(".12 bench \xE2\x80\x9Cquoted\xE2\x80\x9D", 2)};
    // The limit has to stay at or below the last point of the table, here 42000 rpm, or the parser
    // refuses the document.
    s.engines[0].revLimit = "39500";
    s.engines[1].unit = "W";
    s.engines[1].points = {{"12000", "150.000"}, {"25000.5", "420"}, {"31000", "640.25"}};
    s.engines[1].notes = "dyno\n\"second\" line";
    return s;
}

TEST(GarageShareEngines, AVersion1DocumentStillImports)
{
    // As the release before engines exported two setups.
    const std::string text = fixture("version1.json");
    // Makes sure the fixture really is of version 1; otherwise the rest would prove nothing about
    // the old format.
    ASSERT_NE(text.find("\"version\": 1,"), std::string::npos);
    const garage::Shared shared = garage::parseShared(text);
    ASSERT_EQ(shared.setups.size(), 2u);
    EXPECT_TRUE(shared.engines.empty());
    EXPECT_EQ(shared.setups[0].name, "Hall 4, final");
    EXPECT_EQ(shared.setups[0].engine, "");
    EXPECT_EQ(shared.setups[0].inputs[calc::indexOf(calc::Input::reartiresize)], 610);
    // Written again it is a document of this version holding the same.
    const std::string again = garage::exportShared(shared.setups, shared.engines);
    EXPECT_NE(again.find("\"version\": 2,"), std::string::npos);
    EXPECT_EQ(garage::parseShared(again), shared);
    // Version 1 knew nothing of engines: a document saying so is refused.
    std::string withEngine = text;
    // The member goes in front of the first "frontpulley" key, inside the first setup. The text
    // stays valid JSON, so the refusal is about the field and not the syntax.
    withEngine.insert(withEngine.find("\"frontpulley\""), "\"engine\": \"x\",\n      ");
    try {
        garage::parseShared(withEngine);
        // Reached only when the parser accepts the document. An exception of another type is not
        // caught below and fails the test as well.
        ADD_FAILURE() << "taken";
    } catch (const ShareError& e) {
        EXPECT_EQ(e.field(), "engine") << e.what();
        EXPECT_NE(std::string(e.what()).find("is not a setup field"), std::string::npos) << e.what();
    }
}

TEST(GarageShareEngines, AVersion2DocumentRoundTripsByteForByte)
{
    const garage::Shared shared = sampleShared();
    const std::string text = garage::exportShared(shared.setups, shared.engines);
    EXPECT_EQ(garage::parseShared(text), shared);
    // Exporting the same data twice has to give the same bytes, and so does exporting what was
    // parsed back.
    EXPECT_EQ(garage::exportShared(shared.setups, shared.engines), text);
    const garage::Shared back = garage::parseShared(text);
    EXPECT_EQ(garage::exportShared(back.setups, back.engines), text);
    // The texts are kept: trailing zeros, and numbers no double holds.
    EXPECT_NE(text.find("        [12000, 150.000],\n"), std::string::npos) << text;
    // Table numbers and limits are held as text but written without quotes. An engine that sets no
    // limit gets null.
    EXPECT_NE(text.find("\"rev_limit\": 39500,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"rev_limit\": null,"), std::string::npos) << text;
    EXPECT_NE(text.find("      \"engine\": \".21 bench\",\n"), std::string::npos) << text;
    // The document as committed, byte for byte, both ways.
    const std::string committed = fixture("version2.json");
    const garage::Shared read = garage::parseShared(committed);
    // This ties the writer to a stored document, so a change in spacing, member order or number
    // style shows here even when reader and writer still agree with each other.
    EXPECT_EQ(garage::exportShared(read.setups, read.engines), committed);
    // Without engines in the fixture the comparison would say nothing about how they are written.
    EXPECT_FALSE(read.engines.empty());
    // Exact decimals as JSON writes them: 3.1e4 rpm is 31000, 4.6E-1 is 0.46.
    std::string exponents = committed;
    // The text to replace has to be present, since an unchanged document would pass the comparison
    // below without testing exponents. The ASSERT leaves only this lambda, but the failure is
    // still recorded.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = exponents.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        exponents.replace(at, from.size(), to);
    };
    replace("[31000, 0.46]", "[3.1e4, 4.6E-1]");
    EXPECT_EQ(garage::parseShared(exponents), read);
}

TEST(GarageShareEngines, HostileEnginesAreRefusedNamingEngineAndField)
{
    // A valid name and unit; together with the valid table below they make an acceptable engine.
    // Cases add, drop or spoil one thing, so the error can be pinned to it.
    const std::string ok = R"("name": "E", "unit": "Nm")";
    const std::string points = R"("points": [[10000, 0.1], [20000, 0.2]])";
    const auto doc = [](const std::string& engines) {
        // The list of setups is empty, so a refusal has to come from the engines.
        return R"({"format": "veltrane-setups", "version": 2, "setups": [], "engines": )" + engines + "}";
    };
    const auto one = [&](const std::string& members) { return doc("[{" + members + "}]"); };
    struct Case {
        const char* what;
        std::string text;
        // Engines are counted from 1. Zero stands for an error in the list as a whole, and an
        // empty field for an engine that is not an object at all.
        std::size_t engine;
        const char* field;
        const char* says;
    };
    const Case cases[] = {
        {"engines not a list", doc("{}"), 0, "engines", "not a list"},
        {"an engine that is a text", doc("[\"E\"]"), 1, "", "engine 1 is a text, not an engine object"},
        {"no name", one(R"("unit": "Nm", )" + points), 1, "name", "is missing"},
        {"no table", one(ok), 1, "points", "is missing"},
        {"a field unknown", one(ok + ", " + points + R"(, "maker": "x")"), 1, "maker", "is not an engine field"},
        {"a field twice", one(ok + ", " + points + R"(, "unit": "Nm")"), 1, "unit", "is given twice"},
        {"points not a list", one(ok + R"(, "points": 7)"), 1, "points", "not a list"},
        {"a point of three", one(ok + R"(, "points": [[10000, 0.1, 3], [20000, 0.2]])"), 1, "points",
         "point 1: is a list of 3 values"},
        {"a point that is a text", one(ok + R"(, "points": [[10000, 0.1], "20000 0.2"])"), 1, "points",
         "point 2: is a text"},
        {"rpm as a text", one(ok + R"(, "points": [[10000, 0.1], ["20000", 0.2]])"), 1, "points",
         "point 2: is a text, not a number"},
        {"one point", one(ok + R"(, "points": [[10000, 0.1]])"), 1, "points", "the table has 1 point; it needs at least 2"},
        {"rpm repeated", one(ok + R"(, "points": [[10000, 0.1], [10000, 0.2]])"), 1, "points",
         "point 2: rpm 10000 repeats the point before it"},
        {"rpm falling", one(ok + R"(, "points": [[20000, 0.1], [1e4, 0.2]])"), 1, "points",
         "point 2: rpm 10000 is below the point before it"},
        {"a negative torque", one(ok + R"(, "points": [[10000, -0.1], [20000, 0.2]])"), 1, "points",
         "point 1: torque \"-0.1\" is negative"},
        {"a zero torque", one(ok + R"(, "points": [[10000, 0e5], [20000, 0.2]])"), 1, "points", "is zero"},
        {"a number past every table", one(ok + R"(, "points": [[10000, 1e999999999999], [20000, 0.2]])"), 1,
         "points", "out of range"},
        {"a number with too many digits", one(ok + R"(, "points": [[10000, 1e-60], [20000, 0.2]])"), 1, "points",
         "more digits than a table takes"},
        {"ten decimals", one(ok + R"(, "points": [[10000, 0.1234567891], [20000, 0.2]])"), 1, "points",
         "point 1: torque \"0.1234567891\" has more than 9 decimals"},
        {"a unit not known", one(R"("name": "E", "unit": "lbf-ft", )" + points), 1, "unit", "is none of Nm"},
        {"a rev limit as a text", one(ok + ", " + points + R"(, "rev_limit": "19000")"), 1, "rev_limit",
         "not a number"},
        {"a rev limit past the table", one(ok + ", " + points + R"(, "rev_limit": 39000)"), 1, "rev_limit",
         "lies above the last point"},
        {"a control character in the name", one(R"("name": "E\u009b", "unit": "Nm", )" + points),
         1, "name", "control character"},
        {"two engines of one name",
         doc("[{" + ok + ", " + points + "}, {" + ok + ", " + points + "}]"), 2, "name",
         "engine 2 \"E\", field \"name\" is the name of engine 1 too"},
        {"nested too deep", one(ok + R"(, "points": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])"),
         1, "points", "nested deeper"},
    };
    for (const Case& c : cases) {
        // Adds the case's description to any failure below, as all cases share the same checks.
        SCOPED_TRACE(c.what);
        try {
            garage::parseShared(c.text);
            ADD_FAILURE() << "taken";
        } catch (const ShareError& e) {
            EXPECT_EQ(e.engineNumber(), c.engine) << e.what();
            // Zero means that no setup is blamed, which keeps errors in engines apart from errors
            // in setups.
            EXPECT_EQ(e.setupNumber(), 0u) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_TRUE(garage::isUtf8(e.what()));
            // Messages can quote the document, so their length is bounded however long or deeply
            // nested the content is.
            EXPECT_LT(std::strlen(e.what()), 300u);
            // Control characters below 0x20, line breaks included, must not reach the message. The
            // cast is needed where char is signed: the UTF-8 byte 0xE2 would be -30 and fail the
            // comparison.
            for (const char ch : std::string_view(e.what()))
                EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
        }
    }
}

using GarageImportEngines = ScratchFolder;

// An engine the garage has under that name: the same engine is left as it
// is, another is refused whole unless asked to become its next revision.
TEST_F(GarageImportEngines, AnEngineOfATakenNameIsNeverOverwrittenSilently)
{
    garage::Garage g(file());
    const std::int64_t mine = g.createEngine(sampleEngine(".21 bench", 1));
    garage::Setup setup = sample("Hall 4", 1);
    setup.engine = ".21 bench";

    // The same engine, its numbers written otherwise: nothing new.
    garage::Engine same = sampleEngine(".21 bench", 1);
    // 0.120 equals 0.12 and 20000.0 equals 20000, so engines have to be compared by the value of
    // their numbers and not by their spelling. A comparison of texts would see another engine and
    // refuse the import.
    same.points[0].value = "0.120";
    same.points[1].rpm = "20000.0";
    g.importShared({setup}, {same});
    EXPECT_EQ(g.lastEngineRevision(mine), 1);
    EXPECT_EQ(g.load(*g.find("Hall 4")).setup.engine, ".21 bench");

    // Another table: refused, nothing imported.
    const garage::Engine other = sampleEngine(".21 bench", 2);
    // The second point is 0.22 here and 0.21 in the garage. The setup that comes along is
    // acceptable by itself, so its absence afterwards shows that the refusal covers the whole
    // import.
    const garage::GarageError e = errorOf([&] { g.importShared({sample("New", 2)}, {other}); });
    EXPECT_EQ(e.kind(), garage::GarageError::Kind::duplicateName);
    EXPECT_NE(std::string(e.what()).find("Engine \".21 bench\": an engine of that name is in the garage"),
              std::string::npos)
        << e.what();
    EXPECT_EQ(g.find("New"), std::nullopt);
    EXPECT_EQ(g.lastEngineRevision(mine), 1);
    // Asked for: its next revision, the one before kept.
    g.importShared({sample("New", 2)}, {other}, garage::ImportMode::addRevision);
    EXPECT_EQ(g.lastEngineRevision(mine), 2);
    // Without a revision number the newest is loaded; asking for 1 gives the table as first
    // created.
    EXPECT_EQ(g.loadEngine(mine).engine, other);
    EXPECT_EQ(g.loadEngine(mine, 1).engine, sampleEngine(".21 bench", 1));
    // A new engine is made; two of one name in an import are refused.
    g.importShared({}, {sampleEngine(".12 bench")});
    EXPECT_EQ(g.engines().size(), 2u);
    // The names clash within the import, not with the garage. Not even the first of the two may be
    // left behind, which the lookup after this checks.
    EXPECT_EQ(errorOf([&] { g.importShared({}, {sampleEngine("Twice", 1), sampleEngine("Twice", 2)}); }).kind(),
              garage::GarageError::Kind::duplicateName);
    EXPECT_EQ(g.findEngine("Twice"), std::nullopt);
}

// A document file that is no plain file is refused at once with its
// reason: a FIFO no one writes to is never waited on, a folder is named so.
using ShareFileKinds = ScratchFolder;
TEST_F(ShareFileKinds, AFolderOrAFifoNoOneWritesToIsRefusedAtOnce)
{
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that waits
    // would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    const struct {
        const char* file;
        // A part of the expected message. For the folder it is the system's own text for the error
        // EISDIR.
        const char* says;
    } cases[] = {
        {"fifo", "not valid JSON"},
        {"folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            garage::readSharedFile(dir / c.file, "unnamed");
            ADD_FAILURE() << "read";
        } catch (const garage::ShareError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace garagetest
