#include "chart/svg.h"

#include "chart/ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace chart {

namespace {

constexpr double kWidth = 800, kHeight = 500;
constexpr double kTop = 50, kBottom = 380, kLeft = 80;

std::string xml(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Coordinates with two decimals, whatever the locale.
std::string num(double v, int decimals = 2)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    if (s == "-0" || s == "-0.00")
        s.erase(0, 1);
    return s;
}

struct Scale {
    double from, to, pixelFrom, pixelTo;
    double operator()(double v) const { return pixelFrom + (v - from) / (to - from) * (pixelTo - pixelFrom); }
};

} // namespace

std::string renderSvg(const Chart& chart)
{
    const double right = chart.right ? kWidth - 80 : kWidth - 30;
    const Ticks xt = niceTicks(chart.x.minimum, chart.x.maximum);
    const Ticks lt = niceTicks(chart.left.minimum, chart.left.maximum);
    const Scale sx{xt.values.front(), xt.values.back(), kLeft, right};
    const Scale sl{lt.values.front(), lt.values.back(), kBottom, kTop};
    Ticks rt;
    Scale sr = sl;
    if (chart.right) {
        rt = niceTicks(chart.right->minimum, chart.right->maximum);
        sr = Scale{rt.values.front(), rt.values.back(), kBottom, kTop};
    }

    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"800\" height=\"500\" "
                    "viewBox=\"0 0 800 500\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"13\">\n";
    s += "<title>" + xml(chart.title) + "</title>\n";
    s += "<rect x=\"0\" y=\"0\" width=\"800\" height=\"500\" fill=\"#ffffff\"/>\n";
    s += "<text x=\"400\" y=\"28\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">" + xml(chart.title) +
         "</text>\n";

    // Grid and ticks.
    s += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double v : xt.values)
        s += "<line x1=\"" + num(sx(v)) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(sx(v)) + "\" y2=\"" + num(kBottom) +
             "\"/>\n";
    for (double v : lt.values)
        s += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(sl(v)) + "\" x2=\"" + num(right) + "\" y2=\"" + num(sl(v)) +
             "\"/>\n";
    s += "</g>\n";
    s += "<g stroke=\"#000000\" stroke-width=\"1\" fill=\"none\">\n";
    s += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(right - kLeft) + "\" height=\"" +
         num(kBottom - kTop) + "\"/>\n";
    for (double v : xt.values)
        s += "<line x1=\"" + num(sx(v)) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(sx(v)) + "\" y2=\"" +
             num(kBottom + 5) + "\"/>\n";
    for (double v : lt.values)
        s += "<line x1=\"" + num(kLeft - 5) + "\" y1=\"" + num(sl(v)) + "\" x2=\"" + num(kLeft) + "\" y2=\"" +
             num(sl(v)) + "\"/>\n";
    for (double v : rt.values)
        s += "<line x1=\"" + num(right) + "\" y1=\"" + num(sr(v)) + "\" x2=\"" + num(right + 5) + "\" y2=\"" +
             num(sr(v)) + "\"/>\n";
    s += "</g>\n";
    s += "<g fill=\"#000000\">\n";
    for (double v : xt.values)
        s += "<text x=\"" + num(sx(v)) + "\" y=\"" + num(kBottom + 20) + "\" text-anchor=\"middle\">" +
             num(v, xt.decimals) + "</text>\n";
    for (double v : lt.values)
        s += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(sl(v) + 4) + "\" text-anchor=\"end\">" +
             num(v, lt.decimals) + "</text>\n";
    for (double v : rt.values)
        s += "<text x=\"" + num(right + 8) + "\" y=\"" + num(sr(v) + 4) + "\" text-anchor=\"start\">" +
             num(v, rt.decimals) + "</text>\n";
    s += "<text x=\"" + num((kLeft + right) / 2) + "\" y=\"" + num(kBottom + 42) + "\" text-anchor=\"middle\">" +
         xml(chart.x.label) + "</text>\n";
    s += "<text transform=\"translate(22 " + num((kTop + kBottom) / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
         xml(chart.left.label) + "</text>\n";
    if (chart.right)
        s += "<text transform=\"translate(" + num(kWidth - 18) + " " + num((kTop + kBottom) / 2) +
             ") rotate(90)\" text-anchor=\"middle\">" + xml(chart.right->label) + "</text>\n";
    s += "</g>\n";

    // The data, clipped to the plot area.
    s += "<defs><clipPath id=\"plot\"><rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" +
         num(right - kLeft) + "\" height=\"" + num(kBottom - kTop) + "\"/></clipPath></defs>\n";
    s += "<g clip-path=\"url(#plot)\" fill=\"none\" stroke-linejoin=\"round\">\n";
    for (const ChartSeries& line : chart.series) {
        const Scale& sy = line.rightAxis ? sr : sl;
        std::string points;
        for (const auto& [x, y] : line.points)
            points += (points.empty() ? "" : " ") + num(sx(x)) + "," + num(sy(y));
        s += "<polyline points=\"" + points + "\" stroke=\"" + line.colour + "\" stroke-width=\"" + num(line.width, 1) +
             "\"" + (line.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
        if (line.markers)
            for (const auto& [x, y] : line.points)
                s += "<circle cx=\"" + num(sx(x)) + "\" cy=\"" + num(sy(y)) + "\" r=\"3\" fill=\"" + line.colour +
                     "\" stroke=\"none\"/>\n";
    }
    s += "</g>\n";
    s += "<g fill=\"#000000\">\n";
    for (const ChartLabel& l : chart.labels) {
        const Scale& sy = l.rightAxis ? sr : sl;
        s += "<text x=\"" + num(sx(l.x) + l.dx) + "\" y=\"" + num(sy(l.y) + l.dy) + "\" text-anchor=\"" + l.anchor +
             "\">" + xml(l.text) + "</text>\n";
    }
    s += "</g>\n";

    // Legend: one row under the axis label.
    s += "<g>\n";
    double lx = kLeft;
    for (const ChartSeries& line : chart.series) {
        if (line.name.empty())
            continue;
        s += "<line x1=\"" + num(lx) + "\" y1=\"465\" x2=\"" + num(lx + 30) + "\" y2=\"465\" stroke=\"" + line.colour +
             "\" stroke-width=\"" + num(line.width, 1) + "\"" + (line.dashed ? " stroke-dasharray=\"6 4\"" : "") +
             "/>\n";
        s += "<text x=\"" + num(lx + 36) + "\" y=\"469\">" + xml(line.name) + "</text>\n";
        lx += 46 + 7.5 * static_cast<double>(line.name.size());
    }
    s += "</g>\n</svg>\n";
    return s;
}

} // namespace chart
