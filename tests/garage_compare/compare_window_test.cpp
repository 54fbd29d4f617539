// The compare window offscreen: its rows against garage::compare text for
// text, the current setup against a revision, the live update, choosing
// sides with the keyboard, what a screen reader reads, and the garage's
// failures said in the window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "calc/drive.h"
#include "engine/bestshift.h"
#include "engine/examples.h"
#include "fixture.h"
#include "garage/compare.h"
#include "garage/engine.h"
#include "ui/garage/comparemodel.h"
#include "ui/garage/comparewindow.h"

namespace comparetest {
namespace {

using Section = ui::garage::CompareModel::Section;
using Column = ui::garage::CompareModel::Column;

// A role the model has no data for gives an invalid QVariant, whose toString() is empty, so a
// missing text compares as "" and does not stop the test.
QString cell(const ui::garage::CompareModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role).toString();
}

// Every row of the window's table against the comparison of the same inputs.
void expectRows(const ui::garage::CompareWindow& w, const calc::StoredInputs& left, const calc::StoredInputs& right)
{
    const garage::Comparison want = garage::compare(left, right);
    const ui::garage::CompareModel& m = *w.model();
    // The key figures, then the engine each side names and the best shift with it.
    ASSERT_EQ(m.rowCount(), 3 + 14 + 17 + 8 + 2);
    const std::pair<Section, const std::vector<garage::CompareRow>*> sections[] = {
        {Section::inputs, &want.inputs}, {Section::results, &want.results}, {Section::figures, &want.figures}};
    int differing = 0;
    for (const auto& [section, rows] : sections) {
        EXPECT_EQ(m.compareRow(m.rowOf(section, 0) - 1), nullptr) << "a heading before each section";
        for (int i = 0; i < static_cast<int>(rows->size()); ++i) {
            const garage::CompareRow& r = (*rows)[static_cast<std::size_t>(i)];
            const int row = m.rowOf(section, i);
            SCOPED_TRACE(r.name);
            EXPECT_EQ(cell(m, row, Column::left).toStdString(), r.left);
            EXPECT_EQ(cell(m, row, Column::right).toStdString(), r.right);
            EXPECT_EQ(cell(m, row, Column::unit).toStdString(), r.unit);
            EXPECT_EQ(cell(m, row, Column::change).toStdString(), r.differs && r.delta.empty() ? "differs" : r.delta);
            // A difference shows in three ways: the marker, bold, the tint.
            EXPECT_EQ(cell(m, row, Column::item).startsWith(QStringLiteral("\u2260 ")), r.differs);
            const QVariant font = m.data(m.index(row, Column::right), Qt::FontRole);
            EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), r.differs);
            EXPECT_EQ(m.data(m.index(row, Column::left), Qt::BackgroundRole).isValid(), r.differs);
            differing += r.differs;
        }
    }
    // Setups that name no engine: none on either side, and no best shift.
    const int engineRow = m.rowOf(Section::figures, static_cast<int>(want.figures.size()));
    EXPECT_EQ(cell(m, engineRow, Column::item), QStringLiteral("Engine"));
    EXPECT_EQ(cell(m, engineRow, Column::left), QStringLiteral("none"));
    EXPECT_EQ(cell(m, engineRow, Column::right), QStringLiteral("none"));
    EXPECT_EQ(cell(m, engineRow + 1, Column::item), QStringLiteral("Best shift (rpm)"));
    EXPECT_EQ(cell(m, engineRow + 1, Column::left), QStringLiteral("no engine"));
    EXPECT_TRUE(w.status().startsWith(QString::number(differing) + QStringLiteral(" of 41 rows differ")) ||
                (differing == 0 && w.status().endsWith(QStringLiteral(" are the same."))))
        << w.status().toStdString();
}

// Each test fills the garage and sets current before it calls open(), then drives the window and
// checks it with expectRows(). Members are destroyed in reverse order, so the window goes before
// the garage it was given.
class CompareWindowTest : public ::testing::Test {
protected:
    ScratchGarage store;
    calc::StoredInputs current = garage::defaultInputs();
    std::unique_ptr<ui::garage::CompareWindow> window;

    void open()
    {
        // The callback captures this and returns a copy of current as it stands at the time of the
        // call, so a test can assign to current later and the window gets the new values when it
        // next asks.
        window = std::make_unique<ui::garage::CompareWindow>(*store.garage, [this] { return current; });
        window->show();
        QApplication::processEvents();
    }
};

// Each side's engine and its best shift at the side's engine speed, the
// change between them exact; the current setup goes with the workbench's.
TEST_F(CompareWindowTest, EnginesAndTheirBestShiftsSideBySide)
{
    for (const char* example : {".12 example", ".21 example"})
        store.garage->saveEngineByName(garage::keptTexts(*engine::exampleEngine(example)));
    garage::Setup hall = hallSetup(), outdoor = outdoorSetup();
    hall.engine = ".12 example";
    outdoor.engine = ".21 example";
    const std::int64_t left = store.garage->create(hall), right = store.garage->create(outdoor);
    open();
    window->setSides({left, std::nullopt}, {right, std::nullopt});
    const ui::garage::CompareModel& m = *window->model();
    const int row = m.rowOf(Section::figures, static_cast<int>(garage::compare(hall.inputs, outdoor.inputs).figures.size()));
    EXPECT_EQ(cell(m, row, Column::left), QStringLiteral(".12 example"));
    EXPECT_EQ(cell(m, row, Column::right), QStringLiteral(".21 example"));
    EXPECT_TRUE(cell(m, row, Column::item).startsWith(QStringLiteral("\u2260 ")));
    const auto best = [](const garage::Setup& s) {
        return engine::bestShift(*engine::exampleEngine(s.engine), calc::driveInputs(s.inputs),
                                 s.inputs[calc::indexOf(calc::Input::enginerpm)]);
    };
    const engine::BestShiftAnswer a = best(hall), b = best(outdoor);
    ASSERT_TRUE(a.shift && b.shift);
    EXPECT_EQ(cell(m, row + 1, Column::left).toStdString(), calc::roundedText(a.shift->rpm, 0));
    EXPECT_EQ(cell(m, row + 1, Column::right).toStdString(), calc::roundedText(b.shift->rpm, 0));
    EXPECT_EQ(cell(m, row + 1, Column::unit), QStringLiteral("rpm"));
    EXPECT_EQ(cell(m, row + 1, Column::change).toStdString(),
              calc::signedRoundedText(b.shift->rpm - a.shift->rpm, 0) + " rpm");
    // The current setup with the engine the workbench shows.
    window->setCurrentEngine([] { return QStringLiteral(".21 example"); });
    window->setSides({std::nullopt, std::nullopt}, {right, std::nullopt});
    EXPECT_EQ(cell(m, row, Column::left), QStringLiteral(".21 example"));
    EXPECT_FALSE(cell(m, row, Column::item).startsWith(QStringLiteral("\u2260 ")));
}

TEST_F(CompareWindowTest, TwoSavedSetupsShowTheComparisonsTexts)
{
    const std::int64_t hall = store.garage->create(hallSetup());
    const std::int64_t outdoor = store.garage->create(outdoorSetup());
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Veltrane Compare"));
    // A side is a setup id and an optional revision; nullopt stands for the latest one, which the
    // column heading below spells out as "(latest, revision 1)".
    window->setSides({hall, std::nullopt}, {outdoor, std::nullopt});
    expectRows(*window, hallSetup().inputs, outdoorSetup().inputs);
    const ui::garage::CompareModel& m = *window->model();
    // The deltas of the kind, in their units.
    EXPECT_EQ(cell(m, m.rowOf(Section::inputs, 0), Column::change), QStringLiteral("+2 teeth"));
    // Input 13 goes from 5 in hallSetup to -3 in outdoorSetup, so the change is -3 - 5 = -8, right
    // minus left.
    EXPECT_EQ(cell(m, m.rowOf(Section::inputs, 13), Column::change),
              QStringLiteral("-8 points, more front drive"));
    EXPECT_TRUE(cell(m, m.rowOf(Section::results, 15), Column::change).endsWith(QStringLiteral(" km/h")));
    EXPECT_EQ(m.headerData(Column::left, Qt::Horizontal).toString(),
              QStringLiteral("Left: Hall 4 qualifying (latest, revision 1)"));

    // Swapped: every delta turns round.
    window->swapSides();
    expectRows(*window, outdoorSetup().inputs, hallSetup().inputs);
    EXPECT_EQ(cell(m, m.rowOf(Section::inputs, 0), Column::change), QStringLiteral("-2 teeth"));

    // A setup against itself: nothing marked.
    window->setSides({hall, std::nullopt}, {hall, std::nullopt});
    expectRows(*window, hallSetup().inputs, hallSetup().inputs);
}

TEST_F(CompareWindowTest, CurrentSetupAgainstOneRevisionAndLiveUpdates)
{
    garage::Setup s = hallSetup();
    const std::int64_t id = store.garage->create(s);
    // Copied before the edit below, so first keeps the inputs of revision 1 while s goes on to
    // hold those of revision 2.
    const calc::StoredInputs first = s.inputs;
    s.inputs[calc::indexOf(calc::Input::klokgear1)] = 20;
    // create() stored revision 1, so this save has to return 2. The rest of the test names
    // revisions 1 and 2 and would mean nothing otherwise, hence the ASSERT.
    ASSERT_EQ(store.garage->save(id, s), 2);
    current = outdoorSetup().inputs;
    open();

    window->compareWith(id, 1);
    // A default CompareSide, with no id and no revision set, means the current setup.
    // compareWith() puts that on the left and the garage's setup on the right.
    EXPECT_EQ(window->leftSide(), ui::garage::CompareSide{});
    EXPECT_EQ(window->rightSide(), (ui::garage::CompareSide{id, 1}));
    expectRows(*window, current, first);
    EXPECT_EQ(window->model()->headerData(Column::right, Qt::Horizontal).toString(),
              QStringLiteral("Right: Hall 4 qualifying, revision 1"));
    // The pickers show the choice.
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("leftSetup"))->currentText(),
              QStringLiteral("Current setup"));
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("rightRevision"))->currentData().toInt(), 1);

    // The latest revision.
    window->compareWith(id, std::nullopt);
    expectRows(*window, current, s.inputs);

    // The main window's setup changes: the left follows it at once.
    current[calc::indexOf(calc::Input::bakgear2)] = 52;
    // Tyre sizes are stored in tenths: 555 has to appear as "55.5" in the row of input 11.
    current[calc::indexOf(calc::Input::fronttiresize)] = 555;
    window->currentSetupChanged();
    expectRows(*window, current, s.inputs);
    EXPECT_EQ(cell(*window->model(), window->model()->rowOf(Section::inputs, 11), Column::left),
              QStringLiteral("55.5"));

    // With two saved setups, a change of the current setup changes nothing.
    window->setSides({id, 1}, {id, 2});
    // Revisions 1 and 2 do not have 40 here because neither was saved with it, so if current
    // leaked into a side, expectRows() would show a wrong cell.
    current[calc::indexOf(calc::Input::bakgear2)] = 40;
    window->currentSetupChanged();
    expectRows(*window, first, s.inputs);
}

// A garage of many setups: the pickers show the sides' setups at once and
// list the others when the user opens one, keeping the choice; a setup
// deleted meanwhile says so either way.
TEST_F(CompareWindowTest, PickersListEverySetupWhenOpened)
{
    const std::int64_t hall = store.garage->create(hallSetup());
    const std::int64_t outdoor = store.garage->create(outdoorSetup());
    garage::Setup third = outdoorSetup();
    third.name = "Third";
    const std::int64_t gone = store.garage->create(third);
    open();
    window->setSides({hall, std::nullopt}, {outdoor, std::nullopt});
    auto* left = window->findChild<QComboBox*>(QStringLiteral("leftSetup"));
    auto* right = window->findChild<QComboBox*>(QStringLiteral("rightSetup"));
    ASSERT_TRUE(left && right);
    const QString hallText = QStringLiteral("Hall 4 qualifying \u2014 Korvell T4, Hall 4, 2026-11-28");
    const QString outdoorText = QStringLiteral("Outdoor ring, dry \u2014 Korvell T4, Outdoor ring, 2026-11-28");
    EXPECT_EQ(left->currentText(), hallText);
    EXPECT_EQ(right->currentText(), outdoorText);
    EXPECT_EQ(right->count(), 3) << "the current setup and the sides' setups";

    right->showPopup();
    right->hidePopup();
    ASSERT_EQ(right->count(), 4); // the current setup and the three saved
    EXPECT_EQ(left->count(), 4);
    EXPECT_EQ(left->currentText(), hallText);
    EXPECT_EQ(right->currentText(), outdoorText);
    EXPECT_EQ(window->leftSide(), (ui::garage::CompareSide{hall, std::nullopt}));
    EXPECT_EQ(window->rightSide(), (ui::garage::CompareSide{outdoor, std::nullopt}));
    expectRows(*window, hallSetup().inputs, outdoorSetup().inputs);

    // A side deleted meanwhile: named as deleted, the whole list or not.
    store.garage->remove(gone);
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "list opened" : "list not opened");
        open();
        window->setSides({gone, std::nullopt}, {outdoor, std::nullopt});
        left = window->findChild<QComboBox*>(QStringLiteral("leftSetup"));
        if (opened) {
            left->showPopup();
            left->hidePopup();
        }
        EXPECT_EQ(left->currentText(), QStringLiteral("Third (deleted)"));
        EXPECT_EQ(left->count(), opened ? 4 : 3);
        EXPECT_EQ(window->leftSide(), (ui::garage::CompareSide{gone, std::nullopt}));
    }
}

TEST_F(CompareWindowTest, SidesAreChosenWithTheKeyboard)
{
    garage::Setup s = hallSetup();
    const std::int64_t id = store.garage->create(s);
    // Only the engine speed separates revision 2 (50000) from revision 1 (40000), and current
    // equals revision 1. Choosing the latest must therefore mark differences, and choosing
    // revision 1 must mark none.
    s.inputs[calc::indexOf(calc::Input::enginerpm)] = 50000;
    store.garage->save(id, s);
    current = hallSetup().inputs;
    open();
    QComboBox* rightSetup = window->findChild<QComboBox*>(QStringLiteral("rightSetup"));
    QComboBox* rightRevision = window->findChild<QComboBox*>(QStringLiteral("rightRevision"));
    ASSERT_TRUE(rightSetup && rightRevision);
    EXPECT_FALSE(rightRevision->isEnabled()) << "the current setup has no revisions";

    // Alt+R reaches the right side's setup; Down chooses the saved one.
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), rightSetup);
    // The list starts on the current setup and the garage holds one saved setup, so a single Down
    // lands on it. No revision has been picked yet, which leaves the side at the latest.
    QTest::keyClick(rightSetup, Qt::Key_Down);
    EXPECT_EQ(window->rightSide(), (ui::garage::CompareSide{id, std::nullopt}));
    expectRows(*window, current, s.inputs);
    EXPECT_TRUE(rightRevision->isEnabled());
    // Latest, then revision 2, then revision 1.
    EXPECT_EQ(rightRevision->count(), 3);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), rightRevision);
    // End jumps to the last entry, the oldest revision, since the list runs from the latest down
    // to revision 1.
    QTest::keyClick(rightRevision, Qt::Key_End);
    EXPECT_EQ(window->rightSide(), (ui::garage::CompareSide{id, 1}));
    expectRows(*window, current, hallSetup().inputs);

    // Tab leaves the table rather than walking its cells; Escape closes.
    window->table()->setFocus();
    QTest::keyClick(window->table(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), window->table());
    // The key goes to whichever widget took the focus from the table, not to the window itself, so
    // this also shows that Escape works from inside a child.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CompareWindowTest, AScreenReaderReadsTheTableAndItsMarks)
{
    const std::int64_t hall = store.garage->create(hallSetup());
    const std::int64_t outdoor = store.garage->create(outdoorSetup());
    open();
    window->setSides({hall, std::nullopt}, {outdoor, std::nullopt});
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window->table());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Comparison"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 44);
    const ui::garage::CompareModel& m = *window->model();
    const int pulley = m.rowOf(Section::inputs, 0), inner = m.rowOf(Section::inputs, 1);
    EXPECT_EQ(cells->cellAt(pulley, Column::item)->text(QAccessible::Name), QStringLiteral("Front pulley, differs"));
    EXPECT_EQ(cells->cellAt(pulley, Column::change)->text(QAccessible::Name), QStringLiteral("+2 teeth"));
    EXPECT_EQ(cells->cellAt(inner, Column::item)->text(QAccessible::Name), QStringLiteral("Inner crossover pulley"));
    EXPECT_EQ(cells->cellAt(inner, Column::change)->text(QAccessible::Name), QStringLiteral("same"));
    EXPECT_EQ(cells->columnDescription(Column::right), QStringLiteral("Right: Outdoor ring, dry (latest, revision 1)"));
}

TEST_F(CompareWindowTest, GarageFailuresAreSaidNotThrown)
{
    const std::int64_t hall = store.garage->create(hallSetup());
    open();
    struct Case {
        std::int64_t id;
        std::optional<int> revision;
    };
    // The first case is an id that was never created, the second a revision the setup does not
    // have, as only revision 1 was stored.
    for (const Case& k : {Case{hall + 100, std::nullopt}, Case{hall, 7}}) {
        window->compareWith(k.id, k.revision);
        EXPECT_TRUE(window->status().startsWith(QStringLiteral("Cannot compare: "))) << window->status().toStdString();
        EXPECT_EQ(window->model()->rowCount(), 3) << "only the headings";
    }
    // Back to a good choice, the table is whole again.
    window->compareWith(hall, 1);
    expectRows(*window, current, hallSetup().inputs);

    // The current setup failing is said the same way.
    ui::garage::CompareWindow failing(*store.garage, []() -> calc::StoredInputs {
        // The body only throws, so without the written return type the lambda would return void
        // and could not serve as the callback.
        throw std::runtime_error("the main window is gone");
    });
    // The status is read without show() or any choice of sides: the constructor already asks for
    // the current setup and must catch what the callback throws.
    EXPECT_EQ(failing.status(), QStringLiteral("Cannot compare: the main window is gone"));
}

// Escape on an open drop-down list closes the list only; with none open it
// closes the window, as before.
TEST_F(CompareWindowTest, EscapeClosesAnOpenListBeforeTheWindow)
{
    const std::int64_t hall = store.garage->create(hallSetup());
    open();
    window->compareWith(hall, std::nullopt);
    for (const char* name : {"leftSetup", "rightRevision"}) {
        SCOPED_TRACE(name);
        auto* box = window->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        box->setFocus();
        box->showPopup();
        QWidget* list = box->view()->window();
        ASSERT_TRUE(list->isVisible());
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : box->view();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(window->isVisible());
    }
    auto* box = window->findChild<QComboBox*>(QStringLiteral("leftSetup"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// Changes that lie exactly on a half of their last place, both ways round:
// away from zero, as garage compare gives them.
TEST_F(CompareWindowTest, HalvesOfTheChangesGoAwayFromZero)
{
    // Every pulley 20 teeth, 1st 20/50, 2nd 16/40, 64.0 and 60.0 mm tyres.
    garage::Setup left = hallSetup();
    left.name = "Even belts";
    left.inputs = {20, 20, 20, 20, 20, 20, 16, 20, 40, 50, 640, 600, 40000, 0};
    garage::Setup right = left;
    right.name = "Changed";
    const struct {
        const char* what;
        std::vector<std::pair<calc::Input, std::int32_t>> changes;
        Section section;
        int row;
        std::string change; // right minus left
        std::string swapped;
    } cases[] = {
        // drive = 100 * (1 - front tyre * 20 / (rear tyre * front pulley)): 100 * (600/640 - 300 * 20 / (640 * 12))
        {"drive, a binary half", {{calc::Input::frontpulley, 12}, {calc::Input::fronttiresize, 300}}, Section::results,
         static_cast<int>(calc::Result::drive),
         halfAwayFromZero(100 * (600 * 12 - 300 * 20), 640 * 12, 2, true) + " points more rear drive",
         halfAwayFromZero(-100 * (600 * 12 - 300 * 20), 640 * 12, 2, true) + " points, more front drive"},
        // ratio gap = 1st spur * 2nd bell / (1st bell * 2nd spur): 35 * 11 / 800 - 1
        {"ratio gap, a decimal half", {{calc::Input::klokgear1, 11}, {calc::Input::bakgear2, 35}}, Section::figures, 6,
         halfAwayFromZero(35 * 11 - 800, 800, 4, true), halfAwayFromZero(800 - 35 * 11, 800, 4, true)},
        // rpm after the shift = rpm * 1st bell * 2nd spur / (1st spur * 2nd bell)
        {"rpm after the shift, a binary half",
         {{calc::Input::klokgear2, 15}, {calc::Input::bakgear1, 53}, {calc::Input::bakgear2, 48}}, Section::figures, 7,
         halfAwayFromZero(40000 * 15 * 53 - 40000 * 48 * 16, 48 * 16, 1, true) + " rpm",
         halfAwayFromZero(40000 * 48 * 16 - 40000 * 15 * 53, 48 * 16, 1, true) + " rpm"},
    };
    const std::int64_t leftId = store.garage->create(left);
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        garage::Setup r = right;
        r.name = c.what;
        for (const auto& [input, value] : c.changes)
            r.inputs[calc::indexOf(input)] = value;
        const std::int64_t rightId = store.garage->create(r);
        window->setSides({leftId, std::nullopt}, {rightId, std::nullopt});
        const ui::garage::CompareModel& m = *window->model();
        EXPECT_EQ(cell(m, m.rowOf(c.section, c.row), Column::change).toStdString(), c.change);
        window->swapSides();
        EXPECT_EQ(cell(m, m.rowOf(c.section, c.row), Column::change).toStdString(), c.swapped);
    }
}

} // namespace
} // namespace comparetest
