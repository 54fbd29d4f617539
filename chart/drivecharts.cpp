#include "chart/drivecharts.h"

#include <algorithm>

#include "chart/ticks.h"

namespace chart {

namespace {

const char* const kFirst = "#1f77b4";  // blue
const char* const kSecond = "#d62728"; // red
const char* const kPath = "#c7c7c7";  // pale grey
const char* const kDrive = "#2ca02c";  // green

std::string speedLabel(calc::SpeedUnit unit)
{
    return unit == calc::SpeedUnit::mph ? "Road speed (mph)" : "Road speed (km/h)";
}

} // namespace

std::string shiftTitle(std::int32_t shiftRpm, const std::string& setup)
{
    return "Shift at " + std::to_string(shiftRpm) + " rpm: " + setup;
}

std::string wearTitle(const calc::WearRequest& request)
{
    return "Tyre wear: " + calc::wearRunText(request);
}

Chart shiftChart(const calc::DriveInputs& in, std::int32_t shiftRpm, calc::SpeedUnit unit, const std::string& setup)
{
    const calc::ShiftTerms t = calc::shiftTerms(in, shiftRpm);
    const auto speed = [unit](double kmh) { return static_cast<double>(calc::speedIn(unit, kmh)); };
    const double rpm = static_cast<double>(in.enginerpm);
    const double first = speed(t.firstTopSpeedKmh), second = speed(t.secondTopSpeedKmh);
    const double atShift = speed(t.speedAtShiftKmh);
    const double after = static_cast<double>(t.rpmAfterShift);

    Chart c;
    c.title = shiftTitle(shiftRpm, setup);
    // Every point in view, also a shift above the engine speed.
    c.x = {speedLabel(unit), 0, std::max({first, second, atShift}) * 1.05};
    c.left = {"Engine speed (rpm)", 0, std::max({rpm, static_cast<double>(shiftRpm), after}) * 1.05};
    // The path through the shift lies on the gear lines: a broad pale band
    // under them, so both stay visible where they coincide.
    c.series.push_back({"through the shift", kPath, 8, false, false, true,
                        {{0, 0}, {atShift, static_cast<double>(shiftRpm)}, {atShift, after}, {second, rpm}}});
    // Each gear's line up to the engine speed, or on to the shift where that
    // lies beyond it; the shift and the rpm after it are on the lines.
    const double shiftAt = static_cast<double>(shiftRpm);
    c.series.push_back({"1st gear", kFirst, 2, false, false, false,
                        {{0, 0}, shiftAt > rpm ? std::pair{atShift, shiftAt} : std::pair{first, rpm}}});
    c.series.push_back({"2nd gear", kSecond, 2, true, false, false,
                        {{0, 0}, after > rpm ? std::pair{atShift, after} : std::pair{second, rpm}}});
    // A drop, or the rise where 1st is the taller gear: said as what it is,
    // with the figures as the shift's text gives them, rounded from their
    // exact values.
    const calc::Gear firstGear = calc::firstGear(in), secondGear = calc::secondGear(in);
    const calc::Rational drop = calc::exactRpmDropPercent(firstGear, secondGear);
    const int direction = calc::shiftDirection(firstGear, secondGear);
    const std::string rpmText =
        figureText(calc::exactRpmAfterShift(firstGear, secondGear, shiftRpm), calc::kRpmDecimals) + " rpm";
    const std::string atShiftText = figureText(calc::exactSpeedIn(unit, t.speedAtShiftKmh), calc::kSpeedDecimals);
    c.labels.push_back({atShift, after,
                        direction > 0   ? "rpm drop " + figureText(drop, calc::kPercentDecimals) + " % (to " + rpmText + ")"
                        : direction < 0 ? "rpm rise " + figureText(-drop, calc::kPercentDecimals) + " % (to " + rpmText + ")"
                                        : "no rpm drop (stays at " + rpmText + ")",
                        false, Placement::belowRight});
    c.labels.push_back({atShift, static_cast<double>(shiftRpm),
                        "shift at " + atShiftText + (unit == calc::SpeedUnit::mph ? " mph" : " km/h"), false,
                        Placement::aboveLeft});
    return c;
}

Chart wearChart(const std::vector<calc::WearRow>& rows, const calc::WearRequest& request, calc::SpeedUnit unit)
{
    Chart c;
    c.title = wearTitle(request);
    ChartSeries first{"1st gear top speed", kFirst, 2, false, false, true, {}};
    ChartSeries second{"2nd gear top speed", kSecond, 2, false, false, true, {}};
    ChartSeries drive{"drive difference (right axis)", kDrive, 2, true, true, true, {}};
    double low = 1e300, high = -1e300, dlow = 1e300, dhigh = -1e300;
    for (const calc::WearRow& r : rows) {
        const double x = r.step;
        const double s1 = static_cast<double>(calc::speedIn(unit, r.firstTopSpeedKmh));
        const double s2 = static_cast<double>(calc::speedIn(unit, r.secondTopSpeedKmh));
        const double d = static_cast<double>(r.drivePercentage);
        first.points.push_back({x, s1});
        second.points.push_back({x, s2});
        drive.points.push_back({x, d});
        low = std::min({low, s1, s2}), high = std::max({high, s1, s2});
        dlow = std::min(dlow, d), dhigh = std::max(dhigh, d);
    }
    const double pad = std::max(0.5, (high - low) * 0.1), dpad = std::max(0.25, (dhigh - dlow) * 0.1);
    c.x = {request.byMinute ? "Minute of the race" : "Wear step", 0, rows.empty() ? 1.0 : static_cast<double>(rows.back().step), true, true};
    c.left = {unit == calc::SpeedUnit::mph ? "Top speed (mph)" : "Top speed (km/h)", low - pad, high + pad};
    c.right = ChartAxis{"Drive difference (%, positive: more rear drive)", dlow - dpad, dhigh + dpad};
    c.series = {first, second, drive};
    return c;
}

} // namespace chart
