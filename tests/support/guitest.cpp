/*
 * Support for widget tests: a fixed platform and locale, guards that restore the working directory
 * or locale, and a watchdog that keeps modal windows from blocking a test. The watchdog filters
 * the application's events, and the Show of a modal window queues a check() that runs inside that
 * window's event loop. There the window is matched against the front of a queue of expectations,
 * then handled, or reported and dismissed. The list of windows already handled keeps repeated or
 * nested checks from treating one window twice. A QApplication must exist before a watchdog is
 * made.
 */
#include "guitest.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QDir>
#include <QMessageBox>

namespace guitest {

void prepareEnvironment()
{
    // A variable that is set but empty counts as unset here and is replaced too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void useFixedLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// When the temporary directory could not be created, the working directory stays as it was, so a
// test should check isValid() before it writes relative paths.
ScratchDir::ScratchDir() : previous_(QDir::currentPath())
{
    if (dir_.isValid())
        QDir::setCurrent(dir_.path());
}

ScratchDir::~ScratchDir()
{
    // Leave the directory before it is removed.
    QDir::setCurrent(previous_);
}

bool ScratchDir::isValid() const
{
    // The current path comes back with symbolic links resolved, while the temporary path may still
    // contain some, hence the canonical form for the comparison. The result is also false once the
    // test has moved to another directory.
    return dir_.isValid() && QDir::currentPath() == QDir(dir_.path()).canonicalPath();
}

QString ScratchDir::path() const
{
    return dir_.path();
}

QString ScratchDir::filePath(const QString& name) const
{
    return dir_.filePath(name);
}

// QLocale() is a copy of the default at this moment, so nested guards must end in reverse order to
// restore the right one.
LocaleGuard::LocaleGuard(const QLocale& locale) : previous_(QLocale())
{
    QLocale::setDefault(locale);
}

LocaleGuard::~LocaleGuard()
{
    QLocale::setDefault(previous_);
}

ModalWatchdog::ModalWatchdog(Report report) : reportMode_(report)
{
    qApp->installEventFilter(this);
    // Windows already shown when the watchdog starts.
    QMetaObject::invokeMethod(this, &ModalWatchdog::check, Qt::QueuedConnection);
}

ModalWatchdog::~ModalWatchdog()
{
    // The filter goes first, so no further window is queued. The direct check() then deals with
    // windows whose queued check never ran, and they use up their expectations before the
    // remaining ones are counted.
    qApp->removeEventFilter(this);
    check();
    // A test that already failed has said enough.
    if (!expected_.empty() && !(reportMode_ == Report::Fail && QTest::currentTestFailed()))
        report(QStringLiteral("%1 announced modal window(s) never appeared").arg(expected_.size()));
}

void ModalWatchdog::expectMessageBox(std::function<void(QMessageBox*)> inspect, QMessageBox::StandardButton answer)
{
    // check() passes only message boxes to this entry, so the cast succeeds. The button is the
    // requested one, else the default, else the first with an accept or yes role, else the first
    // of all. For example, with NoButton and no default, a box holding Cancel and Yes is answered
    // with Yes.
    expected_.push_back({true, [inspect = std::move(inspect), answer](QWidget* window) {
                             auto* box = qobject_cast<QMessageBox*>(window);
                             QPointer<QMessageBox> guard(box);
                             if (inspect)
                                 inspect(box);
                             // The inspecting function may itself have closed or even deleted the
                             // box, and then there is nothing left to answer.
                             if (!guard || !box->isVisible())
                                 return;
                             QAbstractButton* button = answer != QMessageBox::NoButton ? box->button(answer) : nullptr;
                             if (!button)
                                 button = box->defaultButton();
                             const QList<QAbstractButton*> buttons = box->buttons();
                             for (QAbstractButton* b : buttons) {
                                 const QMessageBox::ButtonRole role = box->buttonRole(b);
                                 if (!button && (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole))
                                     button = b;
                             }
                             if (!button && !buttons.isEmpty())
                                 button = buttons.first();
                             if (button)
                                 button->click();
                         }});
}

void ModalWatchdog::expectModal(std::function<void(QWidget*)> handle)
{
    expected_.push_back({false, std::move(handle)});
}

int ModalWatchdog::pendingExpectations() const
{
    return static_cast<int>(expected_.size());
}

QStringList ModalWatchdog::failures() const
{
    return failures_;
}

void ModalWatchdog::check()
{
    handled_.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });

    // Collected up front as guarded pointers, because a handler may close or delete windows that
    // come later in the list. The loop tests each again for that reason, and because a nested
    // check() may have dealt with it meanwhile.
    QList<QPointer<QWidget>> candidates;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (qobject_cast<QDialog*>(w) || w->isModal()) && !handled_.contains(w))
            candidates.append(w);
    }
    for (const QPointer<QWidget>& window : candidates) {
        if (!window || !window->isVisible() || handled_.contains(window))
            continue;
        // Marked first: a handler that runs an event loop of its own comes
        // back here for the windows it opens, and for those alone.
        handled_.append(window);
        const bool isBox = qobject_cast<QMessageBox*>(window.data()) != nullptr;
        // Only the front expectation is considered. If it wants a message box and a file dialog
        // appears, the dialog is reported as unexpected and the expectation stays queued for a
        // later box.
        if (!expected_.empty() && (!expected_.front().messageBoxOnly || isBox)) {
            // Taken off the queue before the handler runs, so that a window opened by the handler
            // meets the next expectation and not this one again.
            const Expectation expectation = std::move(expected_.front());
            expected_.pop_front();
            if (expectation.handle)
                expectation.handle(window);
            if (window && window->isVisible())
                dismiss(window);
        } else {
            report(QStringLiteral("Unexpected modal window: ") + describe(window));
            dismiss(window);
        }
    }
}

bool ModalWatchdog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        auto* window = static_cast<QWidget*>(watched);
        if (type == QEvent::Hide) {
            // Forgotten once hidden: a window shown again, as the About
            // window is, counts anew.
            handled_.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
        } else if (qobject_cast<QDialog*>(window) || window->isModal()) {
            // The Show comes before a dialog's exec() enters its loop; dealt
            // with from inside that loop, where closing it ends the exec().
            QMetaObject::invokeMethod(this, &ModalWatchdog::check, Qt::QueuedConnection);
        }
    }
    // The base class returns false, so the watchdog observes events without swallowing them.
    return QObject::eventFilter(watched, event);
}

void ModalWatchdog::report(const QString& problem)
{
    failures_.append(problem);
    // qFail marks the test as failed but does not leave the test function, which runs on after the
    // window is dismissed.
    if (reportMode_ == Report::Fail)
        QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
}

// A message box titled "Save" with the text "Replace?" becomes: QMessageBox "Save": Replace? Any
// informative text follows after a space. Other windows show their object name in parentheses, if
// they have one.
QString ModalWatchdog::describe(QWidget* window)
{
    QString text = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"")
                   + window->windowTitle() + QLatin1Char('"');
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        text += QStringLiteral(": ") + box->text();
        if (!box->informativeText().isEmpty())
            text += QLatin1Char(' ') + box->informativeText();
    } else if (!window->objectName().isEmpty()) {
        text += QStringLiteral(" (") + window->objectName() + QLatin1Char(')');
    }
    return text;
}

// Goes from gentle to forceful: done() ends a dialog's exec() as rejected, close() can still be
// refused by the window, and hide() cannot. The guard is tested between steps because each may
// delete the window.
void ModalWatchdog::dismiss(QWidget* window)
{
    QPointer<QWidget> guard(window);
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(QDialog::Rejected);
    if (guard && guard->isVisible())
        guard->close();
    if (guard && guard->isVisible())
        guard->hide();
}

} // namespace guitest

namespace guitest {

// Suited as the handler given to expectModal(). A failed QVERIFY leaves only this function, with
// the dialog still open; the watchdog then dismisses it.
void answerFileDialog(QWidget* window, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    QVERIFY2(dialog != nullptr, window ? window->metaObject()->className() : "no window");
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY2(name != nullptr && buttons != nullptr, "not Qt's own file dialog (set Qt::AA_DontUseNativeDialogs)");
    QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                          : QDialogButtonBox::Open);
    QVERIFY(accept != nullptr);
    name->setText(path);
    // Checked after the text is set, since the button's state can depend on it. A click on a
    // disabled button does nothing and would leave the dialog open without a reason shown.
    QVERIFY2(accept->isEnabled(), qPrintable(path));
    accept->click();
}

} // namespace guitest
