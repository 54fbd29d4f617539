#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "calc/drive.h"
#include "calc/sheet.h"
#include "engine/engine.h"
#include "chart/chart.h"
#include "chartedview.h"
#include "run/compare.h"
#include "run/fastest.h"
#include "run/physics.h"
#include "run/run.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QThread;

namespace garage {
class Garage;
}

namespace ui {
class DecimalBox;
class FigureLabel;
class StatusLine;
}

namespace ui::charts {
class ChartView;
}

namespace ui::workbench {

class EngineChoice;
class SheetTable;

// A run down a straight with the setup, the Engine tab's engine and the
// car's physics: the time to each distance, what happened when and what
// limited the car, speed against distance and engine speed against time,
// the best shift for the straight (or a track of straights) with its window,
// and the pairs of one gear ranked, each at its own best shift. The ranking
// runs on a thread of its own; each change cancels the one running, and a
// ranking of an older setup is never shown.
class RunView : public ChartedView {
    Q_OBJECT
public:
    explicit RunView(EngineChoice* engines, QWidget* parent = nullptr);
    ~RunView() override;

    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    // The car's physics as the boxes hold them (whole 10^-decimals units).
    run::PhysicsValues physicsValues() const;
    void setPhysicsValues(const run::PhysicsValues& values);
    QComboBox* presetBox() const { return preset_; }
    ui::DecimalBox* parameterBox(run::Parameter p) const { return params_[static_cast<std::size_t>(p)]; }
    ui::DecimalBox* entrySpeedBox() const { return entry_; }
    ui::DecimalBox* straightBox() const { return straight_; }
    QLineEdit* distancesEdit() const { return distances_; }
    QLineEdit* trackEdit() const { return track_; }
    QComboBox* rankSlotBox() const { return rankSlot_; }
    QComboBox* compareBox() const { return compare_; }
    QComboBox* chartChoice() const { return chartChoice_; }
    // The time to distance with its charts, the best shift with the ranking, the car.
    QTabWidget* pages() const { return pages_; }

    // What is shown: the run (none while refused), its time-to-distance
    // table, the best shift, the ranking and the comparison.
    const std::optional<run::RunResult>& result() const { return result_; }
    const calc::Sheet& arrivals() const;
    SheetTable* arrivalTable() const { return arrivalTable_; }
    SheetTable* rankingTable() const { return rankingTable_; }
    const std::optional<run::ShiftAnswer>& bestShift() const { return best_; }
    const std::optional<run::Comparison>& comparison() const { return comparison_; }
    FigureLabel* eventsLabel() const { return events_; }
    FigureLabel* limitsLabel() const { return limits_; }
    FigureLabel* bestLabel() const { return bestText_; }
    FigureLabel* compareLabel() const { return compareText_; }
    QProgressBar* rankProgress() const { return progress_; }
    StatusLine* rankStatusLine() const { return rankStatus_; }
    const chart::Chart& speedChart() const { return chart_; }
    const chart::Chart& rpmChart() const { return rpmChart_; }
    charts::ChartView* rpmChartView() const { return rpmView_; }

    // The ranking shown and the generation of the setup it belongs to; none
    // while the one for the shown setup is still running.
    const std::optional<run::Ranking>& ranking() const { return ranking_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t rankingGeneration() const { return rankingGeneration_; }
    // Rankings that ended cancelled, and results that came too late to be
    // shown (an older setup's).
    int cancelledRankings() const { return cancelled_; }
    int staleRankings() const { return stale_; }
    // Waits for the ranking thread to end, without taking its result: that
    // comes through the event loop, as it does for the racer.
    void waitForRanking();
    // For tests: called on the ranking's thread after each pair, with the
    // generation it ranks for and the pairs done.
    using RankHook = std::function<void(std::uint64_t generation, std::size_t done)>;
    void setRankHook(RankHook hook) { rankHook_ = std::move(hook); }

    // Fills the comparison's chooser from the garage again.
    void reloadCompareChoices();

    // The header line and the time-to-distance rows, every digit.
    QString copyText() const override;

signals:
    // A ranking for the shown setup was shown (for tests and screen readers).
    void rankingShown();

protected:
    // A ranking left while the tab was hidden starts when it is shown.
    void showEvent(QShowEvent* event) override;

private:
    void refresh() override;
    // Starts the ranking for the shown generation; what the status says.
    QString startRanking(const calc::DriveInputs& in, const run::CarPhysics& physics, const engine::Engine& e,
                         const run::Track& track);
    void finishRanking(std::uint64_t generation, std::shared_ptr<run::Ranking> ranking, const QString& error);
    void stopRanking();
    void choosePreset(int index);
    void showCharts(const std::vector<std::pair<std::string, const run::RunResult*>>& runs);
    // The other setup to compare with, with its name; none for none.
    std::optional<std::pair<calc::StoredInputs, std::string>> otherSetup(QString& why);

    EngineChoice* engines_;
    QComboBox* preset_;
    std::array<ui::DecimalBox*, run::kParameterCount> params_{};
    ui::DecimalBox* entry_;
    ui::DecimalBox* straight_;
    QLineEdit* distances_;
    QLineEdit* track_;
    QComboBox* compare_;
    QComboBox* rankSlot_;
    QComboBox* chartChoice_;
    QStackedWidget* charts_;
    QTabWidget* pages_;
    charts::ChartView* rpmView_;
    SheetTable* arrivalTable_;
    SheetTable* rankingTable_;
    FigureLabel* events_;
    FigureLabel* limits_;
    FigureLabel* bestText_;
    FigureLabel* compareText_;
    QProgressBar* progress_;
    StatusLine* rankStatus_;
    chart::Chart rpmChart_;
    bool filling_ = false;
    bool rankPending_ = false; // the shown setup's ranking waits for the tab to be shown

    std::optional<run::RunResult> result_;
    std::optional<run::ShiftAnswer> best_;
    std::optional<run::Comparison> comparison_;
    std::optional<run::Ranking> ranking_;
    std::unique_ptr<::garage::Garage> garage_;

    // Each refresh is a new generation; a ranking carries the one it was
    // started for, and only the latest's result is shown.
    std::uint64_t generation_ = 0;
    std::uint64_t rankingGeneration_ = 0;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    RankHook rankHook_;
    int cancelled_ = 0, stale_ = 0;
};

} // namespace ui::workbench
