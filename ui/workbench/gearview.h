#pragma once

#include "view.h"

#include <optional>

#include "report/document.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ui::workbench {

class DecimalBox;
class SheetTable;

// The gear table: every clutch bell and spur gear pair of the chosen lists
// with the setup's pulleys and tyres, as `veltrane-calc table` gives it; a
// "near" target puts the closest rows first; a row goes into the main
// window as its 1st or 2nd gear.
class GearTableView : public View {
    Q_OBJECT
public:
    explicit GearTableView(QWidget* parent = nullptr);

    void setSetup(const calc::StoredInputs& setup) override;
    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    SheetTable* table() const { return table_; }
    // What veltrane-calc table prints for this setup and these choices
    // (the sorting included); nullptr while there is no table.
    const report::Document* document() const override { return document_ ? &*document_ : nullptr; }

private:
    void refresh();
    void showChoices();
    void useFor(bool first);

    std::optional<calc::StoredInputs> setup_;
    std::optional<report::Document> document_;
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
};

} // namespace ui::workbench
