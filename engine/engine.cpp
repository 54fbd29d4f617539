/*
 * Turns the text of a torque or power table into a checked engine with exact rational values, then
 * answers what torque and power the curve gives at an rpm and where each peaks. Text goes through
 * parseEngine, which refuses at the first fault and builds the engine only once names, unit,
 * points and rev limit have passed. Lookups interpolate in the table's own unit, multiply by the
 * unit's exact factor to reach N·m or W, and convert between torque and power by rpm. Since that
 * conversion holds π, results travel as a rational coefficient with a power of π, and become
 * rounded text only in the display functions.
 */
#include "engine/engine.h"

#include <algorithm>
#include <stdexcept>

#include "calc/fperror.h"
#include "calc/numfmt.h"
#include "calc/quote.h"
#include "calc/utf8.h"

namespace engine {
namespace {

using Int = Rational::Int;

// Gives 1 when n is zero or below, so a number without decimals gets the denominator 1.
Int pow10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The result is a view into the caller's characters, so it must not outlive them. Only spaces and
// tabs go; a line break stays and makes a number unreadable.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The factor is kept as two integers rather than a floating-point number, so that conversions stay
// exact.
struct UnitRow {
    Unit unit;
    Quantity quantity;
    std::string_view key, symbol;
    Int num, den; // one of the unit in N·m or W
    int decimals; // shown
};

// oz-in: 0.028349523125 kg * 9.80665 m/s^2 * 0.0254 m.
constexpr Int kOzInNum = Int{28349523125} * 980665 * 254;
// Each power of ten undoes the shift of one factor above: 28349523125 / 10^12 = 0.028349523125,
// 980665 / 10^5 = 9.80665 and 254 / 10^4 = 0.0254.
constexpr Int kOzInDen = Int{1000000000000} * 100000 * 10000;

// Every unit question is answered from this table, and its order is the order of the list shown in
// a refusal. For example hp is 74569987158227022 / 10^14 = 745.69987158227022 W.
constexpr UnitRow kUnitRows[] = {
    {Unit::Nm, Quantity::torque, "Nm", "N·m", 1, 1, 4},
    {Unit::Nmm, Quantity::torque, "Nmm", "N·mm", 1, 1000, 1},
    {Unit::ozIn, Quantity::torque, "oz-in", "oz-in", kOzInNum, kOzInDen, 2},
    {Unit::kgfCm, Quantity::torque, "kgf-cm", "kgf·cm", 980665, 10000000, 3},
    {Unit::W, Quantity::power, "W", "W", 1, 1, 1},
    {Unit::kW, Quantity::power, "kW", "kW", 1000, 1, 4},
    {Unit::hp, Quantity::power, "hp", "hp", Int{74569987158227022}, Int{100000000000000}, 4},
    {Unit::PS, Quantity::power, "PS", "PS", 73549875, 100000, 4},
};

// Throws for a value with no row, so a new unit needs a row here before any of the lookups below
// will take it.
const UnitRow& row(Unit u)
{
    for (const UnitRow& r : kUnitRows)
        if (r.unit == u)
            return r;
    throw std::invalid_argument("not a unit");
}

// pi's first digits: bounds P / 10^m < pi < (P + 1) / 10^m.
constexpr std::string_view kPiDigits = "3141592653589793238462643383279502884";

} // namespace

// ---- Decimals ----------------------------------------------------------

std::string parseDecimal(std::string_view text, Decimal& out, bool decimalComma)
{
    // The result is empty on success, else the end of a sentence that the caller starts with the
    // column and the quoted text. On a refusal, out is left as it was.
    const std::string_view s = trimmed(text);
    if (s.empty())
        return "is empty";
    std::string_view digits = s;
    // The rest is parsed only to pick the wording: "-5" is negative, "-0" is zero, "-x" is not a
    // number. The check for a second minus sign keeps "--5" from counting as a negative number.
    if (digits.front() == '-') {
        // A negative number is still refused as negative, not as text.
        const std::string_view rest = digits.substr(1);
        Decimal ignored;
        if (!rest.empty() && rest.front() != '-' && parseDecimal(rest, ignored, decimalComma).empty())
            return ignored.value == 0 ? "is zero" : "is negative";
        return "is not a number";
    }
    // A comma counts only where there is no point, so it can't serve to group thousands: "1,234.5"
    // fails on its whole part, while "1,234" with decimalComma reads as 1.234.
    std::size_t point = digits.find('.');
    if (decimalComma && point == std::string_view::npos)
        point = digits.find(',');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
    auto allDigits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Digits are needed on both sides of a point, so ".5" and "5." are refused, as are a plus sign
    // and an exponent.
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string_view::npos && fraction.empty()))
        return "is not a number";
    // Leading zeros don't count towards the limit: "007" has 3 - 2 = 1 digit. For "000" the search
    // finds nothing, and the min turns that into 3 - 3 = 0.
    const std::size_t significant = whole.size() - std::min(whole.find_first_not_of('0'), whole.size());
    if (significant > static_cast<std::size_t>(kMostWholeDigits))
        return "has more than " + std::to_string(kMostWholeDigits) + " digits before the point";
    if (fraction.size() > static_cast<std::size_t>(kMostDecimals))
        return "has more than " + std::to_string(kMostDecimals) + " decimals";
    Int v = 0;
    for (char c : whole)
        v = v * 10 + (c - '0');
    for (char c : fraction)
        v = v * 10 + (c - '0');
    // The digits are read as one integer over a power of ten: "0,25" gives 25 / 100.
    out.value = Rational(v, pow10(static_cast<int>(fraction.size())));
    out.text = std::string(s);
    // The text keeps the digits as typed, trailing zeros included, but always with a point, so it
    // can be parsed again without decimalComma.
    if (point != std::string_view::npos)
        out.text[point] = '.';
    return {};
}

// ---- Units ---------------------------------------------------------------

Quantity quantityOf(Unit u) { return row(u).quantity; }
std::string_view unitKey(Unit u) { return row(u).key; }
std::string_view unitSymbol(Unit u) { return row(u).symbol; }

// The match is exact, case included, against either the key or the symbol: "N·m" and "Nm" both
// name the same unit.
std::optional<Unit> unitNamed(std::string_view name)
{
    for (const UnitRow& r : kUnitRows)
        if (name == r.key || name == r.symbol)
            return r.unit;
    return std::nullopt;
}

std::string unitKeyList()
{
    std::string s;
    for (const UnitRow& r : kUnitRows) {
        if (!s.empty())
            s += ", ";
        s += r.key;
    }
    return s;
}

int unitDecimals(Unit u) { return row(u).decimals; }

// Multiplying by this takes a value in the unit to N·m or W; dividing goes back.
Rational unitFactor(Unit u)
{
    const UnitRow& r = row(u);
    return {r.num, r.den};
}

// ---- π -------------------------------------------------------------------

calc::ext PiMultiple::value() const
{
    // Here the exact form ends: the coefficient becomes a calc::ext and π an approximation of it.
    const calc::ext c = coefficient.value();
    switch (piPower) {
    case 0: return c;
    case 1: return c * calc::kExtPi;
    case -1: return c / calc::kExtPi;
    }
    throw std::invalid_argument("a power of pi other than -1, 0 or 1");
}

std::string roundedText(const PiMultiple& v, int decimals)
{
    // Without π the value is rational and may lie exactly on a rounding half, which the bounds
    // below could not settle. A zero coefficient is zero whatever the power of π.
    if (v.piPower == 0 || v.coefficient.sign() == 0)
        return calc::roundedText(v.coefficient, decimals);
    if (v.piPower != 1 && v.piPower != -1)
        throw std::invalid_argument("a power of pi other than -1, 0 or 1");
    // pi is irrational, so a non-zero value is never a half: bounds close
    // enough round alike.
    for (int m : {9, 15, 21, 27, 33}) {
        // With m = 9 the bounds are 3.141592653 and 3.141592654. If both give the same text, the
        // true value between them does too; otherwise more digits are tried. Dividing swaps which
        // result is larger, but only their equality matters.
        try {
            Int p = 0;
            for (char c : kPiDigits.substr(0, static_cast<std::size_t>(m) + 1))
                p = p * 10 + (c - '0');
            const Rational low(p, pow10(m)), high(p + 1, pow10(m));
            Rational a, b;
            if (v.piPower == 1) {
                a = v.coefficient * low;
                b = v.coefficient * high;
            } else {
                a = v.coefficient / low;
                b = v.coefficient / high;
            }
            const std::string ta = calc::roundedText(a, decimals), tb = calc::roundedText(b, decimals);
            if (ta == tb)
                return ta;
        } catch (const calc::FloatError&) {
            // More digits of π would only lengthen the numbers that were already too long, so the
            // loop stops and the approximate value is used.
            break;
        }
    }
    return calc::fixedText(v.value(), decimals);
}

// The power of π passes through unchanged. Nothing here checks that the value and the unit are of
// the same quantity; the caller must pair them.
PiMultiple inUnit(const PiMultiple& si, Unit u)
{
    return {si.coefficient / unitFactor(u), si.piPower};
}

std::string shownText(const PiMultiple& si, Unit u) { return roundedText(inUnit(si, u), unitDecimals(u)); }

// Power is torque times 2π · rpm / 60, which is torque · rpm / 30 times π. So 2 N·m at 3000 rpm is
// exactly 200π W, about 628.3 W.
PiMultiple powerFromTorque(const PiMultiple& torqueNm, const Rational& rpm)
{
    return {torqueNm.coefficient * rpm / Rational(30), torqueNm.piPower + 1};
}

// The inverse of powerFromTorque, so going there and back cancels π exactly. The rpm must not be
// zero; parseEngine refuses such points.
PiMultiple torqueFromPower(const PiMultiple& powerW, const Rational& rpm)
{
    return {powerW.coefficient * Rational(30) / rpm, powerW.piPower - 1};
}

// ---- The engine ----------------------------------------------------------

Rational Engine::highestRpm() const
{
    // A rev limit cuts the curve short: parseEngine admits one only above the first point and no
    // higher than the last.
    return revLimit_ ? revLimit_->value : points_.back().rpm.value;
}

namespace {

// The value at rpm on the line from points[k], the last point at or below
// it: one formula for every reader, so that all give the same exact value.
Rational valueFrom(const std::vector<Point>& points, std::size_t k, const Rational& rpm)
{
    // Points 1000 → 2 and 2000 → 4 give 2 + 2 · (500 / 1000) = 3 at 1500 rpm. The division is
    // sound because rpm rises strictly from point to point, and the last point returns before a
    // next one is read.
    const Point& a = points[k];
    if (a.rpm.value == rpm || k + 1 == points.size())
        return a.value.value;
    const Point& b = points[k + 1];
    return a.value.value +
           (b.value.value - a.value.value) * ((rpm - a.rpm.value) / (b.rpm.value - a.rpm.value));
}

} // namespace

std::optional<Rational> Engine::valueAt(const Rational& rpm) const
{
    // This has to come before the search: for an rpm below the first point the search would return
    // begin, and the subtraction of 1 would wrap round.
    if (rpm < lowestRpm() || rpm > highestRpm())
        return std::nullopt;
    auto after = std::upper_bound(points_.begin(), points_.end(), rpm,
                                  [](const Rational& r, const Point& p) { return r < p.rpm.value; });
    return valueFrom(points_, static_cast<std::size_t>(after - points_.begin()) - 1, rpm);
}

std::optional<PiMultiple> Engine::torqueAt(const Rational& rpm) const
{
    const std::optional<Rational> v = valueAt(rpm);
    if (!v)
        return std::nullopt;
    const PiMultiple si{*v * unitFactor(unit_), 0};
    return quantity() == Quantity::torque ? si : torqueFromPower(si, rpm);
}

std::optional<PiMultiple> Engine::powerAt(const Rational& rpm) const
{
    const std::optional<Rational> v = valueAt(rpm);
    if (!v)
        return std::nullopt;
    const PiMultiple si{*v * unitFactor(unit_), 0};
    return quantity() == Quantity::power ? si : powerFromTorque(si, rpm);
}

// Remembers the segment of the previous call, so a run of rising rpm passes over the points once
// instead of searching each time. An rpm before that segment starts again from the first; any
// order gives the same values as Engine::valueAt.
std::optional<Rational> CurveWalk::valueAt(const Rational& rpm)
{
    if (rpm < e_->lowestRpm() || rpm > e_->highestRpm())
        return std::nullopt;
    const std::vector<Point>& points = e_->points();
    if (rpm < points[segment_].rpm.value)
        segment_ = 0;
    // With <= an rpm exactly on a point belongs to the segment starting there, as with the
    // upper_bound in Engine::valueAt.
    while (segment_ + 1 < points.size() && points[segment_ + 1].rpm.value <= rpm)
        ++segment_;
    return valueFrom(points, segment_, rpm);
}

std::optional<PiMultiple> CurveWalk::torqueAt(const Rational& rpm)
{
    const std::optional<Rational> v = valueAt(rpm);
    if (!v)
        return std::nullopt;
    const PiMultiple si{*v * unitFactor(e_->unit()), 0};
    return e_->quantity() == Quantity::torque ? si : torqueFromPower(si, rpm);
}

// Reads the curve once for both values, where separate torque and power calls would interpolate
// twice.
std::optional<CurveWalk::TorqueAndPower> CurveWalk::at(const Rational& rpm)
{
    const std::optional<Rational> v = valueAt(rpm);
    if (!v)
        return std::nullopt;
    const PiMultiple si{*v * unitFactor(e_->unit()), 0};
    if (e_->quantity() == Quantity::torque)
        return TorqueAndPower{si, powerFromTorque(si, rpm)};
    return TorqueAndPower{torqueFromPower(si, rpm), si};
}

// Fills the private fields without any check, so the arguments must already satisfy the rules that
// parseEngine enforces.
struct Builder {
    static Engine make(std::string name, std::string notes, Unit unit, std::vector<Point> points,
                       std::optional<Decimal> revLimit)
    {
        Engine e;
        e.name_ = std::move(name);
        e.notes_ = std::move(notes);
        e.unit_ = unit;
        e.points_ = std::move(points);
        e.revLimit_ = std::move(revLimit);
        return e;
    }
};

// The stored point index is 0-based, and people are shown it counted from 1.
std::string describe(const Refusal& r)
{
    if (r.point)
        return "point " + std::to_string(*r.point + 1) + ": " + r.reason;
    return r.reason;
}

namespace {

// Control characters (C0, DEL, C1) or invalid UTF-8; notes may hold line
// breaks and tabs.
bool unreadable(std::string_view s, bool lineBreaksAllowed)
{
    if (!calc::utf8::valid(s))
        return true;
    // Steps by whole characters, since C1 controls take two bytes in UTF-8 and a byte test would
    // mistake parts of ordinary letters for them. A carriage return is refused even in notes.
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const std::size_t n = calc::utf8::decode(s, i, c);
        if (n == 0)
            return true;
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
        if (control && !(lineBreaksAllowed && (c == '\n' || c == '\t')))
            return true;
        i += n;
    }
    return false;
}

Parsed refused(Refusal::Field field, std::string reason, std::optional<std::size_t> point = std::nullopt)
{
    return {std::nullopt, Refusal{field, std::move(reason), point}};
}

std::string rpmText(const Decimal& d) { return d.text + " rpm"; }

} // namespace

// The first fault found is the one reported, and later checks rely on earlier ones. decimalComma
// applies to the point values alone; rpm and rev limit are read with a decimal point.
Parsed parseEngine(const EngineText& t, bool decimalComma)
{
    using F = Refusal::Field;
    if (trimmed(t.name).empty())
        return refused(F::name, "the engine has no name");
    if (t.name.size() > kMostNameBytes)
        return refused(F::name, "the name is longer than " + std::to_string(kMostNameBytes) + " bytes");
    if (unreadable(t.name, false))
        return refused(F::name, "the name " + calc::quoted(t.name) + " holds control characters or is not UTF-8");
    if (t.notes.size() > kMostNotesBytes)
        return refused(F::notes, "the notes are longer than " + std::to_string(kMostNotesBytes) + " bytes");
    if (unreadable(t.notes, true))
        return refused(F::notes, "the notes hold control characters or are not UTF-8");
    const std::optional<Unit> unit = unitNamed(t.unit);
    if (!unit)
        return refused(F::unit, "the unit " + calc::quoted(t.unit) + " is none of " + unitKeyList());
    if (t.points.size() < 2)
        return refused(F::points, "the table has " + std::to_string(t.points.size()) +
                                      (t.points.size() == 1 ? " point" : " points") + "; it needs at least 2");
    // Checked before the reserve below, so an oversized table costs no memory or parsing here.
    if (t.points.size() > kMostPoints)
        return refused(F::points, "the table has " + std::to_string(t.points.size()) + " points; the most is " +
                                      std::to_string(kMostPoints));
    const std::string_view what = quantityOf(*unit) == Quantity::torque ? "torque" : "power";
    std::vector<Point> points;
    points.reserve(t.points.size());
    for (std::size_t i = 0; i < t.points.size(); ++i) {
        Point p;
        if (std::string why = parseDecimal(t.points[i].rpm, p.rpm); !why.empty())
            return refused(F::rpm, "rpm " + calc::quoted(t.points[i].rpm) + " " + why, i);
        // Turning power into torque divides by rpm, so a point at zero would have no torque.
        if (p.rpm.value.sign() == 0)
            return refused(F::rpm, "rpm " + p.rpm.text + " is zero", i);
        // Strict rise is what the binary searches and the interpolation depend on. Values are
        // compared, not text, so "3000" followed by "3000.0" is a repeat.
        if (!points.empty() && !(points.back().rpm.value < p.rpm.value))
            return refused(F::rpm,
                           "rpm " + p.rpm.text +
                               (points.back().rpm.value == p.rpm.value ? " repeats the point before it ("
                                                                       : " is below the point before it (") +
                               rpmText(points.back().rpm) + "); rpm must rise from point to point",
                           i);
        if (std::string why = parseDecimal(t.points[i].value, p.value, decimalComma); !why.empty())
            return refused(F::value, std::string(what) + " " + calc::quoted(t.points[i].value) + " " + why, i);
        if (p.value.value.sign() == 0)
            return refused(F::value, std::string(what) + " " + p.value.text + " is zero; it must be above zero", i);
        points.push_back(std::move(p));
    }
    std::optional<Decimal> revLimit;
    // Blank text means no rev limit, and the curve then runs to its last point.
    if (!trimmed(t.revLimit).empty()) {
        Decimal d;
        if (std::string why = parseDecimal(t.revLimit, d); !why.empty())
            return refused(F::revLimit, "the rev limit " + calc::quoted(t.revLimit) + " " + why);
        // The limit must leave some curve to read, so one equal to the first point is refused; one
        // equal to the last point is accepted.
        if (!(points.front().rpm.value < d.value))
            return refused(F::revLimit, "the rev limit " + rpmText(d) + " is not above the first point (" +
                                            rpmText(points.front().rpm) + ")");
        if (points.back().rpm.value < d.value)
            return refused(F::revLimit, "the rev limit " + rpmText(d) + " lies above the last point (" +
                                            rpmText(points.back().rpm) + "), where the curve ends");
        revLimit = std::move(d);
    }
    // The points are moved away here, so the checks that read them have to stand above.
    Parsed parsed{Builder::make(t.name, t.notes, *unit, std::move(points), std::move(revLimit)), std::nullopt};
    // Every engine read has its peaks in every unit: a table whose decimals
    // are too long for them to be worked out exactly is refused here, not
    // wherever the peaks are shown.
    try {
        const Peak torque = peakTorque(*parsed.engine);
        const Peak power = peakPower(*parsed.engine);
        // The converted values are dropped; the calls are made only for the error they may throw.
        for (Unit u : kUnits)
            (void)inUnit(quantityOf(u) == Quantity::torque ? torque.value : power.value, u);
    } catch (const calc::FloatError&) {
        return refused(F::points, "the table's decimals are too long for its peak torque and power to be worked "
                                  "out exactly; fewer decimals will do");
    }
    return parsed;
}

// Uses the stored text rather than the values, so a number typed as "0.250" is not shortened. The
// unit is written by its key, which unitNamed reads back.
EngineText textOf(const Engine& e)
{
    EngineText t;
    t.name = e.name();
    t.notes = e.notes();
    t.unit = std::string(unitKey(e.unit()));
    t.points.reserve(e.points().size());
    for (const Point& p : e.points())
        t.points.push_back({p.rpm.text, p.value.text});
    if (e.revLimit())
        t.revLimit = e.revLimit()->text;
    return t;
}

// ---- Peaks ---------------------------------------------------------------

namespace {

// The curve's corners up to highestRpm: the points below it and the end.
std::vector<Rational> corners(const Engine& e)
{
    // Points at 1000, 2000 and 3000 with a rev limit of 2500 give 1000, 2000 and 2500. The end is
    // added separately so that it appears once, whether or not it is a point, and the list is
    // never empty.
    std::vector<Rational> c;
    const Rational top = e.highestRpm();
    for (const Point& p : e.points())
        if (p.rpm.value < top)
            c.push_back(p.rpm.value);
    c.push_back(top);
    return c;
}

// False for a peak at a rev limit between two points, or at a maximum inside a segment.
bool isPoint(const Engine& e, const Rational& rpm)
{
    const auto& pts = e.points();
    const auto it = std::lower_bound(pts.begin(), pts.end(), rpm,
                                     [](const Point& p, const Rational& r) { return p.rpm.value < r; });
    return it != pts.end() && it->rpm.value == rpm;
}

// The largest of g over the corners (and extra candidates), the lowest rpm
// where it ties, as g × scale. g is compared without the unit's factor, whose
// long denominator (oz-in) would otherwise leave the exact arithmetic for
// tables of ordinary decimals; the factor is applied once, to the peak.
template <class G>
Peak largest(const Engine& e, std::vector<Rational> candidates, G g, const Rational& scale, int piPower)
{
    // Rising order together with the strict > below is what makes the lowest rpm win a tie. The
    // list must not be empty, and scale must be positive for the largest g to be the largest
    // result.
    std::sort(candidates.begin(), candidates.end());
    Rational bestRpm = candidates.front();
    Rational bestValue = g(bestRpm);
    for (const Rational& n : candidates) {
        const Rational v = g(n);
        if (v > bestValue) {
            bestRpm = n;
            bestValue = v;
        }
    }
    return {bestRpm, {bestValue * scale, piPower}, isPoint(e, bestRpm)};
}

} // namespace

Peak peakTorque(const Engine& e)
{
    // For a power table, torque is value · f · 30 / (rpm · π). Only value / rpm varies along the
    // curve, so that is compared; f · 30 goes into the scale and 1 / π into the power of -1.
    const Rational f = unitFactor(e.unit());
    if (e.quantity() == Quantity::torque)
        return largest(e, corners(e), [&](const Rational& n) { return *e.valueAt(n); }, f, 0);
    // P / n on a straight P = a + b·n is a / n + b: monotonic in a segment.
    return largest(e, corners(e), [&](const Rational& n) { return *e.valueAt(n) / n; }, f * Rational(30), -1);
}

Peak peakPower(const Engine& e)
{
    const Rational f = unitFactor(e.unit());
    if (e.quantity() == Quantity::power)
        return largest(e, corners(e), [&](const Rational& n) { return *e.valueAt(n); }, f, 0);
    // n · T(n) with T = a + b·n peaks at n = -a / 2b where b < 0.
    std::vector<Rational> candidates = corners(e);
    // The corners alone are not enough for a torque table, since power can peak inside a segment
    // where torque falls.
    const Rational top = e.highestRpm();
    const auto& pts = e.points();
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        const Rational& n0 = pts[k].rpm.value;
        const Rational& n1 = pts[k + 1].rpm.value;
        const Rational b = (pts[k + 1].value.value - pts[k].value.value) / (n1 - n0);
        // With torque above zero and not falling, power rises through the whole segment and its
        // upper corner is enough. This also keeps a zero slope out of the division below.
        if (b.sign() >= 0)
            continue;
        // Torque falling from 0.4 at 1000 rpm to 0.2 at 3000 has b = -0.0001 and a = 0.5, so n =
        // 0.5 / 0.0002 = 2500. There rpm · torque is 625, against 400 and 600 at the corners.
        const Rational a = pts[k].value.value - b * n0;
        const Rational n = -a / (Rational(2) * b);
        // The line's maximum counts only inside its own segment; at an end it is already a corner.
        // Beyond the rev limit valueAt returns nothing, and the dereference in the comparison
        // below would be invalid.
        if (n0 < n && n < n1 && n < top)
            candidates.push_back(n);
    }
    // Rpm times value is compared, and the scale f / 30 with one power of π makes the winner
    // watts, as in powerFromTorque.
    return largest(e, candidates, [&](const Rational& n) { return *e.valueAt(n) * n; }, f / Rational(30), 1);
}

} // namespace engine
