#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

#include "engine/engine.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace ui::workbench {

// A CSV or TSV table before anything is kept: its first rows as read, the
// columns and the unit to take, and the first refusal with its line. Import
// is offered only while the table is taken.
class EngineImportDialog : public QDialog {
    Q_OBJECT
public:
    EngineImportDialog(QByteArray bytes, const QString& name, const QString& shownPath, QWidget* parent = nullptr);

    // The engine the choices give; none while refused.
    const std::optional<engine::Engine>& engine() const { return engine_; }

    QComboBox* delimiterBox() const { return delimiter_; }
    QComboBox* rpmColumnBox() const { return rpmColumn_; }
    QComboBox* valueColumnBox() const { return valueColumn_; }
    QComboBox* unitBox() const { return unit_; }
    QLineEdit* nameEdit() const { return name_; }
    QTableWidget* preview() const { return preview_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* importButton() const;

private:
    void readAgain(bool columnsToo);

    QByteArray bytes_;
    QComboBox* delimiter_;
    QComboBox* rpmColumn_;
    QComboBox* valueColumn_;
    QComboBox* unit_;
    QLineEdit* name_;
    QTableWidget* preview_;
    QLabel* count_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
    std::optional<engine::Engine> engine_;
};

// The name and notes an engine is kept under; what is wrong with them is
// said in the dialog, beside the field, and the dialog stays open.
class EngineSaveDialog : public QDialog {
    Q_OBJECT
public:
    // save keeps the texts and returns the revision's number; it throws
    // what the garage throws.
    EngineSaveDialog(engine::EngineText text, std::function<int(const engine::EngineText&)> save,
                     QWidget* parent = nullptr);

    void accept() override;

    const engine::EngineText& saved() const { return text_; }
    int revision() const { return revision_; }
    QLineEdit* nameEdit() const { return name_; }
    QPlainTextEdit* notesEdit() const { return notes_; }
    QLabel* problemLabel() const { return problem_; }

private:
    engine::EngineText text_;
    std::function<int(const engine::EngineText&)> save_;
    int revision_ = 0;
    QLineEdit* name_;
    QPlainTextEdit* notes_;
    QLabel* problem_;
};

} // namespace ui::workbench
