#pragma once

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;

namespace ui {

class ArrowPair;
class SpinEditor;

// A number box with a pair of step buttons at its right end. The number is
// held as a whole count of units of its last shown digit (tenths for one
// decimal), so repeated steps never drift. The user steps it with the
// buttons (click or hold), the Up/Down keys and the wheel while it has the
// focus; the text itself cannot be edited, only selected and copied.
// Mouse and key events sent to the control itself reach the part under the
// point or the box, as a user's would.
class SpinEdit : public QWidget {
    Q_OBJECT
public:
    // decimals: digits after the separator, 0 or 1 (up to 9 work).
    explicit SpinEdit(int decimals, QWidget* parent = nullptr);
    ~SpinEdit() override;

    int decimals() const { return decimals_; }

    // Without a range call the value is unbounded. A maximum below the
    // minimum is raised to it; the value is clamped as setUnits() would.
    void setRangeUnits(int minimum, int maximum);
    int minimumUnits() const { return minimum_; }
    int maximumUnits() const { return maximum_; }

    // The size of one step, in units; 1 until set.
    void setIncrementUnits(int step);
    int incrementUnits() const { return increment_; }

    // The shown number in units: 671 for "67.1".
    int units() const { return units_; }
    // The extended value nearest the shown decimal, e.g. 671 / 10.0L.
    long double value() const;

    // For code: clamps, shows, and raises valueChanged() once if the value
    // differs from the one last reported. The first value ever set is the
    // starting point and raises nothing.
    void setUnits(int units);

    // One user step up (+1) or down (-1), as the Up and Down keys give.
    void stepBy(int direction);

    // The text box; it is the focus proxy of the whole control.
    QLineEdit* editor() const;
    QAbstractButton* upButton() const;
    QAbstractButton* downButton() const;

    QSize sizeHint() const override;

signals:
    // The shown value changed; raised after the new text is in the box.
    void valueChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SpinEditor;

    void wheelTurned(QWheelEvent* event);
    void showUnits();
    // Announces the new value and raises valueChanged().
    void report();
    void layoutParts();
    int clamped(long long units) const;

    int decimals_;
    SpinEditor* editor_;
    ArrowPair* arrows_;
    int minimum_;
    int maximum_;
    int increment_ = 1;
    int units_ = 0;
    std::optional<int> reported_;
    int wheelRemainder_ = 0;
};

} // namespace ui
