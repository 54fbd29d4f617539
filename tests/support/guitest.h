#pragma once

#include <QLocale>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "testorder.h"

#include <deque>
#include <functional>

namespace guitest {

// Call first in main(), before the QApplication exists: selects the
// offscreen platform unless QT_QPA_PLATFORM already names one.
void prepareEnvironment();

// Makes a test's locale independent of the machine's: English (United
// States), full stop as decimal separator. Called by VELTRANE_GUITEST_MAIN.
void useFixedLocale();

// Runs the test in a fresh empty working directory for its lifetime and
// then restores the previous one; the directory is deleted afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool isValid() const;
    QString path() const;
    QString filePath(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Sets the default QLocale for its lifetime and restores the old one.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale);
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale previous_;
};

// While it lives, meets every modal window, and every dialog or message
// box, as it is shown (the window's own Show event; it is handed over from
// inside the window's event loop): one the test did not announce is
// recorded (title and text) as a test failure and closed, so the test
// cannot hang in its event loop. Announced ones are handed to the test's
// function in the order announced. On destruction, an announced one that
// never appeared is a failure too.
class ModalWatchdog : public QObject {
    Q_OBJECT
public:
    enum class Report {
        Fail,    // each problem fails the running test at once
        Collect, // problems are only kept in failures()
    };

    explicit ModalWatchdog(Report report = Report::Fail);
    ~ModalWatchdog() override;

    // The next modal window is a QMessageBox: `inspect` sees it, then the
    // box is answered with `answer`, or with its default or first accepting
    // button when `answer` is NoButton or not on the box.
    void expectMessageBox(std::function<void(QMessageBox*)> inspect = {},
                          QMessageBox::StandardButton answer = QMessageBox::NoButton);
    // The next modal window is any dialog or window: `handle` sees it and
    // must close it; one still open afterwards is rejected or closed.
    void expectModal(std::function<void(QWidget*)> handle);

    // Announced boxes that have not appeared yet.
    int pendingExpectations() const;
    // Everything recorded so far, one line per problem.
    QStringList failures() const;

    // Deals with the windows shown now; each Show of one asks for this.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Expectation {
        bool messageBoxOnly;
        std::function<void(QWidget*)> handle;
    };

    void report(const QString& problem);
    static QString describe(QWidget* window);
    static void dismiss(QWidget* window);

    Report reportMode_;
    std::deque<Expectation> expected_;
    QStringList failures_;
    // Windows already dealt with while they stay shown.
    QList<QPointer<QWidget>> handled_;
};

// Answers a save or open file dialog as a user does: types `path` into its
// file name box and presses its accept button. Unlike selectFile(), which
// leaves the box alone while it has the keyboard focus, this gives the same
// answer whether or not the dialog has become the active window yet.
// Fails the running test when the dialog cannot be answered so.
void answerFileDialog(QWidget* dialog, const QString& path);

} // namespace guitest

// Replaces QTEST_MAIN for widget suites: headless platform, fixed locale,
// then the usual Qt Test run, shuffled on request (testorder.h).
#define VELTRANE_GUITEST_MAIN(TestClass)                 \
    int main(int argc, char* argv[])                     \
    {                                                    \
        ::guitest::prepareEnvironment();                 \
        QApplication app(argc, argv);                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);         \
        ::guitest::useFixedLocale();                     \
        TestClass test;                                  \
        QTEST_SET_MAIN_SOURCE_PATH                       \
        return ::testorder::run(test, argc, argv);       \
    }
