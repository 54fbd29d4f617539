#pragma once

#include "calc/inputs.h"
#include "garage/store.h"
#include "garage/setup.h"

#include "ui/controls/windowplace.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace ui {
class WindowKeeper;
}

namespace ui::garage {

class CompareWindow;
class FileFollower;
class HistoryDialog;
class SetupListModel;

// The garage: the setups kept in the garage file, listed and filtered as
// the user types, saved from the main window's inputs, loaded back into it,
// deleted and brought back, each with its history. A window of its own
// beside the main window; the file is opened when the window first shows.
// Nothing the garage says goes wrong reaches further than this window's
// message line: the calculator and the workbench go on without it.
class GarageWindow : public QWidget {
    Q_OBJECT
public:
    // `file` empty: the user's garage (garage::Garage::defaultPath()).
    explicit GarageWindow(std::filesystem::path file = {}, QWidget* parent = nullptr);
    ~GarageWindow() override;

    // Shows the window, or brings it to the front when it is shown; the
    // first time (and while it could not) it opens the garage, later it
    // lists it again. The first time it opens where it was left, else
    // beside that window, as the compare window does.
    void showAndRaise(const ui::Beside& beside = {});

    // The main window's inputs, which "Save current setup…" keeps; called on
    // every recalculation.
    void setCurrentInputs(const calc::StoredInputs& inputs);
    // The preset chosen in the main window, whose name "Save current
    // setup…" offers as the car; empty when none is chosen.
    void setPresetSource(std::function<QString()> preset) { preset_ = std::move(preset); }
    // The garage engine the workbench shows, which a new setup names; empty
    // for none.
    void setEngineSource(std::function<QString()> engine) { engineSource_ = std::move(engine); }

    // The open garage; nullptr before the window first showed or when the
    // file could not be opened.
    ::garage::Garage* store() const { return garage_.get(); }
    // What the message line says now; empty when nothing.
    QString message() const;
    // The setup chosen in the list.
    std::optional<std::int64_t> chosenId() const;
    // Chooses that setup in the list; false when it is not listed.
    bool choose(std::int64_t id);
    QTableView* list() const { return list_; }
    SetupListModel* model() const { return model_; }

    // Opens the compare window on the main window's inputs against that
    // setup (its latest revision when none is given), or brings it forward.
    void openCompare(std::int64_t setupId, std::optional<int> revision);
    // The compare window once opened; else nullptr.
    CompareWindow* compareWindow() const { return compareWindow_.get(); }
    // Asks where, then prints the revision's setup sheet there.
    void printSheet(std::int64_t setupId, int revision);
    // Prints the revision's setup sheet to the PDF file; false when it
    // could not, which the message line says.
    bool writeSheet(std::int64_t setupId, int revision, const QString& pdfPath);

    // Whether a dialog of the garage holds what the user typed and has not
    // saved.
    bool holdsTypedWork() const;
    // Asks about each such dialog: save, discard or cancel. False when the
    // user cancelled, or a save did not go through (its dialog says why):
    // whatever was closing then stays.
    bool settleTypedWork();

    // Writes the window's size, place and columns to the settings file.
    void saveSettings() const;
    // <XDG config>/Korvell/Veltrane/garage.ini
    static QString settingsPath();

    // The setup last loaded into the main window; none before the first Load.
    const std::optional<::garage::LoadedSetup>& loadedSetup() const { return loaded_; }
    // What the window says of it: its name and revision, and whether an
    // input moved since; empty before the first Load.
    QString loadedText() const;

signals:
    // "Load": the setup's fourteen inputs, for the main window to take at once.
    void loadRequested(const calc::StoredInputs& inputs);
    // Sent just before loadRequested: which setup the inputs are.
    void setupLoaded(const ::garage::LoadedSetup& loaded);
    // Sent with setupLoaded when the setup names an engine: the workbench
    // shows it.
    void engineLoaded(const QString& engine);
    // "Compare with current…": the setup (its latest revision when none is
    // given) against the main window's inputs.
    void compareRequested(std::int64_t setupId, std::optional<int> revision);
    // "Print setup sheet…": one revision of a setup.
    void sheetRequested(std::int64_t setupId, int revision);
    // The windows show a change another program made to the garage file.
    void fileFollowed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Tone { info, error };

    void build();
    void restoreSettings();
    void openGarage();
    // Says why the garage is not written, and offers to open it again.
    void sayReadOnly();
    // Lists the garage again with the filter, keeping the chosen setup.
    void reload();
    void updateButtons();
    void showChosen();
    void showLoaded();
    void say(const QString& text, Tone tone);
    // Runs fn; what it throws is said on the message line. False then.
    bool guarded(const std::function<void()>& fn);

    void saveCurrent();
    // What a save dialog holds typed, kept in the settings file when the
    // window goes without asking (a log-off without leave to speak, a
    // signal), and offered by the next "Save current setup…".
    void keepDrafts();
    std::optional<::garage::Setup> takeDraft();
    void loadChosen();
    void deleteChosen();
    void undoDelete();
    void showHistory();
    void showDeleted();
    void compareChosen();
    void sheetOfChosen();
    void load(std::int64_t id, std::optional<int> revision);
    // Another program changed the file: every window of the garage shows it.
    void followFile();
    // Follows the file while this window or the compare window is shown.
    void updateFollowing();

    std::filesystem::path file_;
    std::unique_ptr<::garage::Garage> garage_;
    // Asks garage_: made after it, gone before it.
    std::unique_ptr<FileFollower> follower_;
    // Reads garage_: made after it, gone before it.
    std::unique_ptr<CompareWindow> compareWindow_;
    std::optional<calc::StoredInputs> current_;
    std::function<QString()> preset_;
    std::function<QString()> engineSource_;
    bool keepingDrafts_ = false;
    std::optional<::garage::LoadedSetup> loaded_;
    QLabel* loadedLine_;
    // The setup the last "Delete" took away, which "Undo" brings back.
    std::optional<std::int64_t> undoable_;
    // The main window, which this window and the compare window open beside.
    ui::WindowKeeper* keeper_ = nullptr;

    QWidget* messageBar_;
    QLabel* messageIcon_;
    QLabel* message_;
    QPushButton* undo_;
    QPushButton* retry_;
    QLineEdit* filter_;
    QLabel* count_;
    SetupListModel* model_;
    QTableView* list_;
    QPlainTextEdit* details_;
    QPushButton* save_;
    QPushButton* load_;
    QPushButton* delete_;
    QPushButton* history_;
    QPushButton* compare_;
    QPushButton* sheet_;
    QPushButton* deleted_;
    HistoryDialog* historyDialog_ = nullptr;
};

} // namespace ui::garage
