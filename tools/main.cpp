// veltrane-calc: the drive calculator for scripts. Reads the fourteen drive
// inputs per line and writes the seventeen result texts per line.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drive.h"
#include "inputs.h"
#include "presets.h"

#ifndef VELTRANE_VERSION
#define VELTRANE_VERSION "1.1"
#endif

namespace {

constexpr const char* kProgram = "veltrane-calc";

std::string tenthsText(std::int32_t tenths, std::string_view sep)
{
    std::string s = std::to_string(tenths / 10);
    s += sep;
    s += static_cast<char>('0' + tenths % 10);
    return s;
}

std::string allowedValues(const calc::InputInfo& info)
{
    const calc::Range& r = info.range;
    switch (info.kind) {
    case calc::InputKind::teeth:
        return "whole numbers of teeth from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
    case calc::InputKind::tyreTenths:
        return "millimetres from " + tenthsText(r.minimum, ".") + " to " + tenthsText(r.maximum, ".") +
               ", at most one decimal after a full stop";
    case calc::InputKind::engineRpm:
        return "revolutions per minute from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum) +
               " in steps of " + std::to_string(r.step);
    case calc::InputKind::percent:
        return "whole percent from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
    }
    return {};
}

bool parseWhole(std::string_view s, std::int64_t& v)
{
    if (s.empty() || s.size() > 18)
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

// "61", "61.9": a tyre in tenths. Returns an error text, empty when good.
std::string parseTyre(std::string_view s, std::int64_t& tenths)
{
    const auto point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view{} : s.substr(point + 1);
    auto digitsOnly = [](std::string_view d) {
        for (char c : d)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    if (whole.empty() || !digitsOnly(whole) || !digitsOnly(decimals) ||
        (point != std::string_view::npos && decimals.empty()) || whole.size() > 9)
        return "is not a number of millimetres";
    if (decimals.size() > 1)
        return "has more than one decimal";
    std::int64_t w = 0;
    parseWhole(whole, w);
    tenths = w * 10 + (decimals.empty() ? 0 : decimals[0] - '0');
    return {};
}

void reportField(long line, std::size_t index, std::string_view field, const std::string& problem)
{
    const calc::InputInfo& info = calc::kInputs[index];
    std::fprintf(stderr, "%s: line %ld: field %zu (%.*s) \"%.*s\" %s; allowed: %s\n", kProgram, line, index + 1,
                 static_cast<int>(info.name.size()), info.name.data(), static_cast<int>(field.size()), field.data(),
                 problem.c_str(), allowedValues(info).c_str());
}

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

// Parses one line of fourteen fields; reports every bad field.
bool parseLine(long lineNo, const std::vector<std::string_view>& fields, calc::DriveInputs& in)
{
    if (fields.size() < calc::kInputs.size()) {
        const calc::InputInfo& missing = calc::kInputs[fields.size()];
        std::fprintf(stderr, "%s: line %ld: %zu fields instead of %zu; field %zu (%.*s) is missing; allowed: %s\n", kProgram,
                     lineNo, fields.size(), calc::kInputs.size(), fields.size() + 1,
                     static_cast<int>(missing.name.size()), missing.name.data(), allowedValues(missing).c_str());
        return false;
    }
    if (fields.size() > calc::kInputs.size()) {
        const std::string_view extra = fields[calc::kInputs.size()];
        std::fprintf(stderr, "%s: line %ld: %zu fields instead of %zu; \"%.*s\" follows the last field (reardrive_button)\n",
                     kProgram, lineNo, fields.size(), calc::kInputs.size(), static_cast<int>(extra.size()),
                     extra.data());
        return false;
    }

    // The fields come in the order of the inputs' description.
    calc::StoredInputs stored{};
    bool good = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const calc::InputInfo& info = calc::kInputs[i];
        std::int64_t v = 0;
        std::string problem;
        if (info.kind == calc::InputKind::tyreTenths)
            problem = parseTyre(fields[i], v);
        else if (!parseWhole(fields[i], v))
            problem = "is not a whole number";
        if (problem.empty() && !info.range.contains(v))
            problem = v < info.range.minimum || v > info.range.maximum ? "is out of range" : "is between two steps";
        if (!problem.empty()) {
            reportField(lineNo, i, fields[i], problem);
            good = false;
        } else {
            stored[i] = static_cast<std::int32_t>(v);
        }
    }
    if (good)
        in = calc::driveInputs(stored);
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

std::string decimalSeparatorOfLocale()
{
    std::setlocale(LC_ALL, "");
    const lconv* conv = std::localeconv();
    if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0')
        return ".";
    return conv->decimal_point;
}

int runLines(bool header)
{
    const std::string sep = decimalSeparatorOfLocale();
    if (header) {
        for (int r = 0; r < calc::kResultCount; ++r) {
            const std::string_view name = calc::resultName(static_cast<calc::Result>(r));
            std::fwrite(name.data(), 1, name.size(), stdout);
            std::fputc(r + 1 < calc::kResultCount ? '\t' : '\n', stdout);
        }
    }

    int status = 0;
    char* buf = nullptr;
    std::size_t cap = 0;
    long lineNo = 0;
    Texts texts;
    std::string out;
    ssize_t len;
    while ((len = getline(&buf, &cap, stdin)) != -1) {
        ++lineNo;
        const auto fields = splitFields({buf, static_cast<std::size_t>(len)});
        if (fields.empty())
            continue;
        calc::DriveInputs in{};
        if (!parseLine(lineNo, fields, in)) {
            status = 1;
            continue;
        }
        texts.clear();
        try {
            calc::recalculate(in, texts, sep);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: line %ld: %s\n", kProgram, lineNo, e.what());
            status = 1;
            continue;
        }
        out.clear();
        for (int r = 0; r < calc::kResultCount; ++r) {
            out += texts[static_cast<calc::Result>(r)];
            out += r + 1 < calc::kResultCount ? '\t' : '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    std::free(buf);
    if (std::ferror(stdin)) {
        std::fprintf(stderr, "%s: error reading standard input\n", kProgram);
        status = 1;
    }
    return status;
}

// --preset: the preset written into stored values, then the results of them.
class PresetRun final : public calc::PresetTarget {
public:
    PresetRun(calc::StoredInputs start, std::string sep) : stored(start), sep_(std::move(sep)) {}

    void setStored(calc::Input input, std::int32_t value) override { stored[calc::indexOf(input)] = value; }
    void recalculate() override { calc::recalculate(calc::driveInputs(stored), texts, sep_); }

    calc::StoredInputs stored;
    Texts texts;

private:
    std::string sep_;
};

int presetIndex(std::string_view arg)
{
    std::int64_t n = 0;
    if (parseWhole(arg, n))
        return n >= 1 && n <= calc::kPresetCount ? static_cast<int>(n - 1) : -1;
    for (int i = 0; i < calc::kPresetCount; ++i) {
        const std::string_view name = calc::presetName(i);
        if (name.size() == arg.size() &&
            std::equal(name.begin(), name.end(), arg.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return i;
    }
    return -1;
}

void printLabelled(calc::Input input, const std::string& text)
{
    const std::string_view label = calc::inputInfo(input).label;
    std::printf("%.*s: %s\n", static_cast<int>(label.size()), label.data(), text.c_str());
}

int runPreset(int index, std::int32_t rpm, std::int32_t wanted)
{
    using I = calc::Input;
    calc::StoredInputs start{};
    start[calc::indexOf(I::enginerpm)] = rpm;
    start[calc::indexOf(I::reardrive_button)] = wanted;
    const std::string sep = decimalSeparatorOfLocale();
    PresetRun p(start, sep);
    calc::applyPresetModel(index, p);
    const Texts& t = p.texts;
    using R = calc::Result;
    const std::string_view name = calc::presetName(index);
    std::printf("Preset Model: %.*s\n", static_cast<int>(name.size()), name.data());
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
        printLabelled(row.input, t[row.result]);
    for (const I tyre : {I::reartiresize, I::fronttiresize})
        printLabelled(tyre, tenthsText(p.stored[calc::indexOf(tyre)], sep));
    std::printf("Drive Ratio: %s\n", t[R::finalratio].c_str());
    std::printf("%s\n", t[R::drive].c_str());
    std::printf("Minimum Tire Split: %s\n", t[R::split].c_str());
    std::printf("%s\n", t[R::Label6].c_str());
    std::printf("%s\n", t[R::needtire_front].c_str());
    printLabelled(I::enginerpm, std::to_string(rpm));
    // Gear pair 2 is the gearbox's first gear, gear pair 1 its second.
    std::printf("Max. Speed 1st Gear (Km/h): %s\n", t[R::speed2].c_str());
    std::printf("Max. Speed 2nd Gear (Km/h): %s\n", t[R::speed1].c_str());
    return 0;
}

// Words joined by blanks, wrapped before 76 columns, each line indented.
std::string wrapped(const std::vector<std::string_view>& words)
{
    std::string out, line;
    for (const std::string_view w : words) {
        if (!line.empty() && line.size() + 1 + w.size() > 74) {
            out += "  " + line + "\n";
            line.clear();
        }
        line += line.empty() ? "" : " ";
        line += w;
    }
    return out + "  " + line + "\n";
}

void printHelp()
{
    std::vector<std::string_view> fields, results;
    std::string ranges;
    for (const calc::InputInfo& info : calc::kInputs) {
        fields.push_back(info.name);
        ranges += "  " + std::string(info.name) + std::string(18 - info.name.size(), ' ') + allowedValues(info) + "\n";
    }
    for (int r = 0; r < calc::kResultCount; ++r)
        results.push_back(calc::resultName(static_cast<calc::Result>(r)));
    std::printf(
        "Usage: %1$s [--header]\n"
        "       %1$s --preset MODEL [--rpm RPM] [--want PERCENT]\n"
        "       %1$s --help | --version\n"
        "\n"
        "Gearing calculator for belt-driven 4WD model race cars.\n"
        "\n"
        "Reads lines from standard input, each holding fourteen values separated\n"
        "by white space, in this order:\n"
        "%2$s"
        "\n"
        "%3$s"
        "\n"
        "For each line it writes one line: the seventeen result texts, separated\n"
        "by TAB, in this order:\n"
        "%4$s"
        "\n"
        "Numbers in the result texts use the decimal separator of the locale\n"
        "(LC_ALL, LC_NUMERIC, LANG); the drive percentage and the required front\n"
        "tyre always use a full stop. Empty lines are skipped. A bad line is\n"
        "reported on standard error with its line number, the field and the\n"
        "allowed values, and gives no output line; the other lines are still\n"
        "computed.\n"
        "\n"
        "Example:\n"
        "  echo '35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5' | %1$s\n"
        "\n"
        "Options:\n"
        "  --header          print the seventeen result names as a first line\n"
        "  --preset MODEL    print the setup of a preset model and its results;\n"
        "                    MODEL is 1 to 5 or a name from \"Korvell T1\" to \"Korvell T5\"\n"
        "  --rpm RPM         engine speed for --preset (default 40000)\n"
        "  --want PERCENT    wanted drive for --preset, -25 to 25 (default 0):\n"
        "                    positive for more rear drive, negative for more front\n"
        "  --help            show this help\n"
        "  --version         show the version\n"
        "\n"
        "Exit status: 0 when every line was good, 1 when a line was bad,\n"
        "2 for a wrong command line.\n",
        kProgram, wrapped(fields).c_str(), ranges.c_str(), wrapped(results).c_str());
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, message.c_str(), kProgram);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool header = false;
    const char* preset = nullptr;
    const char* rpmArg = nullptr;
    const char* wantArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const char** target = nullptr;
        std::string_view option = arg.substr(0, arg.find('='));
        if (option == "--preset")
            target = &preset;
        else if (option == "--rpm")
            target = &rpmArg;
        else if (option == "--want")
            target = &wantArg;
        if (target != nullptr) {
            if (option.size() < arg.size()) {
                *target = argv[i] + option.size() + 1;
            } else if (i + 1 < argc) {
                *target = argv[++i];
            } else {
                return usageError("option " + std::string(arg) + " needs a value");
            }
        } else if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", kProgram, VELTRANE_VERSION);
            return 0;
        } else if (arg == "--header") {
            header = true;
        } else {
            return usageError("unknown argument '" + std::string(arg) + "'");
        }
    }

    if (preset == nullptr) {
        if (rpmArg != nullptr || wantArg != nullptr)
            return usageError("--rpm and --want go with --preset");
        return runLines(header);
    }
    if (header)
        return usageError("--header goes with line input, not with --preset");
    const int index = presetIndex(preset);
    if (index < 0)
        return usageError("no preset model '" + std::string(preset) + "'; use 1 to 5 or \"Korvell T1\" to \"Korvell T5\"");
    std::int64_t rpm = 40000, wanted = 0;
    const calc::InputInfo& rpmInfo = calc::inputInfo(calc::Input::enginerpm);
    const calc::InputInfo& wantInfo = calc::inputInfo(calc::Input::reardrive_button);
    if (rpmArg != nullptr && (!parseWhole(rpmArg, rpm) || !rpmInfo.range.contains(rpm)))
        return usageError("--rpm " + std::string(rpmArg) + ": allowed: " + allowedValues(rpmInfo));
    if (wantArg != nullptr && (!parseWhole(wantArg, wanted) || !wantInfo.range.contains(wanted)))
        return usageError("--want " + std::string(wantArg) + ": allowed: " + allowedValues(wantInfo));
    return runPreset(index, static_cast<std::int32_t>(rpm), static_cast<std::int32_t>(wanted));
}
