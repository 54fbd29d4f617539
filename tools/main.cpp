// veltrane-calc: the drive calculator for scripts. Reads the fourteen drive
// inputs per line and writes the seventeen result texts per line; its
// commands (table, shift, wear, solve) answer questions about one setup.

#include <string>
#include <string_view>

#include "help.h"
#include "lineprotocol.h"
#include "output.h"
#include "quote.h"
#include "setup.h"
#include "workbench.h"

#include "buildinfo.h"
#include "calc/inputs.h"

namespace {

int usageError(const std::string& message)
{
    tools::printError(message + "\nTry 'veltrane-calc --help'.");
    return 2;
}

int printText(const std::string& text)
{
    tools::standardOutput().write(text);
    return tools::finishStandardOutput(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && tools::isWorkbenchCommand(argv[1]))
        return tools::runWorkbench(argc, argv);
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
            return printText(tools::lineHelp());
        } else if (arg == "--version") {
            return printText(std::string("veltrane-calc ") + buildinfo::kShortVersion + "\n");
        } else if (arg == "--header") {
            header = true;
        } else {
            return usageError("unknown argument " + tools::quoted(arg));
        }
    }

    if (preset == nullptr) {
        if (rpmArg != nullptr || wantArg != nullptr)
            return usageError("--rpm and --want go with --preset");
        return tools::runLines(header);
    }
    if (header)
        return usageError("--header goes with line input, not with --preset");
    const int index = tools::presetIndex(preset);
    if (index < 0)
        return usageError("no preset model " + tools::quoted(preset) +
                          "; use 1 to 5 or \"Korvell T1\" to \"Korvell T5\"");
    std::int64_t rpm = 40000, wanted = 0;
    const std::string sep = tools::decimalSeparatorOfLocale();
    const struct {
        const char* option;
        const char* arg;
        calc::Input input;
        std::int64_t& value;
    } numbers[] = {{"--rpm", rpmArg, calc::Input::enginerpm, rpm}, {"--want", wantArg, calc::Input::reardrive_button, wanted}};
    for (const auto& n : numbers) {
        const calc::InputInfo& info = calc::inputInfo(n.input);
        if (n.arg != nullptr && !tools::parseValue(info, n.arg, sep, n.value).empty())
            return usageError(std::string(n.option) + " " + tools::quoted(n.arg) + ": allowed: " + tools::allowedValues(info));
    }
    return tools::runPreset(index, static_cast<std::int32_t>(rpm), static_cast<std::int32_t>(wanted));
}
