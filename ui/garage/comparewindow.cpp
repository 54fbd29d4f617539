#include "comparewindow.h"

#include "texts.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QHideEvent>
#include <QWheelEvent>
#include <QShowEvent>
#include <QStyle>
#include <QAbstractListModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "comparemodel.h"
#include "calc/drive.h"
#include "garage/store.h"
#include "ui/controls/windowkeeper.h"
#include "ui/controls/statusline.h"

namespace ui::garage {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The client area it is made for, and the smallest it opens at to stand
// beside the main window rather than over it.
constexpr QSize kSize(1220, 820);
constexpr QSize kSmallest(600, 440);

struct Loaded {
    calc::StoredInputs inputs;
    QString title;
    std::string engine; // the garage engine it names; empty for none
};

} // namespace

// The choices of both setup pickers: the current setup, the saved setups,
// and a chosen setup deleted meanwhile. A garage may hold ten thousand
// setups; a choice's text is made only when a picker shows it.
class SetupChoiceModel final : public QAbstractListModel {
public:
    struct Choice {
        std::int64_t id; // -1: the current setup
        ::garage::Summary about;
        bool deleted = false;
    };

    using QAbstractListModel::QAbstractListModel;

    // `complete`: every saved setup, else only the current setup and the
    // sides' setups.
    void setChoices(std::vector<Choice> choices, bool complete)
    {
        beginResetModel();
        choices_ = std::move(choices);
        complete_ = complete;
        endResetModel();
    }
    bool complete() const { return complete_; }
    // The row of that setup (-1: the current setup); -1 when not listed.
    int rowOf(std::int64_t id) const
    {
        const auto at = std::find_if(choices_.begin(), choices_.end(), [id](const Choice& c) { return c.id == id; });
        return at == choices_.end() ? -1 : static_cast<int>(at - choices_.begin());
    }
    // The setup of that row; -1 for the current setup or no row.
    std::int64_t idAt(int row) const
    {
        return row >= 0 && row < rowCount() ? choices_[static_cast<std::size_t>(row)].id : -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(choices_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const Choice& c = choices_[static_cast<std::size_t>(index.row())];
        if (c.id < 0)
            return CompareWindow::tr("Current setup");
        if (c.deleted)
            return CompareWindow::tr("%1 (deleted)").arg(qs(c.about.name));
        QString text = qs(c.about.name);
        QStringList about;
        for (const std::string* part : {&c.about.car, &c.about.track, &c.about.date})
            if (!part->empty())
                about << qs(*part);
        if (!about.isEmpty())
            text += QStringLiteral(" \u2014 ") + about.join(QStringLiteral(", "));
        return text;
    }

private:
    std::vector<Choice> choices_;
    bool complete_ = false;
};

namespace {

// A setup picker that asks for the whole list only when the user reaches
// for it: opening it, a key or the wheel on it.
class SetupPicker final : public QComboBox {
public:
    SetupPicker(std::function<void()> list, QWidget* parent) : QComboBox(parent), list_(std::move(list)) {}

    void showPopup() override
    {
        list_();
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        list_();
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        list_();
        QComboBox::wheelEvent(event);
    }

private:
    std::function<void()> list_;
};

} // namespace

CompareWindow::CompareWindow(::garage::Garage& garage, std::function<calc::StoredInputs()> currentSetup,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), garage_(garage), currentSetup_(std::move(currentSetup))
{
    // Opened afresh beside the garage window each run: nothing kept.
    keeper_ = new ui::WindowKeeper(*this, QString(), kSize, kSmallest);
    setWindowTitle(tr("Veltrane Compare"));
    setObjectName(QStringLiteral("compareWindow"));
    setAccessibleName(tr("Veltrane Compare"));

    // No comparison until everything is built.
    filling_ = true;
    setupNames_ = new SetupChoiceModel(this);
    auto* sides = new QGridLayout;
    pickers_[0] = makePicker(0, tr("Left"));
    pickers_[1] = makePicker(1, tr("Right"));
    const QString revisionCaptions[2] = {tr("Left re&vision:"), tr("Right revi&sion:")};
    for (int s = 0; s < 2; ++s) {
        auto* caption = new QLabel(s == 0 ? tr("&Left:") : tr("&Right:"), this);
        caption->setBuddy(pickers_[s].setup);
        auto* revisionCaption = new QLabel(revisionCaptions[s], this);
        revisionCaption->setBuddy(pickers_[s].revision);
        sides->addWidget(caption, s, 0);
        sides->addWidget(pickers_[s].setup, s, 1);
        sides->addWidget(revisionCaption, s, 2);
        sides->addWidget(pickers_[s].revision, s, 3);
    }
    sides->setColumnStretch(1, 3);
    sides->setColumnStretch(3, 2);
    auto* swap = new QPushButton(tr("S&wap sides"), this);
    swap->setObjectName(QStringLiteral("swapSides"));
    connect(swap, &QPushButton::clicked, this, &CompareWindow::swapSides);
    sides->addWidget(swap, 0, 4, 2, 1);

    model_ = new CompareModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("comparisonTable"));
    table_->setAccessibleName(tr("Comparison"));
    table_->setAccessibleDescription(tr("Inputs, results and key figures of both sides; rows marked \u2260 differ"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrows move within it.
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);

    status_ = new ui::StatusLine(this);
    status_->setObjectName(QStringLiteral("compareStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);

    // Escape closes the window as a key the controls leave alone (see
    // keyPressEvent): as a shortcut it would beat an open drop-down list to it.
    auto* close = new QAction(tr("Close"), this);
    close->setShortcuts(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    keeper_->restore();
    reloadSetups();
    filling_ = false;
    refresh();
}

CompareWindow::~CompareWindow() = default;

CompareWindow::Picker CompareWindow::makePicker(int side, const QString& name)
{
    Picker p;
    p.setup = new SetupPicker([this] { listAllSetups(); }, this);
    p.setup->setObjectName(side == 0 ? QStringLiteral("leftSetup") : QStringLiteral("rightSetup"));
    p.setup->setAccessibleName(tr("%1 setup").arg(name));
    p.setup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Narrow enough for the window to fit a small screen (1280 pixels at
    // twice the pixels per point); longer names show whole in the list.
    p.setup->setMinimumContentsLength(16);
    p.setup->setModel(setupNames_);
    p.revision = new QComboBox(this);
    p.revision->setObjectName(side == 0 ? QStringLiteral("leftRevision") : QStringLiteral("rightRevision"));
    p.revision->setAccessibleName(tr("%1 revision").arg(name));
    p.revision->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    p.revision->setMinimumContentsLength(12);
    connect(p.setup, &QComboBox::currentIndexChanged, this, [this, side] { sideChosen(side); });
    connect(p.revision, &QComboBox::currentIndexChanged, this, [this, side] { revisionChosen(side); });
    return p;
}

const ::garage::Comparison& CompareWindow::comparison() const
{
    return model_->comparison();
}

QString CompareWindow::status() const
{
    return status_->text();
}

void CompareWindow::fillSetups(bool all)
{
    std::vector<SetupChoiceModel::Choice> choices{{-1, {}, false}};
    const auto listed = [&](std::int64_t id) {
        return std::any_of(choices.begin(), choices.end(), [id](const auto& c) { return c.id == id; });
    };
    try {
        if (all) {
            std::vector<::garage::Summary> summaries = garage_.list();
            choices.reserve(summaries.size() + 3);
            for (::garage::Summary& s : summaries)
                choices.push_back({s.id, std::move(s), false});
        }
        // The sides' setups; one the list leaves out (deleted meanwhile)
        // stays choosable.
        for (const CompareSide& side : sides_)
            if (side.setupId && !listed(*side.setupId)) {
                const ::garage::Revision r = garage_.loadAsStored(*side.setupId);
                const bool gone = all || r.deleted;
                const ::garage::Setup& setup = r.setup;
                choices.push_back({*side.setupId,
                                   gone ? ::garage::Summary{.id = *side.setupId, .name = setup.name}
                                        : ::garage::Summary{*side.setupId, setup.name, setup.car, setup.track,
                                                            setup.date, r.number},
                                   gone});
            }
    } catch (const std::exception& e) {
        status_->say(tr("Cannot list the saved setups: %1").arg(QString::fromUtf8(e.what())));
    }
    setupNames_->setChoices(std::move(choices), all);
}

void CompareWindow::listAllSetups()
{
    if (setupNames_->complete())
        return;
    const bool filling = std::exchange(filling_, true);
    fillSetups(true);
    for (int s = 0; s < 2; ++s)
        showChoice(s);
    filling_ = filling;
}

bool CompareWindow::showChoice(int side)
{
    const CompareSide& s = sides_[side];
    const int at = setupNames_->rowOf(s.setupId ? *s.setupId : -1);
    if (at < 0)
        return false;
    pickers_[side].setup->setCurrentIndex(at);
    fillRevisions(side);
    return true;
}

void CompareWindow::fillRevisions(int side)
{
    QComboBox* box = pickers_[side].revision;
    box->clear();
    box->addItem(tr("Latest"), QVariant());
    const CompareSide& s = sides_[side];
    box->setEnabled(s.setupId.has_value());
    if (!s.setupId)
        return;
    try {
        const std::vector<::garage::Revision> history = garage_.history(*s.setupId);
        // The saves: deletions and restores repeat a save's number.
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            if (it->change == ::garage::Change::saved)
                box->addItem(tr("Revision %1, saved %2").arg(it->number).arg(savedAtText(it->savedAt)), it->number);
    } catch (const std::exception& e) {
        status_->say(tr("Cannot read the revisions: %1").arg(QString::fromUtf8(e.what())));
    }
    const int at = s.revision ? box->findData(*s.revision) : 0;
    box->setCurrentIndex(at < 0 ? 0 : at);
}

void CompareWindow::reloadSetups()
{
    listCurrent_ = true;
    const bool filling = std::exchange(filling_, true);
    // Ten thousand setups take a while to read: the whole list waits until
    // the user reaches for it.
    fillSetups(setupNames_->complete());
    for (int s = 0; s < 2; ++s)
        showChoice(s);
    filling_ = filling;
}

void CompareWindow::followFile()
{
    reloadSetups();
    refresh();
}

void CompareWindow::sideChosen(int side)
{
    if (filling_)
        return;
    const int at = pickers_[side].setup->currentIndex();
    const std::int64_t id = setupNames_->idAt(at);
    sides_[side] = {id < 0 ? std::nullopt : std::optional<std::int64_t>(id), std::nullopt};
    filling_ = true;
    fillRevisions(side);
    filling_ = false;
    refresh();
}

void CompareWindow::revisionChosen(int side)
{
    if (filling_)
        return;
    const QVariant number = pickers_[side].revision->currentData();
    sides_[side].revision = number.isValid() ? std::optional<int>(number.toInt()) : std::nullopt;
    refresh();
}

// Tries the list as it is first and reads the garage's list again only when a side is not in it,
// for instance a setup saved since. If the left side fails, the right is not tried, but
// reloadSetups shows both anyway.
void CompareWindow::setSides(CompareSide left, CompareSide right)
{
    sides_[0] = left;
    sides_[1] = right;
    filling_ = true;
    const bool listed = showChoice(0) && showChoice(1);
    filling_ = false;
    if (!listed)
        reloadSetups();
    refresh();
}

void CompareWindow::compareWith(std::int64_t setupId, std::optional<int> revision)
{
    setSides({}, {setupId, revision});
}

void CompareWindow::swapSides()
{
    // The parameters are taken by value, so both sides are copied before setSides overwrites
    // either one.
    setSides(sides_[1], sides_[0]);
}

void CompareWindow::currentSetupChanged()
{
    // With a saved setup on both sides the main window's inputs play no part, and the comparison
    // is left alone.
    if (!sides_[0].setupId || !sides_[1].setupId)
        refresh();
}

void CompareWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompareWindow::showBeside(const ui::Beside& beside)
{
    keeper_->showAndRaise(beside);
}

void CompareWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Setups may have been saved or deleted while the window was hidden;
    // a list read since it was hidden (when it was made) is current.
    if (!event->spontaneous() && !listCurrent_)
        reloadSetups();
}

void CompareWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        listCurrent_ = false;
}

void CompareWindow::fitColumns()
{
    // The widest text of each column in bold, as a differing row shows it;
    // measured here because the view's own fitting asks every cell's
    // delegate and takes most of a frame.
    QFont bold = table_->font();
    bold.setBold(true);
    const QFontMetrics cells(bold), header(table_->horizontalHeader()->font());
    // Room for the cell's margins on both sides plus some slack: with a focus margin of 3 pixels,
    // for example, 2 * 3 + 12 = 18.
    const int padding = 2 * table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 12;
    for (int column = 0; column < model_->columnCount(); ++column) {
        int width = header.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + 12;
        for (int row = 0; row < model_->rowCount(); ++row)
            width = std::max(width, cells.horizontalAdvance(model_->index(row, column).data().toString()) + padding);
        table_->setColumnWidth(column, width);
    }
}

void CompareWindow::refresh()
{
    try {
        Loaded loaded[2];
        for (int s = 0; s < 2; ++s) {
            const CompareSide& side = sides_[s];
            if (!side.setupId) {
                loaded[s] = {currentSetup_(), tr("Current setup"),
                             currentEngine_ ? currentEngine_().toStdString() : std::string()};
                continue;
            }
            const ::garage::Revision r = garage_.load(*side.setupId, side.revision);
            const QString name = qs(r.setup.name);
            loaded[s] = {r.setup.inputs,
                         side.revision ? tr("%1, revision %2").arg(name).arg(r.number)
                                       : tr("%1 (latest, revision %2)").arg(name).arg(r.number),
                         r.setup.engine};
        }
        ::garage::Comparison c = ::garage::compare(loaded[0].inputs, loaded[1].inputs);
        ::garage::addEngineRows(garage_, {loaded[0].inputs, loaded[0].engine}, {loaded[1].inputs, loaded[1].engine}, c);
        int differing = 0, total = 0;
        for (const auto* rows : {&c.inputs, &c.results, &c.figures})
            for (const ::garage::CompareRow& r : *rows) {
                differing += r.differs;
                ++total;
            }
        const bool otherSides = model_->comparison().inputs.empty() ||
                                model_->headerData(CompareModel::left, Qt::Horizontal).toString() !=
                                    tr("Left: %1").arg(loaded[0].title) ||
                                model_->headerData(CompareModel::right, Qt::Horizontal).toString() !=
                                    tr("Right: %1").arg(loaded[1].title);
        model_->setComparison(std::move(c), loaded[0].title, loaded[1].title);
        // Other sides bring texts of other widths; a live change keeps them.
        if (otherSides)
            fitColumns();
        status_->say(differing == 0 ? tr("%1 and %2 are the same.").arg(loaded[0].title, loaded[1].title)
                                    : tr("%1 of %2 rows differ, marked \u2260.").arg(differing).arg(total));
    } catch (const std::exception& e) {
        model_->setComparison({}, {}, {});
        status_->say(tr("Cannot compare: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace ui::garage
