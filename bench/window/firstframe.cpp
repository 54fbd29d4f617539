#include "firstframe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

FirstFrameProbe::FirstFrameProbe(QWidget* window) : window_(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == window_) {
        seen_ = true;
        // Queued, so it runs once the whole first paint pass, children
        // included, has been drawn and flushed.
        QMetaObject::invokeMethod(
            this,
            [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                // Ends the event loop without a quit request, which the
                // program would answer as the session's Die, with a save.
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    }
    return false;
}
