// One cell of the Engine tab's table edited, as the editor commits a typed
// value: the time until the table, the torque and power curves and the
// Shift tab's best shift hold the new table (all done before the edit
// returns), and until the events it left behind (the repaint of the shown
// tab) are processed, against a 60 Hz frame. The Engine tab is shown, as
// while typing; then the same with the Shift tab shown, for an edit made
// through the model while the racer watches the figures.
//
// The table is the .21 example (35 points) on the main window's first
// preset; the cell is the torque at the point below the best shift, set to
// two values in turn so that every edit moves the crossing. Figures are printed, median, 95th percentile and
// worst, with the thread's processor time beside the clock time on a
// loaded machine; a run whose best shift did not move is counted.
#include "app/startup.h"

#include "engine/examples.h"
#include "ui/workbench/enginechoice.h"
#include "ui/workbench/enginetable.h"
#include "ui/workbench/engineview.h"
#include "ui/workbench/shiftview.h"
#include "ui/workbench/workbenchwindow.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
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
    std::printf("%-44s median %7.3f ms  p95 %7.3f ms  worst %7.3f ms  (%zu runs; worst = %3.0f %% of a frame)\n", what,
                at(0.5) / 1000, at(0.95) / 1000, times.back() / 1000, times.size(),
                100.0 * times.back() / kFrameMicroseconds);
}

void waitExposed(QWidget& w)
{
    const auto start = Clock::now();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && microsecondsSince(start) < 5e6)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
}

// Counts paint events in one window, to process until a pass paints nothing.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : window_(window) {}
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            ++paints;
        return false;
    }

private:
    QWidget* window_;
};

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

template <class T>
T* viewOf(ui::workbench::WorkbenchWindow& w)
{
    for (ui::workbench::View* v : w.views())
        if (auto* t = qobject_cast<T*>(v))
            return t;
    std::fprintf(stderr, "no such view\n");
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(20, std::atoi(argv[1])) : 501;
    const int warmUp = 50;

    app::Application application(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", scratch.path().toLocal8Bit());

    app::prepareApplication();
    app::Windows windows = app::createWindows();
    TForm1& form = *windows.form1;
    form.show();
    waitExposed(form);
    form.Workbench1->trigger();
    ui::workbench::WorkbenchWindow& workbench = *form.workbench();
    waitExposed(workbench);
    auto* engineTab = viewOf<ui::workbench::EngineView>(workbench);
    auto* shiftTab = viewOf<ui::workbench::ShiftView>(workbench);
    if (!engineTab->choose(QStringLiteral(".21 example")))
        return 1;
    // bench_engine_edit [runs [points]]: a table of that many points on the
    // example's curve instead, to see how the edit grows with the table.
    if (argc > 2) {
        const long points = std::max(2L, std::atol(argv[2]));
        engine::EngineText t = engine::textOf(*engine::exampleEngine(".21 example"));
        t.name = "Example curve, " + std::to_string(points) + " points";
        t.points.clear();
        for (long i = 0; i < points; ++i) {
            const calc::Rational rpm = calc::Rational(engine::kExampleFirstRpm) +
                                       calc::Rational(engine::kExampleLastRpm - engine::kExampleFirstRpm) *
                                           calc::Rational(i, points - 1);
            t.points.push_back({calc::roundedText(rpm, 3),
                                calc::roundedText(engine::exampleTorque(calc::Rational(46, 100), rpm),
                                                  engine::kExampleDecimals)});
        }
        engineTab->showEngine(t, QStringLiteral("the benchmark"));
    }
    ui::workbench::EngineTableModel& model = *engineTab->model();
    // The point that begins the segment the best shift lies in: its torque
    // moves the crossing.
    if (!shiftTab->bestShiftRpm())
        return 1;
    int row = 0;
    const auto rpmOf = [&](int r) {
        engine::Decimal d;
        engine::parseDecimal(model.rows()[static_cast<std::size_t>(r)][0].toStdString(), d);
        return d.value;
    };
    while (row + 1 < model.rowCount() && rpmOf(row + 1) <= *shiftTab->bestShiftRpm())
        ++row;
    const QModelIndex cell = model.index(row, ui::workbench::EngineTableModel::valueColumn);
    const QString values[] = {model.rows()[static_cast<std::size_t>(row)][1],
                              model.rows()[static_cast<std::size_t>(row)][1] + QStringLiteral("1")};

    std::printf("platform %s, %d runs per tab after %d to warm up; %d points, the cell at %s rpm\n",
                qPrintable(QGuiApplication::platformName()), runs, warmUp, model.rowCount(),
                qPrintable(model.rows()[static_cast<std::size_t>(row)][0]));
    printLoad("at start");

    PaintCounter counter(&workbench);
    QApplication::instance()->installEventFilter(&counter);
    for (QWidget* shown : {static_cast<QWidget*>(engineTab), static_cast<QWidget*>(shiftTab)}) {
        workbench.tabs()->setCurrentWidget(shown);
        settle(counter);
        std::vector<double> updated, painted, cpu;
        int unmoved = 0, paints = 0;
        for (int i = -warmUp; i < runs; ++i) {
            const auto best = shiftTab->bestShiftRpm();
            const int paintsBefore = counter.paints;
            const double cpuStart = threadMicroseconds();
            const auto start = Clock::now();
            model.setData(cell, values[(i + warmUp) % 2]);
            const double views = microsecondsSince(start);
            settle(counter);
            const double all = microsecondsSince(start);
            const double cpuAll = threadMicroseconds() - cpuStart;
            if (i < 0)
                continue;
            unmoved += shiftTab->bestShiftRpm() == best ? 1 : 0;
            paints += counter.paints - paintsBefore;
            updated.push_back(views);
            painted.push_back(all);
            cpu.push_back(cpuAll);
        }
        const QString name = workbench.tabs()->tabText(workbench.tabs()->indexOf(shown)).remove(QLatin1Char('&'));
        std::printf("%s tab shown: %.1f paint events per edit; best shift left where it was: %d of %d\n",
                    qPrintable(name), double(paints) / runs, unmoved, runs);
        printTimes("  table, curves, Shift tab figures updated", updated);
        printTimes("  and its events processed, repainted", painted);
        printTimes("  the same, processor time of the thread", cpu);
    }
    printLoad("at end");
    return 0;
}
