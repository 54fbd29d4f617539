#pragma once

// The fourteen drive inputs, described once: what each is called, how it is
// stored, which values it may take and which field of DriveInputs it fills.
// The window, the command-line tool and the preset table all take them from
// here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "drive.h"

namespace calc {

// What one stored unit of an input is.
enum class InputKind {
    teeth,      // one tooth
    tyreTenths, // a tenth of a millimetre of tyre diameter
    engineRpm,  // one revolution per minute
    percent,    // one percent of wanted drive, positive for more rear drive
};

// Allowed stored values: minimum and maximum inclusive, reachable from the
// minimum in whole steps; one step is what an arrow click adds.
struct Range {
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t step = 1;

    constexpr bool contains(std::int64_t v) const noexcept
    {
        return v >= minimum && v <= maximum && (v - minimum) % step == 0;
    }
};

inline constexpr Range kPulleyRange{5, 80};
inline constexpr Range kClutchBellRange{10, 25};
inline constexpr Range kSpurGearRange{35, 60};
inline constexpr Range kTyreTenthsRange{300, 850}; // 30.0 to 85.0 mm in steps of 0.1
inline constexpr Range kEngineRpmRange{10000, 60000, 500};
inline constexpr Range kWantedDriveRange{-25, 25};

// In the order of DriveInputs, which is also the order of a command-line line.
enum class Input {
    frontpulley, innercrossover, outercrossover, side_pulley_rear, mid_pulley_rear, pulley_rear,
    klokgear1, klokgear2, bakgear1, bakgear2,
    reartiresize, fronttiresize, enginerpm, reardrive_button
};
inline constexpr int kInputCount = 14;

// The field of DriveInputs an input fills: whole counts stay integers, tyres
// and engine speed become extended values.
using InputField = std::variant<std::int32_t DriveInputs::*, ext DriveInputs::*>;

struct InputInfo {
    Input input;
    std::string_view name;  // the control's name
    std::string_view alias; // the name on the command line
    std::string_view label; // for people: screen readers, printed setups
    InputKind kind;
    Range range;            // in stored units
    InputField field;
};

// Clutch bell and spur gear 1 make the gearbox's second gear, 2 its first.
inline constexpr std::array<InputInfo, kInputCount> kInputs{{
    {.input = Input::frontpulley, .name = "frontpulley", .alias = "front-pulley", .label = "Front pulley",
     .kind = InputKind::teeth, .range = kPulleyRange, .field = &DriveInputs::frontpulley},
    {.input = Input::innercrossover, .name = "innercrossover", .alias = "inner-crossover",
     .label = "Inner crossover pulley", .kind = InputKind::teeth, .range = kPulleyRange,
     .field = &DriveInputs::innercrossover},
    {.input = Input::outercrossover, .name = "outercrossover", .alias = "outer-crossover",
     .label = "Outer crossover pulley", .kind = InputKind::teeth, .range = kPulleyRange,
     .field = &DriveInputs::outercrossover},
    {.input = Input::side_pulley_rear, .name = "side_pulley_rear", .alias = "rear-side-pulley",
     .label = "Rear side pulley", .kind = InputKind::teeth, .range = kPulleyRange,
     .field = &DriveInputs::side_pulley_rear},
    {.input = Input::mid_pulley_rear, .name = "mid_pulley_rear", .alias = "rear-middle-pulley",
     .label = "Rear middle pulley", .kind = InputKind::teeth, .range = kPulleyRange,
     .field = &DriveInputs::mid_pulley_rear},
    {.input = Input::pulley_rear, .name = "pulley_rear", .alias = "rear-pulley", .label = "Rear pulley",
     .kind = InputKind::teeth, .range = kPulleyRange, .field = &DriveInputs::pulley_rear},
    {.input = Input::klokgear1, .name = "klokgear1", .alias = "clutch-2nd", .label = "Clutch bell, 2nd gear",
     .kind = InputKind::teeth, .range = kClutchBellRange, .field = &DriveInputs::klokgear1},
    {.input = Input::klokgear2, .name = "klokgear2", .alias = "clutch-1st", .label = "Clutch bell, 1st gear",
     .kind = InputKind::teeth, .range = kClutchBellRange, .field = &DriveInputs::klokgear2},
    {.input = Input::bakgear1, .name = "bakgear1", .alias = "spur-2nd", .label = "Spur gear, 2nd gear",
     .kind = InputKind::teeth, .range = kSpurGearRange, .field = &DriveInputs::bakgear1},
    {.input = Input::bakgear2, .name = "bakgear2", .alias = "spur-1st", .label = "Spur gear, 1st gear",
     .kind = InputKind::teeth, .range = kSpurGearRange, .field = &DriveInputs::bakgear2},
    {.input = Input::reartiresize, .name = "reartiresize", .alias = "rear-tyre", .label = "Rear Tire Size (mm)",
     .kind = InputKind::tyreTenths, .range = kTyreTenthsRange, .field = &DriveInputs::reartiresize},
    {.input = Input::fronttiresize, .name = "fronttiresize", .alias = "front-tyre", .label = "Front Tire Size (mm)",
     .kind = InputKind::tyreTenths, .range = kTyreTenthsRange, .field = &DriveInputs::fronttiresize},
    {.input = Input::enginerpm, .name = "enginerpm", .alias = "rpm", .label = "Engine RPM",
     .kind = InputKind::engineRpm, .range = kEngineRpmRange, .field = &DriveInputs::enginerpm},
    {.input = Input::reardrive_button, .name = "reardrive_button", .alias = "want",
     .label = "Needed rear or front drive (%)", .kind = InputKind::percent, .range = kWantedDriveRange,
     .field = &DriveInputs::reardrive_button},
}};

constexpr std::size_t indexOf(Input i) noexcept
{
    return static_cast<std::size_t>(i);
}

// The six belt pulleys come first.
constexpr bool isPulley(Input i) noexcept
{
    return indexOf(i) <= indexOf(Input::pulley_rear);
}

// The inputs in the order people read them: the pulleys, then 1st gear
// (clutch bell, spur gear) before 2nd, then tyres, engine speed and want.
// Stored files and the line protocol keep kInputs' order.
inline constexpr std::array<Input, kInputCount> kInputReadingOrder{
    Input::frontpulley, Input::innercrossover, Input::outercrossover, Input::side_pulley_rear,
    Input::mid_pulley_rear, Input::pulley_rear, Input::klokgear2, Input::bakgear2,
    Input::klokgear1, Input::bakgear1, Input::reartiresize, Input::fronttiresize,
    Input::enginerpm, Input::reardrive_button};

// The engine speed a setup has when nobody chose one.
inline constexpr std::int32_t kDefaultEngineRpm = 40000;

constexpr const InputInfo& inputInfo(Input i) noexcept
{
    return kInputs[indexOf(i)];
}

// By control name or command-line alias, exactly as spelled; nullptr for
// anything else.
constexpr const InputInfo* findInput(std::string_view nameOrAlias) noexcept
{
    for (const InputInfo& info : kInputs)
        if (info.name == nameOrAlias || info.alias == nameOrAlias)
            return &info;
    return nullptr;
}

static_assert([] {
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
        const InputInfo& info = kInputs[i];
        const bool whole = info.kind == InputKind::teeth || info.kind == InputKind::percent;
        if (indexOf(info.input) != i || whole != (info.field.index() == 0))
            return false;
    }
    return true;
}(), "rows in Input order, whole kinds in integer fields");

// The unit of one stored unit as people write it: "teeth", "mm", "rpm", "%".
std::string_view kindUnit(InputKind kind) noexcept;
// A range's bounds as people write values of this kind, without the unit:
// "5 to 80", "30.0 to 85.0".
std::string rangeText(InputKind kind, Range range);

// 619 -> 61.9 mm as the extended value nearest 61.9.
ext tyreFromTenths(std::int32_t tenths);

// The value the arithmetic uses for a stored value of this kind: exact for
// whole kinds, the nearest extended value for tyre tenths.
ext valueOf(InputKind kind, std::int32_t stored);

// Stored values indexed by Input (indexOf).
using StoredInputs = std::array<std::int32_t, kInputCount>;

DriveInputs driveInputs(const StoredInputs& stored);

} // namespace calc
