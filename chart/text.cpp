/*
 * Cleans, measures and breaks chart texts from a table of glyph widths, without asking a font
 * engine. Text is walked one code point at a time by next, which moves an index on; advance turns
 * a code point into pixels, and textWidth and fittingPrefix add these up. wrapText builds lines on
 * top of them and passes its last line to withEllipsis when text is left over. Nothing is kept
 * between calls.
 */
#include "chart/text.h"

#include <algorithm>

#include "calc/utf8.h"
#include "chart/fontmetrics.h"

namespace chart {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kEllipsis = "\u2026";


// The code point at text[i], advancing i; invalid sequences (overlong,
// surrogates, beyond U+10FFFF, cut short) give U+FFFD for their first byte.
char32_t next(std::string_view text, std::size_t& i)
{
    char32_t c;
    // A result of 0 means an invalid sequence; stepping one byte even then is what lets the
    // callers' loops end.
    const std::size_t n = calc::utf8::decode(text, i, c);
    i += n ? n : 1;
    return n ? c : kReplacement;
}

// Tab and line feed count as controls too, so a cleaned text is a single line. U+FFFE and U+FFFF
// are here because XML 1.0 does not allow them.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF;
}

double advance(char32_t c, Font font)
{
    const FontMetrics& m = kDejaVuSans;
    // A binary search, so the table must be sorted by code point. It may stop at the next higher
    // entry, hence the equality test below.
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
    // i is the last boundary accepted, j the one being tried. The test i > 0 lets the first
    // character through even when it is too wide.
    double w = 0;
    std::size_t i = 0;
    while (i < word.size()) {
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
    // Can be negative in a very narrow width; then no text is kept and the ellipsis stands alone.
    const double room = width - textWidth(kEllipsis, font);
    std::string_view kept = line.substr(0, room > 0 ? fittingPrefix(line, font, room) : 0);
    // fittingPrefix returns one character even if it does not fit, so that case is dropped here.
    if (textWidth(kept, font) > room)
        kept = {};
    // Rather a whole word than part of one.
    const std::size_t space = kept.rfind(' ');
    // Applies only when the cut fell inside a word: "top speed" cut to "top sp" goes back to
    // "top". A first word without a space before the cut stays broken.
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
    // Only a first guess: an invalid byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = next(text, i);
        calc::utf8::append(out, isControl(c) ? kReplacement : c);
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

// Greedy: each pass adds a word to the open line, closes that line and leaves the word for the
// next pass, or breaks a word too wide for an empty line.
std::vector<std::string> wrapText(std::string_view text, Font font, double width, int maxLines)
{
    maxLines = std::max(1, maxLines);
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // Spaces are skipped here and single ones put back when words are joined, so runs of spaces
    // shrink to one.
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
        if (!line.empty()) { // the word starts the next line
            lines.push_back(line);
            line.clear();
        } else { // the word alone is too wide: break it
            // At least one character is taken, so i moves on. The rest of the word is then handled
            // like a new word.
            const std::size_t cut = fittingPrefix(word, font, width);
            lines.emplace_back(word.substr(0, cut));
            i += cut;
        }
        skipSpaces();
        if (static_cast<int>(lines.size()) == maxLines) {
            if (i < text.size())
                lines.back() = withEllipsis(lines.back(), font, width);
            return lines;
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

} // namespace chart
