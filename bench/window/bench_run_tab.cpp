// The Run tab after a main-window change: the time until the run, its
// time-to-distance table, the best shift for the straight and both charts
// hold the new setup (all done before setSetup returns), and until the
// repaint it left behind is processed, against a 60 Hz frame. The ranking
// it starts runs on a thread of its own and is not waited for; the time it
// takes there is printed apart, with how often a change cancelled one.
//
// The .21 example on the first two presets in turn (each change moves every
// figure), the 1/10 starting set, 30 m from standstill. Figures are
// printed, median, 95th percentile and worst, with the thread's processor
// time beside the clock time on a loaded machine.
#include "calc/inputs.h"
#include "calc/presets.h"
#include "engine/examples.h"
#include "ui/workbench/enginechoice.h"
#include "ui/workbench/runview.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMicroseconds = 1e6 / 60.0;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double threadMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void printTimes(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, std::size_t(q * double(times.size())))]; };
    std::printf("%-44s median %7.3f ms  p95 %7.3f ms  worst %7.3f ms  (%zu runs; median = %3.0f %% of a frame)\n",
                what, at(0.5) / 1000, at(0.95) / 1000, times.back() / 1000, times.size(),
                100.0 * at(0.5) / kFrameMicroseconds);
}

void printLoad(const char* when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

calc::StoredInputs preset(int index)
{
    calc::StoredInputs s{};
    const calc::PresetRow& row = *calc::presetRow(index);
    for (int k = 0; k < calc::kPresetColumnCount; ++k)
        s[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] = row[static_cast<std::size_t>(k)];
    s[calc::indexOf(calc::Input::enginerpm)] = 38000;
    return s;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(20, std::atoi(argv[1])) : 201;
    const int warmUp = 20;
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", scratch.path().toLocal8Bit());

    ui::workbench::EngineChoice choice;
    choice.set(*engine::exampleEngine(".21 example"));
    ui::workbench::RunView view(&choice);
    view.resize(900, 1000);
    view.show();
    QApplication::processEvents();
    const calc::StoredInputs setups[] = {preset(0), preset(1)};

    std::printf("platform %s, %d changes after %d to warm up\n", qPrintable(QGuiApplication::platformName()), runs,
                warmUp);
    printLoad("at start");
    std::vector<double> updated, painted, cpu, ranked;
    for (int i = -warmUp; i < runs; ++i) {
        const double cpuStart = threadMicroseconds();
        const auto start = Clock::now();
        view.setSetup(setups[(i + warmUp) % 2]);
        const double done = microsecondsSince(start);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const double all = microsecondsSince(start);
        const double cpuAll = threadMicroseconds() - cpuStart;
        if (i < 0)
            continue;
        updated.push_back(done);
        painted.push_back(all);
        cpu.push_back(cpuAll);
    }
    // One ranking to its end, by the clock, for the figure of the thread.
    int shown = 0;
    QObject::connect(&view, &ui::workbench::RunView::rankingShown, [&] { ++shown; });
    const auto rankStart = Clock::now();
    view.setSetup(setups[0]);
    view.waitForRanking();
    ranked.push_back(microsecondsSince(rankStart));
    QApplication::sendPostedEvents();
    printTimes("run, table, best shift, both charts", updated);
    printTimes("  and its events processed, repainted", painted);
    printTimes("  the same, processor time of the thread", cpu);
    printTimes("ranking of 416 pairs on its thread (clock)", ranked);
    std::printf("rankings cancelled by the next change: %d, older results dropped: %d, shown: %lld\n",
                view.cancelledRankings(), view.staleRankings(), static_cast<long long>(shown));
    printLoad("at end");
    return 0;
}
