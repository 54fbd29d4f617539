#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace calc {

// The allowed values of the drive inputs: min and max inclusive, values
// reachable from min in whole steps. The command-line tool and the window
// both take them from here.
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
inline constexpr std::int32_t kEngineRpmStep = 500;
inline constexpr Range kEngineRpmRange{10000, 60000, kEngineRpmStep};
inline constexpr Range kWantedDriveRange{-25, 25}; // reardrive_button, percent

// The fourteen drive inputs in the order of DriveInputs.
enum class Input {
    frontpulley, innercrossover, outercrossover, side_pulley_rear, mid_pulley_rear, pulley_rear,
    klokgear1, klokgear2, bakgear1, bakgear2,
    reartiresize, fronttiresize, enginerpm, reardrive_button
};
inline constexpr int kInputCount = 14;

struct InputInfo {
    Input input;
    std::string_view name; // the control's name
    Range range;      // tyres in tenths of a millimetre
};

inline constexpr std::array<InputInfo, kInputCount> kInputs{{
    {Input::frontpulley, "frontpulley", kPulleyRange},
    {Input::innercrossover, "innercrossover", kPulleyRange},
    {Input::outercrossover, "outercrossover", kPulleyRange},
    {Input::side_pulley_rear, "side_pulley_rear", kPulleyRange},
    {Input::mid_pulley_rear, "mid_pulley_rear", kPulleyRange},
    {Input::pulley_rear, "pulley_rear", kPulleyRange},
    {Input::klokgear1, "klokgear1", kClutchBellRange},
    {Input::klokgear2, "klokgear2", kClutchBellRange},
    {Input::bakgear1, "bakgear1", kSpurGearRange},
    {Input::bakgear2, "bakgear2", kSpurGearRange},
    {Input::reartiresize, "reartiresize", kTyreTenthsRange},
    {Input::fronttiresize, "fronttiresize", kTyreTenthsRange},
    {Input::enginerpm, "enginerpm", kEngineRpmRange},
    {Input::reardrive_button, "reardrive_button", kWantedDriveRange},
}};

constexpr const InputInfo& inputInfo(Input i) noexcept
{
    return kInputs[static_cast<std::size_t>(i)];
}

static_assert([] {
    for (std::size_t i = 0; i < kInputs.size(); ++i)
        if (static_cast<std::size_t>(kInputs[i].input) != i)
            return false;
    return true;
}());

} // namespace calc
