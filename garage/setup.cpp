/*
 * Checks what a racer enters for a setup and turns its parts into text for people. checkSetup goes
 * through the fields in a fixed order and returns the first problem, using the line, notes and
 * date checks, which also stand on their own. Texts are handled as UTF-8: validity is tested
 * before characters are counted, because the count only looks at which bytes begin a character.
 * The functions share no changing state, so they can be called in any order.
 */
#include "setup.h"

#include <algorithm>

#include "calc/decimaltext.h"
#include "calc/quote.h"
#include "calc/utf8.h"

#include "calc/presets.h"

namespace garage {
namespace {

// Takes ASCII digits only, whatever the locale; an empty text is not a number.
bool digits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

// Expects text that digits has accepted and that fits an int; isDate passes at most four digits.
// "2027" builds up as 2, 20, 202, 2027.
int number(std::string_view s)
{
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

} // namespace

std::optional<std::string> lineProblem(std::string_view s, bool required)
{
    if (required && s.empty())
        return "is empty";
    if (!isUtf8(s))
        return "is not valid UTF-8";
    if (characterCount(s) > kMaxLineChars)
        return "is longer than " + std::to_string(kMaxLineChars) + " characters";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // U+0080 to U+009F are written in UTF-8 as C2 followed by 80 to 9F. C2 A0, the no-break
        // space, is the first one allowed again.
        const bool c1 = c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0;
        // Tabs and line ends are below 0x20, so they are refused too.
        if (c < 0x20 || c == 0x7F || c1)
            return "holds a control character";
    }
    return std::nullopt;
}


std::string allowedRange(const calc::InputInfo& info)
{
    const calc::Range r = info.range;
    std::string text = calc::rangeText(info.kind, r);
    // Tyre sizes are stored in tenths of a millimetre and get their unit and step here; for other
    // kinds a step of 1 goes without saying.
    if (info.kind == calc::InputKind::tyreTenths)
        text += " mm in steps of 0.1";
    else if (r.step != 1)
        text += " in steps of " + std::to_string(r.step);
    return text;
}

bool isUtf8(std::string_view s)
{
    return calc::utf8::valid(s);
}

bool isSpace(char32_t c) noexcept
{
    switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A);
    }
}

std::string trimmedLine(std::string_view s)
{
    // Starting with from at the end and to at 0 makes a line of nothing but white space fail from
    // < to and come out empty. For two spaces, "ab" and a space, from becomes 2 and to 4.
    std::size_t from = s.size(), to = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const std::size_t n = calc::utf8::decode(s, i, c);
        // decode gives 0 for a byte that begins no valid character; it counts as text and is
        // stepped over singly, so the loop always advances.
        if (n == 0 || !isSpace(c)) {
            from = std::min(from, i);
            to = i + std::max<std::size_t>(n, 1);
        }
        i += std::max<std::size_t>(n, 1);
    }
    return from < to ? std::string(s.substr(from, to - from)) : std::string();
}

std::size_t characterCount(std::string_view utf8)
{
    // Continuation bytes look like 10xxxxxx and are skipped: "é", the bytes C3 A9, counts once.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string escapedLine(std::string_view text)
{
    // The length of the character text starts with is its shortest valid
    // prefix; 0 when it starts with none.
    const auto charLength = [](std::string_view t) -> std::size_t {
        // A UTF-8 character has at most four bytes, so longer prefixes need no trial.
        for (std::size_t n = 1; n <= 4 && n <= t.size(); ++n)
            if (isUtf8(t.substr(0, n)))
                return n;
        return 0;
    };
    std::string out;
    while (!text.empty()) {
        const std::size_t n = charLength(text);
        const auto b = static_cast<unsigned char>(text[0]);
        const bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
        if (n == 0 || b < 0x20 || b == 0x7F || c1) {
            static constexpr char kDigits[] = "0123456789abcdef";
            // Each byte of the character is escaped by itself, so U+0085 becomes \xc2\x85; an
            // invalid byte (n is 0) gives one escape. A backslash in the text is copied as it
            // stands, so the result is for reading, not for converting back.
            for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
                const auto byte = static_cast<unsigned char>(text[k]);
                out += "\\x";
                out += kDigits[byte >> 4];
                out += kDigits[byte & 0xF];
            }
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(std::max<std::size_t>(n, 1));
    }
    return out;
}

bool isDate(std::string_view s)
{
    // The length is tested first; the indexing and substr calls after it depend on ten bytes being
    // there.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s.substr(0, 4)) || !digits(s.substr(5, 2)) ||
        !digits(s.substr(8, 2)))
        return false;
    const int y = number(s.substr(0, 4)), m = number(s.substr(5, 2)), d = number(s.substr(8, 2));
    // The month must be known to be 1 to 12 before it indexes kDays.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 is, 1900 is not. So 2028-02-29
    // passes against 28 + 1, while 2027-02-29 fails against 28.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<std::string> notesProblem(std::string_view notes)
{
    if (!isUtf8(notes))
        return "is not valid UTF-8";
    if (characterCount(notes) > kMaxNotesChars)
        return "is longer than " + std::to_string(kMaxNotesChars) + " characters";
    return std::nullopt;
}

std::optional<FieldProblem> checkSetup(const Setup& s)
{
    const std::pair<std::string_view, const std::string*> lines[] = {
        {field::name, &s.name}, {field::car, &s.car}, {field::track, &s.track}, {field::surface, &s.surface}};
    // Only the name is required; car, track and surface may be empty.
    for (const auto& [name, text] : lines)
        if (auto p = lineProblem(*text, name == field::name))
            return FieldProblem{std::string(name), *p};
    if (!s.date.empty() && !isDate(s.date)) {
        const std::string_view d = s.date;
        // The same test of the written form as in isDate, repeated to choose the message:
        // "2027-2-30" has nine characters and is told the format.
        const bool written = d.size() == 10 && d[4] == '-' && d[7] == '-' && digits(d.substr(0, 4)) &&
                             digits(d.substr(5, 2)) && digits(d.substr(8, 2));
        // Written right, the calendar has no such day (2027-02-30).
        return FieldProblem{std::string(field::date),
                            written ? "names no such day" : "is not a date written YYYY-MM-DD"};
    }
    // Both limits are allowed values, and a setup without a temperature passes.
    if (s.temperatureTenths &&
        (*s.temperatureTenths < kMinTemperatureTenths || *s.temperatureTenths > kMaxTemperatureTenths))
        return FieldProblem{std::string(field::temperature), "is out of range (-50.0 to 70.0 degrees Celsius)"};
    // Checks only that the engine's name is a proper line, not that the garage holds such an
    // engine.
    if (auto p = lineProblem(s.engine, false))
        return FieldProblem{std::string(field::engine), *p};
    if (auto p = notesProblem(s.notes))
        return FieldProblem{std::string(field::notes), *p};
    for (const calc::InputInfo& info : calc::kInputs)
        if (!info.range.contains(s.inputs[calc::indexOf(info.input)]))
            return FieldProblem{std::string(info.name), "is out of range; allowed: " + allowedRange(info)};
    return std::nullopt;
}

std::string setupDescription(std::string_view name, std::optional<int> revision)
{
    return "setup " + calc::quoted(name, kMaxLineChars) + (revision ? ", revision " + std::to_string(*revision) : "");
}

std::string temperatureText(std::optional<std::int32_t> tenths)
{
    return tenths ? calc::tenthsText(*tenths) + " \u00b0C" : std::string();
}

std::string conditionsText(const Setup& s)
{
    const std::string temperature = temperatureText(s.temperatureTenths);
    // With at most one of the two present, joining them gives that one or nothing, without a stray
    // comma.
    if (s.surface.empty() || temperature.empty())
        return s.surface + temperature;
    return s.surface + ", " + temperature;
}

calc::StoredInputs defaultInputs()
{
    calc::StoredInputs in{};
    // Dereferenced untested, so the preset table must have a first row.
    const calc::PresetRow& row = *calc::presetRow(0);
    // Values are placed by the input each column stands for, so the presets' column order need not
    // match the input order.
    for (std::size_t i = 0; i < row.size(); ++i)
        in[calc::indexOf(calc::kPresetColumns[i])] = row[i];
    // Set after the preset's values, so these two hold whatever the row contains.
    in[calc::indexOf(calc::Input::enginerpm)] = calc::kDefaultEngineRpm;
    in[calc::indexOf(calc::Input::reardrive_button)] = 0;
    return in;
}

} // namespace garage
