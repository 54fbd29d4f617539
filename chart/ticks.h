#pragma once

#include <vector>

namespace chart {

// Tick positions for [minimum, maximum]: multiples of 1, 2 or 5 times a power
// of ten, about five to eight of them, covering the range; and the number of
// decimals their labels need.
struct Ticks {
    std::vector<double> values;
    int decimals = 0;
};
Ticks niceTicks(double minimum, double maximum);

} // namespace chart
