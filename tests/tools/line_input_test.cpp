// The line protocol against hostile inputs and outputs: failed writes,
// endless lines, every kind of line end and messages about unreadable text.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc_runner.h"
#include "worked_example.h"

namespace {

namespace fs = std::filesystem;

// Starts the calculator through runCalc with crafted input and checks how it ended (exit status or
// signal) and what it wrote to standard output and standard error, mostly as exact text. The
// worked example serves as the good line throughout, so an expected output is kWorkedOutput
// repeated once per answered line. A refused line costs the run its zero status, yet the lines
// around it are still answered. The tests share these two constants and nothing else, so they can
// run in any order.
const std::string kWorked = worked::kLine;
const std::string kWorkedOutput = worked::kOutput + "\n";

// Every way of producing output, against a full disk and a pipe whose reader
// has gone (with SIGPIPE as most parents leave it, and ignored).
TEST(LineInput, FailedWritesAreNeverASuccess)
{
    // 5000 answers make far more output than the one-line case, so a write can fail while lines
    // are still being read and not only in a last flush at the end.
    std::string manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines += kWorked + "\n";
    // The command has to write something in each case, or no write could fail. "header only"
    // therefore relies on --header printing even when the input is empty.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
    } commands[] = {
        {"help", {"--help"}, ""},
        {"version", {"--version"}, ""},
        {"preset", {"--preset", "1"}, ""},
        {"one line", {}, kWorked + "\n"},
        {"many lines", {}, manyLines},
        {"header only", {"--header"}, ""},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        RunOptions full;
        full.input = c.input;
        full.env = {"LC_ALL=C"};
        // On Linux /dev/full opens normally but fails each write with ENOSPC. LC_ALL=C keeps the
        // system's error text in the English wording compared below.
        full.stdoutPath = "/dev/full";
        const Outcome disk = runCalc(c.args, full);
        EXPECT_EQ(disk.status, 1);
        EXPECT_EQ(disk.err, "veltrane-calc: cannot write output: No space left on device\n");

        // Copied from the full-disk options to keep the same input and locale; the path is cleared
        // so that the closed pipe is the only output asked for.
        RunOptions pipe = full;
        pipe.stdoutPath.clear();
        pipe.stdoutClosedPipe = true;
        const Outcome killed = runCalc(c.args, pipe);
        // With the default action SIGPIPE ends the process inside the write, so there is a signal
        // to check instead of an exit status, and no chance to print a message.
        EXPECT_EQ(killed.signal, SIGPIPE);
        EXPECT_EQ(killed.err, "");

        // With the signal ignored the write fails with EPIPE instead. The program must then exit
        // with 1 by itself, but silently, unlike on the full disk.
        pipe.ignoreSigpipe = true;
        const Outcome quiet = runCalc(c.args, pipe);
        EXPECT_EQ(quiet.status, 1);
        EXPECT_EQ(quiet.err, "");
    }
}

// A 50 MB line between two good ones under a 256 MB address-space limit: the
// long line is reported and skipped, the good ones still answered. (The
// sanitizer's shadow memory cannot live under such a limit; there the
// outcome is checked without it.)
TEST(LineInput, AnEndlessLineIsSkippedInBoundedMemory)
{
    // The process id keeps test processes running at the same time from sharing the file.
    const fs::path file = fs::temp_directory_path() / ("veltrane-calc-long-" + std::to_string(::getpid()));
    {
        // The inner scope closes the stream, so everything is flushed to disk before the
        // calculator opens the file.
        std::ofstream f(file, std::ios::binary);
        f << kWorked << "\n";
        // Many short fields: a reader that splits the whole line first needs
        // far more than the limit.
        std::string block;
        // 2^19 fields of two bytes make a block of 1 MiB; written fifty times that is 52,428,800
        // bytes and 26,214,400 fields. Even 16 bytes of bookkeeping per field would come to 400
        // MiB, well over the 256 MiB limit.
        for (int i = 0; i < (1 << 19); ++i)
            block += "7 ";
        for (int i = 0; i < 50; ++i)
            f << block;
        f << "\n" << kWorked << "\n";
    }
    RunOptions o;
    o.inputFile = file;
    o.env = {"LC_ALL=C"};
    if (!kSanitized)
        o.addressSpace = rlim_t{256} << 20;
    const Outcome r = runCalc({}, o);
    fs::remove(file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kWorkedOutput + kWorkedOutput);
    // Comparing the whole text also proves that the long line gives one message, not one per chunk
    // read.
    EXPECT_EQ(r.err, "veltrane-calc: line 2: longer than 1024 bytes, more than fourteen values can need; skipped\n");
}

// The limit lies exactly at 1024 bytes, blanks included.
TEST(LineInput, LineLengthLimitEdge)
{
    // The length leaves out the line end: the 1024-byte line is sent with CR and LF, 1026 bytes in
    // all, and must still be taken.
    const struct {
        std::size_t length;
        bool taken;
    } cases[] = {{1023, true}, {1024, true}, {1025, false}, {5000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Trailing blanks lengthen the line without adding a field. The worked line must not be
        // longer than the smallest length here, 1023, or the unsigned subtraction would wrap.
        const std::string line = kWorked + std::string(c.length - kWorked.size(), ' ');
        const Outcome r = runCalc({}, line + "\r\n" + kWorked + "\n", {"LC_ALL=C"});
        // The second line is answered in either case, which shows that reading resumes right after
        // a skipped line.
        EXPECT_EQ(r.out, c.taken ? kWorkedOutput + kWorkedOutput : kWorkedOutput);
        EXPECT_EQ(r.status, c.taken ? 0 : 1);
        EXPECT_EQ(r.err.find("line 1: longer than 1024 bytes") != std::string::npos, !c.taken) << r.err;
    }
}

// LF, CR and CRLF each end one line (line numbers count them so); a
// byte-order mark is dropped at the start only.
TEST(LineInput, LineEndsAndByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    // Three fields instead of fourteen: a line sure to be refused, used to make the program say
    // which line number it has reached.
    const std::string bad = "35 19 22";
    const struct {
        const char* what;
        std::string input;
        int answers;
        const char* badLine; // the line named in the one message, or nullptr
    } cases[] = {
        {"LF", kWorked + "\n" + kWorked + "\n", 2, nullptr},
        {"CR alone", kWorked + "\r" + kWorked + "\r", 2, nullptr},
        {"CRLF", kWorked + "\r\n" + kWorked + "\r\n", 2, nullptr},
        {"no end on the last line", kWorked + "\n" + kWorked, 2, nullptr},
        {"CRLF counts one line", kWorked + "\r\n" + kWorked + "\r\n" + bad + "\r\n" + kWorked, 3, "line 3:"},
        {"CR counts one line", kWorked + "\r" + bad + "\r" + kWorked, 2, "line 2:"},
        {"CR CR is an empty line", kWorked + "\r\r" + bad + "\n", 1, "line 3:"},
        {"LF CR is two line ends", kWorked + "\n\r" + bad + "\n", 1, "line 3:"},
        {"mark at the start", bom + kWorked + "\n" + kWorked + "\n", 2, nullptr},
        {"mark alone on the first line", bom + "\n" + kWorked + "\n", 1, nullptr},
        {"mark later is a bad value", kWorked + "\n" + bom + kWorked + "\n", 1, "line 2:"},
        {"two marks: the second is a value", bom + bom + kWorked + "\n", 0, "line 1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = runCalc({}, c.input, {"LC_ALL=C"});
        std::string expected;
        for (int i = 0; i < c.answers; ++i)
            expected += kWorkedOutput;
        EXPECT_EQ(r.out, expected);
        if (c.badLine == nullptr) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
            EXPECT_EQ(r.err.rfind(std::string("veltrane-calc: ") + c.badLine, 0), 0u) << r.err;
        }
    }
}

// The exact message for each kind of bad line.
TEST(LineInput, MessageTexts)
{
    // The first ten fields, all valid; the cases append fields 11 to 14, so the fault lies in what
    // they add.
    const std::string head = "35 19 22 21 24 47 18 16 44 48 ";
    const std::string teeth = "; allowed: whole numbers of teeth from 5 to 80";
    const std::string e40(40, 'e');
    // Each é takes two bytes: 45 of them are 90 bytes, and the message must keep 40 characters, 80
    // bytes, before the ellipsis. Cutting at 40 bytes would show only 20.
    std::string accents;
    for (int i = 0; i < 45; ++i)
        accents += "\xC3\xA9"; // é
    std::string accents40;
    for (int i = 0; i < 40; ++i)
        accents40 += "\xC3\xA9";
    // Quoted text is cut after 40 characters, blanks included, which is why the thirteen-field
    // line stops just after "60.0 ". Too few fields name the first one missing, too many name the
    // first one left over. The NUL is added as a char because a string literal converted to
    // std::string would end there.
    const struct {
        const char* what;
        std::string line;
        std::string message;
    } cases[] = {
        {"one field", "bad",
         "line 1: 1 field instead of 14: \"bad\"; field 2 (innercrossover) is missing" + teeth},
        {"thirteen fields", head + "61.0 60.0 40000",
         "line 1: 13 fields instead of 14: \"35 19 22 21 24 47 18 16 44 48 61.0 60.0 …\"; field 14 "
         "(reardrive_button) is missing; allowed: whole percent from -25 to 25"},
        {"fifteen fields", head + "61.0 60.0 40000 5 9",
         "line 1: 15 fields instead of 14; \"9\" follows the last field (reardrive_button)"},
        {"forty characters are shown whole", e40 + " 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5",
         "line 1: field 1 (frontpulley) \"" + e40 + "\" is not a whole number" + teeth},
        {"forty-one are cut", e40 + "f 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5",
         "line 1: field 1 (frontpulley) \"" + e40 + "…\" is not a whole number" + teeth},
        {"characters, not bytes", accents + " 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5",
         "line 1: field 1 (frontpulley) \"" + accents40 + "…\" is not a whole number" + teeth},
        {"escape and NUL", std::string("3\x1b[2J") + '\0' + " 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5",
         "line 1: field 1 (frontpulley) \"3\\x1b[2J\\0\" is not a whole number" + teeth},
        {"delete, bad UTF-8, backslash and quote", "\x7f\xff\\\" 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5",
         "line 1: field 1 (frontpulley) \"\\x7f\\xff\\\\\\\"\" is not a whole number" + teeth},
        {"too many digits", "99999999999999999999999 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5",
         "line 1: field 1 (frontpulley) \"99999999999999999999999\" is out of range" + teeth},
        {"too many digits, negative", head + "61.0 60.0 40000 -99999999999999999999999",
         "line 1: field 14 (reardrive_button) \"-99999999999999999999999\" is out of range; allowed: whole percent "
         "from -25 to 25"},
        {"a tyre with too many digits", head + "61.0 1234567890123.0 40000 5",
         "line 1: field 12 (fronttiresize) \"1234567890123.0\" is out of range; allowed: millimetres from 30.0 to "
         "85.0, at most one decimal after a full stop"},
        {"a negative tyre", head + "-61.0 60.0 40000 5",
         "line 1: field 11 (reartiresize) \"-61.0\" is out of range; allowed: millimetres from 30.0 to 85.0, at most "
         "one decimal after a full stop"},
        {"a comma without a comma locale", head + "61,0 60.0 40000 5",
         "line 1: field 11 (reartiresize) \"61,0\" is not a number of millimetres; allowed: millimetres from 30.0 to "
         "85.0, at most one decimal after a full stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = runCalc({}, c.line + "\n", {"LC_ALL=C"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "veltrane-calc: " + c.message + "\n");
    }
}

// Each help text fits a terminal of 80 columns.
TEST(LineInput, HelpFitsEightyColumns)
{
    const Outcome r = runCalc({"--help"}, "");
    ASSERT_EQ(r.status, 0);
    // Stops an almost empty help text from passing the loop below unnoticed.
    ASSERT_GT(lines(r.out).size(), 20u);
    for (const std::string& line : lines(r.out)) {
        std::size_t columns = 0;
        // Counts the bytes that do not continue a UTF-8 character (10xxxxxx). For é, C3 counts and
        // A9 does not, giving one column. This holds as long as the help uses no double-width or
        // combining characters.
        for (const char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
}

} // namespace
