#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calc/inputs.h"

namespace garage {

// One kept setup: the fourteen inputs in stored units and what the racer
// wrote about it.
struct Setup {
    std::string name;                             // unique among the setups not deleted
    std::string car, track;
    std::string date;                             // "YYYY-MM-DD", or empty
    std::string surface;                          // conditions: "carpet", "asphalt", ...
    std::optional<std::int32_t> temperatureTenths; // conditions: tenths of a degree Celsius
    std::string notes;
    calc::StoredInputs inputs{};
    std::string engine; // the name of its engine in the garage, or empty

    bool operator==(const Setup&) const = default;
};

// The setup last loaded from the garage into the main window: which
// revision, and its inputs, to tell when the window's inputs moved away.
struct LoadedSetup {
    std::string name;
    int revision = 0;
    calc::StoredInputs inputs{};
};

// Limits that keep a garage and a shared file small and printable.
// Counted in characters (Unicode code points), as the save dialog counts
// them for the racer.
inline constexpr std::size_t kMaxLineChars = 200; // name, car, track, surface
inline constexpr std::size_t kMaxNotesChars = 20000;
inline constexpr std::int32_t kMinTemperatureTenths = -500; // -50.0 C
inline constexpr std::int32_t kMaxTemperatureTenths = 700;  // 70.0 C

// The fields as the share format and the messages name them.
namespace field {
inline constexpr std::string_view name = "name", car = "car", track = "track", date = "date", surface = "surface",
                                  temperature = "temperature", notes = "notes", engine = "engine";
}

// The first thing wrong with a setup: the field's name (an input's control
// name for inputs) and what is wrong, for people.
struct FieldProblem {
    std::string field;
    std::string message;
};
std::optional<FieldProblem> checkSetup(const Setup& setup);

// One line of text (a name, car, track): valid UTF-8, no control characters
// (C0, DEL or C1, which terminals take for escapes), at most kMaxLineChars;
// what is wrong, or nothing.
std::optional<std::string> lineProblem(std::string_view s, bool required);
// A line as the save dialog and garage save take it: without white space at
// either end, white space as the desktop's text fields see it (QChar::isSpace:
// tab to carriage return, U+0085 and the Unicode space, line and paragraph
// separators). Bytes that are not UTF-8 are kept.
std::string trimmedLine(std::string_view s);
bool isSpace(char32_t c) noexcept;

// Notes: valid UTF-8, at most kMaxNotesChars; line ends allowed.
std::optional<std::string> notesProblem(std::string_view notes);

// "5 to 80", "30.0 to 85.0 mm in steps of 0.1": an input's allowed values.
std::string allowedRange(const calc::InputInfo& info);

// How a saved setup is named where its results are written:
// setup "Hall 4", revision 2 (no revision: its latest).
std::string setupDescription(std::string_view name, std::optional<int> revision);

// A temperature as people read it, "21.5 °C"; empty when not given.
std::string temperatureText(std::optional<std::int32_t> tenths);

// The conditions in one line, as the garage window and the setup sheet say
// them: "carpet, 21.5 °C", "carpet" or "21.5 °C"; empty when neither the
// surface nor the temperature was noted.
std::string conditionsText(const Setup& s);

// A valid YYYY-MM-DD date of the Gregorian calendar.
bool isDate(std::string_view text);
bool isUtf8(std::string_view text);
// The characters of valid UTF-8 text: its bytes that begin one.
std::size_t characterCount(std::string_view utf8);
// Text as one line of a message: control characters (C0, DEL and C1) and
// bytes that are not UTF-8 escaped as \xHH.
std::string escapedLine(std::string_view text);

// The inputs of a setup in the main window's default: the first preset with
// the default engine speed (calc::kDefaultEngineRpm) and equal drive wanted.
calc::StoredInputs defaultInputs();

} // namespace garage
