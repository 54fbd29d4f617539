#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace calc {

inline constexpr int kPresetCount = 5;

// "Korvell T1" .. "Korvell T5"; empty for an index outside 0..4.
std::string_view presetName(int index);

// The twelve preset columns, in the order they are written.
enum class PresetControl {
    frontpulley, innercrossover, outercrossover, side_pulley_rear, mid_pulley_rear, pulley_rear,
    fronttiresize, reartiresize, klokgear1, klokgear2, bakgear1, bakgear2
};
inline constexpr int kPresetColumnCount = 12;

// One preset row in column order; the tyres are in tenths of a millimetre.
using PresetRow = std::array<std::int32_t, kPresetColumnCount>;

// The row of a preset; nullptr for an index outside 0..4.
const PresetRow* presetRow(int index);

constexpr bool isTyreColumn(PresetControl c) noexcept
{
    return c == PresetControl::fronttiresize || c == PresetControl::reartiresize;
}

class PresetTarget {
public:
    virtual void setTeeth(PresetControl control, std::int32_t teeth) = 0;
    virtual void setTyreTenths(PresetControl control, std::int32_t tenths) = 0;
    virtual void recalculate() = 0;

protected:
    ~PresetTarget() = default;
};

// If chosenIndex names a row, writes its twelve values in column order; then
// always calls target.recalculate() once.
void applyPresetModel(int chosenIndex, PresetTarget& target);

} // namespace calc
