/*
 * Simulates a run of the current setup with the chosen engine and the car's figures, and shows its
 * times, events, limits, charts, best shift and comparison with a garage setup. Changes to the
 * inputs lead to refresh(), which drops the old results, raises generation_, computes the run on
 * this thread and hands the slow ranking of gear pairs to a worker through startRanking(). The
 * worker posts its progress and result back, and finishRanking() takes the result only if its
 * generation is still the current one. While the view is hidden the ranking is left pending, and
 * showEvent() catches up.
 */
#include "runview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/rational.h"
#include "chart/runcharts.h"
#include "enginechoice.h"
#include "garage/store.h"
#include "report/commands.h"
#include "run/engineadapter.h"
#include "run/request.h"
#include "run/sheets.h"
#include "sheetmodel.h"
#include "sheettable.h"
#include "ui/charts/chartview.h"
#include "ui/controls/decimalbox.h"
#include "ui/controls/figurelabel.h"
#include "ui/controls/settingkey.h"
#include "ui/controls/statusline.h"
#include "viewparts.h"

namespace ui::workbench {

namespace {

// What the view keeps under its group: each parameter by its key, in its
// 10^-decimals units, and the run's request as typed.
const ui::SettingKey<int> kEntryHundredths{"entrySpeedHundredths"}, kStraightHundredths{"straightHundredths"},
    kRankSlot{"rankSlot"};
const ui::SettingKey<QString> kDistances{"distances"}, kTrack{"track"}, kChart{"chart"};

// These serve both as the item data of the chart choice and as the text kept in the settings, so a
// kept choice does not depend on the order of the entries. If a text changes, a value stored
// before is no longer found and restoreState() leaves the chart as it is.
const QString kSpeedChart = QStringLiteral("speed"), kRpmChart = QStringLiteral("rpm");

// The decimal rounding is done by calc on a rational made from the binary value, not by Qt's
// number formatting, so `decimals` means here what it means to calc::roundedText.
QString rounded(calc::ext v, int decimals)
{
    return utf8(calc::roundedText(calc::Rational::ofBinary(v), decimals));
}

// A sheet's cell as the tables show it, by column name.
QString shownCell(const calc::Sheet& sheet, std::size_t row, std::string_view column)
{
    // A name the sheet does not have gives a negative index and so an empty text. The row is not
    // checked: callers must pass one that exists.
    const int c = sheet.column(column);
    if (c < 0)
        return {};
    return readableText(sheet.columns[static_cast<std::size_t>(c)], sheet.rows[row][static_cast<std::size_t>(c)]);
}

// Label with the unit in brackets, or the bare label when there is no unit. It serves as the box's
// accessible name, while the box itself shows the unit as a suffix.
QString parameterName(const run::ParameterInfo& p)
{
    QString name = utf8(p.option.label);
    if (!p.option.unit.empty())
        name += QStringLiteral(" (%1)").arg(utf8(p.option.unit));
    return name;
}

} // namespace

// The connections that call refresh() on a change of the straight, the lists, the ranked gear or
// the compared setup are made at the end, because filling a combo box already emits index changes,
// and refresh() writes to labels and tables that must exist by then. `engines` may be null; the
// view then says that there is no run without an engine.
RunView::RunView(EngineChoice* engines, QWidget* parent)
    : ChartedView(tr("&Copy rows"), QStringLiteral("run"), parent), engines_(engines)
{
    setObjectName(QStringLiteral("Run"));

    // The car: a starting set, then each parameter from its description.
    auto* car = new QGroupBox(tr("The car's physics"), this);
    car->setObjectName(QStringLiteral("physics"));
    preset_ = new QComboBox(car);
    preset_->setObjectName(QStringLiteral("physicsPreset"));
    preset_->setAccessibleName(tr("Starting set"));
    for (const run::PhysicsPreset& p : run::kPhysicsPresets) {
        preset_->addItem(utf8(p.name));
        preset_->setItemData(preset_->count() - 1, utf8(p.description), Qt::ToolTipRole);
    }
    // Comes right after the presets, so its index equals kPhysicsPresets.size(). The code that
    // picks an entry from the boxes' values counts on that, as does choosePreset(); an entry put
    // before it would break both.
    preset_->addItem(tr("Own figures"));
    auto* grid = new QGridLayout(car);
    grid->addWidget(labelFor(preset_, tr("St&arting set:"), car), 0, 0);
    grid->addWidget(preset_, 0, 1);
    for (std::size_t i = 0; i < run::kParameterCount; ++i) {
        const run::ParameterInfo& p = run::kParameters[i];
        auto* box = new DecimalBox(p.option.decimals, car);
        describeBox(box, p.option);
        box->setObjectName(utf8(p.key));
        box->setAccessibleName(parameterName(p));
        // The parameter's help goes in front of the tooltip the box already has, so describeBox()
        // must have run before this.
        box->setToolTip(utf8(p.help) + QLatin1Char(' ') + box->toolTip());
        if (!p.option.unit.empty())
            box->setSuffix(QLatin1Char(' ') + utf8(p.option.unit));
        params_[i] = box;
        auto* caption = new QLabel(utf8(p.option.label) + QLatin1Char(':'), car);
        caption->setBuddy(box);
        // Row 0 holds the starting set, so parameter i sits in row i + 1; the stretch goes to the
        // row after the last parameter and keeps the boxes together at the top.
        grid->addWidget(caption, 1 + static_cast<int>(i), 0);
        grid->addWidget(box, 1 + static_cast<int>(i), 1);
        // setPhysicsValues() writes the boxes one after another; with filling_ set, the
        // half-written sets in between are neither matched to a preset nor simulated.
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (filling_)
                return;
            // Figures of no starting set are the racer's own.
            const run::PhysicsValues v = physicsValues();
            // Starts at the index of "Own figures" and moves to a preset only when the whole array
            // of values is equal. The loop does not stop at a match, so of two presets with the
            // same values the later one would be chosen.
            int chosen = static_cast<int>(run::kPhysicsPresets.size());
            for (std::size_t k = 0; k < run::kPhysicsPresets.size(); ++k)
                if (run::kPhysicsPresets[k].values == v)
                    chosen = static_cast<int>(k);
            const QSignalBlocker block(preset_);
            preset_->setCurrentIndex(chosen);
            refresh();
        });
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1 + static_cast<int>(run::kParameterCount), 1);

    // The straight.
    entry_ = new DecimalBox(run::kEntrySpeed.decimals, this);
    describeBox(entry_, run::kEntrySpeed);
    entry_->setObjectName(QStringLiteral("entrySpeed"));
    straight_ = new DecimalBox(run::kStraightLength.decimals, this);
    describeBox(straight_, run::kStraightLength);
    straight_->setObjectName(QStringLiteral("straight"));
    straight_->setSuffix(QStringLiteral(" m"));
    straight_->setAccessibleName(tr("Straight (m)"));
    distances_ = new QLineEdit(utf8(run::kDefaultDistances), this);
    distances_->setObjectName(QStringLiteral("distances"));
    distances_->setAccessibleName(tr("Distances (m)"));
    distances_->setToolTip(tr("Metres, ascending, apart by commas (by semicolons where the decimal separator is a "
                              "comma)."));
    track_ = new QLineEdit(this);
    track_->setObjectName(QStringLiteral("track"));
    track_->setAccessibleName(tr("Track"));
    track_->setPlaceholderText(tr("30 m from 25 km/h, 12 m from 15 km/h"));
    track_->setToolTip(tr("Straights for the best shift and the ranking, summed; empty: the straight from the entry "
                          "speed."));
    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(entry_, tr("&Entry speed:"), this));
    top->addWidget(entry_);
    addUnitAndButtons(top);
    // One copy: the table's, of the rows chosen, as every table copies.
    setCopyEnabled(false);
    // Must follow addUnitAndButtons(), or a button added there would not be found. The search
    // takes direct children only, so a button of the same name deeper inside another widget stays
    // visible.
    for (QPushButton* b : findChildren<QPushButton*>(QStringLiteral("copy"), Qt::FindDirectChildrenOnly))
        b->hide();
    auto* request = new QGridLayout;
    request->addWidget(labelFor(straight_, tr("St&raight:"), this), 0, 0);
    auto* straightRow = new QHBoxLayout;
    straightRow->addWidget(straight_);
    straightRow->addWidget(labelFor(distances_, tr("&Distances:"), this));
    straightRow->addWidget(distances_, 1);
    request->addLayout(straightRow, 0, 1);
    request->addWidget(labelFor(track_, tr("Trac&k:"), this), 1, 0);
    request->addWidget(track_, 1, 1);
    compare_ = new QComboBox(this);
    compare_->setObjectName(QStringLiteral("compareWith"));
    compare_->setAccessibleName(tr("Compare with"));
    compare_->addItem(tr("No other setup"));
    compare_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    compare_->setMinimumContentsLength(20);
    request->addWidget(labelFor(compare_, tr("Compare &with:"), this), 2, 0);
    request->addWidget(compare_, 2, 1);
    request->setColumnStretch(1, 1);

    makeStatusAndChart(QStringLiteral("runStatus"));
    status_->setWordWrap(true);
    events_ = new FigureLabel(tr("What happened"), this);
    events_->setObjectName(QStringLiteral("events"));
    events_->setWordWrap(true);
    limits_ = new FigureLabel(tr("What limited the car"), this);
    limits_->setObjectName(QStringLiteral("limits"));
    limits_->setWordWrap(true);
    bestText_ = new FigureLabel(tr("Best shift for the straight"), this);
    bestText_->setObjectName(QStringLiteral("bestShift"));
    bestText_->setWordWrap(true);
    compareText_ = new FigureLabel(tr("Against the other setup"), this);
    compareText_->setObjectName(QStringLiteral("comparison"));
    compareText_->setWordWrap(true);

    arrivalTable_ = new SheetTable(tr("Time to distance"), this);
    arrivalTable_->setObjectName(QStringLiteral("arrivals"));
    arrivalTable_->statusLine()->hide();

    // The ranking of one gear's pairs.
    rankSlot_ = new QComboBox(this);
    rankSlot_->setObjectName(QStringLiteral("rankSlot"));
    rankSlot_->setAccessibleName(tr("Rank the pairs of"));
    // The item data, 1 or 2, is what startRanking() reads and what the settings keep, so the
    // entries' texts and order can change without harm.
    rankSlot_->addItem(tr("1st gear"), 1);
    rankSlot_->addItem(tr("2nd gear"), 2);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("rankProgress"));
    progress_->setAccessibleName(tr("Ranking"));
    progress_->setTextVisible(true);
    progress_->setFormat(tr("%v of %m pairs"));
    rankStatus_ = new StatusLine(this);
    rankStatus_->setObjectName(QStringLiteral("rankStatus"));
    rankingTable_ = new SheetTable(tr("Pairs ranked"), this);
    rankingTable_->setObjectName(QStringLiteral("ranking"));
    rankingTable_->statusLine()->hide();
    auto* rankBox = new QWidget(this);
    auto* rankLayout = new QVBoxLayout(rankBox);
    rankLayout->setContentsMargins(0, 0, 0, 0);
    auto* rankRow = new QHBoxLayout;
    rankRow->addWidget(labelFor(rankSlot_, tr("Rank the pairs &of:"), rankBox));
    rankRow->addWidget(rankSlot_);
    rankRow->addWidget(progress_, 1);
    rankLayout->addLayout(rankRow);
    rankLayout->addWidget(rankStatus_);
    rankLayout->addWidget(rankingTable_, 1);

    rpmView_ = new charts::ChartView(this);
    rpmView_->setObjectName(QStringLiteral("rpmChart"));
    chartView_->setObjectName(QStringLiteral("speedChart"));
    chartChoice_ = new QComboBox(this);
    chartChoice_->setObjectName(QStringLiteral("chart"));
    chartChoice_->setAccessibleName(tr("Chart"));
    chartChoice_->addItem(tr("Speed against distance"), kSpeedChart);
    chartChoice_->addItem(tr("Engine speed against time"), kRpmChart);
    charts_ = new QStackedWidget(this);
    // The pages must stand in the same order as the entries of chartChoice_: its index goes
    // straight to the stack, 0 for the speed chart and 1 for the engine speed.
    charts_->addWidget(chartView_);
    charts_->addWidget(rpmView_);
    auto* chartBox = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(labelFor(chartChoice_, tr("C&hart:"), chartBox));
    chartRow->addWidget(chartChoice_);
    chartRow->addStretch();
    chartLayout->addLayout(chartRow);
    chartLayout->addWidget(charts_, 1);

    // Three pages: the window stands beside the main one, too narrow for
    // the run, the car and the ranking side by side.
    auto* runPage = new QSplitter(Qt::Vertical, this);
    runPage->addWidget(arrivalTable_);
    runPage->addWidget(chartBox);
    runPage->setChildrenCollapsible(false);
    // QSplitter shares out its space in proportion to these sizes, so two equal numbers, however
    // small, give the table and the chart a half each.
    runPage->setSizes({1, 1});
    auto* bestPage = new QWidget(this);
    auto* bestLayout = new QVBoxLayout(bestPage);
    bestLayout->addWidget(bestText_);
    bestLayout->addWidget(rankBox, 1);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("runPages"));
    pages_->addTab(runPage, tr("Time to distance"));
    pages_->addTab(bestPage, tr("Best shift and pairs"));
    pages_->addTab(car, tr("Car"));

    // Long sentences wrap to the window's width rather than widen it.
    for (QLabel* l : std::initializer_list<QLabel*>{status_, events_, limits_, bestText_, compareText_, rankStatus_}) {
        l->setWordWrap(true);
        // An explicit minimum takes the place of the label's own minimum size hint, which the
        // layout would otherwise respect when the window is made narrow.
        l->setMinimumWidth(1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(request);
    layout->addWidget(status_);
    layout->addWidget(events_);
    layout->addWidget(limits_);
    layout->addWidget(compareText_);
    layout->addWidget(pages_, 1);

    // `activated` comes only from the user's choice, unlike currentIndexChanged, so setting the
    // index in code to match the boxes does not write the preset back into them.
    connect(preset_, &QComboBox::activated, this, &RunView::choosePreset);
    for (DecimalBox* box : {entry_, straight_})
        connect(box, &QSpinBox::valueChanged, this, [this] { refresh(); });
    for (QLineEdit* edit : {distances_, track_})
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(rankSlot_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(compare_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(chartChoice_, &QComboBox::currentIndexChanged, charts_, &QStackedWidget::setCurrentIndex);
    if (engines_)
        connect(engines_, &EngineChoice::changed, this, [this] { refresh(); });
    refresh();
}

RunView::~RunView()
{
    // The threads post to this view: none may outlive it.
    if (cancel_)
        *cancel_ = true;
    // Takes in the workers cancelled earlier, which may still be winding down, and not just the
    // latest: stopRanking() set their flags when they were replaced. The workers' posts to this
    // view are queued, so they do not need this thread's event loop in order to end.
    for (QThread* t : findChildren<QThread*>()) {
        t->wait();
    }
}

// The boxes' whole numbers, each in its parameter's 10^-decimals units and in the order of
// run::kParameters. A parameter with 2 decimals that shows 1.25 gives 125.
run::PhysicsValues RunView::physicsValues() const
{
    run::PhysicsValues v{};
    for (std::size_t i = 0; i < run::kParameterCount; ++i)
        v[i] = params_[i]->value();
    return v;
}

// Fills the boxes as one change: their handlers stay quiet through filling_, the starting set is
// matched once at the end, and a single refresh() follows. That refresh runs even if no value
// differs from before.
void RunView::setPhysicsValues(const run::PhysicsValues& values)
{
    filling_ = true;
    for (std::size_t i = 0; i < run::kParameterCount; ++i)
        params_[i]->setValue(values[i]);
    filling_ = false;
    // Compares what the boxes now hold and not `values`, since a box may have clamped a figure to
    // its range; the set shown then agrees with the figures the run will use.
    int chosen = static_cast<int>(run::kPhysicsPresets.size());
    for (std::size_t k = 0; k < run::kPhysicsPresets.size(); ++k)
        if (run::kPhysicsPresets[k].values == physicsValues())
            chosen = static_cast<int>(k);
    {
        const QSignalBlocker block(preset_);
        preset_->setCurrentIndex(chosen);
    }
    refresh();
}

// "Own figures" has the index just past the last preset, so choosing it fails the range test and
// leaves the boxes as they are.
void RunView::choosePreset(int index)
{
    if (index >= 0 && index < static_cast<int>(run::kPhysicsPresets.size()))
        setPhysicsValues(run::kPhysicsPresets[static_cast<std::size_t>(index)].values);
}

// The view keeps no sheet of its own for the arrivals: the table's model holds it, and each
// refresh() replaces it. Don't keep the reference across one.
const calc::Sheet& RunView::arrivals() const
{
    return arrivalTable_->model()->sheet();
}

// Numbers go out as the boxes' whole units and the two lists as typed, even if they cannot be
// parsed at the moment. The setup compared with is not kept.
void RunView::saveState(QSettings& settings) const
{
    saveUnit(settings);
    arrivalTable_->saveState(settings);
    const run::PhysicsValues v = physicsValues();
    for (std::size_t i = 0; i < run::kParameterCount; ++i)
        settings.setValue(utf8(run::kParameters[i].key), v[i]);
    kEntryHundredths.write(settings, entry_->value());
    kStraightHundredths.write(settings, straight_->value());
    kDistances.write(settings, distances_->text());
    kTrack.write(settings, track_->text());
    kRankSlot.write(settings, rankSlot_->currentData().toInt());
    kChart.write(settings, chartChoice_->currentData().toString());
}

// Setting the controls can already cause a refresh for each change, and a ranking begun by one is
// cancelled by the next. The physics go in last because setPhysicsValues() ends with a refresh in
// any case, so what is shown matches the fully restored state.
void RunView::restoreState(QSettings& settings)
{
    restoreUnit(settings);
    arrivalTable_->restoreState(settings);
    run::PhysicsValues v = physicsValues();
    for (std::size_t i = 0; i < run::kParameterCount; ++i) {
        bool ok = false;
        const int stored = settings.value(utf8(run::kParameters[i].key)).toInt(&ok);
        const calc::RequestOption& o = run::kParameters[i].option;
        // Unlike the boxes below, a physics figure that is missing, not a number or outside its
        // limits is not clamped: the value the box had is kept.
        if (ok && stored >= o.minimum && stored <= o.maximum)
            v[i] = stored;
    }
    // Out-of-range values are clamped by the boxes, as typing them would be.
    if (const std::optional<int> e = kEntryHundredths.stored(settings))
        entry_->setValue(*e);
    if (const std::optional<int> s = kStraightHundredths.stored(settings))
        straight_->setValue(*s);
    if (const std::optional<QString> d = kDistances.stored(settings))
        distances_->setText(*d);
    if (const std::optional<QString> t = kTrack.stored(settings))
        track_->setText(*t);
    if (const std::optional<int> slot = kRankSlot.stored(settings); slot && rankSlot_->findData(*slot) >= 0)
        rankSlot_->setCurrentIndex(rankSlot_->findData(*slot));
    // A text that matches no entry gives -1, and the chart chosen now stays.
    if (const int chart = chartChoice_->findData(kChart.read(settings)); chart >= 0)
        chartChoice_->setCurrentIndex(chart);
    setPhysicsValues(v);
}

// Copies the whole arrival sheet in its own row order, whatever is selected in the table:
// rowsText() wants row numbers, so they are listed from 0 up.
QString RunView::copyText() const
{
    return rowsText(arrivals(), [&] {
        std::vector<int> all;
        for (int i = 0; i < static_cast<int>(arrivals().rows.size()); ++i)
            all.push_back(i);
        return all;
    }());
}

// Lists the saved revisions of the garage's setups again and keeps the chosen one if it is still
// there. Signals are blocked because emptying and filling the box would otherwise cause a refresh
// with the choice half made; one refresh() at the end does for the whole change. Entry 0, "No
// other setup", is left in place throughout.
void RunView::reloadCompareChoices()
{
    const QSignalBlocker block(compare_);
    const QVariant chosen = compare_->currentData();
    while (compare_->count() > 1)
        compare_->removeItem(1);
    QString why;
    // The garage is opened at the first call and kept for later ones and for otherSetup(). If
    // reading fails part of the way, the entries added so far stay, and the reason goes into the
    // tooltip.
    try {
        if (!garage_)
            garage_ = std::make_unique<::garage::Garage>(::garage::Garage::defaultPath());
        for (const ::garage::Summary& s : garage_->list()) {
            for (const ::garage::Revision& r : garage_->history(s.id)) {
                if (r.change != ::garage::Change::saved)
                    continue;
                // The entry's data is the pair of setup id and revision number, in that order;
                // otherSetup() takes it apart by position.
                compare_->addItem(utf8(::garage::setupDescription(s.name, r.number)),
                                  QVariantList{QVariant::fromValue<qlonglong>(s.id), r.number});
            }
        }
    } catch (const std::exception& e) {
        why = tr("The garage cannot be read: %1").arg(sentence(e.what()));
    }
    // The former choice is looked up by its data, not its index, since new revisions may have
    // moved it. If it is not in the list now, the choice falls back to "No other setup".
    const int again = compare_->findData(chosen);
    compare_->setCurrentIndex(again >= 0 ? again : 0);
    if (!why.isEmpty())
        compare_->setToolTip(why);
    refresh();
}

// An empty result has two meanings, told apart by `why`: with no setup chosen it stays untouched,
// and after a failed load it holds the sentence to show. Otherwise the pair is the setup's inputs
// and the description that names it in the texts and charts.
std::optional<std::pair<calc::StoredInputs, std::string>> RunView::otherSetup(QString& why)
{
    // "No other setup" carries no data, so its list is empty and fails the size test, which also
    // guards the two accesses by index below.
    const QVariantList key = compare_->currentData().toList();
    if (key.size() != 2 || !garage_)
        return std::nullopt;
    try {
        const ::garage::Revision r = garage_->load(key[0].toLongLong(), key[1].toInt());
        return std::pair{r.setup.inputs, ::garage::setupDescription(r.setup.name, r.number)};
    } catch (const std::exception& e) {
        why = tr("Cannot load the other setup: %1").arg(sentence(e.what()));
        return std::nullopt;
    }
}

// Builds both charts from the given runs, or charts with only a title when there are none. The
// pointers must be valid during the call. The engine speed chart goes to its view here, while
// chart_ is just filled, so refresh() calls this before showResult(). It may throw, and refresh()
// catches that.
void RunView::showCharts(const std::vector<std::pair<std::string, const run::RunResult*>>& runs)
{
    std::vector<chart::RunLine> lines;
    for (const auto& [name, r] : runs)
        lines.push_back({name, r});
    if (lines.empty()) {
        chart_ = {};
        rpmChart_ = {};
        chart_.title = tr("Speed against distance: no run").toStdString();
        rpmChart_.title = tr("Engine speed against time: no run").toStdString();
    } else {
        chart_ = chart::speedChart(lines, unit());
        rpmChart_ = chart::rpmChart(lines);
    }
    rpmView_->setChart(rpmChart_);
}

// Works everything out anew from the setup, the engine and the controls. Texts and sheets are
// gathered in locals first and put into the widgets at the end, so that the paths without a setup,
// without an engine, with a failure and with a run share the same output code, and a text left
// empty hides its label.
void RunView::refresh()
{
    // Raised before anything else, so that whatever an earlier worker has posted or will still
    // post carries an old number and is ignored.
    ++generation_;
    stopRanking();
    rankPending_ = false;
    progress_->hide();
    const calc::SpeedUnit u = unit();
    const QString speedName = utf8(calc::unitName(u));
    entry_->setSuffix(QLatin1Char(' ') + speedName);
    entry_->setAccessibleName(tr("Entry speed (%1)").arg(speedName));
    result_.reset();
    best_.reset();
    comparison_.reset();
    ranking_.reset();
    document_.reset();
    // The sheets of no run: they are what the tables show unless a run below replaces them.
    calc::Sheet sheet = run::arrivalSheet({}, u);
    calc::Sheet ranked = run::rankingSheet({});
    QString said, events, limits, best, compared, rankSaid;
    // Holds plain pointers into result_ and comparison_, so it has to be emptied whenever those
    // are reset, as the catch below does, and it must not outlive this call.
    std::vector<std::pair<std::string, const run::RunResult*>> runs;
    const engine::Engine* e = engines_ ? engines_->engine() : nullptr;
    // With no setup or no engine nothing is simulated and the results stay empty. A refused engine
    // table, known by the reason EngineChoice gives, is worded differently from no engine chosen.
    if (!setup_) {
        said = tr("No setup yet.");
    } else if (!e) {
        said = engines_ && !engines_->why().isEmpty() ? tr("No run: the engine's table is refused.")
                                                      : tr("No run without an engine: choose one in the Engine tab.");
    } else {
        const std::string name = shownName();
        try {
            const calc::DriveInputs in = calc::driveInputs(*setup_);
            const run::CarPhysics physics = run::carPhysics(physicsValues());
            const std::string separator = QLocale().decimalPoint().toStdString();
            std::vector<calc::ext> distances;
            // The two parsers return an empty text on success and otherwise the complaint.
            // Throwing it sends bad input down the same path as a failed simulation: the catch
            // clears the results and shows the sentence.
            if (const std::string wrong = run::parseDistances(distances_->text().toStdString(), separator, distances);
                !wrong.empty())
                throw std::invalid_argument(wrong);
            // The box holds hundredths of the unit now shown, so 2500 stands for 25 of that unit;
            // the simulation works in metres per second.
            const calc::ext entryMs = run::msOfSpeed(entry_->value(), u);
            run::Track track;
            // An empty track means the single straight from the entry speed. The box counts in
            // hundredths of a metre, so 3000 becomes a track of one straight 30 m long.
            if (track_->text().trimmed().isEmpty())
                track = {{calc::ext(straight_->value()) / 100, entryMs}};
            else if (const std::string wrong =
                         run::parseTrack(track_->text().toStdString(), separator, u, entryMs, track);
                     !wrong.empty())
                throw std::invalid_argument(wrong);
            const std::int32_t shiftRpm = (*setup_)[calc::indexOf(calc::Input::enginerpm)];
            // The shift point enters the simulation as a layshaft speed, derived from the engine
            // speed through the first gear. The engine speed itself is kept for the sentences
            // below.
            const run::RunSetup setup{physics, run::torqueCurveOf(*e), run::drivetrainOf(in),
                                      run::layshaftRpm(calc::firstGear(in), shiftRpm)};
            // The same request also goes to compareRuns(), so both setups are run from the same
            // entry speed, over the same distances and with the same trace interval for the
            // charts.
            run::RunRequest request;
            request.entrySpeedMs = entryMs;
            request.distancesM = distances;
            request.trace = true;
            request.traceIntervalS = run::kChartIntervalS;
            result_ = run::simulate(setup, request);
            sheet = run::arrivalSheet(*result_, u);
            runs.push_back({name, &*result_});

            report::Document doc;
            doc.command = "run";
            doc.title = "Run of " + name + " with " + e->name() + " from " +
                        rounded(calc::ext(entry_->value()) / 100, 2).toStdString() + " " +
                        std::string(calc::unitName(u));
            doc.setup = *setup_;
            doc.sheet = sheet;
            document_ = std::move(doc);

            // The last arrival speaks for the whole run, and the time and speed in the sentence
            // come from the last row of the sheet, so the rows must follow the order of the
            // arrivals. If that distance was not reached, the sentence says just that.
            const run::Arrival& end = result_->arrivals.back();
            said = end.reached
                       ? tr("%1 from %2 %3 with %4 at a shift of %5 rpm: %6 s to %7, at %8 %3.")
                             .arg(utf8(name), rounded(calc::ext(entry_->value()) / 100, 2), speedName, utf8(e->name()))
                             .arg(shiftRpm)
                             .arg(shownCell(sheet, sheet.rows.size() - 1, "time_s"), utf8(run::distanceText(end.distanceM)),
                                  shownCell(sheet, sheet.rows.size() - 1, calc::speedName("speed", u)))
                       : tr("%1 does not get to %2.").arg(utf8(name), utf8(run::distanceText(end.distanceM)));

            // What happened when, without the torque table's breakpoints.
            const calc::Sheet ev = run::eventSheet(*result_, u);
            // The event sheet's rows run parallel to result_->events: the kind to skip is read
            // from the event and the texts from the row of the same number.
            for (std::size_t i = 0; i < ev.rows.size(); ++i) {
                if (result_->events[i].kind == run::EventKind::breakpoint)
                    continue;
                events += (events.isEmpty() ? QString() : QStringLiteral("; ")) +
                          tr("%1 at %2 s, %3 m, %4 rpm")
                              .arg(utf8(ev.rows[i][0].text), shownCell(ev, i, "time_s"), shownCell(ev, i, "distance_m"),
                                   shownCell(ev, i, "engine_rpm"));
            }
            if (!result_->first(run::EventKind::shiftStarted))
                events += (events.isEmpty() ? QString() : QStringLiteral("; ")) +
                          tr("no shift before %1").arg(utf8(run::distanceText(end.distanceM)));
            events = tr("Events: %1.").arg(events.isEmpty() ? tr("none") : events);
            const calc::Sheet lim = run::limitSheet(*result_);
            for (std::size_t i = 0; i < lim.rows.size(); ++i)
                limits += (limits.isEmpty() ? QString() : QStringLiteral("; ")) +
                          tr("%1 from %2 to %3 m (%4 to %5 s)")
                              .arg(utf8(lim.rows[i][0].text), shownCell(lim, i, "from_m"), shownCell(lim, i, "to_m"),
                                   shownCell(lim, i, "from_s"), shownCell(lim, i, "to_s"));
            limits = tr("Limited by: %1.").arg(limits.isEmpty() ? tr("nothing") : limits);

            // The best shift for the straight or track.
            try {
                // Has a try of its own, so that a search that fails costs only this sentence and
                // the run stays on show. Where the engine and gears have no crossing speed, 0 is
                // passed on.
                best_ = run::fastestShift(setup, calc::firstGear(in), track, run::crossingRpm(*e, in).value_or(0));
                // The setup's own shift over the same track, to set beside the best one; if it has
                // no time, the bracket with "yours" is left out.
                const std::optional<calc::ext> yours = run::trackTime(setup, track);
                const QString where =
                    track.size() == 1
                        ? tr("%1 from %2 %3").arg(utf8(run::distanceText(track.front().lengthM)),
                                                  rounded(calc::speedIn(u, run::kmhOfMs(track.front().entrySpeedMs)),
                                                          calc::kSpeedDecimals),
                                                  speedName)
                        : tr("%1 straights").arg(track.size());
                best = tr("Best shift for %1: %2 rpm, %3 s").arg(where, rounded(best_->rpm, calc::kRpmDecimals),
                                                               rounded(best_->timeS, run::kTimeDecimals));
                if (yours)
                    best += tr(" (yours at %1 rpm: %2 s)").arg(shiftRpm).arg(rounded(*yours, run::kTimeDecimals));
                // An open end of the window gets a note, since the search's own bound sets it
                // there: a window open below reads "from N (the lowest searched) to M rpm".
                best += tr("; within %1 s of it from %2%3 to %4%5 rpm.")
                            .arg(rounded(run::kShiftWindowS, run::kTimeDecimals),
                                 rounded(best_->windowLowRpm, calc::kRpmDecimals),
                                 best_->windowOpenLow ? tr(" (the lowest searched)") : QString(),
                                 rounded(best_->windowHighRpm, calc::kRpmDecimals),
                                 best_->windowOpenHigh ? tr(" (the rev limit)") : QString());
            } catch (const std::exception& ex) {
                best = tr("No best shift: %1").arg(sentence(ex.what()));
            }

            // The other setup, with the same engine and car.
            QString why;
            // The other setup gets the same car and engine and brings its own drivetrain and shift
            // point, so the gains come from the setups alone. A failure here is told in its own
            // label and leaves the first run standing.
            if (const auto other = otherSetup(why)) {
                try {
                    const calc::DriveInputs inB = calc::driveInputs(other->first);
                    const std::int32_t shiftB = other->first[calc::indexOf(calc::Input::enginerpm)];
                    const run::RunSetup b{physics, setup.engine, run::drivetrainOf(inB),
                                          run::layshaftRpm(calc::firstGear(inB), shiftB)};
                    comparison_ = run::compareRuns(setup, b, request);
                    for (const run::Gain& g : comparison_->gains)
                        compared += (compared.isEmpty() ? QString() : QStringLiteral("; ")) +
                                    utf8(run::gainSentence(g, name, other->second));
                    compared += QLatin1Char('.');
                    runs.push_back({other->second, &comparison_->b});
                } catch (const std::exception& ex) {
                    compared = tr("Cannot compare: %1").arg(sentence(ex.what()));
                }
            } else {
                // Empty when no setup is chosen, which hides the label; otherwise the reason the
                // load failed.
                compared = why;
            }

            // The pairs ranked, off this thread, while the tab is shown:
            // a hidden tab ranks once it is shown again.
            rankPending_ = !isVisible();
            // The first refresh, from the constructor, always ends up here, since the view is not
            // yet shown. showEvent() sees rankPending_ and refreshes again.
            if (rankPending_)
                rankSaid = tr("The pairs are ranked once this tab is shown.");
            else
                rankSaid = startRanking(in, physics, *e, track);
        } catch (const std::exception& ex) {
            // The failure may come after some results were already set, for example with document_
            // filled and the event texts unfinished. All of it is dropped, so that no part of a
            // failed run stays beside the message.
            rankPending_ = false;
            stopRanking();
            progress_->hide();
            result_.reset();
            best_.reset();
            comparison_.reset();
            document_.reset();
            sheet = run::arrivalSheet({}, u);
            runs.clear();
            events.clear();
            limits.clear();
            best.clear();
            compared.clear();
            said = tr("Cannot run: %1").arg(sentence(ex.what()));
        }
    }
    arrivalTable_->setSheet(std::move(sheet));
    if (ranking_ == std::nullopt)
        rankingTable_->setSheet(std::move(ranked));
    events_->setFigure(events, events);
    events_->setVisible(!events.isEmpty());
    limits_->setFigure(limits, limits);
    limits_->setVisible(!limits.isEmpty());
    bestText_->setFigure(best, best);
    bestText_->setVisible(!best.isEmpty());
    compareText_->setFigure(compared, compared);
    compareText_->setVisible(!compared.isEmpty());
    rankStatus_->say(rankSaid);
    // A chart that cannot be drawn does not undo the run: the tables and sentences stay, both
    // charts are emptied, and the reason is added to the status text. That is why the status is
    // shown last.
    try {
        showCharts(runs);
    } catch (const std::exception& ex) {
        chart_ = {};
        rpmChart_ = {};
        rpmView_->setChart(rpmChart_);
        said += QLatin1Char(' ') + tr("Cannot draw the run: %1").arg(sentence(ex.what()));
    }
    showResult(said);
}

// Starts a worker for the current generation and returns at once with the sentence to show
// meanwhile. refresh() has stopped the worker before it by then. Everything the worker computes
// with is copied into it, because the arguments are refresh()'s locals or belong to the engine
// choice and may change or go while it runs.
QString RunView::startRanking(const calc::DriveInputs& in, const run::CarPhysics& physics, const engine::Engine& e,
                              const run::Track& track)
{
    const calc::GearSlot slot =
        rankSlot_->currentData().toInt() == 2 ? calc::GearSlot::second : calc::GearSlot::first;
    const run::RankRequest rank = run::wholeRanges(slot, track);
    const engine::Engine engineCopy = e;
    const std::uint64_t generation = generation_;
    // Each worker has a flag of its own: cancelling an old one cannot touch its successor, and
    // shared ownership keeps the flag alive after stopRanking() has let go of cancel_.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    // Each clutch bell is paired with each spur gear, so 10 bells and 20 spurs make 200 steps on
    // the progress bar.
    const std::size_t total = rank.clutchBells.size() * rank.spurGears.size();
    progress_->setRange(0, static_cast<int>(total));
    progress_->setValue(0);
    progress_->show();
    const QString said = tr("Ranking the %1 pairs of %2, each at its own best shift…")
                   .arg(total)
                   .arg(slot == calc::GearSlot::first ? tr("1st gear") : tr("2nd gear"));
    const RankHook hook = rankHook_;
    // Runs on the worker's thread, where widgets must not be touched: `this` serves only as the
    // target of queued calls, and generation_ is read inside those calls, back on the view's
    // thread.
    QThread* thread = QThread::create([this, in, physics, engineCopy, rank, cancel, generation, hook] {
        auto ranking = std::make_shared<run::Ranking>();
        QString error;
        try {
            *ranking = run::rankPairs(
                in, physics, run::torqueCurveOf(engineCopy), rank, run::shiftStartOf(engineCopy), cancel.get(),
                [&](std::size_t done, std::size_t) {
                    // The hook is called on the worker's thread, before the progress is posted, so
                    // it must not touch widgets either.
                    if (hook)
                        hook(generation, done);
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation, done] {
                            // Posts of a replaced worker can still be waiting in the queue;
                            // without this test they would move the bar of the new ranking.
                            if (generation == generation_)
                                progress_->setValue(static_cast<int>(done));
                        },
                        Qt::QueuedConnection);
                });
        } catch (const std::exception& ex) {
            error = sentence(ex.what());
        }
        // Posted after success, cancellation and failure alike. The ranking is made before the
        // try, so finishRanking() gets a valid pointer even with an error, though then an empty
        // ranking.
        QMetaObject::invokeMethod(
            this, [this, generation, ranking, error] { finishRanking(generation, ranking, error); },
            Qt::QueuedConnection);
    });
    // As a child of the view the thread is found by waitForRanking() and the destructor. Once
    // finished it deletes itself, which also takes it off the list of children.
    thread->setParent(this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    worker_ = thread;
    thread->start();
    return said;
}

void RunView::showEvent(QShowEvent* event)
{
    ChartedView::showEvent(event);
    // Qt marks the widget visible before it sends this event, so the refresh sees isVisible() true
    // and starts the ranking instead of deferring it again.
    if (rankPending_)
        refresh();
}

// Asks the worker to stop and forgets it without waiting, so the window stays responsive. The
// thread ends in its own time and still reports to finishRanking(), which drops the result when
// the generation has moved on.
void RunView::stopRanking()
{
    if (cancel_)
        *cancel_ = true;
    cancel_.reset();
    worker_ = nullptr;
}

// Returns when the threads have ended, not when their results are shown: the finishing call is
// still queued and needs the event loop to run.
void RunView::waitForRanking()
{
    for (QThread* t : findChildren<QThread*>())
        t->wait();
}

// Runs on the view's thread through the queued call. The current generation's result ends the
// progress display and clears the worker's state, and then either the error or the ranking is
// shown. rankingShown() is emitted only after a ranking, not after an error or a stale result.
void RunView::finishRanking(std::uint64_t generation, std::shared_ptr<run::Ranking> ranking, const QString& error)
{
    // Counted before the generation is looked at, so a worker that was cancelled because a refresh
    // replaced it adds to both cancelled_ and stale_.
    if (ranking->cancelled)
        ++cancelled_;
    // An older setup's ranking, cancelled or not, is never shown.
    if (generation != generation_) {
        ++stale_;
        return;
    }
    progress_->hide();
    cancel_.reset();
    worker_ = nullptr;
    rankingGeneration_ = generation;
    if (!error.isEmpty()) {
        rankStatus_->say(tr("Cannot rank the pairs: %1").arg(error));
        return;
    }
    // The worker is done with the ranking once it has posted this call, so it can be moved out of
    // the shared object without a lock.
    ranking_ = std::move(*ranking);
    rankingTable_->setSheet(run::rankingSheet(*ranking_));
    QString said;
    if (ranking_->ranked.empty()) {
        said = tr("No pair can be ranked.");
    } else {
        // The first pair is announced as the fastest, so this relies on rankPairs() putting the
        // best time in front. The empty case is handled above, since front() needs at least one
        // pair.
        const run::RankedPair& f = ranking_->ranked.front();
        said = tr("Fastest: %1/%2 at %3 s, shift at %4 rpm; %5 pairs ranked, %6 left out.")
                   .arg(f.gear.clutchBell)
                   .arg(f.gear.spurGear)
                   .arg(rounded(f.timeS, run::kTimeDecimals), rounded(f.shiftRpm, calc::kRpmDecimals))
                   .arg(ranking_->ranked.size())
                   .arg(ranking_->refused.size());
    }
    rankStatus_->say(said);
    emit rankingShown();
}

} // namespace ui::workbench
