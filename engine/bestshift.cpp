#include "engine/bestshift.h"

#include <algorithm>

#include "calc/fperror.h"
#include "calc/rational.h"

namespace engine {
namespace {

using Int = Rational::Int;

[[noreturn]] void overflow()
{
    throw calc::FloatError(calc::FloatError::Kind::Overflow);
}

Int mul(Int a, Int b)
{
    Int r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

Int add(Int a, Int b)
{
    Int r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

Int sub(Int a, Int b)
{
    Int r;
    if (__builtin_sub_overflow(a, b, &r))
        overflow();
    return r;
}

int signOf(Int v) { return (v > 0) - (v < 0); }

// Where a zero run or a crossing lies: a corner, or a root inside the
// segment after a corner.
struct Spot {
    std::size_t corner;
    bool root;
};

// The scan shared by both ways. C gives, for corners 0..size()-1 ascending
// over the domain: sign(i) of 1st's force less 2nd's there, rpm(i) and
// root(i), the rpm inside segment i..i+1 where the difference, straight
// there, is zero (called only where the signs at its ends are opposite).
// 1st pulls harder just below the domain and 2nd just above it.
template <class C>
std::vector<Crossing> scan(const C& c)
{
    std::vector<Crossing> found;
    const std::size_t m = c.size();
    int before = 1;
    bool inRun = false;
    Spot runLow{}, runHigh{};
    bool runOnCorner = false;
    const auto at = [&](Spot s) { return s.root ? c.root(s.corner) : c.rpm(s.corner); };
    const auto emit = [&](Spot low, Spot high, bool onCorner) {
        const Rational a = at(low), b = (low.corner == high.corner && low.root == high.root) ? a : at(high);
        found.push_back({a, b, a < b ? ShiftKind::plateau : onCorner ? ShiftKind::breakpoint : ShiftKind::crossing});
    };
    // One piece: a point (low == high) or an open interval, of one sign.
    const auto piece = [&](int sign, Spot low, Spot high, bool onCorner) {
        if (sign == 0) {
            if (!inRun) {
                inRun = true;
                runLow = low;
                runOnCorner = onCorner;
            }
            runHigh = high;
            return;
        }
        if (before > 0 && sign < 0) {
            if (inRun)
                emit(runLow, runHigh, runOnCorner);
            else // only at the domain's low end
                found.push_back({c.rpm(0), c.rpm(0), ShiftKind::lowest});
        }
        inRun = false;
        before = sign;
    };
    for (std::size_t i = 0; i < m; ++i) {
        const int s0 = c.sign(i);
        piece(s0, {i, false}, {i, false}, true);
        if (i + 1 == m)
            break;
        const int s1 = c.sign(i + 1);
        if (s0 * s1 < 0) {
            piece(0, {i, true}, {i, true}, false);
            piece(s1, {i, true}, {i + 1, false}, false);
        } else {
            piece(s0 != 0 ? s0 : s1, {i, false}, {i + 1, false}, false);
        }
    }
    if (before > 0) {
        if (inRun)
            emit(runLow, runHigh, runOnCorner);
        else
            found.push_back({c.rpm(m - 1), c.rpm(m - 1), ShiftKind::highest});
    }
    return found;
}

// ---- In calc::Rational throughout ----------------------------------------

struct RationalCorners {
    std::vector<Rational> at, value;
    std::size_t size() const { return at.size(); }
    int sign(std::size_t i) const { return value[i].sign(); }
    Rational rpm(std::size_t i) const { return at[i]; }
    Rational root(std::size_t i) const
    {
        return at[i] + value[i] * (at[i + 1] - at[i]) / (value[i] - value[i + 1]);
    }
};

// ---- In scaled whole numbers -------------------------------------------------

// The decimals a decimal's text has after its point.
int decimalsOf(const Decimal& d)
{
    const std::size_t point = d.text.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(d.text.size() - point - 1);
}

Int pow10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The decimal times 10^decimals, whole.
Int scaledBy(const Rational& v, const Int& scale)
{
    return mul(v.numerator(), scale / v.denominator());
}

struct ScaledCorners {
    // A corner at rpm p / d (scaled by 10^r); the difference there num / den.
    struct Corner {
        Int p, d, num, den;
    };
    std::vector<Corner> corners;
    Int rpmScale;
    std::size_t size() const { return corners.size(); }
    int sign(std::size_t i) const { return signOf(corners[i].num); }
    Rational rpm(std::size_t i) const { return Rational(corners[i].p, corners[i].d) / Rational(rpmScale); }
    Rational root(std::size_t i) const
    {
        const Corner& a = corners[i];
        const Corner& b = corners[i + 1];
        const Rational x0(a.p, a.d), x1(b.p, b.d), d0(a.num, a.den), d1(b.num, b.den);
        return (x0 + d0 * (x1 - x0) / (d0 - d1)) / Rational(rpmScale);
    }
};

} // namespace

Rational Crossing::rpm() const
{
    return low == high ? low : (low + high) / Rational(2);
}

namespace detail {

std::vector<Crossing> crossingsRational(const Engine& e, const Rational& q)
{
    const Rational low = e.lowestRpm() / q;
    const Rational high = e.highestRpm();
    if (high < low)
        return {};
    // Where either gear's curve has a corner: the table's rpm in 1st, and
    // those rpm / q, where 2nd reaches them.
    RationalCorners c;
    c.at = {low, high};
    for (const Point& p : e.points()) {
        const Rational& n = p.rpm.value;
        if (low < n && n < high)
            c.at.push_back(n);
        const Rational m = n / q;
        if (low < m && m < high)
            c.at.push_back(m);
    }
    std::sort(c.at.begin(), c.at.end());
    c.at.erase(std::unique(c.at.begin(), c.at.end()), c.at.end());
    // 1st's force less 2nd's at 1st-gear rpm n, in the table's own numbers
    // and divided by a positive factor: V(n) - q·V(q·n) for torque (the
    // forces over G1), V(n) - V(q·n) for power (equal power at equal speed).
    const bool torque = e.quantity() == Quantity::torque;
    c.value.reserve(c.at.size());
    for (const Rational& n : c.at) {
        const Rational second = *e.valueAt(q * n);
        c.value.push_back(*e.valueAt(n) - (torque ? q * second : second));
    }
    return scan(c);
}

std::vector<Crossing> crossingsScaled(const Engine& e, const Rational& q)
{
    const auto& pts = e.points();
    const std::size_t n = pts.size();
    int rpmDecimals = e.revLimit() ? decimalsOf(*e.revLimit()) : 0, valueDecimals = 0;
    for (const Point& p : pts) {
        rpmDecimals = std::max(rpmDecimals, decimalsOf(p.rpm));
        valueDecimals = std::max(valueDecimals, decimalsOf(p.value));
    }
    const Int rs = pow10(rpmDecimals), vs = pow10(valueDecimals);
    std::vector<Int> N(n), V(n);
    for (std::size_t i = 0; i < n; ++i) {
        N[i] = scaledBy(pts[i].rpm.value, rs);
        V[i] = scaledBy(pts[i].value.value, vs);
    }
    const Int H = scaledBy(e.highestRpm(), rs);
    const Int A = q.numerator(), B = q.denominator(); // q = A / B
    const bool torque = e.quantity() == Quantity::torque;

    // The domain: N0·B/A to H.
    if (mul(H, A) < mul(N[0], B))
        return {};

    ScaledCorners c;
    c.rpmScale = rs;
    c.corners.reserve(2 * n + 1);
    // 1st's segment i (N[i] <= x) and 2nd's segment j (N[j] <= q·x) at the
    // corner x = P / Q, walked upwards with the corners.
    std::size_t i = 0, j = 0;
    const auto add1 = [&](Int P, Int Q) {
        while (i + 2 < n && mul(N[i + 1], Q) <= P)
            ++i;
        while (j + 2 < n && mul(mul(N[j + 1], B), Q) <= mul(A, P))
            ++j;
        // 1st: T1n / T1d at x.
        Int t1n, t1d;
        const Int off1 = sub(P, mul(N[i], Q));
        const Int dn1 = N[i + 1] - N[i];
        if (off1 == 0) {
            t1n = V[i], t1d = 1;
        } else if (mul(N[i + 1], Q) == P) {
            t1n = V[i + 1], t1d = 1;
        } else {
            t1n = add(mul(mul(V[i], dn1), Q), mul(V[i + 1] - V[i], off1));
            t1d = mul(dn1, Q);
        }
        // 2nd: T2n / T2d at q·x = A·P / (B·Q).
        Int t2n, t2d;
        const Int BQ = mul(B, Q), AP = mul(A, P);
        const Int off2 = sub(AP, mul(N[j], BQ));
        const Int dn2 = N[j + 1] - N[j];
        if (off2 == 0) {
            t2n = V[j], t2d = 1;
        } else if (mul(N[j + 1], BQ) == AP) {
            t2n = V[j + 1], t2d = 1;
        } else {
            t2n = add(mul(mul(V[j], dn2), BQ), mul(V[j + 1] - V[j], off2));
            t2d = mul(dn2, BQ);
        }
        // T1 - T2 (power) or T1 - A·T2 / B (torque).
        Int num, den;
        if (torque) {
            num = sub(mul(mul(t1n, B), t2d), mul(mul(A, t2n), t1d));
            den = mul(mul(t1d, B), t2d);
        } else {
            num = sub(mul(t1n, t2d), mul(t2n, t1d));
            den = mul(t1d, t2d);
        }
        c.corners.push_back({P, Q, num, den});
    };
    // The corners ascending: the table's rpm (P = N, Q = 1) merged with
    // those rpm / q (P = N·B, Q = A), from the domain's low end to H.
    std::size_t a = 0, b = 0;
    while (a < n && mul(N[a], A) <= mul(N[0], B))
        ++a; // 1st-gear corners at or below the low end
    add1(mul(N[0], B), A);
    b = 1;
    while (true) {
        const bool haveA = a < n && N[a] < H;
        const bool haveB = b < n && mul(N[b], B) < mul(H, A);
        if (!haveA && !haveB)
            break;
        const Int ka = haveA ? mul(N[a], A) : 0, kb = haveB ? mul(N[b], B) : 0;
        if (haveA && (!haveB || ka <= kb)) {
            add1(N[a], 1);
            if (haveB && ka == kb)
                ++b;
            ++a;
        } else {
            add1(mul(N[b], B), A);
            ++b;
        }
    }
    if (mul(H, A) > mul(N[0], B))
        add1(H, 1);
    return scan(c);
}

} // namespace detail

std::vector<Crossing> crossings(const Engine& e, const Rational& q)
{
    try {
        return detail::crossingsScaled(e, q);
    } catch (const calc::FloatError&) {
        return detail::crossingsRational(e, q);
    }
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

PiMultiple roadSpeed(const calc::DriveInputs& in, calc::Gear g, const Rational& rpm, calc::SpeedUnit unit)
{
    PiMultiple v = roadSpeedKmh(in, g, rpm);
    if (unit == calc::SpeedUnit::mph)
        v.coefficient = v.coefficient * Rational(1000000, 1609344);
    return v;
}

PiMultiple wheelForce(const calc::DriveInputs& in, calc::Gear g, const PiMultiple& torqueNm)
{
    return {torqueNm.coefficient * calc::exactRearFinalRatio(in, g) *
                Rational(20000, calc::tyreTenths(in.reartiresize)),
            torqueNm.piPower};
}

namespace {

std::string grouped(const Rational& v)
{
    std::string s = calc::roundedText(v, kRpmDecimals);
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
    for (const auto& [name, g] : {std::pair{"1st", first}, std::pair{"2nd", second}})
        if (g.clutchBell <= 0 || g.spurGear <= 0)
            a.findings.push_back(error(calc::gearText(name, g) + ": a gear needs teeth"));
    if (calc::hasError(a.findings))
        return a;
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
        for (std::size_t i = 0; i + 1 < found.size(); ++i) {
            const Crossing& c = found[i];
            others += i == 0 ? "" : "; ";
            if (c.kind == ShiftKind::plateau)
                others += "from " + rpmText(c.low) + " to " + rpmText(c.high) + ", where they are equal";
            else if (c.kind == ShiftKind::lowest)
                others += rpmText(c.low) + ", where 2nd reaches the curve";
            else
                others += rpmText(c.low);
        }
        a.findings.push_back(note("1st gear's force falls below 2nd's more than once (a dip in the curve): also at " +
                                  others + "; the last, " + rpmText(b.rpm) + ", is given"));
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
    try {
        return r * r;
    } catch (const calc::FloatError&) {
    }
    // A crossing's exact rpm can have a long denominator whose square leaves
    // 128 bits. Then r is cut to 18 decimals, lo <= r < lo + 10^-18, and the
    // square taken of the upper end: within 10^-17 of the exact one, so its
    // text to kPreloadDecimals is the exact one's but where the exact square
    // lies that close to a half, which a ratio of such long terms cannot be.
    constexpr Int kScale = 1'000'000'000'000'000'000;
    const Int num = r.numerator(), den = r.denominator();
    if (num <= 0)
        throw calc::FloatError(calc::FloatError::Kind::Invalid);
    Int rem = num % den, cut = 0;
    for (int i = 0; i < 18; ++i) {
        if (__builtin_mul_overflow(rem, Int(10), &rem))
            throw calc::FloatError(calc::FloatError::Kind::Overflow);
        cut = cut * 10 + rem / den;
        rem %= den;
    }
    Int whole = 0;
    if (__builtin_mul_overflow(num / den, kScale, &whole) || __builtin_add_overflow(whole, cut + 1, &whole))
        throw calc::FloatError(calc::FloatError::Kind::Overflow);
    const Rational upper(whole, kScale);
    return upper * upper;
}

std::string preloadSentence(const Rational& to, const Rational& from)
{
    return "to shift at " + rpmText(to) + " instead of " + grouped(from) + ", set the spring to " +
           calc::roundedText(preloadRatio(from, to), kPreloadDecimals) + " × its present preload";
}

// ---- The force curves as rows ----------------------------------------------

std::vector<calc::Column> forceColumns(calc::SpeedUnit unit)
{
    return {calc::speedColumn("road_speed", "Road speed", unit),
            {"first_gear_force_n", "N", "Force in 1st (N)", kForceDecimals},
            {"second_gear_force_n", "N", "Force in 2nd (N)", kForceDecimals}};
}

calc::Sheet forceSheet(const Engine& e, const calc::DriveInputs& in, calc::SpeedUnit unit,
                       const std::optional<Rational>& bestShiftRpm)
{
    const calc::Gear gears[2] = {calc::firstGear(in), calc::secondGear(in)};
    // Speed per rpm in each gear, over π.
    const Rational perRpm[2] = {roadSpeed(in, gears[0], 1, unit).coefficient,
                                roadSpeed(in, gears[1], 1, unit).coefficient};
    const Rational top = e.highestRpm();
    std::vector<Rational> rpm; // the curve's corners
    for (const Point& p : e.points())
        if (p.rpm.value < top)
            rpm.push_back(p.rpm.value);
    rpm.push_back(top);
    std::vector<Rational> speeds; // over π
    for (int g = 0; g < 2; ++g) {
        for (std::size_t i = 0; i < rpm.size(); ++i) {
            speeds.push_back(rpm[i] * perRpm[g]);
            if (e.quantity() == Quantity::power && i + 1 < rpm.size())
                for (int k = 1; k < kPowerSamples + 1; ++k)
                    speeds.push_back((rpm[i] + (rpm[i + 1] - rpm[i]) * Rational(k, kPowerSamples + 1)) * perRpm[g]);
        }
    }
    if (bestShiftRpm)
        speeds.push_back(*bestShiftRpm * perRpm[0]);
    std::sort(speeds.begin(), speeds.end());
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());

    calc::Sheet sheet;
    sheet.columns = forceColumns(unit);
    sheet.rows.reserve(speeds.size());
    const auto number = [](calc::ext v) { return calc::Cell{calc::numberText(v), v, true}; };
    // Speeds rise, and so does each gear's rpm: one walk over the table each.
    CurveWalk walks[2] = {CurveWalk(e), CurveWalk(e)};
    for (const Rational& s : speeds) {
        std::vector<calc::Cell> row;
        row.push_back(number(PiMultiple{s, 1}.value()));
        for (int g = 0; g < 2; ++g) {
            const std::optional<PiMultiple> t = walks[g].torqueAt(s / perRpm[g]);
            row.push_back(t ? number(wheelForce(in, gears[g], *t).value()) : calc::Cell{"", 0, false});
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

} // namespace engine
