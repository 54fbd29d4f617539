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
#include <QShowEvent>
#include <QStyle>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "comparemodel.h"
#include "garage/store.h"
#include "ui/workbench/viewparts.h"

namespace ui::garage {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

struct Loaded {
    calc::StoredInputs inputs;
    QString title;
};

} // namespace

CompareWindow::CompareWindow(::garage::Garage& garage, std::function<calc::StoredInputs()> currentSetup,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), garage_(garage), currentSetup_(std::move(currentSetup))
{
    setWindowTitle(tr("Veltrane Compare"));
    setObjectName(QStringLiteral("compareWindow"));
    setAccessibleName(tr("Veltrane Compare"));

    // No comparison until everything is built.
    filling_ = true;
    setupNames_ = new QStringListModel(this);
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

    status_ = new ui::workbench::StatusLine(this);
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

    resize(1220, 820);
    reloadSetups();
    filling_ = false;
    refresh();
}

CompareWindow::~CompareWindow() = default;

CompareWindow::Picker CompareWindow::makePicker(int side, const QString& name)
{
    Picker p;
    p.setup = new QComboBox(this);
    p.setup->setObjectName(side == 0 ? QStringLiteral("leftSetup") : QStringLiteral("rightSetup"));
    p.setup->setAccessibleName(tr("%1 setup").arg(name));
    p.setup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    p.setup->setMinimumContentsLength(24);
    p.setup->setModel(setupNames_);
    p.revision = new QComboBox(this);
    p.revision->setObjectName(side == 0 ? QStringLiteral("leftRevision") : QStringLiteral("rightRevision"));
    p.revision->setAccessibleName(tr("%1 revision").arg(name));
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

void CompareWindow::fillSetups()
{
    QStringList texts{tr("Current setup")};
    QList<qint64> ids{-1};
    try {
        for (const ::garage::Summary& s : garage_.list()) {
            QString text = qs(s.name);
            QStringList about;
            for (const std::string* part : {&s.car, &s.track, &s.date})
                if (!part->empty())
                    about << qs(*part);
            if (!about.isEmpty())
                text += QStringLiteral(" \u2014 ") + about.join(QStringLiteral(", "));
            texts << text;
            ids << s.id;
        }
        // A chosen setup that the list leaves out (deleted meanwhile) stays choosable.
        for (const CompareSide& side : sides_)
            if (side.setupId && !ids.contains(*side.setupId)) {
                const ::garage::Revision r = garage_.loadAsStored(*side.setupId);
                texts << tr("%1 (deleted)").arg(qs(r.setup.name));
                ids << *side.setupId;
            }
    } catch (const std::exception& e) {
        status_->say(tr("Cannot list the saved setups: %1").arg(QString::fromUtf8(e.what())));
    }
    setupIds_ = ids;
    setupNames_->setStringList(texts);
}

bool CompareWindow::showChoice(int side)
{
    const CompareSide& s = sides_[side];
    const qsizetype at = setupIds_.indexOf(s.setupId ? *s.setupId : -1);
    if (at < 0)
        return false;
    pickers_[side].setup->setCurrentIndex(static_cast<int>(at));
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
    const bool filling = std::exchange(filling_, true);
    fillSetups();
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
    const qint64 id = at >= 0 && at < setupIds_.size() ? setupIds_[at] : -1;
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
    setSides(sides_[1], sides_[0]);
}

void CompareWindow::currentSetupChanged()
{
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

void CompareWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Setups may have been saved or deleted while the window was hidden.
    if (!event->spontaneous())
        reloadSetups();
}

void CompareWindow::fitColumns()
{
    // The widest text of each column in bold, as a differing row shows it;
    // measured here because the view's own fitting asks every cell's
    // delegate and takes most of a frame.
    QFont bold = table_->font();
    bold.setBold(true);
    const QFontMetrics cells(bold), header(table_->horizontalHeader()->font());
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
                loaded[s] = {currentSetup_(), tr("Current setup")};
                continue;
            }
            const ::garage::Revision r = garage_.load(*side.setupId, side.revision);
            const QString name = qs(r.setup.name);
            loaded[s] = {r.setup.inputs, side.revision ? tr("%1, revision %2").arg(name).arg(r.number)
                                                       : tr("%1 (latest, revision %2)").arg(name).arg(r.number)};
        }
        ::garage::Comparison c = ::garage::compare(loaded[0].inputs, loaded[1].inputs);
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
