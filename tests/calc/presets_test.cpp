#include "presets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drive.h"
#include "ranges.h"
#include "recording_sink.h"

namespace {

using calc::PresetControl;

// Records the calls in order and keeps the control values like a window
// would, starting from values no preset holds.
class RecordingTarget final : public calc::PresetTarget {
public:
    RecordingTarget()
    {
        for (int c = 0; c < calc::kPresetColumnCount; ++c)
            values[static_cast<PresetControl>(c)] = -1;
    }

    void setTeeth(PresetControl control, std::int32_t teeth) override
    {
        calls.push_back("teeth " + std::to_string(static_cast<int>(control)) + "=" + std::to_string(teeth));
        values[control] = teeth;
    }
    void setTyreTenths(PresetControl control, std::int32_t tenths) override
    {
        calls.push_back("tyre " + std::to_string(static_cast<int>(control)) + "=" + std::to_string(tenths));
        values[control] = tenths;
    }
    void recalculate() override { calls.push_back("recalculate"); }

    std::vector<std::string> calls;
    std::map<PresetControl, std::int32_t> values;
};

TEST(ApplyPresetModel, WritesTheFirstModelInColumnOrderThenRecalculatesOnce)
{
    RecordingTarget target;
    calc::applyPresetModel(0, target);
    const std::vector<std::string> expected = {
        "teeth 0=35", "teeth 1=19", "teeth 2=22", "teeth 3=21", "teeth 4=24",  "teeth 5=47", "tyre 6=600",
        "tyre 7=610", "teeth 8=18", "teeth 9=16", "teeth 10=44", "teeth 11=48", "recalculate"};
    EXPECT_EQ(target.calls, expected);
}

TEST(ApplyPresetModel, NoModelChosenOnlyRecalculates)
{
    for (int index : {-1, 5, 1000, -2147483647 - 1}) {
        RecordingTarget target;
        calc::applyPresetModel(index, target);
        EXPECT_EQ(target.calls, std::vector<std::string>{"recalculate"}) << index;
    }
}

// Switching between neighbouring models changes exactly these controls.
TEST(ApplyPresetModel, SwitchingModelsChangesOnlyTheirDifferences)
{
    const struct {
        int from, to;
        std::map<PresetControl, std::pair<int, int>> changes;
    } cases[] = {
        {0, 1,
         {{PresetControl::klokgear1, {18, 23}},
          {PresetControl::klokgear2, {16, 17}},
          {PresetControl::bakgear1, {44, 57}},
          {PresetControl::bakgear2, {48, 59}}}},
        {3, 4, {{PresetControl::pulley_rear, {50, 51}}, {PresetControl::bakgear1, {45, 44}}}},
        {4, 3, {{PresetControl::pulley_rear, {51, 50}}, {PresetControl::bakgear1, {44, 45}}}},
    };
    for (const auto& c : cases) {
        RecordingTarget target;
        calc::applyPresetModel(c.from, target);
        const auto before = target.values;
        calc::applyPresetModel(c.to, target);
        for (const auto& [control, value] : target.values) {
            const auto change = c.changes.find(control);
            if (change == c.changes.end()) {
                EXPECT_EQ(value, before.at(control)) << c.from << "->" << c.to << " column " << static_cast<int>(control);
            } else {
                EXPECT_EQ(before.at(control), change->second.first);
                EXPECT_EQ(value, change->second.second);
            }
        }
    }
}

TEST(ApplyPresetModel, TyresOfEachModel)
{
    const struct {
        int index;
        int front, rear;
    } cases[] = {{0, 600, 610}, {1, 600, 610}, {2, 670, 710}, {3, 710, 790}, {4, 710, 790}};
    for (const auto& c : cases) {
        RecordingTarget target;
        calc::applyPresetModel(c.index, target);
        EXPECT_EQ(target.values[PresetControl::fronttiresize], c.front) << c.index;
        EXPECT_EQ(target.values[PresetControl::reartiresize], c.rear) << c.index;
    }
}

TEST(Presets, NamesAndEveryValueWithinItsControlsRange)
{
    const char* names[] = {"Korvell T1", "Korvell T2", "Korvell T3", "Korvell T4", "Korvell T5"};
    for (int i = 0; i < calc::kPresetCount; ++i) {
        EXPECT_EQ(calc::presetName(i), names[i]);
        const calc::PresetRow& row = *calc::presetRow(i);
        for (int c = 0; c < calc::kPresetColumnCount; ++c) {
            const auto control = static_cast<PresetControl>(c);
            calc::Range range = calc::kPulleyRange;
            if (calc::isTyreColumn(control))
                range = calc::kTyreTenthsRange;
            else if (control == PresetControl::klokgear1 || control == PresetControl::klokgear2)
                range = calc::kClutchBellRange;
            else if (control == PresetControl::bakgear1 || control == PresetControl::bakgear2)
                range = calc::kSpurGearRange;
            EXPECT_TRUE(range.contains(row[static_cast<std::size_t>(c)])) << names[i] << " column " << c;
        }
    }
    EXPECT_TRUE(calc::presetName(-1).empty());
    EXPECT_TRUE(calc::presetName(5).empty());
    EXPECT_EQ(calc::presetRow(5), nullptr);
}

// A target that feeds the drive calculator, as the window does: the first
// model with the worked example's engine speed and wanted drive.
class CalculatingTarget final : public calc::PresetTarget {
public:
    void setTeeth(PresetControl control, std::int32_t teeth) override
    {
        switch (control) {
        case PresetControl::frontpulley: in.frontpulley = teeth; break;
        case PresetControl::innercrossover: in.innercrossover = teeth; break;
        case PresetControl::outercrossover: in.outercrossover = teeth; break;
        case PresetControl::side_pulley_rear: in.side_pulley_rear = teeth; break;
        case PresetControl::mid_pulley_rear: in.mid_pulley_rear = teeth; break;
        case PresetControl::pulley_rear: in.pulley_rear = teeth; break;
        case PresetControl::klokgear1: in.klokgear1 = teeth; break;
        case PresetControl::klokgear2: in.klokgear2 = teeth; break;
        case PresetControl::bakgear1: in.bakgear1 = teeth; break;
        case PresetControl::bakgear2: in.bakgear2 = teeth; break;
        default: ADD_FAILURE() << "teeth for a tyre column";
        }
    }
    void setTyreTenths(PresetControl control, std::int32_t tenths) override
    {
        ASSERT_TRUE(calc::isTyreColumn(control));
        (control == PresetControl::fronttiresize ? in.fronttiresize : in.reartiresize) = calc::tyreFromTenths(tenths);
    }
    void recalculate() override { calc::recalculate(in, sink, "."); }

    calc::DriveInputs in{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.0L, 1.0L, 40000, 5};
    RecordingSink sink;
};

TEST(ApplyPresetModel, FirstModelGivesTheWorkedExample)
{
    CalculatingTarget target;
    calc::applyPresetModel(0, target);
    ASSERT_EQ(target.sink.calls.size(), 17u);
    EXPECT_EQ(*target.sink.text(calc::Result::finalratio), "0.998137108792847");
    EXPECT_EQ(*target.sink.text(calc::Result::needtire_front), "Required Front Tire Size 57.11mm");
    EXPECT_EQ(*target.sink.text(calc::Result::speed1), "96.0780459660328");
    // The engine speed and wanted drive are not part of a model.
    EXPECT_EQ(target.in.enginerpm, 40000);
    EXPECT_EQ(target.in.reardrive_button, 5);
}

} // namespace
