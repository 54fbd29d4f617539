/*
 * Each run gets a directory of its own, where standard input, output and error are plain files
 * unless the options name other paths or a closed pipe. The parent prepares everything first:
 * files, environment, argument vector and pipe. The forked child then only attaches descriptors,
 * applies limits and identity, and calls execve. The parent waits, turns the wait status into an
 * Outcome, reads the captured files back and deletes the directory.
 */
#include "calc_runner.h"

#include "unprivileged.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
    // the same as an empty file.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

Outcome runCalc(const std::vector<std::string>& args, const RunOptions& o)
{
    // As nobody, a copy nobody can reach, made once for the whole run.
    static std::unique_ptr<unprivileged::ReachableCopy> reachable;
    if (o.asNobody && !reachable)
        reachable = std::make_unique<unprivileged::ReachableCopy>(VELTRANE_CALC_BINARY);
    if (o.asNobody && !reachable->problem().empty()) {
        Outcome failed;
        failed.err = reachable->problem();
        return failed;
    }
    // The process id keeps parallel test programs apart, and the counter keeps the runs within one
    // program apart.
    static int serial = 0;
    const fs::path dir =
        fs::temp_directory_path() / ("veltrane-calc-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(dir);
    const fs::path in = o.inputFile.empty() ? dir / "in" : fs::path(o.inputFile);
    const fs::path out = o.stdoutPath.empty() ? dir / "out" : fs::path(o.stdoutPath);
    const fs::path err = dir / "err";
    // The temporary stream is destroyed at the end of the statement, so the input is flushed to
    // disk before the fork. Empty input still creates the file, and the child then reads end of
    // file at once.
    if (o.inputFile.empty())
        std::ofstream(in, std::ios::binary) << o.input;

    const bool newLsan = o.asNobody && !reachable->lsanOptions().empty();

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var = *e;
        // rfind with position 0 is a prefix test. "LC_" covers the whole family, while "LANG="
        // with its equals sign does not match LANGUAGE, which therefore has its own test.
        if (var.rfind("LC_", 0) != 0 && var.rfind("LANG=", 0) != 0 && var.rfind("LANGUAGE=", 0) != 0 &&
            !(newLsan && var.rfind("LSAN_OPTIONS=", 0) == 0))
            envStrings.push_back(var);
    }
    if (newLsan)
        envStrings.push_back("LSAN_OPTIONS=" + reachable->lsanOptions());
    envStrings.insert(envStrings.end(), o.env.begin(), o.env.end());
    // These pointers refer into envStrings, which must not change from here until the fork; the
    // same holds for argv and argStrings.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    const unprivileged::User nobody = unprivileged::nobody();
    std::vector<std::string> argStrings{o.asNobody ? reachable->program().string() : VELTRANE_CALC_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (o.stdoutClosedPipe && pipe(pipeFds) != 0) {
        Outcome failed;
        failed.err = std::string("pipe: ") + std::strerror(errno);
        return failed;
    }
    // The reader is gone before the child exists, so that no write of a fast
    // child can land in the pipe.
    if (o.stdoutClosedPipe)
        close(pipeFds[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = o.stdoutClosedPipe ? pipeFds[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
            _exit(126);
        // An ignored signal stays ignored across execve, so the default is set explicitly in case
        // the test process itself ignores SIGPIPE.
        signal(SIGPIPE, o.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        const rlimit limit{o.addressSpace, o.addressSpace};
        if (o.addressSpace != RLIM_INFINITY && setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
        const rlimit fileLimit{o.fileSize, o.fileSize};
        if (o.fileSize != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &fileLimit) != 0)
            _exit(126);
        if (!o.workDir.empty() && chdir(o.workDir.c_str()) != 0)
            _exit(126);
        if (o.asNobody && !unprivileged::become(nobody))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (o.stdoutClosedPipe)
        close(pipeFds[1]);
    Outcome run;
    if (pid < 0) {
        run.err = std::string("fork: ") + std::strerror(errno);
        return run;
    }
    int wstatus = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so the peak memory is not mixed with that of
    // earlier runs.
    wait4(pid, &wstatus, 0, &usage);
    // An exit with 3 gives status 3 and signal 0; an end by SIGKILL gives status -1 and signal 9.
    // Status 126 can also mean that the child's setup failed, and 127 that execve did.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    run.maxRssKb = usage.ru_maxrss;
    if (o.stdoutPath.empty() && !o.stdoutClosedPipe)
        run.out = readFile(out);
    run.err = readFile(err);
    fs::remove_all(dir);
    return run;
}

Outcome runCalc(const std::vector<std::string>& args, const std::string& input, const std::vector<std::string>& env)
{
    RunOptions o;
    o.input = input;
    o.env = env;
    return runCalc(args, o);
}

// A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b", and empty text gives an
// empty list.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        result.push_back(line);
    return result;
}

// Empty columns inside the line are kept but one at the end is not: "a,,b," split at ',' gives
// "a", "" and "b".
std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> result;
    std::istringstream s(line);
    for (std::string col; std::getline(s, col, separator);)
        result.push_back(col);
    return result;
}
