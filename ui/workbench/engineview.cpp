/*
 * Shows one engine as an editable table of texts and works out its peaks and curves again whenever
 * they change. Choosing, importing and restoring an engine end in showEngine, which fills the
 * widgets and calls refresh once; edits of the unit, rev limit or cells reach refresh by signal.
 * There engineText gathers the widgets' texts, the parser takes or refuses them, and the outcome
 * goes to the table, peaks, chart, status line and finally the shared EngineChoice. from_ and
 * file_ travel with that outcome, so they must be set before showEngine or refresh runs.
 */
#include "engineview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>
#include <functional>

#include "calc/sheet.h"
#include "chart/enginecharts.h"
#include "engine/csvimport.h"
#include "engine/examples.h"
#include "enginechoice.h"
#include "enginedialogs.h"
#include "enginegarage.h"
#include "enginetable.h"
#include "garage/error.h"
#include "ui/charts/chartview.h"
#include "ui/controls/figurelabel.h"
#include "ui/controls/savefile.h"
#include "ui/controls/settingkey.h"
#include "ui/controls/statusline.h"
#include "viewparts.h"

namespace ui::workbench {

namespace {

// The engine last chosen, by its item's text: shown again at the next start.
const ui::SettingKey<QString> kEngine{"engine"};

// Items of the chooser: an example or a garage engine, by name.
const QString kExample = QStringLiteral("example");
// Each item's data holds its kind, which chooseIndex uses to decide where the engine is read from.
// The name alone would not do, as an example and a garage engine may share one.
const QString kGarage = QStringLiteral("garage");
const QString kNone = QStringLiteral("none");

// Serves as the table's column header and as the unit box's item text, so the two agree. A unit
// whose quantity is not torque is captioned as power.
QString valueHeader(engine::Unit u)
{
    const QString symbol = utf8(engine::unitSymbol(u));
    return engine::quantityOf(u) == engine::Quantity::torque ? QObject::tr("Torque (%1)").arg(symbol)
                                                              : QObject::tr("Power (%1)").arg(symbol);
}

// "0.4600 N·m at 31000 rpm": as every view shows it, or with every digit.
QString peakText(const engine::Peak& peak, engine::Unit u, bool everyDigit = false)
{
    // The peak's value is kept in the engine's own terms and converted here. The long form rounds
    // at kMostDecimals instead of the decimals the views normally show.
    const std::string figure = everyDigit ? engine::roundedText(engine::inUnit(peak.value, u), engine::kMostDecimals)
                                          : engine::shownText(peak.value, u);
    return QObject::tr("%1 %2 at %3 rpm")
        .arg(utf8(figure), utf8(engine::unitSymbol(u)),
             utf8(calc::roundedText(peak.rpm, engine::kRpmDecimals)));
}

// Lists the garage's engines as it opens: another window may have saved
// one since.
class EngineChooser final : public QComboBox {
public:
    // beforePopup is called without a test, so it must hold a function: an empty std::function
    // would throw when the list is opened.
    EngineChooser(std::function<void()> beforePopup, QWidget* parent)
        : QComboBox(parent), beforePopup_(std::move(beforePopup))
    {
    }
    void showPopup() override
    {
        // The refill has to come before the base class opens the list, or the popup would show the
        // old items.
        beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

} // namespace

// Builds the widgets, lays them out, connects them, and only then fills the chooser and shows its
// first item. The connections come before that first fill, so filling_ is already at work during
// it. choice and garage are kept as plain pointers and used for as long as the view lives.
EngineView::EngineView(EngineChoice* choice, EngineGarage* garage, QWidget* parent)
    : View(parent)
    , choice_(choice)
    , garage_(garage)
    , chooser_(new EngineChooser([this] { reloadChoices(); }, this))
    , import_(new QPushButton(tr("I&mport..."), this))
    , save_(new QPushButton(tr("Sa&ve to garage..."), this))
    , unit_(new QComboBox(this))
    , revLimit_(new QLineEdit(this))
    , model_(new EngineTableModel(this))
    , table_(new QTableView(this))
    , addRow_(new QPushButton(tr("&Add row"), this))
    , removeRow_(new QPushButton(tr("&Remove row"), this))
    , peakTorque_(new FigureLabel(tr("Peak torque"), this))
    , peakPower_(new FigureLabel(tr("Peak power"), this))
    , notes_(new QLabel(this))
    , status_(new StatusLine(this))
    , chartView_(new charts::ChartView(this))
{
    setObjectName(QStringLiteral("Engine"));
    chooser_->setObjectName(QStringLiteral("engine"));
    // Named as its caption, without the colon a label's text lends it.
    chooser_->setAccessibleName(tr("Engine"));
    chooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    import_->setObjectName(QStringLiteral("importEngine"));
    save_->setObjectName(QStringLiteral("saveEngine"));
    unit_->setObjectName(QStringLiteral("engineUnit"));
    unit_->setAccessibleName(tr("Unit"));
    // The item's data is the unit's key: engineText hands it to the parser and showEngine finds
    // the item by it, so the visible text can be translated freely.
    for (const engine::Unit u : engine::kUnits)
        unit_->addItem(valueHeader(u), utf8(engine::unitKey(u)));
    revLimit_->setObjectName(QStringLiteral("revLimit"));
    revLimit_->setAccessibleName(tr("Rev limit (rpm)"));
    revLimit_->setPlaceholderText(tr("the last point"));
    revLimit_->setValidator(new DecimalTextValidator(revLimit_));
    table_->setObjectName(QStringLiteral("engineTable"));
    table_->setAccessibleName(tr("Engine table"));
    table_->setModel(model_);
    table_->setItemDelegate(new DecimalCellDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // The numbers' columns as wide as their headers; the refusals take the rest.
    table_->horizontalHeader()->setSectionResizeMode(EngineTableModel::rpmColumn, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(EngineTableModel::valueColumn, QHeaderView::ResizeToContents);
    // The last column is the one of the refusals, which may be long sentences.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    addRow_->setObjectName(QStringLiteral("addRow"));
    removeRow_->setObjectName(QStringLiteral("removeRow"));
    peakTorque_->setObjectName(QStringLiteral("peakTorque"));
    peakPower_->setObjectName(QStringLiteral("peakPower"));
    notes_->setObjectName(QStringLiteral("engineNotes"));
    notes_->setWordWrap(true);
    // The notes come from files and typed text; as plain text, a note such as "<b>" is shown as
    // typed instead of being taken for markup.
    notes_->setTextFormat(Qt::PlainText);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setObjectName(QStringLiteral("engineStatus"));
    chartView_->setObjectName(QStringLiteral("engineChart"));

    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(chooser_, tr("&Engine:"), this));
    top->addWidget(chooser_);
    top->addWidget(import_);
    top->addWidget(save_);
    top->addStretch();

    auto* units = new QHBoxLayout;
    units->addWidget(labelFor(unit_, tr("&Unit:"), this));
    units->addWidget(unit_);
    units->addWidget(labelFor(revLimit_, tr("Rev &limit:"), this));
    units->addWidget(revLimit_);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addRow_);
    rowButtons->addWidget(removeRow_);
    rowButtons->addStretch();

    auto* peaks = new QHBoxLayout;
    // The first pair spells out its type so that the second can be given in bare braces. The
    // figure is the label's buddy, which ties the caption to it for assistive tools.
    for (auto [caption, figure] : {std::pair{tr("Peak torque:"), peakTorque_}, {tr("Peak power:"), peakPower_}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(figure);
        peaks->addWidget(label);
        peaks->addWidget(figure);
        peaks->addSpacing(12);
    }
    peaks->addStretch();

    auto* tableSide = new QWidget(this);
    auto* tableColumn = new QVBoxLayout(tableSide);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->addLayout(units);
    tableColumn->addWidget(table_, 1);
    tableColumn->addLayout(rowButtons);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // Without this a drag of the handle could shrink the table or the chart to nothing.
    split->setChildrenCollapsible(false);
    split->addWidget(tableSide);
    split->addWidget(chartView_);
    split->setStretchFactor(1, 1);
    // The table as wide as its two numbers and a short refusal; the curves
    // take the rest.
    split->setSizes({300, 600});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(peaks);
    layout->addWidget(notes_);
    layout->addWidget(status_);
    layout->addWidget(split, 1);

    // activated is emitted for the user's choice and not for setCurrentIndex. Code that moves the
    // chooser therefore calls chooseIndex itself, as choose and chooseKept do.
    connect(chooser_, &QComboBox::activated, this, &EngineView::chooseIndex);
    connect(import_, &QPushButton::clicked, this, &EngineView::importFile);
    connect(save_, &QPushButton::clicked, this, &EngineView::saveToGarage);
    // Unlike activated, this signal and the rev limit's textChanged also fire when code sets the
    // value. refresh returns at once while filling_ is set, which keeps showEngine from setting
    // off a run for each widget.
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(revLimit_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(model_, &EngineTableModel::edited, this, [this] { refresh(); });
    connect(addRow_, &QPushButton::clicked, this, &EngineView::addRow);
    connect(removeRow_, &QPushButton::clicked, this, &EngineView::removeRow);

    // The garage is opened when its engines are first asked for.
    reloadChoices(false);
    // Item 0 is None, which reloadChoices adds first. This gives the table, the peaks and
    // EngineChoice a defined start: an empty table and no engine.
    chooseIndex(0);
}

void EngineView::setSetup(const calc::StoredInputs& setup)
{
    setup_ = setup;
}

void EngineView::saveState(QSettings& settings) const
{
    // The text is stored and not the index, because indexes shift as engines are added to the
    // garage.
    kEngine.write(settings, chooser_->currentText());
}

void EngineView::restoreState(QSettings& settings)
{
    const QString name = kEngine.read(settings);
    // A name that is no longer listed makes choose return false, and the view goes on showing what
    // it had.
    if (!name.isEmpty())
        choose(name);
}

QString EngineView::status() const
{
    return status_->text();
}

// Empties and refills the chooser while trying to stay on the item with the text shown before. The
// table is not touched, so edits in progress survive the opening of the list.
void EngineView::reloadChoices(bool withGarage)
{
    const QString shown = chooser_->currentText();
    // Clearing and adding items moves the current index several times; listeners should not hear
    // of those passing states.
    const QSignalBlocker block(chooser_);
    chooser_->clear();
    // No engine unless one is chosen: a best shift is worked out only for
    // a table the racer picked.
    chooser_->addItem(tr("None"), kNone);
    for (const engine::Engine& e : engine::exampleEngines())
        chooser_->addItem(utf8(e.name()), kExample);
    if (withGarage) {
        // A garage that cannot be read costs only its own items: None and the examples are already
        // in the list and can still be chosen.
        try {
            for (const std::string& name : garage_->names())
                chooser_->addItem(utf8(name), kGarage);
        } catch (const std::exception& e) {
            status_->note(tr("The garage's engines cannot be read: %1").arg(sentence(e.what())));
        }
    }
    // When the text is not in the new list, or on the first fill when nothing was shown yet, the
    // chooser stays on None, the first item added to the emptied box.
    const int again = chooser_->findText(shown);
    if (again >= 0)
        chooser_->setCurrentIndex(again);
}

// Looks among the items already listed and reads the garage only when the name is not there.
// Restoring an example at the start therefore does not open the garage.
bool EngineView::choose(const QString& name)
{
    int index = chooser_->findText(name);
    if (index < 0) {
        reloadChoices();
        index = chooser_->findText(name);
    }
    if (index < 0)
        return false;
    // Moving the chooser does not emit activated, so the engine has to be loaded by the call that
    // follows.
    chooser_->setCurrentIndex(index);
    chooseIndex(index);
    return true;
}

bool EngineView::chooseKept(const QString& name)
{
    // The list is read again first, as the engine may have been saved since the last fill.
    reloadChoices();
    // Compares the kind as well as the text: findText would stop at an example of the same name,
    // since the examples stand before the garage's engines.
    for (int i = 0; i < chooser_->count(); ++i)
        if (chooser_->itemData(i).toString() == kGarage && chooser_->itemText(i) == name) {
            chooser_->setCurrentIndex(i);
            chooseIndex(i);
            return true;
        }
    status_->note(tr("The garage has no engine \u201c%1\u201d.").arg(name));
    return false;
}

QString EngineView::keptName() const
{
    // Tells where the chooser stands, not what the table holds: a garage engine whose cells were
    // edited since is still named here.
    return chooser_->currentData().toString() == kGarage ? chooser_->currentText() : QString();
}

// Loads the item's engine by its kind and passes it to showEngine. When the engine cannot be had,
// the method ends before from_, file_ and the table are changed, so what is shown keeps its true
// origin.
void EngineView::chooseIndex(int index)
{
    // A combo box uses -1 for no item.
    if (index < 0)
        return;
    const QString name = chooser_->itemText(index);
    if (chooser_->itemData(index).toString() == kNone) {
        engine::EngineText empty;
        empty.name = tr("New engine").toStdString();
        // Set before showEngine, whose refresh hands from_ and file_ on to EngineChoice. Set
        // afterwards, the new engine would be published with the old one's origin.
        from_ = "typed";
        file_.clear();
        showEngine(empty, tr("a table typed here"));
        return;
    }
    if (chooser_->itemData(index).toString() == kExample) {
        // The result is a pointer and may be null; then the view stays as it was.
        if (const engine::Engine* e = engine::exampleEngine(name.toStdString())) {
            from_ = "example";
            file_.clear();
            showEngine(engine::textOf(*e), tr("an example"));
        }
        return;
    }
    try {
        // An empty result means that the engine is gone, an exception that it could not be read.
        // Each has its own note, and both leave the table alone.
        const std::optional<engine::EngineText> kept = garage_->load(name.toStdString());
        if (kept) {
            from_ = "garage";
            file_.clear();
            showEngine(*kept, tr("the garage"));
        }
        else
            status_->note(tr("The garage no longer has the engine \u201c%1\u201d.").arg(name));
    } catch (const std::exception& e) {
        status_->note(tr("The engine \u201c%1\u201d cannot be read from the garage: %2").arg(name, sentence(e.what())));
    }
}

// Copies the texts into the widgets as they are, without judging them; a bad figure is shown and
// then refused by refresh like one typed by hand. The name, notes and origin have no editor here,
// so they are kept in members for engineText and the status line.
void EngineView::showEngine(const engine::EngineText& text, const QString& origin)
{
    // Setting the unit and the rev limit signals a change at once. Without the flag, refresh would
    // parse a mix such as the new unit with the old rows, and publish it.
    filling_ = true;
    name_ = utf8(text.name);
    notesText_ = utf8(text.notes);
    origin_ = origin;
    // A unit name that is not known selects the first unit of the list.
    const std::optional<engine::Unit> u = engine::unitNamed(text.unit);
    unit_->setCurrentIndex(u ? unit_->findData(utf8(engine::unitKey(*u))) : 0);
    revLimit_->setText(utf8(text.revLimit));
    std::vector<EngineTableModel::Row> rows;
    // The rpm goes first and the value second; engineText reads the cells back in the same order.
    for (const engine::PointText& p : text.points)
        rows.push_back({utf8(p.rpm), utf8(p.value)});
    model_->setTable(std::move(rows), {});
    filling_ = false;
    // Moves the chooser to the item with the engine's name, if there is one. The name "New engine"
    // of an empty table is normally not listed, so the chooser then stays on None.
    const int index = chooser_->findText(name_);
    if (index >= 0 && index != chooser_->currentIndex()) {
        const QSignalBlocker block(chooser_);
        chooser_->setCurrentIndex(index);
    }
    // One run for the whole fill. It must follow the clearing of filling_, or it would return
    // without doing anything.
    refresh();
}

// Collects what the widgets hold, valid or not; parseEngine does the judging. Point i is made from
// row i, and refresh relies on this to put a refusal beside the right row.
engine::EngineText EngineView::engineText() const
{
    engine::EngineText text;
    text.name = name_.toStdString();
    text.notes = notesText_.toStdString();
    text.unit = unit_->currentData().toString().toStdString();
    // Spaces around the figure are dropped here, so a field of spaces counts as an empty one.
    text.revLimit = revLimit_->text().trimmed().toStdString();
    for (const EngineTableModel::Row& row : model_->rows())
        text.points.push_back({row[0].toStdString(), row[1].toStdString()});
    return text;
}

void EngineView::addRow()
{
    const QModelIndex current = table_->currentIndex();
    // The new row goes below the current one, or at the end when there is none: with row 2 current
    // it becomes row 3, and with no current cell in a table of 5 rows it becomes row 5, counted
    // from 0.
    const int row = current.isValid() ? current.row() + 1 : model_->rowCount();
    model_->insertEmptyRow(row);
    const QModelIndex cell = model_->index(row, EngineTableModel::rpmColumn);
    table_->setCurrentIndex(cell);
    table_->setFocus();
    // Opens the editor in the rpm cell, so that a figure can be typed without another click.
    table_->edit(cell);
}

void EngineView::removeRow()
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return;
    // Taken before the removal, after which the index no longer stands for the removed row.
    const int row = current.row();
    model_->removeRowAt(row);
    // Keeps a cell current so that the button can be pressed repeatedly. Of 5 rows, removing row 1
    // selects the row that moved up into its place; removing row 4 leaves 4 rows, and min(4, 3)
    // selects the new last one.
    if (model_->rowCount() > 0)
        table_->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), current.column()));
}

void EngineView::importFile()
{
    const QString path = askOpenFile(this, tr("Import an engine table"),
                                     {tr("Tables (*.csv *.tsv *.txt)"), tr("All files (*)")}, QDir::homePath());
    // An empty path means that the dialog was cancelled. The result can be dropped, as importPath
    // notes a file it cannot take in the status line.
    if (!path.isEmpty())
        importPath(path);
}

QString EngineView::importPath(const QString& path)
{
    QString why;
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    // The order matters: a folder is named as such before opening is tried, and the size is looked
    // at once the file is open. When no branch finds a reason, the file is left open for the read
    // below.
    if (QFileInfo(path).isDir())
        why = tr("%1 is a folder, not a table.").arg(shown);
    else if (!file.open(QIODevice::ReadOnly))
        why = tr("%1 cannot be read: %2.").arg(shown, file.errorString());
    else if (static_cast<std::size_t>(file.size()) > engine::kMostCsvBytes)
        why = tr("%1 is %2 bytes; the most a table may have is %3 bytes.")
                  .arg(shown)
                  .arg(file.size())
                  .arg(engine::kMostCsvBytes);
    if (!why.isEmpty()) {
        status_->note(why);
        return why;
    }
    // Read no more than the most taken, and one byte over to tell a file
    // that grew since it was measured.
    const QByteArray bytes = file.read(static_cast<qint64>(engine::kMostCsvBytes) + 1);
    // The name passed on is the file's without its last ending: "dyno.run2.csv" gives "dyno.run2".
    EngineImportDialog dialog(bytes, QFileInfo(path).completeBaseName(), shown, this);
    // The engine is tested as well as the answer because it is dereferenced below. Nothing of the
    // view has changed up to here, so a cancelled preview leaves the table and its origin as they
    // were.
    if (dialog.exec() != QDialog::Accepted || !dialog.engine())
        return tr("Not imported.");
    from_ = "file";
    file_ = path.toStdString();
    showEngine(engine::textOf(*dialog.engine()), tr("%1").arg(shown));
    // Noted after showEngine, because its refresh writes to the status line too.
    status_->note(tr("Imported from %1; not kept until saved to the garage.").arg(shown));
    return {};
}

// The dialog gets the garage's save as a function and this method takes over once it is accepted.
// The table's rows are not filled again; only the name, notes and origin are taken from what was
// saved.
void EngineView::saveToGarage()
{
    EngineSaveDialog dialog(engineText(), [this](const engine::EngineText& text) { return garage_->save(text); },
                            this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const engine::EngineText saved = dialog.saved();
    // Must precede the search below: a new name is not among the chooser's items until they are
    // read again.
    reloadChoices();
    name_ = utf8(saved.name);
    notesText_ = utf8(saved.notes);
    origin_ = tr("the garage");
    from_ = "garage";
    file_.clear();
    const int index = chooser_->findText(name_);
    if (index >= 0) {
        const QSignalBlocker block(chooser_);
        chooser_->setCurrentIndex(index);
    }
    // Publishes the engine again, now with the garage as its origin and the saved name in the
    // status line.
    refresh();
    status_->note(tr("Saved to the garage as \u201c%1\u201d, revision %2.").arg(name_).arg(dialog.revision()));
}

// The single place where the widgets' texts become an engine. A run ends in one of three states:
// an engine taken, an empty table, or a refusal or failure told in words. Peaks, chart and
// EngineChoice are set in each of them, so no figure of an earlier table stays behind.
void EngineView::refresh()
{
    if (filling_)
        return;
    const engine::Unit u = engine::unitNamed(unit_->currentData().toString().toStdString()).value_or(engine::Unit::Nm);
    model_->setHeaders(tr("Engine speed (rpm)"), valueHeader(u), tr("Refused"));
    notes_->setText(notesText_);
    notes_->setVisible(!notesText_.isEmpty());

    // One text per row; an empty one means that nothing is refused there. The old refusals
    // disappear because the whole list is replaced.
    std::vector<QString> problems(model_->rows().size());
    QString said;
    std::optional<engine::Engine> taken;
    const bool empty = model_->rowCount() == 0;
    if (empty) {
        said = tr("No engine: choose one, import a table, or add rows and type one.");
    } else {
        try {
            engine::Parsed parsed = engine::parseEngine(engineText());
            if (parsed.engine) {
                taken = std::move(parsed.engine);
            } else {
                // Relies on the parser giving a refusal whenever it gives no engine. A refusal
                // with a point is shown beside that row and in the status line: point 2 marks the
                // third row. One without a point, about the table as a whole, appears in the
                // status line alone.
                const engine::Refusal& r = *parsed.refusal;
                if (r.point && *r.point < problems.size())
                    problems[*r.point] = sentence(r.reason);
                said = tr("Refused: %1").arg(sentence(engine::describe(r)));
            }
        } catch (const std::exception& e) {
            said = tr("Cannot read the table: %1").arg(sentence(e.what()));
        }
    }
    model_->setProblems(problems);

    if (taken) {
        // A table that parses can still fail in the working out. The engine is then dropped, so
        // that the block below clears the peaks and the chart.
        try {
            const engine::Peak pt = engine::peakTorque(*taken);
            const engine::Peak pp = engine::peakPower(*taken);
            // In N·m and W, as veltrane-calc engine show prints them and the
            // chart labels them; every digit in the tooltip.
            peakTorque_->setFigure(peakText(pt, engine::Unit::Nm), peakText(pt, engine::Unit::Nm, true));
            peakPower_->setFigure(peakText(pp, engine::Unit::W), peakText(pp, engine::Unit::W, true));
            chart_ = chart::curveChart(*taken);
            said = tr("%1 (from %2): peak torque %3, peak power %4.")
                       .arg(name_, origin_, peakTorque_->text(), peakPower_->text());
        } catch (const std::exception& e) {
            taken.reset();
            said = tr("Cannot work out the curves: %1").arg(sentence(e.what()));
        }
    }
    // A test of its own and not an else: the catch above may just have emptied taken.
    if (!taken) {
        peakTorque_->setFigure(QStringLiteral("\u2013"), tr("none"));
        peakPower_->setFigure(QStringLiteral("\u2013"), tr("none"));
        chart_ = {};
        // The empty chart keeps the name, so it is plain which engine has no curves.
        chart_.title = name_.toStdString();
    }
    chartView_->setChart(chart_);
    status_->say(said);
    removeRow_->setEnabled(model_->rowCount() > 0);
    // Comes last, since the engine is moved away here. An empty table passes no text, which tells
    // "nothing chosen" apart from a table that was refused.
    choice_->set(std::move(taken), empty ? QString() : said, from_, file_);
}

} // namespace ui::workbench
