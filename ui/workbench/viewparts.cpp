#include "viewparts.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

#include "calc/numfmt.h"
#include "calc/presets.h"

namespace ui::workbench {

QString readableText(const calc::Column& column, const calc::Cell& cell)
{
    if (!cell.number || column.decimals < 0)
        return QString::fromStdString(cell.text);
    return QString::fromStdString(calc::fixedText(cell.value, column.decimals));
}

QString rowsText(const calc::Sheet& sheet, const std::vector<int>& rows)
{
    QStringList line;
    for (const calc::Column& c : sheet.columns)
        line << QString::fromStdString(c.name);
    QString text = line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const int r : rows) {
        if (r < 0 || r >= static_cast<int>(sheet.rows.size()))
            continue;
        line.clear();
        for (const calc::Cell& cell : sheet.rows[static_cast<std::size_t>(r)])
            line << QString::fromStdString(cell.text);
        text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

std::string setupName(const calc::StoredInputs& setup)
{
    for (int i = 0; i < calc::kPresetCount; ++i) {
        const calc::PresetRow& row = *calc::presetRow(i);
        bool same = true;
        for (int k = 0; k < calc::kPresetColumnCount; ++k)
            same = same && setup[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] ==
                               row[static_cast<std::size_t>(k)];
        if (same)
            return std::string(calc::presetName(i));
    }
    return "this setup";
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void StatusLine::say(const QString& text)
{
    if (text == this->text())
        return;
    ++changes_;
    // The name first: a label with a name of its own says nothing of a new
    // text, so a screen reader hears one change, not two.
    setAccessibleName(text);
    setText(text);
}

void PlainSheetModel::setSheet(calc::Sheet sheet)
{
    const bool sameShape = sheet.columns.size() == sheet_.columns.size() && sheet.rows.size() == sheet_.rows.size();
    if (!sameShape) {
        beginResetModel();
        sheet_ = std::move(sheet);
        endResetModel();
        return;
    }
    // Same rows and columns: the selection and scroll place stay.
    sheet_ = std::move(sheet);
    if (!sheet_.rows.empty() && !sheet_.columns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int PlainSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(sheet_.rows.size());
}

int PlainSheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(sheet_.columns.size());
}

QVariant PlainSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const calc::Column& column = sheet_.columns[static_cast<std::size_t>(index.column())];
    const calc::Cell& cell = sheet_.rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: return readableText(column, cell);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return QString::fromStdString(cell.text);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((cell.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant PlainSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const calc::Column& column = sheet_.columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(column.label);
    case Qt::ToolTipRole:
        return QString::fromStdString(column.name + (column.unit.empty() ? "" : " (" + column.unit + ")"));
    default: return {};
    }
}

std::vector<int> chosenRows(const QAbstractItemView& view, int rowCount)
{
    std::vector<int> rows;
    if (const QItemSelectionModel* s = view.selectionModel())
        for (const QModelIndex& i : s->selectedRows())
            rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        for (int r = 0; r < rowCount; ++r)
            rows.push_back(r);
    return rows;
}

} // namespace ui::workbench
