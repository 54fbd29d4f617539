#include "chart/ticks.h"

#include <algorithm>
#include <cmath>

namespace chart {

Ticks niceTicks(double minimum, double maximum)
{
    if (!(maximum > minimum))
        maximum = minimum + 1;
    const double raw = (maximum - minimum) / 6;
    const int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double power = std::pow(10.0, exponent);
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    Ticks t;
    t.decimals = std::max(0, -exponent);
    const auto first = static_cast<long long>(std::floor(minimum / step + 1e-9));
    const auto last = static_cast<long long>(std::ceil(maximum / step - 1e-9));
    for (long long k = first; k <= last; ++k)
        t.values.push_back(static_cast<double>(k) * step);
    return t;
}

} // namespace chart
