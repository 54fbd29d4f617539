/*
 * Chooses axis ticks at 1, 2 or 5 times a power of ten and writes figures as label text. niceTicks
 * comes first: tickTexts reads its step and decimals to format an axis's labels alike, one value
 * at a time through tickText. rpmText stands apart, grouping thousands with commas.
 */
#include "chart/ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "calc/numfmt.h"
#include "calc/sheet.h"

namespace chart {

// Takes the smallest step whose ticks enclose the range within the limit. For 0 to 105 with 8
// ticks, raw is 15; step 10 needs 12 ticks, step 20 needs 7, so the ticks run from 0 to 120.
Ticks niceTicks(double minimum, double maximum, int mostTicks, bool whole, int mostDecimals)
{
    mostTicks = std::clamp(mostTicks, 3, 1000); // a range across zero needs three
    // Two finite ends can lie so far apart that their difference overflows, hence the third test.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(maximum - minimum))
        minimum = 0, maximum = 1;
    // An empty or reversed range grows upwards from minimum: 5 to 5 becomes 5 to 6. For large
    // values a millionth is added instead, as adding 1 could vanish in rounding.
    if (!(maximum > minimum)) {
        maximum = minimum + std::max(1.0, std::abs(minimum) * 1e-6);
        if (!(maximum > minimum))
            minimum = 0, maximum = 1;
    }
    const double raw = (maximum - minimum) / (mostTicks - 1);
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    Ticks t;
    // The first candidate is close to raw; at most a few are too dense.
    for (;; ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (const double m : {1.0, 2.0, 5.0}) {
            const double step = m * power;
            // A negative mostDecimals sets no limit; otherwise steps needing more decimals are
            // passed over until the exponent has risen enough.
            if ((whole && step < 1) || (mostDecimals >= 0 && -exponent > mostDecimals))
                continue;
            // The 1e-9 lets a quotient like 2.9999999999 count as 3, so rounding does not add a
            // spare tick.
            const double first = std::floor(minimum / step + 1e-9);
            // Two ticks at least, where the range is within rounding of a step.
            const double last = std::max(first + 1, std::ceil(maximum / step - 1e-9));
            if (last - first + 1 > mostTicks)
                continue;
            t.step = step;
            t.decimals = std::max(0, -exponent);
            // Multiplying afresh keeps rounding errors from piling up as repeated addition would.
            for (double k = first; k <= last; ++k)
                t.values.push_back(k * step);
            return t;
        }
    }
}

namespace {

// "−" for the rounded figure's "-".
std::string withMinus(std::string s)
{
    return s.starts_with('-') ? "\u2212" + s.substr(1) : s;
}

} // namespace

std::string tickText(double value, int decimals)
{
    if (std::isfinite(value) && decimals >= 0 && decimals <= calc::kMaxFixedDecimals)
        return withMinus(calc::fixedText(value, decimals));
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) // too many digits for a label anyway
        r = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific, 3);
    std::string s(buf, r.ptr);
    const bool zero = s.find_first_not_of("0.") == std::string::npos;
    return value < 0 && !zero ? "\u2212" + s : s;
}

std::string figureText(const calc::Rational& value, int decimals)
{
    return withMinus(calc::roundedText(value, decimals));
}

namespace {

std::string superscript(int n)
{
    static const char* const digits[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                         "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    std::string s = n < 0 ? "\u207B" : "";
    std::string d;
    // Digits come lowest first, so each goes in front. The d.empty() test gives 0 its one digit.
    for (int m = std::abs(n); d.empty() || m > 0; m /= 10)
        d.insert(0, digits[m % 10]);
    return s + d;
}

} // namespace

std::vector<std::string> tickTexts(const Ticks& ticks)
{
    std::vector<std::string> texts;
    bool fits = true;
    double largest = 0;
    for (double v : ticks.values) {
        texts.push_back(tickText(v, ticks.decimals));
        // Counts bytes, so a minus sign takes three of the twelve. One label too long switches the
        // whole axis to powers of ten.
        fits = fits && texts.back().size() <= 12;
        largest = std::max(largest, std::abs(v));
    }
    if (fits || !(largest > 0))
        return texts;
    const int exponent = static_cast<int>(std::floor(std::log10(largest)));
    // Enough decimals to tell neighbours apart: largest 1e13 with step 2e12 gives 13 - 12 = 1, so
    // 8e12 reads 0.8×10¹³.
    const int decimals = std::clamp(exponent - static_cast<int>(std::floor(std::log10(ticks.step))), 0, 6);
    const double power = std::pow(10.0, exponent);
    texts.clear();
    for (double v : ticks.values) {
        const std::string mantissa = tickText(v / power, decimals);
        const bool zero = mantissa.find_first_not_of("0.") == std::string::npos;
        texts.push_back(zero ? "0" : mantissa + "\u00D710" + superscript(exponent));
    }
    return texts;
}

std::string rpmText(const calc::Rational& rpm)
{
    std::string s = calc::roundedText(rpm, calc::kRpmDecimals);
    const std::size_t sign = !s.empty() && s.front() == '-' ? 1 : 0;
    // Groups from the right: 12500 becomes 12,500. Counting from the sign keeps -500 from gaining
    // a comma after it. This works only on a figure without decimals.
    for (std::size_t i = s.size(); i > sign + 3; i -= 3)
        s.insert(i - 3, 1, ',');
    return s;
}

} // namespace chart
