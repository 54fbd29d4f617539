#pragma once

#include <string>
#include <string_view>

#include "report/document.h"

namespace tools {

// A buffered writer to a file descriptor that checks every write and the
// final close. After the first failure it writes nothing more and keeps the
// error number, so the caller can stop and report once.
class Output final : public report::Sink {
public:
    explicit Output(int fd, std::size_t bufferSize = 1 << 16);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() override;

    void write(std::string_view text) override;
    // Writes out what is buffered; false once anything failed.
    bool flush();
    // Flushes and closes the descriptor; false once anything failed.
    bool close();

    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    bool writeAll(const char* data, std::size_t size);

    int fd_;
    std::size_t bufferSize_;
    std::string buffer_;
    int error_ = 0;
    bool closed_ = false;
};

// The standard output of the program.
Output& standardOutput();

// Closes standard output; on failure prints "veltrane-calc: cannot write
// output: REASON" (nothing for a closed pipe, whose reader is gone) and
// returns 1, else returns status.
int finishStandardOutput(int status);

// Prints "veltrane-calc: MESSAGE" (or "WHO: MESSAGE") and a line end on
// standard error.
void printError(std::string_view message, std::string_view who = "veltrane-calc");

// Prints a command's document on standard output (notes beside CSV on
// standard error, "veltrane-calc COMMAND: note: ...") and finishes standard
// output; returns the exit status.
int printDocument(const report::Document& doc, report::Format format);

} // namespace tools
