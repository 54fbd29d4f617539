/*
 * Presents a garage comparison as one flat table that views read through Qt's model calls. The
 * three lists of the comparison are laid end to end, each under a heading row, and nothing about
 * that layout is stored: row numbers are worked out from the list sizes on each call.
 * setComparison swaps in new content and tells the views either to start over or just to repaint.
 * The cell texts, colours and fonts then come from the compared row found for a table row, or from
 * the heading case when there is none.
 */
#include "comparemodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace ui::garage {

namespace {

// The order of the sections in the table. rowOf and placeOf both walk this array, which keeps them
// inverse to each other; a section left out here would have no rows that either could find.
constexpr CompareModel::Section kSections[] = {CompareModel::Section::inputs, CompareModel::Section::results,
                                               CompareModel::Section::figures};

QString headingOf(CompareModel::Section s)
{
    switch (s) {
    case CompareModel::Section::inputs: return CompareModel::tr("Inputs");
    case CompareModel::Section::results: return CompareModel::tr("Results");
    case CompareModel::Section::figures: return CompareModel::tr("Key figures");
    }
    return {};
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

CompareModel::CompareModel(QObject* parent) : QAbstractTableModel(parent) {}

int CompareModel::sectionSize(Section s) const
{
    switch (s) {
    case Section::inputs: return static_cast<int>(comparison_.inputs.size());
    case Section::results: return static_cast<int>(comparison_.results.size());
    case Section::figures: return static_cast<int>(comparison_.figures.size());
    }
    return 0;
}

// Equal list sizes mean the same rows in the same places, so a repaint is enough. Any other size
// changes the row numbering, and the reset has to begin before comparison_ is replaced, because
// rowCount reads it directly.
void CompareModel::setComparison(::garage::Comparison comparison, const QString& leftTitle, const QString& rightTitle)
{
    const bool sameShape = comparison.inputs.size() == comparison_.inputs.size() &&
                           comparison.results.size() == comparison_.results.size() &&
                           comparison.figures.size() == comparison_.figures.size();
    if (!sameShape)
        beginResetModel();
    comparison_ = std::move(comparison);
    const bool newTitles = leftTitle != leftTitle_ || rightTitle != rightTitle_;
    leftTitle_ = leftTitle;
    rightTitle_ = rightTitle;
    if (!sameShape) {
        endResetModel();
        return;
    }
    // The headings alone make three rows, so the last row is always a valid index here.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
    if (newTitles)
        emit headerDataChanged(Qt::Horizontal, left, right);
}

// Skips whole sections, each its heading plus its items, until it reaches the wanted one. With 14
// inputs, result 0 is at row 15 + 1 + 0 = 16. The index is not checked against the section's size.
int CompareModel::rowOf(Section section, int index) const
{
    int row = 0;
    for (Section s : kSections) {
        if (s == section)
            return row + 1 + index;
        row += 1 + sectionSize(s);
    }
    return -1;
}

// The inverse of rowOf: takes each section's rows off until the rest falls inside one. With 14
// inputs, row 16 is beyond the inputs (16 > 14), becomes 16 - 15 = 1, and is result 0; row 15
// becomes 0, the heading, with index -1. A row past the end gives -2, which compareRow treats like
// a heading.
CompareModel::Place CompareModel::placeOf(int row) const
{
    for (Section s : kSections) {
        if (row <= sectionSize(s))
            return {s, row - 1};
        row -= 1 + sectionSize(s);
    }
    return {Section::figures, -2};
}

const ::garage::CompareRow* CompareModel::compareRow(int row) const
{
    const Place p = placeOf(row);
    if (p.index < 0)
        return nullptr;
    switch (p.section) {
    case Section::inputs: return &comparison_.inputs[static_cast<std::size_t>(p.index)];
    case Section::results: return &comparison_.results[static_cast<std::size_t>(p.index)];
    case Section::figures: return &comparison_.figures[static_cast<std::size_t>(p.index)];
    }
    return nullptr;
}

int CompareModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The 3 counts the headings, which stay even when their sections are empty.
    return 3 + sectionSize(Section::inputs) + sectionSize(Section::results) + sectionSize(Section::figures);
}

int CompareModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

Qt::ItemFlags CompareModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant CompareModel::data(const QModelIndex& index, int role) const
{
    // Without the row check, a row past the end would come back from compareRow as nullptr and be
    // shown as a "Key figures" heading.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ::garage::CompareRow* r = compareRow(index.row());
    if (r == nullptr) {
        // A heading: its name in the first column, bold.
        if (index.column() == item && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
            return headingOf(placeOf(index.row()).section);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case item: return r->differs ? QStringLiteral("\u2260 ") + qs(r->label) : qs(r->label);
        case left: return qs(r->left);
        case right: return qs(r->right);
        case unit: return qs(r->unit);
        // A row can differ without a delta to show; the word then stands in so that the cell is
        // not blank.
        case change: return r->differs && r->delta.empty() ? tr("differs") : qs(r->delta);
        }
        break;
    case Qt::AccessibleTextRole:
        // What a screen reader says of a cell: the plain label, "differs"
        // for the marker, and "none" rather than silence for an empty cell.
        switch (index.column()) {
        case item: return r->differs ? tr("%1, differs").arg(qs(r->label)) : qs(r->label);
        case left: return r->left.empty() ? tr("none") : qs(r->left);
        case right: return r->right.empty() ? tr("none") : qs(r->right);
        case unit: return r->unit.empty() ? tr("no unit") : qs(r->unit);
        case change: return !r->differs ? tr("same") : r->delta.empty() ? tr("differs") : qs(r->delta);
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == item)
            return qs(r->name);
        break;
    case Qt::FontRole:
        if (r->differs) {
            QFont f;
            f.setBold(true);
            return f;
        }
        break;
    case Qt::BackgroundRole:
        if (r->differs)
            return QBrush(QColor(255, 243, 196));
        break;
    case Qt::ForegroundRole:
        // Dark text on the tint whatever the palette.
        if (r->differs)
            return QBrush(QColor(0, 0, 0));
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == left || index.column() == right || index.column() == change)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

QVariant CompareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (section) {
    case item: return tr("Item");
    case left: return tr("Left: %1").arg(leftTitle_);
    case right: return tr("Right: %1").arg(rightTitle_);
    case unit: return tr("Unit");
    case change: return tr("Change, right minus left");
    }
    return {};
}

} // namespace ui::garage
