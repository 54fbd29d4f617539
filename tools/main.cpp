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
#include <vector>

#include "drive.h"
#include "presets.h"
#include "ranges.h"

#ifndef VELTRANE_VERSION
#define VELTRANE_VERSION "1.1"
#endif

namespace {

constexpr const char* kProgram = "veltrane-calc";

enum class Kind { Teeth, Tyre, Rpm, Percent };

Kind kindOf(calc::Input i)
{
    switch (i) {
    case calc::Input::reartiresize:
    case calc::Input::fronttiresize: return Kind::Tyre;
    case calc::Input::enginerpm: return Kind::Rpm;
    case calc::Input::reardrive_button: return Kind::Percent;
    default: return Kind::Teeth;
    }
}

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
    switch (kindOf(info.input)) {
    case Kind::Teeth:
        return "whole numbers of teeth from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
    case Kind::Tyre:
        return "millimetres from " + tenthsText(r.minimum, ".") + " to " + tenthsText(r.maximum, ".") +
               ", at most one decimal after a full stop";
    case Kind::Rpm:
        return "revolutions per minute from " + std::to_string(r.minimum) + " to " + std::to_string(r.maximum) +
               " in steps of " + std::to_string(r.step);
    case Kind::Percent:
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

    std::int64_t v[calc::kInputCount] = {};
    bool good = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const calc::InputInfo& info = calc::kInputs[i];
        std::string problem;
        if (kindOf(info.input) == Kind::Tyre)
            problem = parseTyre(fields[i], v[i]);
        else if (!parseWhole(fields[i], v[i]))
            problem = "is not a whole number";
        if (problem.empty() && !info.range.contains(v[i]))
            problem = v[i] < info.range.minimum || v[i] > info.range.maximum ? "is out of range" : "is between two steps";
        if (!problem.empty()) {
            reportField(lineNo, i, fields[i], problem);
            good = false;
        }
    }
    if (!good)
        return false;

    auto teeth = [&v](calc::Input i) { return static_cast<std::int32_t>(v[static_cast<int>(i)]); };
    using I = calc::Input;
    in = calc::DriveInputs{teeth(I::frontpulley),
                           teeth(I::innercrossover),
                           teeth(I::outercrossover),
                           teeth(I::side_pulley_rear),
                           teeth(I::mid_pulley_rear),
                           teeth(I::pulley_rear),
                           teeth(I::klokgear1),
                           teeth(I::klokgear2),
                           teeth(I::bakgear1),
                           teeth(I::bakgear2),
                           calc::tyreFromTenths(teeth(I::reartiresize)),
                           calc::tyreFromTenths(teeth(I::fronttiresize)),
                           static_cast<long double>(teeth(I::enginerpm)),
                           teeth(I::reardrive_button)};
    return true;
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

// --preset: one readable setup, in the window's words.
class PresetInputs final : public calc::PresetTarget {
public:
    void setTeeth(calc::PresetControl c, std::int32_t teeth) override { teeth_[static_cast<int>(c)] = teeth; }
    void setTyreTenths(calc::PresetControl c, std::int32_t tenths) override { teeth_[static_cast<int>(c)] = tenths; }
    void recalculate() override {}

    std::int32_t operator[](calc::PresetControl c) const { return teeth_[static_cast<int>(c)]; }

private:
    std::int32_t teeth_[calc::kPresetColumnCount] = {};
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

int runPreset(int index, std::int32_t rpm, std::int32_t wanted)
{
    const std::string sep = decimalSeparatorOfLocale();
    PresetInputs p;
    calc::applyPresetModel(index, p);
    using C = calc::PresetControl;
    const calc::DriveInputs in{p[C::frontpulley],
                               p[C::innercrossover],
                               p[C::outercrossover],
                               p[C::side_pulley_rear],
                               p[C::mid_pulley_rear],
                               p[C::pulley_rear],
                               p[C::klokgear1],
                               p[C::klokgear2],
                               p[C::bakgear1],
                               p[C::bakgear2],
                               calc::tyreFromTenths(p[C::reartiresize]),
                               calc::tyreFromTenths(p[C::fronttiresize]),
                               static_cast<long double>(rpm),
                               wanted};
    Texts t;
    calc::recalculate(in, t, sep);
    using R = calc::Result;
    const std::string_view name = calc::presetName(index);
    std::printf("Preset Model: %.*s\n", static_cast<int>(name.size()), name.data());
    const struct {
        const char* caption;
        R result;
    } teeth[] = {
        {"Front pulley", R::frontpulley_screen},
        {"Inner crossover pulley", R::innercrossover_screen},
        {"Outer crossover pulley", R::outercrossover_screen},
        {"Rear side pulley", R::side_pulley_rear_screen},
        {"Rear middle pulley", R::mid_pulley_rear_screen},
        {"Rear pulley", R::pulley_rear_screen},
        {"Clutch bell, 2nd gear", R::klokgear1screen},
        {"Spur gear, 2nd gear", R::bakgear1screen},
        {"Clutch bell, 1st gear", R::klokgear2screen},
        {"Spur gear, 1st gear", R::bakgear2screen},
    };
    for (const auto& row : teeth)
        std::printf("%s: %s\n", row.caption, t[row.result].c_str());
    std::printf("Rear Tire Size (mm): %s\n", tenthsText(p[C::reartiresize], sep).c_str());
    std::printf("Front Tire Size (mm): %s\n", tenthsText(p[C::fronttiresize], sep).c_str());
    std::printf("Drive Ratio: %s\n", t[R::finalratio].c_str());
    std::printf("%s\n", t[R::drive].c_str());
    std::printf("Minimum Tire Split: %s\n", t[R::split].c_str());
    std::printf("%s\n", t[R::Label6].c_str());
    std::printf("%s\n", t[R::needtire_front].c_str());
    std::printf("Engine RPM: %d\n", rpm);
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
