/*
 * Works out the shift from 1st to 2nd gear afresh when the setup, the shift rpm, the shoes or the
 * engine choice changes, and shows it as figures, status lines and one of two charts. refresh()
 * clears the old result, builds the plain shift without an engine, fills its figures and then
 * calls refreshBest(). That second step adds the best shift and, where it can, replaces sheet_ and
 * document_ with the ones that include the engine. So sheet_ and document_ are shared between the
 * two steps and their order matters. Two pieces of memory outlast a refresh: whether the rpm was
 * chosen by hand, and the 1st gear before its pair last changed.
 */
#include "shiftview.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QComboBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

#include "chart/drivecharts.h"
#include "chart/enginecharts.h"
#include "engine/bestshift.h"
#include "enginechoice.h"
#include "report/commands.h"
#include "ui/controls/figurelabel.h"
#include "ui/controls/settingkey.h"
#include "ui/charts/chartview.h"
#include "sheetmodel.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

namespace ui::workbench {

namespace {

// The same range limits the spin box and decides whether a stored rpm is accepted, so the two
// cannot drift apart.
const calc::Range kShiftRange = calc::inputInfo(calc::Input::enginerpm).range;
// Kept only once chosen by hand: until then the line follows the setup.
const ui::SettingKey<int> kShiftRpm{"shiftRpm"};
// Where the 2nd-gear shoes sit; on the layshaft unless told.
const ui::SettingKey<bool> kShoesOnClutch{"shoesOnClutch", false};

// The best shift's figures: object name, caption and the name a screen
// reader hears (the caption's words where empty), and the document's column
// it shows (the speed's without its unit).
struct BestFigure {
    // Also the key in best_ and captions_, and with "Caption" added the object name of the
    // caption. bestFigure() and refreshBest() look figures up by this text, so a renamed entry
    // must be renamed there too.
    const char* name;
    const char* caption;
    const char* heard;
    // Compared as a prefix of the column's name, so "best_shift_speed_" matches whatever unit ends
    // the name. A new prefix must not also begin another figure's column.
    const char* column;
};
// The order here is the order in the grid, filled three to a row. The five entries leave the sixth
// cell to the "Use best shift" button, so a sixth entry would land on it.
constexpr BestFigure kBestFigures[] = {
    {"bestShiftRpm", "Best shift (rpm)", "", "best_shift_rpm"},
    {"bestShiftSpeed", "Speed there", "", "best_shift_speed_"},
    {"rpmAfterBestShift", "In 2nd (rpm)", "In 2nd after the best shift (rpm)", "rpm_after_best_shift"},
    {"fromBestShift", "Yours from it (rpm)", "Your shift from the best shift (rpm)", "shift_from_best_rpm"},
    {"layshaftRpm", "Layshaft (rpm)", "Layshaft at your shift (rpm)", "layshaft_rpm"},
};

// The charts the view can show, by the choice's data.
const QString kShiftChart = QStringLiteral("shift"), kForceChart = QStringLiteral("force");
// The choice is stored by its data text and not by its position, so reordering the items does not
// change what an old setting means.
const ui::SettingKey<QString> kChart{"chart"};

QString utf8Text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// Builds the widgets with their starting values first, connects this class's signals after that
// and refreshes last. refresh() and refreshBest() use nearly all the widgets made here, so a
// signal that reached them earlier would meet pointers not yet set.
ShiftView::ShiftView(QWidget* parent) : ChartedView(tr("&Copy figures"), QStringLiteral("shift"), parent)
{
    setObjectName(QStringLiteral("Shift"));
    shift_ = new QSpinBox(this);
    shift_->setObjectName(QStringLiteral("shiftRpm"));
    shift_->setRange(kShiftRange.minimum, kShiftRange.maximum);
    shift_->setSingleStep(kShiftRange.step);
    shift_->setStepType(QAbstractSpinBox::DefaultStepType);
    shift_->setSuffix(tr(" rpm"));
    shift_->setAccessibleName(tr("Shift at (rpm)"));
    // Set before valueChanged is connected, so this starting value does not count as chosen by
    // hand.
    shift_->setValue(kShiftRange.minimum);

    auto* choices = new QHBoxLayout;
    choices->addWidget(labelFor(shift_, tr("Shift a&t:"), this));
    choices->addWidget(shift_);
    addUnitAndButtons(choices);

    // Every column but the shift rpm, which the spin box shows: two columns
    // of captioned figures.
    auto* grid = new QGridLayout;
    // Only the number of columns and their first labels are taken from here; refresh() sets the
    // captions again in the unit then chosen. It looks up a caption and a figure for each column
    // after the first, so the column count must be the same for every unit.
    const std::vector<calc::Column> columns = calc::shiftColumns(calc::SpeedUnit::kmh);
    for (std::size_t i = 1; i < columns.size(); ++i) {
        auto* caption = new QLabel(this);
        auto* value = new FigureLabel(QString::fromStdString(columns[i].label), this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for a long figure is reserved at once, so the grid keeps its shape as the digits
        // change.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000000.0000")));
        caption->setBuddy(value);
        // Four figures go down before the next block starts three grid columns to the right:
        // caption, value, gap. Column 6 of the sheet gives 5 % 4 = row 1 and 5 / 4 * 3 = grid
        // column 3, with its value in 4.
        const int row = static_cast<int>(i - 1) % 4, column = static_cast<int>(i - 1) / 4 * 3;
        grid->addWidget(caption, row, column);
        grid->addWidget(value, row, column + 1);
        // The key is the column's index as text. captions_ also holds the best shift's captions
        // under their names, and a number cannot clash with one of those.
        figures_[std::to_string(i)] = value;
        captions_[std::to_string(i)] = caption;
    }
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(5, 1);

    makeStatusAndChart(QStringLiteral("shiftStatus"));

    // The best shift, with the engine of the Engine tab.
    auto* best = new QGroupBox(tr("Best shift"), this);
    best->setObjectName(QStringLiteral("bestShift"));
    auto* bestGrid = new QGridLayout;
    int at = 0;
    for (const BestFigure& f : kBestFigures) {
        const QString heard = tr(*f.heard ? f.heard : f.caption);
        auto* value = new FigureLabel(heard, best);
        value->setObjectName(QLatin1String(f.name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-00000.00")));
        auto* caption = new QLabel(tr(f.caption) + QLatin1Char(':'), best);
        caption->setObjectName(QLatin1String(f.name) + QStringLiteral("Caption"));
        caption->setBuddy(value);
        // Three figures to a row, each taking caption, value and gap. The fifth, at = 4, goes to
        // row 1 and grid column 3.
        const int row = at / 3, column = at % 3 * 3;
        bestGrid->addWidget(caption, row, column);
        bestGrid->addWidget(value, row, column + 1);
        best_[QLatin1String(f.name)] = value;
        captions_[f.name] = caption;
        ++at;
    }
    bestGrid->setColumnMinimumWidth(2, 16);
    bestGrid->setColumnMinimumWidth(5, 16);
    bestGrid->setColumnStretch(8, 1);
    useBest_ = new QPushButton(tr("Use &best shift"), best);
    useBest_->setObjectName(QStringLiteral("useBestShift"));
    // Row 1, grid column 6 is the cell after the fifth figure; the button spans the caption and
    // value columns there.
    bestGrid->addWidget(useBest_, 1, 6, 1, 2);
    preload_ = new FigureLabel(tr("Spring preload"), best);
    preload_->setObjectName(QStringLiteral("preload"));
    preload_->setWordWrap(true);
    regear_ = new FigureLabel(tr("After the change of 1st gear"), best);
    regear_->setObjectName(QStringLiteral("regear"));
    regear_->setWordWrap(true);
    regear_->hide();
    onLayshaft_ = new QRadioButton(tr("2nd-gear shoes on the &layshaft"), best);
    onLayshaft_->setObjectName(QStringLiteral("shoesOnLayshaft"));
    onClutch_ = new QRadioButton(tr("on the clutch si&de"), best);
    onClutch_->setObjectName(QStringLiteral("shoesOnClutch"));
    onLayshaft_->setChecked(true);
    auto* shoes = new QButtonGroup(best);
    shoes->addButton(onLayshaft_);
    shoes->addButton(onClutch_);
    assumption_ = new QLabel(best);
    assumption_->setObjectName(QStringLiteral("shoesAssumption"));
    assumption_->setWordWrap(true);
    auto* shoeRow = new QHBoxLayout;
    shoeRow->addWidget(onLayshaft_);
    shoeRow->addWidget(onClutch_);
    shoeRow->addStretch();
    bestStatus_ = new StatusLine(best);
    bestStatus_->setObjectName(QStringLiteral("bestShiftStatus"));
    auto* bestLayout = new QVBoxLayout(best);
    bestLayout->addLayout(bestGrid);
    bestLayout->addWidget(preload_);
    bestLayout->addWidget(regear_);
    bestLayout->addLayout(shoeRow);
    bestLayout->addWidget(assumption_);
    bestLayout->addWidget(bestStatus_);

    // One chart at a time: the window stands beside the main one, too narrow
    // for two charts at a size their texts can be read.
    forceView_ = new charts::ChartView(this);
    forceView_->setObjectName(QStringLiteral("forceChart"));
    chartChoice_ = new QComboBox(this);
    chartChoice_->setObjectName(QStringLiteral("chart"));
    chartChoice_->setAccessibleName(tr("Chart"));
    chartChoice_->addItem(tr("Engine speed through the shift"), kShiftChart);
    chartChoice_->addItem(tr("Wheel force in both gears"), kForceChart);
    charts_ = new QStackedWidget(this);
    // The pages must be added in the order of the combo box's items, because the item's index is
    // passed straight on as the page's index.
    charts_->addWidget(chartView_);
    charts_->addWidget(forceView_);
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(labelFor(chartChoice_, tr("C&hart:"), this));
    chartRow->addWidget(chartChoice_);
    chartRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(grid);
    layout->addWidget(status_);
    layout->addWidget(best);
    layout->addLayout(chartRow);
    layout->addWidget(charts_, 1);

    connect(chartChoice_, &QComboBox::currentIndexChanged, charts_, &QStackedWidget::setCurrentIndex);
    connect(useBest_, &QPushButton::clicked, this, &ShiftView::useBestShift);
    // One button is enough to watch: the two exclude each other, so a switch either way toggles
    // this one once and causes one refresh.
    connect(onLayshaft_, &QRadioButton::toggled, this, [this] { refresh(); });

    // Emitted for a value set by code as well as by hand. Code that must not mark the rpm as
    // chosen has to block the box's signals, as setSetup() does.
    connect(shift_, &QSpinBox::valueChanged, this, [this] {
        shiftChosen_ = true;
        refresh();
    });
    // The captions of the shift's figures are still empty here; this first pass fills them and
    // says that there is no setup.
    refresh();
}

// Takes over a new setup and remembers the 1st gear it replaces, which refreshBest() needs to tell
// where the same spring now shifts.
void ShiftView::setSetup(const calc::StoredInputs& setup)
{
    const calc::Gear first = calc::firstGear(calc::driveInputs(setup));
    // Only a different clutch bell or spur moves the remembered gear on. With spur 60, then 58,
    // then another change that keeps 58, firstBefore_ still holds 60. The first setup has nothing
    // before it, so firstBefore_ stays empty.
    if (firstNow_ && (firstNow_->clutchBell != first.clutchBell || firstNow_->spurGear != first.spurGear))
        firstBefore_ = firstNow_;
    firstNow_ = first;
    setup_ = setup;
    // An rpm chosen by hand survives a new setup; otherwise the box takes the setup's engine
    // speed.
    if (!shiftChosen_) {
        // Unblocked, setValue would run the valueChanged handler, which marks the rpm as chosen,
        // and the box would stop following the setup after the first one.
        const QSignalBlocker block(shift_);
        shift_->setValue(setup[calc::indexOf(calc::Input::enginerpm)]);
    }
    refresh();
}

void ShiftView::saveState(QSettings& settings) const
{
    saveUnit(settings);
    kShoesOnClutch.write(settings, onClutch_->isChecked());
    kChart.write(settings, chartChoice_->currentData().toString());
    // Without a choice by hand the key is removed, not just left unwritten: an rpm stored earlier
    // would otherwise come back as a choice at the next restore.
    if (shiftChosen_)
        kShiftRpm.write(settings, shift_->value());
    else
        kShiftRpm.remove(settings);
}

void ShiftView::restoreState(QSettings& settings)
{
    restoreUnit(settings);
    (kShoesOnClutch.read(settings) ? onClutch_ : onLayshaft_)->setChecked(true);
    // findData gives -1 for a text that no item carries, and then the chart now shown stays.
    if (const int chart = chartChoice_->findData(kChart.read(settings)); chart >= 0)
        chartChoice_->setCurrentIndex(chart);
    const std::optional<int> rpm = kShiftRpm.stored(settings);
    // An rpm out of range is ignored, where the spin box alone would clamp it and show a value
    // nobody chose.
    if (rpm && kShiftRange.contains(*rpm)) {
        shiftChosen_ = true; // as by hand
        shift_->setValue(*rpm);
        // setValue emits nothing when the box already holds this rpm, so the refresh is asked for
        // here as well.
        refresh();
    }
}

// Finds the label through the column's index in the present sheet. Index 0, the shift rpm, has no
// label because the spin box shows it, and columns beyond those built in the constructor give
// nullptr too.
QLabel* ShiftView::figure(const std::string& column) const
{
    const int i = sheet_.column(column);
    const auto it = figures_.find(std::to_string(i));
    return i > 0 && it != figures_.end() ? it->second : nullptr;
}

// Keeps the pointer without taking ownership. Each refresh reads through it, so the choice must
// stay alive until another one or nullptr is set.
void ShiftView::setEngineChoice(EngineChoice* choice)
{
    // Drops the old choice's connections to this view. Otherwise a replaced choice would go on
    // causing refreshes, and setting the same one twice would double them.
    if (engines_)
        disconnect(engines_, nullptr, this, nullptr);
    engines_ = choice;
    if (engines_)
        connect(engines_, &EngineChoice::changed, this, [this] { refresh(); });
    refresh();
}

QLabel* ShiftView::bestFigure(const QString& name) const
{
    const auto it = best_.find(name);
    return it == best_.end() ? nullptr : it->second;
}

QString ShiftView::bestStatus() const
{
    return bestStatus_->text();
}

// Copies the best shift into the box as if chosen by hand. The rpm is read into a local value
// first, because setValue leads to a refresh that resets and recomputes bestRpm_.
void ShiftView::useBestShift()
{
    if (!bestRpm_)
        return;
    // The box holds whole rpm: the best shift rounded once, half away from
    // zero, as it is shown.
    const int rpm = QString::fromStdString(calc::roundedText(*bestRpm_, engine::kRpmDecimals)).toInt();
    // The best shift may lie outside what the box accepts; the nearer limit is taken then, and the
    // note below tells so.
    shift_->setValue(std::clamp(rpm, shift_->minimum(), shift_->maximum()));
    // Needed when the box already held this rpm: no signal comes then, and the shift would still
    // follow the next setup.
    shiftChosen_ = true;
    // Comes after setValue, since the refresh started there puts its own text on the same status
    // line.
    if (shift_->value() != rpm)
        bestStatus_->note(tr("The shift takes %1 to %2 rpm: set to %3 rpm.")
                              .arg(shift_->minimum())
                              .arg(shift_->maximum())
                              .arg(shift_->value()));
}

// Copies from sheet_ as refreshBest() left it, so the engine's columns are included once its
// document was made. A sheet without rows is passed no index, since row 0 does not exist then.
QString ShiftView::copyText() const
{
    return sheet_.rows.empty() ? rowsText(sheet_, {}) : rowsText(sheet_, {0});
}

// Recomputes the whole view from the current inputs. Sheet and document are emptied first, so
// whichever branch ends early leaves no figure from an earlier state. The figures are filled from
// the plain shift before refreshBest() may put a wider sheet in its place.
void ShiftView::refresh()
{
    const calc::SpeedUnit u = unit();
    sheet_ = {};
    sheet_.columns = calc::shiftColumns(u);
    document_.reset();
    QString said;
    if (!setup_) {
        chart_ = {};
        said = tr("No setup yet.");
    } else {
        const std::int32_t shiftRpm = shift_->value();
        const std::string name = shownName();
        try {
            // Made before the document and outside the inner try, so a refused shift still has its
            // chart. Any other failure goes to the outer handler, which replaces the chart.
            chart_ = chart::shiftChart(calc::driveInputs(*setup_), shiftRpm, u, name);
            try {
                document_ = report::shiftDocument(*setup_, name, shiftRpm, u);
            } catch (const report::Refused& refused) {
                // The first message is led in by "Refused: " and the others follow after a space,
                // so several reasons read as one text.
                for (const std::string& message : refused.messages)
                    said += (said.isEmpty() ? tr("Refused: ") : QStringLiteral(" ")) + sentence(message);
            }
            if (document_) {
                sheet_ = document_->sheet;
                // A negative drop is read as the rise it is.
                const calc::Sheet readable = calc::readableSheet(sheet_);
                const std::vector<calc::Cell>& row = readable.rows.front();
                // Gives a column's rounded text by name. The index is used unchecked, so the name
                // must be one of the sheet's columns; the speed's name therefore needs the unit's
                // suffix.
                const auto shown = [&](const std::string& stem) {
                    const int i = readable.column(stem);
                    return readableText(readable.columns[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(i)]);
                };
                const QString speedName = QString::fromUtf8(calc::unitName(u).data());
                const std::string suffix = "_" + std::string(calc::unitSuffix(u));
                const calc::DriveInputs in = calc::driveInputs(*setup_);
                // The wording is picked by the gears' direction and not by the rounded figures:
                // above zero the engine falls, below zero it rises, and at zero it stays and no
                // percentage is given.
                const int direction = calc::shiftDirection(calc::firstGear(in), calc::secondGear(in));
                const QString at = tr("Shift at %1 rpm and %2 %3: ")
                                       .arg(shiftRpm)
                                       .arg(shown("speed_at_shift" + suffix), speedName);
                const QString after = shown("rpm_after_shift"), change = shown("rpm_drop_percent");
                said = at + (direction > 0   ? tr("the engine falls to %1 rpm, a drop of %2 %.").arg(after, change)
                             : direction < 0 ? tr("the engine rises to %1 rpm, a rise of %2 %.").arg(after, change)
                                             : tr("the engine stays at %1 rpm.").arg(after));
                for (const std::string& note : document_->notes)
                    said += tr(" Note: ") + sentence(note);
            }
        } catch (const std::exception& e) {
            // Only the rows go; the columns stay, because the loop below still needs them to write
            // the captions.
            sheet_.rows.clear();
            document_.reset();
            chart_ = {};
            chart_.title = chart::shiftTitle(shiftRpm, name);
            said = tr("Cannot work out the shift: %1").arg(sentence(e.what()));
        }
    }

    const calc::Sheet readable = calc::readableSheet(sheet_);
    for (std::size_t i = 1; i < readable.columns.size(); ++i) {
        const calc::Column& c = readable.columns[i];
        QLabel* caption = captions_.at(std::to_string(i));
        FigureLabel* value = figures_.at(std::to_string(i));
        caption->setText(QString::fromStdString(c.label) + QLatin1Char(':'));
        const QString name = QString::fromStdString(c.label);
        if (value->accessibleName() != name)
            value->setAccessibleName(name);
        const QString full = readable.rows.empty() ? tr("none") : QString::fromStdString(readable.rows.front()[i].text);
        // Without a row a dash is shown and "none" is given as the full text. Otherwise the label
        // gets the rounded text together with the cell's own text.
        value->setFigure(readable.rows.empty() ? QStringLiteral("\u2013") : readableText(c, readable.rows.front()[i]), full);
    }
    showResult(said);
    // Runs last because it may replace sheet_ and document_. shownName() is asked only when there
    // is a setup.
    refreshBest(setup_ ? utf8Text(shownName()) : QString());
}

// Gathers what the report needs besides the engine itself. Without an engine choice, from and file
// keep their defaults.
report::ShiftEngine ShiftView::shiftEngine() const
{
    report::ShiftEngine how;
    if (engines_) {
        how.from = engines_->from();
        how.file = engines_->file();
    }
    how.shoes = onClutch_->isChecked() ? engine::ShoesOn::clutch : engine::ShoesOn::layshaft;
    // Left unset until the 1st-gear pair has changed once, so there is nothing to compare with
    // before that.
    if (firstBefore_ && firstNow_)
        how.regearFrom = firstBefore_;
    return how;
}

// Works out the best shift on top of what refresh() left. Two kinds of failure are kept apart: a
// refusal drops only the part it concerns, while any other exception clears the best shift's
// figures, texts, chart and the document together.
void ShiftView::refreshBest(const QString& name)
{
    const bool onClutch = onClutch_->isChecked();
    const QString assumption =
        onClutch ? tr("The 2nd-gear shoes sit on the clutch side: the spring sets the engine speed of the shift, "
                      "which no change of the 1st-gear pair moves.")
                 : tr("The 2nd-gear shoes sit on the layshaft: the spring sets the layshaft speed of the shift "
                      "(engine rpm \u00d7 1st clutch bell \u00f7 1st spur), so a change of the 1st-gear pair moves "
                      "the engine rpm it shifts at.");
    if (assumption_->text() != assumption)
        assumption_->setText(assumption);

    const calc::SpeedUnit u = unit();
    const QString speedName = QString::fromUtf8(calc::unitName(u).data());
    // Set only when they change: each change is said again by a screen reader.
    const QString speedFigure = tr("Speed there (%1)").arg(speedName);
    if (best_.at(QStringLiteral("bestShiftSpeed"))->accessibleName() != speedFigure) {
        best_.at(QStringLiteral("bestShiftSpeed"))->setAccessibleName(speedFigure);
        captions_.at("bestShiftSpeed")->setText(speedFigure + QLatin1Char(':'));
    }
    // Cleared before any branch, so without a setup or an engine bestRpm_ is empty and the button
    // ends up disabled.
    bestRpm_.reset();
    forceChart_ = {};
    QString said, preload, regear;
    std::map<QString, std::pair<QString, QString>> shown; // shown and full text, by figure
    const engine::Engine* e = engines_ ? engines_->engine() : nullptr;
    if (!setup_) {
        said = tr("No setup yet.");
    } else if (!e) {
        // No engine has two causes: the choice gives a reason, so a table was refused, or nothing
        // is chosen yet. The message tells them apart.
        said = engines_ && !engines_->why().isEmpty() ? tr("No best shift: the engine's table is refused.")
                                                      : tr("No best shift without an engine: choose one in the "
                                                           "Engine tab.");
    } else {
        const std::int32_t shiftRpm = shift_->value();
        try {
            const calc::DriveInputs in = calc::driveInputs(*setup_);
            const report::ShiftEngine how = shiftEngine();
            // Stays empty when the best shift is refused; the force chart below is then made
            // without one.
            std::optional<engine::BestShift> best;
            try {
                // The command's figures and texts, also while the shift itself is refused.
                const report::BestShiftPart part = report::bestShiftPart(*setup_, shiftRpm, u, *e, how);
                best = part.shift;
                bestRpm_ = part.shift.rpm;
                // Columns and cells run in parallel, so one index serves both. A column that
                // matches no figure is passed over.
                for (std::size_t i = 0; i < part.columns.size(); ++i) {
                    const calc::Column& c = part.columns[i];
                    const calc::Cell& cell = part.cells[i];
                    for (const BestFigure& f : kBestFigures)
                        if (c.name.starts_with(f.column)) {
                            // The racer's distance from it, signed as a change.
                            const std::string text = f.column == std::string_view("shift_from_best_rpm")
                                                         ? calc::signedRoundedText(*cell.exact, c.decimals)
                                                         : calc::shownText(c, cell);
                            shown[QLatin1String(f.name)] = {utf8Text(text), utf8Text(cell.text)};
                        }
                }
                // Extras are picked by name and others are ignored. A text that does not come
                // stays empty, which hides its label further down.
                for (const report::Document::Extra& x : part.extras) {
                    if (x.name == "spring")
                        preload = utf8Text(x.cell.text);
                    else if (x.name == "regear")
                        regear = sentence(x.cell.text);
                }
                // The call with four strings fills %1 to %4 in one pass, and the next two fill %5
                // and %6. The loop above must have filled these figures: [] would add a missing
                // one with empty texts, and it would then show blank where a dash belongs.
                said = tr("Best shift at %1 rpm and %2 %3, %4 rpm in 2nd after it; your shift at %5 rpm is %6 rpm "
                          "from it.")
                           .arg(shown[QStringLiteral("bestShiftRpm")].first,
                                shown[QStringLiteral("bestShiftSpeed")].first, speedName,
                                shown[QStringLiteral("rpmAfterBestShift")].first)
                           .arg(shiftRpm)
                           .arg(shown[QStringLiteral("fromBestShift")].first);
                for (const std::string& note : part.notes)
                    said += tr(" Note: ") + sentence(note);
            } catch (const report::Refused& refused) {
                for (const std::string& message : refused.messages)
                    said += (said.isEmpty() ? tr("Refused: ") : QStringLiteral(" ")) + sentence(message);
            }
            // Outside the inner try, so the forces of both gears are drawn even when there is no
            // best shift to give.
            forceChart_ = chart::forceChart(*e, in, u, best, shiftRpm, name.toStdString());
            // The export is the command's document: none where it refuses.
            try {
                // Replaces the plain document and sheet with those that include the engine, which
                // copying then uses.
                document_ = report::shiftDocument(*setup_, shownName(), shiftRpm, u, *e, how);
                sheet_ = document_->sheet;
            } catch (const report::Refused&) {
                // The plain document from refresh() must not stand in for the refused one. sheet_
                // is left alone, so the shift's own figures can still be copied.
                document_.reset();
            }
        } catch (const std::exception& ex) {
            // The failure may come after some figures were gathered; they are dropped so that no
            // partial result stands beside the message.
            bestRpm_.reset();
            shown.clear();
            preload.clear();
            regear.clear();
            forceChart_ = {};
            document_.reset();
            said = tr("Cannot work out the best shift: %1").arg(sentence(ex.what()));
        }
    }
    // Walks the labels and not the results, so a figure that got no value this time loses its old
    // text to the dash.
    for (const auto& [key, figure] : best_) {
        const auto it = shown.find(key);
        if (it == shown.end())
            figure->setFigure(QStringLiteral("\u2013"), tr("none"));
        else
            figure->setFigure(it->second.first, it->second.second);
    }
    preload_->setFigure(preload, preload);
    preload_->setVisible(!preload.isEmpty());
    regear_->setFigure(regear, regear);
    regear_->setVisible(!regear.isEmpty());
    // Compared as rounded text, since the box holds whole rpm: a best shift of 21437.6 counts as
    // reached at 21438. After a clamped setting the two differ and the button stays enabled.
    useBest_->setEnabled(bestRpm_ && calc::roundedText(*bestRpm_, engine::kRpmDecimals) != std::to_string(shift_->value()));
    if (forceChart_.title.empty())
        forceChart_.title = tr("Wheel force: no engine").toStdString();
    forceView_->setChart(forceChart_);
    bestStatus_->say(said);
}

} // namespace ui::workbench
