// One main-window recalculation with the workbench open on each tab in turn:
// the time until every view holds the new setup (the views are updated
// before Recalculate returns), and until the window has repainted, against
// a 60 Hz frame. Median and worst.
#include "app/startup.h"

#include "calc/gearing.h"
#include "calc/solve.h"
#include "ui/controls/updown.h"
#include "ui/workbench/workbenchwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMicroseconds = 1e6 / 60.0;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void printTimes(const QString& what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-44s median %9.1f us, worst %9.1f us over %zu runs = %5.1f %% / %5.1f %% of a 60 Hz frame\n",
                qPrintable(what), median, times.back(), times.size(), 100.0 * median / kFrameMicroseconds,
                100.0 * times.back() / kFrameMicroseconds);
}

void waitExposed(QWidget& w)
{
    QElapsedTimer waited;
    waited.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 301;

    app::Application application(argc, argv);
    // Scratch working and configuration folders: nothing read or left behind.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());

    app::prepareApplication();
    app::Windows windows = app::createWindows();
    TForm1& form = *windows.form1;
    form.show();
    waitExposed(form);
    form.Workbench1->trigger();
    ui::workbench::WorkbenchWindow& workbench = *form.workbench();
    waitExposed(workbench);
    // The solver over four whole ranges, the gear table with all 416 pairs.
    for (const char* name : {"vary_frontpulley", "vary_innercrossover", "vary_mid_pulley_rear", "vary_pulley_rear"})
        workbench.findChild<QCheckBox*>(QLatin1String(name))->setChecked(true);

    // The arithmetic alone, for comparison: the 416-row gear table, and the
    // solve over four whole ranges.
    {
        const calc::DriveInputs in = calc::driveInputs(form.storedInputs());
        calc::TableRequest table;
        for (std::int32_t b = calc::kClutchBellRange.minimum; b <= calc::kClutchBellRange.maximum; ++b)
            table.clutchBells.push_back(b);
        for (std::int32_t s = calc::kSpurGearRange.minimum; s <= calc::kSpurGearRange.maximum; ++s)
            table.spurGears.push_back(s);
        table.rpm = 40000;
        calc::SolveRequest solve;
        for (const calc::Input p : {calc::Input::frontpulley, calc::Input::innercrossover, calc::Input::mid_pulley_rear,
                                    calc::Input::pulley_rear}) {
            calc::PulleyChoice c{p, {}};
            for (std::int32_t v = calc::kPulleyRange.minimum; v <= calc::kPulleyRange.maximum; ++v)
                c.values.push_back(v);
            solve.vary.push_back(std::move(c));
        }
        std::vector<double> tableTimes, solveTimes;
        for (int i = 0; i < runs; ++i) {
            auto start = Clock::now();
            const calc::Sheet sheet = calc::gearTable(in, table);
            tableTimes.push_back(microsecondsSince(start));
            start = Clock::now();
            const calc::SolveResult result = calc::solve(in, solve);
            solveTimes.push_back(microsecondsSince(start));
        }
        printTimes(QStringLiteral("calc::gearTable, 416 rows"), tableTimes);
        printTimes(QStringLiteral("calc::solve, four whole ranges"), solveTimes);
    }

    for (int tab = 0; tab < workbench.tabs()->count(); ++tab) {
        workbench.tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        std::vector<double> updated, painted;
        for (int i = -10; i < runs; ++i) {
            form.frontpulley->setPosition(i % 2 ? 36 : 35);
            const auto start = Clock::now();
            Recalculate();
            const double views = microsecondsSince(start);
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            if (i >= 0) {
                updated.push_back(views);
                painted.push_back(microsecondsSince(start));
            }
        }
        const QString name = workbench.tabs()->tabText(tab).remove(QLatin1Char('&'));
        printTimes(QStringLiteral("%1: every view updated").arg(name), updated);
        printTimes(QStringLiteral("%1: and repainted").arg(name), painted);
    }
    return 0;
}
