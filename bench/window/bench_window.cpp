// One Recalculate on the real main window, timed call by call: the median,
// and its share of a 60 Hz frame. Also the same with the repaint it causes.
#include "app/startup.h"

#include "ui/controls/updown.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void printTimes(const char* what, const std::vector<double>& times)
{
    const double m = median(times);
    std::printf("%-28s median %8.2f us over %zu runs = %6.3f %% of a 60 Hz frame (16.67 ms)\n", what, m,
                times.size(), 100.0 * m / kFrameMicroseconds);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2001;

    app::Application application(argc, argv);
    // A scratch working directory: no settings file is read or left behind.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;

    app::prepareApplication();
    app::Windows windows = app::createWindows();
    TForm1& form = *windows.form1;
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();

    // Each run moves the front pulley by one, as a click does, so every
    // run changes texts and the repaint has something to draw.
    std::vector<double> call, withPaint;
    call.reserve(runs);
    withPaint.reserve(runs);
    for (int i = -100; i < runs; ++i) {
        form.frontpulley->setPosition(i % 2 ? 36 : 35);
        const auto start = Clock::now();
        Recalculate();
        const double called = microsecondsSince(start);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const double painted = microsecondsSince(start);
        if (i >= 0) {
            call.push_back(called);
            withPaint.push_back(painted);
        }
    }
    printTimes("Recalculate", call);
    printTimes("Recalculate and repaint", withPaint);
    std::printf("goal: one Recalculate under 1 %% of a frame: %s\n",
                100.0 * median(call) / kFrameMicroseconds < 1.0 ? "met" : "NOT met");
    return 0;
}
