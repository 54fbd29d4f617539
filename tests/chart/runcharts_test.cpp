// The run's charts: speed against distance and rpm against time, the shift
// marked, the grip-limited stretches shaded, one run or two side by side.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "calc/inputs.h"
#include "chart/layout.h"
#include "chart/runcharts.h"
#include "chart/svg.h"
#include "chart/ticks.h"
#include "engine/examples.h"
#include "run/engineadapter.h"
#include "run/sheets.h"

namespace {

// Simulates runs of one car and checks what the chart builders make of the results: series,
// labels, shaded bands, titles and axis ends. A fixed input set goes through traced(), which
// returns a run result with its trace; speedChart or rpmChart takes that result by pointer, and
// some of the charts go on to layOut and renderSvg. Many expected values are read from the run
// result itself, so a change in the simulation moves both sides of the comparison together. The
// last test fills in a chart by hand and needs no run.
const calc::DriveInputs kT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                            calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};

// The shift point is converted through first gear into a layshaft speed, which is what the setup
// takes, and the entry speed from km/h to metres per second.
run::RunResult traced(const calc::DriveInputs& in, run::ext shiftRpm, run::ext entryKmh)
{
    // The lookup result is dereferenced at once, so the name has to be one that exampleEngine
    // finds.
    const engine::Engine& e = *engine::exampleEngine(".21 example");
    const run::RunSetup setup{run::carPhysics(run::defaultPhysicsValues()), run::torqueCurveOf(e),
                              run::drivetrainOf(in), run::layshaftRpm(calc::firstGear(in), shiftRpm)};
    run::RunRequest request;
    request.entrySpeedMs = run::msOfKmh(entryKmh);
    // rpmChart is expected to refuse a result with an empty trace, so recording is switched on
    // here, at an interval of a hundredth of a second.
    request.trace = true;
    request.traceIntervalS = run::ext(1) / 100;
    return run::simulate(setup, request);
}

TEST(RunCharts, OneRunItsShiftAndGripStretches)
{
    const run::RunResult r = traced(kT1, 30000, 0);
    const run::RunEvent* shift = r.first(run::EventKind::shiftStarted);
    // first() gives a null pointer when the event did not happen; stopping here keeps the reads of
    // shift->at further down from dereferencing it.
    ASSERT_NE(shift, nullptr);
    std::size_t gripStretches = 0;
    for (const run::LimitStretch& l : r.limits)
        gripStretches += l.limit == run::Limit::grip;
    // Without a grip stretch the band loop would compare nothing and rpm.bands.front() would read
    // an empty vector, so the test stops here.
    ASSERT_GT(gripStretches, 0u) << "the 1/10 car from standstill spins its tyres";

    const chart::Chart speed = chart::speedChart({{"Korvell T1", &r}}, calc::SpeedUnit::kmh);
    EXPECT_EQ(speed.title, "Speed against distance: Korvell T1");
    ASSERT_GE(speed.series.size(), 2u);
    EXPECT_EQ(speed.series[0].name, "Korvell T1");
    ASSERT_EQ(speed.series[0].points.size(), r.trace.size());
    EXPECT_DOUBLE_EQ(speed.series[0].points.back().first, calc::roundedToDouble(r.trace.back().x));
    EXPECT_DOUBLE_EQ(speed.series[0].points.back().second, calc::roundedToDouble(run::kmhOfMs(r.trace.back().v)));
    EXPECT_DOUBLE_EQ(speed.x.maximum, 40);
    // The shift: a dot where it starts, labelled with its distance and speed.
    EXPECT_EQ(speed.series[1].points.size(), 1u);
    EXPECT_TRUE(speed.series[1].markers);
    // The empty name keeps the dot out of the legend: the laid-out scene has two keys, although
    // the chart has at least two series and the shading besides.
    EXPECT_TRUE(speed.series[1].name.empty());
    ASSERT_EQ(speed.labels.size(), 1u);
    EXPECT_EQ(speed.labels[0].text, "shift at " + run::distanceText(shift->at.x) + ", " +
                                        chart::figureText(calc::Rational::ofBinary(run::kmhOfMs(shift->at.v)), 2) +
                                        " km/h");
    // Each grip-limited stretch shaded over its distances, and no other.
    ASSERT_EQ(speed.bands.size(), gripStretches);
    // k advances on grip stretches alone, so band k is paired with the k-th of them; this relies
    // on the bands keeping the order of r.limits. The size check before it keeps k in range.
    std::size_t k = 0;
    for (const run::LimitStretch& l : r.limits)
        if (l.limit == run::Limit::grip) {
            EXPECT_DOUBLE_EQ(speed.bands[k].from, calc::roundedToDouble(l.fromX));
            EXPECT_DOUBLE_EQ(speed.bands[k].to, calc::roundedToDouble(l.toX));
            EXPECT_EQ(speed.bands[k].name, "grip-limited");
            ++k;
        }

    const chart::Chart rpm = chart::rpmChart({{"Korvell T1", &r}});
    EXPECT_EQ(rpm.title, "Engine speed against time: Korvell T1");
    EXPECT_EQ(rpm.x.label, "Time (s)");
    ASSERT_EQ(rpm.labels.size(), 1u);
    EXPECT_EQ(rpm.labels[0].text, "shift " + chart::rpmText(calc::Rational::ofBinary(shift->at.rpm)) + " rpm at " +
                                      chart::figureText(calc::Rational::ofBinary(shift->at.t), 3) + " s");
    ASSERT_EQ(rpm.bands.size(), gripStretches);
    // The rpm chart runs over time, so its bands start at fromT instead of fromX. r.limits.front()
    // is the first stretch of whatever kind, so this also relies on the run opening grip-limited.
    EXPECT_DOUBLE_EQ(rpm.bands.front().from, calc::roundedToDouble(r.limits.front().fromT));

    // Laid out: the shading inside the plot, one legend swatch for all
    // stretches; written as translucent rectangles.
    const chart::Scene s = chart::layOut(speed);
    ASSERT_EQ(s.bands.size(), gripStretches);
    for (const chart::Fill& f : s.bands) {
        EXPECT_TRUE(s.plot.contains(f.box));
        EXPECT_LT(f.opacity, 1);
    }
    EXPECT_EQ(s.keys.size(), 2u); // the run and the shading
    EXPECT_LT(s.keys.back().stroke.opacity, 1);
    const std::string svg = chart::renderSvg(speed);
    // The opacity is matched as written text, so a new shading strength or another number format
    // for it has to be followed here.
    EXPECT_NE(svg.find("fill-opacity=\"0.18\""), std::string::npos);
    EXPECT_NE(svg.find(">grip-limited</text>"), std::string::npos);
}

TEST(RunCharts, TwoRunsSideBySide)
{
    // The T1 against itself with a taller 1st: both shift, at other places.
    calc::DriveInputs taller = kT1;
    taller.klokgear1 = 20;
    const run::RunResult a = traced(kT1, 30000, 25), b = traced(taller, 30000, 25);
    // The entry speed of 25 km/h is about 15.53 mph, so a series left in km/h would clearly miss
    // the first-point check below.
    const chart::Chart c = chart::speedChart({{"A", &a}, {"B", &b}}, calc::SpeedUnit::mph);
    EXPECT_EQ(c.title, "Speed against distance: A and B");
    EXPECT_EQ(c.left.label, "Speed (mph)");
    ASSERT_GE(c.series.size(), 2u);
    EXPECT_EQ(c.series[0].name, "A");
    EXPECT_EQ(c.series[1].name, "B");
    EXPECT_NE(c.series[0].colour, c.series[1].colour);
    EXPECT_NE(c.series[0].dashed, c.series[1].dashed); // apart also without colour
    // Both starts at the entry speed, in mph.
    EXPECT_NEAR(c.series[1].points.front().second, calc::roundedToDouble(calc::speedIn(calc::SpeedUnit::mph, 25)), 1e-9);
    ASSERT_EQ(c.labels.size(), 2u);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. With
    // two runs the label is led by the run's name; with one run it begins directly with "shift
    // at".
    EXPECT_EQ(c.labels[0].text.rfind("A: shift at ", 0), 0u);
    EXPECT_EQ(c.labels[1].text.rfind("B: shift at ", 0), 0u);
    // Sets fold a run's several stretches into one entry, so the checks do not depend on how many
    // grip stretches each run has.
    std::set<std::string> bandNames, bandColours;
    for (const chart::ChartBand& band : c.bands)
        bandNames.insert(band.name), bandColours.insert(band.colour);
    EXPECT_EQ(bandNames, (std::set<std::string>{"A: grip-limited", "B: grip-limited"}));
    EXPECT_EQ(bandColours.size(), 2u);
    // The legend names each run and each run's shading once.
    const chart::Scene s = chart::layOut(c);
    // A multiset keeps duplicates: a legend that listed the shading once per stretch would pass
    // with a set but fails here.
    std::multiset<std::string> legend;
    for (const chart::Text& t : s.texts)
        if (t.role == chart::TextRole::legend)
            legend.insert(t.text);
    EXPECT_EQ(legend, (std::multiset<std::string>{"A", "B", "A: grip-limited", "B: grip-limited"}));
    // The x axis spans the longer run.
    EXPECT_DOUBLE_EQ(c.x.maximum, 40);
    const chart::Chart rpm = chart::rpmChart({{"A", &a}, {"B", &b}});
    // The time axis ends at the later of the two last samples, not at a rounded tick.
    EXPECT_DOUBLE_EQ(rpm.x.maximum, std::max(calc::roundedToDouble(a.trace.back().t), calc::roundedToDouble(b.trace.back().t)));
}

TEST(RunCharts, RevLimitLineAndRefusals)
{
    // A car that never reaches its shift is held at the rev limit.
    const run::RunResult held = traced(kT1, 50000, 0);
    ASSERT_EQ(held.first(run::EventKind::shiftStarted), nullptr);
    ASSERT_NE(held.first(run::EventKind::revLimitReached), nullptr);
    const chart::Chart rpm = chart::rpmChart({{"T1", &held}});
    EXPECT_TRUE(rpm.labels.empty());
    // With no shift there is no dot, so the series are the run and the limit line, which puts the
    // limit at index 1.
    ASSERT_EQ(rpm.series.size(), 2u);
    EXPECT_EQ(rpm.series[1].name, "rev limit");
    EXPECT_DOUBLE_EQ(rpm.series[1].points.front().second,
                     calc::roundedToDouble(held.first(run::EventKind::revLimitReached)->at.rpm));

    // The copy keeps its events and limits and loses only the trace, so the refusal below can be
    // put down to the empty trace.
    run::RunResult bare = held;
    bare.trace.clear();
    EXPECT_THROW(chart::speedChart({}, calc::SpeedUnit::kmh), std::invalid_argument);
    EXPECT_THROW(chart::speedChart({{"a", &held}, {"b", &held}, {"c", &held}}, calc::SpeedUnit::kmh),
                 std::invalid_argument);
    EXPECT_THROW(chart::rpmChart({{"a", &bare}}), std::invalid_argument);
    EXPECT_THROW(chart::rpmChart({{"a", nullptr}}), std::invalid_argument);
}

TEST(ChartBands, CutToThePlotAndOneLegendEntryPerName)
{
    chart::Chart c;
    c.x = {"x", 0, 10, false, true};
    c.left = {"y", 0, 1};
    c.series.push_back({"line", "#000000", 2, false, false, false, {{0, 0}, {10, 1}}});
    // On an axis from 0 to 10 the first band is cut to 0 to 2, the second stays whole, the third
    // is cut to 8 to 10 and the fourth is dropped. Two bands share the name "held" to show that
    // they get one legend entry between them.
    c.bands = {{-5, 2, "held", "#ff0000"}, {4, 6, "held", "#ff0000"}, {8, 20, "other", "#00ff00", 0.5}, {12, 14, "", "#0000ff"}};
    const chart::Scene s = chart::layOut(c);
    ASSERT_EQ(s.bands.size(), 3u); // the last lies beyond the axis
    EXPECT_DOUBLE_EQ(s.bands[0].box.left, s.plot.left);
    EXPECT_DOUBLE_EQ(s.bands[0].box.right, s.x(2));
    EXPECT_DOUBLE_EQ(s.bands[2].box.right, s.plot.right);
    // An opacity set on the band itself is carried through to the laid-out fill.
    EXPECT_DOUBLE_EQ(s.bands[2].opacity, 0.5);
    EXPECT_EQ(s.keys.size(), 3u); // line, held, other
}

} // namespace
