#pragma once

#include "garage/store.h"

#include <QDialog>

#include <optional>
#include <vector>

class QPushButton;
class QTableView;

namespace ui::garage {

class SetupListModel;

// "Deleted setups": the setups deleted, latest first, to bring one back.
// The garage window brings it back once the dialog has closed.
class DeletedSetupsDialog : public QDialog {
    Q_OBJECT
public:
    DeletedSetupsDialog(std::vector<::garage::Summary> deleted, bool canBringBack, QWidget* parent = nullptr);

    // After accepted(): the setup to bring back.
    const ::garage::Summary* chosen() const;

    QTableView* view() const { return view_; }
    QPushButton* bringBackButton() const { return bringBack_; }

private:
    SetupListModel* model_;
    QTableView* view_;
    QPushButton* bringBack_;
};

} // namespace ui::garage
