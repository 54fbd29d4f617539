#pragma once

#include "garage/setup.h"
#include "ui/controls/decimalbox.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui::garage {

// A temperature in tenths of a degree Celsius, typed as the decimal. Its
// lowest value, one tenth below the garage's range, and an emptied box read
// "not given".
class TemperatureBox : public ui::DecimalBox {
    Q_OBJECT
public:
    explicit TemperatureBox(QWidget* parent = nullptr);

    std::optional<std::int32_t> tenths() const;
    void setTenths(std::optional<std::int32_t> tenths);

protected:
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    bool saysNotGiven(const QString& text) const;
};

// "Save current setup…": the name, car, track, date, conditions and notes
// to keep with the main window's fourteen inputs. A name the garage already
// has is asked about before its next revision is added.
class SaveSetupDialog : public QDialog {
    Q_OBJECT
public:
    struct Existing {
        std::int64_t id;
        int revision;
    };
    // The setup of that name in the garage, if any.
    using Lookup = std::function<std::optional<Existing>(const std::string& name)>;
    // Saves the setup, as a revision of `existing` when the user agreed to
    // that; returns what went wrong, empty when it was saved.
    using Saver = std::function<QString(const ::garage::Setup& setup, std::optional<Existing> existing)>;

    // `start` gives the fields' first texts and the inputs saved.
    SaveSetupDialog(const ::garage::Setup& start, Lookup lookup, Saver saver, QWidget* parent = nullptr);

    // The setup as the fields hold it.
    ::garage::Setup setup() const;
    // Names offered while typing the car and the track.
    void offerNames(const QStringList& cars, const QStringList& tracks);
    // The garage's engines to choose from (the one the setup starts with is
    // always there), and what the best shift is with each.
    void offerEngines(const QStringList& names, std::function<QString(const QString& engine)> bestShift);
    // What the dialog says of the best shift with the chosen engine.
    QString bestShift() const;

    QPushButton* saveButton() const { return save_; }
    // Whether the fields hold what the user typed: anything but what they
    // started with.
    bool holdsTypedContent() const;
    // The fields start from what the user typed before (kept when Veltrane
    // ended unasked): typed content from the start.
    void startsTyped() { startsTyped_ = true; }
    // Saves as the Save button does; true once saved (the dialog then
    // closes), false when it says what is wrong or asks first.
    bool saveNow();
    // What the dialog says is wrong, or asks; empty when nothing.
    QString problem() const;
    QString question() const;

private:
    void trySave();
    void showProblem(const QString& text, QWidget* field);
    void ask(const Existing& existing, const std::string& name);
    void leaveQuestion();
    void countCharacters();
    void showBestShift();
    QWidget* fieldWidget(const std::string& field) const;

    ::garage::Setup start_;
    bool startsTyped_ = false;
    calc::StoredInputs inputs_;
    Lookup lookup_;
    Saver saver_;
    std::optional<Existing> asked_;

    QLineEdit* name_;
    QLineEdit* car_;
    QLineEdit* track_;
    QLineEdit* date_;
    QComboBox* surface_;
    QComboBox* engine_;
    QLabel* bestShift_;
    std::function<QString(const QString& engine)> bestShiftOf_;
    TemperatureBox* temperature_;
    QPlainTextEdit* notes_;
    QLabel* nameCount_;
    QLabel* notesCount_;
    QLabel* problem_;
    QLabel* question_;
    QPushButton* save_;
};

} // namespace ui::garage
