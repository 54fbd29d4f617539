#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QString>

#include <string>
#include <vector>

#include "calc/inputs.h"
#include "calc/sheet.h"

class QAbstractItemView;

namespace ui::workbench {

// A cell as the text tables print it: a number rounded once to its column's
// decimals, whole counts and sentences as they are.
QString readableText(const calc::Column& column, const calc::Cell& cell);

// The column names, then the given rows, every cell's full text, TAB
// between cells and a line end after each line: for the clipboard.
QString rowsText(const calc::Sheet& sheet, const std::vector<int>& rows);

// The preset the setup's pulleys, gears and tyres come from, or "this setup".
std::string setupName(const calc::StoredInputs& setup);

// A line that says a view's result. Its text, and so what a screen reader
// hears, changes only when the result does.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
    void say(const QString& text);
    // How many times the text changed, since it was made.
    int changes() const { return changes_; }

private:
    int changes_ = 0;
};

// A sheet in a table view: rounded cells, the full text in each cell's
// tooltip and accessible description, headers with their units.
class PlainSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setSheet(calc::Sheet sheet);
    const calc::Sheet& sheet() const { return sheet_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    calc::Sheet sheet_;
};

// The rows selected in a view, in order; all rows when none is selected.
std::vector<int> chosenRows(const QAbstractItemView& view, int rowCount);

} // namespace ui::workbench
