/*
 * Turns extended values into number text in two styles. The general style takes 18 digits from the
 * scientific writer, cuts them to 15 and picks plain or exponent notation; the fixed style splits
 * the value into integers and works in 128 bits, so it rounds once. The write forms fill a buffer
 * the caller has sized, add no terminating NUL and return the length; the string forms allocate
 * the worst case and shrink to that length.
 */
#include "numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace calc {
namespace {

char* put(char* p, std::string_view s)
{
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// Needs 20 bytes at p, the digit count of the largest 64-bit value.
char* putUnsigned(char* p, std::uint64_t v)
{
    return std::to_chars(p, p + 20, v).ptr;
}

// The digits of printf's output, skipping the radix character: setlocale()
// in the calling program may have made it a comma or a multi-byte string.
std::size_t collectDigits(const char* s, const char* stop, char* digits)
{
    std::size_t n = 0;
    for (; s != stop && *s != '\0'; ++s) {
        if (*s >= '0' && *s <= '9')
            digits[n++] = *s;
    }
    return n;
}

struct ExtendedBits {
    std::uint64_t significand; // explicit integer bit included
    int exponent;              // value = significand * 2^exponent
};

// Splits v without rounding. A biased exponent of 0 marks a subnormal, which has the scale of
// biased exponent 1. For 1.0 the significand is 2^63 and the exponent 16383 - 16383 - 63 = -63.
ExtendedBits bitsOf(ext v)
{
    const int biased = signExponentOf(v) & 0x7fff;
    return {significandOf(v), (biased == 0 ? 1 : biased) - 16383 - 63};
}

char* putNonFinite(char* p, ext v)
{
    // NaN goes first: it compares false with 0 and would otherwise come out as INF.
    if (isNan(v))
        return put(p, "NAN");
    return put(p, v < 0 ? "-INF" : "INF");
}

} // namespace

std::size_t writeGeneralText(char* out, ext v, std::string_view sep)
{
    char* p = out;
    if (!isFinite(v))
        return static_cast<std::size_t>(putNonFinite(p, v) - out);
    // Comes before the sign test, so negative zero gets no minus.
    if (v == 0) {
        *p++ = '0';
        return 1;
    }
    if (signBit(v)) {
        *p++ = '-';
        v = -v;
    }
    // A whole number below 1e15 passes both roundings unchanged.
    if (v < ext(1000000000000000)) {
        const std::uint64_t whole = toUint64(v);
        if (ext(whole) == v)
            return static_cast<std::size_t>(putUnsigned(p, whole) - out);
    }

    char buf[48];
    // 17 decimals after the leading digit make 18 significant digits.
    const auto len = static_cast<int>(writeScientificDigits(buf, sizeof buf, v, 17));
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(len)));
    char d[20];
    collectDigits(buf, e, d); // exactly 18
    int exp10 = 0;
    // from_chars takes a minus but no plus, so a plus is stepped over.
    std::from_chars(e + 1 + (e[1] == '+'), buf + len, exp10);

    // Cut to 15 digits; a carry out of the first digit moves the exponent.
    if (d[15] >= '5') {
        int i = 14;
        while (i >= 0 && d[i] == '9')
            d[i--] = '0';
        // All 15 digits were nines: 999999999999999.5 becomes the digit 1 with exponent 15,
        // written 1E15.
        if (i < 0) {
            d[0] = '1';
            ++exp10;
        } else {
            ++d[i];
        }
    }
    int n = 15;
    while (n > 1 && d[n - 1] == '0')
        --n;

    if (exp10 >= -4 && exp10 <= 14) {
        if (exp10 < 0) {
            *p++ = '0';
            p = put(p, sep);
            for (int z = -1; z > exp10; --z)
                *p++ = '0';
            p = put(p, {d, static_cast<std::size_t>(n)});
        } else {
            int intDigits = exp10 + 1;
            // Zeros trimmed above come back here: 99.9999999999999999 rounds to the single digit 1
            // with exponent 2 and is written 100.
            for (int i = 0; i < intDigits; ++i)
                *p++ = i < n ? d[i] : '0';
            if (n > intDigits) {
                p = put(p, sep);
                p = put(p, {d + intDigits, static_cast<std::size_t>(n - intDigits)});
            }
        }
    } else {
        *p++ = d[0];
        if (n > 1) {
            p = put(p, sep);
            p = put(p, {d + 1, static_cast<std::size_t>(n - 1)});
        }
        *p++ = 'E';
        p = std::to_chars(p, p + 8, exp10).ptr;
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t writeFixedText(char* out, ext v, int decimals)
{
    char* p = out;
    if (!isFinite(v))
        return static_cast<std::size_t>(putNonFinite(p, v) - out);
    if (decimals < 0 || decimals > kMaxFixedDecimals)
        decimals = decimals < 0 ? 0 : kMaxFixedDecimals;
    std::uint64_t unit = 1; // 10^decimals
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    auto putFraction = [&p, decimals](std::uint64_t fraction) {
        if (decimals == 0)
            return;
        *p++ = '.';
        // Filled from the right so that leading zeros survive: 5 with two decimals gives .05.
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    };
    const bool negative = signBit(v);
    const ExtendedBits b = bitsOf(v);
    if (b.significand == 0) {
        *p++ = '0';
        putFraction(0);
        return static_cast<std::size_t>(p - out);
    }

    if (b.exponent >= 0) {
        // A whole number: no rounding, only digits.
        if (negative)
            *p++ = '-';
        if (b.exponent == 0) {
            p = putUnsigned(p, b.significand);
        } else {
            // The value has outgrown 64 bits, so the library writes it and only its digits are
            // copied on.
            char buf[kFixedTwoTextMax];
            const std::size_t len = writeFixedDigits(buf, sizeof buf, absolute(v), 0);
            p += collectDigits(buf, buf + len, p);
        }
        putFraction(0);
        return static_cast<std::size_t>(p - out);
    }

    // |v| * 10^decimals = significand * 10^decimals / 2^shift exactly; round
    // the quotient, a remainder of exactly half going up (away from zero).
    // The product stays below 2^124 (10^18 < 2^60).
    const int shift = -b.exponent;
    // 0.125 with two decimals has significand 2^63 and shift 66, so scaled / 2^66 is 12.5: units
    // is 12, the rest is exactly half, and the text is 0.13.
    unsigned __int128 units = 0;
    if (shift < 125) { // beyond that, |v| * 10^decimals < 0.5
        const unsigned __int128 scaled = static_cast<unsigned __int128>(b.significand) * unit;
        units = scaled >> shift;
        const unsigned __int128 rest = scaled - (units << shift);
        if (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)))
            ++units;
    }
    // Tested after rounding: -0.001 with two decimals has units 0 and reads 0.00.
    if (negative && units != 0)
        *p++ = '-';
    // |v| < 2^63 here, so the whole part fits 64 bits.
    p = putUnsigned(p, static_cast<std::uint64_t>(units / unit));
    putFraction(static_cast<std::uint64_t>(units % unit));
    return static_cast<std::size_t>(p - out);
}

std::size_t writeFixedTwoText(char* out, ext v)
{
    return writeFixedText(out, v, 2);
}

std::string generalText(ext v, std::string_view decimalSeparator)
{
    std::string s(kGeneralTextMax + decimalSeparator.size(), '\0');
    s.resize(writeGeneralText(s.data(), v, decimalSeparator));
    return s;
}

std::string fixedText(ext v, int decimals)
{
    std::string s(kFixedTwoTextMax + kMaxFixedDecimals, '\0');
    s.resize(writeFixedText(s.data(), v, decimals));
    return s;
}

std::string fixedTwoText(ext v)
{
    std::string s(kFixedTwoTextMax, '\0');
    s.resize(writeFixedTwoText(s.data(), v));
    return s;
}

} // namespace calc
