// The compare window on a garage of 10,000 setups with 10 revisions each:
// opening it (both lists of setups filled), comparing two saved setups, the
// current setup against one revision, and a change of the current setup
// followed live. Each time runs until the window's table holds the new rows
// and has repainted, against a 60 Hz frame. Median and worst.
//   bench_compare [runs]
#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "garage/compare.h"
#include "garage/setup.h"
#include "bench/garagefixture.h"
#include "garage/store.h"
#include "ui/garage/comparewindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMicroseconds = 1e6 / 60.0;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The program's processor time, all threads: on a busy machine the wall
// time holds the waits for a core too.
double cpuMicroseconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Wall and processor time of one step.
struct Timed {
    std::vector<double> wall, cpu;
    template <class F>
    void operator()(F&& step)
    {
        const double c = cpuMicroseconds();
        const auto start = Clock::now();
        step();
        wall.push_back(microsecondsSince(start));
        cpu.push_back(cpuMicroseconds() - c);
    }
};

void printFigures(const char* what, Timed t)
{
    std::sort(t.wall.begin(), t.wall.end());
    std::sort(t.cpu.begin(), t.cpu.end());
    const double median = t.wall[t.wall.size() / 2];
    std::printf("%-40s median %8.1f us, worst %8.1f us over %zu runs = %5.1f %% / %5.1f %% of a 60 Hz frame; "
                "processor time median %8.1f us, worst %8.1f us\n",
                what, median, t.wall.back(), t.wall.size(), 100.0 * median / kFrameMicroseconds,
                100.0 * t.wall.back() / kFrameMicroseconds, t.cpu[t.cpu.size() / 2], t.cpu.back());
}

// Runs the posted events, then paints the table at once, as the next frame would.
void paintNow(QWidget& w)
{
    QApplication::processEvents();
    w.repaint();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 301;
    QApplication app(argc, argv);
    // The style, palette and fonts the program runs with.
    app::prepareApplication();
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    garage::Garage store(scratch.filePath(QStringLiteral("garage.sqlite")).toStdString());
    bench::fillGarage(store);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < bench::kGarageSetups; k += bench::kGarageSetups / 64)
        ids.push_back(*store.find(bench::garageSetup(k, 1).name));

    calc::StoredInputs current = garage::defaultInputs();
    Timed opening;
    for (int i = 0; i < std::max(5, runs / 30); ++i) {
        std::unique_ptr<ui::garage::CompareWindow> w;
        opening([&] {
            w = std::make_unique<ui::garage::CompareWindow>(store, [&] { return current; });
            w->show();
            paintNow(*w);
        });
    }

    ui::garage::CompareWindow window(store, [&] { return current; });
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    paintNow(window);

    Timed twoSaved, currentAgainstRevision, live, comparing, painting;
    for (int i = 0; i < runs; ++i) {
        const std::int64_t a = ids[static_cast<std::size_t>(i) % ids.size()];
        const std::int64_t b = ids[static_cast<std::size_t>(i * 7 + 3) % ids.size()];
        twoSaved([&] {
            window.setSides({a, std::nullopt}, {b, std::nullopt});
            paintNow(window);
        });
        currentAgainstRevision([&] {
            window.compareWith(b, 1 + i % bench::kGarageRevisions);
            paintNow(window);
        });
        current[calc::indexOf(calc::Input::frontpulley)] = 20 + i % 40;
        live([&] {
            window.currentSetupChanged();
            paintNow(window);
        });
        // The parts: the comparison alone, and a repaint of what is shown.
        const calc::StoredInputs other = bench::garageSetup(i, 1).inputs;
        comparing([&] { garage::compare(current, other); });
        painting([&] { window.repaint(); });
    }
    if (!window.status().contains(QLatin1String("rows differ")) && !window.status().endsWith(QLatin1String("same.")))
        std::fprintf(stderr, "unexpected status: %s\n", qPrintable(window.status()));

    printFigures("opening the window (2 x 10,001 setups)", opening);
    printFigures("two saved setups, latest revisions", twoSaved);
    printFigures("current setup against one revision", currentAgainstRevision);
    printFigures("current setup changed, compared live", live);
    printFigures("  of which garage::compare", comparing);
    printFigures("  of which repainting the window", painting);
    return 0;
}
