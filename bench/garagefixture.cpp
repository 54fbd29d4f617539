/*
 * Builds repeatable benchmark data and times child processes. Each setup is computed from its
 * number and revision alone, so the same setup can be made again later, for instance to look it up
 * by name. Filling a garage saves one batch per revision; timing a program is independent of both.
 */
#include "garagefixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

namespace {
const char* const kCars[] = {"Korvell T1", "Korvell T2", "Korvell T3", "Korvell T4", "Korvell T5"};
const char* const kTracks[] = {"Hall 4", "Outdoor ring", "Club carpet", "Winter hall", "Street circuit"};
} // namespace

garage::Setup garageSetup(int k, int revision)
{
    garage::Setup s;
    // The car changes with every k and the track with every fifth, so 25 setups in a row cover
    // each pair once: k = 7 gives Korvell T3 on Outdoor ring.
    s.name = "Setup " + std::to_string(k) + " " + kTracks[(k / 5) % 5];
    s.car = kCars[k % 5];
    s.track = kTracks[(k / 5) % 5];
    // Month 1 to 9 and day 10 to 19 keep the date valid and its width fixed: k = 10 gives
    // 2026-02-10.
    s.date = "2026-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10);
    s.surface = k % 2 ? "carpet" : "asphalt";
    s.temperatureTenths = 150 + k % 100;
    s.notes = "revision " + std::to_string(revision) + ": rear a little softer, watch the front tyre wear";
    s.inputs = garage::defaultInputs();
    // Stays within 20 to 59 and differs between successive revisions: k = 39 gives 20 in revision
    // 1, 21 in revision 2.
    s.inputs[calc::indexOf(calc::Input::frontpulley)] = 20 + (k + revision) % 40;
    s.inputs[calc::indexOf(calc::Input::reartiresize)] = 550 + (k * 7 + revision) % 100;
    s.inputs[calc::indexOf(calc::Input::enginerpm)] = 30000 + 500 * ((k + revision) % 40);
    return s;
}

void fillGarage(garage::Garage& g)
{
    const auto start = std::chrono::steady_clock::now();
    for (int r = 1; r <= kGarageRevisions; ++r) {
        std::vector<garage::Setup> batch;
        batch.reserve(kGarageSetups);
        for (int k = 0; k < kGarageSetups; ++k)
            batch.push_back(garageSetup(k, r));
        g.importSetups(batch, garage::ImportMode::addRevision);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "built %d setups x %d revisions in %.1f s\n", kGarageSetups, kGarageRevisions, seconds);
}

double timedRun(std::vector<std::string> args)
{
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // Waits only if the spawn returned 0; a non-zero exit or death by signal counts as failure.
    const bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return ok ? seconds : -1;
}

} // namespace bench
