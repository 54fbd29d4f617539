#include "help.h"

#include "calc/drive.h"
#include "calc/inputs.h"
#include "setup.h"

namespace tools {

namespace {

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', i);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

} // namespace

std::string wrapped(const std::vector<std::string_view>& list, std::string_view indent, std::size_t width)
{
    std::string out, line;
    for (const std::string_view w : list) {
        if (!line.empty() && indent.size() + line.size() + 1 + w.size() > width) {
            out.append(indent).append(line) += '\n';
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += w;
    }
    return out.append(indent).append(line) += '\n';
}

std::string lineHelp()
{
    std::vector<std::string_view> fields, results;
    std::string ranges;
    for (const calc::InputInfo& info : calc::kInputs) {
        fields.push_back(info.name);
        const std::string allowed = allowedValues(info);
        const std::string first = "  " + std::string(info.name) + std::string(18 - info.name.size(), ' ');
        std::string block = wrapped(words(allowed), std::string(first.size(), ' '));
        ranges += first + block.substr(first.size());
    }
    for (int r = 0; r < calc::kResultCount; ++r)
        results.push_back(calc::resultName(static_cast<calc::Result>(r)));
    return "Usage: veltrane-calc [--header]\n"
           "       veltrane-calc --preset MODEL [--rpm RPM] [--want PERCENT]\n"
           "       veltrane-calc --help | --version\n"
           "\n"
           "Gearing calculator for belt-driven 4WD model race cars.\n"
           "\n"
           "Reads lines from standard input, each holding fourteen values separated\n"
           "by white space, in this order:\n" +
           wrapped(fields, "  ") +
           "\n" + ranges +
           "\n"
           "For each line it writes one line: the seventeen result texts, separated\n"
           "by TAB, in this order:\n" +
           wrapped(results, "  ") +
           "\n"
           "Numbers in the result texts use the decimal separator of the locale\n"
           "(LC_ALL, LC_NUMERIC, LANG); the drive percentage and the required front\n"
           "tyre always use a full stop. Tyres are read with a full stop or the\n"
           "locale's separator. Lines end with LF, CR or CRLF; empty lines are\n"
           "skipped. A bad line is reported on standard error with its line number,\n"
           "the field and the allowed values, and gives no output line; the other\n"
           "lines are still computed.\n"
           "\n"
           "Example:\n"
           "  echo '35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5' | veltrane-calc\n"
           "\n"
           "Options:\n"
           "  --header          print the seventeen result names as a first line\n"
           "  --preset MODEL    print the setup of a preset model and its results;\n"
           "                    MODEL is 1 to 5 or \"Korvell T1\" to \"Korvell T5\"\n"
           "  --rpm RPM         engine speed for --preset (default 40000)\n"
           "  --want PERCENT    wanted drive for --preset, -25 to 25 (default 0):\n"
           "                    positive for more rear drive, negative for more front\n"
           "  --help            show this help\n"
           "  --version         show the version\n"
           "\n"
           "Exit status: 0 when every line was good, 1 when a line was bad or the\n"
           "output could not be written, 2 for a wrong command line.\n";
}

} // namespace tools
