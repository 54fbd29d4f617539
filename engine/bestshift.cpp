#include "engine/bestshift.h"

#include <algorithm>

#include "calc/rational.h"

namespace engine {
namespace {

// 1st's force less 2nd's at 1st-gear rpm n, in the table's own numbers and
// divided by a positive factor: V(n) - q·V(q·n) for torque (the forces
// divided by G1), V(n) - V(q·n) for power (equal power at equal speed).
struct Difference {
    const Engine& e;
    Rational q;
    bool torque;
    Rational operator()(const Rational& n) const
    {
        const Rational second = *e.valueAt(q * n);
        return *e.valueAt(n) - (torque ? q * second : second);
    }
};

// One piece of [low, high] where the difference keeps one sign: a point
// (low == high) or an open interval.
struct Piece {
    Rational low, high;
    int sign;
    bool breakpoint; // a point of either gear's curve
};

} // namespace

Rational Crossing::rpm() const
{
    return low == high ? low : (low + high) / Rational(2);
}

std::vector<Crossing> crossings(const Engine& e, const Rational& q)
{
    const Rational low = e.lowestRpm() / q;
    const Rational high = e.highestRpm();
    if (high < low)
        return {};
    // Where either gear's curve has a corner: the table's rpm in 1st, and
    // those rpm / q, where 2nd reaches them.
    std::vector<Rational> at{low, high};
    for (const Point& p : e.points()) {
        const Rational& n = p.rpm.value;
        if (low < n && n < high)
            at.push_back(n);
        const Rational m = n / q;
        if (low < m && m < high)
            at.push_back(m);
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());

    const Difference d{e, q, e.quantity() == Quantity::torque};
    std::vector<Rational> value;
    value.reserve(at.size());
    for (const Rational& n : at)
        value.push_back(d(n));

    // The pieces from low to high; the difference is straight between two
    // corners, so a sign change inside is one root.
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < at.size(); ++i) {
        pieces.push_back({at[i], at[i], value[i].sign(), true});
        if (i + 1 == at.size())
            break;
        const int s0 = value[i].sign(), s1 = value[i + 1].sign();
        if (s0 * s1 < 0) {
            const Rational root = at[i] + value[i] * (at[i + 1] - at[i]) / (value[i] - value[i + 1]);
            pieces.push_back({at[i], root, s0, false});
            pieces.push_back({root, root, 0, false});
            pieces.push_back({root, at[i + 1], s1, false});
        } else {
            pieces.push_back({at[i], at[i + 1], s0 != 0 ? s0 : s1, false});
        }
    }

    // 1st pulls harder below the domain, 2nd above it.
    std::vector<Crossing> found;
    int before = 1;
    std::optional<Piece> zeros; // the run of zero pieces being read
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        const bool end = i == pieces.size();
        const int sign = end ? -1 : pieces[i].sign;
        if (sign == 0) {
            if (!zeros)
                zeros = pieces[i];
            else
                zeros->high = pieces[i].high;
            continue;
        }
        if (before > 0 && sign < 0) {
            if (zeros) {
                const ShiftKind kind = zeros->low < zeros->high ? ShiftKind::plateau
                                       : zeros->breakpoint      ? ShiftKind::breakpoint
                                                                : ShiftKind::crossing;
                found.push_back({zeros->low, zeros->high, kind});
            } else if (end) {
                found.push_back({high, high, ShiftKind::highest});
            } else {
                found.push_back({low, low, ShiftKind::lowest});
            }
        }
        zeros.reset();
        before = sign;
    }
    return found;
}

Rational speedRatio(const calc::DriveInputs& in)
{
    const calc::Gear first = calc::firstGear(in), second = calc::secondGear(in);
    return {std::int64_t{second.spurGear} * first.clutchBell, std::int64_t{second.clutchBell} * first.spurGear};
}

PiMultiple roadSpeedKmh(const calc::DriveInputs& in, calc::Gear g, const Rational& rpm)
{
    // rpm * pi * tyre mm / G mm a minute; * 60 / 10^6 for km/h.
    const Rational tyre(calc::tyreTenths(in.reartiresize), 10);
    return {rpm * tyre / calc::exactRearFinalRatio(in, g) * Rational(60, 1000000), 1};
}

namespace {

std::string grouped(const Rational& v)
{
    std::string s = calc::roundedText(v, 0);
    const std::size_t digitsStart = s.front() == '-' ? 1 : 0;
    for (std::size_t i = s.size(); i > digitsStart + 3; i -= 3)
        s.insert(i - 3, 1, ',');
    return s;
}

std::string rpmText(const Rational& v) { return grouped(v) + " rpm"; }

calc::Finding note(std::string s) { return {false, std::move(s)}; }
calc::Finding error(std::string s) { return {true, std::move(s)}; }

} // namespace

BestShiftAnswer bestShift(const Engine& e, const calc::DriveInputs& in, std::int32_t currentShiftRpm)
{
    BestShiftAnswer a;
    const calc::Gear first = calc::firstGear(in), second = calc::secondGear(in);
    const int taller = calc::shiftDirection(first, second);
    if (taller == 0)
        a.findings.push_back(error(calc::gearText("2nd", second) + " is as tall as " + calc::gearText("1st", first) +
                                   ": there is no best shift between them"));
    else if (taller < 0)
        a.findings.push_back(error(calc::gearText("2nd", second) + " is shorter than " +
                                   calc::gearText("1st", first) + ": there is no best shift up to it"));
    if (calc::hasError(a.findings))
        return a;
    const Rational q = speedRatio(in);
    std::vector<Crossing> found = crossings(e, q);
    if (found.empty()) {
        a.findings.push_back(error("at the highest rpm in 1st (" + rpmText(e.highestRpm()) + ") 2nd gear turns at " +
                                   rpmText(e.highestRpm() * q) + ", below the table's first point (" +
                                   rpmText(e.lowestRpm()) + "): the two gears share no part of the curve"));
        return a;
    }
    const Crossing& chosen = found.back();
    BestShift b;
    b.rpm = chosen.rpm();
    b.rpmInSecond = b.rpm * q;
    b.speedKmh = roadSpeedKmh(in, first, b.rpm);
    b.fromCurrent = Rational(currentShiftRpm) - b.rpm;
    b.kind = chosen.kind;
    switch (chosen.kind) {
    case ShiftKind::highest:
        a.findings.push_back(note("1st gear pulls harder than 2nd up to the highest rpm (" + rpmText(b.rpm) +
                                  "): shift there"));
        break;
    case ShiftKind::lowest:
        a.findings.push_back(note("2nd gear pulls harder than 1st as soon as it is on the curve: shift at " +
                                  rpmText(b.rpm) + ", where 2nd turns at the table's first point (" +
                                  rpmText(e.lowestRpm()) + ")"));
        break;
    case ShiftKind::plateau:
        a.findings.push_back(note("1st and 2nd gear pull equally from " + rpmText(chosen.low) + " to " +
                                  rpmText(chosen.high) + ": every shift there is as fast; the middle is given"));
        break;
    case ShiftKind::crossing:
    case ShiftKind::breakpoint: break;
    }
    if (found.size() > 1) {
        std::string others;
        for (std::size_t i = 0; i + 1 < found.size(); ++i)
            others += (i == 0 ? "" : ", ") + rpmText(found[i].rpm());
        a.findings.push_back(note("1st gear's force also falls below 2nd's at " + others +
                                  " (a dip in the curve): the last crossing, " + rpmText(b.rpm) + ", is given"));
    }
    b.crossings = std::move(found);
    a.shift = std::move(b);
    return a;
}

// ---- Where to set it ------------------------------------------------------

Rational layshaftRpm(const Rational& engineRpm, calc::Gear first)
{
    return engineRpm * Rational(first.clutchBell, first.spurGear);
}

Rational shiftAfterRegear(const Rational& engineRpm, calc::Gear before, calc::Gear after, ShoesOn shoes)
{
    if (shoes == ShoesOn::clutch)
        return engineRpm;
    return layshaftRpm(engineRpm, before) * Rational(after.spurGear, after.clutchBell);
}

Rational preloadRatio(const Rational& from, const Rational& to)
{
    const Rational r = to / from;
    return r * r;
}

std::string preloadSentence(const Rational& to, const Rational& from)
{
    return "to shift at " + rpmText(to) + " instead of " + grouped(from) + ", set the spring to " +
           calc::roundedText(preloadRatio(from, to), kPreloadDecimals) + " × its present preload";
}

} // namespace engine
