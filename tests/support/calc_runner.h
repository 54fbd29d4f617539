#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

// Under AddressSanitizer, which reserves more address space than any memory
// limit a test would set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Runs the built veltrane-calc as a user would: given arguments, standard
// input and environment, with the locale variables of the test's own
// environment dropped. The one way every suite starts it; free of Qt and of
// any test framework, so that a failure to start shows as status -1 with the
// reason in `err`.
struct Outcome {
    int status = -1;     // exit status, -1 when ended by a signal
    int signal = 0;      // the ending signal, 0 when it exited
    long maxRssKb = 0;   // the child's peak resident memory
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string input;                 // written to a file that becomes standard input
    std::string inputFile;             // or: this file as standard input
    std::vector<std::string> env;      // added variables ("LC_ALL=C")
    std::string stdoutPath;            // standard output to this path instead of a captured file
    bool stdoutClosedPipe = false;     // standard output a pipe whose reader is gone
    bool ignoreSigpipe = false;        // start with SIGPIPE ignored, as some parents do
    rlim_t addressSpace = RLIM_INFINITY;
    rlim_t fileSize = RLIM_INFINITY;   // RLIMIT_FSIZE, in bytes
    std::string workDir;               // the child's working directory, if set
    bool asNobody = false;             // run as "nobody" (the test must be root)
};

Outcome runCalc(const std::vector<std::string>& args, const RunOptions& options);
Outcome runCalc(const std::vector<std::string>& args, const std::string& input,
                const std::vector<std::string>& env = {});

std::string readFile(const std::string& path);
std::vector<std::string> lines(const std::string& text);
std::vector<std::string> split(const std::string& line, char separator);
