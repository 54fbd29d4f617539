/*
 * Folds ASCII by arithmetic and other code points by binary search in an included table; the text
 * form decodes, folds and encodes one code point at a time.
 */
#include "casefold.h"

#include "calc/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace garage {
namespace {

struct Fold {
    char32_t from, to;
};

constexpr Fold kFolds[] = {
#include "casefold_table.inc"
};

// The binary search needs ascending order, so a misplaced entry stops the build.
static_assert(std::is_sorted(std::begin(kFolds), std::end(kFolds),
                             [](const Fold& a, const Fold& b) { return a.from < b.from; }));


} // namespace

char32_t foldCase(char32_t c) noexcept
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    const Fold* it = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                                      [](const Fold& f, char32_t v) { return f.from < v; });
    // The search stops at the first entry not below c, which may belong to a later code point.
    return it != std::end(kFolds) && it->from == c ? it->to : c;
}

std::string foldCase(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const std::size_t n = calc::utf8::decode(s, i, c);
        // Zero means no code point starts here: one byte is copied and decoding resumes at the
        // next.
        if (n == 0) {
            out += s[i++];
            continue;
        }
        if (c < 0x80)
            out += static_cast<char>(foldCase(c));
        else
            calc::utf8::append(out, foldCase(c));
        i += n;
    }
    return out;
}

} // namespace garage
