/*
 * Turns an option's whole-number settings into words a person can read. allowedText builds the
 * range sentence and passes both ends through optionValueText, so bounds are written the same way
 * as a single value.
 */
#include "requestoption.h"

#include <cstdlib>

namespace calc {

std::string optionValueText(const RequestOption& o, std::int32_t value)
{
    std::int64_t scale = 1;
    for (int i = 0; i < o.decimals; ++i)
        scale *= 10;
    const std::int64_t v = value;
    // Adding scale keeps leading zeros: 605 with two decimals gives 5 + 100 = 105, and without its
    // first digit "05", so the result is "6.05".
    std::string digits = std::to_string(std::llabs(v) % scale + scale).substr(1);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return std::string(v < 0 ? "-" : "") + std::to_string(std::llabs(v) / scale) + (digits.empty() ? "" : "." + digits);
}

std::string allowedText(const RequestOption& o)
{
    static constexpr std::string_view kCounts[] = {"",
                                                   "one decimal",
                                                   "two decimals",
                                                   "three decimals",
                                                   "four decimals",
                                                   "five decimals",
                                                   "six decimals",
                                                   "seven decimals",
                                                   "eight decimals",
                                                   "nine decimals"};
    std::string text = optionValueText(o, o.minimum) + " to " + optionValueText(o, o.maximum);
    if (!o.unit.empty())
        text += " " + std::string(o.unit);
    // The index needs decimals within 0 to 9, the range kCounts covers.
    if (o.decimals > 0)
        text += " with at most " + std::string(kCounts[o.decimals]);
    return text + std::string(o.note);
}

} // namespace calc
