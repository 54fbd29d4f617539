#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "garage/compare.h"

namespace ui::garage {

// A comparison as a table: a heading row before the inputs, the results and
// the key figures, then one row per item with both sides, the unit and the
// change. Rows that differ are bold, tinted and marked "≠", and a screen
// reader hears "differs" with them.
class CompareModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { item, left, right, unit, change, columnCount_ };
    enum class Section { inputs, results, figures };

    explicit CompareModel(QObject* parent = nullptr);

    // Keeps the row count when the shape stays, so that a view keeps its
    // place and selection while a side changes.
    void setComparison(::garage::Comparison comparison, const QString& leftTitle, const QString& rightTitle);
    const ::garage::Comparison& comparison() const { return comparison_; }

    // The table row of item `index` of a section; its heading is the row before.
    int rowOf(Section section, int index) const;
    // The compared row at a table row; nullptr for a heading.
    const ::garage::CompareRow* compareRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Place {
        Section section;
        int index; // -1 for the heading
    };
    Place placeOf(int row) const;
    int sectionSize(Section section) const;

    ::garage::Comparison comparison_;
    QString leftTitle_, rightTitle_;
};

} // namespace ui::garage
