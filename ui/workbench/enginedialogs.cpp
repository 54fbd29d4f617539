/*
 * Provides two dialogs that check an engine with the engine library before letting it through. The
 * import dialog holds the file's bytes and parses them again after each change of delimiter,
 * column, unit or name, so its preview, refusal text, Import button and engine come from the same
 * reading. The save dialog checks when the user presses Save, then hands the texts to the caller's
 * save function, and closes once that has succeeded. Both show refusals in a label inside the
 * dialog, and exceptions from the reading or the saving end up there too.
 */
#include "enginedialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

#include "engine/csvimport.h"
#include "viewparts.h"

namespace ui::workbench {

namespace {

struct DelimiterChoice {
    const char* text;
    char delimiter; // 0: as the header says
};
constexpr DelimiterChoice kDelimiters[] = {
    {"As the header line has it", 0}, {"Comma", ','}, {"Semicolon", ';'}, {"Tab", '\t'}};

QLabel* problemLine(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // The text can be an exception's or the library's own words; as plain text, a "<" in it is not
    // taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// An empty text hides the label, so it takes no room in the layout while nothing is wrong.
void showProblem(QLabel* label, const QString& text)
{
    label->setAccessibleName(text);
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

EngineImportDialog::EngineImportDialog(QByteArray bytes, const QString& name, const QString& shownPath,
                                       QWidget* parent)
    : QDialog(parent)
    , bytes_(std::move(bytes))
    , delimiter_(new QComboBox(this))
    , rpmColumn_(new QComboBox(this))
    , valueColumn_(new QComboBox(this))
    , unit_(new QComboBox(this))
    , name_(new QLineEdit(name, this))
    , preview_(new QTableWidget(this))
    , count_(new QLabel(this))
    , problem_(problemLine(this, QStringLiteral("importProblem")))
    , buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("EngineImport"));
    setWindowTitle(tr("Import an engine table"));
    // The delimiter is stored as an int so that readAgain can get it back with toInt(), where 0
    // means no choice was made.
    for (const DelimiterChoice& d : kDelimiters)
        delimiter_->addItem(tr(d.text), QVariant::fromValue(static_cast<int>(d.delimiter)));
    // The item shows the unit's symbol but carries its key, by which readAgain looks the unit up.
    for (const engine::Unit u : engine::kUnits)
        unit_->addItem(utf8(engine::unitSymbol(u)), utf8(engine::unitKey(u)));
    for (auto [box, objectName] : {std::pair{delimiter_, "delimiter"}, {rpmColumn_, "rpmColumn"},
                                   {valueColumn_, "valueColumn"}, {unit_, "importUnit"}})
        box->setObjectName(QLatin1String(objectName));
    name_->setObjectName(QStringLiteral("importName"));
    // QLineEdit counts UTF-16 units, while an accented letter takes two bytes in UTF-8, so this is
    // just a first bound on a limit given in bytes.
    name_->setMaxLength(static_cast<int>(engine::kMostNameBytes));
    preview_->setObjectName(QStringLiteral("importPreview"));
    preview_->setAccessibleName(tr("The file's first rows"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->horizontalHeader()->setStretchLastSection(true);
    count_->setObjectName(QStringLiteral("importCount"));
    buttons_->button(QDialogButtonBox::Ok)->setText(tr("&Import"));

    auto* form = new QFormLayout;
    form->addRow(tr("File:"), new QLabel(shownPath, this));
    form->addRow(labelFor(delimiter_, tr("&Delimiter:"), this), delimiter_);
    form->addRow(labelFor(rpmColumn_, tr("Engine &speed column:"), this), rpmColumn_);
    form->addRow(labelFor(valueColumn_, tr("&Torque or power column:"), this), valueColumn_);
    form->addRow(labelFor(unit_, tr("&Unit of that column:"), this), unit_);
    form->addRow(labelFor(name_, tr("&Name:"), this), name_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview_, 1);
    layout->addWidget(count_);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the boxes are filled, so filling them starts no reading; the call at the end
    // makes the first one. Another delimiter can split the header differently, so the column boxes
    // are rebuilt for it, while the other fields keep the columns chosen.
    connect(delimiter_, &QComboBox::currentIndexChanged, this, [this] { readAgain(true); });
    for (QComboBox* box : {rpmColumn_, valueColumn_, unit_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { readAgain(false); });
    connect(name_, &QLineEdit::textChanged, this, [this] { readAgain(false); });
    readAgain(true);
    resize(640, 520);
}

QPushButton* EngineImportDialog::importButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

// Reads the bytes from the start with the present choices and brings every dependent widget and
// engine_ up to date. With columnsToo the column boxes are an output, filled from the header;
// without it they are an input.
void EngineImportDialog::readAgain(bool columnsToo)
{
    const std::string_view bytes(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
    engine::CsvOptions options;
    if (const int d = delimiter_->currentData().toInt())
        options.delimiter = static_cast<char>(d);
    // Box indexes count from 0 and column choices from 1, as in the items' text: the third item
    // has index 2 and is passed as column 3. When the columns are being found anew, the old
    // indexes belong to another header and are left out.
    if (!columnsToo) {
        options.rpmColumn = engine::ColumnChoice(rpmColumn_->currentIndex() + 1);
        options.valueColumn = engine::ColumnChoice(valueColumn_->currentIndex() + 1);
    }
    options.unit = engine::unitNamed(unit_->currentData().toString().toStdString()).value_or(engine::Unit::Nm);

    engine::CsvPreview p;
    engine::CsvImport taken;
    QString problem;
    // If the preview throws, p stays empty and the table below is cleared. If the import throws
    // after it, the rows already read are still shown beside the problem.
    try {
        p = engine::previewCsv(bytes, options);
        if (columnsToo) {
            // The columns of the header just read, the first two chosen.
            const QSignalBlocker blockRpm(rpmColumn_), blockValue(valueColumn_);
            // Without the blockers, clearing and filling the boxes would signal index changes and
            // run readAgain(false) in the middle of this reading, with half-filled columns.
            rpmColumn_->clear();
            valueColumn_->clear();
            for (std::size_t i = 0; i < p.header.size(); ++i) {
                const QString item = tr("%1: %2").arg(i + 1).arg(utf8(p.header[i]));
                rpmColumn_->addItem(item);
                valueColumn_->addItem(item);
            }
            // An index of -1 leaves the box with nothing selected when the preview found no such
            // column.
            rpmColumn_->setCurrentIndex(p.rpmIndex ? static_cast<int>(*p.rpmIndex) : -1);
            valueColumn_->setCurrentIndex(p.valueIndex ? static_cast<int>(*p.valueIndex) : -1);
        }
        taken = engine::importCsv(bytes, options, name_->text().trimmed().toStdString());
        // The preview's problem goes before the import's refusal; when both are empty the table is
        // taken.
        problem = p.problem.empty() ? utf8(taken.refusalText) : utf8(p.problem);
    } catch (const std::exception& e) {
        problem = utf8(e.what());
    }

    preview_->clear();
    // The column count must be set before the header labels, since QTableWidget ignores labels
    // beyond its columns. The same holds for the rows and their line labels.
    preview_->setColumnCount(static_cast<int>(p.header.size()));
    QStringList header;
    for (const std::string& h : p.header)
        header << utf8(h);
    preview_->setHorizontalHeaderLabels(header);
    preview_->setRowCount(static_cast<int>(p.rows.size()));
    QStringList lines;
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        lines << tr("Line %1").arg(p.rows[r].line);
        // Fields beyond the header's width are not shown, and a row with fewer fields leaves its
        // last cells blank.
        for (std::size_t c = 0; c < p.rows[r].fields.size() && c < p.header.size(); ++c) {
            auto* item = new QTableWidgetItem(utf8(p.rows[r].fields[c]));
            // The columns taken stand out.
            const bool chosen = (p.rpmIndex && c == *p.rpmIndex) || (p.valueIndex && c == *p.valueIndex);
            QFont font = item->font();
            font.setBold(chosen);
            item->setFont(font);
            preview_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    preview_->setVerticalHeaderLabels(lines);
    // With 20 rows shown out of 120 this reads "The first 20 of 120 rows."; when all are shown, it
    // gives the plain count.
    QString count = p.rowCount > p.rows.size() ? tr("The first %1 of %2 rows.").arg(p.rows.size()).arg(p.rowCount)
                                               : tr("%n row(s).", nullptr, static_cast<int>(p.rowCount));
    if (!p.note.empty())
        count += QLatin1Char(' ') + sentence(p.note);
    count_->setText(count);
    // Any problem empties engine_, even if the import itself gave an engine, so engine() never
    // returns one from an earlier reading. The Import button follows it.
    engine_ = problem.isEmpty() ? std::move(taken.parsed.engine) : std::nullopt;
    showProblem(problem_, problem.isEmpty() ? QString() : tr("Refused: %1").arg(sentence(problem.toStdString())));
    importButton()->setEnabled(engine_.has_value());
}

EngineSaveDialog::EngineSaveDialog(engine::EngineText text, std::function<int(const engine::EngineText&)> save,
                                   QWidget* parent)
    : QDialog(parent)
    , text_(std::move(text))
    , save_(std::move(save))
    , name_(new QLineEdit(utf8(text_.name), this))
    , notes_(new QPlainTextEdit(utf8(text_.notes), this))
    , problem_(problemLine(this, QStringLiteral("saveProblem")))
{
    setObjectName(QStringLiteral("EngineSave"));
    setWindowTitle(tr("Save the engine to the garage"));
    name_->setObjectName(QStringLiteral("engineName"));
    notes_->setObjectName(QStringLiteral("engineNotes"));
    // Tab moves on to the next field instead of typing a tab into the notes, so the dialog can be
    // worked by keyboard.
    notes_->setTabChangesFocus(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    auto* form = new QFormLayout;
    form->addRow(labelFor(name_, tr("&Name:"), this), name_);
    form->addRow(labelFor(notes_, tr("N&otes:"), this), notes_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    showProblem(problem_, {});
    // Save leads to the override below, which closes the dialog only by calling QDialog::accept()
    // at its end.
    connect(buttons, &QDialogButtonBox::accepted, this, &EngineSaveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void EngineSaveDialog::accept()
{
    // The edits go into a copy, so after a refusal saved() still returns the earlier texts.
    engine::EngineText text = text_;
    text.name = name_->text().trimmed().toStdString();
    text.notes = notes_->toPlainText().toStdString();
    // The engine library says first what is wrong with the name, notes or
    // table; the garage then what it refuses (a damaged or read-only file).
    const engine::Parsed parsed = engine::parseEngine(text);
    if (parsed.refusal) {
        showProblem(problem_, tr("Not saved: %1").arg(sentence(engine::describe(*parsed.refusal))));
        return;
    }
    try {
        // If this throws, revision_ keeps its old value and the dialog stays open for another try.
        revision_ = save_(text);
    } catch (const std::exception& e) {
        showProblem(problem_, tr("Not saved: %1").arg(sentence(e.what())));
        return;
    }
    // Reached only after the save, so saved() and revision() describe the same kept engine.
    text_ = std::move(text);
    QDialog::accept();
}

} // namespace ui::workbench
