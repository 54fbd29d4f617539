// Reading, integer syntax and the written form, on stores built from bytes
// and on real files.

#include "app/settings/inifile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

using settings::IniFile;
using settings::parseInteger;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace fs = std::filesystem;

struct FileCase {
    const char* name;
    std::string before;           // file bytes as found
    std::int32_t read;            // Main/Model read with default 77
    std::string after;            // file bytes after writing Model=4
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

// The file is read, "Main"/"Model" is read, 4 is written, and the file is
// written back.
const FileCase fileCases[] = {
    {"HandEdited",
     "; written by hand\r\n[Main]\r\nModel = 2\r\n\r\n[Other]\r\na=b\r\n",
     2,
     "[Main]\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n"},
    {"SpacesAndTabsAroundNamesAndValues",
     "  [ Main ]  \n\t Model \t=\t 3 \t\n  key  =  some value  \n",
     3,
     "[Main]\r\nModel=4\r\nkey=some value\r\n\r\n"},
    {"LetterCaseOfFileKept",
     "[main]\nmodel=1\n",
     1,
     "[main]\r\nModel=4\r\n\r\n"},
    {"HexadecimalValue",
     "[Main]\nModel=0x2\n",
     2,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"DollarAllOnesIsMinusOne",
     "[Main]\nModel=$FFFFFFFF\n",
     -1,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"LettersGiveDefault",
     "[Main]\nModel=abc\n",
     77,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"DecimalPointGivesDefault",
     "[Main]\nModel=1.5\n",
     77,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"EmptyValueGivesDefault",
     "[Main]\nModel=\n",
     77,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"SecondEqualsBelongsToValue",
     "[Main]\nModel = 1 = 2\nk = a = b\n",
     77,
     "[Main]\r\nModel=4\r\nk=a = b\r\n\r\n"},
    {"TwoMainSectionsLastWins",
     "[Main]\nModel=1\n[Other]\nx=y\n[MAIN]\nModel=3\n",
     3,
     "[Main]\r\nModel=1\r\n\r\n[Other]\r\nx=y\r\n\r\n[MAIN]\r\nModel=4\r\n\r\n"},
    {"KeyTwiceInSectionLastWins",
     "[Main]\nModel=1\nother=5\nMODEL=2\nlast=6\n",
     2,
     "[Main]\r\nModel=1\r\nother=5\r\nModel=4\r\nlast=6\r\n\r\n"},
    {"LinesBeforeFirstSectionDropped",
     "Model=9\nstray words\n[Main]\nModel=1\n",
     1,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"LineWithoutEqualsKeptButIsNoKey",
     "[Main]\n  Model  \nJust some words \n",
     77,
     "[Main]\r\nModel\r\nJust some words\r\nModel=4\r\n\r\n"},
    {"LongerKeyIsNotTheKey",
     "[Main]\nModels=3\n",
     77,
     "[Main]\r\nModels=3\r\nModel=4\r\n\r\n"},
    {"CommentsAndEmptyLinesDropped",
     "[Main]\n\n   ; indented comment\n;Model=3\n\t\nModel=1\n",
     1,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"CarriageReturnsOnly",
     "[Main]\rModel=2\r[Other]\ra=b",
     2,
     "[Main]\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n"},
    {"LineFeedsOnlyWithoutFinalLineEnd",
     "[Other]\na=b\n[Main]\nModel=-3",
     -3,
     "[Other]\r\na=b\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"MixedLineEnds",
     "[Main]\n\rx=1\r\r\ny=2\n\nModel=5\r\n",
     5,
     "[Main]\r\nx=1\r\ny=2\r\nModel=4\r\n\r\n"},
    {"NulEndsTheText",
     "[Main]\nModel=5\0 7\n[Other]\na=b\n"s,
     5,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"ControlCharactersStripped",
     "\x01[Main]\x1f\n\x7fModel\x02=\x03 6\x04\x05\n"s,
     77,  // 0x7F is no control character to strip: "\x7fModel" is another key
     "[Main]\r\n\x7fModel=6\r\nModel=4\r\n\r\n"},
    {"BytesAbove127KeptAsTheyAre",
     "[Haupt\xe4]\nN\xe4me=\xff\xfe\n[Main]\nModel=1\xa0\n",
     77,
     "[Haupt\xe4]\r\nN\xe4me=\xff\xfe\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"MissingSectionAppendedAtEnd",
     "[Other]\na=b\n",
     77,
     "[Other]\r\na=b\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"NewKeyAppendedToItsSectionNotTheFile",
     "[Main]\nx=1\n[Other]\na=b\n",
     77,
     "[Main]\r\nx=1\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n"},
    {"UnclosedBracketIsAnOrdinaryLine",
     "[Main]\n[Other\nModel=1\n",
     1,
     "[Main]\r\n[Other\r\nModel=4\r\n\r\n"},
    {"EmptySectionNameAndEmptySection",
     "[]\n=1\n[Empty]\n[Main]\nModel=8\n",
     8,
     "[]\r\n=1\r\n\r\n[Empty]\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"EmptyFile", "", 77, "[Main]\r\nModel=4\r\n\r\n"},
};

class SettingsFile : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/veltrane-ini-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = (dir / "dravomet.ini").native();
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeBytes(const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string readBytes()
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
    std::string path;
};

TEST_P(SettingsFile, ReadWriteCycle)
{
    const FileCase& c = GetParam();
    writeBytes(c.before);

    IniFile store(path);
    EXPECT_EQ(store.readInteger("Main", "Model", 77), c.read);
    store.writeInteger("Main", "Model", 4);
    EXPECT_EQ(store.readInteger("MAIN", "model", 77), 4);
    store.updateFile();
    EXPECT_EQ(readBytes(), c.after);

    // What was written reads back to the same store.
    EXPECT_EQ(IniFile(path).text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFile, ::testing::ValuesIn(fileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, NoFileGivesEmptyStoreAndCreatesNothingUntilWritten)
{
    IniFile store(path);
    EXPECT_EQ(store.readInteger("Main", "Model", 0), 0);
    EXPECT_EQ(store.readInteger("Main", "Model", -5), -5);
    EXPECT_FALSE(fs::exists(path));

    store.writeInteger("Main", "Model", 0);
    EXPECT_FALSE(fs::exists(path));
    store.updateFile();
    EXPECT_EQ(readBytes(), "[Main]\r\nModel=0\r\n\r\n");
}

TEST_F(SettingsFile, LaterWritesReplaceTheWholeFile)
{
    writeBytes("[Main]\nModel=1\n");
    IniFile store(path);
    store.writeInteger("Main", "Model", 2);
    store.updateFile();
    // Changes by others meanwhile are overwritten.
    writeBytes("[Main]\nModel=1\n[Someone]\nelse=1\n");
    store.writeInteger("Main", "Model", 3);
    store.updateFile();
    EXPECT_EQ(readBytes(), "[Main]\r\nModel=3\r\n\r\n");
}

TEST(IniFileText, WrittenValuesAreDecimalAndReadBack)
{
    const std::int32_t values[] = {0, 7, -1, 4, INT_MAX, INT_MIN};
    const char* lines[] = {"Model=0", "Model=7", "Model=-1", "Model=4",
                           "Model=2147483647", "Model=-2147483648"};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        IniFile store = IniFile::fromText("", "");
        store.writeInteger("Main", "Model", values[i]);
        EXPECT_EQ(store.text(), "[Main]\r\n"s + lines[i] + "\r\n\r\n");
        EXPECT_EQ(store.readInteger("Main", "Model", 77), values[i]);
    }
}

TEST(IniFileText, SectionAndKeyNamesCompareIgnoringAsciiCaseOnly)
{
    IniFile store = IniFile::fromText("", "[M\xc4IN]\nK\xc9Y=1\n[Main]\nModel=2\n");
    EXPECT_EQ(store.readInteger("m\xc4in", "k\xc9y", 77), 1);
    EXPECT_EQ(store.readInteger("M\xe4IN", "K\xc9Y", 77), 77);
    EXPECT_EQ(store.readInteger("mAIN", "mODEL", 77), 2);
    EXPECT_EQ(store.readInteger("Main", "Mode", 77), 77);
    EXPECT_EQ(store.readInteger("Mai", "Model", 77), 77);
}

TEST(IniFileText, WriteUsesNamesExactlyAsPassed)
{
    IniFile store = IniFile::fromText("", "[main]\nMODEL=1\n");
    store.writeInteger("mAiN", "mOdEl", 2);
    store.writeInteger("New Section", "Some Key", -9);
    store.writeInteger("NEW SECTION", "some key", 3);
    EXPECT_EQ(store.text(), "[main]\r\nmOdEl=2\r\n\r\n[New Section]\r\nsome key=3\r\n\r\n");
}

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

const IntegerCase integerCases[] = {
    {"0", 0},
    {"7", 7},
    {"+7", 7},
    {"-7", -7},
    {"-0", 0},
    {"00012", 12},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"0x2", 2},
    {"0X2", 2},
    {"x1F", 31},
    {"X1f", 31},
    {"$4", 4},
    {"$ff", 255},
    {"$7FFFFFFF", INT_MAX},
    {"$80000000", INT_MIN},
    {"$FFFFFFFF", -1},
    {"0xffffffff", -1},
    {"$000000001", 1},
    {"$100000000", std::nullopt},
    {"-$1", -1},
    {"+$10", 16},
    {"-0x10", -16},
    {"-$FFFFFFFF", 1},
    {"-$80000000", INT_MIN},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-0x", std::nullopt},
    {"abc", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {" 7", std::nullopt},
    {"7 ", std::nullopt},
    {"\t7", std::nullopt},
    {"1 2", std::nullopt},
    {"12a", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"$-1", std::nullopt},
    {"0x-1", std::nullopt},
    {"$+1", std::nullopt},
    {"$0x1", std::nullopt},
    {"0x$1", std::nullopt},
    {"$g", std::nullopt},
    {"0b1", std::nullopt},
    {"#10", std::nullopt},
    {"h10", std::nullopt},
};

TEST(IniFileInteger, Syntax)
{
    for (const auto& c : integerCases) {
        SCOPED_TRACE("text \""s + c.text + "\"");
        EXPECT_EQ(parseInteger(c.text), c.value);

        // The store reads the same through a value it holds, except where
        // the reader has stripped spaces around it (shown below).
        const std::string_view t = c.text;
        const bool padded = !t.empty() && (t.front() <= ' ' || t.back() <= ' ');
        if (!padded) {
            IniFile store = IniFile::fromText("", "[Main]\nModel="s + c.text + "\n");
            EXPECT_EQ(store.readInteger("Main", "Model", 77), c.value.value_or(77));
        }
    }
}

TEST(IniFileInteger, ReaderStripsSpacesAroundTheValue)
{
    IniFile store = IniFile::fromText("", "[Main]\na= 7\nb=\t-$1 \nc=1 2\n");
    EXPECT_EQ(store.readInteger("Main", "a", 77), 7);
    EXPECT_EQ(store.readInteger("Main", "b", 77), -1);
    EXPECT_EQ(store.readInteger("Main", "c", 77), 77);
}

}  // namespace
