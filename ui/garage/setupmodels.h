#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

#include "garage/store.h"

class QTableView;

namespace ui::garage {

// Setups as the garage lists them (each its latest revision): name, car,
// track, date, revision. Texts are made only for the rows a view shows, so a
// garage of thousands lists as quickly as the garage reads it.
class SetupListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, car, track, date, revision, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;

    void setSetups(std::vector<::garage::Summary> setups);
    const std::vector<::garage::Summary>& setups() const { return setups_; }
    // nullptr outside the rows.
    const ::garage::Summary* at(int row) const;
    // -1 when that setup is not listed.
    int rowOf(std::int64_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<::garage::Summary> setups_;
};

// The revisions of one setup, newest first: number, when saved, the
// setup's texts and conditions, and whether it marks a deletion.
class RevisionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { number, savedAt, name, car, track, date, surface, temperature, state, notes, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;

    // In the garage's order (oldest first); shown newest first.
    void setRevisions(std::vector<::garage::Revision> revisions);
    const ::garage::Revision* at(int row) const;
    int rowOf(int number) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<::garage::Revision> revisions_;
};

// A list of rows for the garage's windows: whole rows chosen one at a time,
// not edited, rows of one height however many there are, Tab leaving it.
QTableView* makeTable(QAbstractItemModel* model, const QString& accessibleName, QWidget* parent);

} // namespace ui::garage
