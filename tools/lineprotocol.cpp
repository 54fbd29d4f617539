/*
 * Turns lines of drive inputs from standard input into tab-separated rows of result texts, and
 * prints one preset's setup and results as captioned lines. Both paths make drive inputs from a
 * Setup, let calc::recalculate fill a Texts sink, and write from that sink to the shared standard
 * output. In the line loop a bad line costs a message and exit status 1 but does not end the run,
 * so there can be fewer rows than input lines. The status goes through finishStandardOutput at the
 * very end, after the last write.
 */
#include "lineprotocol.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc/decimaltext.h"
#include "calc/drive.h"
#include "linereader.h"
#include "output.h"
#include "calc/presets.h"
#include "setup.h"

namespace tools {

namespace {

std::string lineMessage(long lineNo, const std::string& text)
{
    return "line " + std::to_string(lineNo) + ": " + text;
}

// Collects the texts of one recalculation.
class Texts final : public calc::TextSink {
public:
    // The enumerator itself is the index, so the values of calc::Result must stay within 0 to
    // kResultCount - 1. The text is copied, so the view has to live only for the call.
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
        // The flush before a wait happens inside next(), so a failed output can first show here.
        // Reading on would be pointless then, and finishStandardOutput still gets its turn after
        // the loop.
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
        // A line of blanks yields neither a row nor a message and leaves the status as it is.
        if (line.find_first_not_of(kBlanks) == std::string_view::npos)
            continue;
        Setup setup{};
        const std::vector<std::string> problems = parseFields(line, sep, setup);
        // One line can have several problems; each gets its own message under the same line
        // number.
        for (const std::string& p : problems)
            printError(lineMessage(lineNo, p));
        if (!problems.empty()) {
            status = 1;
            continue;
        }
        // The sink is reused from line to line. Without this, a result that the calculation leaves
        // unset would show the text of the line before.
        texts.clear();
        try {
            calc::recalculate(calc::driveInputs(setup), texts, sep);
        } catch (const std::exception& e) {
            printError(lineMessage(lineNo, e.what()));
            status = 1;
            continue;
        }
        // The row is written only after recalculate has returned, so a calculation that throws
        // halfway leaves no partial row behind.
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
    auto captioned = [&line](calc::Result r, std::string_view value) {
        line(std::string(calc::resultCaption(r)) + ": ", value);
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
    // The label comes from the input, but the value is the recalculated text and not the number in
    // the setup.
    for (const auto& row : teeth)
        labelled(row.input, t[row.result]);
    // The tyre sizes have no result text in this listing, so they are formatted from the setup,
    // with the same separator that recalculate was given.
    for (const I tyre : {I::reartiresize, I::fronttiresize})
        labelled(tyre, calc::tenthsText(setup[calc::indexOf(tyre)], sep));
    captioned(R::finalratio, t[R::finalratio]);
    line("", t[R::drive]);
    captioned(R::split, t[R::split]);
    line("", t[R::Label6]);
    line("", t[R::needtire_front]);
    labelled(I::enginerpm, std::to_string(rpm));
    // Gear pair 2 is the gearbox's first gear, gear pair 1 its second.
    captioned(R::speed2, t[R::speed2]);
    captioned(R::speed1, t[R::speed1]);
    return finishStandardOutput(0);
}

} // namespace tools
