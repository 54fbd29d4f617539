/*
 * Lists clutch bell and spur gear pairs with their figures for the main window's setup, and can
 * hand a row's gears back to that window. A change of any choice leads to refresh, which turns the
 * widgets into report::TableChoices, has the document made, and gives its sheet to the table.
 * Sorting is done by making the document again, not by moving rows, so the export holds the rows
 * in the order shown. useFor sends the gears out by signal and leaves a sentence in used_ for the
 * refresh that follows.
 */
#include "gearview.h"

#include "ui/controls/decimalbox.h"
#include "exports.h"
#include "sheetmodel.h"
#include "sheettable.h"
#include "speedunit.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

#include "calc/gearing.h"
#include "report/commands.h"
#include "ui/controls/settingkey.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace ui::workbench {

namespace {

// What the view keeps, under its group of the workbench's settings.
const ui::SettingKey<QString> kClutch{"clutch"}, kSpur{"spur"}, kNear{"near"};
// The value is the item's index: 0 for no slot, 1 for 1st gear and 2 for 2nd.
const ui::SettingKey<int> kSlot{"slot", 0};
const ui::SettingKey<int> kShiftRpm{"shiftRpm", 0}; // 0: no shift line
// Has no fallback of its own: restoreState asks whether a value is stored and otherwise leaves the
// box alone.
const ui::SettingKey<int> kNearHundredths{"nearHundredths"};

// The range of one gear's clutch bell input stands for the bells of both gears; spurRange does the
// same for spur gears.
const calc::Range& clutchRange()
{
    return calc::inputInfo(calc::Input::klokgear1).range;
}

const calc::Range& spurRange()
{
    return calc::inputInfo(calc::Input::bakgear1).range;
}

// The near targets: the item's data is the column's stem, with the speed
// unit's ending added for the top speed.
struct NearChoice {
    const char* key;
    const char* text;
};
// The choice with the empty key must stay first: the code takes index 0 to mean no target, both
// when a sorting clears it and when a stored key is not found.
constexpr NearChoice kNearChoices[] = {
    {"", "Nothing: table order"},
    {"rear_rollout_mm", "Rear rollout"},
    {"front_rollout_mm", "Front rollout"},
    {"top_speed", "Top speed"},
};

calc::SpeedUnit unitOf(const QComboBox* unit)
{
    return speedUnitOf(*unit);
}

} // namespace

GearTableView::GearTableView(QWidget* parent)
    : View(parent)
    , clutch_(new QLineEdit(wholeRange(clutchRange()), this))
    , spur_(new QLineEdit(wholeRange(spurRange()), this))
    , unit_(new QComboBox(this))
    , slot_(new QComboBox(this))
    , shiftRpm_(new QSpinBox(this))
    , near_(new QComboBox(this))
    , nearValue_(new DecimalBox(2, this))
    , table_(new SheetTable(QStringLiteral("Gear table"), this))
    , useFirst_(new QPushButton(QStringLiteral("Use for &1st gear"), this))
    , useSecond_(new QPushButton(QStringLiteral("Use for &2nd gear"), this))
{
    setObjectName(QStringLiteral("GearTable"));
    // One validator serves both fields, as it checks the form of a list; parseListEdit checks the
    // numbers against each field's range.
    QValidator* const lists = listValidator(this);
    for (auto [edit, name, range] : {std::tuple{clutch_, "clutch", clutchRange()}, std::tuple{spur_, "spur", spurRange()}}) {
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(lists);
        edit->setPlaceholderText(wholeRange(range));
        edit->setToolTip(QStringLiteral("A list like 16,17,19, a range like %1, or both").arg(wholeRange(range)));
        // Runs while a list is still being typed. An unfinished one shows its problem in the
        // status line until the text can be read.
        connect(edit, &QLineEdit::textChanged, this, &GearTableView::refresh);
    }
    clutch_->setAccessibleName(QStringLiteral("Clutch bells"));
    spur_->setAccessibleName(QStringLiteral("Spur gears"));

    fillSpeedUnits(*unit_);
    slot_->setObjectName(QStringLiteral("slot"));
    slot_->setAccessibleName(QStringLiteral("Gear slot"));
    slot_->addItems({QStringLiteral("None"), QStringLiteral("Each pair as 1st gear"),
                     QStringLiteral("Each pair as 2nd gear")});
    slot_->setToolTip(QStringLiteral("Adds the ratio gap to the setup's other gear and the rpm after the shift"));
    const calc::Range& rpm = calc::inputInfo(calc::Input::enginerpm).range;
    shiftRpm_->setObjectName(QStringLiteral("shiftRpm"));
    shiftRpm_->setAccessibleName(QStringLiteral("Shift at"));
    // The step below the range stands for the setup's engine speed.
    shiftRpm_->setRange(rpm.minimum - rpm.step, rpm.maximum);
    shiftRpm_->setSingleStep(rpm.step);
    // Shown in place of the number when the box is at its minimum, the value that stands for "not
    // set".
    shiftRpm_->setSpecialValueText(QStringLiteral("Engine speed"));
    shiftRpm_->setSuffix(QStringLiteral(" rpm"));
    shiftRpm_->setValue(shiftRpm_->minimum());
    near_->setObjectName(QStringLiteral("near"));
    near_->setAccessibleName(QStringLiteral("Nearest to"));
    for (const NearChoice& c : kNearChoices)
        near_->addItem(QLatin1String(c.text), QLatin1String(c.key));
    nearValue_->setObjectName(QStringLiteral("nearValue"));
    nearValue_->setAccessibleName(QStringLiteral("Target value"));
    // The box counts in hundredths, so this allows up to 999999.99; the step of 10 is 0.10 and the
    // start of 4000 is 40.00.
    nearValue_->setRange(0, 99999999);
    nearValue_->setSingleStep(10);
    nearValue_->setValue(4000);
    for (QComboBox* box : {unit_, slot_, near_})
        connect(box, &QComboBox::currentIndexChanged, this, &GearTableView::refresh);
    connect(shiftRpm_, &QSpinBox::valueChanged, this, &GearTableView::refresh);
    connect(nearValue_, &QSpinBox::valueChanged, this, &GearTableView::refresh);
    // A new target shows its nearest rows first, whatever sorting was chosen.
    connect(near_, &QComboBox::activated, this, [this] { table_->sortBy(-1, false); });
    // Connected after refresh, and slots run in the order of their connection: the table is made
    // for the new value first, then the sorting is dropped.
    connect(nearValue_, &QSpinBox::valueChanged, this, [this] { table_->sortBy(-1, false); });

    useFirst_->setObjectName(QStringLiteral("useFirst"));
    useSecond_->setObjectName(QStringLiteral("useSecond"));
    useFirst_->setToolTip(QStringLiteral("Sets the main window's 1st gear clutch bell and spur gear to this row's"));
    useSecond_->setToolTip(QStringLiteral("Sets the main window's 2nd gear clutch bell and spur gear to this row's"));
    connect(useFirst_, &QPushButton::clicked, this, [this] { useFor(true); });
    connect(useSecond_, &QPushButton::clicked, this, [this] { useFor(false); });
    table_->actions()->insertWidget(0, useFirst_);
    table_->actions()->insertWidget(1, useSecond_);
    // The empty chart function leaves the chart items out of the menu, as this view draws none.
    auto* exportButton = new ExportButton(QStringLiteral("gear-table"), [this] { return document(); }, {}, this);
    connect(exportButton, &ExportButton::exported, table_->statusLine(), &StatusLine::noteSaved);
    table_->actions()->addWidget(exportButton);
    // A header click or "Sort by" asks for the command's own exact order:
    // the table is made again, sorted as --sort sorts it. Sorting and a near
    // target exclude each other, as on the command line.
    table_->model()->setResort([this] {
        // Choosing a column clears the near target. The reverse is done by the connections above,
        // where a new target drops the sorting.
        if (!table_->model()->sortName().empty() && near_->currentIndex() != 0) {
            // Keeps the change of index from running refresh by itself; the call below does it
            // once for both changes.
            const QSignalBlocker block(near_);
            near_->setCurrentIndex(0);
        }
        refresh();
    });
    connect(table_, &SheetTable::chosenRowChanged, this, [this] {
        const bool row = table_->chosenRow() >= 0;
        useFirst_->setEnabled(row);
        useSecond_->setEnabled(row);
    });
    // The signal above comes with a change of the chosen row, so the state before the first one is
    // set by hand.
    useFirst_->setEnabled(false);
    useSecond_->setEnabled(false);

    auto* choices = new QFormLayout;
    choices->addRow(labelFor(clutch_, QStringLiteral("C&lutch bells:"), this), clutch_);
    choices->addRow(labelFor(spur_, QStringLiteral("Spu&r gears:"), this), spur_);
    choices->addRow(labelFor(unit_, QStringLiteral("Speed &unit:"), this), unit_);
    auto* slotRow = new QHBoxLayout;
    slotRow->addWidget(slot_);
    slotRow->addWidget(labelFor(shiftRpm_, QStringLiteral("S&hift at:"), this));
    slotRow->addWidget(shiftRpm_);
    slotRow->addStretch(1);
    choices->addRow(labelFor(slot_, QStringLiteral("Gear sl&ot:"), this), slotRow);
    auto* nearRow = new QHBoxLayout;
    nearRow->addWidget(near_);
    nearRow->addWidget(nearValue_);
    nearRow->addStretch(1);
    choices->addRow(labelFor(near_, QStringLiteral("&Nearest to:"), this), nearRow);
    auto* column = new QVBoxLayout(this);
    column->addLayout(choices);
    column->addWidget(table_, 1);
    // Sets the enabled states and the suffix for the starting choices; the table itself waits for
    // a setup.
    showChoices();
}

// Lets only those fields be edited that now have an effect. The suffix follows the target: the
// rollouts are in mm, the top speed is in the chosen unit.
void GearTableView::showChoices()
{
    shiftRpm_->setEnabled(slot_->currentIndex() > 0);
    const QString column = near_->currentData().toString();
    nearValue_->setEnabled(!column.isEmpty());
    nearValue_->setSuffix(column == QLatin1String("top_speed")
                              ? QLatin1Char(' ') + utf8(calc::unitName(unitOf(unit_)))
                              : QStringLiteral(" mm"));
}

// Makes the whole table again from the widgets. It ends with a document, its sheet and a status
// line that belong together, or with no document, an empty sheet and the reason, so an export
// cannot write a table that is no longer shown.
void GearTableView::refresh()
{
    showChoices();
    // The choices can change before the first setup arrives. The fields were brought up to date
    // above, but there is nothing to work out yet.
    if (!setup_)
        return;
    report::TableChoices c;
    for (auto [edit, range, target, what] :
         {std::tuple{clutch_, clutchRange(), &c.clutchBells, "Clutch bells"},
          std::tuple{spur_, spurRange(), &c.spurGears, "Spur gears"}}) {
        // The list is created empty for parseListEdit to fill. It answers with the problem in
        // words, or with an empty text when the list was read; the first problem ends the run.
        target->emplace();
        const std::string problem = parseListEdit(*edit, range, **target);
        if (!problem.empty()) {
            document_.reset();
            table_->setSheet({});
            table_->setStatus(QStringLiteral("%1 %2.").arg(QLatin1String(what), utf8(problem)));
            return;
        }
    }
    // Without a slot both fields stay unset, which leaves out the columns about the other gear and
    // the shift.
    if (slot_->currentIndex() > 0) {
        c.slot = slot_->currentIndex() == 1 ? calc::GearSlot::first : calc::GearSlot::second;
        // At the minimum, one step below the real range, shiftRpm stays unset and the setup's
        // engine speed is used. With a range from 1000 in steps of 100 that value would be 900.
        if (shiftRpm_->value() != shiftRpm_->minimum())
            c.shiftRpm = shiftRpm_->value();
    }
    c.unit = unitOf(unit_);
    const SheetModel& model = *table_->model();
    std::string near = near_->currentData().toString().toStdString();
    // A sorting by a column this table lacks (the gear slot's, the other
    // speed unit's) waits for a table that has it.
    const std::vector<calc::Column> columns = calc::tableColumns(c.slot.has_value(), c.unit);
    // The model keeps its sort name even when the column is missing. Sorted by ratio_gap with the
    // slot back at None, the table is made unsorted, and the sorting returns once a slot is
    // chosen.
    const bool sorted = std::any_of(columns.begin(), columns.end(),
                                    [&](const calc::Column& column) { return column.name == model.sortName(); });
    // A sorting that applies goes before a near target; c gets one or the other, never both.
    if (sorted) {
        c.sort = model.sortName();
        c.descending = model.sortOrder() == Qt::DescendingOrder;
    } else if (!near.empty()) {
        // The item holds the stem "top_speed", while the column's name ends in an underscore and
        // the unit's suffix.
        if (near == "top_speed")
            near += "_" + std::string(calc::unitSuffix(c.unit));
        // The value is a whole number and the 2 gives its decimals: 4000 means 40.00.
        c.near = report::TableChoices::Near{near, nearValue_->value(), 2};
    }
    try {
        // Worked out from the same setup and choices as the document below, so that the sentence
        // in the status line describes the rows shown.
        const calc::TableRequest r = report::tableRequest(*setup_, c);
        report::Document doc = report::tableDocument(*setup_, shownName(), c);
        QString status = utf8(report::tableSentence(r));
        if (c.near)
            status += QStringLiteral("; nearest to %1 %2 first").arg(nearValue_->text(), near_->currentText().toLower());
        status += QLatin1Char('.');
        // Stored first, because the table is given the sheet held in document_.
        document_ = std::move(doc);
        table_->setSheet(document_->sheet);
        // The first row's figures as shown, after any sorting: a change to
        // every row (a tyre, a pulley) is heard, not only a new count or
        // engine speed. The preset's name is left out, as it changes with
        // inputs the rows do not depend on.
        const calc::Sheet& shown = table_->model()->sheet();
        // Lists that are valid can still give a table without rows, and front() must not be called
        // on one.
        if (!shown.rows.empty()) {
            const auto& first = shown.rows.front();
            status += QStringLiteral(" First, %1/%2: %3.")
                          .arg(utf8(first[static_cast<std::size_t>(shown.column("clutch_bell"))].text),
                               utf8(first[static_cast<std::size_t>(shown.column("spur_gear"))].text),
                               figuresText(shown, 0,
                                           {"rear_rollout_mm", "front_rollout_mm",
                                            "top_speed_" + std::string(calc::unitSuffix(c.unit)), "ratio_gap",
                                            "rpm_after_shift"}));
        }
        // What "Use for" just did, until the next result.
        if (!used_.isEmpty())
            status += QLatin1Char(' ') + used_;
        table_->setStatus(status);
    } catch (const std::exception& e) {
        document_.reset();
        table_->setSheet({});
        table_->setStatus(QStringLiteral("No table: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Sends the chosen row's two gears to the main window as the 1st or 2nd gear, and says how the
// pair of gears then stands. The sentence is made beforehand from a copy of the inputs, because
// the signal may replace the table this row is read from.
void GearTableView::useFor(bool first)
{
    // Rows exist only after refresh has had a setup, which is why setup_ can be dereferenced
    // below. A row below 0 means that none is chosen.
    const int row = table_->chosenRow();
    if (row < 0)
        return;
    const calc::Sheet& sheet = table_->model()->sheet();
    // Refers into the model's sheet. The two numbers are copied out here because a refresh during
    // the signal gives the model a new sheet.
    const auto& cells = sheet.rows[static_cast<std::size_t>(row)];
    const auto bell = static_cast<std::int32_t>(cells[static_cast<std::size_t>(sheet.column("clutch_bell"))].value);
    const auto spur = static_cast<std::int32_t>(cells[static_cast<std::size_t>(sheet.column("spur_gear"))].value);
    // The gears as they will be, to say what the change makes of them.
    calc::DriveInputs after = calc::driveInputs(*setup_);
    (first ? after.klokgear2 : after.klokgear1) = bell;
    (first ? after.bakgear2 : after.bakgear1) = spur;
    const calc::Gear used = first ? calc::firstGear(after) : calc::secondGear(after);
    const calc::Gear other = first ? calc::secondGear(after) : calc::firstGear(after);
    const std::size_t selected = table_->selectedRows().size();
    QString said = utf8(calc::gearText(first ? "1st" : "2nd", used)) + QStringLiteral(" set");
    // With several rows selected only the current one counts, so it is named, counted from 1:
    // index 4 is "row 5".
    if (selected > 1)
        said += QStringLiteral(" from row %1, the current one of the %2 selected").arg(row + 1).arg(selected);
    said += QLatin1Char('.');
    said[0] = said[0].toUpper();
    const int direction = calc::shiftDirection(calc::firstGear(after), calc::secondGear(after));
    // A positive direction is the usual case, where the engine speed falls at the shift, and needs
    // no words. A negative one means that 1st gear is the taller: setting 1st reads "taller than"
    // the 2nd, and setting 2nd reads "shorter than" the 1st.
    if (direction <= 0) {
        const QString relation = direction < 0 ? (first ? QStringLiteral("taller than") : QStringLiteral("shorter than"))
                                               : QStringLiteral("as tall as");
        said += QStringLiteral(" It is %1 %2: the engine speed %3 at the shift.")
                    .arg(relation, utf8(calc::gearText(first ? "2nd" : "1st", other)),
                         direction < 0 ? QStringLiteral("rises") : QStringLiteral("stays the same"));
    }
    // Set before the signal, since a recalculation runs refresh while the signal is still being
    // handled, and refresh adds this text to the status.
    used_ = said;
    // A copy to compare with afterwards; an unchanged setup means that no recalculation brought
    // the sentence to the status line.
    const auto before = setup_;
    // 1st gear is clutch bell 2 with spur gear 2, as in the window's speed rows.
    emit applyRequested({{first ? calc::Input::klokgear2 : calc::Input::klokgear1, bell},
                         {first ? calc::Input::bakgear2 : calc::Input::bakgear1, spur}});
    // A recalculation has refreshed the view already; the gear the setup has
    // changes nothing, so it is said here.
    if (setup_ == before)
        refresh();
    // Cleared once said, so that later results do not repeat it. The text already in the status
    // line stays until the next refresh.
    used_.clear();
}

void GearTableView::saveState(QSettings& settings) const
{
    kClutch.write(settings, clutch_->text());
    kSpur.write(settings, spur_->text());
    saveSpeedUnit(settings, *unit_);
    kSlot.write(settings, slot_->currentIndex());
    // "Engine speed" is stored as 0 and not as the box's minimum, which depends on the input's
    // range and step.
    kShiftRpm.write(settings, shiftRpm_->value() == shiftRpm_->minimum() ? kShiftRpm.fallback : shiftRpm_->value());
    // The key is stored, not the index, so a stored target still fits if the choices are put in
    // another order.
    kNear.write(settings, near_->currentData().toString());
    kNearHundredths.write(settings, nearValue_->value());
    table_->saveState(settings);
}

void GearTableView::restoreState(QSettings& settings)
{
    // Values that do not fit are left at what the view starts with.
    const QSignalBlocker blocks[] = {QSignalBlocker(clutch_), QSignalBlocker(spur_), QSignalBlocker(unit_),
                                     QSignalBlocker(slot_), QSignalBlocker(shiftRpm_), QSignalBlocker(near_),
                                     QSignalBlocker(nearValue_)};
    // stored() tells a missing value from an empty one: with nothing stored the field keeps the
    // whole range it starts with.
    if (const auto clutch = kClutch.stored(settings))
        clutch_->setText(*clutch);
    if (const auto spur = kSpur.stored(settings))
        spur_->setText(*spur);
    restoreSpeedUnit(settings, *unit_);
    const int slot = kSlot.read(settings);
    // An index the box does not have falls back to "None".
    slot_->setCurrentIndex(slot >= 0 && slot < slot_->count() ? slot : kSlot.fallback);
    const int shift = kShiftRpm.read(settings);
    // A stored 0, or another speed outside the input's range, selects "Engine speed".
    shiftRpm_->setValue(calc::inputInfo(calc::Input::enginerpm).range.contains(shift) ? shift : shiftRpm_->minimum());
    // An unknown key gives -1, which is turned into the first item, no target.
    const int near = near_->findData(kNear.read(settings));
    near_->setCurrentIndex(near >= 0 ? near : 0);
    const std::optional<int> target = kNearHundredths.stored(settings);
    // Checked beforehand because the box would otherwise pull a value that is too large to its
    // limit instead of leaving the start value.
    if (target && *target >= nearValue_->minimum() && *target <= nearValue_->maximum())
        nearValue_->setValue(*target);
    // Before refresh, so that what the table restores is in place when the rows are made.
    table_->restoreState(settings);
    // The fields' signals are blocked above, so this one run takes in the restored values
    // together.
    refresh();
}

} // namespace ui::workbench
