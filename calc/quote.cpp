/*
 * Makes a piece of text fit for a one-line message by walking it one UTF-8 character at a time and
 * copying, escaping or cutting it off. Bytes that do not decode are shown in hex one by one, so
 * malformed input still gives readable output.
 */
#include "quote.h"

#include "utf8.h"

namespace calc {

namespace {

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
        // Tested only while text remains, so a value of exactly maxChars characters gets no
        // ellipsis.
        if (shown == maxChars) {
            out += "\xE2\x80\xA6"; // …
            break;
        }
        char32_t cp;
        const std::size_t n = utf8::decode(value, 0, cp);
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
        // An undecodable byte is dropped singly, so the loop moves on; an escape counts as one
        // character.
        value.remove_prefix(n == 0 ? 1 : n);
        ++shown;
    }
    return out + "\"";
}

} // namespace calc
