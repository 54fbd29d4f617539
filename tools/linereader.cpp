/*
 * Splits a byte stream into lines with one fixed chunk and one line buffer. next() scans the bytes
 * between pos_ and end_, copies them to line_ and calls fill() when they run out, so a line may
 * span several reads. End of input and a read error both set eof_ for good; a last line without a
 * line end is still returned first, and the call after it gives End or Error.
 */
#include "linereader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools {

namespace {
constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
} // namespace

LineReader::LineReader(int fd, std::size_t maxLine, std::function<void()> beforeWait)
    : fd_(fd), maxLine_(maxLine), beforeWait_(std::move(beforeWait)), chunk_(kChunk, '\0')
{
    line_.reserve(maxLine_);
}

// Reads more bytes after end_ (the buffer is empty or holds only the start
// of a byte-order mark); false at the end of the input or on an error.
bool LineReader::fill()
{
    if (eof_)
        return false;
    if (pos_ == end_)
        pos_ = end_ = 0;
    if (beforeWait_)
        beforeWait_();
    for (;;) {
        const ssize_t n = ::read(fd_, chunk_.data() + end_, chunk_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error_ = errno;
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        return true;
    }
}

LineReader::Status LineReader::next(std::string_view& line)
{
    if (!started_) {
        started_ = true;
        // Reads on while the bytes so far could still begin the mark, since a pipe may deliver it
        // in pieces; an empty buffer counts as such a beginning.
        while (end_ - pos_ < kByteOrderMark.size() &&
               std::string_view(chunk_.data() + pos_, end_ - pos_) == kByteOrderMark.substr(0, end_ - pos_) && fill()) {
        }
        if (std::string_view(chunk_.data() + pos_, end_ - pos_).starts_with(kByteOrderMark))
            pos_ += kByteOrderMark.size();
    }

    line_.clear();
    bool tooLong = false, any = false;
    while (pos_ < end_ || fill()) {
        if (skipLf_) {
            // The LF of a CRLF whose CR ended the previous line.
            skipLf_ = false;
            if (chunk_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* begin = chunk_.data() + pos_;
        const char* stop = begin;
        const char* const limit = chunk_.data() + end_;
        while (stop < limit && *stop != '\n' && *stop != '\r')
            ++stop;
        const auto take = static_cast<std::size_t>(stop - begin);
        any = true;
        // A line of exactly maxLine_ bytes still fits. Past that the text is dropped, but scanning
        // goes on to the line end.
        if (!tooLong && line_.size() + take > maxLine_) {
            tooLong = true;
            line_.clear();
        }
        if (!tooLong)
            line_.append(begin, take);
        pos_ += take;
        if (pos_ < end_) {
            // The LF may arrive only with a later read, so it is remembered here instead of looked
            // for now.
            skipLf_ = chunk_[pos_] == '\r';
            ++pos_;
            break;
        }
    }
    if (!any)
        return error_ != 0 ? Status::Error : Status::End;
    ++lineNumber_;
    line = line_;
    return tooLong ? Status::TooLong : Status::Line;
}

} // namespace tools
