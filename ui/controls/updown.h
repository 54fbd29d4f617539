#pragma once

#include <QWidget>

class QAbstractButton;

namespace ui {

class ArrowPair;

// An integer between two stacked arrow buttons (up above down). It shows no
// number of its own, takes no focus and ignores keys and the wheel. Each
// press of an arrow, and each repeat while it is held, steps by exactly 1;
// the value stops at the range ends without wrapping. Mouse events sent to
// the control itself go to the arrow under the point.
class UpDown : public QWidget {
    Q_OBJECT
public:
    // Starts with the range 0 to 100 at 0.
    explicit UpDown(QWidget* parent = nullptr);

    // A maximum below the minimum is raised to it. The position is clamped
    // into the new range without a signal.
    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    int position() const { return position_; }
    // For code: clamps into the range and raises no signal.
    void setPosition(int value);

    // What an arrow press does, for assistive tools: +1 up, -1 down.
    void stepBy(int direction);
    // A position chosen by the user through an assistive tool: clamped into
    // the range, and clicked() once if it changed, as one click would.
    void choosePosition(int value);

    QAbstractButton* upButton() const;
    QAbstractButton* downButton() const;

    QSize sizeHint() const override;

signals:
    // The user's click or held-button repeat changed the position; raised
    // once per step, after position() already holds the new value.
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void moveTo(long long next);

    ArrowPair* arrows_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

} // namespace ui
