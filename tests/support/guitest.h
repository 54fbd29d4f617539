#pragma once

#include <QLocale>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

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

// While it lives, looks every few milliseconds for a modal window, or any
// visible dialog or message box, that the test did not announce: records it
// (title and text) as a test failure and closes it, so the test cannot hang
// in its event loop. Announced boxes are handed to the test's function in
// the order announced. On destruction, an announced box that never appeared
// is a failure too.
class ModalWatchdog : public QObject {
    Q_OBJECT
public:
    enum class Report {
        Fail,    // each problem fails the running test at once
        Collect, // problems are only kept in failures()
    };

    explicit ModalWatchdog(Report report = Report::Fail, int intervalMs = 20);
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

    // Looks once, now; the timer calls it too.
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
    QTimer timer_;
    std::deque<Expectation> expected_;
    QStringList failures_;
    // Windows already dealt with while they stay shown.
    QList<QPointer<QWidget>> handled_;
    bool checking_ = false;
};

} // namespace guitest

// Replaces QTEST_MAIN for widget suites: headless platform, fixed locale,
// then the usual Qt Test run.
#define VELTRANE_GUITEST_MAIN(TestClass)                 \
    int main(int argc, char* argv[])                     \
    {                                                    \
        ::guitest::prepareEnvironment();                 \
        QApplication app(argc, argv);                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);         \
        ::guitest::useFixedLocale();                     \
        TestClass test;                                  \
        QTEST_SET_MAIN_SOURCE_PATH                       \
        return QTest::qExec(&test, argc, argv);          \
    }
