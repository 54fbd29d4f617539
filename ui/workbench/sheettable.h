#pragma once

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSettings;
class QTableView;

namespace calc {
struct Sheet;
}

namespace ui {
class StatusLine;
}

namespace ui::workbench {

class SheetModel;

// A sheet in a table with what every view's table offers: sorting by a
// header click or, from the keyboard, by "Sort by" and "Descending"; copy
// of the selected rows (Ctrl+C or the button); a row of actions below for
// the view's own buttons; and a status line that screen readers hear when
// the result changes.
class SheetTable : public QWidget {
    Q_OBJECT
public:
    // name: what the table is called for screen readers ("Gear table").
    explicit SheetTable(const QString& name, QWidget* parent = nullptr);

    void setSheet(calc::Sheet sheet);
    SheetModel* model() const { return model_; }
    QTableView* view() const { return view_; }

    // The shown rows that are selected, in order.
    std::vector<int> selectedRows() const;
    // The row a button such as "Apply" acts on: the current row if it is
    // selected, else the first selected; -1 for none.
    int chosenRow() const;

    // Puts the selected rows with the header on the clipboard; nothing
    // selected, nothing copied (and the button is disabled).
    void copySelectedRows() const;

    // Where a view adds its buttons; the copy button is already there, and
    // exports of the command's documents go beside it.
    QHBoxLayout* actions() const { return actions_; }

    // Sets the status line; a text equal to the shown one changes nothing,
    // so each new result is announced once (see StatusLine).
    void setStatus(const QString& text);
    QString status() const;
    StatusLine* statusLine() const { return status_; }

    // The sorting, by column name, under the settings' current group.
    void saveState(QSettings& settings) const;
    void restoreState(QSettings& settings);

    // Sorts by a column (-1: the sheet's own order) and shows it everywhere.
    void sortBy(int column, bool descending);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The rows chosen changed: buttons acting on a row may enable.
    void chosenRowChanged();

private:
    void fillSortChoices();
    void showSorting();

    SheetModel* model_;
    QTableView* view_;
    QComboBox* sortBy_;
    QCheckBox* descending_;
    QPushButton* copy_;
    QHBoxLayout* actions_;
    StatusLine* status_;
};

} // namespace ui::workbench
