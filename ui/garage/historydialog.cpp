/*
 * Shows one setup's history as a table with the notes of the selected row, and records which of
 * three actions the user picked for it. Revisions go into the model, the table's selection decides
 * what chosen() returns, and each selection change runs showChosen() to refresh the notes and
 * buttons. A button or an activated row goes through choose(), which stores the action and
 * accepts. The caller then reads action() and chosen() while the dialog still exists, since the
 * revision returned lives in its model.
 */
#include "historydialog.h"

#include "setupmodels.h"
#include "texts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ui::garage {

HistoryDialog::HistoryDialog(std::vector<::garage::Revision> revisions, QWidget* parent)
    : QDialog(parent)
    , model_(new RevisionListModel(this))
    , notes_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("HistoryDialog"));
    // The vector arrives oldest first, so back() holds the newest name. Both this and the id must
    // be read before the vector is moved into the model.
    const QString name = revisions.empty() ? QString() : qtext(revisions.back().setup.name);
    setWindowTitle(QStringLiteral("History of %1").arg(quotedName(utf8(name))));
    setWindowModality(Qt::WindowModal);
    setupId_ = revisions.empty() ? 0 : revisions.front().setupId;
    model_->setRevisions(std::move(revisions));
    view_ = makeTable(model_, QStringLiteral("Revisions"), this);
    view_->setObjectName(QStringLiteral("revisions"));
    // Widths are fitted once, to the rows already in the model; setRevisions() does not fit them
    // again.
    view_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);

    auto* caption = new QLabel(QStringLiteral("&Revisions, with each deletion and bringing back, newest first:"), this);
    caption->setBuddy(view_);
    auto* notesCaption = new QLabel(QStringLiteral("Notes of the chosen revision:"), this);
    notesCaption->setBuddy(notes_);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setAccessibleName(QStringLiteral("Notes of the chosen revision"));
    notes_->setReadOnly(true);
    notes_->setTabChangesFocus(true);
    notes_->setMaximumHeight(110);

    auto* buttons = new QDialogButtonBox(this);
    load_ = buttons->addButton(QStringLiteral("&Load"), QDialogButtonBox::ActionRole);
    load_->setObjectName(QStringLiteral("load"));
    compare_ = buttons->addButton(QStringLiteral("Compare with &current\u2026"), QDialogButtonBox::ActionRole);
    compare_->setObjectName(QStringLiteral("compare"));
    sheet_ = buttons->addButton(QStringLiteral("&Print setup sheet\u2026"), QDialogButtonBox::ActionRole);
    sheet_->setObjectName(QStringLiteral("sheet"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));
    connect(load_, &QPushButton::clicked, this, [this] { choose(Action::load); });
    connect(compare_, &QPushButton::clicked, this, [this] { choose(Action::compare); });
    connect(sheet_, &QPushButton::clicked, this, [this] { choose(Action::sheet); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(view_, &QAbstractItemView::activated, this, [this] { choose(Action::load); });
    // The selection model exists only once makeTable() has given the view its model, so this
    // connection cannot come earlier.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryDialog::showChosen);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(view_, 1);
    layout->addWidget(notesCaption);
    layout->addWidget(notes_);
    layout->addWidget(buttons);
    resize(760, 420);

    if (model_->rowCount() > 0)
        view_->selectRow(0);
    // With no rows nothing gets selected and no signal comes, so this call is what disables the
    // buttons.
    showChosen();
    view_->setFocus();
}

void HistoryDialog::setRevisions(std::vector<::garage::Revision> revisions)
{
    const ::garage::Revision* r = chosen();
    // Copied out because r points into the vector that the next line replaces. Rows are matched by
    // event, not position: if row 0 was chosen and one newer entry arrives, the choice is now row
    // 1.
    const int event = r ? r->event : 0;
    model_->setRevisions(std::move(revisions));
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->at(row)->event == event)
            view_->selectRow(row);
    // A model reset clears the selection without a signal. If the event is gone, this empties the
    // notes and disables the buttons.
    showChosen();
}

// The pointer is good only until the next setRevisions(); null means no row is selected.
const ::garage::Revision* HistoryDialog::chosen() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->at(rows.first().row());
}

QPushButton* HistoryDialog::button(Action action) const
{
    switch (action) {
    case Action::load: return load_;
    case Action::compare: return compare_;
    case Action::sheet: return sheet_;
    }
    return nullptr;
}

void HistoryDialog::choose(Action action)
{
    if (!chosen())
        return;
    // Set before accept(), so that whoever handles accepted() already reads the right action.
    action_ = action;
    accept();
}

void HistoryDialog::showChosen()
{
    const ::garage::Revision* r = chosen();
    for (QPushButton* b : {load_, compare_, sheet_})
        b->setEnabled(r != nullptr);
    notes_->setPlainText(r ? qtext(r->setup.notes) : QString());
}

} // namespace ui::garage
