// The garage window on a garage of 10,000 setups with 10 revisions each,
// built once in a throw-away data folder: opening the window (the file
// opened, every setup listed, the window shown and drawn), filtering by a
// typed letter, and loading a setup into the main window (its one
// recalculation and the repaint). Median and worst, against a 60 Hz frame.
// Arguments: the number of runs (default 101), and a data folder whose
// garage to use, built there when missing (default: a scratch folder).
#include "app/startup.h"

#include "bench/garagefixture.h"
#include "garage/store.h"
#include "ui/garage/garagewindow.h"
#include "ui/garage/setupmodels.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMicroseconds = 1e6 / 60.0;

// Wall time and this thread's processor time: on a machine that other
// programs keep busy the first grows with their load, the second does not.
struct Stamp {
    Clock::time_point wall = Clock::now();
    double cpu = cpuMicroseconds();

    static double cpuMicroseconds()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    }
};

struct Times {
    std::vector<double> wall, cpu;
    void add(const Stamp& start)
    {
        wall.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start.wall).count());
        cpu.push_back(Stamp::cpuMicroseconds() - start.cpu);
    }
};

void printTimes(const QString& what, Times times)
{
    for (auto* v : {&times.wall, &times.cpu})
        std::sort(v->begin(), v->end());
    const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    std::printf("%-52s median %6.2f ms (processor %6.2f ms), worst %6.2f ms, over %zu runs: median %5.1f %% of a "
                "60 Hz frame\n",
                qPrintable(what), median(times.wall) / 1000, median(times.cpu) / 1000, times.wall.back() / 1000,
                times.wall.size(), 100.0 * median(times.wall) / kFrameMicroseconds);
}

// Until the window is on the screen and every pending paint is done.
void drawn(QWidget& w)
{
    QElapsedTimer waited;
    waited.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

void type(QWidget* w, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;

    app::Application application(argc, argv);
    // Scratch working, configuration and data folders: nothing read or left behind.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", argc > 2 ? QByteArray(std::filesystem::absolute(argv[2]).c_str())
                                      : scratch.path().toLocal8Bit());
    const std::filesystem::path file = garage::Garage::defaultPath();
    if (!std::filesystem::exists(file)) {
        garage::Garage g(file);
        bench::fillGarage(g);
    }

    app::prepareApplication();
    app::Windows windows = app::createWindows();
    TForm1& form = *windows.form1;
    form.show();
    drawn(form);

    // The first opening from the menu, as a user meets it: the window made,
    // the file opened, every setup listed, shown and drawn.
    {
        const Stamp start;
        form.Garage1->trigger();
        drawn(*form.garage());
        Times once;
        once.add(start);
        printTimes(QStringLiteral("Tools, Garage: the very first opening, drawn"), once);
        if (form.garage()->model()->rowCount() != bench::kGarageSetups)
            return 1;
    }

    // The first opening in a session, again and again: each a new window on
    // the file, which reads every setup from it.
    {
        Times listed, shown;
        for (int i = -3; i < runs; ++i) {
            const Stamp start;
            auto window = std::make_unique<ui::garage::GarageWindow>(file);
            window->show();
            if (i >= 0)
                listed.add(start);
            drawn(*window);
            if (i >= 0)
                shown.add(start);
        }
        printTimes(QStringLiteral("First opening: 10,000 setups listed"), listed);
        printTimes(QStringLiteral("First opening: and drawn"), shown);
    }

    // Closed and opened again from the menu: listed again, from memory
    // unless the file changed.
    {
        Times shown;
        for (int i = -3; i < runs; ++i) {
            form.garage()->close();
            QApplication::processEvents();
            const Stamp start;
            form.Garage1->trigger();
            drawn(*form.garage());
            if (i >= 0)
                shown.add(start);
        }
        printTimes(QStringLiteral("Opening again: listed and drawn"), shown);
    }

    ui::garage::GarageWindow& window = *form.garage();
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("filter"));
    filter->setFocus();

    // A letter typed into the filter: into an empty one (every setup holds
    // "s", 2,000 hold "w"), and after one already typed.
    for (const QString& letters : {QStringLiteral("s"), QStringLiteral("w"), QStringLiteral("wi"), QStringLiteral("43")}) {
        Times typed, painted;
        for (int i = -3; i < runs; ++i) {
            filter->setText(letters.chopped(1));
            drawn(window);
            const Stamp start;
            type(filter, letters.back());
            if (i >= 0)
                typed.add(start);
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            if (i >= 0)
                painted.add(start);
        }
        const QString what = QStringLiteral("Filter \"%1\" typed after \"%2\" (%3 setups)")
                                 .arg(letters.back())
                                 .arg(letters.chopped(1))
                                 .arg(window.model()->rowCount());
        printTimes(what + QStringLiteral(", listed"), typed);
        printTimes(what + QStringLiteral(", and drawn"), painted);
    }

    // Load: two setups in turn, so every load changes the main window.
    filter->clear();
    drawn(window);
    {
        auto* load = window.findChild<QPushButton*>(QStringLiteral("load"));
        const std::int64_t a = window.model()->setups()[1234].id, b = window.model()->setups()[8765].id;
        int recalculations = 0;
        QObject::connect(&form, &TForm1::recalculated, [&] { ++recalculations; });
        Times loaded, painted;
        for (int i = -3; i < runs; ++i) {
            window.choose(i % 2 ? a : b);
            drawn(window);
            recalculations = 0;
            const Stamp start;
            load->click();
            if (i >= 0)
                loaded.add(start);
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            if (i >= 0)
                painted.add(start);
            if (recalculations != 1)
                return 1;
        }
        printTimes(QStringLiteral("Load: 14 inputs set, one recalculation"), loaded);
        printTimes(QStringLiteral("Load: and both windows drawn"), painted);
    }
    return 0;
}
