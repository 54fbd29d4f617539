// The Run tab offscreen: a run of the main window's setup with the Engine
// tab's engine, as run/ gives it, on every change; the pairs ranked on a
// thread of their own, cancelled by the next change, and a ranking of an
// older setup never shown (driven step by step, no waiting on the clock);
// a saved setup compared; the figures' texts on the accessibility
// interface; the choices kept.
#include "calc_runner_qt.h"
#include "guitest.h"

#include "calc/decimaltext.h"
#include "chart/svg.h"
#include "ui/workbench/exports.h"

#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "engine/examples.h"
#include "garage/store.h"
#include "report/document.h"
#include "run/engineadapter.h"
#include "run/fastest.h"
#include "run/sheets.h"
#include "ui/controls/decimalbox.h"
#include "ui/controls/figurelabel.h"
#include "ui/controls/statusline.h"
#include "ui/workbench/enginechoice.h"
#include "ui/workbench/runview.h"
#include "ui/workbench/sheetmodel.h"
#include "ui/workbench/sheettable.h"
#include "run/request.h"
#include "ui/workbench/viewparts.h"
#include "chart/runcharts.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>
#include <memory>

namespace {

using ui::workbench::EngineChoice;
using ui::workbench::RunView;

// Fills a setup by input, not by position: a preset column's value goes to the index of the input
// that column names, so the two orders may differ. The row pointer is dereferenced at once, so the
// index has to name an existing preset.
calc::StoredInputs preset(int index, std::int32_t rpm)
{
    // Value-initialised, so an input that no preset column covers reads as zero instead of being
    // left unset.
    calc::StoredInputs s{};
    const calc::PresetRow& row = *calc::presetRow(index);
    for (int k = 0; k < calc::kPresetColumnCount; ++k)
        s[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] = row[static_cast<std::size_t>(k)];
    // Written after the loop, so the caller's rpm wins even if the preset's columns include one.
    s[calc::indexOf(calc::Input::enginerpm)] = rpm;
    return s;
}

// The engine on both sides of the comparisons here: the views get it through EngineChoice, the
// expected figures through setupOf and rankPairs.
const engine::Engine& engine21()
{
    return *engine::exampleEngine(".21 example");
}

// Puts the model's input together straight from the library, without the view, so that a mistake
// in how the view gathers its values shows as a difference. The layshaft rpm is worked out from
// the stored engine rpm through first gear.
run::RunSetup setupOf(const calc::StoredInputs& s, const run::PhysicsValues& values)
{
    const calc::DriveInputs in = calc::driveInputs(s);
    return {run::carPhysics(values), run::torqueCurveOf(engine21()), run::drivetrainOf(in),
            run::layshaftRpm(calc::firstGear(in), s[calc::indexOf(calc::Input::enginerpm)])};
}

// The run as the library gives it for these choices.
run::RunResult expectedRun(const calc::StoredInputs& s, const run::PhysicsValues& values, calc::ext entryMs,
                           std::vector<calc::ext> distances = {5, 10, 20, 30, 40})
{
    // The entry speed is in m/s here, so a test converts the box's value first. The default
    // distances are those the view starts with; a test that edits the list passes its own.
    run::RunRequest r;
    r.entrySpeedMs = entryMs;
    r.distancesM = std::move(distances);
    return run::simulate(setupOf(s, values), r);
}

// Flattens a sheet in reading order. Row ends are not marked, so two sheets count as equal when
// their texts follow each other alike.
QStringList cells(const calc::Sheet& sheet)
{
    QStringList all;
    for (const auto& row : sheet.rows)
        for (const calc::Cell& c : row)
            all << QString::fromStdString(c.text);
    return all;
}

// The fourteen values of an input line.
QString lineOf(const calc::StoredInputs& s)
{
    // Walks kInputs in its own order, the order the command is given them in. Tyre sizes are
    // stored in tenths and go through tenthsText; the other kinds are written as plain integers.
    QStringList values;
    for (const calc::InputInfo& info : calc::kInputs) {
        const std::int32_t v = s[calc::indexOf(info.input)];
        values << (info.kind == calc::InputKind::tyreTenths ? QString::fromStdString(calc::tenthsText(v))
                                                             : QString::number(v));
    }
    return values.join(QLatin1Char(' '));
}

// Asks through Qt's accessibility interface, as a screen reader would, not through the widget's
// own property. The widget must have such an interface, since the pointer is used directly.
QString accessibleDescription(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
}

// A view with the .21 example chosen, shown (the ranking runs while the tab is).
struct Shown {
    // Declared before the view, which holds a pointer to it: members are destroyed in reverse, so
    // the view goes first and its pointer stays good to the end.
    EngineChoice choice;
    std::unique_ptr<RunView> view;
    Shown()
    {
        // Set before the view exists, so the view has an engine from its first setup on.
        choice.set(engine21());
        view = std::make_unique<RunView>(&choice);
        view->resize(900, 900);
        view->show();
    }
    ~Shown()
    {
        // Emptied before the wait because a test's hook captures that test's locals. They are
        // declared after this object and so are destroyed before it.
        view->setRankHook({});
        // The ranking thread has to be done before the view it reports to is destroyed.
        view->waitForRanking();
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase ahead of the
// rest. The tests build their own views and share nothing but the scratch directory and the
// environment set there.
class RunViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runFollowsEveryChange();
    void hiddenTabRanksWhenShown();
    void staleRankingNeverShown();
    void finishedRankingOfOlderSetupDropped();
    void savedSetupCompared();
    void refusalsSaid();
    void exportsAsTheCommandPrints();
    void figuresReadable();
    void choicesKept();

private:
    // Holds the garage, the settings, the drawn SVG and the saved choices, and lasts as long as
    // the test object, so what one test writes there is still present for the next.
    guitest::ScratchDir scratch_;
};

void RunViewTest::initTestCase()
{
    QVERIFY(scratch_.isValid());
    // Both paths are redirected before any view or garage is made, so the tests neither read nor
    // change the user's own garage and settings.
    qputenv("XDG_DATA_HOME", scratch_.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch_.filePath(QStringLiteral("config")).toLocal8Bit());
}

// The changes add up: setup, entry speed, physics values and distances carry over from one step to
// the next, so an expected run is built from all choices made so far.
void RunViewTest::runFollowsEveryChange()
{
    Shown s;
    RunView& view = *s.view;
    const run::PhysicsValues defaults = run::defaultPhysicsValues();
    QCOMPARE(view.physicsValues(), defaults);
    QCOMPARE(view.presetBox()->currentText(), QString::fromUtf8(run::kPhysicsPresets[0].name.data()));

    // Each main-window change, each box: the run the library gives, at once.
    calc::StoredInputs setup = preset(0, 38000);
    // No events are processed between a change and its check, so the run has to be complete when
    // the setter returns. The ranking is the part that comes later.
    view.setSetup(setup);
    QVERIFY(view.result());
    QCOMPARE(cells(view.arrivals()), cells(run::arrivalSheet(expectedRun(setup, defaults, 0), calc::SpeedUnit::kmh)));
    // One row for each default distance: 5, 10, 20, 30 and 40 m.
    QCOMPARE(view.document()->sheet.rows.size(), std::size_t(5));
    QVERIFY(!view.speedChart().series.empty());
    QVERIFY(!view.rpmChart().series.empty());

    setup[calc::indexOf(calc::Input::reartiresize)] -= 20;
    view.setSetup(setup);
    QCOMPARE(cells(view.arrivals()), cells(run::arrivalSheet(expectedRun(setup, defaults, 0), calc::SpeedUnit::kmh)));

    // The box counts in hundredths: 2500 is 25 km/h, about 6.94 m/s once converted for the
    // expected run.
    view.entrySpeedBox()->setValue(2500);
    const calc::ext entry = run::msOfSpeed(2500, calc::SpeedUnit::kmh);
    QCOMPARE(cells(view.arrivals()), cells(run::arrivalSheet(expectedRun(setup, defaults, entry), calc::SpeedUnit::kmh)));

    view.presetBox()->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand to act as the user does.
    emit view.presetBox()->activated(1);
    const run::PhysicsValues eighth = run::kPhysicsPresets[1].values;
    QCOMPARE(view.physicsValues(), eighth);
    QCOMPARE(cells(view.arrivals()), cells(run::arrivalSheet(expectedRun(setup, eighth, entry), calc::SpeedUnit::kmh)));

    // A box moved by hand: the figures are the racer's own.
    run::PhysicsValues own = eighth;
    own[static_cast<std::size_t>(run::Parameter::grip)] = 800;
    view.parameterBox(run::Parameter::grip)->setValue(800);
    // The presets take the indices from 0 to size - 1, so an index equal to size is the entry
    // after them, the one for values that match no preset.
    QCOMPARE(view.presetBox()->currentIndex(), static_cast<int>(run::kPhysicsPresets.size()));
    QCOMPARE(cells(view.arrivals()), cells(run::arrivalSheet(expectedRun(setup, own, entry), calc::SpeedUnit::kmh)));

    view.distancesEdit()->setText(QStringLiteral("7.5,15"));
    QCOMPARE(cells(view.arrivals()),
             cells(run::arrivalSheet(expectedRun(setup, own, entry, {calc::ext(75) / 10, 15}), calc::SpeedUnit::kmh)));

    // The best shift as the library searches it for the straight.
    view.straightBox()->setValue(3000);
    // The expected search gets the same straight and entry speed: 3000 in the box is 30 m in the
    // track. The engine's crossing rpm goes in with it, or 0 where there is none.
    const calc::DriveInputs in = calc::driveInputs(setup);
    const run::Track track{{30, entry}};
    const run::ShiftAnswer best =
        run::fastestShift(setupOf(setup, own), calc::firstGear(in), track, run::crossingRpm(engine21(), in).value_or(0));
    QVERIFY(view.bestShift());
    QCOMPARE(view.bestShift()->rpm, best.rpm);
    QCOMPARE(view.bestShift()->windowHighRpm, best.windowHighRpm);
    // The label shows the rpm rounded, so the expected text is rounded with the same number of
    // decimals. The exact value was compared above.
    QVERIFY2(view.bestLabel()->text().contains(
                 QString::fromStdString(calc::roundedText(calc::Rational::ofBinary(best.rpm), calc::kRpmDecimals))),
             qPrintable(view.bestLabel()->text()));

    // The shown setup's ranking, as the library ranks it, once it comes.
    QSignalSpy shown(&view, &RunView::rankingShown);
    view.setSetup(setup); // a ranking started now, for certain
    view.waitForRanking();
    // Waiting ends the thread's work, but the result reaches the view as a posted event. Without
    // delivering it here the count would still be 0.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(view.rankingGeneration(), view.generation());
    // Ranked again on this thread from the same choices, so the table is held against the
    // library's answer and not against an earlier state of the view.
    const run::Ranking direct = run::rankPairs(in, run::carPhysics(own), run::torqueCurveOf(engine21()),
                                               run::wholeRanges(calc::GearSlot::first, track),
                                               run::shiftStartOf(engine21()));
    QVERIFY(view.ranking());
    QCOMPARE(cells(view.rankingTable()->model()->sheet()), cells(run::rankingSheet(direct)));
    QVERIFY(view.rankProgress()->isHidden());

    // An unreadable list is said, and nothing stale stays.
    view.distancesEdit()->setText(QStringLiteral("30,10"));
    QVERIFY(!view.result());
    QVERIFY(view.arrivals().rows.empty());
    QVERIFY(view.document() == nullptr);
    QVERIFY2(view.status().startsWith(QStringLiteral("Cannot run: ")), qPrintable(view.status()));
}

void RunViewTest::hiddenTabRanksWhenShown()
{
    // Built by hand instead of with Shown, which would show the view at once.
    EngineChoice choice;
    choice.set(engine21());
    RunView view(&choice);
    QSignalSpy shown(&view, &RunView::rankingShown);
    view.setSetup(preset(0, 38000));
    QVERIFY(view.result()); // the run and charts are live while hidden
    // Events are delivered here too, so a count of 0 means that no ranking was shown, and not that
    // one was still waiting in the queue.
    view.waitForRanking();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(shown.count(), 0);
    QVERIFY(!view.ranking());
    // Showing the view is the one thing that changes here: the setup given while it was hidden
    // must be enough to start the ranking.
    view.show();
    view.waitForRanking();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(shown.count(), 1);
    QVERIFY(view.ranking());
}

// Two semaphores fix the order of the threads: the ranking reports its first pair and stops, the
// setup changes meanwhile, and then the old ranking goes on and finds itself out of date.
void RunViewTest::staleRankingNeverShown()
{
    Shown s;
    RunView& view = *s.view;
    view.setSetup(preset(0, 38000));
    // The first ranking is finished and delivered before the counters are read, so it cannot add
    // to them later.
    view.waitForRanking();
    QCoreApplication::sendPostedEvents();

    // The next ranking held after its first pair until the setup changed.
    QSemaphore entered, go;
    // A change of setup moves the generation on by one, so the number of the next ranking is known
    // before it starts. The check after setSetup confirms it.
    const std::uint64_t held = view.generation() + 1;
    // Runs on the ranking thread; if it ran on this one, acquire would block the test itself.
    // Other generations pass straight through, so the second setup's ranking is not held.
    view.setRankHook([&](std::uint64_t generation, std::size_t done) {
        if (generation == held && done == 1) {
            entered.release();
            go.acquire();
        }
    });
    const int cancelledBefore = view.cancelledRankings(), staleBefore = view.staleRankings();
    QSignalSpy shown(&view, &RunView::rankingShown);
    const calc::StoredInputs a = preset(0, 38000);
    // The same values as before still start a new ranking: it is the call that counts, not a
    // difference in the setup.
    view.setSetup(a);
    QCOMPARE(view.generation(), held);
    // Let go however the test ends: a held thread would hang the view's end.
    std::unique_ptr<QSemaphore, void (*)(QSemaphore*)> letGo(&go, [](QSemaphore* g) { g->release(); });
    // The limit of 600000 ms, ten minutes, only bounds a failure. A working ranking releases the
    // semaphore at its first pair.
    QVERIFY(entered.tryAcquire(1, 600000));
    QVERIFY(!view.rankProgress()->isHidden());
    QVERIFY(!view.ranking()); // nothing shown while the shown setup's ranking runs

    calc::StoredInputs b = preset(1, 38000);
    // The old ranking is still held at this point, so setSetup has to return without waiting for
    // it; otherwise the test would stop here.
    view.setSetup(b);
    QVERIFY(view.rankProgress()->value() <= 1);
    // Runs the deleter, which releases the semaphore once. The pointer is empty afterwards, so
    // leaving the test does not release it again.
    letGo.reset();
    view.waitForRanking();
    QCoreApplication::sendPostedEvents();
    // The held ranking counts in both figures: it was cancelled while running, and what it gave
    // belonged to an older setup.
    QCOMPARE(view.cancelledRankings(), cancelledBefore + 1);
    QCOMPARE(view.staleRankings(), staleBefore + 1);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(view.rankingGeneration(), view.generation());
    const calc::DriveInputs in = calc::driveInputs(b);
    const run::Ranking direct = run::rankPairs(in, run::carPhysics(view.physicsValues()), run::torqueCurveOf(engine21()),
                                               run::wholeRanges(calc::GearSlot::first, {{30, 0}}),
                                               run::shiftStartOf(engine21()));
    QCOMPARE(cells(view.rankingTable()->model()->sheet()), cells(run::rankingSheet(direct)));
}

void RunViewTest::finishedRankingOfOlderSetupDropped()
{
    Shown s;
    RunView& view = *s.view;
    QSignalSpy shown(&view, &RunView::rankingShown);
    view.setSetup(preset(0, 38000));
    // Done on its thread, its result not yet taken when the setup changes.
    view.waitForRanking();
    const int staleBefore = view.staleRankings(), cancelledBefore = view.cancelledRankings();
    // Choosing another gear is a change like a new setup. It moves the generation on, which makes
    // the waiting result an older one.
    view.rankSlotBox()->setCurrentIndex(1);
    view.waitForRanking();
    QCoreApplication::sendPostedEvents();
    // Unlike a ranking stopped midway, this one had run to its end, so it counts as stale and not
    // as cancelled.
    QCOMPARE(view.staleRankings(), staleBefore + 1);
    QCOMPARE(view.cancelledRankings(), cancelledBefore);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(view.rankingGeneration(), view.generation());
    // 2nd gear's pairs, with 1st kept.
    const calc::DriveInputs in = calc::driveInputs(preset(0, 38000));
    const run::Ranking direct = run::rankPairs(in, run::carPhysics(view.physicsValues()), run::torqueCurveOf(engine21()),
                                               run::wholeRanges(calc::GearSlot::second, {{30, 0}}),
                                               run::shiftStartOf(engine21()));
    QCOMPARE(cells(view.rankingTable()->model()->sheet()), cells(run::rankingSheet(direct)));
}

void RunViewTest::savedSetupCompared()
{
    const calc::StoredInputs other = preset(1, 36000);
    {
        // The inner block closes this garage before the view reads the same file through its own
        // access.
        garage::Garage g(garage::Garage::defaultPath());
        garage::Setup kept;
        kept.name = "Hall 4";
        kept.inputs = other;
        g.create(kept);
    }
    Shown s;
    RunView& view = *s.view;
    const calc::StoredInputs setup = preset(0, 38000);
    view.setSetup(setup);
    // The saved setups are read into the box by this call, so it comes before the search for the
    // new one.
    view.reloadCompareChoices();
    const int at = view.compareBox()->findText(QStringLiteral("setup \"Hall 4\", revision 1"));
    // findText gives -1 when the text is absent, and entry 0 is not a saved setup, so a valid
    // place is above 0.
    QVERIFY2(at > 0, qPrintable(view.compareBox()->itemText(1)));
    view.compareBox()->setCurrentIndex(at);
    QVERIFY(view.comparison());
    run::RunRequest r;
    r.trace = true;
    const run::Comparison direct = run::compareRuns(setupOf(setup, view.physicsValues()),
                                                    setupOf(other, view.physicsValues()), r);
    // QCOMPARE leaves the test on a difference, so past this line the loop's index is valid in
    // both lists.
    QCOMPARE(view.comparison()->gains.size(), direct.gains.size());
    for (std::size_t i = 0; i < direct.gains.size(); ++i) {
        QCOMPARE(view.comparison()->gains[i].seconds, direct.gains[i].seconds);
        QVERIFY(view.compareLabel()->text().contains(QString::fromStdString(
            run::gainSentence(direct.gains[i], ui::workbench::setupName(setup), "setup \"Hall 4\", revision 1"))));
    }
    // Both runs on each chart.
    const std::string both = chart::speedChartTitle({{ui::workbench::setupName(setup), &direct.a},
                                                      {"setup \"Hall 4\", revision 1", &direct.b}});
    QCOMPARE(view.speedChart().title, both);
    QCOMPARE(view.rpmChart().title, chart::rpmChartTitle({{ui::workbench::setupName(setup), &direct.a},
                                                           {"setup \"Hall 4\", revision 1", &direct.b}}));
}

// Starts with neither setup nor engine and adds them one by one, so each refusal is seen with its
// own cause.
void RunViewTest::refusalsSaid()
{
    EngineChoice choice;
    RunView view(&choice);
    QCOMPARE(view.status(), QStringLiteral("No setup yet."));
    view.setSetup(preset(0, 38000));
    QCOMPARE(view.status(), QStringLiteral("No run without an engine: choose one in the Engine tab."));
    QVERIFY(!view.result());
    QVERIFY(view.arrivals().rows.empty());
    // Nothing is called on the view: it has to notice the engine's change by itself and run the
    // setup it already holds.
    choice.set(engine21());
    QVERIFY(view.result());
    // A clutch that locks below the engine's table is refused by the model.
    view.parameterBox(run::Parameter::clutchLock)->setValue(5000);
    QVERIFY(!view.result());
    QVERIFY2(view.status().startsWith(QStringLiteral("Cannot run: ")), qPrintable(view.status()));
    view.waitForRanking();
}

// The CSV export and the speed chart's SVG, byte for byte what veltrane-calc
// run prints for the same setup, engine, entry speed and distances.
void RunViewTest::exportsAsTheCommandPrints()
{
    Shown s;
    RunView& view = *s.view;
    const calc::StoredInputs setup = preset(1, 37000);
    view.setSetup(setup);
    // 1850 hundredths are the 18.5 km/h given to the command below.
    view.entrySpeedBox()->setValue(1850);
    view.distancesEdit()->setText(QStringLiteral("3,12.5,30"));
    QVERIFY(view.document());
    const QString svg = scratch_.filePath(QStringLiteral("speed.svg"));
    const QStringList args{QStringLiteral("run"),          QStringLiteral("--line"),  lineOf(setup),
                           QStringLiteral("--engine"),     QStringLiteral(".21 example"),
                           QStringLiteral("--entry-speed"), QStringLiteral("18.5"), QStringLiteral("--distance"),
                           QStringLiteral("3,12.5,30")};
    // One call makes both outputs: the CSV on standard output and the SVG in the scratch file, so
    // they come from the same run.
    const Outcome csv = calcOutcome(args + QStringList{QStringLiteral("--format"), QStringLiteral("csv"),
                                                       QStringLiteral("--svg"), svg});
    QCOMPARE(csv.status, 0);
    QCOMPARE(ui::workbench::documentBytes(*view.document(), report::Format::csv), QByteArray::fromStdString(csv.out));
    QFile drawn(svg);
    QVERIFY(drawn.open(QIODevice::ReadOnly));
    const QString out = QString::fromUtf8(drawn.readAll());
    // The same chart but for the setup's name: the command names a --line
    // by its values, the window by its preset.
    const QString title = QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(out).captured(1);
    // Takes what follows the first colon and space, so a name that held another such pair would
    // stay whole.
    const std::string theirs = title.section(QLatin1String(": "), 1).toStdString();
    const std::string ours = ui::workbench::setupName(setup);
    // A copy, so the names can be swapped for the comparison without changing the view's chart.
    // Its own title is checked before it is replaced.
    chart::Chart c = view.speedChart();
    QCOMPARE(c.title, chart::speedChartTitle({{ours, &*view.result()}}));
    c.title = title.toStdString();
    // The series named after the setup take the command's name; other series keep theirs and must
    // already agree.
    for (chart::ChartSeries& series : c.series)
        if (series.name == ours)
            series.name = theirs;
    QCOMPARE(QString::fromStdString(chart::renderSvg(c)), out);
}

void RunViewTest::figuresReadable()
{
    Shown s;
    RunView& view = *s.view;
    view.setSetup(preset(0, 38000));
    // The description must equal the visible text, so a screen reader gets the same figures as the
    // eye.
    for (ui::FigureLabel* label : {view.eventsLabel(), view.limitsLabel(), view.bestLabel()}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        QVERIFY(!a->text(QAccessible::Name).isEmpty());
        QCOMPARE(accessibleDescription(label), label->text());
        QVERIFY(!label->text().isEmpty());
    }
    QVERIFY2(view.eventsLabel()->text().contains(QStringLiteral("shift started at ")),
             qPrintable(view.eventsLabel()->text()));
    QVERIFY2(view.limitsLabel()->text().contains(QStringLiteral("grip from 0.00 to ")),
             qPrintable(view.limitsLabel()->text()));
    // Every parameter's box is named by its description, with its unit.
    for (const run::ParameterInfo& p : run::kParameters) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view.parameterBox(p.parameter));
        QVERIFY(a->text(QAccessible::Name).startsWith(QString::fromUtf8(p.option.label.data(),
                                                                         qsizetype(p.option.label.size()))));
    }
    // The table's cells carry every digit.
    const QModelIndex cell = view.arrivalTable()->model()->index(0, 1);
    QCOMPARE(cell.data(Qt::AccessibleDescriptionRole).toString(),
             QString::fromStdString(view.arrivals().rows[0][1].text));
}

void RunViewTest::choicesKept()
{
    const QString file = scratch_.filePath(QStringLiteral("run.ini"));
    run::PhysicsValues v = run::kPhysicsPresets[1].values;
    // Moves one value off the preset, so restoring a preset by name alone would not pass.
    v[0] = 2345;
    {
        // The view and the settings end with this block. QSettings writes its pending values when
        // destroyed, so the file is complete before it is read again.
        EngineChoice choice;
        RunView view(&choice);
        view.setPhysicsValues(v);
        view.entrySpeedBox()->setValue(1550);
        view.distancesEdit()->setText(QStringLiteral("3,6,9"));
        view.trackEdit()->setText(QStringLiteral("30@25;12@15"));
        view.rankSlotBox()->setCurrentIndex(1);
        QSettings settings(file, QSettings::IniFormat);
        view.saveState(settings);
    }
    EngineChoice choice;
    RunView view(&choice);
    QSettings settings(file, QSettings::IniFormat);
    view.restoreState(settings);
    QCOMPARE(view.physicsValues(), v);
    QCOMPARE(view.entrySpeedBox()->value(), 1550);
    QCOMPARE(view.distancesEdit()->text(), QStringLiteral("3,6,9"));
    QCOMPARE(view.trackEdit()->text(), QStringLiteral("30@25;12@15"));
    QCOMPARE(view.rankSlotBox()->currentIndex(), 1);
    // A value out of its range is not taken.
    settings.setValue(QStringLiteral("mass_kg"), 999999);
    RunView again(&choice);
    again.restoreState(settings);
    QCOMPARE(again.physicsValues()[0], run::defaultPhysicsValues()[0]);
}

VELTRANE_GUITEST_MAIN(RunViewTest)
#include "tst_runview.moc"
