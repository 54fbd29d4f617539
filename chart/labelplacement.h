#pragma once

#include <optional>
#include <vector>

#include "chart/chart.h"
#include "chart/layout.h"

namespace chart {

// Where labels go beside their points. Each label in turn takes the side it
// prefers if that lies inside the plot and covers no earlier label and no
// line, else the nearby place that covers least; boxes only, no text.
class LabelPlacer {
public:
    // Labels lie within `inside` and keep off the lines of `paths`; a label
    // moved away from its point moves by whole steps of `step` pixels (a text
    // line's height), so that moved labels stack like lines of text.
    LabelPlacer(const Box& inside, const std::vector<Path>& paths, double step);

    // The place of a label `width` by `height` pixels beside `point`; later
    // labels keep off it.
    Box place(Point point, double width, double height, Placement preferred);

private:
    double coverCost(const Box& b) const; // of the earlier labels and the lines under b
    bool isFree(const Box& b) const;      // of the earlier labels

    Box inside_;
    const std::vector<Path>& paths_;
    double step_;
    std::vector<Box> placed_;
};

// The free end of the thin line that ties a label to its point, when the
// label lies too far from its point to be read as its own.
std::optional<Point> leaderEnd(Point point, const Box& label);

// Does the segment a-b pass through the box?
bool crosses(Point a, Point b, const Box& box);

// A data point to its label's nearest corner, when nothing is in the way.
inline constexpr double kLabelOffset = 7;

} // namespace chart
