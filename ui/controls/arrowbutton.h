#pragma once

#include <QAbstractButton>

class QMouseEvent;

namespace ui {

// One raised button with a small solid arrow, the half of an up-down pair.
// It never takes the focus and repeats while held, at the style's spin-box
// rate, so a held arrow steps the way a held spin box does.
class ArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Direction { Up, Down };

    explicit ArrowButton(Direction direction, QWidget* parent = nullptr);

    Direction direction() const { return direction_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Only the mouse works the arrows: no Space, no Enter, even when a key
    // event reaches a button directly.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void applyRepeatTiming();

    Direction direction_;
};

// Hands a mouse event that reached a compound control itself on to the part
// under the pointer, so that code sending events to the control (a test, an
// accessibility tool) works its buttons as a user's click does. `busy`
// guards against the event coming back when the part ignores it.
void forwardMouseToPart(QWidget* control, QMouseEvent* event, bool& busy);

} // namespace ui
