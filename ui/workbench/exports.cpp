#include "exports.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "report/commands.h"
#include "ui/charts/chartexport.h"

namespace ui::workbench {

QByteArray documentBytes(const report::Document& doc, report::Format format)
{
    if (format != report::Format::json)
        return QByteArray::fromStdString(report::documentText(doc, format));
    // The view's setup is the main window's fourteen inputs: the command
    // line's --line of them.
    report::Document sourced = doc;
    report::setSource(sourced, report::lineSource(doc.setup));
    return QByteArray::fromStdString(report::documentText(sourced, format));
}

QString writeDocument(const report::Document& doc, report::Format format, const QString& path)
{
    return charts::writeFile(documentBytes(doc, format), path);
}

ExportButton::ExportButton(const QString& baseName, DocumentOf document, ChartOf chart, QWidget* parent)
    : QPushButton(tr("E&xport"), parent), baseName_(baseName), document_(std::move(document)), chart_(std::move(chart))
{
    setObjectName(QStringLiteral("export"));
    setToolTip(tr("Saves what the view shows: the command's CSV or JSON document, or the chart"));
    auto* menu = new QMenu(this);
    QAction* csv = menu->addAction(tr("&CSV..."), this, [this] { exportDocument(report::Format::csv); });
    QAction* json = menu->addAction(tr("&JSON..."), this, [this] { exportDocument(report::Format::json); });
    csv->setObjectName(QStringLiteral("exportCsv"));
    json->setObjectName(QStringLiteral("exportJson"));
    std::vector<QAction*> charts;
    if (chart_) {
        menu->addSeparator();
        for (const bool png : {false, true}) {
            QAction* a = menu->addAction(png ? tr("Chart as &PNG...") : tr("Chart as &SVG..."), this, [this, png] {
                if (const chart::Chart* c = chart_())
                    charts::exportChart(this, *c, baseName_ + QStringLiteral("-chart"), png);
            });
            a->setObjectName(png ? QStringLiteral("exportPng") : QStringLiteral("exportSvg"));
            charts.push_back(a);
        }
    }
    // Only what there is now can be chosen.
    connect(menu, &QMenu::aboutToShow, this, [this, csv, json, charts] {
        const bool document = document_() != nullptr;
        csv->setEnabled(document);
        json->setEnabled(document);
        for (QAction* a : charts)
            a->setEnabled(chart_() != nullptr);
    });
    setMenu(menu);
}

void ExportButton::exportDocument(report::Format format)
{
    const report::Document* doc = document_();
    if (doc == nullptr)
        return;
    const bool csv = format == report::Format::csv;
    const QString ending = csv ? QStringLiteral("csv") : QStringLiteral("json");
    const QString title = csv ? tr("Export CSV") : tr("Export JSON");
    QString path = QFileDialog::getSaveFileName(this, title, QDir::home().filePath(baseName_ + QLatin1Char('.') + ending),
                                                csv ? tr("CSV table (*.csv)") : tr("JSON document (*.json)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ending;
    // The document may have changed while the dialog was open: the one shown now.
    doc = document_();
    const QString error = doc == nullptr ? tr("there is nothing to export now") : writeDocument(*doc, format, path);
    if (!error.isEmpty())
        QMessageBox::warning(this, title,
                             tr("The document could not be written to %1: %2").arg(QDir::toNativeSeparators(path), error));
}

} // namespace ui::workbench
