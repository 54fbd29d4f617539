/*
 * Shields widget tests from the machine's settings and keeps modal windows from blocking them. The
 * guards save process-wide state when built and put it back when destroyed, so nested ones must
 * end in reverse order. The watchdog's timer fires inside the event loop that a modal exec() runs,
 * which is how check() gets control while the test is blocked. There a new window either takes the
 * front of the expectation queue or goes through report() and dismiss(). handled_ keeps one
 * showing from being counted twice, until eventFilter() sees the window hide.
 */
#include "guitest.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>

namespace guitest {

void prepareEnvironment()
{
    // Unset and empty count alike; a platform named by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void useFixedLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// previous_ is read before the body changes directory. If the temporary directory could not be
// made, the working directory stays as it was.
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
    // The working directory may be reported with symbolic links resolved, so the temporary path is
    // made canonical before comparing.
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

LocaleGuard::LocaleGuard(const QLocale& locale) : previous_(QLocale())
{
    QLocale::setDefault(locale);
}

LocaleGuard::~LocaleGuard()
{
    QLocale::setDefault(previous_);
}

ModalWatchdog::ModalWatchdog(Report report, int intervalMs) : reportMode_(report)
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::check);
    timer_.start();
}

ModalWatchdog::~ModalWatchdog()
{
    timer_.stop();
    // One last look, so a window still open meets its expectation or is reported before the
    // leftovers are counted.
    check();
    // A test that already failed has said enough.
    if (!expected_.empty() && !(reportMode_ == Report::Fail && QTest::currentTestFailed()))
        report(QStringLiteral("%1 announced modal window(s) never appeared").arg(expected_.size()));
}

void ModalWatchdog::expectMessageBox(std::function<void(QMessageBox*)> inspect, QMessageBox::StandardButton answer)
{
    expected_.push_back({true, [inspect = std::move(inspect), answer](QWidget* window) {
                             auto* box = qobject_cast<QMessageBox*>(window);
                             QPointer<QMessageBox> guard(box);
                             if (inspect)
                                 inspect(box);
                             // inspect may have closed or even deleted the box, which leaves
                             // nothing to answer.
                             if (!guard || !box->isVisible())
                                 return;
                             QAbstractButton* button = answer != QMessageBox::NoButton ? box->button(answer) : nullptr;
                             if (!button)
                                 button = box->defaultButton();
                             const QList<QAbstractButton*> buttons = box->buttons();
                             for (QAbstractButton* b : buttons) {
                                 const QMessageBox::ButtonRole role = box->buttonRole(b);
                                 // The first accepting button wins, since button is set from then
                                 // on. With Cancel and Ok, no default and NoButton as answer, this
                                 // picks Ok.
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
    // A handler that runs an event loop of its own would re-enter here.
    if (checking_)
        return;
    checking_ = true;

    handled_.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });

    // Collected up front because handlers and dismiss() can destroy windows; a QPointer turns null
    // when its window goes.
    QList<QPointer<QWidget>> candidates;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (qobject_cast<QDialog*>(w) || w->isModal()) && !handled_.contains(w))
            candidates.append(w);
    }
    for (const QPointer<QWidget>& window : candidates) {
        if (!window || !window->isVisible())
            continue;
        // Forgotten once hidden: a window shown again, as the About window
        // is, counts anew even if no check ran while it was hidden.
        handled_.append(window);
        window->installEventFilter(this);
        const bool isBox = qobject_cast<QMessageBox*>(window.data()) != nullptr;
        // A plain dialog does not use up a message box expectation: it is reported, and the
        // expectation stays in front for a later box.
        if (!expected_.empty() && (!expected_.front().messageBoxOnly || isBox)) {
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
    checking_ = false;
}

bool ModalWatchdog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        // Also runs in the middle of check() when a handler closes the window. The loop there
        // walks candidates, so shrinking handled_ does not disturb it.
        handled_.removeIf([watched](const QPointer<QWidget>& w) { return !w || w == watched; });
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}

void ModalWatchdog::report(const QString& problem)
{
    failures_.append(problem);
    // qFail marks the test as failed but returns, so check() still goes on to close the window.
    if (reportMode_ == Report::Fail)
        QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
}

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

void ModalWatchdog::dismiss(QWidget* window)
{
    // Each step may delete the window, as WA_DeleteOnClose does, or leave it open: a close event
    // can be ignored, hence the final hide().
    QPointer<QWidget> guard(window);
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(QDialog::Rejected);
    if (guard && guard->isVisible())
        guard->close();
    if (guard && guard->isVisible())
        guard->hide();
}

} // namespace guitest
