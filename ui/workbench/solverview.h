#pragma once

#include "view.h"

#include <QString>

#include "calc/gearing.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ui {
class DecimalBox;
}

namespace ui::workbench {

class SheetTable;

// The pulley solver: which tooth counts of up to four pulleys give the
// wanted drive difference, as `veltrane-calc solve` answers it. The search
// takes well under a millisecond, so it runs again on every change.
class SolverView : public View {
    Q_OBJECT
public:
    explicit SolverView(QWidget* parent = nullptr);

    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    SheetTable* table() const { return table_; }

    static constexpr int kPulleyCount = 6;

private:
    void refresh() override;
    void apply();
    calc::SpeedUnit unit() const;

    struct PulleyRow {
        calc::Input pulley;
        QCheckBox* vary;
        QLineEdit* values;
    };

    std::array<PulleyRow, kPulleyCount> pulleys_;
    QCheckBox* followWant_;
    QCheckBox* keepGearing_;
    QComboBox* unit_;
    DecimalBox* want_;
    DecimalBox* tolerance_;
    QSpinBox* limit_;
    SheetTable* table_;
    QPushButton* apply_;
    QString applied_; // what "Apply" did, said with the result it brings
};

} // namespace ui::workbench
