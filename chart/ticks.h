#pragma once

#include <string>
#include <vector>

#include "calc/rational.h"

namespace chart {

// Tick positions covering [minimum, maximum]: the multiples of the smallest
// step of 1, 2 or 5 times a power of ten that needs no more than mostTicks of
// them (at least 3), and the number of decimals their labels need. With whole,
// the step is at least 1, for things that are counted; with mostDecimals 0 or
// more, the labels need no more decimals than that. A range that is empty
// or not finite is taken as one unit from its minimum, or as [0, 1].
struct Ticks {
    std::vector<double> values;
    double step = 1;
    int decimals = 0;
};
Ticks niceTicks(double minimum, double maximum, int mostTicks = 8, bool whole = false, int mostDecimals = -1);

// A figure as charts show it, in tick labels and others: fixed decimals,
// a real minus sign, no "-0"; rounded once from the value, an exact half away
// from zero, as every text of the program rounds.
std::string tickText(double value, int decimals);
// The same for a figure known exactly, such as a label's rpm.
std::string figureText(const calc::Rational& value, int decimals);

// 37,805: an rpm in a label, as the best shift's sentences write it.
std::string rpmText(const calc::Rational& rpm);

// The labels of ticks: fixed as tickText while each takes at most 12
// characters, else all as powers of ten, "2.5×10⁹", so that no label is
// wider than a short word whatever the range.
std::vector<std::string> tickTexts(const Ticks& ticks);

} // namespace chart
