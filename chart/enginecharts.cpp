/*
 * Turns an engine and a car's drive inputs into two charts as plain data, wheel force against road
 * speed and torque with power against rpm; pixels are left to the layout. Both builders work
 * alike: they collect points while tracking the largest value, size the axes from it, store the
 * curves, then append marks or labels. The engine and gearing figures stay exact through the
 * calculation and become doubles just for positions and axis ends, while label texts are made from
 * the exact values. The title functions stand apart, so a title can be had without building its
 * chart.
 */
#include "chart/enginecharts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "chart/ticks.h"

namespace chart {

namespace {

const char* const kFirst = "#1f77b4";  // blue, as the shift chart's 1st gear
const char* const kSecond = "#d62728"; // red, as its 2nd gear
const char* const kMark = "#2ca02c";   // green
const char* const kYours = "#7f7f7f";  // grey

std::string speedUnit(calc::SpeedUnit unit)
{
    return unit == calc::SpeedUnit::mph ? "mph" : "km/h";
}

// The one place where an exact multiple of pi becomes a double; use it for plotting, not for
// figures shown as text.
double toDouble(const engine::PiMultiple& v) { return calc::roundedToDouble(v.value()); }

} // namespace

std::string forceTitle(const std::string& setup, const std::string& engineName)
{
    return "Wheel force: " + setup + ", " + engineName;
}

std::string curveTitle(const std::string& engineName)
{
    return engineName + ": torque and power";
}

Chart forceChart(const engine::Engine& e, const calc::DriveInputs& in, calc::SpeedUnit unit,
                 const std::optional<engine::BestShift>& best, std::int32_t currentShiftRpm,
                 const std::string& setup)
{
    const std::optional<calc::Rational> bestShiftRpm = best ? std::optional(best->rpm) : std::nullopt;
    const calc::Sheet sheet = engine::forceSheet(e, in, unit, bestShiftRpm);
    Chart c;
    c.title = forceTitle(setup, e.name());
    ChartSeries first{"1st gear", kFirst, 2, false, false, false, {}};
    ChartSeries second{"2nd gear", kSecond, 2, true, false, false, {}};
    double most = 0, fastest = 0;
    // The first column is the speed, the next two are the force in 1st and 2nd.
    for (const auto& row : sheet.rows) {
        const double v = calc::roundedToDouble(row[0].value);
        // Taken before the force cells are looked at, so the axis also reaches speeds where just
        // one gear has a force.
        fastest = std::max(fastest, v);
        // A cell without a number adds no point; a zero in its place would drag the gear's line
        // down to the axis.
        if (row[1].number) {
            first.points.push_back({v, calc::roundedToDouble(row[1].value)});
            most = std::max(most, first.points.back().second);
        }
        if (row[2].number) {
            second.points.push_back({v, calc::roundedToDouble(row[2].value)});
            most = std::max(most, second.points.back().second);
        }
    }
    c.x = {"Road speed (" + speedUnit(unit) + ")", 0, fastest * 1.05};
    c.x.mostDecimals = engine::kSpeedDecimals;
    c.left = {"Force at the rear tyre (N)", 0, most * 1.1};
    c.left.mostDecimals = engine::kForceDecimals;
    // This assignment replaces the whole list, so the shift marks must be appended after it; they
    // are then also drawn over the gear lines.
    c.series = {first, second};
    // The racer's shift: an upright line at its speed in 1st.
    if (!bestShiftRpm || *bestShiftRpm != calc::Rational(currentShiftRpm)) {
        // Reached without a best shift too. The comparison is exact: a best shift a fraction of an
        // rpm away from the current one still gives two marks.
        const double at = toDouble(engine::roadSpeed(in, calc::firstGear(in), currentShiftRpm, unit));
        // With a largest force of 100 N the line ends at 105 and the axis reaches at least 110, so
        // the line's top and its label's point stay inside the plot.
        c.series.push_back({"your shift", kYours, 1, true, false, false, {{at, 0}, {at, most * 1.05}}});
        c.labels.push_back({at, most * 1.05, "your shift " + rpmText(currentShiftRpm) + " rpm", false,
                            Placement::belowRight});
    }
    if (bestShiftRpm) {
        const calc::Rational& n = *bestShiftRpm;
        const engine::PiMultiple speed = engine::roadSpeed(in, calc::firstGear(in), n, unit);
        const std::optional<engine::PiMultiple> t = e.torqueAt(n);
        // Where the engine gives no torque at this rpm, the mark sits on the speed axis at zero
        // force.
        const double v = toDouble(speed), f = t ? toDouble(engine::wheelForce(in, calc::firstGear(in), *t)) : 0;
        // A single point draws no line, so the marker flag is what makes it visible; with no
        // neighbour to be too close to, the layout keeps its dot.
        c.series.push_back({"best shift", kMark, 2, false, false, true, {{v, f}}});
        c.labels.push_back({v, f,
                            "best shift " + rpmText(n) + " rpm, " + engine::roundedText(speed, engine::kSpeedDecimals) +
                                " " + speedUnit(unit),
                            false, Placement::aboveRight});
    }
    return c;
}

Chart curveChart(const engine::Engine& e, std::optional<engine::Unit> torqueUnit, std::optional<engine::Unit> powerUnit)
{
    const bool torqueTable = e.quantity() == engine::Quantity::torque;
    const engine::Unit tu = torqueUnit.value_or(torqueTable ? e.unit() : engine::Unit::Nm);
    const engine::Unit pu = powerUnit.value_or(torqueTable ? engine::Unit::W : e.unit());
    // Checked before anything is computed: watts passed as the torque unit, for example, throw.
    if (engine::quantityOf(tu) != engine::Quantity::torque || engine::quantityOf(pu) != engine::Quantity::power)
        throw std::invalid_argument("a torque unit and a power unit");
    const std::string tSymbol(engine::unitSymbol(tu)), pSymbol(engine::unitSymbol(pu));
    Chart c;
    c.title = curveTitle(e.name());
    ChartSeries torque{"torque", kFirst, 2, false, false, e.quantity() == engine::Quantity::torque, {}};
    ChartSeries power{"power (right axis)", kSecond, 2, true, true, e.quantity() == engine::Quantity::power, {}};
    const calc::Rational top = e.highestRpm();
    std::vector<calc::Rational> rpm;
    for (const engine::Point& p : e.points())
        if (p.rpm.value < top)
            rpm.push_back(p.rpm.value);
    // Table points at or above the highest rpm were left out, so it appears once and ends the
    // list.
    rpm.push_back(top);
    double mostTorque = 0, mostPower = 0;
    // The samples rise: the walk passes over the table once.
    engine::CurveWalk walk(e);
    // Adds one sample to both curves, keeping their points paired by rpm. The walk's result is
    // used without a check, so n must lie within the engine's curve, and calls must come in rising
    // order.
    const auto add = [&](const calc::Rational& n) {
        const double x = calc::roundedToDouble(n.value());
        const engine::CurveWalk::TorqueAndPower at = *walk.at(n);
        torque.points.push_back({x, toDouble(engine::inUnit(at.torque, tu))});
        power.points.push_back({x, toDouble(engine::inUnit(at.power, pu))});
        mostTorque = std::max(mostTorque, torque.points.back().second);
        mostPower = std::max(mostPower, power.points.back().second);
    };
    for (std::size_t i = 0; i < rpm.size(); ++i) {
        add(rpm[i]);
        // The samples split a segment into nine equal parts: from 9,000 to 18,000 rpm they fall at
        // 10,000, 11,000 and so on up to 17,000. The last rpm has no segment after it.
        if (i + 1 < rpm.size())
            for (int k = 1; k <= kCurveSamples; ++k)
                add(rpm[i] + (rpm[i + 1] - rpm[i]) * calc::Rational(k, kCurveSamples + 1));
    }
    c.x = {"Engine speed (rpm)", calc::roundedToDouble(e.lowestRpm().value()), calc::roundedToDouble(top.value()), false,
           true};
    c.x.mostDecimals = engine::kRpmDecimals;
    c.left = {"Torque (" + tSymbol + ")", 0, mostTorque * 1.1};
    c.left.mostDecimals = engine::unitDecimals(tu);
    c.right = ChartAxis{"Power (" + pSymbol + ")", 0, mostPower * 1.1};
    c.right->mostDecimals = engine::unitDecimals(pu);
    c.series = {torque, power};
    // The peaks as every view shows them.
    const engine::Peak pt = engine::peakTorque(e), pp = engine::peakPower(e);
    const engine::PiMultiple t = engine::inUnit(pt.value, tu), p = engine::inUnit(pp.value, pu);
    // Placed at the computed peak, not the highest sample, so it is right even when the peak falls
    // between two samples.
    c.labels.push_back({calc::roundedToDouble(pt.rpm.value()), toDouble(t),
                        "peak torque " + engine::shownText(pt.value, tu) + " " + tSymbol + " at " + rpmText(pt.rpm) + " rpm", false,
                        Placement::aboveLeft});
    // The true flag measures this point on the right axis; on the left it would be read against
    // the torque scale.
    c.labels.push_back({calc::roundedToDouble(pp.rpm.value()), toDouble(p),
                        "peak power " + engine::shownText(pp.value, pu) + " " + pSymbol + " at " + rpmText(pp.rpm) + " rpm", true,
                        Placement::aboveRight});
    return c;
}

} // namespace chart
