#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart {

// A plain line chart as data: axes with units, up to two value axes, series,
// and labels at data points. It says nothing about pixels or fonts: layOut
// (layout.h) places it in a picture, and each renderer draws that placement.
struct ChartAxis {
    std::string label; // with its unit: "Road speed (km/h)"
    double minimum = 0, maximum = 1;
    bool whole = false;      // counts: ticks at whole numbers only
    bool endsAtData = false; // the axis spans exactly minimum to maximum, not to the next tick
    // Ticks no finer than this many decimals, the figures' own (none: -1), so
    // that no tick label shows more digits than the figures do.
    int mostDecimals = -1;
};

struct ChartSeries {
    std::string name;   // in the legend; empty for none
    std::string colour; // "#1f77b4"
    double width = 2;   // pixels
    bool dashed = false;
    bool rightAxis = false;
    bool markers = false; // a dot at each point, where the points are far enough apart
    std::vector<std::pair<double, double>> points;
};

// Where a label goes beside its point, by preference; the layout takes
// another side where the preferred one leaves the plot or covers something.
enum class Placement { aboveLeft, aboveRight, belowLeft, belowRight };

struct ChartLabel {
    double x = 0, y = 0;
    std::string text;
    bool rightAxis = false;
    Placement placement = Placement::belowRight;
};

// A stretch of the x axis shaded across the plot, under the grid and the
// lines: where something held along the way ("grip-limited"). Translucent,
// so that two runs' stretches stay visible where they overlap. Bands of one
// name take one entry in the legend, after the series.
struct ChartBand {
    double from = 0, to = 0;
    std::string name;
    std::string colour;
    double opacity = 0.18;
};

// Series are drawn in their order, the first undermost; the legend lists them
// in the same order.
struct Chart {
    std::string title;
    ChartAxis x, left;
    std::optional<ChartAxis> right;
    std::vector<ChartSeries> series;
    std::vector<ChartLabel> labels;
    std::vector<ChartBand> bands;
};

} // namespace chart
