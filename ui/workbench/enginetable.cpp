/*
 * Keeps an editable table of number texts with a read-only column of problems beside it. The
 * delegate gives each cell an editor whose validator holds back anything but decimal text; setData
 * stores the result and emits edited(). Whoever listens can judge the rows and hand the verdicts
 * back through setProblems, which does not emit edited() and so starts no new round. The rows and
 * their problems are parallel lists, kept the same length by every change.
 */
#include "enginetable.h"

#include <QLineEdit>
#include <QLocale>

namespace ui::workbench {

void EngineTableModel::setHeaders(const QString& rpm, const QString& value, const QString& problem)
{
    const std::array<QString, 3> headers{rpm, value, problem};
    if (headers == headers_)
        return;
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void EngineTableModel::setTable(std::vector<Row> rows, std::vector<QString> problems)
{
    beginResetModel();
    rows_ = std::move(rows);
    problems_ = std::move(problems);
    // One problem text per row, whatever was passed: three rows with one problem get two empty
    // ones, and surplus texts are cut off.
    problems_.resize(rows_.size());
    endResetModel();
}

// Signals just the cells whose text differs, without a model reset, so the views keep their
// selection and any open editor.
void EngineTableModel::setProblems(std::vector<QString> problems)
{
    problems.resize(rows_.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (problems[i] == problems_[i])
            continue;
        problems_[i] = problems[i];
        const QModelIndex cell = index(static_cast<int>(i), problemColumn);
        emit dataChanged(cell, cell);
    }
}

const QString& EngineTableModel::problem(int row) const
{
    return problems_.at(static_cast<std::size_t>(row));
}

void EngineTableModel::insertEmptyRow(int row)
{
    // A row out of range is brought to the nearest end: 99 in a table of five rows inserts at 5,
    // after the last.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, Row{});
    problems_.insert(problems_.begin() + row, QString());
    endInsertRows();
    emit edited();
}

void EngineTableModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    problems_.erase(problems_.begin() + row);
    endRemoveRows();
    emit edited();
}

int EngineTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EngineTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant EngineTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (index.column() == problemColumn) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return problems_[row];
        return {};
    }
    const QString& text = rows_[row][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The refusal is heard with the cell it is about.
        return problems_[row];
    default:
        return {};
    }
}

bool EngineTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() == problemColumn || index.row() >= rowCount())
        return false;
    QString text = value.toString().trimmed();
    QString& cell = rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    // Compared after trimming, so "1200 " over "1200" counts as accepted but signals nothing and
    // causes no new reading.
    if (cell == text)
        return true;
    cell = std::move(text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit edited();
    return true;
}

Qt::ItemFlags EngineTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == problemColumn ? flags : flags | Qt::ItemIsEditable;
}

QVariant EngineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 for the reader, while the model counts from 0.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < 3 ? headers_[static_cast<std::size_t>(section)] : QVariant();
}

// Judges the trimmed text and leaves the input as it is. "12.5" is acceptable, "12." is
// intermediate, and "1.2.3" is invalid at its second point.
QValidator::State DecimalTextValidator::validate(QString& input, int&) const
{
    const QString t = input.trimmed();
    const QString separator = QLocale().decimalPoint();
    bool point = false;
    for (const QChar c : t) {
        // isDigit() also accepts digits of other scripts; the bound of 128 leaves 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            continue;
        if ((c == QLatin1Char('.') || QString(c) == separator) && !point) {
            point = true;
            continue;
        }
        return Invalid;
    }
    // An empty text or one ending in a separator is intermediate rather than invalid, so that a
    // cell can be cleared and "12." typed on the way to "12.5".
    return t.isEmpty() || t.endsWith(QLatin1Char('.')) || t.endsWith(separator) ? Intermediate : Acceptable;
}

QWidget* DecimalCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The line edit is the validator's parent, so the validator is deleted with the editor.
        line->setValidator(new DecimalTextValidator(line));
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return editor;
}

} // namespace ui::workbench
