#include "lineprotocol.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc/drive.h"
#include "linereader.h"
#include "output.h"
#include "calc/presets.h"
#include "quote.h"
#include "setup.h"

namespace tools {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

std::string lineMessage(long lineNo, const std::string& text)
{
    return "line " + std::to_string(lineNo) + ": " + text;
}

// Parses one line of fourteen fields; reports every bad field.
bool parseLine(long lineNo, std::string_view line, const std::vector<std::string_view>& fields,
               std::string_view localeSeparator, Setup& setup)
{
    const std::size_t want = calc::kInputs.size();
    if (fields.size() != want) {
        const std::string count = std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                                  " instead of " + std::to_string(want);
        if (fields.size() < want) {
            const calc::InputInfo& missing = calc::kInputs[fields.size()];
            const std::size_t from = fields.front().data() - line.data();
            const std::size_t to = fields.back().data() + fields.back().size() - line.data();
            printError(lineMessage(lineNo, count + ": " + quoted(line.substr(from, to - from)) + "; field " +
                                               std::to_string(fields.size() + 1) + " (" + std::string(missing.name) +
                                               ") is missing; allowed: " + allowedValues(missing, localeSeparator)));
        } else {
            printError(lineMessage(lineNo, count + "; " + quoted(fields[want]) + " follows the last field (" +
                                               std::string(calc::kInputs.back().name) + ")"));
        }
        return false;
    }

    bool good = true;
    for (std::size_t i = 0; i < want; ++i) {
        const calc::InputInfo& info = calc::kInputs[i];
        std::int64_t v = 0;
        const std::string problem = parseValue(info, fields[i], localeSeparator, v);
        setup[i] = static_cast<std::int32_t>(v);
        if (!problem.empty()) {
            printError(lineMessage(lineNo, "field " + std::to_string(i + 1) + " (" + std::string(info.name) + ") " +
                                               quoted(fields[i]) + " " + problem +
                                               "; allowed: " + allowedValues(info, localeSeparator)));
            good = false;
        }
    }
    return good;
}

// Collects the texts of one recalculation.
class Texts final : public calc::TextSink {
public:
    void setText(calc::Result which, std::string_view text) override
    {
        texts_[static_cast<std::size_t>(which)].assign(text);
    }
    const std::string& operator[](calc::Result r) const { return texts_[static_cast<std::size_t>(r)]; }
    void clear()
    {
        for (auto& t : texts_)
            t.clear();
    }

private:
    std::string texts_[calc::kResultCount];
};

} // namespace

int runLines(bool header)
{
    const std::string sep = decimalSeparatorOfLocale();
    Output& out = standardOutput();
    if (header) {
        for (int r = 0; r < calc::kResultCount; ++r) {
            out.write(calc::resultName(static_cast<calc::Result>(r)));
            out.put(r + 1 < calc::kResultCount ? '\t' : '\n');
        }
    }

    int status = 0;
    // Results go out before the tool waits for more input, so that a
    // program talking to it line by line gets each answer.
    LineReader reader(STDIN_FILENO, kMaxLineBytes, [&out] { out.flush(); });
    Texts texts;
    std::string_view line;
    for (;;) {
        const LineReader::Status got = reader.next(line);
        if (got == LineReader::Status::End || out.failed())
            break;
        if (got == LineReader::Status::Error) {
            printError(std::string("cannot read input: ") + std::strerror(reader.error()));
            status = 1;
            break;
        }
        const long lineNo = reader.lineNumber();
        if (got == LineReader::Status::TooLong) {
            printError(lineMessage(lineNo, "longer than " + std::to_string(kMaxLineBytes) +
                                               " bytes, more than fourteen values can need; skipped"));
            status = 1;
            continue;
        }
        const auto fields = splitFields(line);
        if (fields.empty())
            continue;
        Setup setup{};
        if (!parseLine(lineNo, line, fields, sep, setup)) {
            status = 1;
            continue;
        }
        texts.clear();
        try {
            calc::recalculate(calc::driveInputs(setup), texts, sep);
        } catch (const std::exception& e) {
            printError(lineMessage(lineNo, e.what()));
            status = 1;
            continue;
        }
        for (int r = 0; r < calc::kResultCount; ++r) {
            out.write(texts[static_cast<calc::Result>(r)]);
            out.put(r + 1 < calc::kResultCount ? '\t' : '\n');
        }
    }
    return finishStandardOutput(status);
}

int runPreset(int index, std::int32_t rpm, std::int32_t wanted)
{
    const std::string sep = decimalSeparatorOfLocale();
    const Setup setup = presetSetup(index, rpm, wanted);
    Texts t;
    calc::recalculate(calc::driveInputs(setup), t, sep);
    using R = calc::Result;
    using I = calc::Input;
    Output& out = standardOutput();
    auto line = [&out](std::string_view caption, std::string_view value) {
        out.write(caption);
        out.write(value);
        out.put('\n');
    };
    line("Preset Model: ", calc::presetName(index));
    auto labelled = [&line](I input, std::string_view value) {
        line(std::string(calc::inputInfo(input).label) + ": ", value);
    };
    // Each gear's clutch bell next to its spur gear, the second gear first.
    const struct {
        I input;
        R result;
    } teeth[] = {
        {I::frontpulley, R::frontpulley_screen},
        {I::innercrossover, R::innercrossover_screen},
        {I::outercrossover, R::outercrossover_screen},
        {I::side_pulley_rear, R::side_pulley_rear_screen},
        {I::mid_pulley_rear, R::mid_pulley_rear_screen},
        {I::pulley_rear, R::pulley_rear_screen},
        {I::klokgear1, R::klokgear1screen},
        {I::bakgear1, R::bakgear1screen},
        {I::klokgear2, R::klokgear2screen},
        {I::bakgear2, R::bakgear2screen},
    };
    for (const auto& row : teeth)
        labelled(row.input, t[row.result]);
    for (const I tyre : {I::reartiresize, I::fronttiresize})
        labelled(tyre, tenthsText(setup[calc::indexOf(tyre)], sep));
    line("Drive Ratio: ", t[R::finalratio]);
    line("", t[R::drive]);
    line("Minimum Tire Split: ", t[R::split]);
    line("", t[R::Label6]);
    line("", t[R::needtire_front]);
    labelled(I::enginerpm, std::to_string(rpm));
    // Gear pair 2 is the gearbox's first gear, gear pair 1 its second.
    line("Max. Speed 1st Gear (Km/h): ", t[R::speed2]);
    line("Max. Speed 2nd Gear (Km/h): ", t[R::speed1]);
    return finishStandardOutput(0);
}

} // namespace tools
