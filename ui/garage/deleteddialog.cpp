/*
 * Shows the deleted setups in a table and lets the user pick one to bring back. The dialog changes
 * nothing in the garage itself: it only ends as accepted or rejected, and the caller then asks
 * chosen for the setup. The button, the selection and the activation of a row all go by the same
 * two conditions, that a row is chosen and that bringing back is allowed.
 */
#include "deleteddialog.h"

#include "setupmodels.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ui::garage {

DeletedSetupsDialog::DeletedSetupsDialog(std::vector<::garage::Summary> deleted, bool canBringBack, QWidget* parent)
    : QDialog(parent)
    , model_(new SetupListModel(this))
{
    setObjectName(QStringLiteral("DeletedSetupsDialog"));
    setWindowTitle(QStringLiteral("Deleted Setups"));
    setWindowModality(Qt::WindowModal);
    model_->setSetups(std::move(deleted));
    view_ = makeTable(model_, QStringLiteral("Deleted setups"), this);
    view_->setObjectName(QStringLiteral("deleted"));
    auto* caption = new QLabel(model_->rowCount() == 0 ? QStringLiteral("No setup has been deleted.")
                                                       : QStringLiteral("&Deleted setups, latest first:"),
                               this);
    caption->setBuddy(view_);
    caption->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    bringBack_ = buttons->addButton(QStringLiteral("&Bring back"), QDialogButtonBox::AcceptRole);
    bringBack_->setObjectName(QStringLiteral("bringBack"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));
    // Activating a row by double click or Enter does not pass through the button, so its enabled
    // state is checked here too. Without that, a row could be accepted although canBringBack is
    // false.
    const auto bringBack = [this] {
        if (chosen() && bringBack_->isEnabled())
            accept();
    };
    connect(bringBack_, &QPushButton::clicked, this, bringBack);
    connect(view_, &QAbstractItemView::activated, this, bringBack);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, canBringBack] { bringBack_->setEnabled(canBringBack && chosen() != nullptr); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(view_, 1);
    layout->addWidget(buttons);
    resize(640, 360);

    // Disabled first, then selecting the first row fires the connection above, which enables the
    // button if allowed. An empty list selects nothing and leaves it disabled.
    bringBack_->setEnabled(false);
    if (model_->rowCount() > 0)
        view_->selectRow(0);
    view_->setFocus();
}

// The model is a child of the dialog and goes with it, so callers take what they need from the
// summary while the dialog exists.
const ::garage::Summary* DeletedSetupsDialog::chosen() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->at(rows.first().row());
}

} // namespace ui::garage
