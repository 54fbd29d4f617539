// One main-window change with the workbench open on each tab in turn: the
// time until every view holds the new setup (they are updated before the
// change's handler returns), and until the events it left behind (layout,
// the repaint of the shown tab) are processed, against a 60 Hz frame.
//
// The change is the rear tyre, 61.0 mm and 61.1 mm in turn, set as the
// spin edit's arrows set it: it moves every view (the gear table's 416 rows,
// the shift and its chart, the wear rows and chart, the solve over four
// whole pulley ranges). Each tab is warmed up first, then timed many times;
// median, 95th percentile and worst are printed, with the recalculations,
// repaints and changed views counted per change so a figure cannot come
// from a change that did nothing. On a machine others load, the processor
// time the interface thread spends on a change is printed beside the clock
// time. A second argument sets the solver's row limit. Runs offscreen unless QT_QPA_PLATFORM
// says otherwise (xcb on Xvfb puts the X server's work in the figures).
#include "app/startup.h"

#include "calc/gearing.h"
#include "calc/solve.h"
#include "ui/controls/spinedit.h"
#include "ui/workbench/workbenchwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMicroseconds = 1e6 / 60.0;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The interface thread's own processor time: on a machine others load, the
// work a change costs, without the waits for a processor.
double threadMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void printTimes(const QString& what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, std::size_t(q * double(times.size())))]; };
    std::printf("%-40s median %7.2f ms  p95 %7.2f ms  worst %7.2f ms  (%zu runs; worst = %3.0f %% of a frame)\n",
                qPrintable(what), at(0.5) / 1000, at(0.95) / 1000, times.back() / 1000, times.size(),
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

// Counts the paint events of one window's widgets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : window_(window) {}
    int paints = 0;
    std::map<QString, int> byClass;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            ++paints;
            ++byClass[QLatin1String(watched->metaObject()->className())];
        }
        return false;
    }

private:
    QWidget* window_;
};

// What a view shows, in words: its labels and the first rows of its
// tables, enough to tell one setup's answer from another's.
QString shownBy(const QWidget* view)
{
    QString shown;
    for (const QLabel* label : view->findChildren<QLabel*>())
        shown += label->text() + QLatin1Char('\n');
    for (const QAbstractItemView* table : view->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = table->model();
        for (int r = 0; model && r < std::min(3, model->rowCount()); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                shown += model->index(r, c).data().toString() + QLatin1Char('\t');
    }
    return shown;
}

// Processes what the change left behind until a pass paints nothing more.
void settle(const PaintCounter& counter)
{
    int before = -1;
    while (counter.paints != before) {
        before = counter.paints;
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

void printLoad(const char* when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(20, std::atoi(argv[1])) : 501;
    const int warmUp = 50;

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
    // bench_workbench [runs [rows]]: the solver's row limit, its default unless given.
    if (argc > 2)
        workbench.findChild<QSpinBox*>(QStringLiteral("limit"))->setValue(std::atoi(argv[2]));
    std::printf("solver rows at most: %d\n", workbench.findChild<QSpinBox*>(QStringLiteral("limit"))->value());
    std::printf("platform %s, %d runs per tab after %d to warm up\n", qPrintable(QGuiApplication::platformName()),
                runs, warmUp);
    printLoad("at start");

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
        for (int i = -warmUp; i < runs; ++i) {
            auto start = Clock::now();
            const calc::Sheet sheet = calc::gearTable(in, table);
            const double t = microsecondsSince(start);
            start = Clock::now();
            const calc::SolveResult result = calc::solve(in, solve);
            if (i >= 0) {
                tableTimes.push_back(t);
                solveTimes.push_back(microsecondsSince(start));
            }
        }
        printTimes(QStringLiteral("calc::gearTable, 416 rows"), tableTimes);
        printTimes(QStringLiteral("calc::solve, four whole ranges"), solveTimes);
    }

    PaintCounter counter(&workbench);
    QApplication::instance()->installEventFilter(&counter);
    int recalculations = 0;
    QObject::connect(&form, &TForm1::recalculated, [&recalculations] { ++recalculations; });
    ui::SpinEdit& tyre = *form.reartiresize;
    const int tyreUnits = tyre.units();

    for (int tab = 0; tab < workbench.tabs()->count(); ++tab) {
        workbench.tabs()->setCurrentIndex(tab);
        settle(counter);
        std::vector<double> updated, painted, cpu;
        int paints = 0, unchangedViews = 0;
        std::vector<QString> before;
        for (const auto* view : workbench.views())
            before.push_back(shownBy(view));
        recalculations = 0;
        for (int i = -warmUp; i < runs; ++i) {
            const int paintsBefore = counter.paints;
            const double cpuStart = threadMicroseconds();
            const auto start = Clock::now();
            tyre.setUnits(tyre.units() == tyreUnits ? tyreUnits + 1 : tyreUnits);
            const double views = microsecondsSince(start);
            settle(counter);
            const double all = microsecondsSince(start);
            const double cpuAll = threadMicroseconds() - cpuStart;
            // Outside the timing: did every view take the new setup?
            for (std::size_t v = 0; v < workbench.views().size(); ++v) {
                QString now = shownBy(workbench.views()[v]);
                // The Engine tab shows an engine, not the setup.
                const bool follows = workbench.views()[v]->objectName() != QLatin1String("Engine");
                unchangedViews += i >= 0 && follows && now == before[v] ? 1 : 0;
                before[v] = std::move(now);
            }
            if (i < 0)
                continue;
            updated.push_back(views);
            painted.push_back(all);
            cpu.push_back(cpuAll);
            paints += counter.paints - paintsBefore;
        }
        const QString name = workbench.tabs()->tabText(tab).remove(QLatin1Char('&'));
        std::printf("%s tab: %.2f recalculations, %.1f paint events per change; views left unchanged: %d of %zu\n",
                    qPrintable(name), double(recalculations) / (runs + warmUp), double(paints) / runs,
                    unchangedViews, std::size_t(runs) * (workbench.views().size() - 1));
        if (qEnvironmentVariableIsSet("BENCH_PAINTS")) {
            for (const auto& [cls, n] : counter.byClass)
                std::printf("    %-40s %.2f\n", qPrintable(cls), double(n) / (runs + warmUp));
        }
        counter.byClass.clear();
        printTimes(QStringLiteral("  every view updated"), updated);
        printTimes(QStringLiteral("  and its events processed, repainted"), painted);
        printTimes(QStringLiteral("  the same, processor time of the thread"), cpu);
    }
    tyre.setUnits(tyreUnits);
    printLoad("at end");
    return 0;
}
