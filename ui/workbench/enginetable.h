#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QString>
#include <QValidator>

#include <array>
#include <functional>
#include <vector>

namespace ui::workbench {

// The engine's table as the racer types it: each cell's text kept as typed
// (an exact decimal is never turned into a binary fraction here), and
// beside each row what is wrong with it, in a column of its own, so that a
// refusal is read where the cell is rather than in a box that must be
// dismissed.
class EngineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = std::array<QString, 2>; // engine speed, torque or power
    enum ColumnIndex { rpmColumn = 0, valueColumn = 1, problemColumn = 2 };

    using QAbstractTableModel::QAbstractTableModel;

    void setHeaders(const QString& rpm, const QString& value, const QString& problem);
    // A new table: rows and their problems together.
    void setTable(std::vector<Row> rows, std::vector<QString> problems);
    const std::vector<Row>& rows() const { return rows_; }
    // What is wrong with each row, empty where nothing is.
    void setProblems(std::vector<QString> problems);
    const QString& problem(int row) const;

    // An empty row before `row` (rowCount() for the end).
    void insertEmptyRow(int row);
    void removeRowAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A cell's text changed, or a row came or went: the table is to be read
    // again.
    void edited();

private:
    std::vector<Row> rows_;
    std::vector<QString> problems_;
    std::array<QString, 3> headers_;
};

// What may stand in a cell while it is typed: digits with at most one
// decimal separator (a full stop or the locale's), as the decimal boxes
// take them. Whether the number is allowed is the table's to say, beside
// the cell.
class DecimalTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Edits a cell in a line edit that takes only decimal text.
class DecimalCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace ui::workbench
