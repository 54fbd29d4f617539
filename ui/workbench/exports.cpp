/*
 * Turns a view's document or chart into a file and gives views a button whose menu starts this.
 * The button holds functions instead of data and calls them when the menu opens, when an item is
 * chosen and again after the file dialog, so it writes what the view has at that moment. Each
 * export asks for a path, adds a missing ending, writes, and then emits exported.
 */
#include "exports.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "report/commands.h"
#include "ui/controls/savefile.h"
#include "ui/charts/chartexport.h"

namespace ui::workbench {

QByteArray documentBytes(const report::Document& doc, report::Format format)
{
    // Only the JSON form is given a source; the others are written from the document as it stands.
    if (format != report::Format::json)
        return QByteArray::fromStdString(report::documentText(doc, format));
    // The view's setup is the main window's fourteen inputs: the command
    // line's --line of them.
    report::Document sourced = doc;
    // Set on a copy: the document belongs to the view and is passed as const.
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
    // An empty function means a view without charts, and its menu then has no chart items. A
    // function that returns nullptr differs: its items exist but are disabled.
    if (chart_) {
        menu->addSeparator();
        // png is copied into each action's lambda, as the loop variable is gone by the time an
        // item is chosen.
        for (const bool png : {false, true}) {
            QAction* a = menu->addAction(png ? tr("Chart as &PNG...") : tr("Chart as &SVG..."), this,
                                         [this, png] { exportChart(png); });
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
    QString path = askSaveFile(this, title, baseName_ + QLatin1Char('.') + ending,
                               {csv ? tr("CSV table (*.csv)") : tr("JSON document (*.json)")}, QDir::homePath());
    if (path.isEmpty())
        return;
    // A name typed without an ending gets the format's own: "gear-table" becomes "gear-table.csv".
    // An ending already there is kept, whatever it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ending;
    // The document may have changed while the dialog was open: the one shown now.
    doc = document_();
    const QString error = doc == nullptr ? tr("there is nothing to export now") : writeDocument(*doc, format, path);
    // Emitted before the message box, which holds this method up until it is closed.
    emit exported(error.isEmpty() ? path : QString());
    if (!error.isEmpty())
        QMessageBox::warning(this, title,
                             tr("The document could not be written to %1: %2").arg(QDir::toNativeSeparators(path), error));
}

void ExportButton::exportChart(bool pngFirst)
{
    if (chart_() == nullptr)
        return;
    const QString title = tr("Export chart");
    const QString svg = tr("SVG drawing (*.svg)"), png = tr("PNG image (*.png)");
    // Goes in as the filter to start with and comes back as the one the user picked, so the menu
    // item chosen is only a suggestion.
    QString filter = pngFirst ? png : svg;
    const QString name = baseName_ + (pngFirst ? QStringLiteral("-chart.png") : QStringLiteral("-chart.svg"));
    QString path = askSaveFile(this, title, name, pngFirst ? QStringList{png, svg} : QStringList{svg, png},
                               QDir::homePath(), &filter);
    if (path.isEmpty())
        return;
    // PNG is written when its filter is picked or the name ends in .png in any case: "gears.PNG"
    // under the SVG filter is still a PNG. Without an ending the filter decides, and the next step
    // adds the ending to match.
    const bool asPng = filter == png || QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    if (QFileInfo(path).suffix().isEmpty())
        path += asPng ? QStringLiteral(".png") : QStringLiteral(".svg");
    // The chart may have changed while the dialog was open: the one shown now.
    const chart::Chart* c = chart_();
    const QString error = c == nullptr ? tr("there is nothing to export now")
                          : asPng      ? charts::writePng(*c, path)
                                       : charts::writeSvg(*c, path);
    emit exported(error.isEmpty() ? path : QString());
    if (!error.isEmpty())
        QMessageBox::warning(this, title,
                             tr("The chart could not be written to %1: %2").arg(QDir::toNativeSeparators(path), error));
}

} // namespace ui::workbench
