#include "updown.h"

#include "arrowbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      up_(new ArrowButton(ArrowButton::Direction::Up, this)),
      down_(new ArrowButton(ArrowButton::Direction::Down, this))
{
    setFocusPolicy(Qt::NoFocus);
    // Step on the press and on each repeat, as a native arrow does; the
    // release adds nothing.
    connect(up_, &QAbstractButton::pressed, this, [this] { step(+1); });
    connect(down_, &QAbstractButton::pressed, this, [this] { step(-1); });
    // The buttons follow the control's name so a test or a tool can find them.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        up_->setObjectName(name + QStringLiteral("_up"));
        down_->setObjectName(name + QStringLiteral("_down"));
    });
    layoutButtons();
}

void UpDown::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDown::setPosition(int value)
{
    position_ = std::clamp(value, minimum_, maximum_);
}

QAbstractButton* UpDown::upButton() const
{
    return up_;
}

QAbstractButton* UpDown::downButton() const
{
    return down_;
}

QSize UpDown::sizeHint() const
{
    return {17, 17};
}

void UpDown::step(int delta)
{
    const long long next = std::clamp<long long>(static_cast<long long>(position_) + delta, minimum_, maximum_);
    if (next == position_)
        return;
    position_ = static_cast<int>(next);
    emit clicked();
}

void UpDown::layoutButtons()
{
    const int upHeight = height() / 2;
    up_->setGeometry(0, 0, width(), upHeight);
    down_->setGeometry(0, upHeight, width(), height() - upHeight);
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    layoutButtons();
    QWidget::resizeEvent(event);
}

void UpDown::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void UpDown::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void UpDown::mousePressEvent(QMouseEvent* event)
{
    forwardMouseToPart(this, event, forwarding_);
}

void UpDown::mouseReleaseEvent(QMouseEvent* event)
{
    forwardMouseToPart(this, event, forwarding_);
}

void UpDown::mouseDoubleClickEvent(QMouseEvent* event)
{
    forwardMouseToPart(this, event, forwarding_);
}

void UpDown::mouseMoveEvent(QMouseEvent* event)
{
    forwardMouseToPart(this, event, forwarding_);
}

} // namespace ui
