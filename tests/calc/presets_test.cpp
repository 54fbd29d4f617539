/*
 * Checks what choosing a car model does to the inputs. applyPresetModel talks only to a
 * PresetTarget: it sends one setStored call per column and then a single recalculate, or just the
 * recalculate when the index names no model. RecordingTarget logs those calls and keeps the
 * values, which shows order and differences between models. CalculatingTarget passes the values on
 * to the drive calculator, so that a model can be followed through to the result texts.
 */
#include "calc/presets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "calc/drive.h"
#include "calc/inputs.h"
#include "recording_sink.h"

namespace {

using calc::Input;

// Records the calls in order and keeps the input values like a window
// would, starting from values no preset holds.
class RecordingTarget final : public calc::PresetTarget {
public:
    RecordingTarget()
    {
        // Gives every input an entry from the start, so the later before.at(control) finds one
        // even for inputs that no model sets.
        for (const calc::InputInfo& info : calc::kInputs)
            values[info.input] = -1;
    }

    void setStored(Input input, std::int32_t stored) override
    {
        // Name and value go into one string, so a single vector comparison checks which inputs
        // were set, to what, and in which order.
        calls.push_back(std::string(calc::inputInfo(input).name) + "=" + std::to_string(stored));
        values[input] = stored;
    }
    void recalculate() override { calls.push_back("recalculate"); }

    std::vector<std::string> calls;
    std::map<Input, std::int32_t> values;
};

TEST(ApplyPresetModel, WritesTheFirstModelInColumnOrderThenRecalculatesOnce)
{
    RecordingTarget target;
    calc::applyPresetModel(0, target);
    const std::vector<std::string> expected = {
        "frontpulley=35",   "innercrossover=19", "outercrossover=22", "side_pulley_rear=21", "mid_pulley_rear=24",
        "pulley_rear=47",   "fronttiresize=600", "reartiresize=610",  "klokgear1=18",        "klokgear2=16",
        "bakgear1=44",      "bakgear2=48",       "recalculate"};
    EXPECT_EQ(target.calls, expected);
}

TEST(ApplyPresetModel, NoModelChosenOnlyRecalculates)
{
    // The cases are a negative index, the first one past the five models, one far past, and the
    // smallest int. That last is written as a subtraction because 2147483648 does not fit an int
    // before the minus applies.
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
        // Inputs left out of this map must keep their value. The pairs hold the stored value
        // before and after the switch.
        std::map<Input, std::pair<int, int>> changes;
    } cases[] = {
        {0, 1,
         {{Input::klokgear1, {18, 23}}, {Input::klokgear2, {16, 17}}, {Input::bakgear1, {44, 57}},
          {Input::bakgear2, {48, 59}}}},
        {3, 4, {{Input::pulley_rear, {50, 51}}, {Input::bakgear1, {45, 44}}}},
        {4, 3, {{Input::pulley_rear, {51, 50}}, {Input::bakgear1, {44, 45}}}},
    };
    for (const auto& c : cases) {
        RecordingTarget target;
        calc::applyPresetModel(c.from, target);
        // A copy, since the second model is applied to the same target and overwrites its values.
        const auto before = target.values;
        calc::applyPresetModel(c.to, target);
        for (const auto& [control, value] : target.values) {
            const auto change = c.changes.find(control);
            if (change == c.changes.end()) {
                EXPECT_EQ(value, before.at(control)) << c.from << "->" << c.to << " " << calc::inputInfo(control).name;
            } else {
                // Checking the old value as well proves that the first model was in place, not
                // just that the second one arrived.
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
        EXPECT_EQ(target.values[Input::fronttiresize], c.front) << c.index;
        EXPECT_EQ(target.values[Input::reartiresize], c.rear) << c.index;
    }
}

TEST(Presets, NamesAndEveryValueWithinItsControlsRange)
{
    // Indexed by every i below kPresetCount, so it needs one name per model.
    const char* names[] = {"Korvell T1", "Korvell T2", "Korvell T3", "Korvell T4", "Korvell T5"};
    for (int i = 0; i < calc::kPresetCount; ++i) {
        EXPECT_EQ(calc::presetName(i), names[i]);
        const calc::PresetRow& row = *calc::presetRow(i);
        for (int c = 0; c < calc::kPresetColumnCount; ++c) {
            const Input control = calc::kPresetColumns[static_cast<std::size_t>(c)];
            calc::Range range = calc::kPulleyRange;
            if (control == Input::fronttiresize || control == Input::reartiresize)
                range = calc::kTyreTenthsRange;
            else if (control == Input::klokgear1 || control == Input::klokgear2)
                range = calc::kClutchBellRange;
            else if (control == Input::bakgear1 || control == Input::bakgear2)
                range = calc::kSpurGearRange;
            // Each value is held against the range constant chosen here and, next, against the
            // range in the input's own description, so the two cannot drift apart unnoticed for a
            // value that only one accepts.
            EXPECT_TRUE(range.contains(row[static_cast<std::size_t>(c)])) << names[i] << " column " << c;
            EXPECT_TRUE(calc::inputInfo(control).range.contains(row[static_cast<std::size_t>(c)]))
                << names[i] << " column " << c;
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
    void setStored(Input input, std::int32_t stored) override { values[calc::indexOf(input)] = stored; }
    void recalculate() override
    {
        in = calc::driveInputs(values);
        calc::recalculate(in, sink, ".");
    }

    // The first twelve numbers are fillers that a model overwrites before recalculate reads them.
    // Engine speed 40000 and wanted drive 5 stay, as no model has a column for them.
    calc::StoredInputs values{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 10, 40000, 5};
    calc::DriveInputs in{};
    RecordingSink sink;
};

TEST(ApplyPresetModel, FirstModelGivesTheWorkedExample)
{
    CalculatingTarget target;
    calc::applyPresetModel(0, target);
    // Asserted before the texts are dereferenced, because text() returns null for a result that
    // was never set.
    ASSERT_EQ(target.sink.calls.size(), 17u);
    EXPECT_EQ(*target.sink.text(calc::Result::finalratio), "0.998137108792847");
    // Rear travel is 61 x 24/47 = 31.149 and the front belts give 19/35 x 21/22 = 0.51818; 95 % of
    // the travel divided by that is 57.11.
    EXPECT_EQ(*target.sink.text(calc::Result::needtire_front), "Required Front Tire Size 57.11mm");
    EXPECT_EQ(*target.sink.text(calc::Result::speed1), "96.0780459660328");
    // The engine speed and wanted drive are not part of a model.
    EXPECT_EQ(target.in.enginerpm, 40000);
    EXPECT_EQ(target.in.reardrive_button, 5);
}

} // namespace
