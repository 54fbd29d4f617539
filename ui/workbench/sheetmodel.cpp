/*
 * Keeps a sheet twice, as given and as shown, and serves the shown copy to views as a table.
 * reorder() builds the shown copy afresh from the given one, so one sort does not build on
 * another. The sorting is held as a column name and looked up again in the sheet at hand. With a
 * resort callback set, the model leaves the order to that callback and expects the rows back
 * through setSheet(). The free functions turn cells and rows into text for display, speech and the
 * clipboard.
 */
#include "sheetmodel.h"


#include <QStringList>

#include <stdexcept>

namespace ui::workbench {

namespace {

// The length goes along with the pointer, so a zero byte inside the string does not end the text
// early.
QString utf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString readableText(const calc::Column& column, const calc::Cell& cell)
{
    return utf8(calc::shownText(column, cell));
}

QString figuresText(const calc::Sheet& sheet, std::size_t row, const std::vector<std::string>& names)
{
    QStringList said;
    if (row >= sheet.rows.size())
        return {};
    for (const std::string& name : names) {
        const int c = sheet.column(name);
        if (c < 0)
            continue;
        const calc::Column& column = sheet.columns[static_cast<std::size_t>(c)];
        QString label = utf8(column.label);
        QString unit;
        // "Top speed (km/h)": the unit is said after the figure.
        if (const qsizetype open = label.lastIndexOf(QLatin1String(" (")); open > 0 && label.endsWith(QLatin1Char(')'))) {
            // With "Top speed (km/h)" the bracket's space is at 9 and the size is 16, so mid(11,
            // 4) gives "km/h" and the label is cut to "Top speed". A label that starts with the
            // bracket has no words before it and stays whole.
            unit = QLatin1Char(' ') + label.mid(open + 2, label.size() - open - 3);
            label.truncate(open);
        }
        if (!label.isEmpty())
            label[0] = label[0].toLower();
        said << label + QLatin1Char(' ') + readableText(column, sheet.rows[row][static_cast<std::size_t>(c)]) + unit;
    }
    return said.join(QLatin1String(", "));
}

QString rowsText(const calc::Sheet& sheet, const std::vector<int>& rows)
{
    QString text;
    // One writer serves the header and the rows; textOf picks the string, and the tab goes before
    // every item but the first, so no line ends in one.
    auto line = [&text](const auto& items, auto textOf) {
        bool first = true;
        for (const auto& item : items) {
            if (!first)
                text += QLatin1Char('\t');
            first = false;
            text += utf8(textOf(item));
        }
        text += QLatin1Char('\n');
    };
    line(sheet.columns, [](const calc::Column& c) { return c.name; });
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(sheet.rows.size()))
            line(sheet.rows[static_cast<std::size_t>(r)], [](const calc::Cell& c) { return c.text; });
    return text;
}

void SheetModel::setSheet(calc::Sheet sheet)
{
    // Compared before given_ is overwritten. A reset has to be announced before the rows change,
    // so the choice between reset and dataChanged cannot wait until after reorder().
    const bool sameShape =
        !resorting_ && sheet.names() == given_.names() && sheet.rows.size() == given_.rows.size();
    if (!sameShape)
        beginResetModel();
    given_ = std::move(sheet);
    reorder();
    if (!sameShape) {
        endResetModel();
        return;
    }
    // Same rows and columns: the selection and scroll place stay.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void SheetModel::setResort(std::function<void()> resort)
{
    resort_ = std::move(resort);
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows; only the invisible root has
    // them.
    return parent.isValid() ? 0 : static_cast<int>(shown_.rows.size());
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.columns.size());
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto c = static_cast<std::size_t>(index.column());
    const calc::Cell& cell = shown_.rows[static_cast<std::size_t>(index.row())][c];
    switch (role) {
    case Qt::DisplayRole:
        return readableText(shown_.columns[c], cell);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return utf8(cell.text);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(cell.number ? Qt::AlignRight | Qt::AlignVCenter
                                                             : Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= columnCount())
        return {};
    const calc::Column& column = shown_.columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return utf8(column.label.empty() ? column.name : column.label);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The name the command's CSV and JSON use, and the unit in full.
        return column.unit.empty() ? utf8(column.name) : utf8(column.name + ", " + column.unit);
    default:
        return {};
    }
}

bool SheetModel::isSortable(int column) const
{
    // One text cell rules the whole column out. A column without any rows passes, so an empty
    // sheet does not lose its sorting.
    if (column < 0 || column >= static_cast<int>(given_.columns.size()))
        return false;
    for (const auto& row : given_.rows)
        if (!row[static_cast<std::size_t>(column)].number)
            return false;
    return true;
}

void SheetModel::sort(int column, Qt::SortOrder order)
{
    // A reset rather than a layout change: a selection would otherwise stay
    // on row numbers that now hold other rows.
    sortByName(isSortable(column) ? given_.columns[static_cast<std::size_t>(column)].name : std::string(), order);
}

void SheetModel::sortByName(const std::string& column, Qt::SortOrder order)
{
    if (resort_) {
        // Stored before the callback runs, so that it can ask the model for the new sorting and
        // the sheet it hands back is shown under it.
        sortName_ = column;
        sortOrder_ = order;
        // A reset, as below, also when the view's rows keep their shape.
        resorting_ = true;
        // The callback has to call setSheet() before it returns: once the flag is down, a sheet of
        // the same shape counts as a recalculation and keeps the selection on its row numbers.
        resort_();
        resorting_ = false;
        return;
    }
    beginResetModel();
    sortName_ = column;
    sortOrder_ = order;
    reorder();
    endResetModel();
}

int SheetModel::sortColumn() const
{
    // The name outlives a sheet that lacks the column: meanwhile this gives -1, and the sorting
    // returns with the column, at whatever index it then has.
    const int c = sortName_.empty() ? -1 : given_.column(sortName_);
    return isSortable(c) ? c : -1;
}

void SheetModel::reorder()
{
    shown_ = given_;
    // Starts from a fresh copy, and leaves it alone when a callback orders the rows or the named
    // column is absent or holds text.
    if (!resort_ && sortColumn() >= 0)
        calc::sortRows(shown_, sortName_, sortOrder_ == Qt::DescendingOrder);
}

QString SheetModel::rowsAsText(const std::vector<int>& rows) const
{
    return rowsText(shown_, rows);
}

} // namespace ui::workbench
