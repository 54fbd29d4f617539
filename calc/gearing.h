#pragma once

// The gearing of one setup, gear by gear: ratios, rollouts, top speeds and
// the shift between the two gears. Every quantity is formed in extended
// precision from the whole tooth counts and tyre tenths; a ratio of integer
// products is one division of the exact products. Top speeds are the
// window's own (math::topSpeed), digit for digit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "requestoption.h"
#include "drive.h"
#include "inputs.h"
#include "rational.h"
#include "sheet.h"

namespace calc {

// A clutch bell meshing with a spur gear.
struct Gear {
    std::int32_t clutchBell;
    std::int32_t spurGear;
};

// The window's crossed rows: gear pair 2 is the gearbox's first gear,
// gear pair 1 its second.
constexpr Gear firstGear(const DriveInputs& in) noexcept { return {in.klokgear2, in.bakgear2}; }
constexpr Gear secondGear(const DriveInputs& in) noexcept { return {in.klokgear1, in.bakgear1}; }

enum class GearSlot { first, second };

enum class SpeedUnit { kmh, mph };
// km/h divided by 1.609344, in extended.
ext kmhToMph(ext kmh);
ext speedIn(SpeedUnit unit, ext kmh);
// "kmh" or "mph": the ending of speed column names.
std::string_view unitSuffix(SpeedUnit unit);
// "km/h" or "mph": the unit as people write it.
std::string_view unitName(SpeedUnit unit);
// A speed's name in tables: stem_kmh or stem_mph.
std::string speedName(std::string_view stem, SpeedUnit unit);
// resultKey with the speeds' names in that unit ("first_top_speed_mph").
std::string resultKey(Result r, SpeedUnit unit);
// A speed column: speedName, labelled "Label (km/h)".
Column speedColumn(std::string_view stem, std::string_view label, SpeedUnit unit);

// The whole tenths of a tyre value made by tyreFromTenths (61.9 -> 619);
// std::invalid_argument for any other value.
std::int32_t tyreTenths(ext mm);
// The whole engine speed of a setup; std::invalid_argument if it has a fraction
// or lies outside the 32-bit range.
std::int32_t wholeRpm(ext rpm);

// Engine turns per turn of the middle shaft: spur / clutch bell.
ext gearboxRatio(Gear g);
// Engine turns per rear axle turn: (spur * pulley_rear) / (bell * mid_pulley_rear).
ext rearFinalRatio(const DriveInputs& in, Gear g);
// Engine turns per front axle turn:
// (spur * frontpulley * outercrossover) / (bell * innercrossover * side_pulley_rear).
ext frontFinalRatio(const DriveInputs& in, Gear g);
// Millimetres rolled per engine turn: pi * tyre / final ratio.
ext rearRollout(const DriveInputs& in, Gear g);
ext frontRollout(const DriveInputs& in, Gear g);
// The window's top speed in km/h for this gear at an engine speed.
double topSpeedKmh(const DriveInputs& in, Gear g, ext rpm);

// How the engine speed goes at the shift from first to second, decided from
// the tooth counts: 1 when it falls (second is the taller gear), 0 when it
// stays (the two are as tall), -1 when it rises (first is the taller).
int shiftDirection(Gear first, Gear second);
// "1st gear (clutch bell 16, spur 48)", with the name given.
std::string gearText(std::string_view name, Gear g);

// First gear's rear final ratio over second gear's.
ext ratioGap(Gear first, Gear second);
// The engine speed right after shifting up at shiftRpm: shiftRpm / ratio gap.
ext rpmAfterShift(Gear first, Gear second, std::int32_t shiftRpm);
// (1 - 1 / ratio gap) * 100; negative when first gear is the taller one.
ext rpmDropPercent(Gear first, Gear second);

// The same quantities as exact ratios, for rounding them for reading.
Rational exactGearboxRatio(Gear g);
Rational exactRearFinalRatio(const DriveInputs& in, Gear g);
Rational exactFrontFinalRatio(const DriveInputs& in, Gear g);
Rational exactRatioGap(Gear first, Gear second);
Rational exactRpmAfterShift(Gear first, Gear second, std::int32_t shiftRpm);
Rational exactRpmDropPercent(Gear first, Gear second);
// A speed in a unit, exactly: the window's km/h is a binary value, and a
// mile is 1.609344 km exactly.
Rational exactSpeedIn(SpeedUnit unit, double kmh);

struct GearTerms {
    Gear gear;
    ext gearboxRatio, rearFinalRatio, frontFinalRatio, rearRollout, frontRollout;
    std::int32_t rpm;
    double topSpeedKmh;
};
GearTerms gearTerms(const DriveInputs& in, Gear g, std::int32_t rpm);

struct ShiftTerms {
    std::int32_t shiftRpm;
    ext firstRearFinalRatio, secondRearFinalRatio;
    ext ratioGap, rpmAfterShift, rpmDropPercent;
    double speedAtShiftKmh;                     // first gear at shiftRpm
    double firstTopSpeedKmh, secondTopSpeedKmh; // at the setup's engine speed
};
ShiftTerms shiftTerms(const DriveInputs& in, std::int32_t shiftRpm);

// The columns with their units; speed column names end in "_kmh" or "_mph".
std::vector<Column> tableColumns(bool withSlot, SpeedUnit unit);
std::vector<Column> shiftColumns(SpeedUnit unit);

// A table's rows are all its pairs unless a limit keeps the first ones.
inline constexpr RequestOption kTableLimit{"limit", "only the first N rows", "", 0, 1, kMostRows, kMostRows};

struct TableRequest {
    std::vector<std::int32_t> clutchBells; // rows: each clutch bell with each spur gear, in list order
    std::vector<std::int32_t> spurGears;
    std::int32_t rpm;                      // for top speeds
    std::optional<GearSlot> slot;          // adds ratio_gap and rpm_after_shift against the setup's other gear
    std::int32_t shiftRpm = 0;             // used with a slot
    SpeedUnit unit = SpeedUnit::kmh;
};
// Columns clutch_bell, spur_gear, gearbox_ratio, rear_final_ratio,
// front_final_ratio, rear_rollout_mm, front_rollout_mm, engine_rpm,
// top_speed_kmh (then ratio_gap, rpm_after_shift with a slot).
Sheet gearTable(const DriveInputs& in, const TableRequest& request);

// Reorders a gearTable of that request by a column, ascending (or
// descending). Values that are mathematically equal are equal for the order:
// each column is compared as the exact ratio of tooth products behind it, not
// as its rounded value. Rows that tie keep the table's own order (clutch
// bells, then spur gears, as the request lists them).
// std::invalid_argument for a column the table does not have.
void sortTable(Sheet& sheet, const DriveInputs& in, const TableRequest& request, std::string_view column,
               bool descending);

// Reorders a gearTable so that the rows whose value in a column lies closest
// to target / 10^decimals come first. Distances are exact where the column is
// a ratio of integers; where it carries pi (rollouts, top speeds), rows with
// the same exact ratio tie and others are compared by their values. Ties keep
// the table's own order.
void sortTableNear(Sheet& sheet, const DriveInputs& in, const TableRequest& request, std::string_view column,
                   std::int64_t target, int decimals);

// One row: shift_rpm, first_rear_final_ratio, second_rear_final_ratio,
// ratio_gap, rpm_after_shift, rpm_drop_percent, speed_at_shift_kmh,
// first_top_speed_kmh, second_top_speed_kmh.
Sheet shiftSheet(const DriveInputs& in, std::int32_t shiftRpm, SpeedUnit unit);

// The window's drive percentage (the value before it is formatted), counted
// positive for more rear drive and negative for more front drive.
ext signedDrivePercentage(const DriveInputs& in);

// The drive quantities exactly, from whole tooth counts and tyre tenths
// (std::invalid_argument for a tyre that is not whole tenths):
// the drive ratio, front travel over rear travel;
Rational exactDriveRatio(const DriveInputs& in);
// 100 * (1 - drive ratio), positive for more rear drive;
Rational exactSignedDrivePercentage(const DriveInputs& in);
// rear minus front tyre, mm;
Rational exactTyreSplit(const DriveInputs& in);
// the front tyre that gives the wanted drive, mm.
Rational exactRequiredFrontTyre(const DriveInputs& in);

} // namespace calc
