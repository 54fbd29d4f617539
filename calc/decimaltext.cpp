/*
 * Writes a scaled whole number as decimal text, taking digits from the low end and then placing
 * the point and the sign.
 */
#include "decimaltext.h"

namespace calc {

std::string decimalText(__int128 units, int decimals, std::string_view point, std::string_view minus)
{
    const bool negative = units < 0;
    // Negated as unsigned, because the lowest __int128 has no positive signed counterpart.
    unsigned __int128 m = negative ? -static_cast<unsigned __int128>(units) : static_cast<unsigned __int128>(units);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (decimals > 0) {
        // One digit must precede the point: -5 with two decimals is padded from "5" to "005",
        // giving "-0.05".
        const std::size_t least = static_cast<std::size_t>(decimals) + 1;
        if (digits.size() < least)
            digits.insert(0, least - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), point);
    }
    return negative ? std::string(minus) + digits : digits;
}

} // namespace calc
