#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "inputs.h"

namespace calc {

inline constexpr int kPresetCount = 5;

// "Korvell T1" .. "Korvell T5"; empty for an index outside 0..4.
std::string_view presetName(int index);

// The twelve inputs a preset holds, in the order they are written: all but
// the engine speed and the wanted drive, which stay as the user set them.
inline constexpr int kPresetColumnCount = 12;
inline constexpr std::array<Input, kPresetColumnCount> kPresetColumns{
    Input::frontpulley,   Input::innercrossover, Input::outercrossover, Input::side_pulley_rear,
    Input::mid_pulley_rear, Input::pulley_rear,  Input::fronttiresize,  Input::reartiresize,
    Input::klokgear1,     Input::klokgear2,      Input::bakgear1,       Input::bakgear2};

// One preset's values in stored units, in kPresetColumns order.
using PresetRow = std::array<std::int32_t, kPresetColumnCount>;

// The row of a preset; nullptr for an index outside 0..4.
const PresetRow* presetRow(int index);

// What a preset is written into: the window's controls, or stored values.
class PresetTarget {
public:
    virtual void setStored(Input input, std::int32_t stored) = 0;
    virtual void recalculate() = 0;

protected:
    ~PresetTarget() = default;
};

// If chosenIndex names a row, writes its twelve values in column order; then
// always calls target.recalculate() once.
void applyPresetModel(int chosenIndex, PresetTarget& target);

} // namespace calc
