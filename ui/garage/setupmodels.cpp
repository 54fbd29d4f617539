/*
 * Feeds the garage's setups and revisions to table views, and builds the views themselves. Each
 * model holds a vector that is replaced whole inside a model reset, and makes a cell's text only
 * when data() is asked for it. Row lookups go through at(), which turns a bad row into nullptr, so
 * data() answers such an index with an empty value. Pointers from at() lead into the vector and
 * last only until it is next replaced.
 */
#include "setupmodels.h"

#include "texts.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace ui::garage {

// The swap has to lie between the two reset calls, so that views drop their old indexes and
// selection and read the row count again.
void SetupListModel::setSetups(std::vector<::garage::Summary> setups)
{
    beginResetModel();
    setups_ = std::move(setups);
    endResetModel();
}

// An invalid index has row -1 and so ends here as nullptr, which is what data() relies on.
const ::garage::Summary* SetupListModel::at(int row) const
{
    return row >= 0 && row < rowCount() ? &setups_[static_cast<std::size_t>(row)] : nullptr;
}

// Searches from the top, so the cost grows with the list.
int SetupListModel::rowOf(std::int64_t id) const
{
    const auto it = std::find_if(setups_.begin(), setups_.end(), [id](const auto& s) { return s.id == id; });
    return it == setups_.end() ? -1 : static_cast<int>(it - setups_.begin());
}

int SetupListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; a cell is never a parent, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(setups_.size());
}

int SetupListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant SetupListModel::data(const QModelIndex& index, int role) const
{
    const ::garage::Summary* s = at(index.row());
    if (!s)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == revision ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    // The tooltip repeats the cell's text, so a value cut off by a narrow column can still be read
    // in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case name: return qtext(s->name);
    case car: return qtext(s->car);
    case track: return qtext(s->track);
    case date: return qtext(s->date);
    case revision: return s->revision;
    default: return {};
    }
}

QVariant SetupListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and roles such as font or alignment keep the base class's answers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case name: return QStringLiteral("Name");
    case car: return QStringLiteral("Car");
    case track: return QStringLiteral("Track");
    case date: return QStringLiteral("Date");
    case revision: return QStringLiteral("Revision");
    default: return {};
    }
}

void RevisionListModel::setRevisions(std::vector<::garage::Revision> revisions)
{
    beginResetModel();
    revisions_ = std::move(revisions);
    // Reversed inside the reset, so no view sees the oldest-first order: revisions 1, 2, 3 become
    // rows 3, 2, 1. Passing an already reversed list would show the oldest first.
    std::reverse(revisions_.begin(), revisions_.end());
    endResetModel();
}

const ::garage::Revision* RevisionListModel::at(int row) const
{
    return row >= 0 && row < rowCount() ? &revisions_[static_cast<std::size_t>(row)] : nullptr;
}

// Looks for the revision's number, not its event. The search starts at the newest row, so if
// entries share a number the newest of them is found.
int RevisionListModel::rowOf(int number) const
{
    const auto it = std::find_if(revisions_.begin(), revisions_.end(), [number](const auto& r) { return r.number == number; });
    return it == revisions_.end() ? -1 : static_cast<int>(it - revisions_.begin());
}

int RevisionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(revisions_.size());
}

int RevisionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RevisionListModel::data(const QModelIndex& index, int role) const
{
    const ::garage::Revision* r = at(index.row());
    if (!r)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == number || index.column() == temperature ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                                         : QVariant();
    const ::garage::Setup& s = r->setup;
    // Two columns show a shortened or reformatted text, so their tooltips give the stored one: the
    // time as saved and the notes in full. The other columns fall through and repeat their cell.
    if (role == Qt::ToolTipRole) {
        if (index.column() == savedAt)
            return qtext(r->savedAt);
        if (index.column() == notes)
            return qtext(s.notes);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case number: return r->number;
    case savedAt: return savedAtText(r->savedAt);
    case name: return qtext(s.name);
    case car: return qtext(s.car);
    case track: return qtext(s.track);
    case date: return qtext(s.date);
    case surface: return qtext(s.surface);
    case temperature: return temperatureText(s.temperatureTenths);
    case state:
        switch (r->change) {
        case ::garage::Change::saved: return QStringLiteral("Saved");
        case ::garage::Change::deleted: return QStringLiteral("Deleted");
        case ::garage::Change::restored: return QStringLiteral("Brought back");
        }
        // Reached only by a change value that none of the cases names; the cell is then empty.
        return {};
    // Section 0 to 0 is the text before the first line break: "Wet track\nSofter springs" shows
    // "Wet track". Notes without a break are shown whole.
    case notes: return qtext(s.notes).section(QLatin1Char('\n'), 0, 0);
    default: return {};
    }
}

QVariant RevisionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case number: return QStringLiteral("Revision");
    case savedAt: return QStringLiteral("When");
    case name: return QStringLiteral("Name");
    case car: return QStringLiteral("Car");
    case track: return QStringLiteral("Track");
    case date: return QStringLiteral("Date");
    case surface: return QStringLiteral("Surface");
    case temperature: return QStringLiteral("Temperature");
    case state: return QStringLiteral("Change");
    case notes: return QStringLiteral("Notes");
    default: return {};
    }
}

// The view belongs to the parent but does not take over the model, which needs an owner of its own
// that keeps it alive. Setting the model also creates the selection model, so callers can connect
// to it as soon as this returns.
QTableView* makeTable(QAbstractItemModel* model, const QString& accessibleName, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setAccessibleName(accessibleName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    // Rows have one fixed height, so a long text is cut short instead of wrapping onto lines that
    // would not fit.
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    // Fixed heights: nothing is measured per row, however many rows.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A font 16 pixels high gives rows of 22. The height is taken once, from the font the view has
    // now.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    // Clicking a header does nothing, so it cannot select a column where only whole rows are meant
    // to be chosen.
    view->horizontalHeader()->setSectionsClickable(false);
    return view;
}

} // namespace ui::garage
