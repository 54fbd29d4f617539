/*
 * Searches for pulley tooth counts that give a wanted drive difference and hands a chosen result
 * back to the main window. The controls hold the choices themselves: each change runs refresh(),
 * which builds a solve request from them, has the report code answer it, and fills document_ and
 * the table from that one answer. apply() goes the other way, turning the chosen row into input
 * changes and emitting them. The main window's recalculation then comes back as a new setup and
 * another refresh(), and applied_ carries the sentence about the step across that round trip into
 * the status text.
 */
#include "solverview.h"

#include "ui/controls/decimalbox.h"
#include "exports.h"
#include "sheetmodel.h"
#include "sheettable.h"
#include "speedunit.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

#include "calc/gearing.h"
#include "calc/solve.h"
#include "report/commands.h"
#include "ui/controls/settingkey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace ui::workbench {

namespace {

// What the view keeps, under its group of the workbench's settings; each
// pulley's choice under its input's name (vary_mid_pulley_rear).
const ui::SettingKey<bool> kVary{"vary_", false};
const ui::SettingKey<QString> kValues{"values_"};
const ui::SettingKey<bool> kFollowWant{"followWant", true}, kKeepGearing{"keepGearing", false};
// These have no fallback: restoreState() reads them through stored(), and a missing key leaves its
// box at the value it has.
const ui::SettingKey<int> kWantHundredths{"wantHundredths"}, kToleranceHundredths{"toleranceHundredths"},
    kLimit{"limit"};

QString hundredths(int v)
{
    return DecimalBox::unitsText(v, 2);
}

} // namespace

// The child widgets exist before the body runs, so the body can name, lay out and connect them in
// any order. The closing refresh() runs without a setup: it sets which controls are enabled and
// returns before the solve.
SolverView::SolverView(QWidget* parent)
    : View(parent)
    , followWant_(new QCheckBox(QStringLiteral("&Follow the main window"), this))
    , keepGearing_(new QCheckBox(QStringLiteral("&Keep the gearing"), this))
    , unit_(new QComboBox(this))
    , want_(new DecimalBox(2, this))
    , tolerance_(new DecimalBox(2, this))
    , limit_(new QSpinBox(this))
    , table_(new SheetTable(QStringLiteral("Pulley combinations"), this))
    , apply_(new QPushButton(QStringLiteral("&Apply"), this))
{
    setObjectName(QStringLiteral("PulleySolver"));
    auto* pulleyBox = new QGroupBox(QStringLiteral("Pulleys to vary (up to four)"), this);
    auto* grid = new QGridLayout(pulleyBox);
    grid->addWidget(new QLabel(QStringLiteral("Teeth to try (empty: all)"), pulleyBox), 0, 1);
    // One validator serves every list edit; the view owns it, not a row.
    QValidator* const lists = listValidator(this);
    for (int i = 0; i < kPulleyCount; ++i) {
        // The pulleys are taken to be the first kPulleyCount entries of calc::kInputs. Another
        // input put before or among them there would change what this view varies.
        const calc::InputInfo& info = calc::kInputs[static_cast<std::size_t>(i)];
        PulleyRow& row = pulleys_[static_cast<std::size_t>(i)];
        row.pulley = info.input;
        row.vary = new QCheckBox(utf8(info.label), pulleyBox);
        row.vary->setObjectName(QStringLiteral("vary_") + utf8(info.name));
        row.values = new QLineEdit(pulleyBox);
        row.values->setObjectName(QStringLiteral("values_") + utf8(info.name));
        row.values->setAccessibleName(utf8(info.label) + QStringLiteral(" teeth to try"));
        row.values->setPlaceholderText(QStringLiteral("all: ") + wholeRange(info.range));
        row.values->setToolTip(QStringLiteral("Empty for the whole range, or a list like 30,32 or a range like 30-40"));
        row.values->setValidator(lists);
        // Matches the unticked box beside it; refresh() keeps the two in step from then on.
        row.values->setEnabled(false);
        // Row 0 holds the heading, so pulley i sits in grid row i + 1.
        grid->addWidget(row.vary, i + 1, 0);
        grid->addWidget(row.values, i + 1, 1);
        connect(row.vary, &QCheckBox::toggled, this, &SolverView::refresh);
        connect(row.values, &QLineEdit::textChanged, this, &SolverView::refresh);
    }

    followWant_->setObjectName(QStringLiteral("followWant"));
    followWant_->setChecked(true);
    followWant_->setToolTip(QStringLiteral("Takes the wanted drive of the main window's Tire Suggestion"));
    want_->setObjectName(QStringLiteral("want"));
    want_->setAccessibleName(QStringLiteral("Wanted drive difference"));
    // The box counts in whole hundredths, the unit of the solve request, so its value() is passed
    // on, saved and restored without scaling.
    describeBox(want_, calc::kSolveWant);
    want_->setSuffix(QStringLiteral(" %"));
    tolerance_->setObjectName(QStringLiteral("tolerance"));
    tolerance_->setAccessibleName(QStringLiteral("Tolerance"));
    describeBox(tolerance_, calc::kSolveTolerance);
    tolerance_->setSuffix(QStringLiteral(" points"));
    limit_->setObjectName(QStringLiteral("limit"));
    limit_->setAccessibleName(QStringLiteral("Rows at most"));
    describeBox(limit_, calc::kSolveLimit);
    keepGearing_->setObjectName(QStringLiteral("keepGearing"));
    keepGearing_->setToolTip(QStringLiteral("Of the combinations within the tolerance, those that change the rear "
                                            "final ratio (and so the top speeds) least come first"));
    fillSpeedUnits(*unit_);
    // Connected only now that the boxes have their ranges, defaults and items. Connected earlier,
    // filling them would run refresh() once for each value set.
    connect(followWant_, &QCheckBox::toggled, this, &SolverView::refresh);
    connect(keepGearing_, &QCheckBox::toggled, this, &SolverView::refresh);
    connect(unit_, &QComboBox::currentIndexChanged, this, &SolverView::refresh);
    // The casts give the list a single element type, which a mix of DecimalBox and QSpinBox
    // pointers would not have.
    for (QSpinBox* box : {static_cast<QSpinBox*>(want_), static_cast<QSpinBox*>(tolerance_), limit_})
        connect(box, &QSpinBox::valueChanged, this, &SolverView::refresh);

    apply_->setObjectName(QStringLiteral("apply"));
    apply_->setToolTip(QStringLiteral("Sets these pulleys in the main window"));
    apply_->setEnabled(false);
    connect(apply_, &QPushButton::clicked, this, &SolverView::apply);
    // Position 0 puts the button ahead of what the table's own row of actions already holds.
    table_->actions()->insertWidget(0, apply_);
    // The document is asked for through a callback, at the time of the export. refresh() replaces
    // and clears document_, and a pointer taken here would be null, as no setup has been solved
    // yet.
    auto* exportButton = new ExportButton(QStringLiteral("pulley-solver"), [this] { return document(); }, {}, this);
    connect(exportButton, &ExportButton::exported, table_->statusLine(), &StatusLine::noteSaved);
    table_->actions()->addWidget(exportButton);
    // A negative row means that none is chosen, the same test apply() makes before it reads the
    // sheet.
    connect(table_, &SheetTable::chosenRowChanged, this, [this] { apply_->setEnabled(table_->chosenRow() >= 0); });

    auto* wanted = new QGridLayout;
    wanted->addWidget(labelFor(want_, QStringLiteral("&Wanted drive:"), this), 0, 0);
    wanted->addWidget(want_, 0, 1);
    wanted->addWidget(followWant_, 0, 2);
    wanted->addWidget(labelFor(tolerance_, QStringLiteral("&Tolerance:"), this), 1, 0);
    wanted->addWidget(tolerance_, 1, 1);
    wanted->addWidget(labelFor(limit_, QStringLiteral("&Rows at most:"), this), 2, 0);
    wanted->addWidget(limit_, 2, 1);
    wanted->addWidget(keepGearing_, 3, 0, 1, 3);
    wanted->addWidget(labelFor(unit_, QStringLiteral("Speed &unit:"), this), 4, 0);
    wanted->addWidget(unit_, 4, 1);
    // Column 3 holds nothing and takes the spare width, so the boxes keep their size beside their
    // labels.
    wanted->setColumnStretch(3, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(pulleyBox);
    top->addLayout(wanted, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(table_, 1);
    refresh();
}

// Works in stages: the enabled states, the followed drive, then the solve. The first stage has to
// work without a setup, because the constructor calls this before one has arrived. Each way out
// after the setup check leaves the table and its status saying the same thing: rows with their
// summary, or no rows with the reason.
void SolverView::refresh()
{
    int chosen = 0;
    for (const PulleyRow& row : pulleys_)
        chosen += row.vary->isChecked() ? 1 : 0;
    // The ticks are counted in full first, since each box's state depends on the total. Once
    // kMaxVaried are ticked the others are locked, while a ticked box stays enabled so that it can
    // be released.
    for (const PulleyRow& row : pulleys_) {
        row.vary->setEnabled(row.vary->isChecked() || chosen < static_cast<int>(calc::kMaxVaried));
        row.values->setEnabled(row.vary->isChecked());
    }
    want_->setEnabled(!followWant_->isChecked());
    // The setup holds whole percent and the box hundredths of it: a stored 3 becomes 300, shown as
    // 3.00 %.
    if (setup_ && followWant_->isChecked()) {
        // Without the block, a changed value would emit valueChanged and call refresh() again from
        // inside itself.
        const QSignalBlocker block(want_);
        want_->setValue((*setup_)[calc::indexOf(calc::Input::reardrive_button)] * 100);
    }
    // Dropped before the early returns, so that document() gives null rather than the answer to
    // earlier choices when no new one is reached.
    document_.reset();
    if (!setup_)
        return;

    calc::SolveRequest r;
    r.wantHundredths = want_->value();
    r.toleranceHundredths = tolerance_->value();
    r.limit = static_cast<std::size_t>(limit_->value());
    r.keepGearing = keepGearing_->isChecked();
    const calc::SpeedUnit unit = this->unit();
    for (const PulleyRow& row : pulleys_) {
        if (!row.vary->isChecked())
            continue;
        const calc::InputInfo& info = calc::inputInfo(row.pulley);
        calc::PulleyChoice choice{row.pulley, {}};
        // An empty result means the list was read and choice.values is filled; an empty edit
        // stands for the pulley's whole range.
        const std::string problem = parseListEdit(*row.values, info.range, choice.values);
        // One list that cannot be read stops the whole request. The rows go too, so that an old
        // answer does not stand beside the message.
        if (!problem.empty()) {
            table_->setSheet({});
            table_->setStatus(QStringLiteral("%1 %2.").arg(utf8(info.label), utf8(problem)));
            return;
        }
        r.vary.push_back(std::move(choice));
    }
    if (r.vary.empty()) {
        table_->setSheet({});
        table_->setStatus(QStringLiteral("Choose up to four pulleys to vary."));
        return;
    }
    // The report code tells of a request it cannot answer by throwing, and the handler below turns
    // that into the status text.
    try {
        report::Document doc = report::solveDocument(*setup_, shownName(), r, unit);
        // The extras and the row count are copied out here because doc is moved into document_ a
        // few lines on.
        const QString combinations = utf8(doc.extra("combinations")->text);
        const QString matches = utf8(doc.extra("matches")->text);
        const auto count = static_cast<qulonglong>(doc.sheet.rows.size());
        const QString aim = QStringLiteral("for %1 % drive difference within %2 points")
                                .arg(hundredths(r.wantHundredths), hundredths(r.toleranceHundredths));
        // From here document_ owns the sheet, and shown below refers into it; it holds until the
        // next refresh() resets the document.
        document_ = std::move(doc);
        table_->setSheet(document_->sheet);
        // The closest row (the command's first, whatever the sorting
        // shown), so that a change to every row is heard even when the
        // counts stay.
        const calc::Sheet& shown = document_->sheet;
        // The column names whose figures go into the status: the varied pulleys in their order on
        // the view, then the drive ratio.
        std::vector<std::string> figures;
        for (const calc::PulleyChoice& p : r.vary)
            figures.emplace_back(calc::inputInfo(p.pulley).name);
        figures.emplace_back("drive_ratio");
        const int drive = shown.column("drive");
        // The gearing the first row brings: its top speeds.
        const std::string suffix = "_" + std::string(calc::unitSuffix(unit));
        // With the gearing kept, matches are ordered by how little they change the rear final
        // ratio, so the first one need not be the closest to the wanted drive and is only called
        // "First". With no match the nearest combinations are listed, and "Closest" is right
        // again.
        const QString best = shown.rows.empty() || drive < 0
                                 ? QString()
                                 : QStringLiteral(" %1: %2, \"%3\", %4.")
                                       .arg(r.keepGearing && matches != QLatin1String("0") ? QStringLiteral("First")
                                                                                           : QStringLiteral("Closest"),
                                            figuresText(shown, 0, figures),
                                            utf8(shown.rows.front()[static_cast<std::size_t>(drive)].text),
                                            figuresText(shown, 0,
                                                        {"first_top_speed" + suffix, "second_top_speed" + suffix}));
        // Only the wording for matches uses this, since without a match the rows are ordered by
        // nearness.
        const QString order = r.keepGearing ? QStringLiteral(", the least change of the rear final ratio first")
                                            : QString();
        // No match: the rows are the nearest combinations.
        if (matches == QLatin1String("0"))
            table_->setStatus(QStringLiteral("No combination lies within the tolerance (%1 tried %2); "
                                             "the %3 nearest are shown.%4%5")
                                  .arg(combinations, aim)
                                  .arg(count)
                                  .arg(best, applied_.isEmpty() ? QString() : QLatin1Char(' ') + applied_));
        else
            table_->setStatus(QStringLiteral("%1 of %2 combinations lie within the tolerance %3; %4 shown%5.%6%7")
                                  .arg(matches, combinations, aim)
                                  .arg(count)
                                  .arg(order, best, applied_.isEmpty() ? QString() : QLatin1Char(' ') + applied_));
    } catch (const std::exception& e) {
        // When solveDocument() throws, document_ is still empty from the reset above, so there is
        // nothing to export either.
        table_->setSheet({});
        table_->setStatus(QStringLiteral("No solution: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

calc::SpeedUnit SolverView::unit() const
{
    return speedUnitOf(*unit_);
}

// Reads everything it needs from the chosen row and builds the whole message first, and only then
// emits the changes. The message has to be ready because the emit itself can bring the refresh
// that shows it.
void SolverView::apply()
{
    const int row = table_->chosenRow();
    if (row < 0)
        return;
    // The chosen row is used as an index into the sheet's own rows.
    const calc::Sheet& sheet = table_->model()->sheet();
    std::vector<InputChange> changes;
    for (const PulleyRow& p : pulleys_) {
        // A pulley that was not varied and has no column gives a negative index; it is left out of
        // the changes and keeps its teeth.
        const int c = sheet.column(calc::inputInfo(p.pulley).name);
        if (c >= 0)
            changes.emplace_back(p.pulley, static_cast<std::int32_t>(
                                               sheet.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)].value));
    }
    // What the row makes of the gearing, said with the result it brings:
    // the rear final ratios and top speeds before and after.
    const auto& cells = sheet.rows[static_cast<std::size_t>(row)];
    // There is a setup whenever a row is chosen: refresh() fills the table only past its setup
    // check, and the setup is not taken away afterwards. These are the inputs before the change.
    const calc::DriveInputs in = calc::driveInputs(*setup_);
    // The sheet was made for this same unit, as a change of the unit box refreshes at once. With
    // another suffix the top speed columns below would not be found.
    const std::string suffix = "_" + std::string(calc::unitSuffix(unit()));
    QStringList changed;
    bool same = true;
    // Each round has the gear's ratio, the prefix of its column names and the ordinal for the
    // message: "first" leads to first_rear_final_ratio and is said as "1st".
    for (const auto [gear, name, speed] : {std::tuple{calc::firstGear(in), "first", "1st"},
                                           std::tuple{calc::secondGear(in), "second", "2nd"}}) {
        const int ratio = sheet.column(std::string(name) + "_rear_final_ratio");
        const int top = sheet.column(std::string(name) + "_top_speed" + suffix);
        const calc::Column& ratioColumn = sheet.columns[static_cast<std::size_t>(ratio)];
        const calc::Column& topColumn = sheet.columns[static_cast<std::size_t>(top)];
        // The present figures are put into cells so that readableText() can format them by the
        // same columns as the row's, and both sides of an arrow read alike.
        const calc::Cell before{{}, calc::rearFinalRatio(in, gear), true, calc::exactRearFinalRatio(in, gear)};
        const double kmh = calc::topSpeedKmh(in, gear, in.enginerpm);
        const calc::Cell beforeTop{{}, calc::speedIn(unit(), kmh), true, calc::exactSpeedIn(unit(), kmh)};
        const calc::Cell& after = cells[static_cast<std::size_t>(ratio)];
        // Compared by the exact values, since two ratios that differ slightly can round to the
        // same text. One gear that differs is enough for the figures to be said.
        same = same && after.exact == before.exact;
        changed << QStringLiteral("%1 gear's rear final ratio %2 \u2192 %3, top speed %4 \u2192 %5 %6")
                       .arg(QLatin1String(speed), readableText(ratioColumn, before), readableText(ratioColumn, after),
                            readableText(topColumn, beforeTop),
                            readableText(topColumn, cells[static_cast<std::size_t>(top)]), utf8(calc::unitName(unit())));
    }
    // With several rows selected only the current one is applied, so the message says which it
    // was.
    const std::size_t selected = table_->selectedRows().size();
    QString said = QStringLiteral("Applied row %1").arg(row + 1);
    if (selected > 1)
        said += QStringLiteral(", the current one of the %1 selected").arg(selected);
    said += same ? QStringLiteral(": the gearing stays.") : QStringLiteral(": ") + changed.join(QStringLiteral("; ")) + '.';
    // Set before the emit, so that a refresh during it already ends its status with this sentence.
    applied_ = said;
    // A copy to compare with, as the emit can replace setup_ through setSetup() before it returns.
    const auto before = setup_;
    // sheet and cells are not used after this: a refresh during the emit gives the model a new
    // sheet.
    emit applyRequested(changes);
    // A recalculation has refreshed the view already; the row that is what
    // the setup has changes nothing, so it is said here.
    if (setup_ == before)
        refresh();
    // Said once: the next refresh, from any control, shows its result without this sentence.
    applied_.clear();
}

void SolverView::saveState(QSettings& settings) const
{
    for (const PulleyRow& row : pulleys_) {
        const QString name = utf8(calc::inputInfo(row.pulley).name);
        // Unticked pulleys are written as well, so a list typed earlier is there again when its
        // box is ticked after a restart.
        kVary.write(settings, row.vary->isChecked(), name);
        kValues.write(settings, row.values->text(), name);
    }
    kFollowWant.write(settings, followWant_->isChecked());
    kKeepGearing.write(settings, keepGearing_->isChecked());
    saveSpeedUnit(settings, *unit_);
    kWantHundredths.write(settings, want_->value());
    kToleranceHundredths.write(settings, tolerance_->value());
    kLimit.write(settings, limit_->value());
    table_->saveState(settings);
}

void SolverView::restoreState(QSettings& settings)
{
    {
        // Holds the controls silent until the end of this inner scope. Each value set would
        // otherwise run refresh() on a half-restored view; the one refresh() after the scope does
        // it once for all.
        std::vector<std::unique_ptr<QSignalBlocker>> blocks;
        for (QObject* o : std::initializer_list<QObject*>{followWant_, keepGearing_, unit_, want_, tolerance_, limit_})
            blocks.push_back(std::make_unique<QSignalBlocker>(o));
        int chosen = 0;
        for (const PulleyRow& row : pulleys_) {
            blocks.push_back(std::make_unique<QSignalBlocker>(row.vary));
            blocks.push_back(std::make_unique<QSignalBlocker>(row.values));
            const QString name = utf8(calc::inputInfo(row.pulley).name);
            // Stored ticks beyond kMaxVaried are dropped in pulley order: with a limit of four and
            // five stored, the first four stay and the fifth is unticked.
            const bool vary = kVary.read(settings, name) && chosen < static_cast<int>(calc::kMaxVaried);
            chosen += vary ? 1 : 0;
            row.vary->setChecked(vary);
            row.values->setText(kValues.read(settings, name));
        }
        followWant_->setChecked(kFollowWant.read(settings));
        keepGearing_->setChecked(kKeepGearing.read(settings));
        restoreSpeedUnit(settings, *unit_);
        // Values out of a box's range are clamped by the box.
        for (auto [box, key] : {std::pair{static_cast<QSpinBox*>(want_), &kWantHundredths},
                                std::pair{static_cast<QSpinBox*>(tolerance_), &kToleranceHundredths},
                                std::pair{limit_, &kLimit}}) {
            if (const std::optional<int> v = key->stored(settings))
                box->setValue(*v);
        }
    }
    table_->restoreState(settings);
    // When the view follows the main window and has a setup, this replaces the restored wanted
    // drive with the setup's.
    refresh();
}

} // namespace ui::workbench
