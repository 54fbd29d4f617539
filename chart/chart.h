#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart {

// A plain line chart, drawn as SVG 1.1 at 800 x 500: axes with ticks and
// units, up to two value axes, a legend, and labels at data points.
struct ChartAxis {
    std::string label; // with its unit: "Road speed (km/h)"
    double minimum = 0, maximum = 1;
};

struct ChartSeries {
    std::string name;   // in the legend; empty for none
    std::string colour; // "#1f77b4"
    double width = 2;
    bool dashed = false;
    bool rightAxis = false;
    bool markers = false; // a dot at each point
    std::vector<std::pair<double, double>> points;
};

struct ChartLabel {
    double x = 0, y = 0;
    std::string text;
    bool rightAxis = false;
    std::string anchor = "start"; // SVG text-anchor
    double dx = 0, dy = 0;        // offset in pixels
};

struct Chart {
    std::string title;
    ChartAxis x, left;
    std::optional<ChartAxis> right;
    std::vector<ChartSeries> series;
    std::vector<ChartLabel> labels;
};

} // namespace chart
