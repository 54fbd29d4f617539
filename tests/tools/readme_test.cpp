// The README's worked examples of the workbench commands are what the
// commands print, and its charts are what they draw.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc_runner.h"

namespace {

namespace fs = std::filesystem;

// "table --clutch 16,18" -> {"table", "--clutch", "16,18"}; a word in
// double quotes as a shell takes it: --engine ".21 example".
std::vector<std::string> words(const std::string& line)
{
    // `any` records that a word has begun even if it has no characters: "" yields an empty word,
    // while two blanks in a row yield none. Quotes are dropped and may open in mid-word; a
    // backslash has no special meaning.
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        out.push_back(word);
    return out;
}

// The arguments leave out the program's name; the output has the README's four-space indent
// removed and a line feed after each line.
struct Example {
    std::vector<std::string> args;
    std::string output;
};

// Collects the indented prompt lines that start with a subcommand, each with the indented block
// below it as its expected output.
std::vector<Example> examples(const std::string& readme)
{
    const std::string prompt = "    $ veltrane-calc ";
    std::vector<Example> found;
    const auto all = lines(readme);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].rfind(prompt, 0) != 0)
            continue;
        Example e{words(all[i].substr(prompt.size())), {}};
        if (e.args.empty() || e.args.front().front() == '-' || all[i].find('|') != std::string::npos)
            continue; // the line protocol's examples feed standard input
        // Blank lines are held back until another indented line follows. One inside the output is
        // thus kept, while those between the output and the next paragraph are dropped.
        std::size_t j = i + 1;
        std::string pendingBlank;
        for (; j < all.size(); ++j) {
            if (all[j].empty()) {
                pendingBlank += "\n";
                continue;
            }
            if (all[j].rfind("    ", 0) != 0 || all[j].rfind(prompt, 0) == 0)
                break;
            e.output += pendingBlank + all[j].substr(4) + "\n";
            pendingBlank.clear();
        }
        found.push_back(e);
        // The loop's ++i then lands on line j, which may itself be the next prompt.
        i = j - 1;
    }
    return found;
}

TEST(Readme, WorkbenchExamplesAreWhatTheCommandsPrint)
{
    const std::string readme = readFile(VELTRANE_SOURCE_DIR "/README.md");
    const auto list = examples(readme);
    std::vector<std::string> commands;
    for (const auto& e : list)
        commands.push_back(e.args.front());
    // Without this check, a README whose prompts no longer match would give an empty list and
    // pass.
    for (const char* c : {"table", "shift", "wear", "solve", "run"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << "no example of " << c;
    for (const auto& e : list) {
        SCOPED_TRACE(e.args.front());
        const Outcome r = runCalc(e.args, "", {"LC_ALL=C"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string out = r.out;
        std::erase(out, '\r'); // CSV lines end in CRLF; the README shows lines
        EXPECT_EQ(out, e.output);
    }
}

TEST(Readme, ChartsAreWhatTheCommandsDraw)
{
    const std::string readme = readFile(VELTRANE_SOURCE_DIR "/README.md");
    const fs::path dir = fs::temp_directory_path() / ("veltrane-readme-" + std::to_string(::getpid()));
    // The commands write to the relative path docs/, so the directory must exist below their
    // working directory.
    fs::create_directories(dir / "docs");
    int charts = 0;
    for (const std::string& line : lines(readme)) {
        const std::string start = "(`veltrane-calc ";
        if (line.rfind(start, 0) != 0 || line.find("--svg docs/") == std::string::npos)
            continue;
        // Takes the text between the opening words and the last backtick of the line.
        const auto args = words(line.substr(start.size(), line.rfind('`') - start.size()));
        // Relies on the chart's path being the last argument in the README's command.
        const std::string file = args.back();
        SCOPED_TRACE(file);
        RunOptions o;
        o.env = {"LC_ALL=C"};
        o.workDir = dir;
        const Outcome r = runCalc(args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile((dir / file).string()), readFile(std::string(VELTRANE_SOURCE_DIR "/") + file));
        // Dropping three characters keeps the dot: docs/a.svg becomes docs/a. and then the link
        // target docs/a.png.
        EXPECT_NE(readme.find("](" + file.substr(0, file.size() - 3) + "png)"), std::string::npos)
            << "the rendered picture of " << file << " is not shown";
        ++charts;
    }
    fs::remove_all(dir);
    // Catches a chart line that no longer matches the pattern above; the number has to change when
    // the README gains or loses a chart.
    EXPECT_EQ(charts, 3);
}

} // namespace
