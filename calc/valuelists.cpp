/*
 * Turns typed text into whole numbers without passing through floating point. parseList splits at
 * commas and expands ranges, using wholeNumber for each end, while parseDecimal scales the digits
 * by powers of ten. Both return an error phrase, or an empty text on success. Use the output only
 * after an empty return, as parseList may have stored earlier items before it meets a bad one.
 */
#include "valuelists.h"

#include <algorithm>
#include <charconv>

#include "quote.h"

namespace calc {

namespace {

bool wholeNumber(std::string_view s, std::int64_t& v, bool& tooBig)
{
    const std::string_view digits = s.starts_with('-') ? s.substr(1) : s;
    // std::from_chars stops at the first character that is no digit, so "12x" would pass as 12
    // without this test.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Too many digits still make a whole number: parseList reports it as outside the range and
    // must not use v then.
    tooBig = ec == std::errc::result_out_of_range;
    return ec == std::errc() || tooBig;
}

} // namespace

std::string parseList(std::string_view text, const calc::Range& range, std::vector<std::int32_t>& values)
{
    values.clear();
    if (text.empty())
        return "is an empty list";
    const std::string rangeText = calc::rangeText(calc::InputKind::teeth, range);
    std::size_t at = 0;
    // After a trailing comma, as in "16,", at equals the size, so the loop runs once more and
    // refuses the empty item.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = text.substr(at, comma - at);
        at = comma + 1;
        // A range's dash follows a digit, so "-5" alone stays a number.
        const std::size_t dash = item.find('-', 1);
        std::int64_t from = 0, to = 0;
        bool fromBig = false, toBig = false;
        if (item.empty())
            return "has an empty item";
        if (dash == std::string_view::npos) {
            if (!wholeNumber(item, from, fromBig))
                return "has " + quoted(item) + ", not a whole number or a range like 15-19";
            to = from, toBig = fromBig;
        } else if (!wholeNumber(item.substr(0, dash), from, fromBig) ||
                   !wholeNumber(item.substr(dash + 1), to, toBig)) {
            return "has " + quoted(item) + ", not a whole number or a range like 15-19";
        }
        // Testing only the low end of from and the high end of to is enough, as from > to is
        // refused next. This also bounds the loop and the cast below.
        if (fromBig || toBig || from < range.minimum || to > range.maximum)
            return "has " + std::string(item) + ", outside " + rangeText;
        if (from > to)
            return "has the empty range " + std::string(item);
        for (std::int64_t v = from; v <= to; ++v)
            if (std::find(values.begin(), values.end(), v) == values.end())
                values.push_back(static_cast<std::int32_t>(v));
    }
    return {};
}

std::string parseDecimal(std::string_view s, int decimals, std::string_view localeSeparator, std::int64_t& scaled)
{
    const bool negative = s.starts_with('-');
    if (negative)
        s.remove_prefix(1);
    std::size_t point = s.find('.');
    std::size_t sepSize = 1;
    if (localeSeparator != "." && !localeSeparator.empty()) {
        // The earlier separator wins. With a comma locale "1,234.5" splits at the comma, and the
        // full stop left in the fraction makes it no number.
        const std::size_t alt = s.find(localeSeparator);
        if (alt < point)
            point = alt, sepSize = localeSeparator.size();
    }
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : s.substr(point + sepSize);
    auto digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || (point != std::string_view::npos && fraction.empty()))
        return "is not a number";
    // Twelve digits keep from_chars and the scaling within 64 bits for up to six decimals.
    if (whole.size() > 12)
        return "is out of range";
    if (fraction.size() > static_cast<std::size_t>(decimals))
        return decimals == 0 ? "is not a whole number"
                             : "has more than " + std::string(decimals == 1 ? "one decimal" : std::to_string(decimals) + " decimals");
    std::int64_t v = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), v);
    for (int i = 0; i < decimals; ++i)
        v = v * 10 + (static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] - '0' : 0);
    // The sign waits until here because the whole part of "-0.5" is 0 and cannot carry it.
    scaled = negative ? -v : v;
    return {};
}

} // namespace calc
