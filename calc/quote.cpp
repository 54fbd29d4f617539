/*
 * Turns arbitrary bytes into a double-quoted string for messages. quoted walks the value from the
 * front, asks utf8Length whether a whole valid character starts there, then copies or escapes it
 * and drops it from the view. An invalid byte is dropped alone, so decoding resumes at the very
 * next one.
 */
#include "quote.h"

namespace calc {

namespace {

// Length of the valid UTF-8 sequence at s[0], or 0.
std::size_t utf8Length(std::string_view s)
{
    // s must not be empty; the loop in quoted guarantees that.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b0 < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms, so two-byte sequences need no overlong test
    // further down.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, cp = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, cp = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, cp = b0 & 0x07;
    else
        return 0;
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 80 A6 gives 2, then 0x80, then 0x2026.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void appendHex(std::string& out, unsigned char b)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
}

} // namespace

std::string quoted(std::string_view value, std::size_t maxChars)
{
    std::string out = "\"";
    std::size_t shown = 0;
    while (!value.empty()) {
        // Tested only while input remains, so a value of exactly maxChars characters gets no
        // ellipsis. An escape counts as one character, however long its text.
        if (shown == maxChars) {
            out += "\xE2\x80\xA6"; // …
            break;
        }
        const std::size_t n = utf8Length(value);
        const auto b = static_cast<unsigned char>(value[0]);
        if (n == 0 || b == 0x7F) {
            appendHex(out, b);
        } else if (n > 1) {
            // C1 controls (U+0080 to U+009F) are escaped byte by byte.
            if (n == 2 && b == 0xC2 && static_cast<unsigned char>(value[1]) < 0xA0) {
                appendHex(out, b);
                appendHex(out, static_cast<unsigned char>(value[1]));
            } else {
                out.append(value.substr(0, n));
            }
        } else if (b == 0) {
            out += "\\0";
        } else if (b < 0x20) {
            appendHex(out, b);
        } else if (b == '\\' || b == '"') {
            out += '\\';
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(b);
        }
        value.remove_prefix(n == 0 ? 1 : n);
        ++shown;
    }
    return out + "\"";
}

} // namespace calc
