// Text measure in the charts' font, cleaning of hostile texts, and wrapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/text.h"

namespace {

using chart::Font;

// Advances of DejaVu Sans in its 2048 units per em, as the font file has them.
TEST(TextWidth, AdvancesOfTheFont)
{
    const Font regular{13, false}, bold{16, true};
    const std::vector<std::tuple<std::string, double, double>> cases{
        {"i", 569, 702},
        {"W", 2025, 2259},
        {" ", 651, 713},
        {"0", 1303, 1425},
        {"\u2212", 1716, 1716},
        {"\u00e9", 1260, 1389},
        {"M0i", 1767 + 1303 + 569, 2038 + 1425 + 702},
        {"", 0, 0},
        {"\U0001F600", 2048, 2048}, // not in the table: a whole em
        {"\u8ECA", 2048, 2048},
    };
    for (const auto& [text, r, b] : cases) {
        EXPECT_DOUBLE_EQ(chart::textWidth(text, regular), r / 2048 * 13) << text;
        EXPECT_DOUBLE_EQ(chart::textWidth(text, bold), b / 2048 * 16) << text;
    }
    EXPECT_NEAR(chart::ascent(regular) + chart::descent(regular), chart::lineHeight(regular), 1e-12);
    EXPECT_GT(chart::ascent(regular), 0.9 * 13);
    EXPECT_EQ(chart::fontFamily(), "DejaVu Sans");
}

TEST(CleanText, InvalidBytesAndControlsReplaced)
{
    const std::string r = "\uFFFD";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain 123", "plain 123"},
        {"Zo\u00eb \u2013 \u8ECA \U0001F600", "Zo\u00eb \u2013 \u8ECA \U0001F600"},
        {"a\nb\tc\x1b[31m", "a" + r + "b" + r + "c" + r + "[31m"},
        {"\x7f\u0085", r + r},
        {"\xff\xfe", r + r},
        {"\xc0\xaf", r + r},                 // overlong
        {"\xed\xa0\x80", r + r + r},         // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {"cut \xe2\x82", "cut " + r + r},
        {std::string("nul\0x", 5), "nul" + r + "x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(chart::cleanText(in), out) << in;
}

struct WrapCase {
    std::string text;
    double width;
    int maxLines;
    std::vector<std::string> lines;
};

TEST(WrapText, BreaksAtSpacesAndShortensWhatIsLeft)
{
    const Font f{13, false};
    const double word = chart::textWidth("word", f), space = chart::textWidth(" ", f);
    const std::string longWord(40, 'x');
    const std::vector<WrapCase> cases{
        {"", 100, 2, {""}},
        {"   ", 100, 2, {""}},
        {"word", word, 1, {"word"}},
        {"word word", 2 * word + space, 2, {"word word"}},
        {"word word", 2 * word + space - 0.01, 2, {"word", "word"}},
        {"  word   word  ", 2 * word + space, 2, {"word word"}},
        {"word word word", 2 * word + space, 2, {"word word", "word"}},
        {"word word word", 2 * word + space, 1, {"word\u2026"}}, // cut back to a whole word
        {"word word word word word", word, 3, {"word", "word", "wo\u2026"}},
        // A word wider than a line is broken between characters.
        {longWord, chart::textWidth(std::string(15, 'x'), f), 3,
         {std::string(15, 'x'), std::string(15, 'x'), std::string(10, 'x')}},
        {longWord, chart::textWidth(std::string(15, 'x'), f), 2,
         {std::string(15, 'x'), std::string(13, 'x') + "\u2026"}},
        // Not between the bytes of one character.
        {"\u00e9\u00e9\u00e9\u00e9", chart::textWidth("\u00e9\u00e9", f), 3, {"\u00e9\u00e9", "\u00e9\u00e9"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.width));
        EXPECT_EQ(chart::wrapText(c.text, f, c.width, c.maxLines), c.lines);
    }
}

// Whatever the text and width: no line is wider than the width, at most the
// lines asked for, and the words come back in order when nothing was cut.
TEST(WrapText, LinesFitTheWidth)
{
    const std::string setup = "Korvell T4 with frontpulley=80, innercrossover=5, outercrossover=80, "
                              "side_pulley_rear=5, mid_pulley_rear=80, pulley_rear=5, klokgear1=25, klokgear2=10, "
                              "bakgear1=35, bakgear2=60, reartiresize=85.0, fronttiresize=30.0, enginerpm=60000";
    for (const Font f : {Font{13, false}, Font{16, true}})
        for (double width : {40.0, 100.0, 330.0, 780.0})
            for (int most : {1, 2, 3, 50}) {
                const std::vector<std::string> lines = chart::wrapText(setup, f, width, most);
                ASSERT_LE(lines.size(), static_cast<std::size_t>(most));
                std::string joined;
                for (const std::string& line : lines) {
                    EXPECT_LE(chart::textWidth(line, f), width + 1e-9) << line;
                    EXPECT_FALSE(line.empty());
                    joined += (joined.empty() ? "" : " ") + line;
                }
                if (most == 50 && width >= 330) {
                    EXPECT_EQ(joined, setup);
                }
            }
}

} // namespace
