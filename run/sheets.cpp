/*
 * Turns a finished run into tables: each sheet function sets its columns, then appends one row per
 * arrival, trace point, event or limit stretch, in the order the result holds them. Cells belong
 * to columns by position alone, so a column added, moved or removed needs the same change in the
 * rows below it. The helpers in the unnamed namespace build the cells and the columns that several
 * sheets share, which keeps names, units and decimals alike across them.
 */
#include "sheets.h"

#include <string>

namespace run {

namespace {

using calc::Cell;
using calc::Column;

Cell number(ext v)
{
    return {calc::numberText(v), v, true};
}

Cell whole(int v)
{
    return {std::to_string(v), ext(v), true};
}

Cell text(std::string_view s)
{
    // The 0 is a filler; false marks the cell as holding no number.
    return {std::string(s), 0, false};
}

// The defaults suit a sheet with a single time column; limitSheet passes its own names to keep its
// start and end columns apart.
Column timeColumn(std::string name = "time_s", std::string label = "Time (s)")
{
    return {std::move(name), "s", std::move(label), kTimeDecimals};
}
Column distanceColumn(std::string name = "distance_m", std::string label = "Distance (m)")
{
    return {std::move(name), "m", std::move(label), kDistanceDecimals};
}
Column rpmColumn()
{
    return {"engine_rpm", "rpm", "Engine (rpm)", calc::kRpmDecimals};
}
Column gearColumn()
{
    return {"gear", "", "Gear", calc::kAsWritten};
}
Column limitColumn()
{
    return {"limit", "", "Limited by", calc::kAsWritten};
}

ext speedOf(calc::SpeedUnit unit, ext ms)
{
    // speedIn is given km/h, so 10 m/s first becomes 10 · 36 / 10 = 36.
    return calc::speedIn(unit, kmhOfMs(ms));
}

} // namespace

std::string distanceText(ext metres)
{
    std::string s = calc::roundedText(calc::Rational::ofBinary(metres), kDistanceDecimals);
    // Zeros go only where there is a decimal point, since a plain 100 would otherwise shrink to 1.
    // With two decimals, 12.50 becomes 12.5, while 30.00 becomes "30." and then loses its bare
    // point as well.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s + " m";
}

calc::Sheet arrivalSheet(const RunResult& r, calc::SpeedUnit unit)
{
    calc::Sheet sheet;
    sheet.columns = {distanceColumn(), timeColumn(), calc::speedColumn("speed", "Speed", unit), rpmColumn(),
                     gearColumn(), limitColumn()};
    for (const Arrival& a : r.arrivals) {
        // An unreached distance keeps its row, filled with blank text to the full six cells; its
        // state is not read, so no default zeros pass for results.
        if (!a.reached) {
            sheet.rows.push_back({number(a.distanceM), text("not reached"), text(""), text(""), text(""), text("")});
            continue;
        }
        sheet.rows.push_back({number(a.distanceM), number(a.at.t), number(speedOf(unit, a.at.v)), number(a.at.rpm),
                              whole(a.at.gear), text(limitName(a.at.limit))});
    }
    return sheet;
}

calc::Sheet traceSheet(const RunResult& r, calc::SpeedUnit unit)
{
    calc::Sheet sheet;
    sheet.columns = {timeColumn(),
                     distanceColumn(),
                     calc::speedColumn("speed", "Speed", unit),
                     rpmColumn(),
                     gearColumn(),
                     {"second_share", "", "Share of 2nd", kShareDecimals},
                     {"force_n", "N", "Drive force (N)", kForceDecimals},
                     {"acceleration_ms2", "m/s²", "Acceleration (m/s²)", kForceDecimals},
                     limitColumn()};
    // A run without a trace gives the columns and no rows.
    sheet.rows.reserve(r.trace.size());
    for (const CarState& s : r.trace)
        sheet.rows.push_back({number(s.t), number(s.x), number(speedOf(unit, s.v)), number(s.rpm), whole(s.gear),
                              number(s.secondShare), number(s.forceN), number(s.accel), text(limitName(s.limit))});
    return sheet;
}

calc::Sheet eventSheet(const RunResult& r, calc::SpeedUnit unit)
{
    calc::Sheet sheet;
    sheet.columns = {{"event", "", "Event", calc::kAsWritten},
                     timeColumn(),
                     distanceColumn(),
                     calc::speedColumn("speed", "Speed", unit),
                     rpmColumn(),
                     gearColumn()};
    for (const RunEvent& e : r.events)
        sheet.rows.push_back({text(eventName(e.kind)), number(e.at.t), number(e.at.x), number(speedOf(unit, e.at.v)),
                              number(e.at.rpm), whole(e.at.gear)});
    return sheet;
}

calc::Sheet limitSheet(const RunResult& r)
{
    calc::Sheet sheet;
    // No speed is shown here, so this sheet takes no unit.
    sheet.columns = {limitColumn(), timeColumn("from_s", "From (s)"), timeColumn("to_s", "To (s)"),
                     distanceColumn("from_m", "From (m)"), distanceColumn("to_m", "To (m)")};
    for (const LimitStretch& l : r.limits)
        sheet.rows.push_back({text(limitName(l.limit)), number(l.fromT), number(l.toT), number(l.fromX), number(l.toX)});
    return sheet;
}

} // namespace run
