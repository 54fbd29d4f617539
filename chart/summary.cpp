/*
 * Turns a chart into a few sentences: the axis labels first, then the first and last point of each
 * series, then the label texts. Each figure goes through valueOn, which takes the unit out of the
 * axis label and puts it behind the shortened number. Labels and names pass through cleanText
 * before they are joined, so malformed bytes in them become U+FFFD.
 */
#include "chart/summary.h"

#include <cctype>

#include "chart/text.h"
#include "chart/ticks.h"

namespace chart {

namespace {

// "km/h" from "Road speed (km/h)", "%" from "Drive difference (%, positive:
// more rear drive)"; empty without parentheses.
std::string unitOf(const std::string& label)
{
    // The last opening parenthesis counts, so "Gain (rear) (dB)" gives "dB".
    const auto open = label.rfind('(');
    if (open == std::string::npos)
        return {};
    const auto end = label.find_first_of(",)", open);
    return end == std::string::npos ? std::string() : label.substr(open + 1, end - open - 1);
}

// Two decimals at most, trailing zeros dropped: "78.29", "40000", "−1.5".
std::string figure(double v)
{
    std::string s = tickText(v, 2);
    // Zeros are dropped only behind a decimal point: "78.50" becomes "78.5" and "78.00" becomes
    // "78", while "40000" keeps its zeros.
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

// "40000 rpm", or "wear step 3" for an axis without a unit.
std::string valueOn(const ChartAxis& axis, double v)
{
    const std::string label = cleanText(axis.label), unit = unitOf(label);
    if (!unit.empty())
        return figure(v) + " " + unit;
    std::string name = label;
    if (!name.empty())
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name.empty() ? figure(v) : name + " " + figure(v);
}

} // namespace

std::string summary(const Chart& chart)
{
    if (chart.series.empty() && chart.labels.empty())
        return "No data.";
    std::string s = cleanText(chart.left.label);
    if (chart.right)
        s += " and " + cleanText(chart.right->label);
    s += " against " + cleanText(chart.x.label) + ".";
    for (const ChartSeries& series : chart.series) {
        // A series marked for the right axis is read on the left one when the chart has no right
        // axis, so the empty optional is never dereferenced.
        const ChartAxis& y = series.rightAxis && chart.right ? *chart.right : chart.left;
        std::string name = series.name.empty() ? std::string("A line") : cleanText(series.name);
        // cleanText gives at least one byte for a non-empty name, so name[0] exists. The cast
        // keeps bytes from 0x80 up within the range toupper accepts.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        s += " " + name + ": ";
        const auto at = [&](const std::pair<double, double>& p) {
            return valueOn(y, p.second) + " at " + valueOn(chart.x, p.first);
        };
        if (series.points.empty())
            s += "no points.";
        else if (series.points.size() == 1)
            s += at(series.points.front()) + ".";
        else
            s += "from " + at(series.points.front()) + " to " + at(series.points.back()) + ".";
    }
    if (!chart.labels.empty()) {
        s += " Labels: ";
        for (std::size_t i = 0; i < chart.labels.size(); ++i)
            s += (i ? "; " : "") + cleanText(chart.labels[i].text);
        s += ".";
    }
    return s;
}

} // namespace chart
