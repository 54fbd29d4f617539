#include "chart/layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "chart/ticks.h"

namespace chart {

namespace {

const Font kTitleFont{16, true};
const Font kFont{13, false};
constexpr double kMargin = 10;    // picture edge to any text
constexpr double kGap = 6;        // between neighbouring blocks of text
constexpr double kTickLength = 5;
constexpr double kTickGap = 3;    // tick mark to its label
constexpr double kLabelOffset = 7; // data point to its label's corner
constexpr double kKeyLength = 24; // legend sample line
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
    const Ticks t = niceTicks(axis.minimum, axis.maximum, mostTicks, axis.whole);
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

// Does the segment a-b pass through the box? (Liang-Barsky clipping.)
bool crosses(Point a, Point b, const Box& box)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const std::array<std::pair<double, double>, 4> edges{
        {{-dx, a.x - box.left}, {dx, box.right - a.x}, {-dy, a.y - box.top}, {dy, box.bottom - a.y}}};
    for (const auto& [p, q] : edges) {
        if (p == 0) {
            if (q < 0)
                return false;
            continue;
        }
        const double r = q / p;
        if (p < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}

bool finite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The plot's edges.
struct Frame {
    double left = 0, right = 0, top = 0, bottom = 0;
};

} // namespace

Scene layOut(const Chart& chart, double width, double height)
{
    Scene s;
    s.width = width, s.height = height;
    s.title = cleanText(chart.title);

    const double lh = lineHeight(kFont), a13 = ascent(kFont);

    // The title, at most three lines, on top.
    const std::vector<std::string> titleLines = wrapText(s.title, kTitleFont, width - 2 * kMargin, 3);
    double y = kMargin + ascent(kTitleFont);
    for (const std::string& line : titleLines) {
        s.texts.push_back(makeText(line, {width / 2, y}, Anchor::middle, kTitleFont, TextRole::title));
        y += lineHeight(kTitleFont);
    }
    const double titleBottom = kMargin + lineHeight(kTitleFont) * static_cast<double>(titleLines.size());

    const std::string xLabel = cleanText(chart.x.label), leftLabel = cleanText(chart.left.label);
    const std::string rightLabel = chart.right ? cleanText(chart.right->label) : std::string();
    struct LegendEntry {
        std::size_t series;
        std::string text;
        double x, row, baseline;
    };

    // Half a tick label's height above the top tick.
    Frame f{0, width, titleBottom + kGap + lh / 2, height};
    std::vector<std::string> leftLines, rightLines, xLines;
    AxisTicks xt, lt, rt;
    std::vector<LegendEntry> legend;
    // The sides depend on the plot's height (axis labels wrap along it, tick
    // counts follow it), the height on the width (the x label and the legend
    // wrap across it): each pass takes the height from the one before, until
    // it stays.
    for (int pass = 0; pass < 6; ++pass) {
        const double settled = f.bottom;
        const double plotHeight = std::max(1.0, f.bottom - f.top);
        leftLines = wrapText(leftLabel, kFont, plotHeight, 2);
        lt = fittingTicks(chart.left, plotHeight, false);
        f.left = kMargin + lh * static_cast<double>(leftLines.size()) + kGap + lt.widest + kTickGap + kTickLength;
        f.right = width - kMargin;
        if (chart.right) {
            rightLines = wrapText(rightLabel, kFont, plotHeight, 2);
            rt = fittingTicks(*chart.right, plotHeight, false);
            f.right -= lh * static_cast<double>(rightLines.size()) + kGap + rt.widest + kTickGap + kTickLength;
        }
        // The outer x tick labels are centred on their ticks: room for half
        // the widest beyond each end of the axis.
        const double baseLeft = f.left, baseRight = f.right;
        double half = 0;
        for (int k = 0; k < 4; ++k) {
            f.left = std::max(baseLeft, kMargin + half);
            f.right = std::min(baseRight, width - kMargin - half);
            xt = fittingTicks(chart.x, std::max(1.0, f.right - f.left), true);
            if (xt.widest / 2 <= half)
                break;
            half = xt.widest / 2;
        }
        f.left = std::max(baseLeft, kMargin + half);
        f.right = std::min(baseRight, width - kMargin - half);

        const double plotWidth = std::max(1.0, f.right - f.left);
        xLines = wrapText(xLabel, kFont, plotWidth, 2);

        // The legend flows in rows from the plot's left edge.
        legend.clear();
        double lx = f.left, row = 0;
        const double rowWidth = width - kMargin - f.left;
        for (std::size_t i = 0; i < chart.series.size(); ++i) {
            if (chart.series[i].name.empty())
                continue;
            const std::string text =
                wrapText(cleanText(chart.series[i].name), kFont, rowWidth - kKeyLength - kGap, 1).front();
            const double w = kKeyLength + kGap + textWidth(text, kFont);
            if (lx > f.left && lx + w > width - kMargin)
                lx = f.left, ++row;
            legend.push_back({i, text, lx, row, 0});
            lx += w + 3 * kGap;
        }
        const double legendRows = legend.empty() ? 0 : row + 1;
        double bottom = height - kMargin - legendRows * lh;
        if (legendRows > 0)
            bottom -= kGap;
        bottom -= static_cast<double>(xLines.size()) * lh + kGap;
        f.bottom = bottom - lh - kTickGap - kTickLength;
        for (LegendEntry& e : legend)
            e.baseline = height - kMargin - (legendRows - e.row) * lh + a13;
        if (f.bottom == settled)
            break;
    }

    s.plot = {f.left, f.top, f.right, f.bottom};
    s.x = Scale{xt.from, xt.to, f.left, f.right};
    s.left = Scale{lt.from, lt.to, f.bottom, f.top};
    if (chart.right)
        s.right = Scale{rt.from, rt.to, f.bottom, f.top};
    const Stroke grid{kGridColour, 1, false}, ink{kInk, 1, false};
    const double textMiddle = (ascent(kFont) - descent(kFont)) / 2; // baseline below a line's centre

    // Ticks, grid and tick labels.
    for (std::size_t i = 0; i < xt.values.size(); ++i) {
        const double px = s.x(xt.values[i]);
        s.grid.push_back({{px, f.top}, {px, f.bottom}, grid});
        s.ticks.push_back({{px, f.bottom}, {px, f.bottom + kTickLength}, ink});
        s.texts.push_back(makeText(xt.texts[i], {px, f.bottom + kTickLength + kTickGap + a13}, Anchor::middle, kFont,
                                   TextRole::tickLabel));
    }
    for (std::size_t i = 0; i < lt.values.size(); ++i) {
        const double py = s.left(lt.values[i]);
        s.grid.push_back({{f.left, py}, {f.right, py}, grid});
        s.ticks.push_back({{f.left - kTickLength, py}, {f.left, py}, ink});
        s.texts.push_back(makeText(lt.texts[i], {f.left - kTickLength - kTickGap, py + textMiddle}, Anchor::end, kFont,
                                   TextRole::tickLabel));
    }
    for (std::size_t i = 0; i < rt.values.size(); ++i) {
        const double py = (*s.right)(rt.values[i]);
        s.ticks.push_back({{f.right, py}, {f.right + kTickLength, py}, ink});
        s.texts.push_back(makeText(rt.texts[i], {f.right + kTickLength + kTickGap, py + textMiddle}, Anchor::start,
                                   kFont, TextRole::tickLabel));
    }

    // Axis labels: under the x tick labels, and turned beside the value axes.
    const double middleX = (f.left + f.right) / 2, middleY = (f.top + f.bottom) / 2;
    y = f.bottom + kTickLength + kTickGap + lh + kGap + a13;
    for (const std::string& line : xLines) {
        s.texts.push_back(makeText(line, {middleX, y}, Anchor::middle, kFont, TextRole::axisLabel));
        y += lh;
    }
    double x = kMargin + a13;
    for (const std::string& line : leftLines) {
        s.texts.push_back(makeText(line, {x, middleY}, Anchor::middle, kFont, TextRole::axisLabel, -90));
        x += lh;
    }
    x = width - kMargin - a13;
    for (const std::string& line : rightLines) {
        s.texts.push_back(makeText(line, {x, middleY}, Anchor::middle, kFont, TextRole::axisLabel, 90));
        x -= lh;
    }

    // The data.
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

    // Labels at points: the preferred side if it lies inside the plot and
    // covers no other label and no line, else the side that covers least.
    const Box inside{f.left + 2, f.top + 2, f.right - 2, f.bottom - 2};
    std::vector<Box> placed;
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
        // Candidates: each side, moved away from the point by up to six
        // lines and up to a whole label width, the preferred side first.
        const auto boxAt = [&](Placement where, double away, double aside) {
            const bool leftSide = where == Placement::aboveLeft || where == Placement::belowLeft;
            const bool above = where == Placement::aboveLeft || where == Placement::aboveRight;
            const double l = leftSide ? p.x - kLabelOffset - w - aside : p.x + kLabelOffset + aside;
            const double t = above ? p.y - kLabelOffset - h - away : p.y + kLabelOffset + away;
            return Box{l, t, l + w, t + h};
        };
        const Placement first = label.placement;
        const auto flip = [](Placement q, bool sideways) {
            switch (q) {
            case Placement::aboveLeft: return sideways ? Placement::aboveRight : Placement::belowLeft;
            case Placement::aboveRight: return sideways ? Placement::aboveLeft : Placement::belowRight;
            case Placement::belowLeft: return sideways ? Placement::belowRight : Placement::aboveLeft;
            default: return sideways ? Placement::belowLeft : Placement::aboveRight;
            }
        };
        const std::array<Placement, 4> order{first, flip(first, true), flip(first, false),
                                             flip(flip(first, true), false)};
        std::optional<Box> best;
        double bestCost = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < order.size(); ++k)
            for (int away = 0; away <= 6; ++away)
                for (int aside = 0; aside <= 2; ++aside) {
                    const Box b = boxAt(order[k], away * lh, aside * w / 2);
                    if (!inside.contains(b))
                        continue;
                    // A line through a label costs more than moving it a
                    // little; another label under it, more than anything.
                    double cost = 3.0 * static_cast<double>(k) + 4.0 * away + 6.0 * aside;
                    for (const Box& other : placed)
                        if (other.overlaps(b))
                            cost += 1000;
                    for (const Path& path : s.paths) {
                        const double m = path.stroke.width / 2 + 2;
                        const Box wide{b.left - m, b.top - m, b.right + m, b.bottom + m};
                        for (std::size_t i = 1; i < path.points.size(); ++i)
                            if (crosses(path.points[i - 1], path.points[i], wide))
                                cost += 50;
                    }
                    if (cost < bestCost)
                        bestCost = cost, best = b;
                }
        if (!best) { // no side fits: the preferred one, pushed inside
            const Box b = boxAt(first, 0, 0);
            const double l = std::clamp(b.left, inside.left, std::max(inside.left, inside.right - w));
            const double t = std::clamp(b.top, inside.top, std::max(inside.top, inside.bottom - h));
            best = Box{l, t, l + w, t + h};
        }
        // Still on another label (points in one place, or out of the plot):
        // the nearest free place above or below.
        const auto free = [&](const Box& b) {
            return std::none_of(placed.begin(), placed.end(), [&](const Box& o) { return o.overlaps(b); });
        };
        for (int k = 1; !free(*best) && k < 200; ++k) {
            const double shift = (k % 2 ? 1 : -1) * ((k + 1) / 2) * (h + 1);
            const Box b{best->left, best->top + shift, best->right, best->bottom + shift};
            if (inside.contains(b) && free(b))
                best = b;
        }
        placed.push_back(*best);
        // A label moved away from its point is tied to it by a thin line.
        const Point near{std::clamp(p.x, best->left, best->right), std::clamp(p.y, best->top, best->bottom)};
        if (std::hypot(near.x - p.x, near.y - p.y) > 2 * kLabelOffset)
            s.leaders.push_back({p, near, {kLeaderColour, 1, false}});
        s.backdrops.push_back({best->left - 2, best->top, best->right + 2, best->bottom});
        double baseline = best->top + a13;
        for (const std::string& line : lines) {
            s.texts.push_back(makeText(line, {best->left, baseline}, Anchor::start, kFont, TextRole::label));
            baseline += lh;
        }
    }

    // The legend.
    for (const LegendEntry& e : legend) {
        const ChartSeries& series = chart.series[e.series];
        const double ky = e.baseline - textMiddle;
        s.keys.push_back({{e.x, ky}, {e.x + kKeyLength, ky}, {series.colour, series.width, series.dashed}});
        s.texts.push_back(makeText(e.text, {e.x + kKeyLength + kGap, e.baseline}, Anchor::start, kFont, TextRole::legend));
    }
    return s;
}

} // namespace chart
