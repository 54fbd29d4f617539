// The garage window beside the main window: opened from the Tools menu,
// saving the main window's inputs, loading a setup back in one
// recalculation, filtering as the user types, deleting with undo, the
// history of a setup, and every fault of the garage file said in the window
// while the calculator goes on. Permission faults need an ordinary user:
// run_unprivileged starts the suite as one when CTest runs as root.
#include "../window/windowfixture.h"

#include "calc_runner_qt.h"
#include "engine/bestshift.h"
#include "engine/examples.h"
#include "garage/engine.h"
#include "garage/share.h"
#include "garage/store.h"
#include "ui/controls/modellist.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"
#include "ui/garage/comparewindow.h"
#include "ui/garage/deleteddialog.h"
#include "ui/garage/garagewindow.h"
#include "ui/garage/historydialog.h"
#include "ui/garage/setupdialog.h"
#include "ui/garage/setupmodels.h"
#include "ui/garage/texts.h"
#include "ui/workbench/engineview.h"
#include "ui/workbench/workbenchwindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using ui::garage::CompareSide;
using ui::garage::CompareWindow;
using ui::garage::DeletedSetupsDialog;
using ui::garage::GarageWindow;
using ui::garage::HistoryDialog;
using ui::garage::SaveSetupDialog;

namespace {

namespace fs = std::filesystem;

// Korvell T1 at 40000 rpm and equal drive, as the window starts (in stored
// units), and a setup that differs from it in every one of the fourteen.
const calc::StoredInputs kStart{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 0};
// A load that left even one input behind would fail a comparison with kOther, so keep every place
// different from kStart when you change a value: 30 against 35 at the front, -7 against 0 at the
// end.
const calc::StoredInputs kOther{30, 17, 25, 20, 26, 50, 19, 15, 46, 50, 655, 642, 45500, -7};

// Notes, surface, temperature and engine stay at the defaults of garage::Setup; a test that needs
// one sets it on the returned copy. Without the last argument the setup holds kStart, the inputs
// the main window starts with, so loading it changes nothing there. Tests where a load must show
// pass kOther.
garage::Setup setupOf(const char* name, const char* car, const char* track,
                      const calc::StoredInputs& inputs = kStart)
{
    garage::Setup s;
    s.name = name;
    s.car = car;
    s.track = track;
    s.date = "2026-11-28";
    s.inputs = inputs;
    return s;
}

// Asked afresh on every call and not kept in a constant: init() gives each test a data folder of
// its own, and a path kept from an earlier test would point into a folder cleanup() has already
// removed.
fs::path garageFile()
{
    return garage::Garage::defaultPath();
}

// Setups put in the garage before the window opens, as another run left them.
std::vector<std::int64_t> seed(const std::vector<garage::Setup>& setups)
{
    // This Garage object is local and gone when seed() returns, so the window later opens the file
    // for itself. The ids come back in the order of the setups passed in, which is why tests can
    // write ids[1] for the second one.
    garage::Garage g(garageFile());
    std::vector<std::int64_t> ids;
    for (const garage::Setup& s : setups)
        ids.push_back(g.saveByName(s));
    return ids;
}

// Searches at any depth by object name and gives null when no T has that name. Many callers,
// buttonOf() among them, pass the result on or use it without a check, so an object name changed
// in the windows has to be changed in these tests too.
template <class T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

QPushButton* buttonOf(QWidget* parent, const char* name)
{
    return child<QPushButton>(parent, name);
}

// Reads the model and not the cells of the view, in model order, so a comparison with a list of
// names checks the sorting as well as the filtering.
QStringList listedNames(const GarageWindow& window)
{
    QStringList names;
    for (const garage::Summary& s : window.model()->setups())
        names << QString::fromStdString(s.name);
    return names;
}

// Goes to the file through plain SQLite, past the garage's own checks, to make states the garage
// would not write itself. sqlite3_open makes a missing file but not a missing folder, so callers
// without a seeded garage create the folder first.
bool sql(const fs::path& file, const char* statements)
{
    sqlite3* db = nullptr;
    // The statements run only after a successful open; sqlite3_exec stops at the first one that
    // fails, and the caller then sees false.
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too: SQLite normally hands out a handle even when opening fails, and
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

// What a fault case does to the data folder before the window opens.
using Fault = std::function<void()>;

} // namespace

// Makes the function type known to Qt's meta-type system, so that a data table can have a Fault
// column and QFETCH can read it back. The macro specialises a Qt template and therefore stands at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class GarageWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test knows these three by name: the first runs once before all tests, the other two
    // around every test function and, for a test with a data table, around every row. Rows
    // therefore share no garage file and no main window.
    void initTestCase();
    void init();
    void cleanup();

    // The private slots from here on are the tests, run in this order. A slot ending in _data
    // fills the table for the slot of the same name, which then runs once per row. Helpers such as
    // calculatorGoesOn() must stay out of this section, or Qt Test would run them as tests of
    // their own.
    void toolsMenuOpensOneWindow();
    void saveKeepsTheMainWindowsSetup();
    void savingAnExistingNameAsksFirst();
    void saveDialogRefusesWhatTheGarageCannotKeep_data();
    void saveDialogRefusesWhatTheGarageCannotKeep();
    void loadSetsAllInputsWithOneRecalculation_data();
    void loadSetsAllInputsWithOneRecalculation();
    void filterAsYouType_data();
    void filterAsYouType();
    void deleteThenUndo();
    void deletedSetupsBroughtBack();
    void historyLoadsARevision();
    void compareAndSheetFromTheGarage();
    void faultsAreSaidAndTheCalculatorGoesOn_data();
    void faultsAreSaidAndTheCalculatorGoesOn();
    void aDamagedFileMovedAsideOpensOnTryAgain();
    void aDamagedFileIsListedButNeverWritten();
    void undoIntoATakenNameIsSaid();
    void aSetupChangedOutsideIsNamedAndTheOthersLoad();
    void buttonsOnlyWhenTheyMeanSomething();
    void everyControlNamedAndReachable();
    void closesWithTheMainWindowAndRemembersItsPlace();
    void followsWhatAnotherProgramChanges();
    void followsAGarageAnotherProgramMade();
    void theLoadedSetupIsNamedUntilAnInputMoves();
    void closingWithATypedSaveAsksFirst_data();
    void closingWithATypedSaveAsksFirst();
    void aTypedSaveEndedUnaskedComesBack();
    void aSetupDeletedElsewhereIsNeverLoaded();
    void theSetupsEngineSavedLoadedAndKept();

private:
    // The reference is good for the current session only; a test that resets session_ has to call
    // open() again, as the two tests that restart the program do.
    GarageWindow& open();
    // The main window still recalculates on a click and opens the workbench.
    void calculatorGoesOn();

    // One configuration folder serves the whole suite, so settings written by one test would reach
    // the next if init() did not remove them.
    QTemporaryDir config_;
    // Optional, so that init() can make a new folder for each test and cleanup() can remove it at
    // a chosen moment.
    std::optional<QTemporaryDir> data_;
    // Declared after data_ and so destroyed before it, the same order cleanup() keeps by hand: the
    // windows go before the folder their garage file lies in.
    std::optional<wt::Session> session_;
};

// The permission rows of the fault table rely on the system refusing writes. Root is not refused,
// so the suite stops here at once instead of failing later with messages that point at the window.
void GarageWindowTest::initTestCase()
{
    QVERIFY2(::geteuid() != 0, "runs as root, which writes through permission bits: start it with run_unprivileged");
    QVERIFY(config_.isValid());
    // The user's own configuration and garage are never touched.
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    // Comes after XDG_CONFIG_HOME is set, so that a lookup of the configuration folder from here
    // on gives the temporary one.
    app::prepareApplication();
}

// The order matters: the data folder and its variable have to be in place before the session
// starts, because the main window and the garage window find their files through them.
void GarageWindowTest::init()
{
    data_.emplace();
    QVERIFY(data_->isValid());
    qputenv("XDG_DATA_HOME", data_->path().toLocal8Bit());
    // closesWithTheMainWindowAndRemembersItsPlace leaves a window size of 710 x 610 in this file;
    // without the removal, tests run after it would start with that size.
    QFile::remove(GarageWindow::settingsPath());
    // Where the file dialogs start is kept there.
    QFile::remove(ui::workbench::WorkbenchWindow::settingsPath());
    // Started last, once the folders are ready and the old settings are gone.
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
}

// Undoes init() in reverse: first the session with its windows, then the permissions, then the
// folder itself.
void GarageWindowTest::cleanup()
{
    // The windows have to go first, while the garage file is still there; the compare window and
    // open dialogs read from it too.
    session_.reset();
    // Give back what a fault case took away, so the folder can go.
    for (const fs::path& p : {fs::path(data_->path().toStdString()) / "veltrane", fs::path(data_->path().toStdString())}) {
        // The inner folder may not exist, as in the row where it cannot be made, so the error is
        // dropped. The row with a read-only file needs nothing here: removing a file takes write
        // permission on its folder, not on the file.
        std::error_code ec;
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    data_.reset();
}

// Goes through the menu action, as a user would, and not through a constructor, so the window is
// the one the main window keeps and hands out by garage().
GarageWindow& GarageWindowTest::open()
{
    session_->form().Garage1->trigger();
    GarageWindow& window = *session_->form().garage();
    // QVERIFY leaves its function with a plain return, which does not compile in a function that
    // returns a reference; the lambda gives it a void function to leave. When the wait fails, the
    // test is marked as failed but open() still returns the window.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&window)); }();
    return window;
}

// Needs the main window to hold kStart, since the expected texts are worked out from it. Tests
// that loaded kOther before therefore call loadInputs(kStart) first. A failed check leaves this
// helper only; the calling test goes on but counts as failed.
void GarageWindowTest::calculatorGoesOn()
{
    TForm1& form = session_->form();
    QSignalSpy recalculated(&form, &TForm1::recalculated);
    const int before = form.frontpulley->position();
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("frontpulley"), true));
    // One click on the arrow must give one recalculation: none would mean the main window hangs on
    // the garage's fault, two that something answered the change a second time.
    QCOMPARE(recalculated.size(), 1);
    QCOMPARE(form.frontpulley->position(), before + 1);
    // The expected state is built from kStart and not read from the form, so an input that had
    // moved by mistake shows up as a difference in the texts.
    calc::DriveInputs expected = calc::driveInputs(kStart);
    expected.frontpulley = before + 1;
    const QString difference = wt::firstDifference(wt::expectedTexts(expected), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    form.Workbench1->trigger();
    // The visibility is polled with QTRY_VERIFY, as a window may need a few turns of the event
    // loop before it shows.
    QVERIFY(form.workbench() != nullptr);
    QTRY_VERIFY(form.workbench()->isVisible());
}

// Covers the life of the window from before its first use, through the keyboard path, to a close
// and a second opening.
void GarageWindowTest::toolsMenuOpensOneWindow()
{
    TForm1& form = session_->form();
    // The main window makes the garage window on demand: garage() is null until the menu item is
    // first used.
    QVERIFY(form.garage() == nullptr);
    // Nothing is made in the data folder before the garage is asked for.
    QVERIFY(!fs::exists(garageFile().parent_path()));
    QCOMPARE(form.Tools1->actions(), QList<QAction*>({form.Workbench1, form.Garage1}));

    // Alt+T, then G, as the keyboard reaches it.
    QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
    // The menu opens through the event loop, so the test waits for it before sending the second
    // key; sent too early, the G would go to a menu that is not yet up.
    QTRY_VERIFY(form.Tools1->isVisible());
    QTest::keyClick(form.Tools1, Qt::Key_G);
    GarageWindow* window = form.garage();
    QVERIFY(window != nullptr);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Veltrane Garage"));
    QVERIFY(window->isWindow());
    QVERIFY(window->parentWidget() == nullptr);
    QCOMPARE(window->windowModality(), Qt::NonModal);
    // Qt ends the program when the last visible window with WA_QuitOnClose closes. A garage window
    // with that attribute would keep the program running after the main window has gone.
    QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(window->store() != nullptr);
    // The store is already bound to its path although no file lies there yet; the checks below
    // confirm that opening alone makes none.
    QCOMPARE(window->store()->file(), garageFile());
    // Only the first save makes the garage.
    QVERIFY(!fs::exists(garageFile()));
    // A missing garage file is the normal state on a first start, not a fault, so the message line
    // stays empty and the count says there are no setups.
    QCOMPARE(window->message(), QString());
    QCOMPARE(child<QLabel>(window, "count")->text(), QStringLiteral("No setups yet"));
    QVERIFY(form.isEnabled());

    // Asked again: the same window, shown again after a close.
    window->close();
    // Closing hides the window and keeps the object, so the pointer can still be used below and
    // compared with what the next opening shows.
    QVERIFY(!window->isVisible());
    form.Garage1->trigger();
    QCOMPARE(form.garage(), window);
    QTRY_VERIFY(window->isVisible());
}

// Follows a setup from the main window through the dialog into the file, and back out through a
// second Garage object.
void GarageWindowTest::saveKeepsTheMainWindowsSetup()
{
    TForm1& form = session_->form();
    // Both values differ from the start setup, 42500 against 40000 and 587 against 600, so a save
    // that took the start values instead of the shown ones would be caught further down.
    form.applyInputChanges({{calc::Input::enginerpm, 42500}, {calc::Input::fronttiresize, 587}});
    const calc::StoredInputs shown = form.storedInputs();
    GarageWindow& window = open();

    // A failed QVERIFY or QCOMPARE inside the handler leaves only the lambda. This flag is set in
    // its last line, so it stays false when the handler was left early.
    bool handled = false;
    // The handler must be registered before the click that opens the dialog, because the dialog is
    // modal and waits for an answer. The watchdog calls the handler with the dialog; a
    // pendingExpectations() of 0 afterwards tells that it was called.
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Today, as the racer saves it at the track.
        QCOMPARE(child<QLineEdit>(dialog, "date")->text(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(child<QLabel>(dialog, "nameCount")->text(), QStringLiteral("0 of 200 characters"));
        QTest::keyClicks(child<QLineEdit>(dialog, "name"), QStringLiteral("Hall 4 qualifying"));
        QCOMPARE(child<QLabel>(dialog, "nameCount")->text(), QStringLiteral("17 of 200 characters"));
        // The car of a new setup: the preset chosen in the main window.
        QCOMPARE(child<QLineEdit>(dialog, "car")->text(), QStringLiteral("Korvell T1"));
        QTest::keyClicks(child<QLineEdit>(dialog, "track"), QStringLiteral("Hall 4"));
        child<QLineEdit>(dialog, "date")->setText(QStringLiteral("2026-12-05"));
        child<QComboBox>(dialog, "surface")->setCurrentText(QStringLiteral("carpet"));
        auto* temperature = child<QAbstractSpinBox>(dialog, "temperature");
        temperature->setFocus();
        // Selecting everything first lets the typed figure replace the one shown; otherwise the
        // digits would be added to it.
        temperature->selectAll();
        // Typed in degrees, kept in tenths of a degree: 21.5 is read back below as 215.
        QTest::keyClicks(temperature, QStringLiteral("21.5"));
        auto* notes = child<QPlainTextEdit>(dialog, "notes");
        QTest::keyClicks(notes, QStringLiteral("Grippy."));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("Rear tyre new."));
        // The line break counts as one character: 7 for "Grippy.", 1 for the break and 14 for
        // "Rear tyre new." make 22.
        QCOMPARE(child<QLabel>(dialog, "notesCount")->text(), QStringLiteral("22 of 20,000 characters"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->problem(), QString());
        // Read inside the handler, where the dialog object surely still exists.
        handled = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QVERIFY(handled);

    // Read back through a connection of its own.
    garage::Garage g(garageFile());
    // find() gives an optional id; it is checked before the dereference two lines further on.
    const auto id = g.find("Hall 4 qualifying");
    QVERIFY(id.has_value());
    const garage::Revision r = g.load(*id);
    QCOMPARE(r.number, 1);
    // Compared with the copy taken from the main window before the garage window was opened, so
    // the detour through dialog and file may not alter an input.
    QCOMPARE(r.setup.inputs, shown);
    QCOMPARE(r.setup.car, std::string("Korvell T1"));
    QCOMPARE(r.setup.track, std::string("Hall 4"));
    QCOMPARE(r.setup.date, std::string("2026-12-05"));
    QCOMPARE(r.setup.surface, std::string("carpet"));
    QCOMPARE(r.setup.temperatureTenths, std::optional<std::int32_t>(215));
    QCOMPARE(r.setup.notes, std::string("Grippy.\nRear tyre new."));

    // The window must have refreshed its own list after the save, chosen the new setup and shown
    // its notes, without the user doing anything more.
    QCOMPARE(listedNames(window), QStringList{QStringLiteral("Hall 4 qualifying")});
    QCOMPARE(window.chosenId(), id);
    QVERIFY2(window.message().contains(QStringLiteral("Saved \u201cHall 4 qualifying\u201d as revision 1")),
             qPrintable(window.message()));
    QVERIFY(child<QPlainTextEdit>(&window, "details")->toPlainText().contains(QStringLiteral("Rear tyre new.")));
}

// The chosen setup's texts come first; saving it under its name asks, in
// the dialog, before it adds a revision, and every earlier revision stays.
void GarageWindowTest::savingAnExistingNameAsksFirst()
{
    TForm1& form = session_->form();
    garage::Setup first = setupOf("Club race", "Korvell T2", "Club carpet");
    first.notes = "baseline";
    const std::int64_t id = seed({first}).front();
    GarageWindow& window = open();
    // The chosen setup matters here: the save dialog takes its texts from it, and so starts with a
    // name the garage already has.
    QVERIFY(window.choose(id));
    // One input is moved, so that the second revision can be told from the first by its inputs.
    form.applyInputChanges({{calc::Input::pulley_rear, 51}});

    // Filled inside the dialog's handler and compared after it has closed, when the whole exchange
    // is over.
    QString question, buttonText, nameShown;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        nameShown = child<QLineEdit>(dialog, "name")->text();
        QCOMPARE(child<QLineEdit>(dialog, "car")->text(), QStringLiteral("Korvell T2"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Asked, not saved yet.
        QVERIFY(dialog->isVisible());
        question = dialog->question();
        buttonText = dialog->saveButton()->text();
        // A Garage opened just for this line reads what is really in the file: still revision 1,
        // so the first click has asked and written nothing.
        QCOMPARE(garage::Garage(garageFile()).load(id).number, 1);
        // Typing another name takes the question back.
        auto* name = child<QLineEdit>(dialog, "name");
        // Moves the cursor behind the name without selecting it, so the next key adds a letter;
        // with the text selected it would replace the whole name.
        name->end(false);
        QTest::keyClick(name, Qt::Key_X);
        QCOMPARE(name->text(), QStringLiteral("Club racex"));
        QCOMPARE(dialog->question(), QString());
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("&Save"));
        // Back at the taken name, the question has to be asked anew. The first click after this
        // brings it up again, the second one confirms it and saves.
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY2(dialog->isVisible() && !dialog->question().isEmpty(), qPrintable(dialog->problem()));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->problem()));
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);

    QCOMPARE(nameShown, QStringLiteral("Club race"));
    QVERIFY2(question.contains(QStringLiteral("\u201cClub race\u201d is already in the garage, at revision 1")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("revision 2")), qPrintable(question));
    QCOMPARE(buttonText, QStringLiteral("&Add revision 2"));

    garage::Garage g(garageFile());
    const std::vector<garage::Revision> history = g.history(id);
    QCOMPARE(history.size(), std::size_t(2));
    // The first revision still holds the inputs it was saved with; the changed pulley appears in
    // the second one alone.
    QCOMPARE(history[0].setup.inputs, kStart);
    QCOMPARE(history[1].setup.inputs[calc::indexOf(calc::Input::pulley_rear)], 51);
    // The notes were not touched in the dialog, so they must come through it unchanged from the
    // chosen setup.
    QCOMPARE(history[1].setup.notes, std::string("baseline"));
    // One setup with two revisions, not two setups of the same name.
    QCOMPARE(g.list().size(), std::size_t(1));
    QCOMPARE(window.model()->at(0)->revision, 2);
    QVERIFY2(window.message().contains(QStringLiteral("as revision 2")), qPrintable(window.message()));
}

// Every row gives a field by its object name, a text to put in it and the exact message wanted.
// The garage-side rules show in the choice of rows: blanks alone are no name, a date must have the
// right form and also exist, and lengths have a limit.
void GarageWindowTest::saveDialogRefusesWhatTheGarageCannotKeep_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");

    // Three blanks count as no name at all.
    QTest::newRow("no name") << "name" << "   " << "Name is empty.";
    // Well formed but impossible, as February 2027 ends on the 28th. The message differs from the
    // one for a date in another notation, so the dialog has to tell the two cases apart.
    QTest::newRow("a day the calendar has not") << "date" << "2027-02-30" << "Date names no such day.";
    QTest::newRow("a 13th month") << "date" << "2027-13-01" << "Date names no such day.";
    QTest::newRow("a date written otherwise") << "date" << "5.12.2026" << "Date is not a date written YYYY-MM-DD.";
    // One character over the limit: 201 against 200.
    QTest::newRow("a name too long") << "name" << QString(201, QLatin1Char('n')) << "Name is longer than 200 characters.";
    // The letter takes two bytes in UTF-8, so 201 characters are 402 bytes. The message must still
    // speak of characters.
    QTest::newRow("a track too long, counted in characters")
        << "track" << QString(201, QChar(0x00e9)) << "Track is longer than 200 characters.";
}

// Each problem is said in the dialog, which stays open with the field to
// mend in focus; nothing reaches the garage until it is mended.
void GarageWindowTest::saveDialogRefusesWhatTheGarageCannotKeep()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, says);
    GarageWindow& window = open();
    QString problem;
    QString focused;
    bool savedAfterMending = false;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        // Given a valid name first, so that the field of the row is the only thing to refuse. In
        // the rows about the name itself, the next lines overwrite it.
        child<QLineEdit>(dialog, "name")->setText(QStringLiteral("Mended"));
        auto* edit = child<QLineEdit>(dialog, qPrintable(field));
        edit->setText(text);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        problem = dialog->problem();
        // Taken while the dialog is still up. Its object name is compared with the row's field
        // below; an empty string stands for no focus at all and fails there.
        focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        // Read from the file itself, which holds no setup after the refused click.
        QVERIFY(garage::Garage(garageFile()).list().empty());
        // Only a name is required: in the rows about date and track, emptying the field is enough
        // to make the setup acceptable.
        edit->setText(field == QLatin1String("name") ? QStringLiteral("Mended") : QString());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        savedAfterMending = !dialog->isVisible();
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(problem, says);
    QCOMPARE(focused, field);
    QVERIFY(savedAfterMending);
    QCOMPARE(listedNames(window), QStringList{QStringLiteral("Mended")});
}

// Three ways to the same action. The test's last branch takes whatever is not "button" or "enter"
// as the access key, so a new way needs a branch of its own.
void GarageWindowTest::loadSetsAllInputsWithOneRecalculation_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the Load button") << "button";
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("Alt+L") << "accesskey";
}

void GarageWindowTest::loadSetsAllInputsWithOneRecalculation()
{
    QFETCH(QString, how);
    TForm1& form = session_->form();
    // Alpha holds the inputs the main window already has and Winter final holds others, so loading
    // the wrong one of the two would leave the main window unchanged and be noticed.
    const std::vector<std::int64_t> ids =
        seed({setupOf("Alpha", "Korvell T1", "Hall 4"), setupOf("Winter final", "Korvell T3", "Winter hall", kOther)});
    // The workbench is open too: it hears of the new setup once.
    form.Workbench1->trigger();
    GarageWindow& window = open();
    window.activateWindow();
    // The row with Alt+L needs an active window, because Qt matches access keys only there; the
    // test waits until activation has taken place.
    QTRY_VERIFY(window.isActiveWindow());
    QCOMPARE(form.modelname->currentIndex(), 0);
    QVERIFY(window.choose(ids[1]));
    // The keys are sent to the list, so it should have the focus, as it would for a user who has
    // just chosen a setup in it.
    window.list()->setFocus();

    QSignalSpy announced(&form, &TForm1::recalculated);
    {
        // Two separate counts: the signal tells how often the other windows hear of the change,
        // the counter watches the recalculation itself through one of the main window's displays.
        // Fourteen inputs set one at a time would push both above one.
        wt::RecalcCounter counter(form.frontpulley_screen);
        if (how == QLatin1String("button"))
            QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(window.list(), Qt::Key_Return);
        else
            QTest::keyClick(window.list(), Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(counter.count(), 1);
    }
    // The signal carries the stored inputs; they are checked as well as the form, because
    // listeners such as the workbench work from what they are sent.
    QCOMPARE(announced.first().first().value<calc::StoredInputs>(), kOther);
    QCOMPARE(form.storedInputs(), kOther);
    // The expected texts are worked out from kOther independently of the form, so every shown
    // figure has to belong to the loaded setup, with none left from the old one.
    const QString difference =
        wt::firstDifference(wt::expectedTexts(calc::driveInputs(kOther)), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The model list keeps its choice, as after changes by hand.
    QCOMPARE(form.modelname->currentIndex(), 0);
    QVERIFY2(window.message().contains(QStringLiteral("Loaded \u201cWinter final\u201d, revision 1")),
             qPrintable(window.message()));
    // Still the same choice in the garage, ready for the next load.
    QCOMPARE(window.chosenId(), std::optional(ids[1]));
}

// The wording of the count changes with the filter: a plain number of setups while nothing is
// typed, "match" or "matches" once something is, and a sentence of its own for no match.
void GarageWindowTest::filterAsYouType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("count");

    // The setups are seeded in another order, starting with Winter final, so this row also shows
    // the sorting by name.
    QTest::newRow("nothing typed: every setup, by name")
        << "" << QStringList{"Hall 4 dry", "Outdoor wet", "Rain 50%", "Winter final"} << "4 setups";
    // Outdoor wet is found by its track, Ring, and not by its name. Hall 4 dry, with Club room and
    // Korvell T1, has no such letter and drops out.
    QTest::newRow("a letter in a name or a track, any case")
        << "I" << QStringList{"Outdoor wet", "Rain 50%", "Winter final"} << "3 setups match";
    QTest::newRow("a car") << "t3" << QStringList{"Outdoor wet", "Winter final"} << "2 setups match";
    // In an SQL LIKE pattern a bare percent sign would match all four setups; here it has to find
    // just the one that has it in its name.
    QTest::newRow("a wildcard taken literally") << "%" << QStringList{"Rain 50%"} << "1 setup matches";
    QTest::newRow("nothing matches") << "zz" << QStringList{} << "No setup matches";
}

void GarageWindowTest::filterAsYouType()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, count);
    seed({setupOf("Winter final", "Korvell T3", "Winter hall"), setupOf("Hall 4 dry", "Korvell T1", "Club room"),
          setupOf("Outdoor wet", "Korvell T3", "Ring"), setupOf("Rain 50%", "Korvell T5", "Street")});
    GarageWindow& window = open();
    auto* filter = child<QLineEdit>(&window, "filter");
    // The letters are typed into the filter field, so it gets the focus first, as it would from a
    // user.
    filter->setFocus();
    // Letter by letter, each listing at once.
    QTest::keyClicks(filter, typed);
    // No waiting in between: the list has to be up to date as soon as the last key has been
    // handled. In the row with nothing typed, the list is checked as it was on opening.
    QCOMPARE(listedNames(window), listed);
    QCOMPARE(child<QLabel>(&window, "count")->text(), count);
    // Down goes on to the list, its first setup chosen.
    if (!listed.isEmpty()) {
        // Skipped for an empty list, where there is no first setup to choose.
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(window.chosenId().has_value(), true);
        QCOMPARE(QString::fromStdString(window.model()->at(0)->name), listed.first());
    }
    filter->clear();
    // Emptying the field lifts the filter and brings back all four seeded setups.
    QCOMPARE(window.model()->rowCount(), 4);
}

// Runs through deletion and undo twice, first with the mouse and then with the keyboard, and at
// the end looks at what this left in the file.
void GarageWindowTest::deleteThenUndo()
{
    const std::vector<std::int64_t> ids = seed({setupOf("A", "", ""), setupOf("B", "", ""), setupOf("C", "", "")});
    GarageWindow& window = open();
    QVERIFY(window.choose(ids[1]));
    auto* undo = buttonOf(&window, "undo");
    // Undo is hidden while there is nothing to undo, and must be hidden again once it has been
    // used.
    QVERIFY(!undo->isVisible());
    QTest::mouseClick(buttonOf(&window, "delete"), Qt::LeftButton);
    QCOMPARE(listedNames(window), (QStringList{"A", "C"}));
    // The next setup takes its place.
    QCOMPARE(window.chosenId(), std::optional(ids[2]));
    QVERIFY2(window.message().startsWith(QStringLiteral("Deleted \u201cB\u201d.")), qPrintable(window.message()));
    QVERIFY(undo->isVisible());
    QVERIFY(undo->isEnabled());
    // Gone from the file as well as from the list: the name is no longer found by a second Garage
    // object.
    QVERIFY(garage::Garage(garageFile()).find("B") == std::nullopt);

    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(listedNames(window), (QStringList{"A", "B", "C"}));
    // The setup comes back under the id it had, so what refers to it by id still fits.
    QCOMPARE(window.chosenId(), std::optional(ids[1]));
    QCOMPARE(window.message(), QStringLiteral("Brought back \u201cB\u201d."));
    QVERIFY(!undo->isVisible());

    // From the keyboard: Delete in the list, then Ctrl+Z.
    window.activateWindow();
    // The shortcuts of the second half need the window to be active; the first half used the mouse
    // and did not depend on that.
    QTRY_VERIFY(window.isActiveWindow());
    window.list()->setFocus();
    QVERIFY(window.choose(ids[0]));
    QTest::keyClick(window.list(), Qt::Key_Delete);
    QCOMPARE(listedNames(window), (QStringList{"B", "C"}));
    QTest::keyClick(window.list(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(listedNames(window), (QStringList{"A", "B", "C"}));
    // Three entries of A: saved, deleted, brought back; its texts as saved,
    // and still its revision 1, which only a save would move on.
    garage::Garage g(garageFile());
    // Asked by the old id: a deletion is kept as a further entry and does not wipe the history,
    // which is what makes bringing a setup back possible.
    const auto history = g.history(ids[0]);
    QCOMPARE(history.size(), std::size_t(3));
    QVERIFY(history[1].deleted);
    QCOMPARE(history[2].setup, history[0].setup);
    for (const garage::Revision& r : history)
        QCOMPARE(r.number, 1);
    QCOMPARE(window.model()->at(window.model()->rowOf(ids[0]))->revision, 1);
}

// Once Undo is gone (another message took its place), "Deleted setups…"
// lists what was deleted, latest first, and brings one back.
void GarageWindowTest::deletedSetupsBroughtBack()
{
    const std::vector<std::int64_t> ids = seed({setupOf("A", "", ""), setupOf("B", "", ""), setupOf("C", "", "")});
    GarageWindow& window = open();
    // C is deleted first and A second. With the latest on top, A stands in row 0 and C in row 1,
    // so selecting row 1 below brings back C.
    for (std::int64_t id : {ids[2], ids[0]}) {
        QVERIFY(window.choose(id));
        QTest::mouseClick(buttonOf(&window, "delete"), Qt::LeftButton);
    }
    // After the second deletion B is the chosen setup, so this load succeeds, and its message
    // replaces the one that offered Undo.
    QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
    QVERIFY(!buttonOf(&window, "undo")->isVisible());

    QStringList shown;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<DeletedSetupsDialog*>(w);
        QVERIFY(dialog);
        // The names are collected before the button is pressed, since bringing a setup back may
        // change or close the dialog.
        for (int r = 0; r < dialog->view()->model()->rowCount(); ++r)
            shown << dialog->view()->model()->index(r, 0).data().toString();
        dialog->view()->selectRow(1);
        QTest::mouseClick(dialog->bringBackButton(), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(&window, "deletedSetups"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(shown, (QStringList{"A", "C"}));
    QCOMPARE(listedNames(window), (QStringList{"B", "C"}));
    QCOMPARE(window.chosenId(), std::optional(ids[2]));
    QCOMPARE(window.message(), QStringLiteral("Brought back \u201cC\u201d."));
    // Bringing back is not a save, so the revision number stays at 1.
    QCOMPARE(window.model()->at(window.model()->rowOf(ids[2]))->revision, 1);
}

void GarageWindowTest::historyLoadsARevision()
{
    TForm1& form = session_->form();
    // Revision 1 holds kOther, revision 2 this variation and revision 3 kStart, which the main
    // window holds already. As the three differ, a load of the wrong revision cannot pass for
    // revision 1.
    calc::StoredInputs second = kStart;
    second[calc::indexOf(calc::Input::klokgear2)] = 17;
    garage::Setup s = setupOf("Season", "Korvell T4", "Hall 4", kOther);
    s.notes = "first try";
    const std::int64_t id = seed({s}).front();
    {
        // In a block of its own, so that this Garage object is gone before the window opens the
        // file.
        garage::Garage g(garageFile());
        s.inputs = second;
        s.notes = "second try";
        g.save(id, s);
        s.inputs = kStart;
        s.notes = "third try";
        g.save(id, s);
    }
    GarageWindow& window = open();
    QVERIFY(window.choose(id));

    // The dialog lists the newest revision first, so three saves must read 3, 2, 1.
    QList<int> numbers;
    QString notesOfChosen;
    QSignalSpy announced(&form, &TForm1::recalculated);
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<HistoryDialog*>(w);
        QVERIFY(dialog);
        const QAbstractItemModel* m = dialog->view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            numbers << m->index(r, ui::garage::RevisionListModel::number).data().toInt();
        // Revision 1, from the keyboard: Ctrl+End, then Enter.
        dialog->view()->setFocus();
        // With the newest on top, the last row is the oldest revision.
        QTest::keyClick(dialog->view(), Qt::Key_End, Qt::ControlModifier);
        notesOfChosen = child<QPlainTextEdit>(dialog, "notes")->toPlainText();
        QTest::keyClick(dialog->view(), Qt::Key_Return);
    });
    QTest::mouseClick(buttonOf(&window, "history"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(numbers, (QList<int>{3, 2, 1}));
    QCOMPARE(notesOfChosen, QStringLiteral("first try"));
    // The fourteen inputs of an old revision arrive in one recalculation too, as they do from the
    // list.
    QCOMPARE(announced.size(), 1);
    QCOMPARE(form.storedInputs(), kOther);
    QVERIFY2(window.message().contains(QStringLiteral("revision 1")), qPrintable(window.message()));
    // Loading is no save: the setup keeps its three revisions.
    QCOMPARE(garage::Garage(garageFile()).history(id).size(), std::size_t(3));
}

// "Compare with current…" opens the compare window on the main window's
// inputs against the setup (or the revision chosen in its history), and
// follows the main window; "Print setup sheet…" asks where, then prints
// that revision there, or says why it could not.
void GarageWindowTest::compareAndSheetFromTheGarage()
{
    // Revision 1 holds kStart and revision 2, added in the block below, holds kOther. The inputs
    // on the right-hand side therefore tell which revision the compare window shows.
    const std::int64_t id = seed({setupOf("Season", "", "")}).front();
    {
        garage::Garage g(garageFile());
        g.save(id, setupOf("Season", "", "", kOther));
    }
    TForm1& form = session_->form();
    GarageWindow& window = open();
    QVERIFY(window.choose(id));
    // The window signals every request as well as carrying it out; the spies check the id and
    // revision it passes on.
    QSignalSpy compare(&window, &GarageWindow::compareRequested);
    QSignalSpy sheet(&window, &GarageWindow::sheetRequested);
    QTest::mouseClick(buttonOf(&window, "compare"), Qt::LeftButton);
    QCOMPARE(compare.size(), 1);
    QCOMPARE(compare.first().at(0).value<std::int64_t>(), id);
    // No revision number here: the request means the setup as it stands, and the rows compared
    // below show that this is the latest one. A request from the history names its revision
    // instead.
    QCOMPARE(compare.first().at(1).value<std::optional<int>>(), std::nullopt);
    CompareWindow* compared = window.compareWindow();
    QVERIFY(compared != nullptr);
    QTRY_VERIFY(compared->isVisible());
    // A side without an id stands for the main window's present inputs.
    QCOMPARE(compared->leftSide(), CompareSide{});
    QCOMPARE(compared->rightSide(), (CompareSide{id, std::nullopt}));
    // Reads the comparison anew on each call and joins left and right, so one string list covers
    // both columns and their order.
    const auto inputRows = [&] {
        QStringList rows;
        for (const garage::CompareRow& r : compared->comparison().inputs)
            rows << QString::fromStdString(r.left + "|" + r.right);
        return rows;
    };
    // Worked out with the library's own compare function, so what is tested is that the window
    // hands it the right two sets of inputs in the right order.
    const garage::Comparison expected = garage::compare(form.storedInputs(), kOther);
    QStringList expectedRows;
    for (const garage::CompareRow& r : expected.inputs)
        expectedRows << QString::fromStdString(r.left + "|" + r.right);
    QCOMPARE(inputRows(), expectedRows);
    // A click in the main window moves the left side.
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("frontpulley"), true));
    // The left side must move at once with the click, without a new request. The first row and the
    // first stored input are both the front pulley.
    QCOMPARE(compared->comparison().inputs.front().left, std::to_string(form.storedInputs()[0]));

    const QString pdf = QDir(data_->path()).filePath(QStringLiteral("Season.pdf"));
    // The print button first asks for a place; the watchdog answers the file dialog with this
    // path.
    session_->watchdog().expectModal([&](QWidget* w) { guitest::answerFileDialog(w, pdf); });
    QTest::mouseClick(buttonOf(&window, "sheet"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(sheet.size(), 1);
    QCOMPARE(sheet.first().at(0).value<std::int64_t>(), id);
    // Printing gives the revision as a number, 2 for the latest one, where the compare request
    // above left it open.
    QCOMPARE(sheet.first().at(1).toInt(), 2);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // These five bytes open every PDF file, which is enough to tell a real sheet from an empty
    // file; what is printed on it is not this test's matter.
    QVERIFY(printed.read(5) == "%PDF-");
    QVERIFY2(window.message().contains(QStringLiteral("revision 2")), qPrintable(window.message()));
    // A folder that is not there: said, nothing written.
    const QString nowhere = QDir(data_->path()).filePath(QStringLiteral("gone/Season.pdf"));
    // Called directly, without the file dialog, so that a path in a missing folder can be tried.
    // It reports failure by its return value and by the message line.
    QVERIFY(!window.writeSheet(id, 1, nowhere));
    QVERIFY2(window.message().contains(QStringLiteral("gone")), qPrintable(window.message()));
    QVERIFY(!QFile::exists(nowhere));

    // From the history: revision 1, compared and printed.
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<HistoryDialog*>(w);
        QVERIFY(dialog);
        dialog->view()->selectRow(1); // revision 1
        QTest::mouseClick(dialog->button(HistoryDialog::Action::compare), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(&window, "history"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(compare.size(), 2);
    QCOMPARE(compare.last().at(1).value<std::optional<int>>(), std::optional<int>(1));
    QCOMPARE(compared->rightSide(), (CompareSide{id, 1}));
    // 35 teeth from revision 1, where the latest revision would show 30.
    QCOMPARE(compared->comparison().inputs.front().right, std::to_string(kStart[0]));
    const QString first = QDir(data_->path()).filePath(QStringLiteral("Season-1.pdf"));
    // Two dialogs follow one click, so two expectations are queued before it: the history dialog
    // first, then the file dialog.
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<HistoryDialog*>(w);
        QVERIFY(dialog);
        dialog->view()->selectRow(1);
        QTest::mouseClick(dialog->button(HistoryDialog::Action::sheet), Qt::LeftButton);
    });
    // The file dialog that follows starts where the last one ended; it is
    // cancelled: nothing is printed.
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        QVERIFY(files != nullptr);
        QCOMPARE(files->directory().absolutePath(), data_->path());
        files->reject();
    });
    QTest::mouseClick(buttonOf(&window, "history"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    // The cancelled request has still been signalled, which makes two signals with no second file.
    QCOMPARE(sheet.size(), 2);
    QCOMPARE(sheet.last().at(1).toInt(), 1);
    QVERIFY(!QFile::exists(first));
    // The same revision printed directly, to show that the cancelled dialog left nothing behind
    // that hinders a later print.
    QVERIFY(window.writeSheet(id, 1, first));
    QVERIFY(QFile::exists(first));
    QVERIFY2(window.message().contains(QStringLiteral("revision 1")), qPrintable(window.message()));

    // The compare window goes with the garage window.
    window.close();
    QVERIFY(!compared->isVisible());
}

// Rows that leave a readable garage, or none yet, still open a store; the others give no store at
// all. That difference decides which half of the test's checks applies.
void GarageWindowTest::faultsAreSaidAndTheCalculatorGoesOn_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("opens");      // read-only: listed, not written
    QTest::addColumn<QString>("named");   // the path the message names
    QTest::addColumn<QStringList>("says");

    // Looked up when the fault runs, not now. Qt Test fills this table before init() makes the
    // row's data folder, so a path taken here would be the wrong one. The faults capture these
    // lambdas by value because they outlive this function.
    const auto file = [] { return garageFile(); };
    const auto folder = [] { return garageFile().parent_path(); };
    const auto withOneSetup = [] { seed({setupOf("Kept", "Korvell T1", "Hall 4", kOther)}); };

    // Two kilobytes times four of one letter: the file has a believable size but no SQLite header.
    QTest::newRow("a damaged file")
        << Fault([=] {
               fs::create_directories(folder());
               QFile f(QString::fromStdString(file().string()));
               QVERIFY(f.open(QIODevice::WriteOnly));
               f.write(QByteArray(8192, 'Z'));
           })
        << false << "file" << QStringList{"damaged", "move it aside", "work as before"};
    // A proper garage with one setup, marked with a layout number above the one this program
    // writes. The file is intact, so the advice must differ from that for a damaged one.
    QTest::newRow("a newer layout")
        << Fault([=] {
               withOneSetup();
               QVERIFY(sql(file(), "PRAGMA user_version = 9"));
           })
        << false << "file" << QStringList{"newer Veltrane", "XDG_DATA_HOME"};
    // A sound SQLite file with a table of someone else's; it must be recognised as foreign and
    // left alone.
    QTest::newRow("another program's database")
        << Fault([=] {
               fs::create_directories(folder());
               QVERIFY(sql(file(), "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);"));
           })
        << false << "file" << QStringList{"is not a Veltrane garage"};
    // The file itself keeps its permissions. SQLite writes a journal beside the database, so a
    // folder without write permission is enough to prevent saving, while reading goes on.
    QTest::newRow("a read-only folder")
        << Fault([=] {
               withOneSetup();
               fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
           })
        << true << "folder" << QStringList{"cannot be written", "Make it writable"};
    // Here the parent of the garage's folder is locked, so neither folder nor file exists. The
    // store opens all the same, with an empty list.
    QTest::newRow("a data folder where none can be made")
        << Fault([=] { fs::permissions(folder().parent_path(), fs::perms::owner_read | fs::perms::owner_exec); })
        << true << "folder" << QStringList{"cannot be made", "XDG_DATA_HOME"};
    // The opposite of the read-only folder: the folder could be written, the file not, and the
    // message names the file.
    QTest::newRow("a read-only file")
        << Fault([=] {
               withOneSetup();
               fs::permissions(file(), fs::perms::owner_read);
           })
        << true << "file" << QStringList{"read-only", "Make it writable"};
}

// Each fault: a message naming the file (or folder) and what to do, no
// write to the file, and the calculator and workbench as before.
void GarageWindowTest::faultsAreSaidAndTheCalculatorGoesOn()
{
    QFETCH(Fault, fault);
    QFETCH(bool, opens);
    QFETCH(QString, named);
    QFETCH(QStringList, says);
    fault();
    // A QVERIFY inside the fault leaves only that lambda, so the test has to ask whether it
    // failed; otherwise it would go on with a fault that was never set up.
    if (QTest::currentTestFailed())
        return;
    const fs::path path = named == QLatin1String("file") ? garageFile() : garageFile().parent_path();
    QFile file(QString::fromStdString(garageFile().string()));
    // A marker stands for "no file". Comparing with it at the end also catches a file that was
    // made where there was none.
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    file.close();

    GarageWindow& window = open();
    const QString message = window.message();
    // The path is looked for with its quotation marks, so a longer path that merely begins the
    // same does not pass.
    QVERIFY2(message.contains(QLatin1Char('"') + QString::fromStdString(path.string()) + QLatin1Char('"')),
             qPrintable(message));
    for (const QString& s : says)
        QVERIFY2(message.contains(s), qPrintable(message));
    QCOMPARE(window.store() != nullptr, opens);
    // Try again is offered for every kind of fault, since the user can mend the cause while the
    // window is open.
    QVERIFY(buttonOf(&window, "retry")->isVisible());
    // Nothing can be saved or deleted; what was kept can still be loaded.
    QVERIFY(!buttonOf(&window, "save")->isEnabled());
    QVERIFY(!buttonOf(&window, "deletedSetups")->isEnabled());
    // The row in which no folder can be made: the store is open, but there was nothing to keep.
    if (opens && before == "<none>") {
        QCOMPARE(window.model()->rowCount(), 0);
    } else if (opens) {
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("Kept")});
        window.list()->selectRow(0);
        // A chosen setup alone does not make Delete available; the file must be writable too.
        QVERIFY(!buttonOf(&window, "delete")->isEnabled());
        QVERIFY(buttonOf(&window, "load")->isEnabled());
        QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
        QCOMPARE(session_->form().storedInputs(), kOther);
        // Back to the start inputs, which calculatorGoesOn() takes for granted further down.
        session_->form().loadInputs(kStart);
    } else {
        QCOMPARE(window.model()->rowCount(), 0);
        // Without a store there is nothing to filter, so the field is switched off.
        QVERIFY(!child<QLineEdit>(&window, "filter")->isEnabled());
    }
    QFile after(QString::fromStdString(garageFile().string()));
    // Byte for byte as before, after opening, listing and, where possible, loading.
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray("<none>"), before);

    calculatorGoesOn();
    // The garage window itself still answers.
    window.close();
    session_->form().Garage1->trigger();
    // The same window must come back after a close even though its garage is still faulty.
    QTRY_VERIFY(window.isVisible());
}

// The way out that the message for a damaged file suggests, done step by step: move the file away
// and press Try again.
void GarageWindowTest::aDamagedFileMovedAsideOpensOnTryAgain()
{
    fs::create_directories(garageFile().parent_path());
    {
        QFile f(QString::fromStdString(garageFile().string()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'Z'));
    }
    GarageWindow& window = open();
    QVERIFY(window.store() == nullptr);
    // After the rename there is no garage file at all, the same state as on a first start, so the
    // retry ends with an open store and no message.
    fs::rename(garageFile(), garageFile().string() + ".damaged");
    QTest::mouseClick(buttonOf(&window, "retry"), Qt::LeftButton);
    QVERIFY(window.store() != nullptr);
    QCOMPARE(window.message(), QString());
    QVERIFY(!buttonOf(&window, "retry")->isVisible());
    QVERIFY(buttonOf(&window, "save")->isEnabled());
}

// A file whose damage only SQLite's quick check finds (a wrong count of
// free pages): listed and loaded; the first delete is refused naming the
// file and what to do, saving and deleting are then greyed, and the file
// stays as it was.
void GarageWindowTest::aDamagedFileIsListedButNeverWritten()
{
    seed({setupOf("Kept", "Korvell T1", "Hall 4", kOther)});
    {
        // Opened for reading and writing together, which keeps the contents; for writing alone the
        // stream would empty the file first.
        std::fstream io(garageFile(), std::ios::binary | std::ios::in | std::ios::out);
        // In SQLite's file header the four bytes from offset 36 hold the number of free pages,
        // highest byte first. They now say 7, while the rest of the file stays readable.
        io.seekp(36);
        io.write("\0\0\0\7", 4);
    }
    QFile file(QString::fromStdString(garageFile().string()));
    // Read after the damage was done: the test compares against the damaged file, which has to
    // stay exactly like that.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    GarageWindow& window = open();
    QCOMPARE(listedNames(window), QStringList{QStringLiteral("Kept")});
    window.list()->selectRow(0);
    // Opening and listing did not find the damage, so Delete is still offered; the attempt to
    // write is what brings it to light.
    QVERIFY(buttonOf(&window, "delete")->isEnabled());
    QTest::mouseClick(buttonOf(&window, "delete"), Qt::LeftButton);
    const QString message = window.message();
    QVERIFY2(message.contains(QLatin1Char('"') + QString::fromStdString(garageFile().string()) +
                              QStringLiteral("\" is damaged")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("move the file aside")), qPrintable(message));
    QVERIFY(!buttonOf(&window, "delete")->isEnabled());
    QVERIFY(!buttonOf(&window, "save")->isEnabled());
    QVERIFY(buttonOf(&window, "retry")->isVisible());
    // The refused deletion must leave the setup in the list.
    QCOMPARE(listedNames(window), QStringList{QStringLiteral("Kept")});
    // Reading still works after the refusal, so the user can get at the setup before moving the
    // file aside.
    QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
    QCOMPARE(session_->form().storedInputs(), kOther);
    session_->form().loadInputs(kStart);
    window.close();
    // Read once the window is closed, so that anything written on closing would count as well.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// Undo brings back a setup whose name another setup took meanwhile: the
// garage refuses, and the window says so and what to do.
void GarageWindowTest::undoIntoATakenNameIsSaid()
{
    const std::int64_t id = seed({setupOf("Twin", "", "")}).front();
    GarageWindow& window = open();
    QVERIFY(window.choose(id));
    QTest::mouseClick(buttonOf(&window, "delete"), Qt::LeftButton);
    // Another Veltrane saves a new setup of that name.
    seed({setupOf("Twin", "Korvell T2", "", kOther)});
    // The name is now held by the setup just seeded, which has its own id. Bringing back the first
    // one would give two setups of one name.
    QTest::mouseClick(buttonOf(&window, "undo"), Qt::LeftButton);
    QVERIFY2(window.message().contains(QStringLiteral("name is taken by another setup")), qPrintable(window.message()));
    QVERIFY2(window.message().contains(QStringLiteral("choose another")), qPrintable(window.message()));
    // Only the new Twin is in the list; the refused undo has neither brought back the old setup
    // nor removed the new one.
    QCOMPARE(garage::Garage(garageFile()).list().size(), std::size_t(1));
    calculatorGoesOn();
}

// A setup another program changed into one an import refuses (zero teeth):
// chosen or loaded, the message line names it with its field; the main
// window keeps its inputs, and the other setups load as before.
void GarageWindowTest::aSetupChangedOutsideIsNamedAndTheOthersLoad()
{
    const std::vector<std::int64_t> ids = seed({setupOf("Bad", "", ""), setupOf("Good", "", "", kOther)});
    // The trigger has to go first, as it guards revisions against being changed. A front pulley of
    // 0 then lies outside the 5 to 80 that the message quotes.
    QVERIFY(sql(garageFile(), "DROP TRIGGER revisions_never_changed; UPDATE revisions SET frontpulley = 0 "
                              "WHERE name = 'Bad';"));
    GarageWindow& window = open();
    // Listing does not stumble over the bad inputs; they matter when the setup is chosen or
    // loaded.
    QCOMPARE(listedNames(window), (QStringList{QStringLiteral("Bad"), QStringLiteral("Good")}));
    QVERIFY(window.choose(ids[0]));
    QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
    // The message must name the setup, the field and the allowed range, and tell the user a way
    // out.
    for (const char* part : {"\"Bad\"", "field \"frontpulley\"", "out of range; allowed: 5 to 80", "delete it"})
        QVERIFY2(window.message().contains(QLatin1String(part)), qPrintable(window.message()));
    QCOMPARE(session_->form().storedInputs(), kStart);
    QVERIFY(window.choose(ids[1]));
    QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
    QCOMPARE(session_->form().storedInputs(), kOther);
    // kOther has just been loaded, and calculatorGoesOn() counts from kStart.
    session_->form().loadInputs(kStart);
    calculatorGoesOn();
}

void GarageWindowTest::buttonsOnlyWhenTheyMeanSomething()
{
    const std::int64_t id = seed({setupOf("Only", "", "")}).front();
    GarageWindow& window = open();
    // The actions that work on a chosen setup. Saving and the list of deleted setups do not need
    // one and are checked apart from these.
    const char* const needAChoice[] = {"load", "delete", "history", "compare", "sheet"};
    // Nothing is chosen on opening, even when the list has just one setup.
    QVERIFY(!window.chosenId());
    for (const char* name : needAChoice)
        QVERIFY2(!buttonOf(&window, name)->isEnabled(), name);
    QVERIFY(buttonOf(&window, "save")->isEnabled());
    QVERIFY(buttonOf(&window, "deletedSetups")->isEnabled());
    QVERIFY(window.choose(id));
    for (const char* name : needAChoice)
        QVERIFY2(buttonOf(&window, name)->isEnabled(), name);
    // Filtered away: nothing chosen any more.
    QTest::keyClicks(child<QLineEdit>(&window, "filter"), QStringLiteral("nothing"));
    // The filter leaves no row, and with the row goes the choice: the buttons may not act on a
    // setup the user no longer sees.
    for (const char* name : needAChoice)
        QVERIFY2(!buttonOf(&window, name)->isEnabled(), name);
}

// Every control takes the focus from Tab and has a name for screen readers;
// each dialog's fields too.
void GarageWindowTest::everyControlNamedAndReachable()
{
    const std::int64_t id = seed({setupOf("Named", "", "")}).front();
    GarageWindow& window = open();
    QVERIFY(window.choose(id));
    QTest::mouseClick(buttonOf(&window, "delete"), Qt::LeftButton); // Undo shows
    // After the deletion the list is empty, so choose() fails and the second half of the condition
    // holds. Load, Delete and the others are then disabled, which takes them out of the check
    // below.
    QVERIFY(window.choose(id) || window.model()->rowCount() == 0);
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    // Windows to a screen reader, not fillers.
    QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    // Built directly, with a fixed set of inputs in place of the main window's, since only its
    // role for screen readers is asked for here.
    ui::garage::CompareWindow compare(*window.store(), [] { return kStart; });
    QCOMPARE(QAccessible::queryAccessibleInterface(&compare)->role(), QAccessible::Window);

    // First presses Tab and collects what gets the focus, then goes through all child widgets and
    // wants each one that should be reachable among them. The count goes out through a reference,
    // because QVERIFY needs a function that returns nothing; after an early failure it stays low
    // and the caller's lower limit fails too.
    const auto check = [](QWidget* top, int& checked) {
        QSet<QWidget*> reached;
        // Forty presses are meant to go round the whole window more than once, so the starting
        // point does not matter. A window with more stops than that would need a higher number.
        for (int i = 0; i < 40; ++i) {
            // Each key goes to whichever widget has the focus at that moment, which is how Tab
            // moves on from one to the next.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        checked = 0;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Leaves out what Tab is not expected to stop at: hidden or disabled widgets, those
            // without a focus policy, parts of a control that share its focus, labels, the inner
            // viewport of scroll areas, and widgets that belong to another window.
            if (!w->isVisibleTo(top) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus ||
                w->focusProxy() != nullptr || qobject_cast<QLabel*>(w) || w->parentWidget()->focusProxy() == w ||
                w->objectName() == QLatin1String("qt_scrollarea_viewport") || w->window() != top)
                continue;
            QVERIFY2(reached.contains(w), qPrintable(top->objectName() + ": " + w->objectName()));
            auto* b = qobject_cast<QAbstractButton*>(w);
            // A button may be known by its text; every other control needs an accessible name set
            // on it.
            const QString name = !w->accessibleName().isEmpty() ? w->accessibleName() : b ? b->text() : QString();
            QVERIFY2(!name.isEmpty(), qPrintable(top->objectName() + ": " + w->objectName()));
            ++checked;
        }
    };
    // Gives the first Tab a defined place to start from.
    child<QLineEdit>(&window, "filter")->setFocus();
    QVERIFY(child<QLineEdit>(&window, "filter")->isEnabled());
    QCOMPARE(window.model()->rowCount(), 0);
    int checked = 0;
    check(&window, checked);
    // Without a lower limit the check would also pass if the conditions above left out every
    // widget.
    QVERIFY2(checked >= 4, qPrintable(QString::number(checked))); // filter, details, save, deleted, undo

    int dialogChecked = 0;
    session_->watchdog().expectModal([&](QWidget* w) {
        // The dialog has to be the active window, or Tab would go on moving the focus somewhere
        // else.
        w->activateWindow();
        QTRY_VERIFY(w->isActiveWindow());
        check(w, dialogChecked);
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QVERIFY2(dialogChecked >= 8, qPrintable(QString::number(dialogChecked))); // seven fields and Save
}

void GarageWindowTest::closesWithTheMainWindowAndRemembersItsPlace()
{
    TForm1& form = session_->form();
    GarageWindow& window = open();
    // A size the screen (800 x 800) holds with the frame: a larger one would
    // be made to fit.
    window.resize(710, 610);
    // Closing the main window is all the user does; the garage window has to follow and write down
    // its size by itself.
    QVERIFY(form.close());
    QVERIFY(!window.isVisible());
    const QString path = GarageWindow::settingsPath();
    // The path must lie in the suite's temporary configuration folder, which also shows that the
    // user's own settings are not the ones written.
    QVERIFY2(path.startsWith(config_.path() + '/'), qPrintable(path));
    QVERIFY(QFile::exists(path));
    // The main window's settings file holds what it always held.
    QVERIFY(wt::readFile(wt::kSettingsFile).contains("Model=0"));
    QVERIFY(!wt::readFile(wt::kSettingsFile).toLower().contains("garage"));
    // A window still visible with this attribute would keep the program from ending after the main
    // window has closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || !w->testAttribute(Qt::WA_QuitOnClose), qPrintable(w->objectName()));

    // Restarts the program in the middle of the test. init() does not run here, so the settings
    // file stays and the new window can read the size from it.
    session_.reset();
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    QCOMPARE(open().size(), QSize(710, 610));
}

namespace {

// veltrane-calc on the window's own garage file, run to its end.
void runCalc(const QStringList& arguments)
{
    // Waits for the program to end, so the change is in the file when this returns. A failed check
    // leaves only this helper and shows what the program wrote to its error output.
    const Outcome calc = calcOutcome(arguments);
    QVERIFY2(calc.status == 0, calc.err.c_str());
}

} // namespace

// Another program deletes and imports while the garage window, its history
// and the compare window are open: each shows it, without a key pressed.
void GarageWindowTest::followsWhatAnotherProgramChanges()
{
    const std::vector<std::int64_t> ids = seed({setupOf("A", "Korvell T2", "Hall 4"), setupOf("B", "", "")});
    GarageWindow& window = open();
    // Opened for setup A, so that the deletion of B further down does not concern the compared
    // setup itself but only the list of choices.
    window.openCompare(ids[0], std::nullopt);
    CompareWindow* compare = window.compareWindow();
    QVERIFY(compare);
    QVERIFY(QTest::qWaitForWindowExposed(compare));
    auto* rightSetup = child<QComboBox>(compare, "rightSetup");
    // The pickers list every setup once the user opens one.
    rightSetup->showPopup();
    rightSetup->hidePopup();
    QCOMPARE(rightSetup->count(), 3); // the current setup, A and B
    QVERIFY(window.choose(ids[1]));
    // Sent when the window has taken up a change of the file; the test waits for it instead of for
    // a fixed time.
    QSignalSpy followed(&window, &GarageWindow::fileFollowed);

    runCalc({QStringLiteral("garage"), QStringLiteral("delete"), QStringLiteral("B")});
    // Waits up to ten seconds and goes on as soon as the signal arrives, so the limit costs time
    // only when something is wrong.
    QVERIFY(followed.wait(10000));
    QCOMPARE(listedNames(window), (QStringList{"A"}));
    // The chosen setup was the one deleted. The choice is dropped and the message says why, where
    // a jump to another setup could go unnoticed.
    QVERIFY(!window.chosenId());
    QVERIFY2(window.message().contains(QStringLiteral("\u201cB\u201d was deleted")), qPrintable(window.message()));
    QCOMPARE(child<QLabel>(&window, "count")->text(), QStringLiteral("1 setup"));
    // The current setup and A remain; the compare window's picker has followed without being
    // opened again.
    QCOMPARE(rightSetup->count(), 2);

    garage::Setup imported = setupOf("Imported", "", "", kOther);
    const QString json = QDir(data_->path()).filePath(QStringLiteral("import.json"));
    {
        QFile f(json);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written with the library's own export, so the file has the form the import expects.
        f.write(QByteArray::fromStdString(garage::exportSetups({imported})));
    }
    followed.clear();
    runCalc({QStringLiteral("garage"), QStringLiteral("import"), json});
    QVERIFY(followed.wait(10000));
    QCOMPARE(listedNames(window), (QStringList{"A", "Imported"}));
    QCOMPARE(rightSetup->count(), 3);

    // The history of A, open, gains the save another program added.
    QVERIFY(window.choose(ids[0]));
    // Start at -1, a count no model gives, so a handler that was left early shows up in the
    // comparisons below.
    int rowsBefore = -1, rowsAfter = -1;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<HistoryDialog*>(w);
        QVERIFY(dialog);
        rowsBefore = dialog->view()->model()->rowCount();
        followed.clear();
        // Under the name A and with --as-revisions the import adds a revision to the existing
        // setup, where a new name would have made a new one.
        imported.name = "A";
        QFile f(json);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(garage::exportSetups({imported})));
        f.close();
        runCalc({QStringLiteral("garage"), QStringLiteral("import"), json, QStringLiteral("--as-revisions")});
        // Waits inside the handler, while the dialog is open: the window must go on following the
        // file behind its own modal dialog.
        QVERIFY(followed.wait(10000));
        rowsAfter = dialog->view()->model()->rowCount();
        // The newest revision stands first, so the imported one must appear in row 0 as number 2.
        QCOMPARE(dialog->view()->model()->index(0, ui::garage::RevisionListModel::number).data().toInt(), 2);
        dialog->reject();
    });
    QTest::mouseClick(buttonOf(&window, "history"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(rowsBefore, 1);
    QCOMPARE(rowsAfter, 2);
    QCOMPARE(window.model()->at(window.model()->rowOf(ids[0]))->revision, 2);
}

// After a Load the garage window and the workbench name the setup and its
// revision, and the workbench's documents and charts carry the name as
// veltrane-calc --setup names it; once an input moves, all say it changed.
// The main window's title stays.
void GarageWindowTest::theLoadedSetupIsNamedUntilAnInputMoves()
{
    TForm1& form = session_->form();
    const QString title = form.windowTitle();
    garage::Setup s = setupOf("Hall 4, final", "Korvell T2", "Hall 4", kOther);
    const std::int64_t id = seed({s}).front();
    // Saved a second time unchanged, so the revision to be named is 2; a text that always said 1
    // would not pass.
    garage::Garage(garageFile()).save(id, s);
    GarageWindow& window = open();
    QCOMPARE(window.loadedText(), QString());
    QVERIFY(window.choose(id));
    QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
    QCOMPARE(form.storedInputs(), kOther);
    QCOMPARE(window.loadedText(), QStringLiteral("The main window holds \u201cHall 4, final\u201d, revision 2."));

    // The workbench opened afterwards knows it too.
    form.Workbench1->trigger();
    // Opened after the load, so it cannot have heard the announcement and must ask for the loaded
    // setup when it is made.
    ui::workbench::WorkbenchWindow* workbench = form.workbench();
    QVERIFY(workbench);
    QCOMPARE(workbench->loadedText(), QStringLiteral("Loaded from the garage: \u201cHall 4, final\u201d, revision 2"));
    const std::string named = "setup \"Hall 4, final\", revision 2";
    // Views without a document are passed over; every document there is must carry the setup in
    // its title.
    for (const ui::workbench::View* view : workbench->views())
        if (const report::Document* doc = view->document())
            QVERIFY2(doc->title.find(" " + named) != std::string::npos, doc->title.c_str());

    // 41000 instead of the loaded 45500: one moved input is enough for the texts to change.
    form.applyInputChanges({{calc::Input::enginerpm, 41000}});
    QCOMPARE(window.loadedText(),
             QStringLiteral("The main window holds \u201cHall 4, final\u201d, revision 2, changed since loaded."));
    QCOMPARE(workbench->loadedText(),
             QStringLiteral("Loaded from the garage: \u201cHall 4, final\u201d, revision 2, changed since loaded"));
    // Counted because the loop alone would also pass if no view had a document.
    int documents = 0;
    for (const ui::workbench::View* view : workbench->views())
        if (const report::Document* doc = view->document()) {
            ++documents;
            QVERIFY2(doc->title.find(named + ", changed since loaded") != std::string::npos, doc->title.c_str());
        }
    QVERIFY(documents >= 3);
    // Moved back, it is the saved setup again.
    form.applyInputChanges({{calc::Input::enginerpm, kOther[calc::indexOf(calc::Input::enginerpm)]}});
    // The wording depends on comparing the present inputs with the loaded ones, not on a mark set
    // by the first change: with 45500 back in place the addition disappears.
    QCOMPARE(window.loadedText(), QStringLiteral("The main window holds \u201cHall 4, final\u201d, revision 2."));
    QCOMPARE(form.windowTitle(), title);
}

// For each answer, whether the main window closes and whether the setup ends up in the garage.
// Discard is the one answer that closes without saving.
void GarageWindowTest::closingWithATypedSaveAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("save") << int(QMessageBox::Save) << true << true;
    // -1 is no button but stands for the Escape key, which must do the same as Cancel.
    QTest::newRow("escape") << -1 << false << false;
}

// The main window closed while "Save current setup…" holds a typed name and
// notes: asked first, and what the answer says is done.
void GarageWindowTest::closingWithATypedSaveAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    TForm1& form = session_->form();
    GarageWindow& window = open();
    QString asked;
    bool closed = false, stillThere = false;
    QString keptName, keptNotes;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        // A fresh dialog already shows today's date and a car, but these were filled in by the
        // program and do not count as typed.
        QVERIFY(!dialog->holdsTypedContent());
        QTest::keyClicks(child<QLineEdit>(dialog, "name"), QStringLiteral("Typed at the track"));
        QTest::keyClicks(child<QPlainTextEdit>(dialog, "notes"), QStringLiteral("Long notes, typed."));
        QVERIFY(dialog->holdsTypedContent());
        // The question is up before the close's own loop runs a timer.
        QTimer::singleShot(0, this, [&] {
            // The question is found by its object name among the top-level windows, because
            // form.close() below does not return until it has been answered. If it never appears,
            // the asked text stays empty and the comparison after the dialog fails.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top);
                    box && box->isVisible() && box->objectName() == QLatin1String("typedWorkQuestion")) {
                    asked = box->text();
                    if (answer < 0)
                        QTest::keyClick(box, Qt::Key_Escape);
                    else
                        box->button(QMessageBox::StandardButton(answer))->click();
                }
        });
        // Blocks while the question is up; the timer set above answers it from within. The result
        // tells whether the main window really closed.
        closed = form.close();
        stillThere = dialog->isVisible();
        // Read before the dialog is ended, to show after a refused close that nothing typed has
        // been lost.
        keptName = child<QLineEdit>(dialog, "name")->text();
        keptNotes = child<QPlainTextEdit>(dialog, "notes")->toPlainText();
        // Ends the dialog in the rows where it is still open, so that the test can go on; this
        // also means that only the answer Save may have stored anything.
        dialog->reject();
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QCOMPARE(asked, QStringLiteral("The setup \u201cTyped at the track\u201d you are saving is not saved yet."));
    QCOMPARE(closed, closes);
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(stillThere, !closes);
    if (!closes) {
        QCOMPARE(keptName, QStringLiteral("Typed at the track"));
        QCOMPARE(keptNotes, QStringLiteral("Long notes, typed."));
    }
    garage::Garage g(garageFile());
    const auto id = g.find("Typed at the track");
    // Checked in the file: the setup is there after Save and absent after the other three answers.
    QCOMPARE(id.has_value(), saved);
    if (saved)
        QCOMPARE(g.load(*id).setup.notes, std::string("Long notes, typed."));
}

// The window opened before there was a garage file; veltrane-calc makes it.
void GarageWindowTest::followsAGarageAnotherProgramMade()
{
    // Following has to begin while there is no file to watch yet.
    GarageWindow& window = open();
    QCOMPARE(child<QLabel>(&window, "count")->text(), QStringLiteral("No setups yet"));
    const QString json = QDir(data_->path()).filePath(QStringLiteral("import.json"));
    {
        QFile f(json);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(garage::exportSetups({setupOf("First", "", "")})));
    }
    QSignalSpy followed(&window, &GarageWindow::fileFollowed);
    runCalc({QStringLiteral("garage"), QStringLiteral("import"), json});
    // The window must notice the newly made file and not merely changes to one it had already
    // opened.
    QVERIFY(followed.wait(10000));
    QCOMPARE(listedNames(window), (QStringList{"First"}));
}

// Ended with nobody to ask (a signal, a log-off without leave to speak):
// what the save dialog held comes back in the next one, once.
void GarageWindowTest::aTypedSaveEndedUnaskedComesBack()
{
    // A pointer and not a reference, because the restart below brings a new window and the
    // variable has to be set again.
    GarageWindow* window = &open();
    bool closed = false;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        QTest::keyClicks(child<QLineEdit>(dialog, "name"), QStringLiteral("Typed at the track"));
        QTest::keyClicks(child<QPlainTextEdit>(dialog, "notes"), QStringLiteral("Kept over the end."));
        // Closes without asking, as there is nobody to answer; the main window must be gone
        // although the dialog holds typed text.
        session_->form().closeUnattended();
        closed = !session_->form().isVisible();
    });
    QTest::mouseClick(buttonOf(window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QVERIFY(closed);

    // A restart without init(), so the configuration and data folders stay as the first run left
    // them.
    session_.reset();
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    window = &open();
    // The first round finds the typed texts again and cancels the dialog. The second must find it
    // empty: the texts are handed back once and do not return for ever.
    for (const bool again : {false, true}) {
        QString name, notes;
        bool typed = false;
        session_->watchdog().expectModal([&](QWidget* w) {
            auto* dialog = qobject_cast<SaveSetupDialog*>(w);
            QVERIFY(dialog);
            name = child<QLineEdit>(dialog, "name")->text();
            notes = child<QPlainTextEdit>(dialog, "notes")->toPlainText();
            // What came back counts as typed work again, so another close would have to ask about
            // it.
            typed = dialog->holdsTypedContent();
            dialog->reject();
        });
        QTest::mouseClick(buttonOf(window, "save"), Qt::LeftButton);
        QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
        QCOMPARE(name, again ? QString() : QStringLiteral("Typed at the track"));
        QCOMPARE(notes, again ? QString() : QStringLiteral("Kept over the end."));
        QCOMPARE(typed, !again);
    }
}

// Deleted by another program after the list was read, before the window
// heard of it: Load asks the file, says so and leaves the main window as it is.
void GarageWindowTest::aSetupDeletedElsewhereIsNeverLoaded()
{
    TForm1& form = session_->form();
    // Both setups hold kOther and the main window holds kStart, so any load at all, of B or of A
    // in its place, would show.
    const std::vector<std::int64_t> ids = seed({setupOf("A", "", "", kOther), setupOf("B", "", "", kOther)});
    GarageWindow& window = open();
    QVERIFY(window.choose(ids[1]));
    QSignalSpy recalculated(&form, &TForm1::recalculated);
    // No event is handled between the deletion and the click.
    runCalc({QStringLiteral("garage"), QStringLiteral("delete"), QStringLiteral("B")});
    // click() calls the button directly, so no file notice is handled first as a simulated mouse
    // event might allow. The window still has B in its list and has to find out from the file.
    buttonOf(&window, "load")->click();
    QCOMPARE(recalculated.size(), 0);
    QCOMPARE(form.storedInputs(), kStart);
    QVERIFY2(window.message().startsWith(QStringLiteral("\u201cB\u201d was deleted from the garage meanwhile, so "
                                                        "nothing was loaded.")),
             qPrintable(window.message()));
    // The failed load also brings the list up to date.
    QCOMPARE(listedNames(window), (QStringList{"A"}));
}

// A new setup names the garage engine the workbench shows, and the save
// dialog says the best shift with it; loading the setup shows its engine in
// the workbench, and saving it again keeps the engine.
void GarageWindowTest::theSetupsEngineSavedLoadedAndKept()
{
    TForm1& form = session_->form();
    // A copy of a built-in example under a name of its own, so the engine can be found by this
    // name in the garage only.
    garage::Engine club = garage::keptTexts(*engine::exampleEngine(".21 example"));
    club.name = "Club .21";
    garage::Garage(garageFile()).saveEngineByName(club);
    form.Workbench1->trigger();
    ui::workbench::WorkbenchWindow& workbench = *form.workbench();
    QVERIFY(workbench.showKeptEngine(QStringLiteral("Club .21")));
    // keptEngineName() names the shown engine if it comes from the garage; the new setup takes its
    // engine from there.
    QCOMPARE(workbench.keptEngineName(), QStringLiteral("Club .21"));
    GarageWindow& window = open();

    // The best shift with it, shifting at the setup's engine speed.
    const engine::BestShiftAnswer best =
        engine::bestShift(*garage::engineOf(club), calc::driveInputs(kStart), kStart[calc::indexOf(calc::Input::enginerpm)]);
    QVERIFY(best.shift);
    QString said;
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        auto* engines = child<QComboBox>(dialog, "engine");
        QVERIFY(engines);
        QCOMPARE(engines->currentText(), QStringLiteral("Club .21"));
        // A setup need not have an engine, so the first choice is "none".
        QCOMPARE(engines->itemText(0), QStringLiteral("none"));
        // Read before the save, while the dialog still shows it.
        said = dialog->bestShift();
        QTest::keyClicks(child<QLineEdit>(dialog, "name"), QStringLiteral("With engine"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->problem(), QString());
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    QVERIFY2(said.startsWith(QStringLiteral("Best shift: %1 rpm at ")
                                 .arg(QString::fromStdString(calc::roundedText(best.shift->rpm, 0)))),
             qPrintable(said));
    // The whole sentence must match the shared text function; the check above looks at the figure
    // by itself.
    QCOMPARE(said, ui::garage::bestShiftText(*garage::engineOf(club), kStart));
    {
        garage::Garage g(garageFile());
        QCOMPARE(g.load(*g.find("With engine")).setup.engine, std::string("Club .21"));
    }

    // Another engine in the workbench; loading the setup shows its own.
    QVERIFY(workbench.findChild<ui::workbench::EngineView*>()->choose(QStringLiteral(".12 example")));
    // The example engine now shown is not kept in the garage, hence the empty name. This makes the
    // return of Club .21 after the load visible.
    QCOMPARE(workbench.keptEngineName(), QString());
    QVERIFY(window.choose(*garage::Garage(garageFile()).find("With engine")));
    QTest::mouseClick(buttonOf(&window, "load"), Qt::LeftButton);
    // Polled, since the workbench may take up the engine of the loaded setup a little later than
    // the click.
    QTRY_COMPARE(workbench.keptEngineName(), QStringLiteral("Club .21"));

    // Saved again: the setup keeps its engine, whatever the workbench shows.
    QVERIFY(workbench.findChild<ui::workbench::EngineView*>()->choose(QStringLiteral(".12 example")));
    session_->watchdog().expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SaveSetupDialog*>(w);
        QVERIFY(dialog);
        // The engine comes from the chosen setup and not from the workbench, which shows another
        // one at this point.
        QCOMPARE(child<QComboBox>(dialog, "engine")->currentText(), QStringLiteral("Club .21"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Asked about the name the garage has, then saved as its next revision.
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->problem(), QString());
    });
    QTest::mouseClick(buttonOf(&window, "save"), Qt::LeftButton);
    QTRY_COMPARE(session_->watchdog().pendingExpectations(), 0);
    garage::Garage g(garageFile());
    const garage::Revision again = g.load(*g.find("With engine"));
    // Number 2 proves that the second save really took place, so the engine checked below is the
    // one saved again and not the one from the first save.
    QCOMPARE(again.number, 2);
    QCOMPARE(again.setup.engine, std::string("Club .21"));
}

// Supplies the program's main function for this test class. The include after it is needed because
// a class with Q_OBJECT is defined in this source file and not in a header, so moc's code has to
// be compiled together with it.
VELTRANE_GUITEST_MAIN(GarageWindowTest)
#include "tst_garage_window.moc"
