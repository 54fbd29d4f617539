#pragma once

#include <QAbstractButton>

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

} // namespace ui
