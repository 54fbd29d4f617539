#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

#include "calc/sheet.h"

namespace ui::workbench {

// What a cell shows: the number rounded once to its column's decimals (full
// stop, as the text tables print it), or the text as it is.
QString readableText(const calc::Column& column, const calc::Cell& cell);

// The named cells of a row as they are heard: "rear rollout 27.96 mm per
// turn, top speed 67.10 km/h" (the header's words, its reading, its unit).
// Names the sheet lacks are left out.
QString figuresText(const calc::Sheet& sheet, std::size_t row, const std::vector<std::string>& names);

// The column names, then the given rows, every cell's full text, TAB
// between cells and a line end after each line: for the clipboard.
QString rowsText(const calc::Sheet& sheet, const std::vector<int>& rows);

// A calc::Sheet as a table: cells rounded for reading (the column's
// decimals), the full text behind each cell in its tooltip and accessible
// description, headers with their units. Sorting reorders the rows by a
// number column exactly as calc::sortRows does, starting each time from the
// order the sheet came in, so rows that tie keep that order; a view whose
// rows have an exact order of their own orders them itself (setResort).
class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows a new sheet, sorted as before when the sorted column is still
    // there (by name), in its own order otherwise. A sheet of the same
    // columns and number of rows keeps the selection and scroll place.
    void setSheet(calc::Sheet sheet);
    // The rows as shown.
    const calc::Sheet& sheet() const { return shown_; }

    // From now on the sheets given are taken as already sorted by the
    // column asked for: a change of the sorting calls resort, which is to
    // give the model the rows in the new order (setSheet).
    void setResort(std::function<void()> resort);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A column of numbers: one that sort() can order by.
    bool isSortable(int column) const;
    // column -1, or one that is not sortable, gives the sheet's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // By column name, also before a sheet has that column: the order holds
    // for every sheet that has it.
    void sortByName(const std::string& column, Qt::SortOrder order);
    // The sorted column of the shown sheet; -1 for the sheet's own order.
    int sortColumn() const;
    const std::string& sortName() const { return sortName_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // The header line (column names) and the given shown rows, as rowsText.
    QString rowsAsText(const std::vector<int>& rows) const;

private:
    void reorder();

    calc::Sheet given_;
    calc::Sheet shown_;
    std::string sortName_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::function<void()> resort_;
    bool resorting_ = false;
};

} // namespace ui::workbench
