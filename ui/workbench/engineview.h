#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "chart/chart.h"
#include "engine/engine.h"
#include "view.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ui {
class FigureLabel;
class StatusLine;
}

namespace ui::charts {
class ChartView;
}

namespace ui::workbench {

class EngineChoice;
class EngineGarage;
class EngineTableModel;

// The engine the best shift is worked out for: an example or an engine of
// the garage, its table edited cell by cell (each refusal said beside its
// row), its torque and power curves drawn as the table changes, a table
// imported from CSV or TSV after a preview, and the engine saved to the
// garage with a name and notes.
class EngineView : public View {
    Q_OBJECT
public:
    EngineView(EngineChoice* choice, EngineGarage* garage, QWidget* parent = nullptr);

    // Nothing here depends on the main window's setup.
    void setSetup(const calc::StoredInputs& setup) override;
    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    // Chooses an engine of the chooser by its item's text; false when there
    // is none of that name.
    bool choose(const QString& name);
    // The garage's engine of that name, read from the file again.
    bool chooseKept(const QString& name);
    // The name of the garage's engine chosen; empty for an example or none.
    QString keptName() const;
    // Takes an engine's texts into the table (an import, a garage engine).
    void showEngine(const engine::EngineText& text, const QString& origin);
    // The table's texts as they now stand.
    engine::EngineText engineText() const;

    // Asks for a file and imports it after the preview.
    void importFile();
    // Imports the file at path after the preview; empty when it was taken,
    // else why not (also said in the status line).
    QString importPath(const QString& path);
    void saveToGarage();

    const chart::Chart& chart() const { return chart_; }
    QComboBox* chooser() const { return chooser_; }
    QComboBox* unitBox() const { return unit_; }
    QLineEdit* revLimitEdit() const { return revLimit_; }
    QTableView* table() const { return table_; }
    EngineTableModel* model() const { return model_; }
    QPushButton* addRowButton() const { return addRow_; }
    QPushButton* removeRowButton() const { return removeRow_; }
    StatusLine* statusLine() const { return status_; }
    QString status() const;
    charts::ChartView* chartView() const { return chartView_; }

    // Fills the chooser again: none, the examples, then the garage's engines
    // (read again from the file).
    void reloadChoices(bool withGarage = true);

private:
    void refresh() override;
    void chooseIndex(int index);
    void addRow();
    void removeRow();

    EngineChoice* choice_;
    EngineGarage* garage_;
    QComboBox* chooser_;
    QPushButton* import_;
    QPushButton* save_;
    QComboBox* unit_;
    QLineEdit* revLimit_;
    EngineTableModel* model_;
    QTableView* table_;
    QPushButton* addRow_;
    QPushButton* removeRow_;
    FigureLabel* peakTorque_;
    FigureLabel* peakPower_;
    QLabel* notes_;
    StatusLine* status_;
    charts::ChartView* chartView_;
    chart::Chart chart_;
    QString name_, notesText_, origin_;
    std::string from_ = "typed", file_; // as EngineChoice::from()
    bool filling_ = false;
};

} // namespace ui::workbench
