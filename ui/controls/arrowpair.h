#pragma once

#include <QObject>

class QRect;
class QWidget;

namespace ui {

class ArrowButton;

// The two stacked arrow buttons of an up-down or a spin edit. The buttons
// are children of the control itself, so the control's own parts stay what
// they were to layout, focus and assistive tools; they follow its name as
// `<name>_up` and `<name>_down`. Mouse events sent to the control itself go
// on to the part under the point, so code sending events to the control (a
// test, an accessibility tool) works its buttons as a user's click does.
class ArrowPair final : public QObject {
    Q_OBJECT
public:
    explicit ArrowPair(QWidget* control);

    ArrowButton* up() const { return up_; }
    ArrowButton* down() const { return down_; }

    // Up above down within `area`; the upper one takes the smaller half.
    void place(const QRect& area);

signals:
    // A press of one arrow, or a repeat while it is held: +1 up, -1 down.
    void stepped(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
    ArrowButton* up_;
    ArrowButton* down_;
    // Set while an event is on its way to a part: one the part ignores
    // comes back to the control and must not be sent again.
    bool forwarding_ = false;
};

} // namespace ui
