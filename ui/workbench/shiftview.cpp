#include "shiftview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

#include "chart/drivecharts.h"
#include "report/commands.h"
#include "ui/controls/figurelabel.h"
#include "ui/controls/settingkey.h"
#include "ui/charts/chartview.h"
#include "sheetmodel.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

namespace ui::workbench {

namespace {

const calc::Range kShiftRange = calc::inputInfo(calc::Input::enginerpm).range;
// Kept only once chosen by hand: until then the line follows the setup.
const ui::SettingKey<int> kShiftRpm{"shiftRpm"};

} // namespace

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
    shift_->setValue(kShiftRange.minimum);

    auto* choices = new QHBoxLayout;
    choices->addWidget(labelFor(shift_, tr("Shift a&t:"), this));
    choices->addWidget(shift_);
    addUnitAndButtons(choices);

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

    makeStatusAndChart(QStringLiteral("shiftStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(grid);
    layout->addWidget(status_);
    layout->addWidget(chartView_, 1);

    connect(shift_, &QSpinBox::valueChanged, this, [this] {
        shiftChosen_ = true;
        refresh();
    });
    refresh();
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
    saveUnit(settings);
    if (shiftChosen_)
        kShiftRpm.write(settings, shift_->value());
    else
        kShiftRpm.remove(settings);
}

void ShiftView::restoreState(QSettings& settings)
{
    restoreUnit(settings);
    const std::optional<int> rpm = kShiftRpm.stored(settings);
    if (rpm && kShiftRange.contains(*rpm)) {
        shiftChosen_ = true; // as by hand
        shift_->setValue(*rpm);
        refresh();
    }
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
            chart_ = chart::shiftChart(calc::driveInputs(*setup_), shiftRpm, u, name);
            try {
                document_ = report::shiftDocument(*setup_, name, shiftRpm, u);
            } catch (const report::Refused& refused) {
                for (const std::string& message : refused.messages)
                    said += (said.isEmpty() ? tr("Refused: ") : QStringLiteral(" ")) + sentence(message);
            }
            if (document_) {
                sheet_ = document_->sheet;
                // A negative drop is read as the rise it is.
                const calc::Sheet readable = calc::readableSheet(sheet_);
                const std::vector<calc::Cell>& row = readable.rows.front();
                const auto shown = [&](const std::string& stem) {
                    const int i = readable.column(stem);
                    return readableText(readable.columns[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(i)]);
                };
                const QString speedName = QString::fromUtf8(calc::unitName(u).data());
                const std::string suffix = "_" + std::string(calc::unitSuffix(u));
                const calc::DriveInputs in = calc::driveInputs(*setup_);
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
        value->setFigure(readable.rows.empty() ? QStringLiteral("\u2013") : readableText(c, readable.rows.front()[i]), full);
    }
    showResult(said);
}

} // namespace ui::workbench
