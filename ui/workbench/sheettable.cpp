/*
 * Puts a sheet model in a table view, with a sort chooser, a direction box, a copy button and a
 * status line around it. Header clicks, the chooser and the box all go through sortBy(), which
 * changes the model and then has showSorting() set the controls to match it. The model thus holds
 * the only record of the sorting, and saving reads it from there. A new sheet goes through
 * setSheet(), which remembers the chosen row by its tooth counts and looks for it again
 * afterwards. chosenRowChanged tells listeners, the copy button among them, to look at the
 * selection again.
 */
#include "sheettable.h"

#include "sheetmodel.h"
#include "viewparts.h"
#include "ui/controls/statusline.h"

#include "ui/controls/settingkey.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ui::workbench {

namespace {

// The sorting, under the group of the view the table is in.
const ui::SettingKey<QString> kSortBy{"sortBy"}; // a column's name; none: as the rows come
const ui::SettingKey<bool> kDescending{"descending", false};

// What identifies a row across recalculations: its tooth counts.
std::vector<std::string> keyOf(const calc::Sheet& sheet, int row)
{
    // Takes the full text of each cell whose column has the unit "teeth", in column order: cells
    // of 15 and 44 teeth give {"15", "44"}. Row -1, or a sheet without such columns, gives an
    // empty key, which setSheet() takes as nothing to look for.
    std::vector<std::string> key;
    if (row < 0 || row >= static_cast<int>(sheet.rows.size()))
        return key;
    for (std::size_t c = 0; c < sheet.columns.size(); ++c)
        if (sheet.columns[c].unit == "teeth")
            key.push_back(sheet.rows[static_cast<std::size_t>(row)][c].text);
    return key;
}

} // namespace

SheetTable::SheetTable(const QString& name, QWidget* parent)
    : QWidget(parent)
    , model_(new SheetModel(this))
    , view_(new QTableView(this))
    , sortBy_(new QComboBox(this))
    , descending_(new QCheckBox(QStringLiteral("&Descending"), this))
    , copy_(new QPushButton(QStringLiteral("&Copy rows"), this))
    , actions_(new QHBoxLayout)
    , status_(new StatusLine(this))
{
    view_->setObjectName(QStringLiteral("table"));
    view_->setModel(model_);
    view_->setAccessibleName(name);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setTabKeyNavigation(false); // Tab leaves the table for the buttons
    view_->setWordWrap(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    // Rows of one height: a new table of hundreds of rows is laid out at once.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    // Limits how many rows are measured when columns are fitted to their contents, so a long sheet
    // does not slow the fitting down.
    header->setResizeContentsPrecision(40);
    header->setSortIndicatorShown(true);
    // Section -1 puts the arrow on no column, which stands for the sheet's own order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (!model_->isSortable(column))
            return;
        // A click on the sorted column flips its direction, and another column starts ascending:
        // three clicks on one unsorted column give ascending, descending, ascending.
        const bool again = column == model_->sortColumn();
        sortBy(column, again ? model_->sortOrder() == Qt::AscendingOrder : false);
    });

    sortBy_->setObjectName(QStringLiteral("sortBy"));
    sortBy_->setAccessibleName(QStringLiteral("Sort by"));
    sortBy_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    descending_->setObjectName(QStringLiteral("descending"));
    auto* sortLabel = new QLabel(QStringLiteral("Sort &by:"), this);
    sortLabel->setBuddy(sortBy_);
    // activated comes only from the user's choice, not from setCurrentIndex(), so showSorting()
    // does not set off another sort here. The item's data is the column name, empty for "Table
    // order".
    connect(sortBy_, &QComboBox::activated, this, [this] {
        const std::string name = sortBy_->currentData().toString().toStdString();
        sortBy(name.empty() ? -1 : model_->sheet().column(name), descending_->isChecked());
    });
    // toggled also fires when the code sets the box, which is why showSorting() blocks its
    // signals.
    connect(descending_, &QCheckBox::toggled, this, [this](bool on) { sortBy(model_->sortColumn(), on); });

    copy_->setObjectName(QStringLiteral("copyRows"));
    copy_->setToolTip(QStringLiteral("Copies the selected rows with the header, every digit, separated by tabs"));
    connect(copy_, &QPushButton::clicked, this, &SheetTable::copySelectedRows);
    // The table's own copy takes one cell's shown text; ours every digit of
    // the rows.
    view_->installEventFilter(this);

    status_->setObjectName(QStringLiteral("status"));
    // Read with the mouse; Tab goes from the choices to the sorting.
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // setModel() gives the view a new selection model, so these connections must come after it,
    // and setting another model later would leave them on the old one.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SheetTable::chosenRowChanged);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SheetTable::chosenRowChanged);
    // Nothing selected, nothing to copy.
    connect(this, &SheetTable::chosenRowChanged, this, [this] { copy_->setEnabled(view_->selectionModel()->hasSelection()); });
    copy_->setEnabled(false);

    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(sortLabel);
    sortRow->addWidget(sortBy_);
    sortRow->addWidget(descending_);
    sortRow->addStretch(1);
    actions_->addStretch(1);
    // Exports of the command's documents (CSV, JSON) belong here, beside the copy.
    actions_->addWidget(copy_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(status_);
    column->addLayout(sortRow);
    column->addWidget(view_, 1);
    column->addLayout(actions_);
    setTabOrder(sortBy_, descending_);
    setTabOrder(descending_, view_);
    fillSortChoices();
}

void SheetTable::setSheet(calc::Sheet sheet)
{
    // Both are read before the model changes: a reset clears the selection, and the old rows are
    // needed to build the key.
    const std::vector<std::string> chosen = keyOf(model_->sheet(), chosenRow());
    const std::vector<std::string> columnsBefore = model_->sheet().names();
    model_->setSheet(std::move(sheet));
    fillSortChoices();
    // Widths fitted to headers and the first rows when the columns change,
    // not on every recalculation.
    if (model_->sheet().names() != columnsBefore)
        view_->resizeColumnsToContents();
    // The row chosen before stays chosen while the table still has it;
    // no other row is chosen in its place.
    if (!chosen.empty()) {
        // Searched in the shown order, and the first row with the same key wins. Where several
        // rows were selected, only the chosen one is selected again.
        const calc::Sheet& shown = model_->sheet();
        int found = -1;
        for (int r = 0; r < static_cast<int>(shown.rows.size()) && found < 0; ++r)
            if (keyOf(shown, r) == chosen)
                found = r;
        if (found >= 0)
            view_->selectionModel()->setCurrentIndex(model_->index(found, 0), QItemSelectionModel::ClearAndSelect |
                                                                                  QItemSelectionModel::Rows);
        else
            view_->selectionModel()->clearSelection();
    }
    // A model reset clears the selection without a signal, and the chosen row may hold new figures
    // even when it stays in place, so listeners are told in either case.
    emit chosenRowChanged();
}

bool SheetTable::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only key events may be read as QKeyEvent.
    // Accepting the ShortcutOverride keeps a shortcut elsewhere in the window from taking the
    // keys, so they arrive as the KeyPress that does the copying.
    if (watched == view_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::KeyPress)
            copySelectedRows();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<int> SheetTable::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The selection model lists rows in the order of its ranges, not from top to bottom; sorted,
    // the copied lines follow the table.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int SheetTable::chosenRow() const
{
    // The current row can be unselected, for instance after clearSelection(), so it counts only
    // while selected. Otherwise the first row the selection lists is taken, and -1 means none.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && view_->selectionModel()->isRowSelected(current.row()))
        return current.row();
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void SheetTable::copySelectedRows() const
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    QApplication::clipboard()->setText(model_->rowsAsText(rows));
}

void SheetTable::setStatus(const QString& text)
{
    status_->say(text);
}

QString SheetTable::status() const
{
    return status_->text();
}

void SheetTable::saveState(QSettings& settings) const
{
    // The model's name is saved rather than the chooser's entry, so a sorting by a column the
    // present sheet lacks is kept too.
    kSortBy.write(settings, utf8(model_->sortName()));
    kDescending.write(settings, model_->sortOrder() == Qt::DescendingOrder);
}

void SheetTable::restoreState(QSettings& settings)
{
    const std::string name = kSortBy.read(settings).toStdString();
    const bool descending = kDescending.read(settings);
    // Goes by name, not through sortBy(), because the sheet with that column may not have been set
    // yet; the model applies the sorting when it comes.
    model_->sortByName(name, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    fillSortChoices();
}

void SheetTable::sortBy(int column, bool descending)
{
    model_->sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    showSorting();
    // Sorting resets the model and so drops the selection silently; without this the copy button
    // would stay enabled with nothing selected.
    emit chosenRowChanged();
}

void SheetTable::fillSortChoices()
{
    // "Table order" comes first with an empty name, and showSorting() relies on it being item 0.
    QList<std::pair<QString, QString>> choices{{QStringLiteral("Table order"), QString()}};
    const calc::Sheet& sheet = model_->sheet();
    for (int c = 0; c < static_cast<int>(sheet.columns.size()); ++c)
        if (model_->isSortable(c))
            choices.append({model_->headerData(c, Qt::Horizontal).toString(),
                            utf8(sheet.columns[static_cast<std::size_t>(c)].name)});
    // Refilled only when the columns change: a new list resizes the box and
    // lays the window out again, which a recalculation need not pay for.
    bool same = sortBy_->count() == choices.size();
    for (int i = 0; same && i < sortBy_->count(); ++i)
        same = sortBy_->itemText(i) == choices[i].first && sortBy_->itemData(i).toString() == choices[i].second;
    if (!same) {
        const QSignalBlocker block(sortBy_);
        sortBy_->clear();
        for (const auto& [text, name] : choices)
            sortBy_->addItem(text, name);
    }
    // Runs even when the list was left as it was, because the sorting or the sorted column's index
    // can change without the choices changing.
    showSorting();
}

void SheetTable::showSorting()
{
    const int column = model_->sortColumn();
    const bool descending = model_->sortOrder() == Qt::DescendingOrder;
    view_->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Without the blocks, setting the box would call sortBy() from its toggled signal and sort a
    // second time.
    const QSignalBlocker blockList(sortBy_);
    const QSignalBlocker blockCheck(descending_);
    const int item = column < 0 ? 0 : sortBy_->findData(utf8(model_->sheet().columns[static_cast<std::size_t>(column)].name));
    // findData() gives -1 for a name not in the list, and max turns that into item 0, "Table
    // order".
    sortBy_->setCurrentIndex(std::max(item, 0));
    descending_->setChecked(descending);
}

} // namespace ui::workbench
