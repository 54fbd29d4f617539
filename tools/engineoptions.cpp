/*
 * Takes an engine's table from the command line to raw bytes: it adds the options that say how the
 * table is laid out, turns their values into the CSV reader's options and reads the file up to a
 * size limit. The options are checked as the line is parsed, and csvOptions leans on those checks,
 * so it belongs after parsing. Reading needs just a path and a word for the messages, and its
 * refusals are UsageErrors naming the file.
 */
#include "engineoptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "calc/quote.h"
#include "options.h"

namespace tools {

namespace {

std::vector<std::pair<std::string, engine::Unit>> unitWords()
{
    std::vector<std::pair<std::string, engine::Unit>> words;
    for (const engine::Unit u : engine::kUnits) {
        words.emplace_back(std::string(engine::unitKey(u)), u);
        // A symbol equal to the key is left out, so that a unit is not listed twice under one
        // word.
        if (engine::unitSymbol(u) != engine::unitKey(u))
            words.emplace_back(std::string(engine::unitSymbol(u)), u);
    }
    return words;
}

CLI::Validator column(std::string allowed)
{
    return checked(
        [allowed](std::string& s) {
            if (s.empty())
                return rejected(s, "is empty", allowed);
            // Digits that are all zero, such as 0 or 00, are refused; 10 passes as a number and
            // rpm0 as a header name.
            if (s.find_first_not_of("0123456789") == std::string::npos && s.find_first_not_of('0') == std::string::npos)
                return rejected(s, "is no column (they count from 1)", allowed);
            return std::string();
        },
        allowed);
}

} // namespace

void addEngineFileOptions(CLI::App& app, EngineFileOptions& o, const std::string& group)
{
    const std::string columnAllowed = "a column's number (from 1) or its name in the header row";
    app.add_option("--rpm-column", o.rpmColumn, "the column of the engine speed in rpm: its number or header (default 1)")
        ->option_text("COLUMN")
        ->transform(column(columnAllowed))
        ->group(group);
    app.add_option("--value-column", o.valueColumn,
                   "the column of the torque or power, in --unit: its number or header (default 2)")
        ->option_text("COLUMN")
        ->transform(column(columnAllowed))
        ->group(group);
    const std::string units = engine::unitKeyList();
    app.add_option("--unit", o.unit,
                   "the unit of that column, which says whether it is torque or power: " + units +
                       " (default Nm, newton metres)")
        ->option_text("UNIT")
        ->transform(wordsOf(unitWords(), false, "is no unit", units))
        ->group(group);
    // The characters stand for the words, so a typed ; is stored as semicolon and csvOptions has
    // just the words to tell apart.
    const std::vector<std::pair<std::string, std::string>> delimiters = {
        {"comma", "comma"}, {"semicolon", "semicolon"}, {"tab", "tab"}, {",", "comma"}, {";", "semicolon"}};
    app.add_option("--delimiter", o.delimiter,
                   "comma, semicolon (whose values may have a decimal comma) or tab (default the first of tab, "
                   "semicolon and comma the header row holds)")
        ->option_text("DELIMITER")
        ->transform(wordsOf(delimiters, true, "is no delimiter", "comma, semicolon or tab"))
        ->group(group);
}

engine::CsvOptions csvOptions(const EngineFileOptions& o)
{
    // The check in column has refused an empty text and zero, so std::stoul finds a digit here. A
    // header made of digits alone cannot be chosen by name: 2000 means column 2000.
    const auto choice = [](const std::string& c) {
        return c.find_first_not_of("0123456789") == std::string::npos ? engine::ColumnChoice(std::stoul(c))
                                                                      : engine::ColumnChoice(c);
    };
    engine::CsvOptions out;
    if (!o.delimiter.empty())
        out.delimiter = o.delimiter == "comma" ? ',' : o.delimiter == "semicolon" ? ';' : '\t';
    out.rpmColumn = choice(o.rpmColumn);
    out.valueColumn = choice(o.valueColumn);
    out.unit = o.unit;
    return out;
}

std::string readEngineFile(const std::string& path, const std::string& what)
{
    const std::string shown = calc::quoted(path, 400);
    const auto refuse = [&](const std::string& why) { return UsageError(what + " " + shown + " " + why); };
    // Not blocking in open: a FIFO no one writes to would wait for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw refuse(std::string("cannot be read: ") + std::strerror(errno));
    // Closes the file on each way out, the throws included; it is made after the check of fd, so
    // it holds an open one.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw refuse(std::string("cannot be read: ") + std::strerror(errno));
    // Opening a folder for reading succeeds, so it is told apart here instead of failing at the
    // first read.
    if (S_ISDIR(st.st_mode))
        throw refuse("is a folder, not a file");
    const auto tooLarge = [&] {
        return refuse("is larger than " + std::to_string(engine::kMostCsvBytes >> 20) +
                      " MiB, the most an engine table takes");
    };
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > engine::kMostCsvBytes)
        throw tooLarge();
    // From here a pipe is read as it comes (one with no writer is at its end).
    const int flags = ::fcntl(fd, F_GETFL);
    // Waiting is turned on again with the other flags kept; without this a read from a pipe whose
    // writer is slow would fail with EAGAIN.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw refuse(std::string("cannot be read: ") + std::strerror(errno));
    std::string bytes;
    // In pieces up to one byte over the limit: a pipe or a device has no size to ask.
    char buf[1 << 16];
    // A piece holds up to 65536 bytes, so the text can pass the limit by that much at most. A file
    // of exactly the limit goes round once more, reads 0 bytes and is accepted.
    while (bytes.size() <= engine::kMostCsvBytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw refuse(std::string("cannot be read: ") + std::strerror(errno));
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    // Catches pipes and devices, and a file that has grown since fstat.
    if (bytes.size() > engine::kMostCsvBytes)
        throw tooLarge();
    return bytes;
}

} // namespace tools
