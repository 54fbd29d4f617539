#pragma once

#include <QAbstractButton>

#include <functional>
#include <memory>

namespace ui {

// What times a held arrow's repeat: one single-shot timer, restarted for each
// wait. The real one runs on the event loop; a test hands in one it steps by
// hand, so that checking the delays does not mean sitting through them.
class RepeatTimer {
public:
    virtual ~RepeatTimer() = default;
    // Starts over, to run out once after `milliseconds`.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    // Called each time a started timer runs out.
    std::function<void()> timeout;
};

// One raised button with a small solid arrow, the half of an up-down pair.
// It never takes the focus and repeats while held, at the style's spin-box
// rate, so a held arrow steps the way a held spin box does.
class ArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Direction { Up, Down };

    explicit ArrowButton(Direction direction, QWidget* parent = nullptr);
    ~ArrowButton() override;

    Direction direction() const { return direction_; }
    QSize sizeHint() const override;

    // Makes the repeat timers of buttons created from now on; an empty
    // function goes back to the real timer.
    using RepeatTimerFactory = std::function<std::unique_ptr<RepeatTimer>()>;
    static void setRepeatTimerFactory(RepeatTimerFactory factory);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Only the mouse works the arrows: no Space, no Enter, even when a key
    // event reaches a button directly.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void applyRepeatTiming();
    void repeat();

    Direction direction_;
    std::unique_ptr<RepeatTimer> repeatTimer_;
    // Set while a repeat sends its own released() and pressed().
    bool repeating_ = false;
};

} // namespace ui
