// The README and the manual page name every option of the command line as
// the command line itself has it: each option in both, and each command's
// own options in that command's paragraph.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc_runner.h"
#include "commandline.h"
#include "help.h"

namespace {

// The text from `start` to `end` (or to the end), empty when start is missing.
std::string between(const std::string& text, const std::string& start, const std::string& end)
{
    const std::size_t from = text.find(start);
    if (from == std::string::npos)
        return {};
    const std::size_t to = end.empty() ? std::string::npos : text.find(end, from + start.size());
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// "--shift-rpm" as groff writes it: "\-\-shift\-rpm".
std::string manName(const std::string& option)
{
    std::string out;
    for (const char c : option)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

bool ownOption(const CLI::Option* o)
{
    return o->get_group() != "Setup" && o->get_group() != "Output" && o->get_group() != "Garage";
}

// The tool and every command in it, groups of commands (garage) and theirs too.
void collect(const CLI::App* app, std::vector<const CLI::App*>& out)
{
    out.push_back(app);
    for (const CLI::App* sub : app->get_subcommands({}))
        collect(sub, out);
}

// "garage list" for the list command of garage; "" for the tool.
std::string commandWords(const CLI::App* a)
{
    if (a->get_parent() == nullptr)
        return "";
    const std::string above = commandWords(a->get_parent());
    return above.empty() ? a->get_name() : above + " " + a->get_name();
}

TEST(Docs, EveryOptionIsInTheReadmeAndTheManualPage)
{
    const tools::CommandLine commandLine;
    const CLI::App& app = commandLine.app();
    const std::string readme =
        between(readFile(VELTRANE_SOURCE_DIR "/README.md"), "## veltrane-calc", "## For developers");
    const std::string manual = readFile(VELTRANE_SOURCE_DIR "/packaging/veltrane-calc.1.in");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(manual.empty());

    std::vector<const CLI::App*> apps;
    collect(&app, apps);
    ASSERT_EQ(apps.size(), 20u);
    std::size_t checked = 0;
    for (const CLI::App* a : apps) {
        const bool top = a == &app;
        const std::string command = commandWords(a);
        // A command's paragraph: README "`table`:" to the blank line,
        // the manual page's ".B table" entry to the next entry.
        std::string readmePart = readme, manualPart = manual;
        if (!top) {
            readmePart = between(readme, "`" + command + "`:", "\n\n");
            manualPart = between(manual, ".TP\n.B " + command + "\n", ".TP\n");
            if (manualPart.empty())
                manualPart = between(manual, ".TP\n.B " + command + "\n", ".PP\n");
        }
        for (const CLI::Option* o : a->get_options()) {
            const std::string name = o->get_name();
            if (name == "--help" || !o->nonpositional())
                continue;
            SCOPED_TRACE(command + " " + name);
            ++checked;
            EXPECT_NE(readme.find(name), std::string::npos) << "not in the README";
            EXPECT_NE(manual.find(manName(name)), std::string::npos) << "not in the manual page";
            if (top || !ownOption(o))
                continue;
            EXPECT_NE(readmePart.find(name), std::string::npos) << "not in the README's paragraph of " << command;
            EXPECT_NE(manualPart.find(manName(name)), std::string::npos)
                << "not in the manual page's entry of " << command;
        }
    }
    EXPECT_GT(checked, 30u);
}

// The help of every command fits 80 columns and names each of its options.
TEST(Docs, HelpFitsAndNamesEveryOption)
{
    const tools::CommandLine commandLine;
    const CLI::App& app = commandLine.app();
    std::vector<const CLI::App*> apps;
    collect(&app, apps);
    for (const CLI::App* a : apps) {
        SCOPED_TRACE(a->get_name());
        const std::string help = tools::commandHelp(*a);
        for (const std::string& line : lines(help)) {
            std::size_t columns = 0;
            for (const char c : line)
                columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_LE(columns, 80u) << line;
        }
        for (const CLI::Option* o : a->get_options())
            EXPECT_NE(help.find("  " + o->get_name()), std::string::npos) << o->get_name();
    }
}

} // namespace
