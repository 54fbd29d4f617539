/*
 * Collects text in a buffer and hands it to a file descriptor, remembering the first failure in
 * error_. Text enters through write and leaves through flush or close, both of which use writeAll;
 * once error_ is set, nothing more is sent. finishStandardOutput has to come last, because it
 * closes the one shared writer and turns the kept error into the exit status.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools {

Output::Output(int fd, std::size_t bufferSize) : fd_(fd), bufferSize_(bufferSize)
{
    buffer_.reserve(bufferSize_);
}

Output::~Output()
{
    close();
}

bool Output::writeAll(const char* data, std::size_t size)
{
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            // An interrupted call leaves error_ at 0, so the loop tries again with the same bytes;
            // another error number ends it.
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        // Without progress the loop would not end, so a write of zero bytes counts as an I/O
        // error.
        if (n == 0) {
            error_ = EIO;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return error_ == 0;
}

void Output::write(std::string_view text)
{
    if (error_ != 0 || closed_)
        return;
    // With 65536 bytes of room, 65000 buffered and 1000 new ones do not fit, so the older text
    // goes out first to keep the order. A text as large as the whole buffer then skips it.
    if (buffer_.size() + text.size() > bufferSize_) {
        flush();
        if (text.size() >= bufferSize_) {
            writeAll(text.data(), text.size());
            return;
        }
    }
    buffer_.append(text);
}

bool Output::flush()
{
    if (error_ == 0 && !buffer_.empty())
        writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return error_ == 0;
}

bool Output::close()
{
    if (closed_)
        return error_ == 0;
    flush();
    closed_ = true;
    // A file system may report a failed write only now (NFS, a full quota).
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR)
        error_ = errno;
    return error_ == 0;
}

Output& standardOutput()
{
    static Output out(STDOUT_FILENO);
    return out;
}

void printError(std::string_view message, std::string_view who)
{
    std::string line(who);
    line += ": ";
    line += message;
    line += '\n';
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere left to say it
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

int printDocument(const report::Document& doc, report::Format format)
{
    report::writeDocument(standardOutput(), doc, format);
    // The table stays plain CSV; what is worth noting goes beside it.
    if (format == report::Format::csv)
        for (const auto& n : doc.notes)
            printError(n, "veltrane-calc " + doc.command + ": note");
    return finishStandardOutput(0);
}

int finishStandardOutput(int status)
{
    Output& out = standardOutput();
    if (out.close())
        return status;
    if (out.error() != EPIPE)
        printError(std::string("cannot write output: ") + std::strerror(out.error()));
    return 1;
}

} // namespace tools
