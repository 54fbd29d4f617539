#include "shiftview.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

#include "calc/checks.h"
#include "chart/drivecharts.h"
#include "ui/controls/figurelabel.h"
#include "ui/charts/chartexport.h"
#include "ui/charts/chartview.h"
#include "viewparts.h"

namespace ui::workbench {

namespace {

const calc::Range kShiftRange = calc::inputInfo(calc::Input::enginerpm).range;

QString sentence(const std::string& message)
{
    QString s = QString::fromStdString(message);
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

} // namespace

ShiftView::ShiftView(QWidget* parent) : View(parent)
{
    shift_ = new QSpinBox(this);
    shift_->setRange(kShiftRange.minimum, kShiftRange.maximum);
    shift_->setSingleStep(kShiftRange.step);
    shift_->setStepType(QAbstractSpinBox::DefaultStepType);
    shift_->setSuffix(tr(" rpm"));
    shift_->setAccessibleName(tr("Shift at (rpm)"));
    shift_->setValue(kShiftRange.minimum);
    unit_ = new QComboBox(this);
    unit_->addItem(tr("km/h"), QStringLiteral("kmh"));
    unit_->addItem(tr("mph"), QStringLiteral("mph"));
    unit_->setAccessibleName(tr("Speed unit"));
    auto* copyButton = new QPushButton(tr("&Copy figures"), this);
    auto* exportButton = new QPushButton(tr("&Export chart..."), this);

    auto* choices = new QHBoxLayout;
    auto* shiftCaption = new QLabel(tr("Shift a&t:"), this);
    shiftCaption->setBuddy(shift_);
    auto* unitCaption = new QLabel(tr("Speed &unit:"), this);
    unitCaption->setBuddy(unit_);
    choices->addWidget(shiftCaption);
    choices->addWidget(shift_);
    choices->addSpacing(12);
    choices->addWidget(unitCaption);
    choices->addWidget(unit_);
    choices->addStretch();
    choices->addWidget(copyButton);
    choices->addWidget(exportButton);

    // Every column but the shift rpm, which the spin box shows: two columns
    // of captioned figures.
    auto* grid = new QGridLayout;
    const std::vector<calc::Column> columns = calc::shiftColumns(calc::SpeedUnit::kmh);
    for (std::size_t i = 1; i < columns.size(); ++i) {
        auto* caption = new QLabel(this);
        auto* value = new FigureLabel(QString::fromStdString(columns[i].label), this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000000.0000")));
        caption->setBuddy(value);
        const int row = static_cast<int>(i - 1) % 4, column = static_cast<int>(i - 1) / 4 * 3;
        grid->addWidget(caption, row, column);
        grid->addWidget(value, row, column + 1);
        figures_[std::to_string(i)] = value;
        captions_[std::to_string(i)] = caption;
    }
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(5, 1);

    status_ = new StatusLine(this);
    status_->setObjectName(QStringLiteral("shiftStatus"));
    chartView_ = new charts::ChartView(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(grid);
    layout->addWidget(status_);
    layout->addWidget(chartView_, 1);

    auto* copyAction = new QAction(tr("Copy figures"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyAction);
    connect(copyAction, &QAction::triggered, this, &ShiftView::copy);
    connect(copyButton, &QPushButton::clicked, this, &ShiftView::copy);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        charts::exportChart(this, chart_, QStringLiteral("shift-chart"));
    });
    connect(shift_, &QSpinBox::valueChanged, this, [this] {
        shiftChosen_ = true;
        refresh();
    });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    refresh();
}

calc::SpeedUnit ShiftView::unit() const
{
    return unit_->currentData().toString() == QLatin1String("mph") ? calc::SpeedUnit::mph : calc::SpeedUnit::kmh;
}

void ShiftView::setSetup(const calc::StoredInputs& setup)
{
    setup_ = setup;
    if (!shiftChosen_) {
        const QSignalBlocker block(shift_);
        shift_->setValue(setup[calc::indexOf(calc::Input::enginerpm)]);
    }
    refresh();
}

void ShiftView::saveState(QSettings& settings) const
{
    settings.setValue(QStringLiteral("unit"), unit_->currentData());
    if (shiftChosen_)
        settings.setValue(QStringLiteral("shiftRpm"), shift_->value());
    else
        settings.remove(QStringLiteral("shiftRpm"));
}

void ShiftView::restoreState(QSettings& settings)
{
    const int unit = unit_->findData(settings.value(QStringLiteral("unit")).toString());
    if (unit >= 0)
        unit_->setCurrentIndex(unit);
    bool ok = false;
    const int rpm = settings.value(QStringLiteral("shiftRpm")).toInt(&ok);
    if (ok && kShiftRange.contains(rpm)) {
        shiftChosen_ = true; // as by hand
        shift_->setValue(rpm);
        refresh();
    }
}

QString ShiftView::status() const
{
    return status_->text();
}

QLabel* ShiftView::figure(const std::string& column) const
{
    const int i = sheet_.column(column);
    const auto it = figures_.find(std::to_string(i));
    return i > 0 && it != figures_.end() ? it->second : nullptr;
}

QString ShiftView::copyText() const
{
    return sheet_.rows.empty() ? rowsText(sheet_, {}) : rowsText(sheet_, {0});
}

void ShiftView::copy() const
{
    QGuiApplication::clipboard()->setText(copyText());
}

QString ShiftView::exportSvg(const QString& path) const
{
    return charts::writeSvg(chart_, path);
}

QString ShiftView::exportPng(const QString& path) const
{
    return charts::writePng(chart_, path);
}

void ShiftView::refresh()
{
    const calc::SpeedUnit u = unit();
    sheet_ = {};
    sheet_.columns = calc::shiftColumns(u);
    QString said;
    if (!setup_) {
        chart_ = {};
        said = tr("No setup yet.");
    } else {
        const std::int32_t shiftRpm = shift_->value();
        const std::string name = setupName(*setup_);
        try {
            const calc::DriveInputs in = calc::driveInputs(*setup_);
            const std::vector<calc::Finding> findings = calc::checkShift(in, shiftRpm);
            chart_ = chart::shiftChart(in, shiftRpm, u, name);
            if (calc::hasError(findings)) {
                for (const calc::Finding& f : findings)
                    if (f.error)
                        said += (said.isEmpty() ? tr("Refused: ") : QStringLiteral(" ")) + sentence(f.message);
            } else {
                sheet_ = calc::shiftSheet(in, shiftRpm, u);
                const std::vector<calc::Cell>& row = sheet_.rows.front();
                const auto shown = [&](const char* stem) {
                    const int i = sheet_.column(stem);
                    return readableText(sheet_.columns[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(i)]);
                };
                const QString speedName = u == calc::SpeedUnit::mph ? tr("mph") : tr("km/h");
                const std::string suffix = "_" + std::string(calc::unitSuffix(u));
                said = tr("Shift at %1 rpm and %2 %3: the engine falls to %4 rpm, a drop of %5 %.")
                           .arg(shiftRpm)
                           .arg(shown(("speed_at_shift" + suffix).c_str()), speedName, shown("rpm_after_shift"),
                                shown("rpm_drop_percent"));
                for (const calc::Finding& f : findings)
                    said += tr(" Note: ") + sentence(f.message);
            }
        } catch (const std::exception& e) {
            sheet_.rows.clear();
            chart_ = {};
            chart_.title = "Shift at " + std::to_string(shiftRpm) + " rpm: " + name;
            said = tr("Cannot work out the shift: %1").arg(sentence(e.what()));
        }
    }

    for (std::size_t i = 1; i < sheet_.columns.size(); ++i) {
        const calc::Column& c = sheet_.columns[i];
        QLabel* caption = captions_.at(std::to_string(i));
        FigureLabel* value = figures_.at(std::to_string(i));
        caption->setText(QString::fromStdString(c.label) + QLatin1Char(':'));
        const QString name = QString::fromStdString(c.label);
        if (value->accessibleName() != name)
            value->setAccessibleName(name);
        const QString full = sheet_.rows.empty() ? tr("none") : QString::fromStdString(sheet_.rows.front()[i].text);
        value->setFigure(sheet_.rows.empty() ? QStringLiteral("\u2013") : readableText(c, sheet_.rows.front()[i]), full);
    }
    chartView_->setChart(chart_);
    status_->say(said);
}

} // namespace ui::workbench
