#pragma once

#include <QPushButton>
#include <QString>

#include <functional>

#include "chart/chart.h"
#include "report/document.h"

namespace ui::workbench {

// The document in that form, byte for byte what veltrane-calc prints for it.
QByteArray documentBytes(const report::Document& doc, report::Format format);

// Writes the document to path, replacing a file only once the new one is
// complete. Empty when written, else why not.
QString writeDocument(const report::Document& doc, report::Format format, const QString& path);

// "Export" with a menu: the command's CSV and JSON documents and, for a view
// with a chart, the chart as SVG or PNG. Each asks for a file (askSaveFile),
// says in a box when it cannot be written and tells exported() how it
// ended. What is exported is asked for when chosen: nullptr for nothing to
// export now (the item is then disabled).
class ExportButton : public QPushButton {
    Q_OBJECT
public:
    using DocumentOf = std::function<const report::Document*()>;
    using ChartOf = std::function<const chart::Chart*()>;

    // baseName: the suggested file name without its ending ("gear-table").
    ExportButton(const QString& baseName, DocumentOf document, ChartOf chart, QWidget* parent = nullptr);

signals:
    // After a file was chosen: where it was written, for the view to say;
    // empty when it could not be (a box said why).
    void exported(const QString& path);

private:
    void exportDocument(report::Format format);
    void exportChart(bool pngFirst);

    QString baseName_;
    DocumentOf document_;
    ChartOf chart_;
};

} // namespace ui::workbench
