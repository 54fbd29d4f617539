#include "chart/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/labelplacement.h"
#include "chart/ticks.h"

namespace chart {

namespace {

const Font kTitleFont{16, true};
const Font kFont{13, false};
constexpr double kMargin = 10;    // picture edge to any text
constexpr double kGap = 6;        // between neighbouring blocks of text
constexpr double kTickLength = 5;
constexpr double kTickGap = 3;    // tick mark to its label
constexpr double kKeyLength = 24; // legend sample line
constexpr double kBandKeyWidth = 10; // a band's sample: a swatch
constexpr int kMostTicks = 8;
constexpr double kMarkerSpacing = 7; // closer points get no dots: they would merge into a blot

const char* const kGridColour = "#dddddd";
const char* const kInk = "#000000";
const char* const kLeaderColour = "#555555";

// A text line's box, for a baseline point, anchor and rotation.
Box boxOf(const Text& t)
{
    const double w = textWidth(t.text, t.font), a = ascent(t.font), d = descent(t.font);
    const double before = t.anchor == Anchor::start ? 0 : t.anchor == Anchor::middle ? w / 2 : w;
    const double after = w - before;
    switch (t.rotation) {
    case -90: // reads upwards: glyph tops to the left
        return {t.at.x - a, t.at.y - after, t.at.x + d, t.at.y + before};
    case 90: // reads downwards: glyph tops to the right
        return {t.at.x - d, t.at.y - before, t.at.x + a, t.at.y + after};
    default:
        return {t.at.x - before, t.at.y - a, t.at.x + after, t.at.y + d};
    }
}

Text makeText(std::string text, Point at, Anchor anchor, Font font, TextRole role, int rotation = 0)
{
    Text t{std::move(text), at, anchor, font, rotation, {}, role};
    t.box = boxOf(t);
    return t;
}

// Ticks and the span of one axis.
struct AxisTicks {
    std::vector<double> values;
    std::vector<std::string> texts;
    double from = 0, to = 1;
    double widest = 0; // widest label
};

AxisTicks axisTicks(const ChartAxis& axis, int mostTicks)
{
    const Ticks t = niceTicks(axis.minimum, axis.maximum, mostTicks, axis.whole, axis.mostDecimals);
    AxisTicks a;
    a.from = t.values.front(), a.to = t.values.back();
    const bool exact = axis.endsAtData && std::isfinite(axis.minimum) && std::isfinite(axis.maximum) &&
                       axis.maximum > axis.minimum;
    if (exact)
        a.from = axis.minimum, a.to = axis.maximum;
    const double slack = t.step * 1e-9;
    const std::vector<std::string> texts = tickTexts(t);
    for (std::size_t i = 0; i < t.values.size(); ++i) {
        const double v = t.values[i];
        if (exact && (v < a.from - slack || v > a.to + slack))
            continue;
        a.values.push_back(v);
        a.texts.push_back(texts[i]);
        a.widest = std::max(a.widest, textWidth(a.texts.back(), kFont));
    }
    return a;
}

// As many ticks as fit along length pixels, each label taking extent pixels
// (or its own width, for a horizontal axis) and a gap.
AxisTicks fittingTicks(const ChartAxis& axis, double length, bool horizontal)
{
    AxisTicks a;
    for (int most = kMostTicks; most >= 3; --most) {
        a = axisTicks(axis, most);
        if (a.values.size() < 2)
            return a;
        const double spacing = length * std::abs(a.values[1] - a.values[0]) / std::abs(a.to - a.from);
        const double needed = (horizontal ? a.widest : lineHeight(kFont)) + 2 * kGap;
        if (spacing >= needed)
            return a;
    }
    return a;
}

bool finite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The plot's edges.
struct Frame {
    double left = 0, right = 0, top = 0, bottom = 0;
};

struct LegendEntry {
    std::size_t series; // or the first band of its name
    bool band;
    std::string text;
    double x, row, baseline;
};

// What the plot's frame was settled with: the wrapped axis labels, the
// ticks and the legend's rows all depend on the frame's size.
struct Arrangement {
    Frame frame;
    std::vector<std::string> leftLines, rightLines, xLines;
    AxisTicks xt, lt, rt;
    std::vector<LegendEntry> legend;
};

// The title, at most three lines, on top; returns where it ends.
double layOutTitle(Scene& s)
{
    const std::vector<std::string> titleLines = wrapText(s.title, kTitleFont, s.width - 2 * kMargin, 3);
    double y = kMargin + ascent(kTitleFont);
    for (const std::string& line : titleLines) {
        s.texts.push_back(makeText(line, {s.width / 2, y}, Anchor::middle, kTitleFont, TextRole::title));
        y += lineHeight(kTitleFont);
    }
    return kMargin + lineHeight(kTitleFont) * static_cast<double>(titleLines.size());
}

// The value axes' labels and ticks along a plot this high, and the room they
// take beside it.
void fitValueAxes(const Chart& chart, const std::string& leftLabel, const std::string& rightLabel, double plotHeight,
                  double width, Arrangement& a)
{
    const double lh = lineHeight(kFont);
    Frame& f = a.frame;
    a.leftLines = wrapText(leftLabel, kFont, plotHeight, 2);
    a.lt = fittingTicks(chart.left, plotHeight, false);
    f.left = kMargin + lh * static_cast<double>(a.leftLines.size()) + kGap + a.lt.widest + kTickGap + kTickLength;
    f.right = width - kMargin;
    if (chart.right) {
        a.rightLines = wrapText(rightLabel, kFont, plotHeight, 2);
        a.rt = fittingTicks(*chart.right, plotHeight, false);
        f.right -= lh * static_cast<double>(a.rightLines.size()) + kGap + a.rt.widest + kTickGap + kTickLength;
    }
}

// The x ticks along the plot's width. The outer x tick labels are centred on
// their ticks: room for half the widest beyond each end of the axis.
void fitXAxis(const ChartAxis& axis, double width, Arrangement& a)
{
    Frame& f = a.frame;
    const double baseLeft = f.left, baseRight = f.right;
    double half = 0;
    for (int k = 0; k < 4; ++k) {
        f.left = std::max(baseLeft, kMargin + half);
        f.right = std::min(baseRight, width - kMargin - half);
        a.xt = fittingTicks(axis, std::max(1.0, f.right - f.left), true);
        if (a.xt.widest / 2 <= half)
            break;
        half = a.xt.widest / 2;
    }
    f.left = std::max(baseLeft, kMargin + half);
    f.right = std::min(baseRight, width - kMargin - half);
}

// The legend flows in rows from the plot's left edge, its last row at the
// picture's foot; returns the number of rows.
double flowLegend(const Chart& chart, double width, double height, Arrangement& a)
{
    const double lh = lineHeight(kFont), a13 = ascent(kFont);
    const Frame& f = a.frame;
    a.legend.clear();
    double lx = f.left, row = 0;
    const double rowWidth = width - kMargin - f.left;
    const auto add = [&](std::size_t i, bool band, const std::string& name) {
        const std::string text = wrapText(cleanText(name), kFont, rowWidth - kKeyLength - kGap, 1).front();
        const double w = kKeyLength + kGap + textWidth(text, kFont);
        if (lx > f.left && lx + w > width - kMargin)
            lx = f.left, ++row;
        a.legend.push_back({i, band, text, lx, row, 0});
        lx += w + 3 * kGap;
    };
    for (std::size_t i = 0; i < chart.series.size(); ++i)
        if (!chart.series[i].name.empty())
            add(i, false, chart.series[i].name);
    for (std::size_t i = 0; i < chart.bands.size(); ++i) {
        const std::string& name = chart.bands[i].name;
        bool first = !name.empty();
        for (std::size_t j = 0; first && j < i; ++j)
            first = chart.bands[j].name != name;
        if (first)
            add(i, true, name);
    }
    const double legendRows = a.legend.empty() ? 0 : row + 1;
    for (LegendEntry& e : a.legend)
        e.baseline = height - kMargin - (legendRows - e.row) * lh + a13;
    return legendRows;
}

// The plot's frame, below the title. The sides depend on the plot's height
// (axis labels wrap along it, tick counts follow it), the height on the width
// (the x label and the legend wrap across it): each pass takes the height
// from the one before, until it stays.
Arrangement arrange(const Chart& chart, double width, double height, double titleBottom)
{
    const double lh = lineHeight(kFont);
    const std::string xLabel = cleanText(chart.x.label), leftLabel = cleanText(chart.left.label);
    const std::string rightLabel = chart.right ? cleanText(chart.right->label) : std::string();
    Arrangement a;
    Frame& f = a.frame;
    // Half a tick label's height above the top tick.
    f = {0, width, titleBottom + kGap + lh / 2, height};
    for (int pass = 0; pass < 6; ++pass) {
        const double settled = f.bottom;
        const double plotHeight = std::max(1.0, f.bottom - f.top);
        fitValueAxes(chart, leftLabel, rightLabel, plotHeight, width, a);
        fitXAxis(chart.x, width, a);
        const double plotWidth = std::max(1.0, f.right - f.left);
        a.xLines = wrapText(xLabel, kFont, plotWidth, 2);
        const double legendRows = flowLegend(chart, width, height, a);
        double bottom = height - kMargin - legendRows * lh;
        if (legendRows > 0)
            bottom -= kGap;
        bottom -= static_cast<double>(a.xLines.size()) * lh + kGap;
        f.bottom = bottom - lh - kTickGap - kTickLength;
        if (f.bottom == settled)
            break;
    }
    return a;
}

// A text line's baseline below the line's centre.
double textMiddle()
{
    return (ascent(kFont) - descent(kFont)) / 2;
}

// Ticks, grid and tick labels.
void layOutTicks(Scene& s, const Arrangement& a)
{
    const Frame& f = a.frame;
    const double a13 = ascent(kFont), middle = textMiddle();
    const Stroke grid{kGridColour, 1, false}, ink{kInk, 1, false};
    for (std::size_t i = 0; i < a.xt.values.size(); ++i) {
        const double px = s.x(a.xt.values[i]);
        s.grid.push_back({{px, f.top}, {px, f.bottom}, grid});
        s.ticks.push_back({{px, f.bottom}, {px, f.bottom + kTickLength}, ink});
        s.texts.push_back(makeText(a.xt.texts[i], {px, f.bottom + kTickLength + kTickGap + a13}, Anchor::middle,
                                   kFont, TextRole::tickLabel));
    }
    for (std::size_t i = 0; i < a.lt.values.size(); ++i) {
        const double py = s.left(a.lt.values[i]);
        s.grid.push_back({{f.left, py}, {f.right, py}, grid});
        s.ticks.push_back({{f.left - kTickLength, py}, {f.left, py}, ink});
        s.texts.push_back(makeText(a.lt.texts[i], {f.left - kTickLength - kTickGap, py + middle}, Anchor::end, kFont,
                                   TextRole::tickLabel));
    }
    for (std::size_t i = 0; i < a.rt.values.size(); ++i) {
        const double py = (*s.right)(a.rt.values[i]);
        s.ticks.push_back({{f.right, py}, {f.right + kTickLength, py}, ink});
        s.texts.push_back(makeText(a.rt.texts[i], {f.right + kTickLength + kTickGap, py + middle}, Anchor::start,
                                   kFont, TextRole::tickLabel));
    }
}

// Axis labels: under the x tick labels, and turned beside the value axes.
void layOutAxisLabels(Scene& s, const Arrangement& a)
{
    const Frame& f = a.frame;
    const double lh = lineHeight(kFont), a13 = ascent(kFont);
    const double middleX = (f.left + f.right) / 2, middleY = (f.top + f.bottom) / 2;
    double y = f.bottom + kTickLength + kTickGap + lh + kGap + a13;
    for (const std::string& line : a.xLines) {
        s.texts.push_back(makeText(line, {middleX, y}, Anchor::middle, kFont, TextRole::axisLabel));
        y += lh;
    }
    double x = kMargin + a13;
    for (const std::string& line : a.leftLines) {
        s.texts.push_back(makeText(line, {x, middleY}, Anchor::middle, kFont, TextRole::axisLabel, -90));
        x += lh;
    }
    x = s.width - kMargin - a13;
    for (const std::string& line : a.rightLines) {
        s.texts.push_back(makeText(line, {x, middleY}, Anchor::middle, kFont, TextRole::axisLabel, 90));
        x -= lh;
    }
}

// The data: a path per series, and its dots where they stay apart.
void layOutSeries(Scene& s, const Chart& chart)
{
    for (const ChartSeries& series : chart.series) {
        const Scale& sy = series.rightAxis && s.right ? *s.right : s.left;
        Path p{{}, {series.colour, series.width, series.dashed}};
        for (const auto& [vx, vy] : series.points) {
            const Point q{s.x(vx), sy(vy)};
            if (finite(q))
                p.points.push_back(q);
        }
        double closest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < p.points.size(); ++i)
            closest = std::min(closest, std::hypot(p.points[i].x - p.points[i - 1].x, p.points[i].y - p.points[i - 1].y));
        if (series.markers && closest >= kMarkerSpacing)
            for (const Point& q : p.points)
                s.dots.push_back({q, 3, series.colour});
        s.paths.push_back(std::move(p));
    }
}

// The bands' stretches across the plot, cut to it.
void layOutBands(Scene& s, const Chart& chart)
{
    for (const ChartBand& b : chart.bands) {
        double from = s.x(b.from), to = s.x(b.to);
        if (!std::isfinite(from) || !std::isfinite(to))
            continue;
        if (from > to)
            std::swap(from, to);
        from = std::max(from, s.plot.left), to = std::min(to, s.plot.right);
        if (to > from)
            s.bands.push_back({{from, s.plot.top, to, s.plot.bottom}, b.colour, b.opacity});
    }
}

// Labels at points, wrapped to the plot's width and placed off the lines
// and each other (labelplacement.h); a label moved away from its point is
// tied to it by a thin line.
void layOutLabels(Scene& s, const Chart& chart)
{
    const double lh = lineHeight(kFont), a13 = ascent(kFont);
    const Box inside{s.plot.left + 2, s.plot.top + 2, s.plot.right - 2, s.plot.bottom - 2};
    LabelPlacer placer(inside, s.paths, lh);
    for (const ChartLabel& label : chart.labels) {
        const Scale& sy = label.rightAxis && s.right ? *s.right : s.left;
        const Point p{s.x(label.x), sy(label.y)};
        if (!finite(p))
            continue;
        const std::vector<std::string> lines =
            wrapText(cleanText(label.text), kFont, inside.right - inside.left - 2 * kGap, 2);
        double w = 0;
        for (const std::string& line : lines)
            w = std::max(w, textWidth(line, kFont));
        const double h = lh * static_cast<double>(lines.size());
        const Box best = placer.place(p, w, h, label.placement);
        if (const std::optional<Point> near = leaderEnd(p, best))
            s.leaders.push_back({p, *near, {kLeaderColour, 1, false}});
        s.backdrops.push_back({best.left - 2, best.top, best.right + 2, best.bottom});
        double baseline = best.top + a13;
        for (const std::string& line : lines) {
            s.texts.push_back(makeText(line, {best.left, baseline}, Anchor::start, kFont, TextRole::label));
            baseline += lh;
        }
    }
}

// The legend: a sample of each named series' line, and its name.
void layOutLegend(Scene& s, const Chart& chart, const std::vector<LegendEntry>& legend)
{
    const double middle = textMiddle();
    for (const LegendEntry& e : legend) {
        const double ky = e.baseline - middle;
        if (e.band) {
            const ChartBand& band = chart.bands[e.series];
            s.keys.push_back({{e.x, ky}, {e.x + kKeyLength, ky}, {band.colour, kBandKeyWidth, false, band.opacity}});
        } else {
            const ChartSeries& series = chart.series[e.series];
            s.keys.push_back({{e.x, ky}, {e.x + kKeyLength, ky}, {series.colour, series.width, series.dashed}});
        }
        s.texts.push_back(makeText(e.text, {e.x + kKeyLength + kGap, e.baseline}, Anchor::start, kFont, TextRole::legend));
    }
}

} // namespace

Scene layOut(const Chart& chart, double width, double height)
{
    Scene s;
    s.width = width, s.height = height;
    s.title = cleanText(chart.title);
    const double titleBottom = layOutTitle(s);
    const Arrangement a = arrange(chart, width, height, titleBottom);
    const Frame& f = a.frame;
    s.plot = {f.left, f.top, f.right, f.bottom};
    s.x = Scale{a.xt.from, a.xt.to, f.left, f.right};
    s.left = Scale{a.lt.from, a.lt.to, f.bottom, f.top};
    if (chart.right)
        s.right = Scale{a.rt.from, a.rt.to, f.bottom, f.top};
    layOutBands(s, chart);
    layOutTicks(s, a);
    layOutAxisLabels(s, a);
    layOutSeries(s, chart);
    layOutLabels(s, chart);
    layOutLegend(s, chart, a.legend);
    return s;
}

} // namespace chart
