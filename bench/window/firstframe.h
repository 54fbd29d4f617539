#pragma once

#include <QObject>

class QWidget;

// Prints "first-frame <nanoseconds on CLOCK_MONOTONIC>" once the window's
// first paint has been done, then ends the event loop. Only the measuring
// programs use it; the real program has no such hook.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool seen_ = false;
};
