/*
 * Gives a workbench view its speed unit box, copy and export controls, status line and chart. A
 * derived view places the controls by calling addUnitAndButtons and makeStatusAndChart, and both
 * must have run before a unit change or an export, since these use status_ and chartView_. A unit
 * change calls refresh, which fills chart_ and ends in showResult; exports read that same chart_.
 */
#include "chartedview.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "exports.h"
#include "speedunit.h"
#include "ui/charts/chartexport.h"
#include "ui/charts/chartview.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

namespace ui::workbench {

ChartedView::ChartedView(const QString& copyText, const QString& baseName, QWidget* parent)
    : View(parent), copyText_(copyText), baseName_(baseName)
{
}

void ChartedView::addUnitAndButtons(QHBoxLayout* row)
{
    unit_ = new QComboBox(this);
    fillSpeedUnits(*unit_);
    // Connected after the box is filled, so that filling it cannot start a refresh while status_
    // is still null.
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    copyButton_ = new QPushButton(copyText_, this);
    copyButton_->setObjectName(QStringLiteral("copy"));
    connect(copyButton_, &QPushButton::clicked, this, &ChartedView::copy);
    auto* exportButton = new ExportButton(baseName_, [this] { return document(); }, [this] { return &chart_; }, this);
    connect(exportButton, &ExportButton::exported, this, [this](const QString& path) { status_->noteSaved(path); });

    QString actionText = copyText_;
    // remove() edits the string in place, hence the local copy: "&Copy" becomes "Copy" here while
    // copyText_ keeps its access key.
    copyAction_ = new QAction(actionText.remove(QLatin1Char('&')), this);
    copyAction_->setShortcut(QKeySequence::Copy);
    // Ctrl+C acts only while the focus is in this view or its children, so several views in one
    // window do not compete for it.
    copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyAction_);
    connect(copyAction_, &QAction::triggered, this, &ChartedView::copy);

    row->addSpacing(12);
    row->addWidget(labelFor(unit_, tr("Speed &unit:"), this));
    row->addWidget(unit_);
    row->addStretch();
    row->addWidget(copyButton_);
    row->addWidget(exportButton);
}

void ChartedView::makeStatusAndChart(const QString& statusName)
{
    status_ = new StatusLine(this);
    status_->setObjectName(statusName);
    chartView_ = new charts::ChartView(this);
}

calc::SpeedUnit ChartedView::unit() const
{
    return speedUnitOf(*unit_);
}

QString ChartedView::status() const
{
    return status_->text();
}

void ChartedView::setCopyEnabled(bool enabled)
{
    // The action is switched too, or Ctrl+C would still copy with the button greyed.
    copyButton_->setEnabled(enabled);
    copyAction_->setEnabled(enabled);
}

void ChartedView::copy() const
{
    QGuiApplication::clipboard()->setText(copyText());
}

QString ChartedView::exportSvg(const QString& path) const
{
    return charts::writeSvg(chart_, path);
}

QString ChartedView::exportPng(const QString& path) const
{
    return charts::writePng(chart_, path);
}

void ChartedView::saveUnit(QSettings& settings) const
{
    saveSpeedUnit(settings, *unit_);
}

void ChartedView::restoreUnit(QSettings& settings)
{
    restoreSpeedUnit(settings, *unit_);
}

void ChartedView::showResult(const QString& said)
{
    chartView_->setChart(chart_);
    status_->say(said);
}

} // namespace ui::workbench
