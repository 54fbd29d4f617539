/*
 * Keeps a fixed table of gear setups and copies a chosen one into a PresetTarget. Name and row
 * lookups share one bounds check, so a bad index turns into an empty name or a null row instead of
 * a read past the table. What they return points at static data and stays valid for the whole run.
 */
#include "presets.h"

namespace calc {
namespace {

// row follows kPresetColumns, not enum Input: the front tyre comes before the rear.
struct PresetModel {
    std::string_view name;
    PresetRow row;
};

// frontpulley innercrossover outercrossover side_pulley_rear mid_pulley_rear pulley_rear
// fronttiresize reartiresize (tenths of a mm) klokgear1 klokgear2 bakgear1 bakgear2
constexpr std::array<PresetModel, kPresetCount> kModels{{
    {"Korvell T1", {35, 19, 22, 21, 24, 47, 600, 610, 18, 16, 44, 48}},
    {"Korvell T2", {35, 19, 22, 21, 24, 47, 600, 610, 23, 17, 57, 59}},
    {"Korvell T3", {24, 16, 24, 18, 22, 47, 670, 710, 19, 16, 45, 48}},
    {"Korvell T4", {24, 16, 25, 18, 22, 50, 710, 790, 19, 16, 45, 48}},
    {"Korvell T5", {24, 16, 25, 18, 22, 51, 710, 790, 19, 16, 44, 48}},
}};

const PresetModel* model(int index)
{
    return index >= 0 && index < kPresetCount ? &kModels[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace

std::string_view presetName(int index)
{
    const PresetModel* m = model(index);
    return m != nullptr ? m->name : std::string_view{};
}

const PresetRow* presetRow(int index)
{
    const PresetModel* m = model(index);
    return m != nullptr ? &m->row : nullptr;
}

void applyPresetModel(int chosenIndex, PresetTarget& target)
{
    if (const PresetRow* row = presetRow(chosenIndex))
        for (std::size_t c = 0; c < kPresetColumns.size(); ++c)
            target.setStored(kPresetColumns[c], (*row)[c]);
    target.recalculate();
}

} // namespace calc
