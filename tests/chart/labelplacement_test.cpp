// Label placement on its own: the preferred side where it is free, the other
// sides in turn where it leaves the plot, off lines and earlier labels, and
// the leader that ties a moved label to its point.
#include <gtest/gtest.h>

#include <vector>

#include "chart/labelplacement.h"

namespace {

using chart::Box;
using chart::kLabelOffset;
using chart::LabelPlacer;
using chart::Path;
using chart::Placement;
using chart::Point;

const Box kInside{0, 0, 400, 300};
constexpr double kStep = 15; // a text line's height
constexpr double kW = 60, kH = 15;

void expectBox(const Box& got, const Box& want)
{
    EXPECT_DOUBLE_EQ(got.left, want.left);
    EXPECT_DOUBLE_EQ(got.top, want.top);
    EXPECT_DOUBLE_EQ(got.right, want.right);
    EXPECT_DOUBLE_EQ(got.bottom, want.bottom);
}

// The label's box touching the corner kLabelOffset from the point on that side.
Box beside(Point p, Placement where)
{
    const bool left = where == Placement::aboveLeft || where == Placement::belowLeft;
    const bool above = where == Placement::aboveLeft || where == Placement::aboveRight;
    const double l = left ? p.x - kLabelOffset - kW : p.x + kLabelOffset;
    const double t = above ? p.y - kLabelOffset - kH : p.y + kLabelOffset;
    return {l, t, l + kW, t + kH};
}

struct SideCase {
    const char* name;
    Point point;
    Placement preferred, taken;
};

// Where the preferred side stays inside it is taken; where it leaves the
// plot the label goes across first, then up or down, then diagonally.
TEST(LabelPlacement, PreferredSideElseTheNextThatFits)
{
    const std::vector<SideCase> cases{
        {"middle, above left", {200, 150}, Placement::aboveLeft, Placement::aboveLeft},
        {"middle, above right", {200, 150}, Placement::aboveRight, Placement::aboveRight},
        {"middle, below left", {200, 150}, Placement::belowLeft, Placement::belowLeft},
        {"middle, below right", {200, 150}, Placement::belowRight, Placement::belowRight},
        {"right edge", {380, 150}, Placement::belowRight, Placement::belowLeft},
        {"left edge", {20, 150}, Placement::aboveLeft, Placement::aboveRight},
        {"top edge", {200, 10}, Placement::aboveRight, Placement::belowRight},
        {"bottom edge", {200, 290}, Placement::belowLeft, Placement::aboveLeft},
        {"top right corner", {380, 10}, Placement::aboveRight, Placement::belowLeft},
        {"bottom left corner", {20, 290}, Placement::belowLeft, Placement::aboveRight},
    };
    const std::vector<Path> noLines;
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        LabelPlacer placer(kInside, noLines, kStep);
        expectBox(placer.place(c.point, kW, kH, c.preferred), beside(c.point, c.taken));
    }
}

// A line through the preferred place: the label moves off the line (and its
// width's margin) by as little as it can.
TEST(LabelPlacement, KeepsOffLines)
{
    const Point p{200, 150};
    // A horizontal line just below the point, through the below-right box.
    const std::vector<Path> lines{{{{0, 165}, {400, 165}}, {"#000000", 2, false}}};
    LabelPlacer placer(kInside, lines, kStep);
    const Box b = placer.place(p, kW, kH, Placement::belowRight);
    const double m = 2.0 / 2 + 2;
    EXPECT_FALSE(chart::crosses(lines[0].points[0], lines[0].points[1], {b.left - m, b.top - m, b.right + m, b.bottom + m}));
    // One step down, past the line, is nearer than the other sides.
    const Box preferred = beside(p, Placement::belowRight);
    expectBox(b, {preferred.left, preferred.top + kStep, preferred.right, preferred.bottom + kStep});
}

// Labels at one point stack without covering each other, and each keeps off
// the ones before it.
TEST(LabelPlacement, LaterLabelsKeepOffEarlierOnes)
{
    const std::vector<Path> noLines;
    LabelPlacer placer(kInside, noLines, kStep);
    std::vector<Box> placed;
    for (int i = 0; i < 12; ++i) {
        const Box b = placer.place({200, 150}, kW, kH, Placement::belowRight);
        EXPECT_TRUE(kInside.contains(b)) << "label " << i;
        for (const Box& other : placed)
            EXPECT_FALSE(other.overlaps(b)) << "label " << i;
        placed.push_back(b);
    }
    // The first one where it prefers, the second across from it.
    expectBox(placed[0], beside({200, 150}, Placement::belowRight));
    expectBox(placed[1], beside({200, 150}, Placement::belowLeft));
}

// A label larger than the plot, or a point far outside it: the preferred
// side pushed inside, from the top left where it cannot fit.
TEST(LabelPlacement, NoSideFitsPushedInside)
{
    const std::vector<Path> noLines;
    LabelPlacer placer(kInside, noLines, kStep);
    expectBox(placer.place({200, 150}, 500, kH, Placement::belowRight), {0, 157, 500, 157 + kH});
    LabelPlacer outside(kInside, noLines, kStep);
    expectBox(outside.place({-1000, -1000}, kW, kH, Placement::aboveLeft), {0, 0, kW, kH});
}

// A label beside its point needs no leader; one moved away gets a line
// from the point to the label's nearest edge.
TEST(LabelPlacement, LeaderOnlyForMovedLabels)
{
    const Point p{200, 150};
    EXPECT_FALSE(chart::leaderEnd(p, beside(p, Placement::aboveLeft)));
    EXPECT_FALSE(chart::leaderEnd(p, {p.x - 10, p.y + 2 * kLabelOffset, p.x + 50, p.y + 40})); // just not too far
    const std::optional<Point> end = chart::leaderEnd(p, {250, 100, 310, 115});
    ASSERT_TRUE(end);
    EXPECT_DOUBLE_EQ(end->x, 250);
    EXPECT_DOUBLE_EQ(end->y, 115);
    const std::optional<Point> below = chart::leaderEnd(p, {190, 180, 250, 195});
    ASSERT_TRUE(below);
    EXPECT_DOUBLE_EQ(below->x, 200);
    EXPECT_DOUBLE_EQ(below->y, 180);
}

struct CrossCase {
    const char* name;
    Point a, b;
    bool crosses;
};

TEST(LabelPlacement, SegmentThroughBox)
{
    const Box box{10, 10, 20, 20};
    const std::vector<CrossCase> cases{
        {"through", {0, 0}, {30, 30}, true},
        {"ends inside", {0, 15}, {15, 15}, true},
        {"wholly inside", {12, 12}, {18, 18}, true},
        {"vertical through", {15, 0}, {15, 30}, true},
        {"vertical beside", {25, 0}, {25, 30}, false},
        {"horizontal above", {0, 5}, {30, 5}, false},
        {"stops short", {0, 15}, {9, 15}, false},
        {"passes the corner", {0, 19}, {19, 0}, false},
        {"cuts the corner", {0, 21}, {21, 0}, true},
        {"a point outside", {5, 5}, {5, 5}, false},
        {"a point inside", {15, 15}, {15, 15}, true},
    };
    for (const CrossCase& c : cases) {
        EXPECT_EQ(chart::crosses(c.a, c.b, box), c.crosses) << c.name;
        EXPECT_EQ(chart::crosses(c.b, c.a, box), c.crosses) << c.name << ", reversed";
    }
}

} // namespace
