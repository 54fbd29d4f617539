#include "presets.h"

namespace calc {
namespace {

constexpr std::array<std::string_view, kPresetCount> kNames{
    "Korvell T1", "Korvell T2", "Korvell T3", "Korvell T4", "Korvell T5"};

// frontpulley innercrossover outercrossover side_pulley_rear mid_pulley_rear pulley_rear
// fronttiresize reartiresize (tenths of a mm) klokgear1 klokgear2 bakgear1 bakgear2
constexpr std::array<PresetRow, kPresetCount> kRows{{
    {35, 19, 22, 21, 24, 47, 600, 610, 18, 16, 44, 48},
    {35, 19, 22, 21, 24, 47, 600, 610, 23, 17, 57, 59},
    {24, 16, 24, 18, 22, 47, 670, 710, 19, 16, 45, 48},
    {24, 16, 25, 18, 22, 50, 710, 790, 19, 16, 45, 48},
    {24, 16, 25, 18, 22, 51, 710, 790, 19, 16, 44, 48},
}};

} // namespace

std::string_view presetName(int index)
{
    return index >= 0 && index < kPresetCount ? kNames[static_cast<std::size_t>(index)] : std::string_view{};
}

const PresetRow* presetRow(int index)
{
    return index >= 0 && index < kPresetCount ? &kRows[static_cast<std::size_t>(index)] : nullptr;
}

void applyPresetModel(int chosenIndex, PresetTarget& target)
{
    if (const PresetRow* row = presetRow(chosenIndex)) {
        for (int c = 0; c < kPresetColumnCount; ++c) {
            const auto control = static_cast<PresetControl>(c);
            const std::int32_t value = (*row)[static_cast<std::size_t>(c)];
            if (isTyreColumn(control))
                target.setTyreTenths(control, value);
            else
                target.setTeeth(control, value);
        }
    }
    target.recalculate();
}

} // namespace calc
