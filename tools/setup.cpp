/*
 * Turns the text of drive inputs into the integers a Setup stores, and words what is wrong with
 * text it refuses. A line is split at blanks, and each field goes through parseValue, which picks
 * a reader by the input's kind and then checks the range. Problems travel as text, an empty one
 * meaning success, and parseFields joins them with the field's number, name and allowed values. A
 * Setup can also be filled from a preset model, with the engine speed and wanted drive put in
 * afterwards.
 */
#include "setup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>

#include "calc/decimaltext.h"
#include "calc/presets.h"
#include "calc/quote.h"
#include "calc/valuelists.h"

namespace tools {

namespace {

// True for an empty text as well, so parseWhole tests for emptiness separately.
bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An optional minus and digits; "is out of range" when it does not fit.
std::string parseWhole(std::string_view s, std::int64_t& v)
{
    const std::string_view digits = s.starts_with('-') ? s.substr(1) : s;
    // Checked before converting, so that a long run of digits ending in a letter is called not a
    // whole number rather than out of range.
    if (digits.empty() || !allDigits(digits))
        return "is not a whole number";
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range)
        return "is out of range";
    return ec == std::errc() && end == s.data() + s.size() ? "" : "is not a whole number";
}

// "61", "61.9", "61,9" (with a comma locale): a tyre in tenths.
std::string parseTyre(std::string_view s, std::string_view localeSeparator, std::int64_t& tenths)
{
    const std::string problem = calc::parseDecimal(s, 1, localeSeparator, tenths);
    // Only this problem gets the unit added; any other text from parseDecimal, including the empty
    // one for success, passes through unchanged.
    return problem == "is not a number" ? problem + " of millimetres" : problem;
}

} // namespace

std::string allowedValues(const calc::InputInfo& info, std::string_view localeSeparator)
{
    const calc::Range& r = info.range;
    switch (info.kind) {
    case calc::InputKind::teeth:
        return "whole numbers of teeth from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
    case calc::InputKind::tyreTenths:
        // The range is held in tenths, so 619 stands for 61.9 mm. The locale's separator is named
        // only when it differs from the full stop.
        return "millimetres from " + calc::tenthsText(r.minimum) + " to " + calc::tenthsText(r.maximum) +
               ", at most one decimal after a full stop" +
               (localeSeparator == "." ? std::string() : " or " + calc::quoted(localeSeparator));
    case calc::InputKind::engineRpm:
        return "revolutions per minute from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum) +
               " in steps of " + std::to_string(r.step);
    case calc::InputKind::percent:
        return "whole percent from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
    }
    return {};
}

std::string parseValue(const calc::InputInfo& info, std::string_view text, std::string_view localeSeparator,
                       std::int64_t& value)
{
    std::string problem = info.kind == calc::InputKind::tyreTenths ? parseTyre(text, localeSeparator, value)
                                                           : parseWhole(text, value);
    // The range is consulted only after a successful read. A value inside both ends that
    // contains() still refuses must lie off the steps.
    if (problem.empty() && !info.range.contains(value))
        problem = value < info.range.minimum || value > info.range.maximum ? "is out of range" : "is between two steps";
    return problem;
}

std::vector<std::string> parseFields(std::string_view line, std::string_view localeSeparator, Setup& setup)
{
    std::vector<std::string_view> fields;
    for (std::size_t i = line.find_first_not_of(kBlanks); i != std::string_view::npos;
         i = line.find_first_not_of(kBlanks, i)) {
        // The last field has no blank after it, so npos is cut down to the line's length. Runs of
        // blanks yield no empty fields.
        const std::size_t end = std::min(line.find_first_of(kBlanks, i), line.size());
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    const std::size_t want = calc::kInputs.size();
    // A wrong count returns at once, before setup is touched.
    if (fields.size() != want) {
        const std::string count = std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                                  " instead of " + std::to_string(want);
        if (fields.size() > want)
            return {count + "; " + calc::quoted(fields[want]) + " follows the last field (" +
                    std::string(calc::kInputs.back().name) + ")"};
        const calc::InputInfo& missing = calc::kInputs[fields.size()];
        // Quotes the input from the first field to the last with the blanks between them as typed.
        // The pointer arithmetic holds because every field is a view into line.
        const std::string_view given =
            fields.empty() ? std::string_view{}
                           : line.substr(fields.front().data() - line.data(),
                                         fields.back().data() + fields.back().size() - fields.front().data());
        return {count + ": " + calc::quoted(given) + "; field " + std::to_string(fields.size() + 1) + " (" +
                std::string(missing.name) + ") is missing; allowed: " + allowedValues(missing, localeSeparator)};
    }
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < want; ++i) {
        const calc::InputInfo& info = calc::kInputs[i];
        std::int64_t v = 0;
        const std::string problem = parseValue(info, fields[i], localeSeparator, v);
        // Stored even when the field is refused, so setup may be used only if the returned list is
        // empty. The loop goes on, reporting every bad field in one pass.
        setup[i] = static_cast<std::int32_t>(v);
        if (!problem.empty())
            problems.push_back("field " + std::to_string(i + 1) + " (" + std::string(info.name) + ") " +
                               calc::quoted(fields[i]) + " " + problem + "; allowed: " + allowedValues(info, localeSeparator));
    }
    return problems;
}

namespace {
// Takes a preset's values as the window's controls would.
class PresetInputs final : public calc::PresetTarget {
public:
    explicit PresetInputs(Setup& setup) : setup_(setup) {}
    void setStored(calc::Input input, std::int32_t stored) override { setup_[calc::indexOf(input)] = stored; }
    void recalculate() override {}

private:
    // Refers to the caller's Setup, which must outlive this object.
    Setup& setup_;
};
} // namespace

Setup presetSetup(int index, std::int32_t rpm, std::int32_t wanted)
{
    Setup setup{};
    PresetInputs target(setup);
    calc::applyPresetModel(index, target);
    // Set after the model is applied, so these two arguments win over anything it stored there.
    // Neither is range-checked here.
    setup[calc::indexOf(calc::Input::enginerpm)] = rpm;
    setup[calc::indexOf(calc::Input::reardrive_button)] = wanted;
    return setup;
}

std::string decimalSeparatorOfLocale()
{
    // Changes the locale of the whole process, and must come before localeconv, which describes
    // the locale in force.
    std::setlocale(LC_ALL, "");
    const lconv* conv = std::localeconv();
    if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0')
        return ".";
    return conv->decimal_point;
}

} // namespace tools
