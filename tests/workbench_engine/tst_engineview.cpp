// The Engine tab and what the Shift tab gains from it, offscreen: an engine
// chosen, its table edited cell by cell with each refusal beside its row,
// rows added and removed, a table imported after its preview, an engine
// saved to the garage and chosen again, and the best shift used.
#include "calc_runner.h"
#include "guitest.h"

#include "calc/inputs.h"
#include "calc/presets.h"
#include "chart/enginecharts.h"
#include "engine/bestshift.h"
#include "engine/csvimport.h"
#include "engine/examples.h"
#include "garage/store.h"
#include "ui/charts/chartview.h"
#include "ui/controls/savefile.h"
#include "ui/controls/statusline.h"
#include "ui/workbench/enginechoice.h"
#include "ui/workbench/enginedialogs.h"
#include "ui/workbench/enginegarage.h"
#include "ui/workbench/enginetable.h"
#include "ui/workbench/engineview.h"
#include "ui/workbench/shiftview.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include <memory>

namespace {

using ui::workbench::EngineChoice;
using ui::workbench::EngineGarage;
using ui::workbench::EngineTableModel;
using ui::workbench::EngineView;
using ui::workbench::ShiftView;

calc::StoredInputs preset(int index, std::int32_t rpm)
{
    calc::StoredInputs s{};
    const calc::PresetRow& row = *calc::presetRow(index);
    for (int k = 0; k < calc::kPresetColumnCount; ++k)
        s[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] = row[static_cast<std::size_t>(k)];
    s[calc::indexOf(calc::Input::enginerpm)] = rpm;
    return s;
}

template <class T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

QString cell(const EngineView& view, int row, int column)
{
    return view.model()->data(view.model()->index(row, column)).toString();
}

// The cell editor open in the table, once the closed ones are gone.
QLineEdit* openEditor(QTableView* table)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QLineEdit*> editors = table->viewport()->findChildren<QLineEdit*>();
    return editors.size() == 1 ? editors.front() : nullptr;
}

// Types into a cell as the racer does: the cell made current, F2, the
// cell's text replaced by the keys typed, Enter.
void typeInto(EngineView& view, int row, int column, const QString& text)
{
    QTableView* table = view.table();
    table->setCurrentIndex(view.model()->index(row, column));
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit* editor = openEditor(table);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits after the key's event, as a posted call.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!openEditor(table));
}

// A view, its shared engine and its own garage in a folder of its own.
struct Tab {
    QTemporaryDir data;
    EngineChoice choice;
    EngineGarage garage;
    std::unique_ptr<EngineView> view;
    Tab()
    {
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        view = std::make_unique<EngineView>(&choice, &garage);
        view->show();
    }
    ~Tab() { qunsetenv("XDG_DATA_HOME"); }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class EngineViewTest : public QObject {
    Q_OBJECT

private slots:
    void exampleChosenAndDrawn()
    {
        Tab tab;
        EngineView& view = *tab.view;
        // Nothing is chosen for the racer.
        QCOMPARE(view.chooser()->currentText(), QStringLiteral("None"));
        QVERIFY(!tab.choice.engine());
        QCOMPARE(view.model()->rowCount(), 0);
        for (const engine::Engine& example : engine::exampleEngines()) {
            const QString name = QString::fromStdString(example.name());
            QVERIFY(view.choose(name));
            QVERIFY(tab.choice.engine());
            QVERIFY(*tab.choice.engine() == example);
            const engine::EngineText text = engine::textOf(example);
            QCOMPARE(view.model()->rowCount(), static_cast<int>(text.points.size()));
            for (std::size_t i = 0; i < text.points.size(); i += 7) {
                QCOMPARE(cell(view, static_cast<int>(i), 0), QString::fromStdString(text.points[i].rpm));
                QCOMPARE(cell(view, static_cast<int>(i), 1), QString::fromStdString(text.points[i].value));
                QVERIFY(cell(view, static_cast<int>(i), 2).isEmpty());
            }
            // The peaks as the engine library rounds them.
            const engine::Peak peak = engine::peakTorque(example);
            auto* peakTorque = child<QLabel>(&view, "peakTorque");
            const QString torqueText = QString::fromStdString(engine::roundedText(peak.value, 4));
            QVERIFY2(peakTorque->text().startsWith(torqueText + QStringLiteral(" N\u00b7m")), qPrintable(peakTorque->text()));
            QVERIFY(peakTorque->text().endsWith(QStringLiteral(" at %1 rpm").arg(
                QString::fromStdString(calc::roundedText(peak.rpm, 0)))));
            // The examples say they are examples.
            QVERIFY(child<QLabel>(&view, "engineNotes")->text().contains(QLatin1String("example"),
                                                                           Qt::CaseInsensitive));
            QVERIFY(!view.chart().series.empty());
            QCOMPARE(view.chartView()->accessibleName(), QString::fromStdString(view.chart().title));
            QVERIFY(view.status().contains(name));
        }
        QVERIFY(!view.choose(QStringLiteral("No such engine")));
    }

    void cellEditedAsTyped()
    {
        Tab tab;
        EngineView& view = *tab.view;
        QVERIFY(view.choose(QStringLiteral(".21 example")));
        const engine::Engine before = *tab.choice.engine();
        const std::vector<std::pair<double, double>> curve = view.chart().series.front().points;
        const int row = 5;
        typeInto(view, row, EngineTableModel::valueColumn, QStringLiteral("0.4321"));
        QCOMPARE(cell(view, row, 1), QStringLiteral("0.4321"));
        QVERIFY(tab.choice.engine());
        QVERIFY(!(*tab.choice.engine() == before));
        QCOMPARE(QString::fromStdString(tab.choice.engine()->points()[row].value.text), QStringLiteral("0.4321"));
        QCOMPARE(tab.choice.engine()->points()[row].value.value, calc::Rational(4321, 10000));
        // The torque curve is drawn anew through the new point.
        QVERIFY(view.chart().series.front().points != curve);
        QCOMPARE(view.chart().series.front().points.size(), curve.size());
        // Letters, signs and a second point never reach the cell.
        typeInto(view, row, EngineTableModel::valueColumn, QStringLiteral("-0.5e3x.1"));
        QCOMPARE(cell(view, row, 1), QStringLiteral("0.531"));
    }

    void refusalsBesideTheRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words"); // in the refusal beside the row
        QTest::newRow("rpm repeated") << 4 << 0 << QStringLiteral("13000") << QStringLiteral("repeats");
        QTest::newRow("rpm below the row before") << 10 << 0 << QStringLiteral("9000") << QStringLiteral("below");
        QTest::newRow("torque zero") << 3 << 1 << QStringLiteral("0") << QStringLiteral("above zero");
        QTest::newRow("too many decimals") << 2 << 1 << QStringLiteral("0.1234567891") << QStringLiteral("decimals");
    }
    void refusalsBesideTheRow()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, words);
        Tab tab;
        EngineView& view = *tab.view;
        ShiftView shift;
        shift.setEngineChoice(&tab.choice);
        shift.setSetup(preset(0, 40000));
        QVERIFY(view.choose(QStringLiteral(".12 example")));
        QVERIFY(shift.bestShiftRpm());
        typeInto(view, row, column, typed);
        // What was typed stays, to be mended; the refusal is beside it.
        QCOMPARE(cell(view, row, column), typed);
        for (int r = 0; r < view.model()->rowCount(); ++r) {
            const QString problem = cell(view, r, EngineTableModel::problemColumn);
            QCOMPARE(problem.isEmpty(), r != row);
        }
        const QString problem = cell(view, row, EngineTableModel::problemColumn);
        QVERIFY2(problem.contains(words), qPrintable(problem));
        // A screen reader hears it with the cell.
        QCOMPARE(view.model()->data(view.model()->index(row, column), Qt::AccessibleDescriptionRole).toString(),
                 problem);
        QVERIFY2(view.status().startsWith(QStringLiteral("Refused: Point %1: ").arg(row + 1)), qPrintable(view.status()));
        QVERIFY(!tab.choice.engine());
        QVERIFY(view.chart().series.empty());
        // The Shift tab has no best shift while the table is refused.
        QVERIFY(!shift.bestShiftRpm());
        QVERIFY(!shift.useBestButton()->isEnabled());
        QVERIFY2(shift.bestStatus().contains(QLatin1String("refused")), qPrintable(shift.bestStatus()));
        QVERIFY(shift.forceChart().series.empty());
        // Mended, it stands again.
        QVERIFY(view.choose(QStringLiteral(".12 example")));
        QVERIFY(cell(view, row, EngineTableModel::problemColumn).isEmpty());
        QVERIFY(tab.choice.engine());
        QVERIFY(shift.bestShiftRpm());
    }

    void rowsAddedAndRemoved()
    {
        Tab tab;
        EngineView& view = *tab.view;
        // A table typed from nothing: two rows make an engine.
        QVERIFY(!view.removeRowButton()->isEnabled());
        QTest::mouseClick(view.addRowButton(), Qt::LeftButton);
        QCOMPARE(view.model()->rowCount(), 1);
        // The new row's first cell is open for typing.
        QLineEdit* editor = openEditor(view.table());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("20000"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        QVERIFY(view.status().startsWith(QLatin1String("Refused: ")));
        typeInto(view, 0, 1, QStringLiteral("0.3"));
        QVERIFY(!tab.choice.engine());
        QVERIFY2(view.status().contains(QLatin1String("at least 2")), qPrintable(view.status()));
        view.table()->setCurrentIndex(view.model()->index(0, 0));
        QTest::mouseClick(view.addRowButton(), Qt::LeftButton);
        QCOMPARE(view.model()->rowCount(), 2);
        QVERIFY(cell(view, 1, 0).isEmpty());
        typeInto(view, 1, 0, QStringLiteral("40000"));
        typeInto(view, 1, 1, QStringLiteral("0.25"));
        QVERIFY2(tab.choice.engine(), qPrintable(view.status()));
        QCOMPARE(tab.choice.engine()->points().size(), std::size_t{2});
        QCOMPARE(tab.choice.engine()->highestRpm(), calc::Rational(40000));
        // A row between the two, then taken away again.
        view.table()->setCurrentIndex(view.model()->index(0, 1));
        QTest::mouseClick(view.addRowButton(), Qt::LeftButton);
        QCOMPARE(view.model()->rowCount(), 3);
        QCOMPARE(cell(view, 2, 0), QStringLiteral("40000"));
        QVERIFY(!tab.choice.engine());
        QVERIFY(!cell(view, 1, EngineTableModel::problemColumn).isEmpty());
        view.table()->setCurrentIndex(view.model()->index(1, 0));
        QTest::mouseClick(view.removeRowButton(), Qt::LeftButton);
        QCOMPARE(view.model()->rowCount(), 2);
        QVERIFY(tab.choice.engine());
        // A rev limit below the last point ends the curve there; one above
        // it is refused.
        view.revLimitEdit()->setText(QStringLiteral("35000"));
        QVERIFY(tab.choice.engine());
        QCOMPARE(tab.choice.engine()->highestRpm(), calc::Rational(35000));
        view.revLimitEdit()->setText(QStringLiteral("45000"));
        QVERIFY(!tab.choice.engine());
        QVERIFY(view.status().startsWith(QLatin1String("Refused: ")));
    }

    void importedAfterThePreview()
    {
        Tab tab;
        EngineView& view = *tab.view;
        guitest::ScratchDir dir;
        const QString path = dir.filePath(QStringLiteral("dyno run.csv"));
        // Semicolons and decimal commas, power in kW in the third column.
        writeFile(path, "rpm;torque;power\n10000;0,20;0,2094\n20000;0,30;0,6283\n\n31000;0,46;1,4933\n"
                        "40000;0,30;1,2566\n");
        guitest::ModalWatchdog watchdog;
        int previewRows = -1;
        QString header, firstValue;
        watchdog.expectModal([&](QWidget* w) {
            auto* dialog = qobject_cast<ui::workbench::EngineImportDialog*>(w);
            QVERIFY(dialog);
            previewRows = dialog->preview()->rowCount();
            header = dialog->preview()->horizontalHeaderItem(2)->text();
            // The blank line is skipped; line numbers are the file's.
            QCOMPARE(dialog->preview()->verticalHeaderItem(2)->text(), QStringLiteral("Line 5"));
            QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("dyno run"));
            QVERIFY(dialog->importButton()->isEnabled());
            dialog->valueColumnBox()->setCurrentIndex(2);
            dialog->unitBox()->setCurrentIndex(dialog->unitBox()->findData(QStringLiteral("kW")));
            QVERIFY2(dialog->importButton()->isEnabled(), qPrintable(dialog->problemLabel()->text()));
            firstValue = dialog->preview()->item(0, 2)->text();
            QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        });
        QCOMPARE(view.importPath(path), QString());
        QCOMPARE(previewRows, 4);
        QCOMPARE(header, QStringLiteral("power"));
        QCOMPARE(firstValue, QStringLiteral("0,2094"));
        QCOMPARE(view.model()->rowCount(), 4);
        QCOMPARE(cell(view, 3, 0), QStringLiteral("40000"));
        QCOMPARE(cell(view, 3, 1), QStringLiteral("1.2566"));
        QCOMPARE(view.unitBox()->currentData().toString(), QStringLiteral("kW"));
        QVERIFY(tab.choice.engine());
        QCOMPARE(tab.choice.engine()->unit(), engine::Unit::kW);
        QCOMPARE(QString::fromStdString(tab.choice.engine()->name()), QStringLiteral("dyno run"));
        // Not kept until saved.
        QVERIFY(garage::Garage(garage::Garage::defaultPath()).engines().empty());
    }

    void importRefusedWithItsLine()
    {
        Tab tab;
        EngineView& view = *tab.view;
        guitest::ScratchDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.tsv"));
        writeFile(path, "rpm\ttorque\n10000\t0.2\n20000\t0.3\n15000\t0.4\n");
        guitest::ModalWatchdog watchdog;
        QString problem;
        bool enabled = true;
        watchdog.expectModal([&](QWidget* w) {
            auto* dialog = qobject_cast<ui::workbench::EngineImportDialog*>(w);
            QVERIFY(dialog);
            problem = dialog->problemLabel()->text();
            enabled = dialog->importButton()->isEnabled();
            dialog->reject();
        });
        QCOMPARE(view.importPath(path), QStringLiteral("Not imported."));
        QVERIFY2(problem.startsWith(QLatin1String("Refused: Line 4: ")), qPrintable(problem));
        QVERIFY(!enabled);
        QCOMPARE(view.model()->rowCount(), 0);
        // Too large a file is refused before any dialog; so is a folder.
        const QString big = dir.filePath(QStringLiteral("big.csv"));
        writeFile(big, QByteArray("rpm,torque\n") + QByteArray(static_cast<qsizetype>(engine::kMostCsvBytes), '1'));
        QVERIFY(view.importPath(big).contains(QString::number(engine::kMostCsvBytes)));
        QVERIFY(view.status().contains(QString::number(engine::kMostCsvBytes)));
        QVERIFY(!view.importPath(dir.path()).isEmpty());
    }

    void savedToTheGarageAndChosenAgain()
    {
        Tab tab;
        EngineView& view = *tab.view;
        QVERIFY(view.choose(QStringLiteral(".21 example")));
        typeInto(view, 0, 1, QStringLiteral("0.1"));
        guitest::ModalWatchdog watchdog;
        QString refused;
        watchdog.expectModal([&](QWidget* w) {
            auto* dialog = qobject_cast<ui::workbench::EngineSaveDialog*>(w);
            QVERIFY(dialog);
            dialog->nameEdit()->clear();
            dialog->accept();
            // Said in the dialog, which stays open.
            QVERIFY(dialog->isVisible());
            refused = dialog->problemLabel()->text();
            dialog->nameEdit()->setText(QStringLiteral("Club .21"));
            dialog->notesEdit()->setPlainText(QStringLiteral("Mended first point"));
            dialog->accept();
            QVERIFY2(!dialog->isVisible(), qPrintable(dialog->problemLabel()->text()));
        });
        view.saveToGarage();
        QVERIFY2(refused.startsWith(QLatin1String("Not saved: ")), qPrintable(refused));
        QCOMPARE(view.chooser()->currentText(), QStringLiteral("Club .21"));
        QVERIFY2(view.status().contains(QLatin1String("revision 1")), qPrintable(view.status()));
        QVERIFY(view.status().contains(QLatin1String("revision 1")));
        // In the garage, as typed.
        {
            garage::Garage kept(garage::Garage::defaultPath());
            const std::optional<garage::EngineRevision> r = kept.engineNamed("Club .21");
            QVERIFY(r);
            QCOMPARE(r->engine.points.front().value, std::string("0.1"));
            QCOMPARE(r->engine.notes, std::string("Mended first point"));
        }
        // Another workbench lists it and shows it as it was kept.
        EngineChoice otherChoice;
        EngineGarage otherGarage;
        EngineView other(&otherChoice, &otherGarage);
        QVERIFY(other.choose(QStringLiteral("Club .21")));
        QCOMPARE(cell(other, 0, 1), QStringLiteral("0.1"));
        QVERIFY(otherChoice.engine());
        QVERIFY(*otherChoice.engine() == *tab.choice.engine());
        // Its choice is remembered.
        QSettings settings(tab.data.filePath(QStringLiteral("views.conf")), QSettings::IniFormat);
        other.saveState(settings);
        EngineChoice thirdChoice;
        EngineGarage thirdGarage;
        EngineView third(&thirdChoice, &thirdGarage);
        third.restoreState(settings);
        QCOMPARE(third.chooser()->currentText(), QStringLiteral("Club .21"));
        QVERIFY(thirdChoice.engine());
    }

    // A flat torque: 1st always pulls harder, so the best shift is the
    // highest rpm, and the rpm in 2nd is that times the gears' ratio.
    void bestShiftUsed()
    {
        Tab tab;
        EngineView& view = *tab.view;
        ShiftView shift;
        shift.setEngineChoice(&tab.choice);
        const calc::StoredInputs setup = preset(0, 36000);
        shift.setSetup(setup);
        QVERIFY(!shift.bestShiftRpm());
        QVERIFY(shift.bestStatus().contains(QLatin1String("Engine tab")));
        QVERIFY(shift.forceChart().series.empty());
        QTest::mouseClick(view.addRowButton(), Qt::LeftButton);
        QTest::keyClick(openEditor(view.table()), Qt::Key_Escape);
        QTest::mouseClick(view.addRowButton(), Qt::LeftButton);
        QTest::keyClick(openEditor(view.table()), Qt::Key_Escape);
        typeInto(view, 0, 0, QStringLiteral("10000"));
        typeInto(view, 0, 1, QStringLiteral("0.3"));
        typeInto(view, 1, 0, QStringLiteral("41250"));
        typeInto(view, 1, 1, QStringLiteral("0.3"));
        QVERIFY2(shift.bestShiftRpm(), qPrintable(shift.bestStatus()));
        QCOMPARE(*shift.bestShiftRpm(), calc::Rational(41250));
        QCOMPARE(shift.bestFigure(QStringLiteral("bestShiftRpm"))->text(), QStringLiteral("41250"));
        // 1st: bell 19 on spur 47; 2nd: 22 on 44 (Korvell T1).
        const calc::DriveInputs in = calc::driveInputs(setup);
        const calc::Gear g1 = calc::firstGear(in), g2 = calc::secondGear(in);
        // n2 = n1 x (spur2 / bell2) / (spur1 / bell1)
        const calc::Rational second = calc::Rational(41250) * calc::Rational(g2.spurGear * g1.clutchBell) /
                                      calc::Rational(g2.clutchBell * g1.spurGear);
        QCOMPARE(shift.bestFigure(QStringLiteral("rpmAfterBestShift"))->text(),
                 QString::fromStdString(calc::roundedText(second, 0)));
        QCOMPARE(shift.bestFigure(QStringLiteral("fromBestShift"))->text(), QStringLiteral("-5250"));
        // The layshaft at the racer's shift: 36000 x 1st bell / 1st spur.
        QCOMPARE(shift.bestFigure(QStringLiteral("layshaftRpm"))->text(),
                 QString::fromStdString(calc::roundedText(calc::Rational(36000 * g1.clutchBell, g1.spurGear), 0)));
        // (41250 / 36000)^2 = 1.31293...
        QVERIFY2(shift.preloadLabel()->text().contains(QLatin1String("1.313")), qPrintable(shift.preloadLabel()->text()));
        QVERIFY2(shift.bestStatus().contains(QLatin1String("Note: ")), qPrintable(shift.bestStatus()));
        QVERIFY(shift.forceChart().series.size() >= 2);
        // Shown when chosen, in place of the engine speed's chart.
        QVERIFY(!shift.forceChartView()->isVisibleTo(&shift));
        shift.chartChoice()->setCurrentIndex(1);
        QVERIFY(shift.forceChartView()->isVisibleTo(&shift));
        QVERIFY(!shift.chartView()->isVisibleTo(&shift));
        QCOMPARE(shift.forceChartView()->accessibleName(), QString::fromStdString(shift.forceChart().title));
        QVERIFY(shift.useBestButton()->isEnabled());
        QTest::mouseClick(shift.useBestButton(), Qt::LeftButton);
        QCOMPARE(shift.shiftBox()->value(), 41250);
        QCOMPARE(shift.bestFigure(QStringLiteral("fromBestShift"))->text(),
                 QString::fromStdString(calc::signedRoundedText(calc::Rational(0), 0)));
        QVERIFY(!shift.useBestButton()->isEnabled());
        QVERIFY(shift.preloadLabel()->isHidden());
        // Chosen by hand now: a new engine speed in the main window keeps it.
        shift.setSetup(preset(0, 30000));
        QCOMPARE(shift.shiftBox()->value(), 41250);
    }

    // Engines imported by veltrane-calc into the garage, a table in each
    // unit: the tab shows each as kept, and its peaks read the same in the
    // tab, on its chart and as veltrane-calc engine show prints them.
    void peaksAsTheCommandLineAndTheChartShowThem()
    {
        struct Case {
            const char* unit;
            const char* csv;
        };
        // Power peaks inside a segment of each torque table; torque peaks at
        // a point of each power table.
        const Case cases[] = {
            {"Nm", "rpm,torque\n10000,0.2\n25000,0.45\n31000,0.46\n40000,0.3\n"},
            {"Nmm", "rpm,torque\n12000,215\n28000,447.5\n39000,301.25\n"},
            {"oz-in", "rpm,torque\n12000,41.5\n29000,63.25\n36500,48\n"},
            {"kgf-cm", "rpm,torque\n15000,3.9\n30000,4.75\n41000,2.05\n"},
            {"W", "rpm,power\n10000,350\n33000,1530.5\n40000,1210\n"},
            {"kW", "rpm,power\n10000,0.61\n32000,1.495\n38000,1.3\n"},
            {"hp", "rpm,power\n10000,0.8\n33000,2.35\n38000,2.1\n"},
            {"PS", "rpm,power\n10000,0.75\n32000,2.2\n40000,1.45\n"},
        };
        Tab tab;
        guitest::ScratchDir dir;
        const std::vector<std::string> env{"XDG_DATA_HOME=" + tab.data.path().toStdString()};
        // "0.4600 N·m at 31000 rpm" from a chart label "peak torque 0.4600 N·m at 31,000 rpm".
        const auto labelFigure = [](const chart::Chart& c, int k) {
            QString t = QString::fromStdString(c.labels.at(static_cast<std::size_t>(k)).text);
            t.remove(QRegularExpression(QStringLiteral("^peak (torque|power) ")));
            const qsizetype at = t.indexOf(QLatin1String(" at "));
            return t.left(at) + t.mid(at).remove(QLatin1Char(','));
        };
        for (const Case& c : cases) {
            const QString name = QStringLiteral("Dyno %1").arg(QLatin1String(c.unit));
            const QString csv = dir.filePath(name + QStringLiteral(".csv"));
            writeFile(csv, c.csv);
            const Outcome imported = runCalc({"engine", "import", csv.toStdString(), "--name", name.toStdString(),
                                              "--unit", c.unit},
                                             RunOptions{.env = env});
            QVERIFY2(imported.status == 0, imported.err.c_str());
            const Outcome shown = runCalc({"engine", "show", name.toStdString()}, RunOptions{.env = env});
            QCOMPARE(shown.status, 0);
            QVERIFY(tab.view->choose(name));
            // Its second point as written in the file.
            const QStringList second = QString::fromLatin1(c.csv).split(QLatin1Char('\n')).at(2).split(QLatin1Char(','));
            QCOMPARE(cell(*tab.view, 1, 0), second.at(0));
            QCOMPARE(cell(*tab.view, 1, 1), second.at(1));
            const engine::Engine* e = tab.choice.engine();
            QVERIFY(e);
            // Its chart in N·m and W, as the tab and the command line give them.
            const chart::Chart si = chart::curveChart(*e, engine::Unit::Nm, engine::Unit::W);
            const QString out = QString::fromStdString(shown.out);
            const bool torqueTable = e->quantity() == engine::Quantity::torque;
            for (int k = 0; k < 2; ++k) {
                const char* label = k == 0 ? "peakTorque" : "peakPower";
                const QString figure = child<QLabel>(tab.view.get(), label)->text();
                const QString line = QStringLiteral("%1: %2\n").arg(k == 0 ? QStringLiteral("Peak torque")
                                                                           : QStringLiteral("Peak power"),
                                                                     figure);
                QVERIFY2(out.contains(line), qPrintable(name + QStringLiteral(": ") + figure + QStringLiteral("\n") + out));
                QCOMPARE(labelFigure(si, k), figure);
                // The tab's own chart: the table's unit for its quantity, N·m or W for the other.
                if ((k == 0) != torqueTable)
                    QCOMPARE(labelFigure(tab.view->chart(), k), figure);
            }
        }
    }

    // A best shift above what the shift box takes: set to its most, and said.
    void bestShiftBeyondTheShiftBox()
    {
        Tab tab;
        EngineView& view = *tab.view;
        ShiftView shift;
        shift.setEngineChoice(&tab.choice);
        shift.setSetup(preset(0, 40000));
        engine::EngineText flat;
        flat.name = "Flat to 70000";
        flat.points = {{"10000", "0.3"}, {"70000", "0.3"}};
        view.showEngine(flat, QStringLiteral("a test"));
        QVERIFY2(shift.bestShiftRpm(), qPrintable(shift.bestStatus()));
        QCOMPARE(*shift.bestShiftRpm(), calc::Rational(70000));
        QTest::mouseClick(shift.useBestButton(), Qt::LeftButton);
        QCOMPARE(shift.shiftBox()->value(), shift.shiftBox()->maximum());
        QVERIFY2(shift.bestStatus().contains(QStringLiteral("set to %1 rpm").arg(shift.shiftBox()->maximum())),
                 qPrintable(shift.bestStatus()));
    }

    // "Import..." asks for the file in a dialog that starts where the last
    // file dialog ended, and the preview follows.
    void importAsksForTheFile()
    {
        Tab tab;
        guitest::ScratchDir dir;
        // The folder is remembered in the workbench's settings: a folder of
        // the test's own, the one before given back after.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        const QString path = dir.filePath(QStringLiteral("bench.csv"));
        writeFile(path, "rpm,torque\n10000,0.2\n30000,0.4\n");
        guitest::ModalWatchdog watchdog;
        watchdog.expectModal([&](QWidget* w) { guitest::answerFileDialog(w, path); });
        watchdog.expectModal([&](QWidget* w) {
            auto* dialog = qobject_cast<ui::workbench::EngineImportDialog*>(w);
            QVERIFY(dialog);
            QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(tab.view.get(), "importEngine"), Qt::LeftButton);
        QTRY_COMPARE(watchdog.pendingExpectations(), 0);
        QCOMPARE(tab.view->model()->rowCount(), 2);
        QVERIFY(tab.choice.engine());
        QCOMPARE(ui::startFolder(QStringLiteral("/nowhere")), dir.path());
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // An example on a preset: the figures are the library's for the same
    // gears, and the shift set to it reads as no distance from it.
    void bestShiftOfAnExample()
    {
        Tab tab;
        EngineView& view = *tab.view;
        ShiftView shift;
        shift.setEngineChoice(&tab.choice);
        const calc::StoredInputs setup = preset(1, 39000);
        shift.setSetup(setup);
        QVERIFY(view.choose(QStringLiteral(".21 example")));
        const engine::BestShiftAnswer a = engine::bestShift(*engine::exampleEngine(".21 example"),
                                                            calc::driveInputs(setup), 39000);
        QVERIFY(a.shift);
        QCOMPARE(*shift.bestShiftRpm(), a.shift->rpm);
        QCOMPARE(shift.bestFigure(QStringLiteral("bestShiftRpm"))->text(),
                 QString::fromStdString(calc::roundedText(a.shift->rpm, 0)));
        QCOMPARE(shift.bestFigure(QStringLiteral("bestShiftSpeed"))->text(),
                 QString::fromStdString(engine::roundedText(a.shift->speedKmh, 2)));
        QCOMPARE(shift.preloadLabel()->text(),
                 QString::fromStdString(engine::preloadSentence(a.shift->rpm, calc::Rational(39000))));
        QTest::mouseClick(shift.useBestButton(), Qt::LeftButton);
        QCOMPARE(QString::number(shift.shiftBox()->value()), QString::fromStdString(calc::roundedText(a.shift->rpm, 0)));
    }

    // Shoes on the layshaft: a new 1st-gear pair moves the engine rpm the
    // spring shifts at; on the clutch side it does not.
    void regearSaidWhereTheShiftNowIs()
    {
        Tab tab;
        ShiftView shift;
        shift.setEngineChoice(&tab.choice);
        QVERIFY(tab.view->choose(QStringLiteral(".12 example")));
        calc::StoredInputs setup = preset(0, 38000);
        shift.setSetup(setup);
        QVERIFY(shift.regearLabel()->isHidden());
        const calc::Gear g1 = calc::firstGear(calc::driveInputs(setup));
        // A bell one tooth larger on 1st.
        setup[calc::indexOf(calc::Input::klokgear2)] = g1.clutchBell + 1;
        shift.setSetup(setup);
        const calc::Rational moved = calc::Rational(38000) * calc::Rational(g1.clutchBell, g1.spurGear) *
                                     calc::Rational(g1.spurGear, g1.clutchBell + 1);
        QVERIFY2(shift.regearLabel()->text().contains(
                     QStringLiteral("now shifts at %1 rpm").arg(QString::fromStdString(calc::roundedText(moved, 0)))),
                 qPrintable(shift.regearLabel()->text()));
        QTest::mouseClick(shift.clutchSideButton(), Qt::LeftButton);
        QVERIFY(shift.regearLabel()->text().contains(QLatin1String("now shifts at 38000 rpm")));
        QCOMPARE(shift.bestFigure(QStringLiteral("layshaftRpm"))->text(), QStringLiteral("\u2013"));
        QSettings settings(tab.data.filePath(QStringLiteral("shift.conf")), QSettings::IniFormat);
        shift.saveState(settings);
        ShiftView again;
        again.restoreState(settings);
        QVERIFY(again.clutchSideButton()->isChecked());
        QCOMPARE(again.chartChoice()->currentIndex(), 0);
    }
};

VELTRANE_GUITEST_MAIN(EngineViewTest)
#include "tst_engineview.moc"
