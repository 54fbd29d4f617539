#pragma once

#include "view.h"

#include <QString>


class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ui {
class DecimalBox;
}

namespace ui::workbench {

class SheetTable;

// The gear table: every clutch bell and spur gear pair of the chosen lists
// with the setup's pulleys and tyres, as `veltrane-calc table` gives it; a
// "near" target puts the closest rows first; a row goes into the main
// window as its 1st or 2nd gear.
class GearTableView : public View {
    Q_OBJECT
public:
    explicit GearTableView(QWidget* parent = nullptr);

    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    SheetTable* table() const { return table_; }

private:
    void refresh() override;
    void showChoices();
    void useFor(bool first);

    QLineEdit* clutch_;
    QLineEdit* spur_;
    QComboBox* unit_;
    QComboBox* slot_;
    QSpinBox* shiftRpm_;
    QComboBox* near_;
    DecimalBox* nearValue_;
    SheetTable* table_;
    QPushButton* useFirst_;
    QPushButton* useSecond_;
    QString used_; // what a "Use for" button did, said with the result it brings
};

} // namespace ui::workbench
