#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/text.h"

namespace chart {

// A chart placed in a picture: every decision about where things go and how
// texts break is made here, so that the SVG writer and a painter on screen
// only draw what they are given. Coordinates are pixels, y downwards.
struct Point {
    double x = 0, y = 0;
};

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(const Box& b) const
    {
        return b.left >= left && b.right <= right && b.top >= top && b.bottom <= bottom;
    }
    bool overlaps(const Box& b) const { return b.left < right && left < b.right && b.top < bottom && top < b.bottom; }
};

enum class Anchor { start, middle, end };
enum class TextRole { title, tickLabel, axisLabel, legend, label };

// One line of text.
struct Text {
    std::string text; // clean UTF-8 (cleanText)
    Point at;         // on the baseline, at the anchor
    Anchor anchor = Anchor::start;
    Font font;
    int rotation = 0; // degrees clockwise about at: 0, or -90 to read upwards, 90 downwards
    Box box;          // what the text covers in the picture, from the font's table
    TextRole role = TextRole::label;
};

struct Stroke {
    std::string colour;
    double width = 1;
    bool dashed = false;
    double opacity = 1;
};

struct Line {
    Point from, to;
    Stroke stroke;
};

struct Path {
    std::vector<Point> points;
    Stroke stroke;
};

// A filled, translucent box (a band's stretch of the plot).
struct Fill {
    Box box;
    std::string colour;
    double opacity = 1;
};

struct Dot {
    Point centre;
    double radius = 3;
    std::string colour;
};

// Data values to pixels along one axis.
struct Scale {
    double from = 0, to = 1, pixelFrom = 0, pixelTo = 1;
    double operator()(double v) const { return pixelFrom + (v - from) / (to - from) * (pixelTo - pixelFrom); }
};

// Painted in the order of the members: a white background, the bands, the grid, the
// paths, dots and leaders (clipped to the plot), the plot's frame, the tick marks,
// the legend's sample lines, the labels' backdrops (white, a little
// translucent, so that a line under a label stays visible yet does not cross
// its text), the texts.
struct Scene {
    double width = 800, height = 500;
    std::string title; // whole, for a text alternative; the drawn title may be shortened
    Box plot;
    Scale x, left;
    std::optional<Scale> right;
    std::vector<Fill> bands; // within the plot
    std::vector<Line> grid;
    std::vector<Path> paths; // one per series, in the series' order
    std::vector<Dot> dots;
    std::vector<Line> leaders; // from a point to its label, where the label had to move away
    std::vector<Line> ticks;
    std::vector<Line> keys; // a band's key is a broad line in its colour and opacity
    std::vector<Box> backdrops;
    std::vector<Text> texts;
};

inline constexpr double kChartWidth = 800, kChartHeight = 500;
inline constexpr double kBackdropOpacity = 0.8;

Scene layOut(const Chart& chart, double width = kChartWidth, double height = kChartHeight);

} // namespace chart
