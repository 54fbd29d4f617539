#pragma once

// What the main-window suites share: the program started as start-up starts
// it, the texts the calculator gives for a set of inputs, a counter of
// recalculations, and clicks and keys delivered where a user's would land.

#include "app/startup.h"
#include "calc/drive.h"
#include "guitest.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

class QLineEdit;
class QWidget;

namespace wt {

// The twelve values of a preset, written out here as the racers' table has
// them, so the window is checked against the table and not against itself.
struct Preset {
    const char* name;
    int frontpulley, innercrossover, outercrossover, side_pulley_rear, mid_pulley_rear, pulley_rear;
    int fronttireTenths, reartireTenths;
    int klokgear1, klokgear2, bakgear1, bakgear2;
};
extern const std::array<Preset, 5> kPresets;

// The fourteen inputs a window shows after `preset`, with engine speed and
// wanted drive as given.
calc::DriveInputs inputsOf(const Preset& preset, int engineRpm = 40000, int wantedDrive = 0);
// The inputs before any preset: tooth counts at their range minimum, the
// values at creation for the rest.
calc::DriveInputs inputsBeforePreset();

// objectName -> text, for the seventeen result texts.
using Texts = std::map<QString, QString>;
// What the calculator gives for `in`, with the given decimal separator.
Texts expectedTexts(const calc::DriveInputs& in, const QString& decimalSeparator = QStringLiteral("."));
// The text a tooth-count box, a caption or a result label shows; empty for
// anything else.
QString textOf(const QObject* control);
// What the window shows now in those seventeen places.
Texts shownTexts();
// The first difference between two text maps, for a readable failure.
QString firstDifference(const Texts& expected, const Texts& shown);

// The program after start-up: both windows created in start-up order, the
// main window shown and active. Destroying it destroys the windows without
// closing them, so nothing is written.
class Program {
public:
    Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TForm1& form() const { return *windows_.form1; }
    // Whether the window was exposed and became active.
    bool isUp() const { return up_; }

    // A control by its objectName; nullptr when there is none.
    QWidget* widget(const QString& name) const;

private:
    app::Windows windows_;
    bool up_ = false;
};

// One test's run of the program: a fresh working directory, holding
// `settings` as the settings file when given, a guard against modal boxes
// nobody announced, and the program up. The windows go first, then the
// guard, then the directory.
class Session {
public:
    explicit Session(const std::optional<QByteArray>& settings = std::nullopt);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Whether all of it is in place; problem() says what is not.
    bool isUp() const { return problem_.isEmpty(); }
    QString problem() const { return problem_; }

    TForm1& form() const { return program_->form(); }
    QWidget* widget(const QString& name) const { return program_->widget(name); }
    guitest::ModalWatchdog& watchdog() { return watchdog_; }

private:
    guitest::ScratchDir dir_;
    guitest::ModalWatchdog watchdog_;
    std::optional<Program> program_;
    QString problem_;
};

// Every recalculation rewrites all ten tooth-count boxes. The counter keeps
// a mark in one box and puts it back after each rewrite, so every
// recalculation shows as one change, even one that writes the same text.
// When it goes, the box shows what the last recalculation wrote.
class RecalcCounter {
public:
    explicit RecalcCounter(QLineEdit* box);
    ~RecalcCounter();
    RecalcCounter(const RecalcCounter&) = delete;
    RecalcCounter& operator=(const RecalcCounter&) = delete;

    int count() const { return static_cast<int>(written_.size()); }
    // The texts the recalculations wrote into the box, in order.
    QStringList written() const { return written_; }

private:
    QLineEdit* box_;
    QString before_;
    QMetaObject::Connection connection_;
    QStringList written_;
};

// Presses and releases the left button at `pos` (window coordinates) on
// whatever widget lies there, as a user's click would land.
void clickAt(TForm1& form, QPoint pos);
// The window point in the middle of the upper (up) or lower (down) arrow of
// an up-down or spin edit named `name`.
QPoint arrowPoint(TForm1& form, const QString& name, bool up);
// Sends a key press and release to the widget that has the focus.
void keyToFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The control of the tab cycle (or other named control) that owns the focus
// widget: a spin edit's inner box reports as the spin edit.
QString focusedControl();

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

inline const QString kSettingsFile = QStringLiteral("dravomet.ini");

} // namespace wt
