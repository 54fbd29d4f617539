#include "chart/labelplacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace chart {

namespace {

// A label's box on one side of its point, moved `away` from it vertically
// and `aside` horizontally.
Box boxBeside(Point p, double w, double h, Placement where, double away, double aside)
{
    const bool leftSide = where == Placement::aboveLeft || where == Placement::belowLeft;
    const bool above = where == Placement::aboveLeft || where == Placement::aboveRight;
    const double l = leftSide ? p.x - kLabelOffset - w - aside : p.x + kLabelOffset + aside;
    const double t = above ? p.y - kLabelOffset - h - away : p.y + kLabelOffset + away;
    return Box{l, t, l + w, t + h};
}

Placement flip(Placement q, bool sideways)
{
    switch (q) {
    case Placement::aboveLeft: return sideways ? Placement::aboveRight : Placement::belowLeft;
    case Placement::aboveRight: return sideways ? Placement::aboveLeft : Placement::belowRight;
    case Placement::belowLeft: return sideways ? Placement::belowRight : Placement::aboveLeft;
    default: return sideways ? Placement::belowLeft : Placement::aboveRight;
    }
}

// The preferred side first, then across, then up or down, then diagonally.
std::array<Placement, 4> sidesInOrder(Placement first)
{
    return {first, flip(first, true), flip(first, false), flip(flip(first, true), false)};
}

} // namespace

LabelPlacer::LabelPlacer(const Box& inside, const std::vector<Path>& paths, double step)
    : inside_(inside), paths_(paths), step_(step)
{
}

Box LabelPlacer::place(Point p, double w, double h, Placement preferred)
{
    // Candidates: each side, moved away from the point by up to six steps
    // and up to a whole label width, the preferred side first.
    const std::array<Placement, 4> order = sidesInOrder(preferred);
    std::optional<Box> best;
    double bestCost = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < order.size(); ++k)
        for (int away = 0; away <= 6; ++away)
            for (int aside = 0; aside <= 2; ++aside) {
                const Box b = boxBeside(p, w, h, order[k], away * step_, aside * w / 2);
                if (!inside_.contains(b))
                    continue;
                const double cost = 3.0 * static_cast<double>(k) + 4.0 * away + 6.0 * aside + coverCost(b);
                if (cost < bestCost)
                    bestCost = cost, best = b;
            }
    if (!best) { // no side fits: the preferred one, pushed inside
        const Box b = boxBeside(p, w, h, preferred, 0, 0);
        const double l = std::clamp(b.left, inside_.left, std::max(inside_.left, inside_.right - w));
        const double t = std::clamp(b.top, inside_.top, std::max(inside_.top, inside_.bottom - h));
        best = Box{l, t, l + w, t + h};
    }
    // Still on another label (points in one place, or out of the plot): the
    // nearest free place above or below.
    for (int k = 1; !isFree(*best) && k < 200; ++k) {
        const double shift = (k % 2 ? 1 : -1) * ((k + 1) / 2) * (h + 1);
        const Box b{best->left, best->top + shift, best->right, best->bottom + shift};
        if (inside_.contains(b) && isFree(b))
            best = b;
    }
    placed_.push_back(*best);
    return *best;
}

// A line through a label costs more than moving it a little; another label
// under it, more than anything.
double LabelPlacer::coverCost(const Box& b) const
{
    double cost = 0;
    for (const Box& other : placed_)
        if (other.overlaps(b))
            cost += 1000;
    for (const Path& path : paths_) {
        const double m = path.stroke.width / 2 + 2;
        const Box wide{b.left - m, b.top - m, b.right + m, b.bottom + m};
        for (std::size_t i = 1; i < path.points.size(); ++i)
            if (crosses(path.points[i - 1], path.points[i], wide))
                cost += 50;
    }
    return cost;
}

bool LabelPlacer::isFree(const Box& b) const
{
    return std::none_of(placed_.begin(), placed_.end(), [&](const Box& o) { return o.overlaps(b); });
}

std::optional<Point> leaderEnd(Point p, const Box& label)
{
    const Point near{std::clamp(p.x, label.left, label.right), std::clamp(p.y, label.top, label.bottom)};
    if (std::hypot(near.x - p.x, near.y - p.y) > 2 * kLabelOffset)
        return near;
    return std::nullopt;
}

// Liang-Barsky clipping.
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

} // namespace chart
