// The chart in words: what is plotted against what, each series' ends in
// its axis' unit, and the labels.
#include <gtest/gtest.h>

#include "chart/summary.h"

namespace {

// Feeds small hand-filled charts to chart::summary and compares the whole text, so any change of
// wording or rounding shows up.
chart::Chart twoAxes()
{
    chart::Chart c;
    c.title = "Wear";
    c.x = {"Wear step", 0, 4, true, true};
    c.left = {"Top speed (km/h)", 70, 100};
    c.right = chart::ChartAxis{"Drive difference (%, positive: more rear drive)", -2, 1};
    c.series.push_back({"1st gear top speed", "#1f77b4", 2, false, false, true, {{0, 78.2858}, {2, 77.5}, {4, 75.719}}});
    c.series.push_back({"drive difference", "#2ca02c", 2, true, true, true, {{0, 0.19}, {4, -1.4775}}});
    return c;
}

TEST(ChartSummary, SeriesEndsInTheirAxisUnits)
{
    // The unit is what stands in the axis title's brackets up to a comma, here "%" for the right
    // axis. A title without brackets goes before the number in lower case. Values are rounded to
    // two decimals: 78.2858 gives 78.29.
    EXPECT_EQ(chart::summary(twoAxes()),
              "Top speed (km/h) and Drive difference (%, positive: more rear drive) against Wear step. "
              "1st gear top speed: from 78.29 km/h at wear step 0 to 75.72 km/h at wear step 4. "
              "Drive difference: from 0.19 % at wear step 0 to \u22121.48 % at wear step 4.");
}

TEST(ChartSummary, EmptyAndSinglePointSeriesUnnamedLinesAndLabels)
{
    chart::Chart c;
    c.x = {"Road speed (mph)", 0, 1};
    c.left = {"Engine speed (rpm)", 0, 1};
    // An empty name becomes "A line", and a single point is told without "from" and "to".
    c.series.push_back({"", "#000000", 1, false, false, false, {{12.5, 30000}}});
    c.series.push_back({"none", "#000000", 1, false, false, false, {}});
    // The control character comes out as U+FFFD.
    c.labels.push_back({0, 0, "first\x01label"});
    c.labels.push_back({0, 0, "second"});
    EXPECT_EQ(chart::summary(c), "Engine speed (rpm) against Road speed (mph). A line: 30000 rpm at 12.5 mph. "
                                 "None: no points. Labels: first\uFFFDlabel; second.");
}

TEST(ChartSummary, NothingToShow)
{
    chart::Chart c;
    c.title = "Tyre wear: rear 40.0 mm, front 0.0 mm";
    // A title alone does not count as data.
    EXPECT_EQ(chart::summary(c), "No data.");
}

} // namespace
