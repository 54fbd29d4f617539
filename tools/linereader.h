#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tools {

// Reads lines from a file descriptor in constant memory. LF, CR and CRLF
// each end a line; a UTF-8 byte-order mark at the very start is dropped. A
// line longer than the limit is not kept: it is reported as too long and
// read on to its end.
class LineReader {
public:
    enum class Status { Line, TooLong, End, Error };

    // beforeWait runs before every read that may block, so that output
    // meant for a waiting partner is flushed first.
    LineReader(int fd, std::size_t maxLine, std::function<void()> beforeWait = {});

    // The next line without its line end; valid until the next call.
    Status next(std::string_view& line);
    // The number of the line last returned (or reported too long), from 1.
    long lineNumber() const { return lineNumber_; }
    // The error number after Status::Error.
    int error() const { return error_; }

private:
    bool fill();

    int fd_;
    std::size_t maxLine_;
    std::function<void()> beforeWait_;
    std::string chunk_;
    std::size_t pos_ = 0, end_ = 0;
    std::string line_;
    long lineNumber_ = 0;
    int error_ = 0;
    bool started_ = false, eof_ = false, skipLf_ = false;
};

} // namespace tools
