#pragma once

#include "garage/store.h"

#include <QDialog>

#include <optional>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace ui::garage {

class RevisionListModel;

// "History": every revision of one setup, newest first, the notes of the
// chosen one, and what to do with it. The dialog only chooses; the garage
// window acts once it has closed.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    enum class Action { load, compare, sheet };

    HistoryDialog(std::vector<::garage::Revision> revisions, QWidget* parent = nullptr);

    // After accepted(): what was asked for, and for which revision.
    Action action() const { return action_; }
    const ::garage::Revision* chosen() const;

    QTableView* view() const { return view_; }
    std::int64_t setupId() const { return setupId_; }
    // The history read again (another program changed it), keeping the
    // chosen entry.
    void setRevisions(std::vector<::garage::Revision> revisions);
    QPushButton* button(Action action) const;

private:
    void choose(Action action);
    void showChosen();

    RevisionListModel* model_;
    QTableView* view_;
    QPlainTextEdit* notes_;
    QPushButton* load_;
    QPushButton* compare_;
    QPushButton* sheet_;
    Action action_ = Action::load;
    std::int64_t setupId_ = 0;
};

} // namespace ui::garage
