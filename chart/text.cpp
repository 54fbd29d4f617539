/*
 * Measures, cleans and wraps UTF-8 text using one built-in font table, so the results do not
 * depend on the fonts installed. All reading goes through next, which yields one code point at a
 * time and always moves forward; advance turns a code point into pixels, and textWidth and
 * fittingPrefix add these up. wrapText fills lines word by word and relies on fittingPrefix for
 * words that are too wide and on withEllipsis when text is left over.
 */
#include "chart/text.h"

#include <algorithm>

#include "chart/fontmetrics.h"

namespace chart {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kEllipsis = "\u2026";

// Expects a valid code point, as next delivers. U+2026, for example, takes the three-byte branch
// and becomes E2 80 A6.
void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at text[i], advancing i; invalid sequences (overlong,
// surrogates, beyond U+10FFFF, cut short) give U+FFFD for their first byte.
char32_t next(std::string_view text, std::size_t& i)
{
    // The index must be inside the text. Bytes that cannot start a sequence (80 to C1, F5 to FF)
    // leave length at 0.
    const auto b = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0, least = 0;
    if (b < 0x80)
        return ++i, b;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, c = b & 0x1F, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, c = b & 0x0F, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, c = b & 0x07, least = 0x10000;
    if (length == 0 || i + length > text.size())
        return ++i, kReplacement;
    for (int k = 1; k < length; ++k) {
        const auto t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80)
            return ++i, kReplacement;
        c = (c << 6) | (t & 0x3F);
    }
    // The range of the first byte does not rule out every overlong form: E0 80 80 decodes to 0,
    // below the least value 0x800 for three bytes, and is refused here.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return ++i, kReplacement;
    i += length;
    return c;
}

// Tabs and line breaks count as controls too, so cleaned text holds none. XML 1.0 does not admit
// U+FFFE, U+FFFF or most controls below 0x20.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF;
}

double advance(char32_t c, Font font)
{
    const FontMetrics& m = kDejaVuSans;
    // The binary search needs the table sorted by code point. A character missing from it counts
    // as a full em, that is, font.size pixels.
    const auto it = std::lower_bound(m.advances.begin(), m.advances.end(), c,
                                     [](const GlyphAdvance& g, char32_t v) { return g.codePoint < v; });
    const double units = it != m.advances.end() && it->codePoint == c ? (font.bold ? it->bold : it->regular)
                                                                       : m.unitsPerEm;
    return units / m.unitsPerEm * font.size;
}

// The longest prefix of word (ending on a character boundary) that fits width,
// at least one character so that every line makes progress.
std::size_t fittingPrefix(std::string_view word, Font font, double width)
{
    double w = 0;
    std::size_t i = 0;
    while (i < word.size()) {
        // A second index reads ahead, so the character that overflows is not part of the result.
        // With characters 7 wide and a width of 20, the sums 7, 14, 21 give a prefix of two.
        std::size_t j = i;
        w += advance(next(word, j), font);
        if (w > width && i > 0)
            break;
        i = j;
    }
    return i;
}

// line with an ellipsis after it, cut back until both fit.
std::string withEllipsis(std::string_view line, Font font, double width)
{
    const double room = width - textWidth(kEllipsis, font);
    std::string_view kept = line.substr(0, room > 0 ? fittingPrefix(line, font, room) : 0);
    // fittingPrefix returns one character even if it is too wide; here that one is dropped,
    // leaving the ellipsis alone.
    if (textWidth(kept, font) > room)
        kept = {};
    // Rather a whole word than part of one.
    const std::size_t space = kept.rfind(' ');
    // Applies when the cut fell inside a word: "rear drive" cut to "rear dri" goes back to "rear".
    // A single long word has no space to go back to and stays cut.
    if (kept.size() < line.size() && line[kept.size()] != ' ' && space != std::string_view::npos && space > 0)
        kept = kept.substr(0, space);
    while (!kept.empty() && kept.back() == ' ')
        kept.remove_suffix(1);
    return std::string(kept) + std::string(kEllipsis);
}

} // namespace

std::string_view fontFamily()
{
    return kDejaVuSans.family;
}

std::string cleanText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = next(text, i);
        append(out, isControl(c) ? kReplacement : c);
    }
    return out;
}

double textWidth(std::string_view text, Font font)
{
    double w = 0;
    for (std::size_t i = 0; i < text.size();)
        w += advance(next(text, i), font);
    return w;
}

double ascent(Font font)
{
    return static_cast<double>(kDejaVuSans.ascent) / kDejaVuSans.unitsPerEm * font.size;
}

double descent(Font font)
{
    return static_cast<double>(kDejaVuSans.descent) / kDejaVuSans.unitsPerEm * font.size;
}

double lineHeight(Font font)
{
    return ascent(font) + descent(font);
}

// Greedy wrapping at spaces, with runs of spaces collapsed to one between words. The result has at
// least one line, empty for empty text, and at most maxLines.
std::vector<std::string> wrapText(std::string_view text, Font font, double width, int maxLines)
{
    maxLines = std::max(1, maxLines);
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    skipSpaces();
    while (i < text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const std::string_view word = text.substr(i, end - i);
        const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (textWidth(joined, font) <= width) {
            line = joined;
            i = end;
            skipSpaces();
            continue;
        }
        // The index stays on the word, so the next pass tries it again with an empty line.
        if (!line.empty()) { // the word starts the next line
            lines.push_back(line);
            line.clear();
        } else { // the word alone is too wide: break it
            // What remains after the cut is treated as a new word in the next pass; the cut is at
            // least one character, so the loop ends.
            const std::size_t cut = fittingPrefix(word, font, width);
            lines.emplace_back(word.substr(0, cut));
            i += cut;
        }
        // Skipping spaces first means that trailing spaces do not count as leftover text and bring
        // no ellipsis.
        skipSpaces();
        if (static_cast<int>(lines.size()) == maxLines) {
            if (i < text.size())
                lines.back() = withEllipsis(lines.back(), font, width);
            return lines;
        }
    }
    // Fewer than maxLines lines are stored at this point, so the pending one still fits the limit.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

} // namespace chart
