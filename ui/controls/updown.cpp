/*
 * Keeps an integer within a range and steps it from a pair of arrows. Arrow steps and assistive
 * choices meet in moveTo(), which clamps, stores, announces and then signals; setRange() and
 * setPosition() write the position directly and stay silent.
 */
#include "updown.h"

#include "arrowbutton.h"
#include "arrowpair.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

UpDown::UpDown(QWidget* parent) : QWidget(parent), arrows_(new ArrowPair(this))
{
    setFocusPolicy(Qt::NoFocus);
    connect(arrows_, &ArrowPair::stepped, this, &UpDown::stepBy);
    arrows_->place(rect());
}

void UpDown::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    // std::clamp needs ordered bounds, so this precedes it: (5, 3) becomes 5 to 5.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDown::setPosition(int value)
{
    position_ = std::clamp(value, minimum_, maximum_);
}

QAbstractButton* UpDown::upButton() const
{
    return arrows_->up();
}

QAbstractButton* UpDown::downButton() const
{
    return arrows_->down();
}

QSize UpDown::sizeHint() const
{
    return {17, 17};
}

void UpDown::stepBy(int direction)
{
    // Widened before adding, so a step at the int limit cannot overflow. At 100 in 0 to 100, +1
    // gives 101, which moveTo() clamps to 100 and drops as unchanged.
    moveTo(static_cast<long long>(position_) + direction);
}

void UpDown::choosePosition(int value)
{
    moveTo(value);
}

void UpDown::moveTo(long long next)
{
    next = std::clamp<long long>(next, minimum_, maximum_);
    if (next == position_)
        return;
    position_ = static_cast<int>(next);
    // The up-down shows no number: a reader learns the change from here.
    QAccessibleValueChangeEvent changed(this, position_);
    QAccessible::updateAccessibility(&changed);
    emit clicked();
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    arrows_->place(rect());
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

} // namespace ui
