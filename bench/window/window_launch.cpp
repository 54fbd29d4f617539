// Starts programs that print "first-frame <CLOCK_MONOTONIC ns>" when their
// window is first drawn, many times each and interleaved, each in a fresh
// empty working directory. Prints the median time from the fork to that
// frame, the median processor time (user and system, the whole run, which
// ends at that frame) and the median peak memory (max RSS), and each
// program's ratios against the first one named. The processor time is what
// a busy machine disturbs least.
//
//   window_launch [--runs N] baseline program...
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample {
    double startupMs;
    double cpuMs;
    double maxRssKiB;
};

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// One start of `program`; false when it never showed a frame.
bool runOnce(const char* program, Sample& sample)
{
    char dir[] = "/tmp/veltrane-launch.XXXXXX";
    if (!mkdtemp(dir))
        return false;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;

    const long long start = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, STDERR_FILENO);
        if (chdir(dir) != 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }

    std::string text;
    long long frame = -1;
    const long long deadline = start + 30LL * 1000000000LL;
    while (frame < 0 && nowNs() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        const std::size_t at = text.find("first-frame ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            frame = std::atoll(text.c_str() + at + 12);
    }
    if (frame < 0)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    close(out[0]);
    // The program ran in an empty directory and writes nothing there.
    rmdir(dir);
    if (frame < 0)
        return false;
    sample.startupMs = (frame - start) / 1e6;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    sample.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    sample.maxRssKiB = static_cast<double>(usage.ru_maxrss);
    return true;
}

const char* baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 10;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (char* path = realpath(argv[i], nullptr))
            programs.push_back(path); // the child starts in another directory
        else {
            std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(errno));
            return 2;
        }
    }
    if (programs.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] baseline program...\n", argv[0]);
        return 2;
    }

    std::vector<std::vector<double>> startup(programs.size()), cpu(programs.size()), memory(programs.size());
    // One start of each first, not counted: it fills the file-system cache
    // for all of them alike.
    for (const char* program : programs) {
        Sample ignored{};
        if (!runOnce(program, ignored)) {
            std::fprintf(stderr, "%s showed no frame\n", program);
            return 1;
        }
    }
    for (int r = 0; r < runs; ++r) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Sample s{};
            if (!runOnce(programs[p], s)) {
                std::fprintf(stderr, "%s showed no frame\n", programs[p]);
                return 1;
            }
            startup[p].push_back(s.startupMs);
            cpu[p].push_back(s.cpuMs);
            memory[p].push_back(s.maxRssKiB);
        }
    }

    std::printf("%d runs of each, interleaved; medians\n", runs);
    std::printf("%-24s %22s %16s %22s\n", "program", "start to first frame", "processor time",
                "peak memory (max RSS)");
    for (std::size_t p = 0; p < programs.size(); ++p)
        std::printf("%-24s %19.1f ms %13.1f ms %18.1f MiB\n", baseName(programs[p]), median(startup[p]),
                    median(cpu[p]), median(memory[p]) / 1024.0);
    // Start-up: at most 1.15 times the baseline; peak memory: 1.2 times.
    constexpr double kStartGoal = 1.15;
    constexpr double kMemoryGoal = 1.2;
    const double baseStart = median(startup[0]);
    const double baseCpu = median(cpu[0]);
    const double baseMemory = median(memory[0]);
    for (std::size_t p = 1; p < programs.size(); ++p) {
        const double t = median(startup[p]) / baseStart;
        const double c = median(cpu[p]) / baseCpu;
        const double m = median(memory[p]) / baseMemory;
        std::printf("%-24s %19.3f    %13.3f    %18.3f      (goals: at most %.2f and %.2f: %s, %s)\n",
                    (std::string(baseName(programs[p])) + " ratio").c_str(), t, c, m, kStartGoal, kMemoryGoal,
                    t <= kStartGoal ? "met" : "NOT met", m <= kMemoryGoal ? "met" : "NOT met");
    }
    return 0;
}
