// The workbench window: opened from the Tools menu, kept live by every
// recalculation of the main window, its tables cell for cell what
// veltrane-calc prints for the same setup, its apply buttons acting on the
// main window as clicks would, its choices remembered per user.
#include "../window/windowfixture.h"

#include "calc/inputs.h"
#include "calc_runner_qt.h"
#include "calc/sheet.h"
#include "report/document.h"
#include "ui/controls/modellist.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"
#include "ui/workbench/chartedview.h"
#include "ui/workbench/chartedview.h"
#include "ui/workbench/engineview.h"
#include "ui/workbench/exports.h"
#include "ui/workbench/gearview.h"
#include "ui/workbench/sheetmodel.h"
#include "ui/workbench/sheettable.h"
#include "ui/workbench/shiftview.h"
#include "ui/workbench/solverview.h"
#include "ui/workbench/viewparts.h"
#include "ui/controls/statusline.h"
#include "ui/workbench/workbenchwindow.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest/QtTest>

#include <functional>
#include <optional>

using ui::workbench::GearTableView;
using ui::workbench::SheetModel;
using ui::workbench::SheetTable;
using ui::workbench::SolverView;
using ui::workbench::WorkbenchWindow;

namespace {

using Rows = QList<QStringList>;

// RFC 4180 as veltrane-calc writes it: CRLF line ends, quotes only where a
// field needs them.
Rows parseCsv(const QString& text)
{
    // A field is collected in field, a finished one moves to row, and a line feed moves row to
    // rows. Text after the last line feed is dropped, so output without one gives no rows at all.
    // The input a,"b ""c"", d" with its line end gives two fields: a and b "c", d.
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the index skips the second. This
            // must be tested before the single quote, which would otherwise end the field halfway.
            // The length check keeps the look ahead within the text.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field, field.clear();
        } else if (c == QLatin1Char('\r')) {
        } else if (c == QLatin1Char('\n')) {
            // The line feed ends the last field and the row together, as no comma follows the last
            // field. A carriage return outside quotes is ignored, while inside quotes it is part
            // of the field.
            row << field, field.clear();
            rows << row, row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// The setup as --set options, by the inputs' own names.
// The main window's setup as the command line takes it: an input line of
// its fourteen values, the source the views' JSON documents name.
QStringList setupArgs(const calc::StoredInputs& s)
{
    QStringList values;
    for (const calc::InputInfo& info : calc::kInputs) {
        const int v = s[calc::indexOf(info.input)];
        values << (info.kind == calc::InputKind::tyreTenths ? QStringLiteral("%1.%2").arg(v / 10).arg(v % 10)
                                                             : QString::number(v));
    }
    return {QStringLiteral("--line"), values.join(QLatin1Char(' '))};
}

QString runCalc(const QStringList& args)
{
    const Outcome run = calcOutcome(args);
    if (run.status != 0)
        return QStringLiteral("FAILED: ") + QString::fromStdString(run.err);
    return QString::fromStdString(run.out);
}

// Every cell's full text (tooltip and accessible description) and every
// column name, against the CSV; the first difference, or empty.
QString differenceFromCsv(const SheetModel& model, const Rows& csv)
{
    if (csv.isEmpty())
        return QStringLiteral("no CSV");
    // The names come from the sheet, as the command prints them. The model's headerData() gives
    // the titles for readers, such as "Gearbox ratio" for gearbox_ratio, and would not match the
    // CSV.
    QStringList names;
    for (const calc::Column& c : model.sheet().columns)
        names << QString::fromStdString(c.name);
    if (names != csv.first())
        return QStringLiteral("header %1 != %2").arg(names.join(','), csv.first().join(','));
    // The first CSV row is the header, so the model has one row fewer. This check and the header
    // check come before the cells because the loop below indexes the CSV without testing its
    // bounds.
    if (model.rowCount() != csv.size() - 1)
        return QStringLiteral("%1 rows, the command has %2").arg(model.rowCount()).arg(csv.size() - 1);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            // Model row r is CSV row r + 1, after the header.
            const QString want = csv.at(r + 1).at(c);
            for (int role : {int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole)})
                if (model.data(i, role).toString() != want)
                    return QStringLiteral("row %1 column %2 role %3: %4 != %5")
                        .arg(r)
                        .arg(names.at(c))
                        .arg(role)
                        .arg(model.data(i, role).toString(), want);
        }
    return {};
}

// Searches all levels below the parent for a widget with both this name and this type. A wrong
// name or a wrong type gives null, and most callers use the result at once, so renaming a control
// means changing the tests with it.
template <class T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// What veltrane-calc prints on standard output, byte for byte; its exit
// status through `status`.
QByteArray calcBytes(const QStringList& args, int& status)
{
    const Outcome run = calcOutcome(args);
    status = run.status;
    return QByteArray::fromStdString(run.out);
}

// Sets a view's control by its object name as a user would: "unit=mph"
// picks the item with that data (or text, or index), "clutch=16,18" types a
// list, "steps=7" or "frontWear=2.1" a number, "byRace=1" checks a box.
void choose(QWidget* view, const QString& choice)
{
    const QString name = choice.section(QLatin1Char('='), 0, 0), value = choice.section(QLatin1Char('='), 1);
    QWidget* w = view->findChild<QWidget*>(name);
    // A failed check returns from this function only, not from the test that called it. The caller
    // therefore has to ask QTest::currentTestFailed() after each choice.
    QVERIFY2(w != nullptr, qPrintable(name));
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(value);
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        // The value is looked up as item data, then as item text, and only then read as an index.
        // A number that is some item's data or text picks that item, not the position. A value
        // that is none of these reads as 0 and picks the first item.
        int i = box->findData(value);
        if (i < 0)
            i = box->findText(value);
        box->setCurrentIndex(i >= 0 ? i : value.toInt());
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
        spin->setValue(value.toDouble());
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        // Some of these boxes hold hundredths as whole numbers, so "want=100" sets a wanted drive
        // of 1.00 and "nearValue=4025" a target of 40.25.
        spin->setValue(value.toInt());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Only "1" checks the button; "followWant=0", like any other value, unchecks it.
        button->setChecked(value == QLatin1String("1"));
    } else {
        QFAIL(qPrintable(QStringLiteral("cannot set ") + name));
    }
}

// The CSV's header and the given rows, TAB between fields: what a copy of
// those rows holds.
QString tabbed(const Rows& csv, const std::vector<int>& rows)
{
    // Row numbers count from the first data row, so the header is added on its own and each row is
    // read one further down. Lines end in a plain line feed here, unlike those of the CSV.
    QString text = csv.value(0).join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int r : rows)
        text += csv.value(r + 1).join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

// A setup change made through the main window's own apply path.
using Changes = std::vector<ui::workbench::InputChange>;

} // namespace

class WorkbenchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void toolsMenuOpensOneWindow();
    void gearTableAsTheCommandPrintsIt_data();
    void gearTableAsTheCommandPrintsIt();
    void cellsRoundedForReading();
    void headerClicksSortStably();
    void solverAsTheCommandPrintsIt_data();
    void solverAsTheCommandPrintsIt();
    void wrongListsAreSaid();
    void clickAndPresetUpdateEachViewOnce();
    void useForGearActsAsClicks_data();
    void useForGearActsAsClicks();
    void solverApplyActsAsClicks();
    void copiedRowsHaveEveryDigit();
    void exportsAreTheCommandsDocuments_data();
    void exportsAreTheCommandsDocuments();
    void bestShiftTextsAreTheCommands_data();
    void bestShiftTextsAreTheCommands();
    void exportAsksForAFileAndSaysWhatFailed();
    void fileDialogsStartWhereTheLastEnded();
    void headerSortIsExact_data();
    void headerSortIsExact();
    void choicesRemembered();
    void earlierSettingsFileRead();
    void closesWithTheMainWindow();
    void everyControlNamedAndReachable();
    void newResultsAnnouncedOnce();
    void useForGearSaysWhatItMade_data();
    void useForGearSaysWhatItMade();
    void copyNeedsASelection();
    void dropDownsNamedByTheirCaptions();

private:
    WorkbenchWindow& open();
    GearTableView& gearView();
    SolverView& solverView();

    // One configuration directory serves the whole suite and outlives each session, which lets a
    // second run inside one test find what the first one saved.
    QTemporaryDir config_;
    std::optional<wt::Session> session_;
};

void WorkbenchTest::initTestCase()
{
    QVERIFY(config_.isValid());
    // The user's own configuration is never touched.
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    // The variable is set before the application is prepared, so that a configuration path looked
    // up from here on lies in the temporary directory.
    app::prepareApplication();
}

void WorkbenchTest::init()
{
    // Choices saved by an earlier test would change the state this one starts from. They are
    // removed here and not between two sessions of one test, since choicesRemembered() needs them
    // to survive that. It does not matter when there is no file to remove.
    QFile::remove(WorkbenchWindow::settingsPath());
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
}

void WorkbenchTest::cleanup()
{
    session_.reset();
}

WorkbenchWindow& WorkbenchTest::open()
{
    // The first trigger creates the window, and later ones show the same window again. The helpers
    // below call this each time, so references taken earlier in a test stay good until the session
    // ends.
    session_->form().Workbench1->trigger();
    return *session_->form().workbench();
}

GearTableView& WorkbenchTest::gearView()
{
    return *open().findChild<GearTableView*>();
}

SolverView& WorkbenchTest::solverView()
{
    return *open().findChild<SolverView*>();
}

void WorkbenchTest::toolsMenuOpensOneWindow()
{
    TForm1& form = session_->form();
    QVERIFY(form.workbench() == nullptr); // not made before it is asked for
    const QList<QAction*> titles = form.MainMenu1->actions();
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles.at(1), form.Tools1->menuAction());

    // Alt+T, then W, as the keyboard reaches it.
    QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(form.Tools1->isVisible());
    QTest::keyClick(form.Tools1, Qt::Key_W);
    QVERIFY(form.workbench() != nullptr);
    WorkbenchWindow* window = form.workbench();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Veltrane Workbench"));
    QVERIFY(window->isWindow());
    QVERIFY(window->parentWidget() == nullptr); // a window of its own, not the main window's dialog
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QVERIFY(window->minimumSize() != window->maximumSize());
    QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
    const QTabWidget* tabs = window->tabs();
    QStringList titlesShown;
    for (int i = 0; i < tabs->count(); ++i)
        titlesShown << tabs->tabText(i);
    QCOMPARE(titlesShown, (QStringList{QStringLiteral("&Gear table"), QStringLiteral("&Shift"),
                                       QStringLiteral("T&yre wear"), QStringLiteral("&Pulley solver"),
                                       QStringLiteral("Eng&ine"), QStringLiteral("Ru&n")}));

    // The main window still takes its clicks: the workbench is not modal.
    QVERIFY(form.isEnabled());
    // Asked again: the same window, shown again after a close.
    window->close();
    QVERIFY(!window->isVisible());
    form.Workbench1->trigger();
    QCOMPARE(form.workbench(), window);
    QTRY_VERIFY(window->isVisible());
}

void WorkbenchTest::gearTableAsTheCommandPrintsIt_data()
{
    // Each row states one setup twice: the columns before options say what is set in the window,
    // and options says the same for the command. A row that changes one side has to change the
    // other, or the comparison fails for a reason that lies in the test.
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("clutch");
    QTest::addColumn<QString>("spur");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("shiftRpm"); // 0: the engine speed
    QTest::addColumn<QString>("near");
    QTest::addColumn<int>("nearHundredths");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("options");

    using calc::Input;
    // Empty lists mean the whole ranges: 16 clutch bells (10 to 25) times 26 spur gears (35 to 60)
    // make 416 rows.
    QTest::newRow("Korvell T1, every pair (416 rows)")
        << Changes{} << "" << "" << false << 0 << 0 << "" << 0 << "" << false << QStringList{};
    // The list gives the five bells 16, 18, 20, 21 and 22, and the range five spur gears, so 25
    // rows. The tyre size 623 is 62.3 mm.
    QTest::newRow("lists and ranges, mph")
        << Changes{{Input::enginerpm, 45500}, {Input::reartiresize, 623}} << "16,18,20-22" << "44-48" << true << 0
        << 0 << "" << 0 << "" << false << QStringList{"--clutch", "16,18,20-22", "--spur", "44-48", "--mph"};
    QTest::newRow("as 1st gear, shift at 38000, near a rear rollout")
        << Changes{{Input::klokgear1, 19}, {Input::fronttiresize, 587}} << "12-20" << "40-52" << false << 1 << 38000
        << "rear_rollout_mm" << 4025 << "" << false
        << QStringList{"--clutch", "12-20", "--spur", "40-52", "--gear", "1st", "--shift-rpm", "38000", "--near",
                       "rear_rollout_mm=40.25"};
    // The window names the target top_speed whatever the unit, while the command's column name
    // carries it: top_speed_mph. The shift speed 0 stands for the engine speed, so no option is
    // given for it.
    QTest::newRow("as 2nd gear at the engine speed, near a top speed in mph")
        << Changes{{Input::frontpulley, 33}, {Input::pulley_rear, 50}} << "" << "" << true << 2 << 0 << "top_speed"
        << 8050 << "" << false << QStringList{"--gear", "2nd", "--near", "top_speed_mph=80.5", "--mph"};
    // The ranges are typed out in the window but left out of the options, so this row also checks
    // that typing a whole range equals leaving the box empty.
    QTest::newRow("near a front rollout that many pairs tie on")
        << Changes{} << "10-25" << "35-60" << false << 0 << 0 << "front_rollout_mm" << 3000 << "" << false
        << QStringList{"--near", "front_rollout_mm=30"};
    QTest::newRow("sorted by the gearbox ratio, descending: ties keep the table's order")
        << Changes{{Input::enginerpm, 30000}} << "14-18" << "44,46,48" << false << 0 << 0 << "" << 0
        << "gearbox_ratio" << true
        << QStringList{"--clutch", "14-18", "--spur", "44,46,48", "--sort", "gearbox_ratio", "--descending"};
    // With the same engine speed in all six rows the sort has nothing to decide, and the rows must
    // stay in the table's own order.
    QTest::newRow("sorted by the engine speed: every row ties")
        << Changes{} << "16,17" << "44-46" << false << 0 << 0 << "" << 0 << "engine_rpm" << false
        << QStringList{"--clutch", "16,17", "--spur", "44-46", "--sort", "engine_rpm"};
}

void WorkbenchTest::gearTableAsTheCommandPrintsIt()
{
    QFETCH(Changes, changes);
    QFETCH(QString, clutch);
    QFETCH(QString, spur);
    QFETCH(bool, mph);
    QFETCH(int, slot);
    QFETCH(int, shiftRpm);
    QFETCH(QString, near);
    QFETCH(int, nearHundredths);
    QFETCH(QString, sort);
    QFETCH(bool, descending);
    QFETCH(QStringList, options);

    // The view is opened before the setup changes, so the table compared below has had to follow
    // the main window and was not simply built from the final setup.
    GearTableView& view = gearView();
    session_->form().applyInputChanges(changes);
    child<QLineEdit>(&view, "clutch")->setText(clutch);
    child<QLineEdit>(&view, "spur")->setText(spur);
    child<QComboBox>(&view, "unit")->setCurrentIndex(mph ? 1 : 0);
    child<QComboBox>(&view, "slot")->setCurrentIndex(slot);
    auto* shift = child<QSpinBox>(&view, "shiftRpm");
    // The minimum of the box is its setting for "the engine speed", which the rows write as 0.
    shift->setValue(shiftRpm == 0 ? shift->minimum() : shiftRpm);
    auto* nearBox = child<QComboBox>(&view, "near");
    nearBox->setCurrentIndex(nearBox->findData(near));
    child<QSpinBox>(&view, "nearValue")->setValue(nearHundredths);
    SheetTable& table = *view.table();
    // The sort comes last because the column is looked up in the current sheet, whose top speed
    // column is named after the unit chosen above. Column -1 means the table's own order.
    table.sortBy(sort.isEmpty() ? -1 : table.model()->sheet().column(sort.toStdString()), descending);

    // The command gets the inputs the main window holds now, not the list of changes, so both
    // sides calculate from the same setup even where a change alters more than one input.
    const QString csv = runCalc(QStringList{"table"} + setupArgs(session_->form().storedInputs()) + options +
                                QStringList{"--format", "csv"});
    const QString difference = differenceFromCsv(*table.model(), parseCsv(csv));
    QVERIFY2(difference.isEmpty(), qPrintable(difference + "\n" + csv.left(300)));
}

// What a cell shows is rounded as a reader needs it; the header names the
// unit. The expected texts are the command's full digits rounded by hand.
void WorkbenchTest::cellsRoundedForReading()
{
    GearTableView& view = gearView();
    child<QLineEdit>(&view, "clutch")->setText(QStringLiteral("16"));
    child<QLineEdit>(&view, "spur")->setText(QStringLiteral("44"));
    const SheetModel& model = *view.table()->model();
    QCOMPARE(model.rowCount(), 1);
    struct Expected {
        const char* column;
        const char* header;
        const char* shown;
        const char* full;
    };
    const Expected expected[] = {
        {"clutch_bell", "Clutch bell", "16", "16"},
        {"gearbox_ratio", "Gearbox ratio", "2.7500", "2.75"},
        {"rear_final_ratio", "Rear final ratio", "5.3854", "5.38541666666667"},
        {"rear_rollout_mm", "Rear rollout (mm per turn)", "35.58", "35.584461468901"},
        {"engine_rpm", "Engine speed (rpm)", "40000", "40000"},
        {"top_speed_kmh", "Top speed (km/h)", "85.40", "85.4027075253625"},
    };
    for (const Expected& e : expected) {
        const int c = model.sheet().column(e.column);
        QVERIFY2(c >= 0, e.column);
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(e.header));
        QCOMPARE(model.data(model.index(0, c)).toString(), QString::fromUtf8(e.shown));
        QCOMPARE(model.data(model.index(0, c), Qt::ToolTipRole).toString(), QString::fromUtf8(e.full));
    }
    child<QComboBox>(&view, "unit")->setCurrentIndex(1);
    QCOMPARE(model.headerData(model.sheet().column("top_speed_mph"), Qt::Horizontal).toString(),
             QStringLiteral("Top speed (mph)"));
    // An exact half that no binary value holds: 39 * 47 / (20 * 24) = 3.81875,
    // whose extended neighbour lies below it, still goes up.
    child<QLineEdit>(&view, "clutch")->setText(QStringLiteral("20"));
    child<QLineEdit>(&view, "spur")->setText(QStringLiteral("39"));
    const int rear = model.sheet().column("rear_final_ratio");
    QCOMPARE(model.data(model.index(0, rear), Qt::ToolTipRole).toString(), QStringLiteral("3.81875"));
    QCOMPARE(model.data(model.index(0, rear)).toString(), QStringLiteral("3.8188"));
}

// A click on a header sorts ascending, a second descending; "Sort by"
// follows, and a text column (the solver's sentence) cannot be sorted by.
void WorkbenchTest::headerClicksSortStably()
{
    GearTableView& view = gearView();
    child<QLineEdit>(&view, "clutch")->setText(QStringLiteral("14-18"));
    child<QLineEdit>(&view, "spur")->setText(QStringLiteral("44,46,48"));
    SheetTable& table = *view.table();
    QHeaderView* header = table.view()->horizontalHeader();
    const int ratio = table.model()->sheet().column("gearbox_ratio");
    const auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    };
    table.view()->scrollTo(table.model()->index(0, ratio));
    click(ratio);
    QCOMPARE(table.model()->sortColumn(), ratio);
    QCOMPARE(table.model()->sortOrder(), Qt::AscendingOrder);
    QCOMPARE(child<QComboBox>(&table, "sortBy")->currentData().toString(), QStringLiteral("gearbox_ratio"));
    const QString ascending = runCalc(QStringList{"table", "--clutch", "14-18", "--spur", "44,46,48", "--sort",
                                                  "gearbox_ratio", "--format", "csv"} +
                                      setupArgs(session_->form().storedInputs()));
    QString difference = differenceFromCsv(*table.model(), parseCsv(ascending));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    click(ratio);
    QCOMPARE(table.model()->sortOrder(), Qt::DescendingOrder);
    QVERIFY(child<QCheckBox>(&table, "descending")->isChecked());
    // Back to the table's own order from the keyboard's list.
    auto* sortBy = child<QComboBox>(&table, "sortBy");
    sortBy->setFocus();
    QTest::keyClick(sortBy, Qt::Key_Home);
    QCOMPARE(table.model()->sortColumn(), -1);
    QCOMPARE(header->sortIndicatorSection(), -1);

    SolverView& solver = solverView();
    child<QCheckBox>(&solver, "vary_frontpulley")->setChecked(true);
    const SheetModel& rows = *solver.table()->model();
    QVERIFY(!rows.isSortable(rows.sheet().column("drive")));
    QVERIFY(rows.isSortable(rows.sheet().column("drive_ratio")));
}

void WorkbenchTest::solverAsTheCommandPrintsIt_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("vary");   // name=list or name alone
    QTest::addColumn<int>("want");           // hundredths; INT_MIN: follow the main window
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("nearest");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("choices"); // of other controls, as choose() takes them

    using calc::Input;
    QTest::newRow("two pulleys, one a range")
        << Changes{} << QStringList{"frontpulley=30-40", "pulley_rear"} << 100 << 25 << 3 << false
        << QStringList{"--vary", "frontpulley=30-40,pulley_rear", "--want", "1", "--limit", "3"} << QStringList{};
    QTest::newRow("the wanted drive of the main window, tolerance on an edge")
        << Changes{{Input::reardrive_button, -3}, {Input::fronttiresize, 611}}
        << QStringList{"innercrossover", "outercrossover=18-24"} << INT_MIN << 37 << 20 << false
        << QStringList{"--vary", "innercrossover,outercrossover=18-24", "--tolerance", "0.37"} << QStringList{};
    QTest::newRow("nothing within: the nearest")
        << Changes{} << QStringList{"side_pulley_rear=20,21"} << 1234 << 0 << 5 << true
        << QStringList{"--vary", "side_pulley_rear=20,21", "--want", "12.34", "--tolerance", "0", "--limit", "5"} << QStringList{};
    QTest::newRow("four whole ranges")
        << Changes{{Input::enginerpm, 52000}}
        << QStringList{"frontpulley", "innercrossover", "mid_pulley_rear", "pulley_rear"} << -250 << 1 << 20 << false
        << QStringList{"--vary", "frontpulley,innercrossover,mid_pulley_rear,pulley_rear", "--want", "-2.5",
                       "--tolerance", "0.01"} << QStringList{};
    // The gearing kept: rows within the tolerance by the least change of the
    // rear final ratio; and the nearest, when none is within, in mph.
    QTest::newRow("keeping the gearing")
        << Changes{} << QStringList{"frontpulley", "outercrossover", "mid_pulley_rear", "pulley_rear=40-60"} << 350
        << 25 << 20 << false
        << QStringList{"--vary", "frontpulley,outercrossover,mid_pulley_rear,pulley_rear=40-60", "--want", "3.5",
                       "--keep-gearing"}
        << QStringList{"keepGearing=1"};
    QTest::newRow("keeping the gearing, nothing within, in mph")
        << Changes{} << QStringList{"mid_pulley_rear=20-30", "pulley_rear"} << 350 << 0 << 7 << true
        << QStringList{"--vary", "mid_pulley_rear=20-30,pulley_rear", "--want", "3.5", "--tolerance", "0", "--limit",
                       "7", "--keep-gearing", "--mph"}
        << QStringList{"keepGearing=1", "unit=mph"};
}

void WorkbenchTest::solverAsTheCommandPrintsIt()
{
    QFETCH(Changes, changes);
    QFETCH(QStringList, vary);
    QFETCH(int, want);
    QFETCH(int, tolerance);
    QFETCH(int, limit);
    QFETCH(bool, nearest);
    QFETCH(QStringList, options);
    QFETCH(QStringList, choices);

    SolverView& view = solverView();
    session_->form().applyInputChanges(changes);
    for (const QString& c : choices) {
        choose(&view, c);
        if (QTest::currentTestFailed())
            return;
    }
    for (const QString& v : vary) {
        const QString name = v.section('=', 0, 0);
        child<QCheckBox>(&view, qPrintable(QStringLiteral("vary_") + name))->setChecked(true);
        child<QLineEdit>(&view, qPrintable(QStringLiteral("values_") + name))->setText(v.section('=', 1));
    }
    child<QCheckBox>(&view, "followWant")->setChecked(want == INT_MIN);
    if (want != INT_MIN)
        child<QSpinBox>(&view, "want")->setValue(want);
    child<QSpinBox>(&view, "tolerance")->setValue(tolerance);
    child<QSpinBox>(&view, "limit")->setValue(limit);

    const QStringList args = QStringList{"solve"} + setupArgs(session_->form().storedInputs()) + options;
    const QString csv = runCalc(args + QStringList{"--format", "csv"});
    const QString difference = differenceFromCsv(*view.table()->model(), parseCsv(csv));
    QVERIFY2(difference.isEmpty(), qPrintable(difference + "\n" + csv.left(300)));

    // The counts the command gives beside its rows are said in the status.
    const QJsonObject json = QJsonDocument::fromJson(runCalc(args + QStringList{"--format", "json"}).toUtf8()).object();
    const QString status = view.table()->status();
    QVERIFY2(status.contains(QString::number(json.value("combinations").toInteger())), qPrintable(status));
    if (nearest) {
        QCOMPARE(json.value("matches").toInteger(), 0);
        QVERIFY2(status.startsWith(QStringLiteral("No combination lies within the tolerance")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("nearest")), qPrintable(status));
    } else {
        QVERIFY2(status.startsWith(QString::number(json.value("matches").toInteger()) + " of "), qPrintable(status));
    }
    // The choice is in the request, and the status says the order.
    QCOMPARE(json.value("request").toObject().value("keep_gearing").toBool(), choices.contains("keepGearing=1"));
    QCOMPARE(status.contains(QLatin1String("the least change of the rear final ratio first")),
             choices.contains("keepGearing=1") && !nearest);
}

void WorkbenchTest::wrongListsAreSaid()
{
    GearTableView& gear = gearView();
    child<QLineEdit>(&gear, "clutch")->setText(QStringLiteral("16,30"));
    // One wrong value empties the whole table. The 16 beside it is not used alone, as the rows
    // would then answer another question than the one typed.
    QCOMPARE(gear.table()->model()->rowCount(), 0);
    QCOMPARE(gear.table()->status(), QStringLiteral("Clutch bells has 30, outside 10 to 25."));
    child<QLineEdit>(&gear, "clutch")->setText(QStringLiteral("19-17"));
    QCOMPARE(gear.table()->status(), QStringLiteral("Clutch bells has the empty range 19-17."));
    child<QLineEdit>(&gear, "clutch")->setText(QStringLiteral("17-19"));
    // A corrected list brings the rows back: the bells 17, 18 and 19 with all 26 spur gears make
    // 78.
    QCOMPARE(gear.table()->model()->rowCount(), 3 * 26);

    SolverView& solver = solverView();
    QCOMPARE(solver.table()->status(), QStringLiteral("Choose up to four pulleys to vary."));
    // These four names leave two of the six pulleys over, whose boxes the next checks expect to be
    // disabled.
    for (const char* name : {"vary_frontpulley", "vary_innercrossover", "vary_outercrossover", "vary_pulley_rear"})
        child<QCheckBox>(&solver, name)->setChecked(true);
    // A fifth cannot be chosen while four are.
    QVERIFY(!child<QCheckBox>(&solver, "vary_side_pulley_rear")->isEnabled());
    QVERIFY(!child<QCheckBox>(&solver, "vary_mid_pulley_rear")->isEnabled());
    child<QLineEdit>(&solver, "values_frontpulley")->setText(QStringLiteral("4,30"));
    QCOMPARE(solver.table()->status(), QStringLiteral("Front pulley has 4, outside 5 to 80."));
    QCOMPARE(solver.table()->model()->rowCount(), 0);
    // Only two decimals can be typed for an exact hundredth.
    auto* tolerance = child<QSpinBox>(&solver, "tolerance");
    // The box needs the focus for the typing, and its text is selected so that the first key
    // replaces the old value instead of adding to it.
    tolerance->setFocus();
    tolerance->selectAll();
    // The box takes the keys up to 0.12 and refuses the 5, as there is no third decimal. The value
    // is 12 because it counts hundredths.
    QTest::keyClicks(tolerance, QStringLiteral("0.125"));
    QCOMPARE(tolerance->text(), QStringLiteral("0.12 points"));
    QCOMPARE(tolerance->value(), 12);
}

// One click on an up-down and one preset: each one recalculation announced,
// each view made once from it, showing the new setup.
void WorkbenchTest::clickAndPresetUpdateEachViewOnce()
{
    TForm1& form = session_->form();
    WorkbenchWindow& window = open();
    QCOMPARE(window.views().size(), std::size_t(6));
    child<QCheckBox>(&solverView(), "vary_pulley_rear")->setChecked(true);
    // Every view that shows rows: the gear table, the wear run, the solver.
    // A model made anew is reset; one of the same shape says its data
    // changed: either way once.
    struct Updates {
        std::unique_ptr<QSignalSpy> reset, changed;
        qsizetype size() const { return reset->size() + changed->size(); }
        void clear() { reset->clear(), changed->clear(); }
    };
    std::vector<Updates> resets;
    // The Engine tab's table is the engine's, which no setup changes; the
    // Run tab has no rows without an engine (its own suite follows it).
    for (ui::workbench::View* v : window.views())
        if (auto* model = v->findChild<QAbstractTableModel*>();
            model && v->objectName() != QLatin1String("Engine") && v->objectName() != QLatin1String("Run"))
            resets.push_back({std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset),
                              std::make_unique<QSignalSpy>(model, &QAbstractItemModel::dataChanged)});
    QCOMPARE(resets.size(), std::size_t(3));
    QSignalSpy announced(&form, &TForm1::recalculated);
    const QString gearBefore = gearView().table()->model()->data(gearView().table()->model()->index(0, 4),
                                                                 Qt::ToolTipRole).toString();
    const QString solverBefore = solverView().table()->status();

    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("frontpulley"), true));
    QCOMPARE(announced.size(), 1);
    for (auto& spy : resets)
        QCOMPARE(spy.size(), 1);
    QCOMPARE(announced.first().first().value<calc::StoredInputs>()[calc::indexOf(calc::Input::frontpulley)], 36);
    // front_final_ratio holds the front pulley; the solver's rows start from it.
    QVERIFY(gearView().table()->model()->data(gearView().table()->model()->index(0, 4), Qt::ToolTipRole).toString() !=
            gearBefore);
    QVERIFY(solverView().table()->status() != solverBefore);

    // Korvell T2 from the keyboard: its tyres differ, so the window
    // recalculates more than once; the workbench hears the finished preset.
    announced.clear();
    for (auto& spy : resets)
        spy.clear();
    form.modelname->setFocus();
    wt::keyToFocus(Qt::Key_Down);
    QCOMPARE(form.modelname->currentIndex(), 1);
    QCOMPARE(announced.size(), 1);
    for (auto& spy : resets)
        QCOMPARE(spy.size(), 1);
    QCOMPARE(announced.first().first().value<calc::StoredInputs>(), form.storedInputs());
    QCOMPARE(form.storedInputs()[calc::indexOf(calc::Input::fronttiresize)], wt::kPresets[1].fronttireTenths);
}

void WorkbenchTest::useForGearActsAsClicks_data()
{
    // The expected number of recalculations is the number of inputs that change: from 16/48 to
    // 19/46 both do, from 16/48 to 16/40 only the spur gear, and for the pair already fitted none.
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("clutch");
    QTest::addColumn<QString>("spur");
    QTest::addColumn<int>("recalculations");
    // Korvell T1: 1st gear 16/48, 2nd gear 18/44.
    QTest::newRow("1st gear, both changed") << true << "19" << "46" << 2;
    QTest::newRow("2nd gear, both changed") << false << "13" << "58" << 2;
    QTest::newRow("1st gear, the clutch bell kept") << true << "16" << "40" << 1;
    QTest::newRow("2nd gear, the pair it has") << false << "18" << "44" << 0;
}

void WorkbenchTest::useForGearActsAsClicks()
{
    QFETCH(bool, first);
    QFETCH(QString, clutch);
    QFETCH(QString, spur);
    QFETCH(int, recalculations);

    TForm1& form = session_->form();
    GearTableView& view = gearView();
    // One bell and one spur gear leave a single row, so row 0 is the pair under test.
    child<QLineEdit>(&view, "clutch")->setText(clutch);
    child<QLineEdit>(&view, "spur")->setText(spur);
    const int model = form.modelname->currentIndex();
    QTableView* table = view.table()->view();
    auto* button = child<QPushButton>(&view, first ? "useFirst" : "useSecond");
    QVERIFY(!button->isEnabled()); // no row chosen yet
    table->setFocus();
    table->selectRow(0);
    QVERIFY(button->isEnabled());

    QSignalSpy announced(&form, &TForm1::recalculated);
    {
        // The counter lives in a block of its own because its box shows a mark until the counter
        // is destroyed. The comparison of the shown texts has to come after that.
        wt::RecalcCounter counter(form.frontpulley_screen);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(announced.size(), recalculations);
        QCOMPARE(counter.count(), recalculations);
    }
    // The numbers in these names run against the gears: 1st gear is klokgear2 and bakgear2, 16 and
    // 48 in this preset, and 2nd gear is klokgear1 and bakgear1, 18 and 44. Only the chosen gear's
    // pair is replaced, so a button that wrote to the other gear would show up in the texts.
    calc::DriveInputs expected = wt::inputsOf(wt::kPresets[0]);
    (first ? expected.klokgear2 : expected.klokgear1) = clutch.toInt();
    (first ? expected.bakgear2 : expected.bakgear1) = spur.toInt();
    const QString difference = wt::firstDifference(wt::expectedTexts(expected), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Applying a pair changes the gears but leaves the chosen model in the list, just as clicking
    // the arrows does.
    QCOMPARE(form.modelname->currentIndex(), model);
    // The row stays chosen in the table made from the new setup.
    QCOMPARE(view.table()->chosenRow(), 0);
}

void WorkbenchTest::solverApplyActsAsClicks()
{
    TForm1& form = session_->form();
    SolverView& view = solverView();
    for (const char* name : {"vary_frontpulley", "vary_outercrossover", "vary_pulley_rear"})
        child<QCheckBox>(&view, name)->setChecked(true);
    child<QLineEdit>(&view, "values_frontpulley")->setText(QStringLiteral("30-40"));
    child<QCheckBox>(&view, "followWant")->setChecked(false);
    child<QSpinBox>(&view, "want")->setValue(350);
    SheetTable& table = *view.table();
    QVERIFY(table.model()->rowCount() > 1);
    const calc::Sheet sheet = table.model()->sheet();
    const auto& row = sheet.rows.at(1);
    const calc::StoredInputs before = form.storedInputs();
    int changed = 0;
    calc::StoredInputs after = before;
    for (const char* name : {"frontpulley", "outercrossover", "pulley_rear"}) {
        const int v = std::stoi(row.at(static_cast<std::size_t>(sheet.column(name))).text);
        const auto i = calc::indexOf(calc::findInput(name)->input);
        changed += before[i] != v ? 1 : 0;
        after[i] = v;
    }
    QVERIFY(changed >= 1);

    WorkbenchWindow& window = open();
    QTRY_VERIFY(window.isActiveWindow());
    // Alt+P: the solver's tab.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(window.tabs()->currentWidget(), &view);
    table.view()->setFocus();
    table.view()->selectRow(1);
    QSignalSpy announced(&form, &TForm1::recalculated);
    {
        wt::RecalcCounter counter(form.klokgear1screen);
        QVERIFY(child<QPushButton>(&view, "apply")->isEnabled());
        // From the keyboard: Alt+A is the button's access key; the button
        // shows itself pressed for a moment, then clicks.
        QTest::keyClick(table.view(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(announced.size(), changed);
        QCOMPARE(counter.count(), changed);
    }
    QCOMPARE(form.storedInputs(), after);
    // The main window now shows the row's drive ratio and sentence.
    QCOMPARE(form.finalratio->text(), QString::fromStdString(row.at(static_cast<std::size_t>(sheet.column("drive_ratio"))).text));
    QCOMPARE(form.drive->text(), QString::fromStdString(row.at(static_cast<std::size_t>(sheet.column("drive"))).text));
    QCOMPARE(form.modelname->currentIndex(), 0);
    // The status says what the row made of the gearing: Korvell T1's rear
    // belt 47/24 gives 1st gear 5.8750 and 78.29 km/h.
    const QString status = table.status();
    const int rear = std::stoi(row.at(static_cast<std::size_t>(sheet.column("pulley_rear"))).text);
    QVERIFY2(status.contains(QLatin1String(" Applied row 2")), qPrintable(status));
    if (rear == 47) {
        QVERIFY2(status.contains(QLatin1String("Applied row 2: the gearing stays.")), qPrintable(status));
    } else {
        const auto shown = [&](const char* column) {
            const int c = sheet.column(column);
            return ui::workbench::readableText(sheet.columns.at(static_cast<std::size_t>(c)), row.at(static_cast<std::size_t>(c)));
        };
        const QString said = QStringLiteral("1st gear's rear final ratio 5.8750 \u2192 %1, top speed 78.29 \u2192 %2 km/h")
                                 .arg(shown("first_rear_final_ratio"), shown("first_top_speed_kmh"));
        QVERIFY2(status.contains(said), qPrintable(status + "\n" + said));
    }
}

void WorkbenchTest::copiedRowsHaveEveryDigit()
{
    GearTableView& view = gearView();
    child<QLineEdit>(&view, "clutch")->setText(QStringLiteral("16,18"));
    child<QLineEdit>(&view, "spur")->setText(QStringLiteral("44,48"));
    QTRY_VERIFY(open().isActiveWindow());
    QTableView* table = view.table()->view();
    table->setFocus();
    table->selectRow(1);
    // The second selection is added to the first, leaving a gap at row 2. With the bells 16 and 18
    // and the spur gears 44 and 48, row 1 is 16/48 and row 3 is 18/48.
    table->selectionModel()->select(table->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Cleared first, so that text left by an earlier copy cannot satisfy the check.
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    // The README's table for these pairs, TAB-separated.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("clutch_bell\tspur_gear\tgearbox_ratio\trear_final_ratio\tfront_final_ratio\t"
                            "rear_rollout_mm\tfront_rollout_mm\tengine_rpm\ttop_speed_kmh\n"
                            "16\t48\t3\t5.875\t5.78947368421053\t32.6190896798259\t32.558323864476\t40000\t"
                            "78.2858152315823\n"
                            "18\t48\t2.66666666666667\t5.22222222222222\t5.14619883040936\t36.6964758898042\t"
                            "36.6281143475355\t40000\t88.07154213553\n"));
}

void WorkbenchTest::exportsAreTheCommandsDocuments_data()
{
    QTest::addColumn<QString>("view");       // its object name
    QTest::addColumn<Changes>("changes");    // to the main window first
    QTest::addColumn<QStringList>("choices"); // the view's controls, see choose()
    QTest::addColumn<QStringList>("command"); // veltrane-calc's command and options for the same

    using calc::Input;
    QTest::newRow("gear table, every pair")
        << "GearTable" << Changes{} << QStringList{} << QStringList{"table"};
    QTest::newRow("gear table, lists, mph, as 2nd gear with a shift")
        << "GearTable" << Changes{{Input::enginerpm, 45500}, {Input::reartiresize, 623}}
        << QStringList{"clutch=16,18,20-22", "spur=44-48", "unit=1", "slot=2", "shiftRpm=38000"}
        << QStringList{"table", "--clutch", "16,18,20-22", "--spur", "44-48", "--mph", "--gear", "2nd", "--shift-rpm",
                       "38000"};
    QTest::newRow("gear table, near a rear rollout, a 2nd gear shorter than the 1st (notes)")
        << "GearTable" << Changes{{Input::fronttiresize, 587}}
        << QStringList{"clutch=12-20", "spur=40-52", "slot=1", "near=rear_rollout_mm", "nearValue=4025"}
        << QStringList{"table", "--clutch", "12-20", "--spur", "40-52", "--gear", "1st", "--near",
                       "rear_rollout_mm=40.25"};
    QTest::newRow("shift, following the engine speed")
        << "Shift" << Changes{{Input::enginerpm, 42500}} << QStringList{} << QStringList{"shift"};
    QTest::newRow("shift, chosen, mph")
        << "Shift" << Changes{{Input::frontpulley, 33}} << QStringList{"shiftRpm=37500", "unit=mph"}
        << QStringList{"shift", "--shift-rpm", "37500", "--mph"};
    QTest::newRow("shift, a 2nd gear shorter than the 1st (a note)")
        << "Shift" << Changes{{Input::klokgear1, 10}, {Input::bakgear1, 60}} << QStringList{"shiftRpm=39000"}
        << QStringList{"shift", "--shift-rpm", "39000"};
    QTest::newRow("shift above the engine speed: refused, nothing to export")
        << "Shift" << Changes{} << QStringList{"shiftRpm=45000"} << QStringList{"shift", "--shift-rpm", "45000"};
    QTest::newRow("shift with an example engine")
        << "Shift" << Changes{} << QStringList{"engine=.21 example", "shiftRpm=38000"}
        << QStringList{"shift", "--shift-rpm", "38000", "--engine", ".21 example"};
    QTest::newRow("shift with an engine, mph, shoes on the clutch side")
        << "Shift" << Changes{{Input::reartiresize, 623}}
        << QStringList{"engine=.12 example", "shiftRpm=37000", "unit=mph", "shoesOnClutch=1"}
        << QStringList{"shift", "--shift-rpm", "37000", "--mph", "--engine", ".12 example", "--shoes", "clutch"};
    QTest::newRow("shift with an engine, a 2nd gear shorter than the 1st: refused")
        << "Shift" << Changes{{Input::klokgear1, 10}, {Input::bakgear1, 60}}
        << QStringList{"engine=.21 example", "shiftRpm=39000"}
        << QStringList{"shift", "--shift-rpm", "39000", "--engine", ".21 example"};
    QTest::newRow("tyre wear over a run")
        << "TyreWear" << Changes{{Input::reardrive_button, 3}}
        << QStringList{"frontWear=2.1", "rearWear=3.4", "steps=7"}
        << QStringList{"wear", "--front-wear", "2.1", "--rear-wear", "3.4", "--steps", "7"};
    QTest::newRow("tyre wear by race length, mph")
        << "TyreWear" << Changes{}
        << QStringList{"byRace=1", "minutes=6", "frontPerMinute=0.3", "rearPerMinute=0.2", "unit=mph"}
        << QStringList{"wear", "--minutes", "6", "--front-wear-per-minute", "0.3", "--rear-wear-per-minute", "0.2",
                       "--mph"};
    QTest::newRow("tyre wear, a 45-minute final in thousandths")
        << "TyreWear" << Changes{}
        << QStringList{"byRace=1", "minutes=45", "frontPerMinute=0.03", "rearPerMinute=0.044"}
        << QStringList{"wear", "--minutes", "45", "--front-wear-per-minute", "0.03", "--rear-wear-per-minute",
                       "0.044"};
    QTest::newRow("tyre wear, none (a note)")
        << "TyreWear" << Changes{} << QStringList{"frontWear=0", "rearWear=0"}
        << QStringList{"wear", "--front-wear", "0", "--rear-wear", "0"};
    QTest::newRow("pulley solver, two pulleys")
        << "PulleySolver" << Changes{}
        << QStringList{"vary_frontpulley=1", "values_frontpulley=30-40", "vary_pulley_rear=1", "followWant=0",
                       "want=100", "limit=3"}
        << QStringList{"solve", "--vary", "frontpulley=30-40,pulley_rear", "--want", "1", "--limit", "3"};
    QTest::newRow("pulley solver, the main window's want, nothing within (the nearest, a note)")
        << "PulleySolver" << Changes{{Input::reardrive_button, 12}}
        << QStringList{"vary_side_pulley_rear=1", "values_side_pulley_rear=20,21", "tolerance=0", "limit=5"}
        << QStringList{"solve", "--vary", "side_pulley_rear=20,21", "--tolerance", "0", "--limit", "5"};
}

// Each view's CSV and JSON exports are the bytes veltrane-calc prints for
// the same setup and choices, also as written to a file; a copy of rows is
// the CSV's header and those rows with every digit, TAB-separated.
void WorkbenchTest::exportsAreTheCommandsDocuments()
{
    QFETCH(QString, view);
    QFETCH(Changes, changes);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, command);

    WorkbenchWindow& window = open();
    ui::workbench::View* shown = window.findChild<ui::workbench::View*>(view);
    QVERIFY(shown != nullptr);
    window.tabs()->setCurrentWidget(shown);
    session_->form().applyInputChanges(changes);
    for (const QString& c : choices) {
        // The engine is the Engine tab's choice.
        if (c.startsWith(QLatin1String("engine=")))
            QVERIFY(window.findChild<ui::workbench::EngineView*>()->choose(c.section(QLatin1Char('='), 1)));
        else
            choose(shown, c);
        if (QTest::currentTestFailed())
            return;
    }
    const QStringList args = command + setupArgs(session_->form().storedInputs());
    const report::Document* doc = shown->document();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const auto& [format, name] : {std::pair{report::Format::csv, "csv"}, std::pair{report::Format::json, "json"}}) {
        int status = 0;
        const QByteArray want = calcBytes(args + QStringList{"--format", name}, status);
        if (status != 0) {
            // The command refuses it (exit status 2): so does the view.
            QCOMPARE(status, 2);
            QVERIFY(doc == nullptr);
            continue;
        }
        QVERIFY2(doc != nullptr, qPrintable(args.join(' ')));
        QCOMPARE(ui::workbench::documentBytes(*doc, format), want);
        const QString path = dir.filePath(QStringLiteral("export.") + name);
        QCOMPARE(ui::workbench::writeDocument(*doc, format, path), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), want);
    }
    if (doc == nullptr)
        return;

    // The copy: the selected rows of a table (the first and the last), the
    // shift's one row of figures, all the wear rows once all are selected
    // (with none selected, there is nothing to copy).
    int status = 0;
    const Rows csv = parseCsv(QString::fromUtf8(calcBytes(args + QStringList{"--format", "csv"}, status)));
    QVERIFY(csv.size() >= 2);
    QApplication::clipboard()->clear();
    if (auto* table = shown->findChild<SheetTable*>()) {
        QTRY_VERIFY(window.isActiveWindow());
        QTableView* rows = table->view();
        rows->setFocus();
        rows->selectRow(0);
        const int last = static_cast<int>(csv.size()) - 2;
        rows->selectionModel()->select(rows->model()->index(last, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), tabbed(csv, last == 0 ? std::vector<int>{0} : std::vector<int>{0, last}));
    } else {
        std::vector<int> all;
        for (int r = 0; r + 1 < static_cast<int>(csv.size()); ++r)
            all.push_back(r);
        QPushButton* copy = child<QPushButton>(shown, "copy");
        QVERIFY(copy != nullptr);
        if (auto* rows = shown->findChild<QTableView*>()) {
            QVERIFY(!copy->isEnabled());
            rows->selectAll();
        }
        QVERIFY(copy->isEnabled());
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), tabbed(csv, all));
    }
}

void WorkbenchTest::bestShiftTextsAreTheCommands_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("shiftRpm");
    QTest::addColumn<bool>("mph");

    using calc::Input;
    QTest::newRow(".21 example, before the best shift") << Changes{} << ".21 example" << 38000 << false;
    QTest::newRow(".21 example, after it, mph")
        << Changes{{Input::enginerpm, 45000}} << ".21 example" << 42000 << true;
    QTest::newRow(".12 example, a larger rear tyre")
        << Changes{{Input::reartiresize, 623}, {Input::enginerpm, 45000}} << ".12 example" << 44000 << false;
    QTest::newRow(".12 example, other pulleys and 1st gear, mph")
        << Changes{{Input::frontpulley, 33}, {Input::klokgear2, 17}, {Input::enginerpm, 42000}} << ".12 example"
        << 36000 << true;
}

// The best shift's figures in the Shift tab are the texts veltrane-calc
// shift --engine prints: each shown figure as the text form rounds it, each
// tooltip the CSV's digits, which JSON carries as the same number.
void WorkbenchTest::bestShiftTextsAreTheCommands()
{
    QFETCH(Changes, changes);
    QFETCH(QString, engine);
    QFETCH(int, shiftRpm);
    QFETCH(bool, mph);

    WorkbenchWindow& window = open();
    auto* shift = window.findChild<ui::workbench::ShiftView*>(QStringLiteral("Shift"));
    QVERIFY(shift != nullptr);
    window.tabs()->setCurrentWidget(shift);
    session_->form().applyInputChanges(changes);
    QVERIFY(window.findChild<ui::workbench::EngineView*>()->choose(engine));
    choose(shift, QStringLiteral("shiftRpm=%1").arg(shiftRpm));
    choose(shift, mph ? QStringLiteral("unit=mph") : QStringLiteral("unit=kmh"));
    QVERIFY2(shift->bestShiftRpm(), qPrintable(shift->bestStatus()));

    QStringList args{"shift", "--shift-rpm", QString::number(shiftRpm), "--engine", engine};
    if (mph)
        args << "--mph";
    args += setupArgs(session_->form().storedInputs());
    int status = 0;
    const QString text = QString::fromUtf8(calcBytes(args, status));
    QCOMPARE(status, 0);
    const Rows csv = parseCsv(QString::fromUtf8(calcBytes(args + QStringList{"--format", "csv"}, status)));
    QCOMPARE(status, 0);
    QCOMPARE(csv.size(), 2);
    const QJsonDocument json = QJsonDocument::fromJson(calcBytes(args + QStringList{"--format", "json"}, status));
    QCOMPARE(status, 0);
    const QJsonObject row = json.object().value(QStringLiteral("rows")).toArray().at(0).toObject();
    QVERIFY(!row.isEmpty());

    const QString unit = mph ? QStringLiteral("mph") : QStringLiteral("km/h");
    const QString suffix = mph ? QStringLiteral("mph") : QStringLiteral("kmh");
    const struct {
        const char* figure;
        QString label, column;
    } figures[] = {
        {"bestShiftRpm", "Best shift (rpm)", "best_shift_rpm"},
        {"bestShiftSpeed", "Speed at best shift (" + unit + ")", "best_shift_speed_" + suffix},
        {"rpmAfterBestShift", "In 2nd after it (rpm)", "rpm_after_best_shift"},
        {"fromBestShift", "Your shift from it (rpm)", "shift_from_best_rpm"},
        {"layshaftRpm", "Layshaft at your shift (rpm)", "layshaft_rpm"},
    };
    for (const auto& f : figures) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(f.label + ":") + QStringLiteral(" +(\\S+)")).match(text);
        QVERIFY2(m.hasMatch(), qPrintable(f.label + " in\n" + text));
        QLabel* shown = shift->bestFigure(QLatin1String(f.figure));
        QVERIFY(shown != nullptr);
        // The window signs the racer's distance as a change.
        QString want = m.captured(1);
        if (f.column == QLatin1String("shift_from_best_rpm") && !want.startsWith('-') && want != QLatin1String("0"))
            want.prepend('+');
        QCOMPARE(shown->text(), want);
        const qsizetype c = csv.first().indexOf(f.column);
        QVERIFY2(c >= 0, qPrintable(f.column));
        QCOMPARE(shown->toolTip(), csv.at(1).at(c));
        QCOMPARE(row.value(f.column).toDouble(), csv.at(1).at(c).toDouble());
    }
}

// The menu's CSV item asks for a file and writes the document there; a file
// that cannot be written is said in a box, and the view goes on.
void WorkbenchTest::exportAsksForAFileAndSaysWhatFailed()
{
    GearTableView& view = gearView();
    child<QLineEdit>(&view, "clutch")->setText(QStringLiteral("16,18"));
    child<QLineEdit>(&view, "spur")->setText(QStringLiteral("44,48"));
    auto* button = child<QPushButton>(&view, "export");
    QVERIFY(button != nullptr && button->menu() != nullptr);
    QAction* csv = button->menu()->findChild<QAction*>(QStringLiteral("exportCsv"));
    QVERIFY(csv != nullptr);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pairs.csv"));
    // Qt's own dialog, whatever platform theme the desktop has.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto nativeAgain = qScopeGuard([] { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });

    session_->watchdog().expectModal([&](QWidget* window) { guitest::answerFileDialog(window, path); });
    csv->trigger();
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    int status = 0;
    QCOMPARE(written.readAll(),
             calcBytes(QStringList{"table", "--clutch", "16,18", "--spur", "44,48", "--format", "csv"} +
                           setupArgs(session_->form().storedInputs()),
                       status));

    // A folder where no file can be made, not even by root: the write fails.
    const QString unwritable = QStringLiteral("/proc/veltrane-export-test.csv");
    QString said;
    session_->watchdog().expectModal([&](QWidget* window) { guitest::answerFileDialog(window, unwritable); });
    session_->watchdog().expectMessageBox([&](QMessageBox* box) { said = box->text(); });
    csv->trigger();
    QVERIFY2(said.startsWith(QStringLiteral("The document could not be written to ")), qPrintable(said));
    QVERIFY(!QFile::exists(unwritable));
    QVERIFY(view.document() != nullptr);
}

// Every file dialog starts in the folder where the last one ended, chosen
// or cancelled, from any view and in the next run of the program; one that
// is not there is not offered. An export that worked says where it went on
// the view's status line, until the result changes; one that failed does not.
void WorkbenchTest::fileDialogsStartWhereTheLastEnded()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto nativeAgain = qScopeGuard([] { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    const auto item = [](QWidget* view, const char* name) {
        auto* button = child<QPushButton>(view, "export");
        return button && button->menu() ? button->menu()->findChild<QAction*>(QLatin1String(name)) : nullptr;
    };
    QString startedIn;
    // Notes where the dialog starts, then moves to `folder` and cancels, or
    // answers with `path`.
    const auto answer = [&](const QString& path, const QString& folder = {}) {
        session_->watchdog().expectModal([&startedIn, path, folder](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog != nullptr);
            startedIn = dialog->directory().absolutePath();
            if (folder.isEmpty())
                return guitest::answerFileDialog(dialog, path);
            dialog->setDirectory(folder);
            dialog->reject();
        });
    };

    // Nothing kept yet: the home folder.
    GearTableView& gear = gearView();
    const QString result = gear.table()->status();
    QVERIFY(!result.isEmpty());
    const QString pairs = first.filePath(QStringLiteral("pairs.csv"));
    answer(pairs);
    item(&gear, "exportCsv")->trigger();
    QCOMPARE(startedIn, QDir::homePath());
    QVERIFY(QFile::exists(pairs));
    QCOMPARE(gear.table()->status(), result + QStringLiteral("\nSaved to %1.").arg(pairs));

    // The shift view's chart: where the gear table's export ended.
    auto* shift = open().findChild<ui::workbench::ChartedView*>(QStringLiteral("Shift"));
    QVERIFY(shift != nullptr);
    const QString png = second.filePath(QStringLiteral("shift.png"));
    answer(png);
    item(shift, "exportPng")->trigger();
    QCOMPARE(startedIn, first.path());
    QVERIFY(!QImage(png).isNull());
    QVERIFY2(shift->status().endsWith(QStringLiteral("\nSaved to %1.").arg(png)), qPrintable(shift->status()));
    // A new result takes the note's place.
    child<QComboBox>(shift, "unit")->setCurrentIndex(1 - child<QComboBox>(shift, "unit")->currentIndex());
    QVERIFY2(!shift->status().contains(QStringLiteral("Saved to")), qPrintable(shift->status()));

    // Another run of the program: a dialog moved to the first folder and
    // cancelled; the next starts there, and a write that fails says nothing
    // of where an earlier one went.
    session_.reset();
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    GearTableView& again = gearView();
    answer({}, first.path());
    item(&again, "exportJson")->trigger();
    QCOMPARE(startedIn, second.path());
    answer(first.filePath(QStringLiteral("again.csv")));
    item(&again, "exportCsv")->trigger();
    QCOMPARE(startedIn, first.path());
    QVERIFY(again.table()->status().contains(QStringLiteral("Saved to")));
    answer(first.filePath(QStringLiteral("gone/pairs.csv")));
    session_->watchdog().expectMessageBox();
    item(&again, "exportCsv")->trigger();
    QCOMPARE(again.table()->status(), result);

    // The dialog ended in a folder that is not there: the home folder again.
    answer({}, QDir::homePath());
    item(&again, "exportCsv")->trigger();
    QCOMPARE(startedIn, QDir::homePath());
}

void WorkbenchTest::headerSortIsExact_data()
{
    // A larger gearbox ratio gives a shorter rollout. The first row's ratios are 4.33 for 12/52, 4
    // for 12/48 and 13/52, and 3.69 for 13/48, so that is the ascending order, and 12/48 stays
    // before 13/52 as in the unsorted table.
    QTest::addColumn<QString>("clutch");
    QTest::addColumn<QString>("spur");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("pairs"); // clutch bell/spur gear, as shown
    // Pairs of one gearbox ratio roll out equally far, though the extended
    // values of their rollouts differ in the last digit: 12/48 and 13/52
    // (4), 21/35 and 24/40 (5/3).
    QTest::newRow("ascending") << "12,13" << "48,52" << 1 << QStringList{"12/52", "12/48", "13/52", "13/48"};
    // Descending starts with the longest rollout, 35 / 24 = 1.46. The tied pairs 21/35 and 24/40
    // keep their order and are not turned round with the rest.
    QTest::newRow("descending") << "21,24" << "35,40" << 2 << QStringList{"24/35", "21/35", "24/40", "21/40"};
}

// A header click sorts as --sort does: mathematically equal values tie and
// keep the table's order, in both directions, where sorting by the cells'
// values would not.
void WorkbenchTest::headerSortIsExact()
{
    QFETCH(QString, clutch);
    QFETCH(QString, spur);
    QFETCH(int, clicks);
    QFETCH(QStringList, pairs);

    GearTableView& view = gearView();
    child<QLineEdit>(&view, "clutch")->setText(clutch);
    child<QLineEdit>(&view, "spur")->setText(spur);
    SheetTable& table = *view.table();
    const auto pairsOf = [](const calc::Sheet& sheet) {
        QStringList shown;
        for (const auto& row : sheet.rows)
            shown << QString::fromStdString(row.at(0).text + "/" + row.at(1).text);
        return shown;
    };
    const int rollout = table.model()->sheet().column("rear_rollout_mm");
    // The fixture bites: by value, the tie is broken.
    calc::Sheet byValue = table.model()->sheet();
    // A copy is sorted by the calculated values. It has to come out in another order than the
    // expected one, or the test could not tell an exact sort from one by value.
    calc::sortRows(byValue, "rear_rollout_mm", clicks == 2);
    QVERIFY(pairsOf(byValue) != pairs);

    QHeaderView* header = table.view()->horizontalHeader();
    table.view()->scrollTo(table.model()->index(0, rollout));
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(rollout) + header->sectionSize(rollout) / 2,
                                 header->height() / 2));
    QCOMPARE(pairsOf(table.model()->sheet()), pairs);
    QCOMPARE(header->sortIndicatorSection(), rollout);

    // The export is --sort's document, its request naming the sorting.
    QStringList args{"table", "--clutch", clutch, "--spur", spur, "--sort", "rear_rollout_mm", "--format", "json"};
    if (clicks == 2)
        args << "--descending";
    int status = 0;
    const QByteArray json = calcBytes(args + setupArgs(session_->form().storedInputs()), status);
    QCOMPARE(status, 0);
    QVERIFY(view.document() != nullptr);
    // The bytes include the request, so a view that sorted its rows but did not record the sorting
    // in the document would fail here.
    QCOMPARE(ui::workbench::documentBytes(*view.document(), report::Format::json), json);
}

void WorkbenchTest::choicesRemembered()
{
    TForm1& form = session_->form();
    WorkbenchWindow& window = open();
    GearTableView& gear = gearView();
    child<QLineEdit>(&gear, "clutch")->setText(QStringLiteral("15-17"));
    child<QComboBox>(&gear, "unit")->setCurrentIndex(1);
    child<QComboBox>(&gear, "slot")->setCurrentIndex(2);
    gear.table()->sortBy(gear.table()->model()->sheet().column("top_speed_mph"), true);
    SolverView& solver = solverView();
    child<QCheckBox>(&solver, "vary_mid_pulley_rear")->setChecked(true);
    child<QLineEdit>(&solver, "values_mid_pulley_rear")->setText(QStringLiteral("20-30"));
    child<QCheckBox>(&solver, "followWant")->setChecked(false);
    child<QSpinBox>(&solver, "want")->setValue(-725);
    // The shift and the wear views each keep their own speed unit.
    child<QComboBox>(window.findChild<QWidget*>(QStringLiteral("Shift")), "unit")->setCurrentIndex(1);
    child<QComboBox>(window.findChild<QWidget*>(QStringLiteral("TyreWear")), "unit")->setCurrentIndex(0);
    window.tabs()->setCurrentWidget(&solver);
    // A size the screen (800 x 800) holds with the frame: a larger one
    // would be made to fit.
    window.resize(760, 700);
    const QByteArray iniBefore = wt::readFile(wt::kSettingsFile);
    window.close();

    const QString path = WorkbenchWindow::settingsPath();
    QVERIFY2(path.startsWith(config_.path() + '/'), qPrintable(path));
    QVERIFY(QFile::exists(path));
    // The main window's settings file is not where any of it goes.
    QCOMPARE(wt::readFile(wt::kSettingsFile), iniBefore);
    QVERIFY(!wt::readFile(wt::kSettingsFile).contains("clutch"));

    // Another run of the program: the window comes back as it was left.
    session_.reset();
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    WorkbenchWindow& again = open();
    QCOMPARE(again.tabs()->currentWidget()->objectName(), QStringLiteral("PulleySolver"));
    QCOMPARE(again.size(), QSize(760, 700));
    GearTableView& gear2 = gearView();
    QCOMPARE(child<QLineEdit>(&gear2, "clutch")->text(), QStringLiteral("15-17"));
    QCOMPARE(child<QComboBox>(&gear2, "unit")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(&gear2, "slot")->currentIndex(), 2);
    QCOMPARE(gear2.table()->model()->sheet().columns.at(static_cast<std::size_t>(gear2.table()->model()->sortColumn())).name,
             std::string("top_speed_mph"));
    QCOMPARE(gear2.table()->model()->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(gear2.table()->model()->rowCount(), 3 * 26);
    SolverView& solver2 = solverView();
    QVERIFY(child<QCheckBox>(&solver2, "vary_mid_pulley_rear")->isChecked());
    QCOMPARE(child<QLineEdit>(&solver2, "values_mid_pulley_rear")->text(), QStringLiteral("20-30"));
    QVERIFY(!child<QCheckBox>(&solver2, "followWant")->isChecked());
    QCOMPARE(child<QSpinBox>(&solver2, "want")->value(), -725);
    QCOMPARE(solver2.table()->model()->rowCount(), 11);
    QCOMPARE(child<QComboBox>(again.findChild<QWidget*>(QStringLiteral("Shift")), "unit")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(again.findChild<QWidget*>(QStringLiteral("TyreWear")), "unit")->currentIndex(), 0);
    (void)form;
}

// A workbench.ini as an earlier Veltrane wrote it: the gear table's speed
// unit as mph=true, the wear per minute in tenths. Its choices come back,
// and the next save writes the speed unit in the one form every view uses.
void WorkbenchTest::earlierSettingsFileRead()
{
    session_.reset();
    const QString path = WorkbenchWindow::settingsPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[GearTable]\nclutch=15-17\nmph=true\nslot=2\nsortBy=top_speed_mph\ndescending=true\n\n"
                   "[PulleySolver]\nfollowWant=false\nunit=mph\nwantHundredths=-725\n\n"
                   "[Shift]\nunit=mph\n\n"
                   "[TyreWear]\nbyRace=true\nfrontWearPerMinuteTenths=3\nunit=kmh\n\n"
                   "[Window]\ntab=PulleySolver\n");
    }
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    WorkbenchWindow& window = open();
    QCOMPARE(window.tabs()->currentWidget()->objectName(), QStringLiteral("PulleySolver"));
    GearTableView& gear = gearView();
    QCOMPARE(child<QLineEdit>(&gear, "clutch")->text(), QStringLiteral("15-17"));
    QCOMPARE(child<QComboBox>(&gear, "unit")->currentText(), QStringLiteral("mph"));
    QCOMPARE(child<QComboBox>(&gear, "slot")->currentIndex(), 2);
    QCOMPARE(gear.table()->model()->sortOrder(), Qt::DescendingOrder);
    SolverView& solver = solverView();
    QCOMPARE(child<QComboBox>(&solver, "unit")->currentText(), QStringLiteral("mph"));
    QVERIFY(!child<QCheckBox>(&solver, "followWant")->isChecked());
    QCOMPARE(child<QSpinBox>(&solver, "want")->value(), -725);
    QWidget* shift = window.findChild<QWidget*>(QStringLiteral("Shift"));
    QWidget* wear = window.findChild<QWidget*>(QStringLiteral("TyreWear"));
    QCOMPARE(child<QComboBox>(shift, "unit")->currentText(), QStringLiteral("mph"));
    QCOMPARE(child<QComboBox>(wear, "unit")->currentText(), QStringLiteral("km/h"));
    QVERIFY(child<QRadioButton>(wear, "byRace")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>(wear, "frontPerMinute")->value(), 0.3);

    // Back to km/h in the gear table: saved as the one form, the old one gone.
    child<QComboBox>(&gear, "unit")->setCurrentIndex(0);
    window.close();
    {
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("GearTable/unit")).toString(), QStringLiteral("kmh"));
        QVERIFY(!settings.contains(QStringLiteral("GearTable/mph")));
        QCOMPARE(settings.value(QStringLiteral("PulleySolver/unit")).toString(), QStringLiteral("mph"));
        QCOMPARE(settings.value(QStringLiteral("Shift/unit")).toString(), QStringLiteral("mph"));
    }
    session_.reset();
    session_.emplace();
    QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    QCOMPARE(child<QComboBox>(&gearView(), "unit")->currentText(), QStringLiteral("km/h"));
}

void WorkbenchTest::closesWithTheMainWindow()
{
    TForm1& form = session_->form();
    WorkbenchWindow& window = open();
    QTRY_VERIFY(window.isVisible());
    // Closing the form is the only action here; the workbench has to disappear as a result of it.
    QVERIFY(form.close());
    QVERIFY(!window.isVisible());
    // The settings file was written by the close as ever.
    QVERIFY(wt::readFile(wt::kSettingsFile).contains("Model=0"));
    // Nothing left shown that would keep the program from ending.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || !w->testAttribute(Qt::WA_QuitOnClose), qPrintable(w->objectName()));
}

// Every control in the views takes the focus from Tab and carries a name
// for screen readers; the status line is heard through its text.
void WorkbenchTest::everyControlNamedAndReachable()
{
    WorkbenchWindow& window = open();
    for (ui::workbench::View* view : window.views()) {
        window.tabs()->setCurrentWidget(view);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without an active window there is no focus widget, and the Tab keys below would have
        // nowhere to go.
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        QSet<QWidget*> reached;
        // The walk starts at the tab bar, which is always present and lies before the controls of
        // the page.
        QWidget* start = window.tabs()->tabBar();
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // A set is enough, because the focus goes round the window and meets the same controls
            // again. The 60 presses have to cover at least one full round, so a view with many
            // more controls needs a higher number.
            reached.insert(QApplication::focusWidget());
        }
        int checked = 0;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            // Left out are widgets a user would not meet as controls of their own: hidden ones,
            // those that take no focus, labels, and parts tied to another widget by a focus proxy,
            // such as the edit inside a spin box.
            if (!w->isVisibleTo(view) || w->focusPolicy() == Qt::NoFocus || w->focusProxy() != nullptr ||
                qobject_cast<QLabel*>(w) || w->parentWidget()->focusProxy() == w)
                continue;
            // Qt passes over disabled widgets when Tab is pressed, so they cannot be expected
            // here.
            if (!w->isEnabled())
                continue;
            // Tab reaches the chosen one of a group of radio buttons, the
            // arrow keys the others.
            if (auto* radio = qobject_cast<QRadioButton*>(w); radio && !radio->isChecked())
                continue;
            if (qobject_cast<QAbstractButton*>(w) == nullptr && w->objectName() == QLatin1String("qt_scrollarea_viewport"))
                continue;
            QVERIFY2(reached.contains(w), qPrintable(view->objectName() + ": " + w->objectName() + " " +
                                                      w->metaObject()->className()));
            // A button without an accessible name is read out by its own text, so that counts as a
            // name. Other controls need one that was set.
            const QString name = w->accessibleName().isEmpty()
                                     ? (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                                          : QString())
                                     : w->accessibleName();
            QVERIFY2(!name.isEmpty(), qPrintable(view->objectName() + ": " + w->objectName()));
            ++checked;
        }
        // At least the inputs, unit, copy and export or apply of each view
        // and its table or chart.
        QVERIFY2(checked >= 5, qPrintable(view->objectName() + ": " + QString::number(checked)));
    }
}

// A view's status line, which screen readers hear when its text changes,
// changes once when the view's result does and not at all when it stays: a
// recalculation that leaves a view's answer alone says nothing there, and one
// that moves every row (a tyre) is heard even though the counts stay.
void WorkbenchTest::newResultsAnnouncedOnce()
{
    using ui::StatusLine;
    TForm1& form = session_->form();
    WorkbenchWindow& window = open();
    child<QCheckBox>(&solverView(), "vary_pulley_rear")->setChecked(true);
    struct Line {
        const char* view;
        StatusLine* line;
    };
    const Line lines[] = {{"gear table", gearView().table()->statusLine()},
                          {"shift", window.findChild<StatusLine*>(QStringLiteral("shiftStatus"))},
                          {"tyre wear", window.findChild<StatusLine*>(QStringLiteral("wearStatus"))},
                          {"solver", solverView().table()->statusLine()}};
    for (const Line& l : lines)
        QVERIFY2(l.line != nullptr, l.view);
    QCOMPARE(lines[0].line->text(),
             QStringLiteral("416 clutch bell and spur gear pairs at 40000 rpm. First, 10/35: rear rollout "
                            "27.96 mm per turn, front rollout 27.91 mm per turn, top speed 67.10 km/h."));
    QCOMPARE(lines[2].line->text(),
             QStringLiteral("Front tyre to fit new 59.63 mm. Rear 3.0 mm, front 2.0 mm worn over 10 "
                            "steps; at the last step \"This results in 1.48% more front drive\", rear tyre 58.00 mm, "
                            "front tyre 58.00 mm, drive ratio 1.0148, 1st top speed 74.44 km/h, 2nd top speed "
                            "91.35 km/h."));
    QVERIFY2(lines[3].line->text().contains(QStringLiteral(" Closest: rear pulley ")), qPrintable(lines[3].line->text()));

    // Each click, and which views' results it moves.
    struct Click {
        const char* input;
        bool gear, shift, wear, solver;
    };
    const Click clicks[] = {
        // The wanted drive: the solver's aim and the wear's front tyre.
        {"reardrive_button", false, false, true, true},
        // The engine speed: every speed (the solver's rows' top speeds too);
        // no drive difference.
        {"enginerpm", true, true, true, true},
        // The rear tyre: every row of every view, the counts left alone.
        {"reartiresize", true, true, true, true},
    };
    for (const Click& click : clicks) {
        std::vector<std::pair<QString, int>> before;
        for (const Line& l : lines)
            before.emplace_back(l.line->text(), l.line->changes());
        wt::clickAt(form, wt::arrowPoint(form, QLatin1String(click.input), true));
        const bool moved[] = {click.gear, click.shift, click.wear, click.solver};
        for (std::size_t k = 0; k < std::size(lines); ++k) {
            const QString what = QStringLiteral("%1 after %2: %3").arg(QLatin1String(lines[k].view),
                                                                      QLatin1String(click.input), lines[k].line->text());
            QVERIFY2(lines[k].line->changes() == before[k].second + (moved[k] ? 1 : 0), qPrintable(what));
            QVERIFY2((lines[k].line->text() != before[k].first) == moved[k], qPrintable(what));
            // What a screen reader hears is the text.
            QCOMPARE(lines[k].line->accessibleName(), lines[k].line->text());
        }
    }
    QVERIFY2(lines[0].line->text().startsWith(QStringLiteral("416 clutch bell and spur gear pairs at 40500 rpm.")),
             qPrintable(lines[0].line->text()));
    QVERIFY2(lines[3].line->text().contains(QStringLiteral("for 1.00 % drive difference")),
             qPrintable(lines[3].line->text()));
}

VELTRANE_GUITEST_MAIN(WorkbenchTest)
// "Use for" acts on the current row and says what it made of the gears: which
// row of several selected, and a 1st gear taller than (or as tall as) the
// 2nd, which the Shift tab then tells as the rise it is.
void WorkbenchTest::useForGearSaysWhatItMade_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("spur");
    QTest::addColumn<QList<int>>("selected"); // rows, the last one current
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("shift");        // the Shift tab's verb
    // Korvell T1: 1st gear 16/48, 2nd gear 18/44. Rows: clutch bells 16-20
    // with the one spur gear.
    QTest::newRow("1st gear, one row") << true << "52" << QList<int>{1} << "1st gear (clutch bell 17, spur 52) set."
                                       << "falls";
    QTest::newRow("1st gear taller than 2nd")
        << true << "39" << QList<int>{4}
        << "1st gear (clutch bell 20, spur 39) set. It is taller than 2nd gear (clutch bell 18, spur 44): the engine "
           "speed rises at the shift."
        << "rises";
    QTest::newRow("2nd gear shorter than 1st, of several selected")
        << false << "52" << QList<int>{0, 3, 1}
        << "2nd gear (clutch bell 17, spur 52) set from row 2, the current one of the 3 selected. It is shorter than "
           "1st gear (clutch bell 16, spur 48): the engine speed rises at the shift."
        << "rises";
    QTest::newRow("2nd gear as tall as 1st, the pair it has") << false << "48" << QList<int>{0}
                                                             << "It is as tall as 1st gear (clutch bell 16, spur 48)"
                                                             << "stays";
}

void WorkbenchTest::useForGearSaysWhatItMade()
{
    QFETCH(bool, first);
    QFETCH(QString, spur);
    QFETCH(QList<int>, selected);
    QFETCH(QString, said);
    QFETCH(QString, shift);

    TForm1& form = session_->form();
    GearTableView& view = gearView();
    child<QLineEdit>(&view, "clutch")->setText(QStringLiteral("16-20"));
    child<QLineEdit>(&view, "spur")->setText(spur);
    QTableView* table = view.table()->view();
    for (int row : selected)
        table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int current = selected.last();
    QTest::mouseClick(child<QPushButton>(&view, first ? "useFirst" : "useSecond"), Qt::LeftButton);
    const calc::StoredInputs now = form.storedInputs();
    QCOMPARE(now[calc::indexOf(first ? calc::Input::klokgear2 : calc::Input::klokgear1)], 16 + current);
    QCOMPARE(now[calc::indexOf(first ? calc::Input::bakgear2 : calc::Input::bakgear1)], spur.toInt());
    QVERIFY2(view.table()->status().contains(said), qPrintable(view.table()->status()));
    const ui::workbench::ChartedView* shiftView = open().findChild<ui::workbench::ChartedView*>(QStringLiteral("Shift"));
    QVERIFY(shiftView != nullptr);
    QVERIFY2(shiftView->status().contains(QStringLiteral(": the engine %1 ").arg(shift)), qPrintable(shiftView->status()));
    // Said with that result only: the next one goes without it.
    child<QLineEdit>(&view, "spur")->setText(spur + QStringLiteral(",60"));
    QVERIFY2(!view.table()->status().contains(QLatin1String(" set")), qPrintable(view.table()->status()));
}

// "Copy rows" has nothing to copy while no row is selected: disabled, and
// Ctrl+C leaves the clipboard alone; a selection enables it.
void WorkbenchTest::copyNeedsASelection()
{
    WorkbenchWindow& window = open();
    QTRY_VERIFY(window.isActiveWindow());
    for (const char* name : {"GearTable", "TyreWear", "PulleySolver"}) {
        ui::workbench::View* view = window.findChild<ui::workbench::View*>(QLatin1String(name));
        QVERIFY(view != nullptr);
        if (QLatin1String(name) == QLatin1String("PulleySolver"))
            for (const char* pulley : {"vary_frontpulley", "vary_pulley_rear"})
                child<QCheckBox>(view, pulley)->setChecked(true);
        window.tabs()->setCurrentWidget(view);
        QPushButton* button = nullptr;
        for (auto* b : view->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("&Copy rows"))
                button = b;
        QVERIFY2(button != nullptr, name);
        QTableView* rows = view->findChild<QTableView*>();
        QVERIFY(rows->model()->rowCount() > 1);
        QVERIFY2(!button->isEnabled(), name);
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        rows->setFocus();
        rows->setCurrentIndex(rows->model()->index(1, 0));
        rows->clearSelection();
        QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        rows->selectRow(1);
        QVERIFY2(button->isEnabled(), name);
        button->click();
        QVERIFY(QApplication::clipboard()->text().count(QLatin1Char('\n')) == 2);
        rows->clearSelection();
        QVERIFY2(!button->isEnabled(), name);
    }
}

// Every drop-down is named for a screen reader by its caption, not by the
// item it shows ("km/h", "None").
void WorkbenchTest::dropDownsNamedByTheirCaptions()
{
    WorkbenchWindow& window = open();
    QHash<const QWidget*, QString> captions;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy())
            captions[label->buddy()] = label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    int checked = 0;
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        QVERIFY(a != nullptr);
        QVERIFY2(captions.contains(box), qPrintable(box->objectName()));
        QCOMPARE(a->text(QAccessible::Name), captions.value(box));
        QCOMPARE(a->text(QAccessible::Value), box->currentText());
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QVERIFY(a->text(QAccessible::Name) != box->currentText());
        ++checked;
    }
    // Each view's speed unit, the gear slot, the near target, the two sortings.
    QVERIFY2(checked >= 7, qPrintable(QString::number(checked)));
}

#include "tst_workbench.moc"
