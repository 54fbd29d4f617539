/*
 * Converts between UTF-8 bytes and code points. decode takes the sequence length from the lead
 * byte, gathers the payload bits and refuses malformed input with 0; valid walks a text by the
 * lengths decode returns. append does the reverse and checks nothing, so its caller must pass a
 * valid code point.
 */
#include "utf8.h"

namespace calc::utf8 {

std::size_t decode(std::string_view s, std::size_t i, char32_t& c) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // i must be below s.size(), as this byte is read before any length check.
    const unsigned char b = byte(i);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    std::size_t n = 0;
    char32_t least = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, c = b & 0x1F, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, c = b & 0x0F, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, c = b & 0x07, least = 0x10000;
    else
        return 0;
    if (n > s.size() - i)
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // E0 80 80 has the right shape but gives 0, below 0x800, so it is refused as overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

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

bool valid(std::string_view s) noexcept
{
    char32_t c;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = decode(s, i, c);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace calc::utf8
