// Runs a test program as "nobody" when started as root (as CI is): root
// writes through permission bits, so a read-only file would prove nothing.
// As any other user it runs the program directly. The program runs from a
// copy nobody can reach, with a home, a temporary and a runtime folder of
// nobody's own; its exit status is this one's (128 and the signal when a
// signal ended it).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "unprivileged.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    if (!unprivileged::isRoot()) {
        ::execv(argv[1], argv + 1);
        std::perror(argv[1]);
        return 127;
    }
    const unprivileged::ReachableCopy copy(argv[1]);
    if (!copy.problem().empty()) {
        std::fprintf(stderr, "%s\n", copy.problem().c_str());
        return 1;
    }
    const unprivileged::User nobody = unprivileged::nobody();
    const fs::path work = copy.program().parent_path();
    for (const char* name : {"home", "tmp", "run"}) {
        const fs::path folder = work / name;
        if (::mkdir(folder.c_str(), std::string_view(name) == "run" ? 0700 : 0755) != 0 ||
            ::chown(folder.c_str(), nobody.uid, nobody.gid) != 0) {
            std::perror(folder.c_str());
            return 1;
        }
    }

    const std::vector<std::string> replaced = {
        "HOME=" + (work / "home").string(),
        "TMPDIR=" + (work / "tmp").string(),
        "XDG_RUNTIME_DIR=" + (work / "run").string(),
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view var = *e;
        const bool dropped = var.rfind("HOME=", 0) == 0 || var.rfind("TMPDIR=", 0) == 0 ||
                             var.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                             (!copy.lsanOptions().empty() && var.rfind("LSAN_OPTIONS=", 0) == 0);
        if (!dropped)
            env.emplace_back(var);
    }
    env.insert(env.end(), replaced.begin(), replaced.end());
    if (!copy.lsanOptions().empty())
        env.push_back("LSAN_OPTIONS=" + copy.lsanOptions());
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string program = copy.program().string();
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        if (::chdir(work.c_str()) != 0 || !unprivileged::become(nobody))
            ::_exit(126);
        ::execve(program.c_str(), args.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return 1;
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
