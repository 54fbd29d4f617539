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
           "       veltrane-calc table|shift|wear|solve [OPTIONS]\n"
           "       veltrane-calc --help | --version\n"
           "\n"
           "Gearing calculator for belt-driven 4WD model race cars.\n"
           "\n"
           "Commands (veltrane-calc COMMAND --help tells more):\n"
           "  table    ratios, rollouts and top speeds of clutch bell and spur pairs\n"
           "  shift    the rpm drop and speeds of the two-speed shift\n"
           "  wear     the results as the tyres wear over a run\n"
           "  solve    pulleys that give a wanted drive difference\n"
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

namespace tools {

namespace {

std::string setupHelp()
{
    std::string names;
    for (const calc::InputInfo& info : calc::kInputs) {
        std::string entry = std::string(info.name) + " (" + std::string(info.alias) + ")";
        names += entry;
        names += info.input == calc::Input::reardrive_button ? "" : ",";
        names += ' ';
    }
    std::vector<std::string_view> list = words(names);
    return "Setup (without one: Korvell T1 at 40000 rpm and 0 %):\n"
           "  --preset MODEL      a preset model, 1 to 5 or \"Korvell T1\" to \"Korvell T5\",\n"
           "                      at 40000 rpm and 0 %\n"
           "  --line \"VALUES\"     the fourteen values of an input line, in the order of\n"
           "                      veltrane-calc --help\n"
           "  --set NAME=VALUE    change one drive input (repeat as needed), with the\n"
           "                      same ranges as an input line. NAME is a name or the\n"
           "                      alias after it:\n" +
           wrapped(list, "                        ") +
           "\n"
           "Output:\n"
           "  --format FORMAT     text (an aligned table, the default), csv (RFC 4180,\n"
           "                      one header row) or json (setup, units and rows)\n"
           "  --mph               speeds in miles per hour (km/h / 1.609344); speed\n"
           "                      columns end in _mph instead of _kmh\n"
           "  --help              show this help\n";
}

const char* const kTerms =
    "Terms: 1st gear is clutch bell klokgear2 with spur gear bakgear2, 2nd gear\n"
    "klokgear1 with bakgear1 (the window's speed rows). For a clutch bell c and\n"
    "a spur gear s:\n"
    "  gearbox ratio      s / c (engine turns per middle-shaft turn)\n"
    "  rear final ratio   (s x pulley_rear) / (c x mid_pulley_rear)\n"
    "  front final ratio  (s x frontpulley x outercrossover)\n"
    "                     / (c x innercrossover x side_pulley_rear)\n"
    "  rollout            pi x tyre / final ratio (mm rolled per engine turn)\n"
    "  top speed          the window's top speed for that gear\n"
    "  ratio gap          1st gear's rear final ratio / 2nd gear's\n"
    "  rpm after shift    shift rpm / ratio gap\n"
    "  rpm drop           (1 - 1 / ratio gap) x 100 percent\n";

const char* const kDriveTerms =
    "Drive difference as the window gives it: drive ratio = front travel / rear\n"
    "travel, and the percentage is taken against the rear travel; here it counts\n"
    "positive for more rear drive. Other tools use other conventions.\n";

const char* const kNumbers =
    "Numbers are exact to 15 digits, computed in 80-bit extended precision, and\n"
    "always written with a full stop; the window's texts are its own, digit for\n"
    "digit.\n"
    "\n"
    "Exit status: 0 on success, 1 when the output or a chart could not be\n"
    "written, 2 for a wrong command line (one line on standard error).\n";

} // namespace

std::string commandHelp(std::string_view command)
{
    std::string h;
    if (command == "table") {
        h = "Usage: veltrane-calc table [SETUP] [--clutch LIST] [--spur LIST] [--rpm RPM]\n"
            "         [--gear 1st|2nd [--shift-rpm RPM]] [--sort COLUMN [--descending]]\n"
            "         [--near COLUMN=VALUE] [--limit N] [--format FORMAT] [--mph]\n"
            "\n"
            "One row per clutch bell and spur gear pair, with the setup's pulleys and\n"
            "tyres: a chooser for the gearbox.\n"
            "\n"
            "  --clutch LIST       clutch bells, 10 to 25: a list like 16,17,19, a range\n"
            "                      like 15-19, or both (default 10-25)\n"
            "  --spur LIST         spur gears, 35 to 60 (default 35-60)\n"
            "  --rpm RPM           engine speed for the top speeds, 10000 to 60000 in\n"
            "                      steps of 500 (default the setup's)\n"
            "  --gear 1st|2nd      each pair in that gear against the setup's other gear:\n"
            "                      adds ratio_gap and rpm_after_shift\n"
            "  --shift-rpm RPM     the shift for rpm_after_shift (default the engine speed)\n"
            "  --sort COLUMN       order by a column, smallest first\n"
            "  --descending        with --sort: largest first\n"
            "  --near COLUMN=VALUE the rows closest to VALUE first, e.g.\n"
            "                      --near rear_rollout_mm=40 or --near top_speed_kmh=80\n"
            "  --limit N           only the first N rows\n"
            "\n"
            "Columns: clutch_bell, spur_gear, gearbox_ratio, rear_final_ratio,\n"
            "front_final_ratio, rear_rollout_mm, front_rollout_mm, engine_rpm,\n"
            "top_speed_kmh; with --gear also ratio_gap, rpm_after_shift.\n";
    } else if (command == "shift") {
        h = "Usage: veltrane-calc shift [SETUP] [--shift-rpm RPM] [--svg FILE]\n"
            "         [--format FORMAT] [--mph]\n"
            "\n"
            "The two-speed view of the setup: how far the revs fall when the gearbox\n"
            "shifts from 1st to 2nd gear.\n"
            "\n"
            "  --shift-rpm RPM     the engine speed at the shift, 10000 to 60000 in steps\n"
            "                      of 500 (default the setup's engine speed)\n"
            "  --svg FILE          also draw the sawtooth: engine rpm against road speed\n"
            "                      in both gears, with the shift and its rpm drop\n"
            "\n"
            "Columns: shift_rpm, first_rear_final_ratio, second_rear_final_ratio,\n"
            "ratio_gap, rpm_after_shift, rpm_drop_percent, speed_at_shift_kmh (1st gear\n"
            "at the shift rpm), first_top_speed_kmh, second_top_speed_kmh (at the\n"
            "setup's engine speed).\n";
    } else if (command == "wear") {
        h = "Usage: veltrane-calc wear [SETUP] --front-wear MM --rear-wear MM\n"
            "         [--steps K] [--svg FILE] [--format FORMAT] [--mph]\n"
            "\n"
            "The tyres wearing evenly over a run, from the setup's sizes: row i has\n"
            "each tyre at new - wear x i / K, to the nearest 0.1 mm (a half away from\n"
            "zero), and the window's seventeen results for those tyres.\n"
            "\n"
            "  --front-wear MM     front wear over the run, at most one decimal, down\n"
            "                      to 30.0 mm at most\n"
            "  --rear-wear MM      rear wear over the run, likewise\n"
            "  --steps K           steps of the run, 1 to 1000 (default 10)\n"
            "  --svg FILE          also draw both top speeds and the drive difference\n"
            "\n"
            "Columns: step, reartiresize, fronttiresize, then the seventeen results\n"
            "under the names of veltrane-calc --header. The text and JSON forms add\n"
            "the front tyre to fit new so that the wanted drive (reardrive_button)\n"
            "holds at half wear:\n"
            "  (1 - n / 100) x (rear - rear wear / 2) x rear belt ratio\n"
            "  / front belt ratio + front wear / 2\n";
    } else {
        h = "Usage: veltrane-calc solve [SETUP] --vary PULLEYS [--want PERCENT]\n"
            "         [--tolerance POINTS] [--limit N] [--format FORMAT]\n"
            "\n"
            "Which pulleys give the wanted drive difference: every combination of the\n"
            "varied pulleys whose drive percentage lies within the tolerance of the\n"
            "wanted one, closest first, then fewest pulleys changed.\n"
            "\n"
            "  --vary PULLEYS      up to four pulleys, each over its whole range (5 to\n"
            "                      80) or a list: --vary frontpulley=30-40,pulley_rear\n"
            "  --want PERCENT      the wanted drive, -25 to 25, positive for more rear\n"
            "                      drive (default the setup's reardrive_button)\n"
            "  --tolerance POINTS  percentage points either side, inclusive (default\n"
            "                      0.25)\n"
            "  --limit N           at most N rows (default 20)\n"
            "\n"
            "Columns: the varied pulleys, then finalratio and drive as the window\n"
            "shows them.\n";
    }
    h += "\n" + setupHelp() + "\n" + kTerms + "\n" + kDriveTerms + "\n" + kNumbers;
    return h;
}

} // namespace tools
