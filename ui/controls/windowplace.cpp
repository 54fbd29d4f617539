#include "windowplace.h"

#include "placement/placement.h"

#include <QEvent>
#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

placement::Rect rect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

placement::Size size(const QSize& s)
{
    return {s.width(), s.height()};
}

bool shown(const QWidget* w)
{
    return w != nullptr && w->isVisible() && !w->isMinimized();
}

QMargins ownFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && window.isVisible() ? handle->frameMargins() : QMargins();
}

// What the placement works from, in client sizes; the frame is added to
// each once it is known.
struct Wish {
    placement::Rect owner, keep;
    std::vector<placement::Rect> others;
    QSize size, smallest;
    std::optional<QRect> remembered; // the client area
    std::vector<placement::Rect> screens;
};

QRect placedClient(const Wish& wish, const QMargins& frame)
{
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    placement::Request request{.owner = wish.owner,
                               .keep = wish.keep,
                               .wanted = size(wish.size + extra),
                               .minimum = size(wish.smallest + extra),
                               .screens = wish.screens,
                               .others = wish.others};
    if (wish.remembered)
        request.remembered = rect(wish.remembered->marginsAdded(frame));
    const placement::Rect placed = placement::place(request);
    return QRect(placed.left, placed.top, placed.width, placed.height).marginsRemoved(frame);
}

// Waits for the window manager's frame of the window; if it is not the one
// guessed, places the window again with it, unless the window has been
// moved or resized meanwhile. Goes once the frame is known.
class FrameWatch final : public QObject {
public:
    FrameWatch(QWidget& window, Wish wish, QMargins guess, QRect placed)
        : QObject(&window), wish_(std::move(wish)), guess_(guess), placed_(placed)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The manager frames a window before it maps it: by its first paint
        // or its activation the frame is known; a move may come with it.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        auto& window = static_cast<QWidget&>(*watched);
        const QMargins frame = ownFrame(window);
        if (frame.isNull())
            return false;
        if (frame != guess_ && window.geometry() == placed_)
            window.setGeometry(placedClient(wish_, frame));
        deleteLater();
        window.removeEventFilter(this);
        return false;
    }

private:
    Wish wish_;
    QMargins guess_;
    QRect placed_;
};

} // namespace

void placeWindow(QWidget& window, const Beside& beside, QSize clientSize, QSize smallest, bool remembered)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QWidget* owner = beside.window.data();
    // The frame the window had, else the owner's, which the manager draws alike.
    QMargins frame = ownFrame(window);
    const bool guessed = frame.isNull();
    if (guessed && shown(owner)) {
        const QRect outer = owner->frameGeometry(), client = owner->geometry();
        frame = {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                 outer.bottom() - client.bottom()};
    }

    Wish wish;
    if (shown(owner)) {
        wish.owner = rect(owner->frameGeometry());
        if (!beside.keep.isEmpty())
            wish.keep = rect(QRect(owner->mapToGlobal(beside.keep.topLeft()), beside.keep.size()));
    }
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other != owner && shown(other) &&
            (other->windowType() == Qt::Window || other->windowType() == Qt::Dialog))
            wish.others.push_back(rect(other->frameGeometry()));
    wish.smallest = smallest.expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
    wish.size = clientSize.expandedTo(wish.smallest);
    if (remembered)
        wish.remembered = window.geometry();
    // The primary screen first.
    const QScreen* primary = QApplication::primaryScreen();
    if (primary)
        wish.screens.push_back(rect(primary->availableGeometry()));
    for (const QScreen* screen : QApplication::screens())
        if (screen != primary)
            wish.screens.push_back(rect(screen->availableGeometry()));

    const QRect placed = placedClient(wish, frame);
    window.setGeometry(placed);
    if (guessed)
        new FrameWatch(window, std::move(wish), frame, placed);
}

} // namespace ui
