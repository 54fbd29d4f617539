#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ext.h"
#include "fperror.h"
#include "rational.h"

namespace calc {

// The fourteen drive inputs as the arithmetic uses them; inputs.h describes
// each and builds them from stored values.
struct DriveInputs {
    std::int32_t frontpulley, innercrossover, outercrossover, side_pulley_rear, mid_pulley_rear, pulley_rear;
    std::int32_t klokgear1, klokgear2, bakgear1, bakgear2;
    ext reartiresize, fronttiresize, enginerpm; // the extended value nearest the shown decimal
    std::int32_t reardrive_button;
};

// The seventeen result texts, in the order they are set (the result table's order).
enum class Result {
    frontpulley_screen, innercrossover_screen, outercrossover_screen, side_pulley_rear_screen,
    pulley_rear_screen, mid_pulley_rear_screen, klokgear1screen, klokgear2screen, bakgear1screen, bakgear2screen,
    drive, finalratio, split, Label6, needtire_front, speed1, speed2
};
inline constexpr int kResultCount = 17;

// The control's name, e.g. "frontpulley_screen"; empty for a value outside the enum.
std::string_view resultName(Result r);
// For people: the window's captions of its result fields.
std::string_view resultLabel(Result r);
// The name tables of results use for a reader (CSV headers, JSON keys), as
// the other tables name the same quantity: "drive_ratio",
// "first_top_speed_kmh" (speed2), "first_clutch_bell" (klokgear2screen).
std::string_view resultKey(Result r);
// A top speed's name without the unit its name ends in: "first_top_speed"
// (speed2), "second_top_speed" (speed1); empty for the other results.
std::string_view speedStem(Result r);
// The results in the order people read them: the pulleys, 1st gear before
// 2nd, the drive, 1st gear's top speed before 2nd's.
inline constexpr Result kResultReadingOrder[kResultCount] = {
    Result::frontpulley_screen, Result::innercrossover_screen, Result::outercrossover_screen,
    Result::side_pulley_rear_screen, Result::mid_pulley_rear_screen, Result::pulley_rear_screen,
    Result::klokgear2screen, Result::bakgear2screen, Result::klokgear1screen, Result::bakgear1screen,
    Result::drive, Result::finalratio, Result::split, Result::Label6, Result::needtire_front,
    Result::speed2, Result::speed1};

// The captions the main window writes beside the results that are bare
// numbers, which the line protocol prints before them too; the other results
// say in their text what they are.
struct ResultCaption {
    Result result;
    const char* text;
};
inline constexpr ResultCaption kResultCaptions[] = {
    {Result::finalratio, "Drive Ratio"},
    {Result::split, "Minimum Tire Split"},
    {Result::speed2, "Max. Speed 1st Gear (Km/h)"},
    {Result::speed1, "Max. Speed 2nd Gear (Km/h)"},
};
// The caption of a result, "" for one that has none.
constexpr const char* resultCaption(Result r)
{
    for (const ResultCaption& c : kResultCaptions)
        if (c.result == r)
            return c.text;
    return "";
}

// The window (or a test, or the command-line tool) receives the texts through this.
// A text is only valid during the call.
class TextSink {
public:
    virtual void setText(Result which, std::string_view text) = 0;

protected:
    ~TextSink() = default;
};

// Sets all seventeen texts in table order. decimalSeparator is the user's
// (UTF-8, usually "." or ","; at most kMaxDecimalSeparator bytes, else
// std::invalid_argument before any text is set).
// Throws FloatError where the drive part fails (texts set before that stay
// set, the rest keep whatever they had); the speed part drops its own
// failures, leaving speed1 and/or speed2 unset, and returns normally.
// Out-of-range inputs are computed as they are, failing only on a division by
// zero, 0/0, an infinite or NaN result.
void recalculate(const DriveInputs& in, TextSink& sink, std::string_view decimalSeparator);
inline constexpr std::size_t kMaxDecimalSeparator = 32;

// The number behind one result text, as the recalculation formed it.
struct ResultValue {
    // The value the text is written from (the top speeds: the window's
    // double), signed where the text says which way: the drive and the
    // wanted drive are positive for more rear drive.
    ext binary;
    // The same quantity exactly: a ratio of the inputs for every text but
    // the top speeds, which carry pi and give their binary value's own exact
    // value. Empty where it leaves Rational's range.
    std::optional<Rational> exact;
};
// The values of one recalculation, by result.
struct ResultValues {
    std::array<std::optional<ResultValue>, kResultCount> value; // empty for a text not set
    std::optional<FloatError> speedFailure; // why the speeds were not set, if they were not

    const std::optional<ResultValue>& operator[](Result r) const { return value[static_cast<std::size_t>(r)]; }
    // The value behind a text that was set; for a top speed the
    // recalculation dropped, its failure; std::logic_error for another text
    // not set.
    const ResultValue& at(Result r) const;
};

// The same, handing back the value behind each text as it sets the text, so
// that no reader of the texts works them out again. values is filled by the
// same steps: where a step fails, it and the rest stay as they were.
void recalculate(const DriveInputs& in, TextSink& sink, std::string_view decimalSeparator, ResultValues& values);

} // namespace calc
