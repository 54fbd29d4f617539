#include "arrowbutton.h"

#include "shades.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace ui {

namespace {

class EventLoopRepeatTimer final : public RepeatTimer {
public:
    EventLoopRepeatTimer()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (timeout)
                timeout();
        });
    }
    void start(int milliseconds) override { timer_.start(milliseconds); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

ArrowButton::RepeatTimerFactory& repeatTimerFactory()
{
    static ArrowButton::RepeatTimerFactory factory;
    return factory;
}

} // namespace

void ArrowButton::setRepeatTimerFactory(RepeatTimerFactory factory)
{
    repeatTimerFactory() = std::move(factory);
}

ArrowButton::ArrowButton(Direction direction, QWidget* parent)
    : QAbstractButton(parent),
      direction_(direction),
      repeatTimer_(repeatTimerFactory() ? repeatTimerFactory()() : std::make_unique<EventLoopRepeatTimer>())
{
    setFocusPolicy(Qt::NoFocus);
    // The repeat is this button's own, so that its timer can be handed in;
    // it keeps the delays and the signals of the button's built-in one:
    // pressed() starts the first delay, each repeat while down sends
    // released(), clicked() and pressed(), and any release stops it.
    setAutoRepeat(false);
    applyRepeatTiming();
    repeatTimer_->timeout = [this] { repeat(); };
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (!repeating_)
            repeatTimer_->start(autoRepeatDelay());
    });
    connect(this, &QAbstractButton::released, this, [this] {
        if (!repeating_)
            repeatTimer_->stop();
    });
}

ArrowButton::~ArrowButton() = default;

void ArrowButton::repeat()
{
    if (!isDown())
        return;
    repeatTimer_->start(autoRepeatInterval());
    QPointer<ArrowButton> guard(this);
    repeating_ = true;
    emit released();
    if (guard)
        emit clicked(false);
    if (guard)
        emit pressed();
    if (guard)
        repeating_ = false;
}

QSize ArrowButton::sizeHint() const
{
    return {15, 9};
}

void ArrowButton::applyRepeatTiming()
{
    // The same first delay and rate as a held spin-box arrow of this style,
    // kept in the button's own repeat properties.
    setAutoRepeatDelay(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, this));
    setAutoRepeatInterval(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, this));
}

void ArrowButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        applyRepeatTiming();
    QAbstractButton::changeEvent(event);
}

void ArrowButton::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void ArrowButton::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void ArrowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const bool down = isDown();
    drawWinButton(p, rect(), pal, down, &pal.brush(QPalette::Button));

    // Inside the two-pixel bevel; a pressed button shifts its face.
    QRect face = rect().adjusted(2, 2, -2, -2);
    if (down)
        face.translate(1, 1);
    // The arrow's size follows the width only, so both halves of a pair show
    // the same arrow even when their heights differ by a pixel.
    const int rows = std::min(std::clamp((face.width() + 1) / 4, 2, 4), face.height());
    if (rows < 1)
        return;
    const int width = 2 * rows - 1;
    const int left = face.left() + (face.width() - width + 1) / 2;
    const int top = face.top() + (face.height() - rows + 1) / 2;
    const QColor colour = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // Pixel rows rather than a polygon: crisp at a few pixels' size.
    for (int i = 0; i < rows; ++i) {
        const int y = direction_ == Direction::Up ? top + i : top + rows - 1 - i;
        p.fillRect(left + rows - 1 - i, y, 2 * i + 1, 1, colour);
    }
}

} // namespace ui
