#include "spinedit.h"

#include "calc/decimaltext.h"

#include "arrowbutton.h"
#include "arrowpair.h"

#include <QAccessible>
#include <QApplication>
#include <QBasicTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QTimerEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace ui {

namespace {

// The buttons never grow wider than this, whatever the box's width.
constexpr int kButtonWidth = 15;
// One notch of a common mouse wheel.
constexpr int kWheelNotch = 120;

// A key that would type text: printable characters and the space, not a
// shortcut. Ctrl+Alt counts as typing, since AltGr arrives that way on some
// systems.
bool typesText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool altGr = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
    return altGr || !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Fixed point with exactly `decimals` digits after the user's decimal
// separator, no group separators.
QString formatUnits(int units, int decimals)
{
    const QLocale locale;
    return QString::fromStdString(calc::decimalText(units, decimals, locale.decimalPoint().toStdString(),
                                                    locale.negativeSign().toStdString()));
}

} // namespace

// The spin edit's text box: read-only, so the context menu, drag and drop,
// paste and cut cannot change it, while selecting and copying still work.
// It turns the arrow keys and the wheel into steps and beeps at typing,
// which a read-only line edit would swallow silently.
class SpinEditor final : public QLineEdit {
public:
    explicit SpinEditor(SpinEdit* owner) : QLineEdit(owner), owner_(owner)
    {
        setReadOnly(true);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QLineEdit::cursorPositionChanged, this, &SpinEditor::restartCaret);
    }

    // The keys the spin edit gives a meaning of its own: the arrows step,
    // typing is refused with a beep. False for all other keys.
    bool handleOwnKey(QKeyEvent* event)
    {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::NoModifier) {
            owner_->stepBy(event->key() == Qt::Key_Up ? +1 : -1);
            event->accept();
            return true;
        }
        if (event->key() == Qt::Key_Backspace || typesText(event)) {
            QApplication::beep();
            event->accept();
            return true;
        }
        return false;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!handleOwnKey(event))
            QLineEdit::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override { owner_->wheelTurned(event); }

    void focusOutEvent(QFocusEvent* event) override
    {
        if (owner_)
            owner_->wheelRemainder_ = 0;
        blink_.stop();
        caretOn_ = false;
        QLineEdit::focusOutEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        restartCaret();
    }

    // A read-only line edit draws no caret; the box draws its own, blinking
    // at the desktop's rate, so the focus shows where it is.
    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        if (!caretOn_ || !hasFocus())
            return;
        QPainter painter(this);
        const QRect around = cursorRect();
        painter.fillRect(around.center().x() + 1, around.top(), 1, around.height(), palette().color(QPalette::Text));
    }

    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != blink_.timerId()) {
            QLineEdit::timerEvent(event);
            return;
        }
        caretOn_ = !caretOn_;
        update();
    }

public:
    // The box outlives its owner's own part of destruction: the focus that
    // leaves it then must not reach back into the owner.
    void detachOwner() { owner_ = nullptr; }

    // Shows the caret now and blinks on from there, as after any move.
    void restartCaret()
    {
        if (!hasFocus())
            return;
        caretOn_ = true;
        const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
        if (half > 0)
            blink_.start(half, this);
        else
            blink_.stop();
        update();
    }

private:
    SpinEdit* owner_;
    QBasicTimer blink_;
    bool caretOn_ = false;
};

SpinEdit::~SpinEdit()
{
    editor_->detachOwner();
}

SpinEdit::SpinEdit(int decimals, QWidget* parent)
    : QWidget(parent),
      decimals_(std::clamp(decimals, 0, 9)),
      editor_(new SpinEditor(this)),
      arrows_(new ArrowPair(this)),
      minimum_(std::numeric_limits<int>::min()),
      maximum_(std::numeric_limits<int>::max())
{
    // Focus set on the control, and a tab order built from it, lands in the box.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(editor_);
    // A click on a button also moves the focus into the box, then steps.
    connect(arrows_, &ArrowPair::stepped, this, [this](int direction) {
        editor_->setFocus(Qt::MouseFocusReason);
        stepBy(direction);
    });
    // The wheel over the buttons steps too, as over the text.
    arrows_->up()->installEventFilter(this);
    arrows_->down()->installEventFilter(this);
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        editor_->setObjectName(name + QStringLiteral("_editor"));
    });
    showUnits();
    layoutParts();
}

void SpinEdit::setRangeUnits(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    if (reported_)
        setUnits(units_);
}

void SpinEdit::setIncrementUnits(int step)
{
    increment_ = step;
}

long double SpinEdit::value() const
{
    long double scale = 1.0L;
    for (int i = 0; i < decimals_; ++i)
        scale *= 10.0L;
    // One correctly rounded division: the extended value nearest the decimal.
    return static_cast<long double>(units_) / scale;
}

void SpinEdit::setUnits(int units)
{
    units_ = clamped(units);
    showUnits();
    if (!reported_) {
        reported_ = units_;
        return;
    }
    if (*reported_ != units_)
        report();
}

QLineEdit* SpinEdit::editor() const
{
    return editor_;
}

QAbstractButton* SpinEdit::upButton() const
{
    return arrows_->up();
}

QAbstractButton* SpinEdit::downButton() const
{
    return arrows_->down();
}

QSize SpinEdit::sizeHint() const
{
    const QSize box = editor_->sizeHint();
    return {box.width() + kButtonWidth, box.height()};
}

void SpinEdit::stepBy(int direction)
{
    const int next = clamped(static_cast<long long>(units_) + static_cast<long long>(direction) * increment_);
    if (next == units_)
        return;
    units_ = next;
    showUnits();
    report();
}

void SpinEdit::report()
{
    reported_ = units_;
    QAccessibleValueChangeEvent changed(this, static_cast<double>(value()));
    QAccessible::updateAccessibility(&changed);
    emit valueChanged();
}

void SpinEdit::wheelTurned(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (!editor_->hasFocus() || delta == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Fine-grained wheels send parts of a notch; only whole notches step.
    wheelRemainder_ += delta;
    while (wheelRemainder_ >= kWheelNotch) {
        wheelRemainder_ -= kWheelNotch;
        stepBy(+1);
    }
    while (wheelRemainder_ <= -kWheelNotch) {
        wheelRemainder_ += kWheelNotch;
        stepBy(-1);
    }
}

void SpinEdit::showUnits()
{
    editor_->setText(formatUnits(units_, decimals_));
}

int SpinEdit::clamped(long long units) const
{
    return static_cast<int>(std::clamp<long long>(units, minimum_, maximum_));
}

void SpinEdit::layoutParts()
{
    const int buttons = std::min(kButtonWidth, width() / 2);
    editor_->setGeometry(0, 0, width() - buttons, height());
    arrows_->place(QRect(width() - buttons, 0, buttons, height()));
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    layoutParts();
    QWidget::resizeEvent(event);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys reach the box, the focus proxy; this catches keys sent to the
    // control itself. Others pass on to the parent.
    if (!editor_->handleOwnKey(event))
        event->ignore();
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    wheelTurned(event);
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == arrows_->up() || watched == arrows_->down())) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        wheelTurned(wheel);
        return wheel->isAccepted();
    }
    return QWidget::eventFilter(watched, event);
}

void SpinEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        showUnits();
    QWidget::changeEvent(event);
}

} // namespace ui
