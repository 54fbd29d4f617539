/*
 * Turns an engine table into two charts: torque and power against engine speed, and wheel force in
 * two gears against road speed. Both sample the curve at the engine speeds drawnRpm gives, keep
 * the arithmetic in exact fractions, and turn a value into a double for plotting. The highest
 * value met while sampling sets the axis range, so the axes are filled in after the curves. The
 * force chart then adds upright lines for the best shift and the racer's own, placed by their
 * first gear speed.
 */
#include "enginecurves.h"

#include <algorithm>
#include <vector>

namespace ui::workbench {

namespace {

const char* const kFirst = "#1f77b4";  // blue, as the shift chart's 1st gear
const char* const kSecond = "#d62728"; // red, as its 2nd gear
const char* const kPower = "#2ca02c";  // green
const char* const kBest = "#000000";
const char* const kShift = "#7f7f7f";

// Steps inside each segment: a power table's torque (and the force from
// it) is not straight between points.
constexpr int kSteps = 8;

// The rpm the curves are drawn through: every point up to the highest rpm,
// and kSteps - 1 between each two.
std::vector<calc::Rational> drawnRpm(const engine::Engine& e)
{
    // Each segment gives its start and seven points after it, but not its end. Between 1000 and
    // 3000 rpm the step is 250, giving 1000, 1250 and so on to 2750; 3000 comes from the next
    // segment or from the last line.
    std::vector<calc::Rational> rpm;
    const calc::Rational top = e.highestRpm();
    const std::vector<engine::Point>& points = e.points();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const calc::Rational& a = points[i].rpm.value;
        if (a >= top)
            break;
        // The segment is cut at the highest rpm, so nothing beyond it is sampled when a point lies
        // higher.
        const calc::Rational b = std::min(points[i + 1].rpm.value, top);
        for (int k = 0; k < kSteps; ++k)
            rpm.push_back(a + (b - a) * calc::Rational(k, kSteps));
    }
    // No segment adds its own end, so the top goes in once here. It also keeps the list from being
    // empty, which engineCurvesChart needs for front() and back().
    rpm.push_back(top);
    return rpm;
}

double valueOf(const engine::PiMultiple& v)
{
    return static_cast<double>(v.value());
}

std::string symbol(engine::Unit u)
{
    return std::string(engine::unitSymbol(u));
}

std::string speedLabel(calc::SpeedUnit unit)
{
    return unit == calc::SpeedUnit::mph ? "Road speed (mph)" : "Road speed (km/h)";
}

std::string speedName(calc::SpeedUnit unit)
{
    return unit == calc::SpeedUnit::mph ? " mph" : " km/h";
}

} // namespace

engine::PiMultiple speedIn(calc::SpeedUnit unit, const engine::PiMultiple& kmh)
{
    // A mile is 1.609344 km exactly.
    if (unit == calc::SpeedUnit::kmh)
        return kmh;
    // Dividing by 1.609344 is done as an exact fraction: 160.9344 km/h gives 100 mph. The power of
    // pi is untouched, since this only scales the coefficient.
    return {kmh.coefficient * calc::Rational(1000000, 1609344), kmh.piPower};
}

chart::Chart engineCurvesChart(const engine::Engine& e)
{
    const engine::Unit torqueUnit = e.quantity() == engine::Quantity::torque ? e.unit() : engine::Unit::Nm;
    const engine::Unit powerUnit = e.quantity() == engine::Quantity::power ? e.unit() : engine::Unit::W;
    chart::Chart c;
    c.title = "Torque and power: " + e.name();
    chart::ChartSeries torque{"torque", kFirst, 2, false, false, false, {}};
    chart::ChartSeries power{"power (right axis)", kPower, 2, true, true, false, {}};
    double torqueTop = 0, powerTop = 0;
    // The optional results are used unchecked, which relies on drawnRpm staying between the
    // table's first point and its highest rpm.
    for (const calc::Rational& n : drawnRpm(e)) {
        const double x = static_cast<double>(n.value());
        const double t = valueOf(engine::inUnit(*e.torqueAt(n), torqueUnit));
        const double p = valueOf(engine::inUnit(*e.powerAt(n), powerUnit));
        torque.points.push_back({x, t});
        power.points.push_back({x, p});
        torqueTop = std::max(torqueTop, t);
        powerTop = std::max(powerTop, p);
    }
    c.x = {"Engine speed (rpm)", torque.points.front().first, torque.points.back().first};
    c.x.endsAtData = true;
    // Both value axes start at zero and leave a tenth above the curve: a top torque of 200 gives
    // an axis to 220.
    c.left = {"Torque (" + symbol(torqueUnit) + ")", 0, torqueTop * 1.1};
    c.right = chart::ChartAxis{"Power (" + symbol(powerUnit) + ")", 0, powerTop * 1.1};
    // The peaks, as the Engine tab's figures give them.
    const engine::Peak pt = engine::peakTorque(e), pp = engine::peakPower(e);
    c.labels.push_back({static_cast<double>(pt.rpm.value()), valueOf(engine::inUnit(pt.value, torqueUnit)),
                        "peak torque at " + calc::roundedText(pt.rpm, 0) + " rpm", false,
                        chart::Placement::aboveLeft});
    c.labels.push_back({static_cast<double>(pp.rpm.value()), valueOf(engine::inUnit(pp.value, powerUnit)),
                        "peak power at " + calc::roundedText(pp.rpm, 0) + " rpm", true,
                        chart::Placement::aboveRight});
    c.series.push_back(std::move(torque));
    c.series.push_back(std::move(power));
    return c;
}

chart::Chart forceChart(const engine::Engine& e, const calc::DriveInputs& in, calc::SpeedUnit unit,
                        const std::optional<calc::Rational>& bestShiftRpm, std::int32_t shiftRpm,
                        const std::string& setup)
{
    // F = T · G / r, r the rear tyre's radius in metres: tenths / 20000.
    const calc::Rational perMetre(20000, calc::tyreTenths(in.reartiresize));
    const calc::Gear gears[] = {calc::firstGear(in), calc::secondGear(in)};
    // Gives no force where the engine has no torque at that speed. The curves below don't meet
    // this case, but a shift mark may.
    const auto force = [&](calc::Gear g, const calc::Rational& n) -> std::optional<engine::PiMultiple> {
        const std::optional<engine::PiMultiple> t = e.torqueAt(n);
        if (!t)
            return std::nullopt;
        // perMetre is 1 / r. With 6000 tenths the radius is 0.3 m, so 100 N·m through a ratio of
        // 10 gives 100 · 10 / 0.3, about 3333 N.
        return engine::PiMultiple{t->coefficient * calc::exactRearFinalRatio(in, g) * perMetre, t->piPower};
    };
    const auto speed = [&](calc::Gear g, const calc::Rational& n) {
        return valueOf(speedIn(unit, engine::roadSpeedKmh(in, g, n)));
    };

    chart::Chart c;
    c.title = "Wheel force with " + e.name() + ": " + setup;
    chart::ChartSeries lines[] = {{"1st gear", kFirst, 2, false, false, false, {}},
                                  {"2nd gear", kSecond, 2, true, false, false, {}}};
    // Both maxima run over the two gears together, so one pair of axes holds both curves.
    double top = 0, fastest = 0;
    const std::vector<calc::Rational> rpm = drawnRpm(e);
    for (int k = 0; k < 2; ++k)
        for (const calc::Rational& n : rpm) {
            const double f = valueOf(*force(gears[k], n)), v = speed(gears[k], n);
            lines[k].points.push_back({v, f});
            top = std::max(top, f);
            fastest = std::max(fastest, v);
        }
    c.x = {speedLabel(unit), 0, fastest * 1.05};
    c.left = {"Wheel force at the rear tyre (N)", 0, top * 1.1};
    // Draws an upright line the full height of the axis and labels it where it meets the first
    // gear curve, or at the highest force when the engine has no torque there. It reads top, so it
    // must be called after the curves are sampled.
    const auto mark = [&](const calc::Rational& n, const char* colour, const std::string& text,
                          chart::Placement placement) {
        const double v = speed(gears[0], n);
        c.series.push_back({"", colour, 1, true, false, false, {{v, 0}, {v, top * 1.1}}});
        const std::optional<engine::PiMultiple> f = force(gears[0], n);
        c.labels.push_back({v, f ? valueOf(*f) : top, text, false, placement});
    };
    if (bestShiftRpm)
        mark(*bestShiftRpm, kBest, "best shift " + calc::roundedText(*bestShiftRpm, 0) + " rpm", chart::Placement::aboveRight);
    // A racer's shift equal to the best one is marked once, as the best: 6500 against 6500 adds no
    // second line. With no best shift, -1 takes its place, which no real shift speed equals, so
    // the racer's is still marked.
    if (calc::Rational(shiftRpm) != bestShiftRpm.value_or(calc::Rational(-1)))
        mark(calc::Rational(shiftRpm), kShift,
             "your shift " + std::to_string(shiftRpm) + " rpm, " +
                 engine::roundedText(speedIn(unit, engine::roadSpeedKmh(in, gears[0], calc::Rational(shiftRpm))), 2) +
                 speedName(unit),
             chart::Placement::belowLeft);
    // The marks are already in the list, so the gear curves are put in front of them to come first
    // in the series.
    c.series.insert(c.series.begin(), std::begin(lines), std::end(lines));
    return c;
}

} // namespace ui::workbench
