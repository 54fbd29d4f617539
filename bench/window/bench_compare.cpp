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
#include <string>
#include <vector>

#include "garage/setup.h"
#include "garage/store.h"
#include "ui/garage/comparewindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMicroseconds = 1e6 / 60.0;
constexpr int kSetups = 10000;
constexpr int kRevisions = 10;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-44s median %9.1f us, worst %9.1f us over %zu runs = %5.1f %% / %5.1f %% of a 60 Hz frame\n", what,
                median, times.back(), times.size(), 100.0 * median / kFrameMicroseconds,
                100.0 * times.back() / kFrameMicroseconds);
}

garage::Setup setupOf(int k, int revision)
{
    garage::Setup s;
    s.name = "Setup " + std::to_string(k);
    s.car = "Korvell T" + std::to_string(1 + k % 5);
    s.track = k % 2 ? "Hall 4" : "Outdoor ring";
    s.date = "2026-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10);
    s.notes = "revision " + std::to_string(revision);
    s.inputs = garage::defaultInputs();
    s.inputs[calc::indexOf(calc::Input::frontpulley)] = 20 + (k + revision) % 40;
    s.inputs[calc::indexOf(calc::Input::reartiresize)] = 550 + (k * 7 + revision) % 100;
    s.inputs[calc::indexOf(calc::Input::enginerpm)] = 30000 + 500 * ((k + revision) % 40);
    return s;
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
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    const auto built = Clock::now();
    garage::Garage store(scratch.filePath(QStringLiteral("garage.sqlite")).toStdString());
    for (int r = 1; r <= kRevisions; ++r) {
        std::vector<garage::Setup> batch;
        for (int k = 0; k < kSetups; ++k)
            batch.push_back(setupOf(k, r));
        store.importSetups(batch, garage::ImportMode::addRevision);
    }
    std::fprintf(stderr, "built %d setups x %d revisions in %.1f s\n", kSetups, kRevisions,
                 microsecondsSince(built) / 1e6);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < kSetups; k += kSetups / 64)
        ids.push_back(*store.find(setupOf(k, 1).name));

    calc::StoredInputs current = garage::defaultInputs();
    std::vector<double> opening;
    for (int i = 0; i < std::max(5, runs / 30); ++i) {
        const auto start = Clock::now();
        ui::garage::CompareWindow w(store, [&] { return current; });
        w.show();
        paintNow(w);
        opening.push_back(microsecondsSince(start));
    }

    ui::garage::CompareWindow window(store, [&] { return current; });
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    paintNow(window);

    std::vector<double> twoSaved, currentAgainstRevision, live;
    for (int i = 0; i < runs; ++i) {
        const std::int64_t a = ids[static_cast<std::size_t>(i) % ids.size()];
        const std::int64_t b = ids[static_cast<std::size_t>(i * 7 + 3) % ids.size()];
        auto start = Clock::now();
        window.setSides({a, std::nullopt}, {b, std::nullopt});
        paintNow(window);
        twoSaved.push_back(microsecondsSince(start));

        start = Clock::now();
        window.compareWith(b, 1 + i % kRevisions);
        paintNow(window);
        currentAgainstRevision.push_back(microsecondsSince(start));

        current[calc::indexOf(calc::Input::frontpulley)] = 20 + i % 40;
        start = Clock::now();
        window.currentSetupChanged();
        paintNow(window);
        live.push_back(microsecondsSince(start));
    }
    if (!window.status().contains(QLatin1String("rows differ")) && !window.status().endsWith(QLatin1String("same.")))
        std::fprintf(stderr, "unexpected status: %s\n", qPrintable(window.status()));

    report("opening the compare window (2 x 10,001 items)", opening);
    report("two saved setups, latest revisions", twoSaved);
    report("current setup against one revision", currentAgainstRevision);
    report("current setup changed, compared live", live);
    return 0;
}
