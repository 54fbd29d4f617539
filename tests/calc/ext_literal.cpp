/*
 * Turns the text of a literal into the nearest extended value with integer arithmetic, independent
 * of the compiler's long double. The operator chooses by the 0x prefix: hexadecimal digits are
 * gathered into an exact Dyadic and then rounded, while decimal text is rewritten without its
 * exponent and rounded by the exact model. Either way there is one rounding, to 64 bits. The
 * neighbour functions work on the bits alone.
 */
#include "ext_literal.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "exact_arith.h"

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "0xc.90fdaa22168c235p-2": the digits times 2^(exponent - 4 per hex decimal).
exact::Dyadic hexValue(std::string_view s)
{
    exact::Dyadic d;
    std::size_t i = 2;
    bool point = false;
    for (; i < s.size() && s[i] != 'p' && s[i] != 'P'; ++i) {
        if (s[i] == '.') {
            point = true;
            continue;
        }
        // Nat grows as needed, so no digit is lost before the rounding. For "0xc.9p-2" the
        // magnitude becomes 0xc9 = 201 and the exponent -4 - 2 = -6, giving 201 / 64 = 3.140625.
        d.mag = d.mag * exact::Nat(16) + exact::Nat(static_cast<std::uint64_t>(digitValue(s[i])));
        if (point)
            d.exp -= 4;
    }
    if (i < s.size())
        d.exp += std::stol(std::string(s.substr(i + 1)));
    return d;
}

// "1.5e-7": the decimal digits, the exponent moving the point.
exact::Dyadic decimalValue(std::string_view s)
{
    const std::size_t e = s.find_first_of("eE");
    std::string digits(s.substr(0, e));
    long exponent = e == std::string_view::npos ? 0 : std::stol(std::string(s.substr(e + 1)));
    std::size_t point = digits.find('.');
    if (point == std::string::npos)
        point = digits.size();
    else
        digits.erase(point, 1);
    // For "1.5e-7" the digits are "15" and this is 1 - 7 = -6, so six zeros go in front:
    // ".00000015". For "2e3" it is 4, and the digits are padded to "2000.".
    long at = static_cast<long>(point) + exponent; // where the point goes
    if (at < 0) {
        digits.insert(0, static_cast<std::size_t>(-at), '0');
        at = 0;
    }
    if (at > static_cast<long>(digits.size()))
        digits.append(static_cast<std::size_t>(at) - digits.size(), '0');
    digits.insert(static_cast<std::size_t>(at), ".");
    return exact::decimalRounded(digits, exact::kExtendedBits);
}

} // namespace

calc::ext operator""_ext(const char* literal)
{
    const std::string_view s(literal);
    if (s.starts_with("0x") || s.starts_with("0X"))
        return exact::toLongDouble(exact::roundTo(hexValue(s), exact::kExtendedBits));
    return exact::toLongDouble(decimalValue(s));
}

namespace extvalue {

calc::ext nextDown(calc::ext v)
{
    const std::uint64_t m = calc::significandOf(v);
    const std::uint16_t se = calc::signExponentOf(v);
    // At a power of two the value below has an all-ones significand and the next lower exponent; a
    // plain decrement would clear the top bit that a normal value needs.
    if (m == 0x8000000000000000)
        return calc::extFromBits(0xffffffffffffffff, static_cast<std::uint16_t>(se - 1));
    return calc::extFromBits(m - 1, se);
}

calc::ext nextUp(calc::ext v)
{
    const std::uint64_t m = calc::significandOf(v);
    const std::uint16_t se = calc::signExponentOf(v);
    // Adding one here would wrap the significand to 0, so the step goes to the next power of two.
    if (m == 0xffffffffffffffff)
        return calc::extFromBits(0x8000000000000000, static_cast<std::uint16_t>(se + 1));
    return calc::extFromBits(m + 1, se);
}

} // namespace extvalue
