/*
 * Turns a setup's tooth counts, pulleys and tyre sizes into ratios, rollouts, speeds and shift
 * figures, and lays them out as sheets. The gear ratios start as unreduced pairs of 64-bit
 * products, and both the extended value and the exact Rational are taken from the same pair. The
 * sheet builders place values by position, in the order the column lists give. The sorts work on a
 * sheet already built: they read each row's tooth counts back, form exact keys from them, and move
 * the rows, so they need the same inputs and request that built it.
 */
#include "gearing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include "drivemath.h"

namespace calc {
namespace {

constexpr ext kPi = kExtPi;
// A mile is 1609344 mm exactly; the kilometres in it, and the extended
// value nearest to them.
constexpr std::int64_t kMillimetresPerMile = 1609344, kMillimetresPerKm = 1000000;
const ext kKmPerMile = ext(kMillimetresPerMile) / kMillimetresPerKm;

// Tooth products of in-range counts stay far below 2^63; extended holds any
// integer below 2^64 exactly, so a quotient of two of them is one rounding.
ext quotient(std::int64_t numerator, std::int64_t denominator)
{
    // Tested on the integers before dividing, so a zero denominator becomes a FloatError and not
    // an infinity or a NaN: 0 / 0 is Invalid, 5 / 0 is DivisionByZero.
    if (denominator == 0)
        throw FloatError(numerator == 0 ? FloatError::Kind::Invalid : FloatError::Kind::DivisionByZero);
    return ext(numerator) / ext(denominator);
}

// A quantity as the ratio of whole products it is, unreduced: its extended
// value is one division of the two, its exact value the same ratio.
struct Fraction {
    // den may be zero while the pair is only being carried about; extended() is where that is
    // rejected.
    std::int64_t num, den;
};

ext extended(Fraction f)
{
    return quotient(f.num, f.den);
}

Rational exact(Fraction f)
{
    return {f.num, f.den};
}

Fraction gearboxFraction(Gear g)
{
    // Bell 16 with spur 48 gives 48 / 16, three engine turns per middle-shaft turn.
    return {g.spurGear, g.clutchBell};
}

Fraction rearFinalFraction(const DriveInputs& in, Gear g)
{
    // The first factor of each product is widened, which makes the whole multiplication 64-bit;
    // widening the finished product would come after a 32-bit overflow.
    return {std::int64_t{g.spurGear} * in.pulley_rear, std::int64_t{g.clutchBell} * in.mid_pulley_rear};
}

Fraction frontFinalFraction(const DriveInputs& in, Gear g)
{
    return {std::int64_t{g.spurGear} * in.frontpulley * in.outercrossover,
            std::int64_t{g.clutchBell} * in.innercrossover * in.side_pulley_rear};
}

// The rear belt cancels: (s1 * pr / (c1 * mid)) / (s2 * pr / (c2 * mid)).
Fraction ratioGapFraction(Gear first, Gear second)
{
    // No pulley appears, so the gap depends on the two gears alone. First gear 16/48 and second
    // gear 20/44 (bell/spur) give 48 * 20 / (16 * 44) = 960 / 704, about 1.364.
    return {std::int64_t{first.spurGear} * second.clutchBell, std::int64_t{first.clutchBell} * second.spurGear};
}

// shiftRpm / ratio gap.
Fraction rpmAfterShiftFraction(Gear first, Gear second, std::int32_t shiftRpm)
{
    const Fraction gap = ratioGapFraction(first, second);
    // Dividing by the gap is multiplying by its inverse: with a gap of 960 / 704, 30000 rpm
    // becomes 30000 * 704 / 960 = 22000.
    return {shiftRpm * gap.den, gap.num};
}

// (1 - 1 / ratio gap) * 100.
Fraction rpmDropFraction(Gear first, Gear second)
{
    const Fraction gap = ratioGapFraction(first, second);
    // 1 - den / num put over one denominator. A gap of 960 / 704 gives 100 * 256 / 960, about
    // 26.7; when num is below den the result is negative, a rise.
    return {100 * (gap.num - gap.den), gap.num};
}

// The integers are gathered on each side first, so rounding happens only in the product with pi
// and in the one division. A 61.9 mm tyre at a final ratio of 6 / 1 gives pi * 619 / 60, about
// 32.4 mm.
ext rollout(std::int32_t tyreTenths, Fraction finalRatio)
{
    // pi * (tenths / 10) / (num / den) = pi * tenths * den / (10 * num)
    const ext circumference = kPi * ext(std::int64_t{tyreTenths} * finalRatio.den);
    return circumference / ext(10 * finalRatio.num);
}

// For values with no exact ratio to offer, such as rollouts, which carry pi.
Cell number(ext v)
{
    return {numberText(v), v, true};
}

// A ratio: every digit of its extended value, read rounded from the ratio.
Cell number(ext v, const Rational& exact)
{
    return {numberText(v), v, true, exact};
}

Cell whole(std::int64_t v)
{
    return {std::to_string(v), ext(v), true};
}

// The km/h value is converted twice, once in extended and once exactly, so the exact part does not
// inherit the rounding of the mph division.
Cell speed(double kmh, SpeedUnit unit)
{
    return number(speedIn(unit, kmh), exactSpeedIn(unit, kmh));
}

// A table value as the exact ratio num / den (den > 0); where scaled, times
// a positive factor that is the same on every row (pi and the tyre).
struct Exact {
    std::int64_t num, den;
    // A shared positive factor leaves the order of rows unchanged, so sortTable can ignore this
    // flag. A distance to a target in real units does depend on the factor, so sortTableNear must
    // look at it.
    bool scaled;
};

// Forms the key from the tooth counts, not from the cell's rounded value, so equal ratios from
// different gears compare as equal. A new table column needs a branch here too, or sorting by it
// throws.
Exact exactValue(const DriveInputs& in, const TableRequest& r, std::string_view column, Gear g)
{
    if (column == "clutch_bell")
        return {g.clutchBell, 1, false};
    if (column == "spur_gear")
        return {g.spurGear, 1, false};
    // The same for every row, so a sort by this column leaves the table as it was.
    if (column == "engine_rpm")
        return {r.rpm, 1, false};
    const auto as = [](Fraction f, bool scaled) { return Exact{f.num, f.den, scaled}; };
    // Rollout falls as the final ratio rises, hence the swap: a ratio of 6 / 1 is keyed as 1 / 6,
    // with pi and the tyre left out as the common factor.
    const auto inverse = [](Fraction f) { return Exact{f.den, f.num, true}; };
    if (column == "gearbox_ratio")
        return as(gearboxFraction(g), false);
    if (column == "rear_final_ratio")
        return as(rearFinalFraction(in, g), false);
    if (column == "front_final_ratio")
        return as(frontFinalFraction(in, g), false);
    // pi x tyre / final ratio.
    if (column == "rear_rollout_mm")
        return inverse(rearFinalFraction(in, g));
    if (column == "front_rollout_mm")
        return inverse(frontFinalFraction(in, g));
    // rpm x pi x rear tyre x rear belt / gearbox ratio: only the gear differs.
    if (column.starts_with("top_speed_"))
        return {g.clutchBell, g.spurGear, true};
    // The row's gear fills the requested slot and the setup supplies the other one. This choice
    // has to match the one in gearTable, or rows would be ordered by values other than those they
    // show. Without a slot these two names fall through to the throw.
    if (r.slot) {
        const bool asFirst = *r.slot == GearSlot::first;
        const Gear first = asFirst ? g : firstGear(in);
        const Gear second = asFirst ? secondGear(in) : g;
        if (column == "ratio_gap")
            return as(ratioGapFraction(first, second), false);
        if (column == "rpm_after_shift")
            return as(rpmAfterShiftFraction(first, second, r.shiftRpm), false);
    }
    throw std::invalid_argument("no column " + std::string(column) + " in the gear table");
}

// -1, 0 or 1 as a / b compares with c / d (b, d > 0).
int compareRatios(__int128 a, __int128 b, __int128 c, __int128 d)
{
    // Cross-multiplying avoids division and its rounding, and keeps the order because both
    // denominators are positive. 48 / 16 against 44 / 20 compares 960 with 704 and gives 1. The
    // operands must be small enough for the products to fit 128 bits.
    const __int128 left = a * d, right = c * b;
    return left < right ? -1 : left > right ? 1 : 0;
}

struct Keyed {
    std::size_t row;
    Exact key;
    // The cell's extended value, read only for scaled columns in sortTableNear.
    ext value;
};

std::vector<Keyed> keyedRows(const Sheet& sheet, const DriveInputs& in, const TableRequest& r, std::string_view column)
{
    const int c = sheet.column(column);
    const int bell = sheet.column("clutch_bell"), spur = sheet.column("spur_gear");
    // A negative index means the column is absent, so this must come before the indexes are cast
    // to size_t. The two tooth columns are needed whichever column is sorted, since the keys come
    // from them.
    if (c < 0 || bell < 0 || spur < 0)
        throw std::invalid_argument("no column " + std::string(column) + " in the gear table");
    std::vector<Keyed> keyed;
    keyed.reserve(sheet.rows.size());
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        const auto& row = sheet.rows[i];
        // These cells were written from 32-bit integers by whole(), so reading them back loses
        // nothing.
        const Gear g{toInt32(row[static_cast<std::size_t>(bell)].value),
                     toInt32(row[static_cast<std::size_t>(spur)].value)};
        keyed.push_back({i, exactValue(in, r, column, g), row[static_cast<std::size_t>(c)].value});
    }
    return keyed;
}

void reorder(Sheet& sheet, const std::vector<Keyed>& keyed)
{
    std::vector<std::vector<Cell>> rows;
    rows.reserve(keyed.size());
    // Each row is moved out of the old sheet, so every index must occur exactly once: a repeated
    // one would pick up a moved-from row, and a missing one would drop its row.
    for (const Keyed& k : keyed)
        rows.push_back(std::move(sheet.rows[k.row]));
    sheet.rows = std::move(rows);
}

// Shared by the gear table and the shift sheet, so the column has the same name, unit and
// precision in both.
Column ratioGapColumn()
{
    return {"ratio_gap", "first gear's rear final ratio per second gear's", "Ratio gap", kRatioDecimals};
}

} // namespace

void sortTable(Sheet& sheet, const DriveInputs& in, const TableRequest& request, std::string_view column,
               bool descending)
{
    std::vector<Keyed> keyed = keyedRows(sheet, in, request, column);
    // Descending flips the comparison instead of reversing the sorted list, so ties keep the
    // table's order in both directions. Gears 16/48 and 15/45 tie, as 48 * 15 and 45 * 16 are both
    // 720.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        const int order = compareRatios(a.key.num, a.key.den, b.key.num, b.key.den);
        return descending ? order > 0 : order < 0;
    });
    reorder(sheet, keyed);
}

void sortTableNear(Sheet& sheet, const DriveInputs& in, const TableRequest& request, std::string_view column,
                   std::int64_t target, int decimals)
{
    // Becomes 10^decimals: a target of 614 with 2 decimals stands for 614 / 100 = 6.14.
    __int128 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const ext targetValue = ext(target) / fromInt128(unit);
    std::vector<Keyed> keyed = keyedRows(sheet, in, request, column);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        // Comes first so that rows with the same exact ratio tie even if their rounded values
        // differ in the last digit.
        if (compareRatios(a.key.num, a.key.den, b.key.num, b.key.den) == 0)
            return false;
        // Both rows come from one column, so their flags agree and testing one is enough.
        if (a.key.scaled)
            return absolute(a.value - targetValue) < absolute(b.value - targetValue);
        // |num / den - target / unit| = |num x unit - target x den| / (den x unit)
        auto distance = [&](const Exact& e) {
            // For 25 / 4 and a target of 6.14: |25 * 100 - 614 * 4| = 44 over 4 * 100, which is
            // 0.11. Values equally far above and below the target therefore tie exactly.
            const __int128 d = e.num * unit - __int128{target} * e.den;
            return std::pair{d < 0 ? -d : d, __int128{e.den} * unit};
        };
        const auto [an, ad] = distance(a.key);
        const auto [bn, bd] = distance(b.key);
        return compareRatios(an, ad, bn, bd) < 0;
    });
    reorder(sheet, keyed);
}

ext kmhToMph(ext kmh)
{
    return kmh / kKmPerMile;
}

ext speedIn(SpeedUnit unit, ext kmh)
{
    return unit == SpeedUnit::mph ? kmhToMph(kmh) : kmh;
}

std::string_view unitSuffix(SpeedUnit unit)
{
    return unit == SpeedUnit::mph ? "mph" : "kmh";
}

std::string_view unitName(SpeedUnit unit)
{
    return unit == SpeedUnit::mph ? "mph" : "km/h";
}

std::string speedName(std::string_view stem, SpeedUnit unit)
{
    return std::string(stem) + "_" + std::string(unitSuffix(unit));
}

std::string resultKey(Result r, SpeedUnit unit)
{
    // An empty stem marks a result that is not a speed; its key is the same in either unit.
    const std::string_view stem = speedStem(r);
    return stem.empty() ? std::string(resultKey(r)) : speedName(stem, unit);
}

Column speedColumn(std::string_view stem, std::string_view label, SpeedUnit unit)
{
    const std::string u(unitName(unit));
    return {speedName(stem, unit), u, std::string(label) + " (" + u + ")", kSpeedDecimals};
}

std::int32_t tyreTenths(ext mm)
{
    // Rounded because 61.9 has no exact binary form and ten times it may miss 619 slightly.
    const ext scaled = nearbyInt(mm * 10);
    // The magnitude test must run before toInt32, and its negated form also refuses a NaN.
    // Converting back must then give the identical value: 61.95 rounds to 619 or 620, neither of
    // which returns 61.95, and a 61.9 widened from a double is refused too.
    if (!(absolute(scaled) < ext(1000000000)) || tyreFromTenths(toInt32(scaled)) != mm)
        throw std::invalid_argument("tyre size is not a whole number of tenths of a millimetre");
    return toInt32(scaled);
}

std::int32_t wholeRpm(ext rpm)
{
    // Written as a negated comparison so that a NaN fails it. The limit is on the magnitude, so
    // toInt32 is reached only by whole values from -2147483647 to 2147483647.
    if (!(absolute(rpm) <= std::numeric_limits<std::int32_t>::max()) || nearbyInt(rpm) != rpm)
        throw std::invalid_argument("engine speed is not a whole number");
    return toInt32(rpm);
}

// This and the ratio functions after it are paired with exact... versions built on the same
// Fraction helper; a formula changed in the helper changes both together.
ext gearboxRatio(Gear g)
{
    return extended(gearboxFraction(g));
}

ext rearFinalRatio(const DriveInputs& in, Gear g)
{
    return extended(rearFinalFraction(in, g));
}

ext frontFinalRatio(const DriveInputs& in, Gear g)
{
    return extended(frontFinalFraction(in, g));
}

ext rearRollout(const DriveInputs& in, Gear g)
{
    // Throws std::invalid_argument through tyreTenths when the tyre is not whole tenths, so
    // building a gear table can throw it as well.
    return rollout(tyreTenths(in.reartiresize), rearFinalFraction(in, g));
}

ext frontRollout(const DriveInputs& in, Gear g)
{
    return rollout(tyreTenths(in.fronttiresize), frontFinalFraction(in, g));
}

double topSpeedKmh(const DriveInputs& in, Gear g, ext rpm)
{
    // topSpeed takes the engine speed from the inputs, so it is set in a copy and the caller's
    // setup stays as it is.
    DriveInputs at = in;
    at.enginerpm = rpm;
    return math::topSpeed(at, g.clutchBell, g.spurGear);
}

int shiftDirection(Gear first, Gear second)
{
    // The sign of the ratio gap less 1, as whole products.
    const Fraction gap = ratioGapFraction(first, second);
    // Compares integers, so gears that are equally tall, such as 16/48 and 15/45, give exactly 0;
    // 960 against 704 gives 1.
    return (gap.num > gap.den) - (gap.num < gap.den);
}

std::string gearText(std::string_view name, Gear g)
{
    return std::string(name) + " gear (clutch bell " + std::to_string(g.clutchBell) + ", spur " +
           std::to_string(g.spurGear) + ")";
}

ext ratioGap(Gear first, Gear second)
{
    return extended(ratioGapFraction(first, second));
}

// One division of whole products; dividing shiftRpm by ratioGap() would round twice.
ext rpmAfterShift(Gear first, Gear second, std::int32_t shiftRpm)
{
    return extended(rpmAfterShiftFraction(first, second, shiftRpm));
}

// The subtraction is done on integers, so a gap close to 1 loses no digits to cancellation.
ext rpmDropPercent(Gear first, Gear second)
{
    return extended(rpmDropFraction(first, second));
}

Rational exactGearboxRatio(Gear g)
{
    return exact(gearboxFraction(g));
}

Rational exactRearFinalRatio(const DriveInputs& in, Gear g)
{
    return exact(rearFinalFraction(in, g));
}

Rational exactFrontFinalRatio(const DriveInputs& in, Gear g)
{
    return exact(frontFinalFraction(in, g));
}

Rational exactRatioGap(Gear first, Gear second)
{
    return exact(ratioGapFraction(first, second));
}

Rational exactRpmAfterShift(Gear first, Gear second, std::int32_t shiftRpm)
{
    return exact(rpmAfterShiftFraction(first, second, shiftRpm));
}

Rational exactRpmDropPercent(Gear first, Gear second)
{
    return exact(rpmDropFraction(first, second));
}

Rational exactSpeedIn(SpeedUnit unit, double kmh)
{
    const Rational exact = Rational::ofBinary(kmh);
    // Multiplies by 1000000 / 1609344, the inverse of the kilometres in a mile, with no rounding.
    return unit == SpeedUnit::mph ? exact * Rational(kMillimetresPerKm, kMillimetresPerMile) : exact;
}

// rpm affects only the top speed; the ratios and rollouts depend on the gear and the setup alone.
GearTerms gearTerms(const DriveInputs& in, Gear g, std::int32_t rpm)
{
    return {g,
            gearboxRatio(g),
            rearFinalRatio(in, g),
            frontFinalRatio(in, g),
            rearRollout(in, g),
            frontRollout(in, g),
            rpm,
            topSpeedKmh(in, g, rpm)};
}

ShiftTerms shiftTerms(const DriveInputs& in, std::int32_t shiftRpm)
{
    const Gear first = firstGear(in);
    const Gear second = secondGear(in);
    // Filled by position, so the order must follow ShiftTerms. First gear's speed is taken twice,
    // at the shift and at the setup's engine speed.
    return {shiftRpm,
            rearFinalRatio(in, first),
            rearFinalRatio(in, second),
            ratioGap(first, second),
            rpmAfterShift(first, second, shiftRpm),
            rpmDropPercent(first, second),
            topSpeedKmh(in, first, shiftRpm),
            topSpeedKmh(in, first, in.enginerpm),
            topSpeedKmh(in, second, in.enginerpm)};
}

std::vector<Column> tableColumns(bool withSlot, SpeedUnit unit)
{
    const std::string rollout = "mm per engine turn";
    // gearTable pushes its cells in this same order with nothing to tie them by name, so a column
    // added or moved here must be added or moved there.
    std::vector<Column> c{
        {"clutch_bell", "teeth", "Clutch bell", kAsWritten},
        {"spur_gear", "teeth", "Spur gear", kAsWritten},
        {"gearbox_ratio", "engine turns per middle-shaft turn", "Gearbox ratio", kRatioDecimals},
        {"rear_final_ratio", "engine turns per rear-axle turn", "Rear final ratio", kRatioDecimals},
        {"front_final_ratio", "engine turns per front-axle turn", "Front final ratio", kRatioDecimals},
        {"rear_rollout_mm", rollout, "Rear rollout (mm per turn)", kLengthDecimals},
        {"front_rollout_mm", rollout, "Front rollout (mm per turn)", kLengthDecimals},
        {"engine_rpm", "rpm", "Engine speed (rpm)", kRpmDecimals},
        speedColumn("top_speed", "Top speed", unit)};
    // Appended at the end, so the other columns keep their positions with or without a slot.
    if (withSlot) {
        c.push_back(ratioGapColumn());
        c.push_back({"rpm_after_shift", "rpm", "After shift (rpm)", kRpmDecimals});
    }
    return c;
}

// speed2 stands before speed1 because gear pair 2 is the gearbox's first gear; shiftSheet fills
// the two columns with first gear's speed, then second's.
std::vector<Column> shiftColumns(SpeedUnit unit)
{
    const std::string rear = "engine turns per rear-axle turn";
    return {{"shift_rpm", "rpm", "Shift at (rpm)", kRpmDecimals},
            {"first_rear_final_ratio", rear, "1st rear final ratio", kRatioDecimals},
            {"second_rear_final_ratio", rear, "2nd rear final ratio", kRatioDecimals},
            ratioGapColumn(),
            {"rpm_after_shift", "rpm", "After shift (rpm)", kRpmDecimals},
            {"rpm_drop_percent", "%", "Rpm drop (%)", kPercentDecimals, "Rpm rise (%)"},
            speedColumn("speed_at_shift", "Speed at shift", unit),
            speedColumn(speedStem(Result::speed2), resultLabel(Result::speed2), unit),
            speedColumn(speedStem(Result::speed1), resultLabel(Result::speed1), unit)};
}

Sheet gearTable(const DriveInputs& in, const TableRequest& request)
{
    Sheet sheet;
    sheet.columns = tableColumns(request.slot.has_value(), request.unit);
    // One row per pair, clutch bells in the outer loop: 2 bells and 3 spurs give 6 rows, the first
    // 3 for the first bell. If either list is empty the sheet has columns and no rows.
    sheet.rows.reserve(request.clutchBells.size() * request.spurGears.size());
    for (const std::int32_t bell : request.clutchBells) {
        for (const std::int32_t spur : request.spurGears) {
            const GearTerms t = gearTerms(in, {bell, spur}, request.rpm);
            std::vector<Cell> row{whole(bell),
                                  whole(spur),
                                  number(t.gearboxRatio, exactGearboxRatio(t.gear)),
                                  number(t.rearFinalRatio, exactRearFinalRatio(in, t.gear)),
                                  number(t.frontFinalRatio, exactFrontFinalRatio(in, t.gear)),
                                  number(t.rearRollout),
                                  number(t.frontRollout),
                                  whole(t.rpm),
                                  speed(t.topSpeedKmh, request.unit)};
            if (request.slot) {
                // The same assignment of gears as in exactValue; change them together.
                const bool asFirst = *request.slot == GearSlot::first;
                const Gear first = asFirst ? t.gear : firstGear(in);
                const Gear second = asFirst ? secondGear(in) : t.gear;
                row.push_back(number(ratioGap(first, second), exactRatioGap(first, second)));
                row.push_back(number(rpmAfterShift(first, second, request.shiftRpm),
                                     exactRpmAfterShift(first, second, request.shiftRpm)));
            }
            sheet.rows.push_back(std::move(row));
        }
    }
    return sheet;
}

Sheet shiftSheet(const DriveInputs& in, std::int32_t shiftRpm, SpeedUnit unit)
{
    const ShiftTerms t = shiftTerms(in, shiftRpm);
    Sheet sheet;
    sheet.columns = shiftColumns(unit);
    const Gear first = firstGear(in), second = secondGear(in);
    // The cells follow the order of shiftColumns. Both gears are fetched again because ShiftTerms
    // holds only the extended values, not the exact ratios.
    sheet.rows.push_back({whole(t.shiftRpm), number(t.firstRearFinalRatio, exactRearFinalRatio(in, first)),
                          number(t.secondRearFinalRatio, exactRearFinalRatio(in, second)),
                          number(t.ratioGap, exactRatioGap(first, second)),
                          number(t.rpmAfterShift, exactRpmAfterShift(first, second, shiftRpm)),
                          number(t.rpmDropPercent, exactRpmDropPercent(first, second)),
                          speed(t.speedAtShiftKmh, unit), speed(t.firstTopSpeedKmh, unit),
                          speed(t.secondTopSpeedKmh, unit)});
    return sheet;
}

ext signedDrivePercentage(const DriveInputs& in)
{
    const math::BeltRatios belts = math::beltRatios(in);
    const double ratio = math::travels(in, belts).ratio;
    const ext percentage = math::drivePercentage(ratio);
    // Returns a plain zero, so a balanced setup is not negated into minus zero below.
    if (percentage == 0)
        return 0;
    // The ratio is front travel over rear travel, so 1 or more means the front drives more and the
    // result is negative.
    return ratio >= 1 ? -percentage : percentage;
}

// Clutch bell and spur turn both axles alike and cancel, so the ratio is the same in either gear.
Rational exactDriveRatio(const DriveInputs& in)
{
    // front tenths * inner * side * rear pulley over rear tenths * front pulley * outer * mid
    const std::int64_t front =
        std::int64_t{tyreTenths(in.fronttiresize)} * in.innercrossover * in.side_pulley_rear * in.pulley_rear;
    const std::int64_t rear =
        std::int64_t{tyreTenths(in.reartiresize)} * in.frontpulley * in.outercrossover * in.mid_pulley_rear;
    return {front, rear};
}

Rational exactSignedDrivePercentage(const DriveInputs& in)
{
    // A drive ratio of 0.97 gives 3, and 1.05 gives -5.
    return Rational(100) * (Rational(1) - exactDriveRatio(in));
}

Rational exactTyreSplit(const DriveInputs& in)
{
    // Subtracts in tenths and lets the denominator 10 bring it back to millimetres: 620 - 610
    // gives 10 / 10, 1 mm.
    return {std::int64_t{tyreTenths(in.reartiresize)} - tyreTenths(in.fronttiresize), 10};
}

Rational exactRequiredFrontTyre(const DriveInputs& in)
{
    // (1 - n / 100) * rear tyre * rear belt / front belt
    const Rational rearTravel = Rational(tyreTenths(in.reartiresize), 10) * Rational(in.mid_pulley_rear, in.pulley_rear);
    const Rational frontBelt = Rational(in.innercrossover, in.frontpulley) * Rational(in.side_pulley_rear, in.outercrossover);
    // Solves exactDriveRatio for the front tyre with the ratio set to 1 - n / 100. With equal
    // belts, a 62 mm rear tyre and n = 3 this is 0.97 * 62 = 60.14 mm, so the result need not be
    // whole tenths.
    return Rational(100 - std::int64_t{in.reardrive_button}, 100) * rearTravel / frontBelt;
}

} // namespace calc
