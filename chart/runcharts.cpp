/*
 * Turns the results of one or two runs into chart descriptions and leaves placing and drawing to
 * the layout. Both builders go the same way: check the runs, collect a line per run while tracking
 * the largest values, add the event marks, shade the grip-limited stretches, then set the axes
 * from those largest values. The index of a run ties it to its colours, its dashing and the side
 * its label takes. Label figures are rounded from the run's own values, not from the doubles that
 * place the points.
 */
#include "chart/runcharts.h"

#include <algorithm>
#include <stdexcept>

#include "chart/ticks.h"
#include "run/sheets.h"

namespace chart {

namespace {

// Each run its colour, its shift mark and its shading in a shade of it.
struct RunColours {
    const char* line;
    const char* shade;
    bool dashed;
};
// Indexed by the run's position, so a larger kMostRunLines needs more rows here: rows left out
// would hold null colour pointers. The second run is dashed, so the two lines differ even without
// colour.
const RunColours kRunColours[kMostRunLines] = {{"#1f77b4", "#ff7f0e", false}, {"#d62728", "#9467bd", true}};
const char* const kMark = "#2ca02c"; // green, as the best shift
const char* const kRevLimit = "#7f7f7f";

// Must run before anything else in a builder, because the code after it indexes kRunColours and
// dereferences result without further tests.
void check(const std::vector<RunLine>& runs)
{
    if (runs.empty() || runs.size() > kMostRunLines)
        throw std::invalid_argument("a run chart shows one or two runs");
    // The null test stands first, so that a missing result is never dereferenced.
    for (const RunLine& r : runs)
        if (!r.result || r.result->trace.empty())
            throw std::invalid_argument("a run chart needs the run's trace");
}

// The title functions call this without check, so an empty list gives an empty string here, not an
// exception.
std::string names(const std::vector<RunLine>& runs)
{
    std::string s;
    for (std::size_t i = 0; i < runs.size(); ++i)
        s += (i == 0 ? "" : " and ") + runs[i].name;
    return s;
}

// Prefixed with the run's name where there are two.
std::string named(const std::vector<RunLine>& runs, std::size_t i, const std::string& text)
{
    return runs.size() > 1 ? runs[i].name + ": " + text : text;
}

std::string rounded(run::ext v, int decimals)
{
    return figureText(calc::Rational::ofBinary(v), decimals);
}

std::string speedUnit(calc::SpeedUnit unit)
{
    return unit == calc::SpeedUnit::mph ? "mph" : "km/h";
}

// The speed comes in m/s and passes through km/h whatever the unit asked for, since that is what
// speedIn is given.
double speedOf(calc::SpeedUnit unit, run::ext ms)
{
    return calc::roundedToDouble(calc::speedIn(unit, run::kmhOfMs(ms)));
}

// Grip-limited stretches of each run, in distance or in time.
void shadeGrip(Chart& c, const std::vector<RunLine>& runs, bool byDistance)
{
    // byDistance must match the chart's x axis: true for speedChart, false for rpmChart. A run
    // with several stretches gives several bands of the same name and shade.
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (const run::LimitStretch& l : runs[i].result->limits)
            if (l.limit == run::Limit::grip)
                c.bands.push_back({calc::roundedToDouble(byDistance ? l.fromX : l.fromT),
                                   calc::roundedToDouble(byDistance ? l.toX : l.toT),
                                   named(runs, i, "grip-limited"), kRunColours[i].shade});
}

} // namespace

std::string speedChartTitle(const std::vector<RunLine>& runs)
{
    return "Speed against distance: " + names(runs);
}

std::string rpmChartTitle(const std::vector<RunLine>& runs)
{
    return "Engine speed against time: " + names(runs);
}

Chart speedChart(const std::vector<RunLine>& runs, calc::SpeedUnit unit)
{
    check(runs);
    Chart c;
    c.title = speedChartTitle(runs);
    double far = 0, fastest = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const run::RunResult& r = *runs[i].result;
        ChartSeries line{runs[i].name, kRunColours[i].line, 2, kRunColours[i].dashed, false, false, {}};
        for (const run::CarState& s : r.trace) {
            line.points.push_back({calc::roundedToDouble(s.x), speedOf(unit, s.v)});
            // Taken from the converted point, so both maxima are already in the units of the axes.
            far = std::max(far, line.points.back().first);
            fastest = std::max(fastest, line.points.back().second);
        }
        c.series.push_back(std::move(line));
    }
    // A second loop, so that the runs' own lines come first in c.series and the marks after them.
    // A run that never shifted gets neither mark nor label.
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (const run::RunEvent* shift = runs[i].result->first(run::EventKind::shiftStarted)) {
            const double x = calc::roundedToDouble(shift->at.x), v = speedOf(unit, shift->at.v);
            c.series.push_back({"", kMark, 2, false, false, true, {{x, v}}});
            // The two runs' labels go to opposite sides of their points, which helps to keep them
            // apart when both shift at nearly the same place.
            c.labels.push_back({x, v,
                                named(runs, i,
                                      "shift at " + run::distanceText(shift->at.x) + ", " +
                                          rounded(calc::speedIn(unit, run::kmhOfMs(shift->at.v)), calc::kSpeedDecimals) +
                                          " " + speedUnit(unit)),
                                false, i == 0 ? Placement::belowRight : Placement::aboveLeft});
        }
    shadeGrip(c, runs, true);
    c.x = {"Distance (m)", 0, far, false, true};
    // Leaves 5% of headroom: a fastest point of 300 gives an axis up to 315. The floor of 1 keeps
    // the range from collapsing when no run moves.
    c.left = {"Speed (" + speedUnit(unit) + ")", 0, std::max(fastest, 1.0) * 1.05};
    return c;
}

Chart rpmChart(const std::vector<RunLine>& runs)
{
    check(runs);
    Chart c;
    c.title = rpmChartTitle(runs);
    double longest = 0, most = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const run::RunResult& r = *runs[i].result;
        ChartSeries line{runs[i].name, kRunColours[i].line, 2, kRunColours[i].dashed, false, false, {}};
        for (const run::CarState& s : r.trace) {
            line.points.push_back({calc::roundedToDouble(s.t), calc::roundedToDouble(s.rpm)});
            longest = std::max(longest, line.points.back().first);
            most = std::max(most, line.points.back().second);
        }
        c.series.push_back(std::move(line));
    }
    // Waits until the loop above has seen each trace, because a rev-limit line is drawn as far as
    // longest, which may come from the other run.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const run::RunResult& r = *runs[i].result;
        if (const run::RunEvent* shift = r.first(run::EventKind::shiftStarted)) {
            const double t = calc::roundedToDouble(shift->at.t), n = calc::roundedToDouble(shift->at.rpm);
            c.series.push_back({"", kMark, 2, false, false, true, {{t, n}}});
            c.labels.push_back({t, n,
                                named(runs, i,
                                      "shift " + rpmText(calc::Rational::ofBinary(shift->at.rpm)) + " rpm at " +
                                          rounded(shift->at.t, run::kTimeDecimals) + " s"),
                                false, i == 0 ? Placement::belowRight : Placement::aboveLeft});
        }
        if (const run::RunEvent* limit = r.first(run::EventKind::revLimitReached)) {
            // One level line across the whole time axis, at the rpm of the event, not just over
            // the stretch where the limit held.
            const double n = calc::roundedToDouble(limit->at.rpm);
            c.series.push_back({named(runs, i, "rev limit"), kRevLimit, 1, true, false, false,
                                {{0, n}, {longest, n}}});
        }
    }
    shadeGrip(c, runs, false);
    // At least a thousandth of a second long, so that a trace with nothing after time 0 still has
    // a range to scale by.
    c.x = {"Time (s)", 0, std::max(longest, 1e-3), false, true};
    c.left = {"Engine speed (rpm)", 0, std::max(most, 1.0) * 1.05};
    return c;
}

} // namespace chart
