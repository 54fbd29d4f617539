#include "wearview.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "calc/checks.h"
#include "calc/inputs.h"
#include "chart/drivecharts.h"
#include "ui/charts/chartexport.h"
#include "ui/charts/chartview.h"
#include "viewparts.h"

namespace ui::workbench {

namespace {

// The most a tyre can lose and stay a tyre, and the command line's steps.
constexpr double kMostWearMm = (calc::kTyreTenthsRange.maximum - calc::kTyreTenthsRange.minimum) / 10.0;
constexpr int kMostSteps = 1000;

QDoubleSpinBox* tenthsBox(QWidget* parent, double most, const QString& suffix, const QString& name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(1);
    box->setRange(0, most);
    box->setSingleStep(0.1);
    box->setSuffix(suffix);
    box->setAccessibleName(name);
    return box;
}

// A box of one decimal holds a double within a hair of its tenths.
std::int32_t tenthsOf(const QDoubleSpinBox* box)
{
    return static_cast<std::int32_t>(std::lround(box->value() * 10));
}

QString sentence(const std::string& message)
{
    QString s = QString::fromStdString(message);
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

QLabel* captionFor(QWidget* buddy, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

WearView::WearView(QWidget* parent) : View(parent)
{
    byRun_ = new QRadioButton(tr("Wear over the &run"), this);
    byRace_ = new QRadioButton(tr("R&ace length"), this);
    byRun_->setChecked(true);
    auto* ways = new QButtonGroup(this);
    ways->addButton(byRun_);
    ways->addButton(byRace_);

    frontWear_ = tenthsBox(this, kMostWearMm, tr(" mm"), tr("Front tyre wear over the run (mm)"));
    rearWear_ = tenthsBox(this, kMostWearMm, tr(" mm"), tr("Rear tyre wear over the run (mm)"));
    frontWear_->setValue(calc::kDefaultFrontWearTenths / 10.0);
    rearWear_->setValue(calc::kDefaultRearWearTenths / 10.0);
    steps_ = new QSpinBox(this);
    steps_->setRange(1, kMostSteps);
    steps_->setValue(calc::kDefaultWearSteps);
    steps_->setAccessibleName(tr("Steps"));
    minutes_ = new QSpinBox(this);
    minutes_->setRange(1, kMostSteps);
    minutes_->setValue(5);
    minutes_->setSuffix(tr(" min"));
    minutes_->setAccessibleName(tr("Race length (minutes)"));
    frontPerMinute_ = tenthsBox(this, kMostWearMm, tr(" mm/min"), tr("Front tyre wear per minute (mm)"));
    rearPerMinute_ = tenthsBox(this, kMostWearMm, tr(" mm/min"), tr("Rear tyre wear per minute (mm)"));
    frontPerMinute_->setValue(0.2);
    rearPerMinute_->setValue(0.3);

    auto* runPage = new QWidget(this);
    auto* runForm = new QHBoxLayout(runPage);
    runForm->setContentsMargins(0, 0, 0, 0);
    runForm->addWidget(captionFor(frontWear_, tr("&Front wear:"), runPage));
    runForm->addWidget(frontWear_);
    runForm->addWidget(captionFor(rearWear_, tr("R&ear wear:"), runPage));
    runForm->addWidget(rearWear_);
    runForm->addWidget(captionFor(steps_, tr("S&teps:"), runPage));
    runForm->addWidget(steps_);
    runForm->addStretch();
    auto* racePage = new QWidget(this);
    auto* raceForm = new QVBoxLayout(racePage);
    raceForm->setContentsMargins(0, 0, 0, 0);
    auto* raceRow = new QHBoxLayout;
    raceRow->addWidget(captionFor(minutes_, tr("&Length:"), racePage));
    raceRow->addWidget(minutes_);
    raceRow->addWidget(captionFor(frontPerMinute_, tr("&Front wear:"), racePage));
    raceRow->addWidget(frontPerMinute_);
    raceRow->addWidget(captionFor(rearPerMinute_, tr("R&ear wear:"), racePage));
    raceRow->addWidget(rearPerMinute_);
    raceRow->addStretch();
    raceForm->addLayout(raceRow);
    auto* how = new QLabel(tr("One step per minute: step n shows the tyres after n minutes, and the wear over the "
                              "run is the race length times the wear per minute."),
                           racePage);
    how->setWordWrap(true);
    raceForm->addWidget(how);
    racePage->hide();

    unit_ = new QComboBox(this);
    unit_->addItem(tr("km/h"), QStringLiteral("kmh"));
    unit_->addItem(tr("mph"), QStringLiteral("mph"));
    unit_->setAccessibleName(tr("Speed unit"));
    auto* copyButton = new QPushButton(tr("&Copy rows"), this);
    auto* exportButton = new QPushButton(tr("E&xport chart..."), this);

    auto* top = new QHBoxLayout;
    top->addWidget(byRun_);
    top->addWidget(byRace_);
    top->addSpacing(12);
    top->addWidget(captionFor(unit_, tr("Speed &unit:"), this));
    top->addWidget(unit_);
    top->addStretch();
    top->addWidget(copyButton);
    top->addWidget(exportButton);

    model_ = new PlainSheetModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->setAccessibleName(tr("Results at each step"));
    table_->setTabKeyNavigation(false);
    fitLabel_ = new QLabel(this);
    fitLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    fitLabel_->setFocusPolicy(Qt::TabFocus);
    status_ = new StatusLine(this);
    status_->setObjectName(QStringLiteral("wearStatus"));
    chartView_ = new charts::ChartView(this);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(chartView_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(runPage);
    layout->addWidget(racePage);
    layout->addWidget(fitLabel_);
    layout->addWidget(status_);
    layout->addWidget(split, 1);

    auto* copyAction = new QAction(tr("Copy rows"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyAction);
    connect(copyAction, &QAction::triggered, this, &WearView::copy);
    connect(copyButton, &QPushButton::clicked, this, &WearView::copy);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        charts::exportChart(this, chart_, QStringLiteral("wear-chart"));
    });
    connect(byRace_, &QRadioButton::toggled, this, [this, runPage, racePage](bool race) {
        runPage->setVisible(!race);
        racePage->setVisible(race);
        refresh();
    });
    for (QDoubleSpinBox* box : {frontWear_, rearWear_, frontPerMinute_, rearPerMinute_})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { refresh(); });
    for (QSpinBox* box : {steps_, minutes_})
        connect(box, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    refresh();
}

calc::SpeedUnit WearView::unit() const
{
    return unit_->currentData().toString() == QLatin1String("mph") ? calc::SpeedUnit::mph : calc::SpeedUnit::kmh;
}

calc::WearRequest WearView::request() const
{
    calc::WearRequest r;
    if (byRace_->isChecked()) {
        r.steps = minutes_->value();
        r.frontWearTenths = tenthsOf(frontPerMinute_) * r.steps;
        r.rearWearTenths = tenthsOf(rearPerMinute_) * r.steps;
    } else {
        r.steps = steps_->value();
        r.frontWearTenths = tenthsOf(frontWear_);
        r.rearWearTenths = tenthsOf(rearWear_);
    }
    return r;
}

const calc::Sheet& WearView::sheet() const
{
    return model_->sheet();
}

QString WearView::status() const
{
    return status_->text();
}

void WearView::setSetup(const calc::StoredInputs& setup)
{
    setup_ = setup;
    refresh();
}

void WearView::saveState(QSettings& settings) const
{
    settings.setValue(QStringLiteral("unit"), unit_->currentData());
    settings.setValue(QStringLiteral("byRace"), byRace_->isChecked());
    settings.setValue(QStringLiteral("frontWearTenths"), tenthsOf(frontWear_));
    settings.setValue(QStringLiteral("rearWearTenths"), tenthsOf(rearWear_));
    settings.setValue(QStringLiteral("steps"), steps_->value());
    settings.setValue(QStringLiteral("minutes"), minutes_->value());
    settings.setValue(QStringLiteral("frontWearPerMinuteTenths"), tenthsOf(frontPerMinute_));
    settings.setValue(QStringLiteral("rearWearPerMinuteTenths"), tenthsOf(rearPerMinute_));
}

void WearView::restoreState(QSettings& settings)
{
    const int unit = unit_->findData(settings.value(QStringLiteral("unit")).toString());
    if (unit >= 0)
        unit_->setCurrentIndex(unit);
    const auto whole = [&](const char* key, auto apply) {
        bool ok = false;
        const int v = settings.value(QLatin1String(key)).toInt(&ok);
        if (ok)
            apply(v);
    };
    // Out-of-range values are clamped by the boxes, as typing them would be.
    whole("frontWearTenths", [&](int v) { frontWear_->setValue(v / 10.0); });
    whole("rearWearTenths", [&](int v) { rearWear_->setValue(v / 10.0); });
    whole("steps", [&](int v) { steps_->setValue(v); });
    whole("minutes", [&](int v) { minutes_->setValue(v); });
    whole("frontWearPerMinuteTenths", [&](int v) { frontPerMinute_->setValue(v / 10.0); });
    whole("rearWearPerMinuteTenths", [&](int v) { rearPerMinute_->setValue(v / 10.0); });
    if (settings.contains(QStringLiteral("byRace")))
        (settings.value(QStringLiteral("byRace")).toBool() ? byRace_ : byRun_)->setChecked(true);
}

QString WearView::copyText() const
{
    return rowsText(model_->sheet(), chosenRows(*table_, model_->rowCount()));
}

void WearView::copy() const
{
    QGuiApplication::clipboard()->setText(copyText());
}

QString WearView::exportSvg(const QString& path) const
{
    return charts::writeSvg(chart_, path);
}

QString WearView::exportPng(const QString& path) const
{
    return charts::writePng(chart_, path);
}

void WearView::refresh()
{
    const calc::SpeedUnit u = unit();
    const calc::WearRequest r = request();
    calc::Sheet sheet;
    sheet.columns = calc::wearSheet({}, u).columns;
    QString said;
    fit_.clear();
    chart_ = {};
    const QString run = byRace_->isChecked()
                            ? (r.steps == 1 ? tr("1 minute") : tr("%1 minutes, one step a minute").arg(r.steps))
                            : (r.steps == 1 ? tr("1 step") : tr("%1 steps").arg(r.steps));
    if (!setup_) {
        said = tr("No setup yet.");
    } else {
        try {
            const calc::DriveInputs in = calc::driveInputs(*setup_);
            const std::vector<calc::Finding> findings = calc::checkWear(in, r);
            if (calc::hasError(findings)) {
                for (const calc::Finding& f : findings)
                    if (f.error)
                        said += (said.isEmpty() ? tr("Refused: ") : QStringLiteral(" ")) + sentence(f.message);
                chart_.title = "Tyre wear: rear " + calc::tenthsText(r.rearWearTenths) + " mm, front " +
                               calc::tenthsText(r.frontWearTenths) + " mm";
            } else {
                const std::vector<calc::WearRow> rows = calc::wearRun(in, r);
                sheet = calc::wearSheet(rows, u);
                chart_ = chart::wearChart(rows, r, u);
                fit_ = QString::fromStdString(calc::frontTyreToFitNew(in, r).text);
                const calc::WearRow& first = rows.front();
                const calc::WearRow& last = rows.back();
                const std::size_t drive = static_cast<std::size_t>(calc::Result::drive);
                said = tr("Rear %1 mm, front %2 mm worn over %3: from \"%4\" to \"%5\". Front tyre to fit new: %6 mm.")
                           .arg(QString::fromStdString(calc::tenthsText(r.rearWearTenths)),
                                QString::fromStdString(calc::tenthsText(r.frontWearTenths)), run,
                                QString::fromStdString(first.texts[drive]), QString::fromStdString(last.texts[drive]),
                                fit_);
                for (const calc::Finding& f : findings)
                    said += tr(" Note: ") + sentence(f.message);
            }
        } catch (const std::exception& e) {
            sheet.rows.clear();
            fit_.clear();
            said = tr("Cannot work out the wear: %1").arg(sentence(e.what()));
        }
    }
    const bool newShape = sheet.rows.size() != model_->sheet().rows.size() ||
                          sheet.columns.size() != model_->sheet().columns.size();
    model_->setSheet(std::move(sheet));
    if (newShape)
        table_->resizeColumnsToContents();
    const QString fitText = fit_.isEmpty() ? tr("Front tyre to fit new for the wanted drive at half wear: none")
                                           : tr("Front tyre to fit new for the wanted drive at half wear: %1 mm").arg(fit_);
    if (fitLabel_->text() != fitText) {
        fitLabel_->setText(fitText);
        fitLabel_->setAccessibleName(fitText);
        fitLabel_->setToolTip(fit_);
        fitLabel_->setAccessibleDescription(fit_);
    }
    chartView_->setChart(chart_);
    status_->say(said);
}

} // namespace ui::workbench
