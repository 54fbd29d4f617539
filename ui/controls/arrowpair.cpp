/*
 * Puts two arrow buttons into a control, joins their presses into one signed step signal and
 * redirects mouse events sent to the control to the child under the point. The control is the
 * parent of the buttons and of this object, so they go when it goes. Nothing here follows the
 * control's size: place must be called again when the area changes.
 */
#include "arrowpair.h"

#include "arrowbutton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>

namespace ui {

ArrowPair::ArrowPair(QWidget* control)
    : QObject(control),
      control_(control),
      up_(new ArrowButton(ArrowButton::Direction::Up, control)),
      down_(new ArrowButton(ArrowButton::Direction::Down, control))
{
    // Step on the press and on each repeat, as a native arrow does; the
    // release adds nothing.
    connect(up_, &QAbstractButton::pressed, this, [this] { emit stepped(+1); });
    connect(down_, &QAbstractButton::pressed, this, [this] { emit stepped(-1); });
    connect(control, &QObject::objectNameChanged, this, [this](const QString& name) {
        up_->setObjectName(name + QStringLiteral("_up"));
        down_->setObjectName(name + QStringLiteral("_down"));
    });
    control->installEventFilter(this);
}

void ArrowPair::place(const QRect& area)
{
    const int upHeight = area.height() / 2;
    up_->setGeometry(area.x(), area.y(), area.width(), upHeight);
    // The remainder goes to the lower button, so no row is left over: a height of 9 gives 4 and 5.
    down_->setGeometry(area.x(), area.y() + upHeight, area.width(), area.height() - upHeight);
}

namespace {
bool isMouseButtonOrMove(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}
} // namespace

bool ArrowPair::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled control takes no mouse events at all; leave those to Qt.
    if (watched != control_ || !isMouseButtonOrMove(event) || !control_->isEnabled())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* part = forwarding_ ? nullptr : control_->childAt(mouse->position().toPoint());
    // Reached when the point is on no child, or when a part ignored the forwarded event and Qt
    // passed it up to the control. It stops here, ignored.
    if (!part) {
        mouse->ignore();
        return true;
    }
    forwarding_ = true;
    // Only the local position is recalculated for the part.
    QMouseEvent copy(mouse->type(), part->mapFrom(control_, mouse->position()), mouse->scenePosition(),
                     mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                     mouse->pointingDevice());
    copy.setTimestamp(mouse->timestamp());
    QApplication::sendEvent(part, &copy);
    forwarding_ = false;
    // The sender learns whether the part took the event.
    mouse->setAccepted(copy.isAccepted());
    return true;
}

} // namespace ui
