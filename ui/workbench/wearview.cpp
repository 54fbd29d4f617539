/*
 * Shows how tyre wear moves the drive and gearing, step by step, as a table above a chart. The
 * wear is given either as a total over a run with a number of steps, or as a race length with the
 * wear per minute, and request() turns the chosen way into one calc::WearRequest. Each edit leads
 * to refresh(), which obtains the report's document and takes the rows, the tyre to fit and the
 * status text from it. The boxes hold decimals while requests and settings hold whole scaled
 * units, and scaledOf() converts between them.
 */
#include "wearview.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "calc/inputs.h"
#include "chart/drivecharts.h"
#include "report/commands.h"
#include "sheetmodel.h"
#include "ui/charts/chartview.h"
#include "ui/controls/settingkey.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

namespace ui::workbench {

namespace {

// What the view keeps, under its group of the workbench's settings: whole
// tenths and thousandths, as the boxes show them. The wear per minute was
// kept in tenths by an earlier Veltrane; those keys are still read.
const ui::SettingKey<bool> kByRace{"byRace"};
// None has a fallback: restoreState() reads them through stored(), so a missing key leaves the box
// at its default.
const ui::SettingKey<int> kFrontWearTenths{"frontWearTenths"}, kRearWearTenths{"rearWearTenths"}, kSteps{"steps"},
    kMinutes{"minutes"}, kFrontPerMinuteThousandths{"frontWearPerMinuteThousandths"},
    kRearPerMinuteThousandths{"rearWearPerMinuteThousandths"}, kOldFrontPerMinuteTenths{"frontWearPerMinuteTenths"},
    kOldRearPerMinuteTenths{"rearWearPerMinuteTenths"};

// A box for one of the run's decimal settings, its range, steps and
// default from the setting's description.
QDoubleSpinBox* settingBox(QWidget* parent, const calc::WearSetting& w, const QString& suffix, const QString& name)
{
    // The description counts in units of its last decimal: with three decimals, 250 there is 0.250
    // in the box.
    const double scale = std::pow(10.0, w.decimals);
    auto* box = new QDoubleSpinBox(parent);
    // Decimals come first because the box rounds its range and value to them, and its own default
    // of two would lose thousandths. The range precedes the value, which would otherwise be
    // clamped to the old one.
    box->setDecimals(w.decimals);
    box->setRange(w.minimum / scale, w.maximum / scale);
    // Thousandths are typed; the arrows move by hundredths.
    box->setSingleStep(w.decimals > 2 ? 0.01 : 1 / scale);
    box->setValue(w.standard / scale);
    box->setSuffix(suffix);
    box->setAccessibleName(name);
    return box;
}

QSpinBox* wholeBox(QWidget* parent, const calc::WearSetting& w, const QString& suffix, const QString& name)
{
    auto* box = new QSpinBox(parent);
    box->setRange(w.minimum, w.maximum);
    box->setValue(w.standard);
    box->setSuffix(suffix);
    box->setAccessibleName(name);
    return box;
}

// A box of n decimals holds a double within a hair of its 10^-n units.
std::int32_t scaledOf(const QDoubleSpinBox* box)
{
    // Rounded, not cut off: 0.29 times 100 comes out just under 29 as a double, and a plain cast
    // would give 28.
    return static_cast<std::int32_t>(std::lround(box->value() * std::pow(10.0, box->decimals())));
}

} // namespace

// Builds both ways of entering the wear as two pages in the same place, with one visible at a
// time. The change signals are connected at the end, once the boxes have their defaults and the
// table and chart exist, because refresh() uses them all.
WearView::WearView(QWidget* parent) : ChartedView(tr("&Copy rows"), QStringLiteral("tyre-wear"), parent)
{
    setObjectName(QStringLiteral("TyreWear"));
    byRun_ = new QRadioButton(tr("Wear over the &run"), this);
    byRace_ = new QRadioButton(tr("R&ace length"), this);
    byRun_->setChecked(true);
    auto* ways = new QButtonGroup(this);
    ways->addButton(byRun_);
    ways->addButton(byRace_);

    frontWear_ = settingBox(this, calc::kFrontWear, tr(" mm"), tr("Front tyre wear over the run (mm)"));
    rearWear_ = settingBox(this, calc::kRearWear, tr(" mm"), tr("Rear tyre wear over the run (mm)"));
    steps_ = wholeBox(this, calc::kWearSteps, QString(), tr("Steps"));
    minutes_ = wholeBox(this, calc::kRaceMinutes, tr(" min"), tr("Race length (minutes)"));
    frontPerMinute_ =
        settingBox(this, calc::kFrontWearPerMinute, tr(" mm/min"), tr("Front tyre wear per minute (mm)"));
    rearPerMinute_ = settingBox(this, calc::kRearWearPerMinute, tr(" mm/min"), tr("Rear tyre wear per minute (mm)"));
    for (auto [box, name] : {std::pair<QWidget*, const char*>{byRace_, "byRace"}, {frontWear_, "frontWear"},
                             {rearWear_, "rearWear"}, {steps_, "steps"}, {minutes_, "minutes"},
                             {frontPerMinute_, "frontPerMinute"}, {rearPerMinute_, "rearPerMinute"}})
        box->setObjectName(QLatin1String(name));

    auto* runPage = new QWidget(this);
    auto* runForm = new QHBoxLayout(runPage);
    runForm->setContentsMargins(0, 0, 0, 0);
    runForm->addWidget(labelFor(frontWear_, tr("&Front wear:"), runPage));
    runForm->addWidget(frontWear_);
    runForm->addWidget(labelFor(rearWear_, tr("R&ear wear:"), runPage));
    runForm->addWidget(rearWear_);
    runForm->addWidget(labelFor(steps_, tr("S&teps:"), runPage));
    runForm->addWidget(steps_);
    runForm->addStretch();
    auto* racePage = new QWidget(this);
    auto* raceForm = new QVBoxLayout(racePage);
    raceForm->setContentsMargins(0, 0, 0, 0);
    auto* raceRow = new QHBoxLayout;
    raceRow->addWidget(labelFor(minutes_, tr("&Length:"), racePage));
    raceRow->addWidget(minutes_);
    // The F and E access keys are used on both pages; as only one page is visible, each still
    // leads to one box.
    raceRow->addWidget(labelFor(frontPerMinute_, tr("&Front wear:"), racePage));
    raceRow->addWidget(frontPerMinute_);
    raceRow->addWidget(labelFor(rearPerMinute_, tr("R&ear wear:"), racePage));
    raceRow->addWidget(rearPerMinute_);
    raceRow->addStretch();
    raceForm->addLayout(raceRow);
    auto* how = new QLabel(tr("One step per minute: step n shows the tyres after n minutes, and the wear over the "
                              "run is the race length times the wear per minute."),
                           racePage);
    how->setWordWrap(true);
    raceForm->addWidget(how);
    // byRun_ was checked before the handler that swaps the pages is connected, so the starting
    // page is chosen by hand.
    racePage->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(byRun_);
    top->addWidget(byRace_);
    addUnitAndButtons(top);

    model_ = new SheetModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    // Rows as tight as the other tables': more steps in view above the chart.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Never squeezed below a few steps: the rows are the tab's answer.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             6 * table_->verticalHeader()->defaultSectionSize() + 2 * table_->frameWidth() +
                             table_->horizontalScrollBar()->sizeHint().height());
    table_->setAccessibleName(tr("Results at each step"));
    // The teeth and the wanted drive are the same at every step: the main
    // window shows them, the rows only what the wear moves.
    table_->setAccessibleDescription(tr("The tyres at each step and what they move; the teeth and the wanted drive "
                                        "are the main window's at every step"));
    table_->setTabKeyNavigation(false);
    // Copies the selected rows: nothing selected, nothing to copy. The
    // table's own copy would take the current cell's rounded text.
    table_->installEventFilter(this);
    setCopyEnabled(false);
    const auto followSelection = [this] { setCopyEnabled(table_->selectionModel()->hasSelection()); };
    // Connected after setModel(), which gives the table a new selection model; a connection to the
    // one before it would hear nothing.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, followSelection);
    // A reset clears the selection without a word.
    connect(model_, &QAbstractItemModel::modelReset, this, followSelection);
    fitLabel_ = new QLabel(this);
    fitLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    fitLabel_->setFocusPolicy(Qt::TabFocus);
    // A name of its own, so that a new figure is not heard twice: the status
    // line says it with the rest of the result.
    fitLabel_->setAccessibleName(tr("Front tyre to fit new for the wanted drive at half wear"));
    makeStatusAndChart(QStringLiteral("wearStatus"));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(chartView_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // The chart's size hint alone would leave the table a row or two at the
    // window's first size: half for the table (a run's eleven rows at the
    // default size), half for the chart.
    split->setSizes({1, 1});
    // Dragging the handle stops at the minimum sizes and cannot hide the table or the chart
    // altogether.
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(runPage);
    layout->addWidget(racePage);
    layout->addWidget(fitLabel_);
    layout->addWidget(status_);
    layout->addWidget(split, 1);

    // One button's signal is enough: the two exclude each other, so byRace_ toggles on either
    // change. Listening to both would refresh twice.
    connect(byRace_, &QRadioButton::toggled, this, [this, runPage, racePage](bool race) {
        runPage->setVisible(!race);
        racePage->setVisible(race);
        refresh();
    });
    for (QDoubleSpinBox* box : {frontWear_, rearWear_, frontPerMinute_, rearPerMinute_})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { refresh(); });
    for (QSpinBox* box : {steps_, minutes_})
        connect(box, &QSpinBox::valueChanged, this, [this] { refresh(); });
    // Without a setup this still gives the empty table its columns and the status line its first
    // text.
    refresh();
}

// The copy keys reach the table as a ShortcutOverride first and then as a KeyPress. Accepting the
// first keeps a shortcut with the same keys from taking them; only the second copies, so it
// happens once. Returning true also keeps the table's own copy from running, even when nothing is
// selected.
bool WearView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::KeyPress && table_->selectionModel()->hasSelection())
            copy();
        event->accept();
        return true;
    }
    return ChartedView::eventFilter(watched, event);
}

// Only the boxes of the chosen way count; the other page's values are kept but play no part. Both
// calls take the wear in whole units of each box's last decimal.
calc::WearRequest WearView::request() const
{
    if (byRace_->isChecked())
        return calc::raceWear(minutes_->value(), scaledOf(frontPerMinute_), scaledOf(rearPerMinute_));
    return calc::wearOverRun(scaledOf(frontWear_), scaledOf(rearWear_), steps_->value());
}

const calc::Sheet& WearView::sheet() const
{
    return model_->sheet();
}

void WearView::saveState(QSettings& settings) const
{
    saveUnit(settings);
    kByRace.write(settings, byRace_->isChecked());
    // scaledOf() goes by the box's own decimals, so this key holds tenths only while the setting
    // has one decimal. restoreState() divides by a fixed 10, and by 1000 for the thousandths, so a
    // change of decimals has to be made in both places.
    kFrontWearTenths.write(settings, scaledOf(frontWear_));
    kRearWearTenths.write(settings, scaledOf(rearWear_));
    kSteps.write(settings, steps_->value());
    kMinutes.write(settings, minutes_->value());
    kFrontPerMinuteThousandths.write(settings, scaledOf(frontPerMinute_));
    kRearPerMinuteThousandths.write(settings, scaledOf(rearPerMinute_));
}

// The boxes are not silenced here, so each value that differs runs refresh(), and the view is up
// to date when this returns.
void WearView::restoreState(QSettings& settings)
{
    restoreUnit(settings);
    const auto whole = [&](const ui::SettingKey<int>& key, auto apply) {
        if (const std::optional<int> v = key.stored(settings))
            apply(*v);
    };
    // Out-of-range values are clamped by the boxes, as typing them would be.
    whole(kFrontWearTenths, [&](int v) { frontWear_->setValue(v / 10.0); });
    whole(kRearWearTenths, [&](int v) { rearWear_->setValue(v / 10.0); });
    whole(kSteps, [&](int v) { steps_->setValue(v); });
    whole(kMinutes, [&](int v) { minutes_->setValue(v); });
    // The old keys are read first so that the thousandths win where a file has both: an old 3 sets
    // 0.3, and a stored 275 then makes it 0.275.
    whole(kOldFrontPerMinuteTenths, [&](int v) { frontPerMinute_->setValue(v / 10.0); });
    whole(kOldRearPerMinuteTenths, [&](int v) { rearPerMinute_->setValue(v / 10.0); });
    whole(kFrontPerMinuteThousandths, [&](int v) { frontPerMinute_->setValue(v / 1000.0); });
    whole(kRearPerMinuteThousandths, [&](int v) { rearPerMinute_->setValue(v / 1000.0); });
    // Checks the wanted button rather than unchecking the other: the checked button of an
    // exclusive group cannot be unchecked directly.
    if (const std::optional<bool> byRace = kByRace.stored(settings))
        (*byRace ? byRace_ : byRun_)->setChecked(true);
}

// The selection lists its rows in the order they were selected; sorted, they are copied in the
// order of the steps. The table shows the model directly, so its row numbers are the sheet's.
QString WearView::copyText() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rowsText(model_->sheet(), rows);
}

// Gathers everything in locals and emptied members first, then updates the table, the fit label
// and the status at the end, whichever way the request went. No setup, a refusal and an error thus
// all pass through the same closing steps and leave no rows from an earlier result.
void WearView::refresh()
{
    const calc::SpeedUnit u = unit();
    const calc::WearRequest r = request();
    calc::Sheet sheet;
    // A sheet made from no steps still has its columns, so the headings stay when there are no
    // rows to show.
    sheet.columns = calc::wearSheet({}, u).columns;
    QString said;
    fit_.clear();
    chart_ = {};
    document_.reset();
    // For a race the steps are its minutes, so the same count is worded as time.
    const QString run = byRace_->isChecked()
                            ? (r.steps == 1 ? tr("1 minute") : tr("%1 minutes, one step a minute").arg(r.steps))
                            : (r.steps == 1 ? tr("1 step") : tr("%1 steps").arg(r.steps));
    if (!setup_) {
        said = tr("No setup yet.");
    } else {
        // Two levels of handling: a refusal is an answer, with messages to show and a titled
        // chart, while any other exception, also one from the chart or the figures made after the
        // document, goes to the outer handler.
        try {
            try {
                document_ = report::wearDocument(*setup_, shownName(), r, u);
            } catch (const report::Refused& refused) {
                // The first message brings the "Refused: " in front and later ones a space;
                // sentence() gives each its capital and full stop.
                for (const std::string& message : refused.messages)
                    said += (said.isEmpty() ? tr("Refused: ") : QStringLiteral(" ")) + sentence(message);
                chart_.title = chart::wearTitle(r);
            }
            if (document_) {
                // A copy, because the local sheet is moved into the model below while document_
                // has to keep its own for the export.
                sheet = document_->sheet;
                chart_ = chart::wearChart(calc::wearRun(calc::driveInputs(*setup_), r), r, u);
                fit_ = utf8(document_->extra("front_tyre_to_fit_new")->text);
                // The drive cell of the last row holds the words put in quotes in the status; the
                // other figures are looked up by column name.
                const int drive = sheet.column(calc::resultKey(calc::Result::drive));
                const std::vector<calc::Cell>& last = sheet.rows.back();
                const std::string suffix = "_" + std::string(calc::unitSuffix(u));
                // The last step's figures: every tyre, pulley, gear or
                // engine speed that moves the rows moves one of them.
                said = tr("Front tyre to fit new %1 mm. Rear %2 mm, front %3 mm worn over %4; at the last step "
                          "\"%5\", %6.")
                           .arg(fit_,
                                QString::fromStdString(calc::thousandthsText(r.rearWearThousandths)),
                                QString::fromStdString(calc::thousandthsText(r.frontWearThousandths)), run,
                                utf8(last[static_cast<std::size_t>(drive)].text),
                                figuresText(sheet, sheet.rows.size() - 1,
                                            {"rear_tyre_mm", "front_tyre_mm",
                                             std::string(calc::resultKey(calc::Result::finalratio)),
                                             "first_top_speed" + suffix, "second_top_speed" + suffix}));
                for (const std::string& note : document_->notes)
                    said += tr(" Note: ") + sentence(note);
            }
        } catch (const std::exception& e) {
            // The exception may have come after these were filled, so they are emptied again. Only
            // the rows go, and the table keeps its headings.
            sheet.rows.clear();
            document_.reset();
            fit_.clear();
            said = tr("Cannot work out the wear: %1").arg(sentence(e.what()));
        }
    }
    // Compared before setSheet() replaces the old sheet. Columns are resized only when the number
    // of rows or columns changes, so they hold still while a wear figure is edited: going from 10
    // to 12 steps resizes them, another wear value does not.
    const bool newShape = sheet.rows.size() != model_->sheet().rows.size() ||
                          sheet.columns.size() != model_->sheet().columns.size();
    model_->setSheet(std::move(sheet));
    if (newShape)
        table_->resizeColumnsToContents();
    const QString fitText = fit_.isEmpty() ? tr("Front tyre to fit new for the wanted drive at half wear: none")
                                           : tr("Front tyre to fit new for the wanted drive at half wear: %1 mm").arg(fit_);
    // Left alone while the text is the same, since setting it again would drop a selection made in
    // the label.
    if (fitLabel_->text() != fitText) {
        fitLabel_->setText(fitText);
        fitLabel_->setToolTip(fit_);
        fitLabel_->setAccessibleDescription(fit_);
    }
    // Comes last, when the model, chart_ and document_ all hold the new result.
    showResult(said);
}

} // namespace ui::workbench
