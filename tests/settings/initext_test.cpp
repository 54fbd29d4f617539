// The INI text alone: reading rules, integer syntax and the written form,
// with no file behind it.

#include "settings/initext.h"

#include "cases.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <optional>

namespace {

using settings::IniText;
using settings::parseInteger;
using settings_cases::FileCase;
using namespace std::string_literals;

// Checks the INI text in memory: what is read from it, how a write changes it and which strings
// count as integers. The cycle test takes its cases from the same table as the tests on real
// files, so both must give the same values and the same text. The other tests build a store from a
// literal, and 77 is the fallback that shows a key was not found or its value was refused.
class TextCycle : public ::testing::TestWithParam<FileCase> {};

TEST_P(TextCycle, ReadWriteWithoutFile)
{
    const FileCase& c = GetParam();
    IniText store(c.before);
    EXPECT_EQ(store.readInteger("Main", "Model", 77), c.read);
    store.writeInteger("Main", "Model", 4);
    EXPECT_EQ(store.readInteger("MAIN", "model", 77), 4);
    EXPECT_EQ(store.text(), c.after);
    // The written form is stable: parsing it and writing it again changes nothing.
    EXPECT_EQ(IniText(c.after).text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextCycle, ::testing::ValuesIn(settings_cases::fileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniText, WrittenValuesAreDecimalAndReadBack)
{
    // Paired by index with the lines below, so both arrays must keep the same order and length.
    // INT_MIN is the edge case, as its magnitude does not fit in a positive 32-bit integer.
    const std::int32_t values[] = {0, 7, -1, 4, INT_MAX, INT_MIN};
    const char* lines[] = {"Model=0", "Model=7", "Model=-1", "Model=4",
                           "Model=2147483647", "Model=-2147483648"};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        IniText store("");
        store.writeInteger("Main", "Model", values[i]);
        EXPECT_EQ(store.text(), "[Main]\r\n"s + lines[i] + "\r\n\r\n");
        EXPECT_EQ(store.readInteger("Main", "Model", 77), values[i]);
    }
}

TEST(IniText, SectionAndKeyNamesCompareIgnoringAsciiCaseOnly)
{
    IniText store("[M\xc4IN]\nK\xc9Y=1\n[Main]\nModel=2\n");
    EXPECT_EQ(store.readInteger("m\xc4in", "k\xc9y", 77), 1);
    // Bytes C4 and E4 differ by 20 hex, just as ASCII upper and lower case do, but bytes outside
    // ASCII are not folded, so the section is not found.
    EXPECT_EQ(store.readInteger("M\xe4IN", "K\xc9Y", 77), 77);
    EXPECT_EQ(store.readInteger("mAIN", "mODEL", 77), 2);
    // A name must match in full: "Mode" is only the beginning of "Model".
    EXPECT_EQ(store.readInteger("Main", "Mode", 77), 77);
    EXPECT_EQ(store.readInteger("Mai", "Model", 77), 77);
}

TEST(IniText, WriteUsesNamesExactlyAsPassed)
{
    IniText store("[main]\nMODEL=1\n");
    // An existing section keeps its header as it stands, while the key line takes the spelling of
    // the latest write: [main] stays and MODEL becomes mOdEl.
    store.writeInteger("mAiN", "mOdEl", 2);
    store.writeInteger("New Section", "Some Key", -9);
    store.writeInteger("NEW SECTION", "some key", 3);
    EXPECT_EQ(store.text(), "[main]\r\nmOdEl=2\r\n\r\n[New Section]\r\nsome key=3\r\n\r\n");
}

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// Decimal values must fit the signed range, but hexadecimal ones are taken as 32-bit patterns, so
// $FFFFFFFF is -1. A sign goes before the prefix and negates the result: -$FFFFFFFF gives 1, and
// -$80000000 wraps back to INT_MIN. Leading zeros do not count towards the width, so $000000001 is
// 1 while $100000000 is refused.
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

TEST(IniTextInteger, Syntax)
{
    for (const auto& c : integerCases) {
        SCOPED_TRACE("text \""s + c.text + "\"");
        EXPECT_EQ(parseInteger(c.text), c.value);

        // The store reads the same through a value it holds, except where
        // the reader has stripped spaces around it (shown below).
        const std::string_view t = c.text;
        // The empty check must come first, as front and back are undefined on an empty view.
        const bool padded = !t.empty() && (t.front() <= ' ' || t.back() <= ' ');
        if (!padded) {
            IniText store("[Main]\nModel="s + c.text + "\n");
            // No case in the table has the value 77, so reading 77 can only mean that the text was
            // refused.
            EXPECT_EQ(store.readInteger("Main", "Model", 77), c.value.value_or(77));
        }
    }
}

TEST(IniTextInteger, ReaderStripsSpacesAroundTheValue)
{
    // Stripping b leaves -$1, which reads as -1; the space inside c stays, so that value is
    // refused.
    IniText store("[Main]\na= 7\nb=\t-$1 \nc=1 2\n");
    EXPECT_EQ(store.readInteger("Main", "a", 77), 7);
    EXPECT_EQ(store.readInteger("Main", "b", 77), -1);
    EXPECT_EQ(store.readInteger("Main", "c", 77), 77);
}

}  // namespace
