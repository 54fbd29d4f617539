/*
 * Collects a setup's details in a form and hands them to a saver callback, asking first when the
 * name is already taken. Each press of Save runs trySave(), which builds a setup from the fields,
 * checks it, looks the name up and either asks or saves. The state between two presses is asked_:
 * while it is set, the next press counts as consent, and editing the name clears it. The dialog
 * accepts only after the saver returns an empty text; until then, problems and questions appear in
 * labels inside it.
 */
#include "setupdialog.h"

#include "texts.h"

#include <QAccessible>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ui::garage {

namespace {

// One step below the lowest real temperature, so it can never be mistaken for one. It has to be
// the box's minimum, because a spin box shows its special text only at the minimum.
constexpr int kNotGiven = ::garage::kMinTemperatureTenths - 1;

// A label that starts hidden and takes no space until say() gives it text. The text can be
// selected with the mouse, for copying a message.
QLabel* notice(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    return label;
}

// Characters as the garage counts them: code points, not UTF-16 units.
qsizetype characters(const QString& text)
{
    qsizetype n = 0;
    // A character outside the basic plane is a high and a low surrogate; skipping the low one
    // counts the pair once. A letter followed by such a character is three units and gives 2.
    for (const QChar c : text)
        n += !c.isLowSurrogate();
    return n;
}

QString countText(qsizetype n, std::size_t limit)
{
    const QString of = QLocale().toString(static_cast<qulonglong>(limit));
    // The limit is cast to a signed type so that a text below it gives a negative number rather
    // than wrapping round. With n 105 and limit 100 this is 5, and the text ends in "5 too many";
    // at exactly 100 it is 0 and nothing is added.
    const auto over = n - static_cast<qsizetype>(limit);
    return over > 0 ? QStringLiteral("%1 of %2 characters: %3 too many").arg(QLocale().toString(n), of).arg(over)
                    : QStringLiteral("%1 of %2 characters").arg(QLocale().toString(n), of);
}

// Shows the text, or hides the label when it is empty. The alert is sent after the text is set and
// the label made visible, so that a screen reader announces the new message.
void say(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

} // namespace

TemperatureBox::TemperatureBox(QWidget* parent) : DecimalBox(1, parent)
{
    setRange(kNotGiven, ::garage::kMaxTemperatureTenths);
    setSpecialValueText(QStringLiteral("not given"));
    setSuffix(QStringLiteral(" \u00b0C"));
    // Has to follow setRange(), as a value outside the current range would be clamped.
    setValue(kNotGiven);
}

std::optional<std::int32_t> TemperatureBox::tenths() const
{
    if (value() == kNotGiven)
        return std::nullopt;
    return value();
}

void TemperatureBox::setTenths(std::optional<std::int32_t> tenths)
{
    setValue(tenths ? *tenths : kNotGiven);
}

// Drops the suffix with or without its leading space, then compares what is left. "21.5 °C" leaves
// "21.5" and is a number; " °C" alone leaves nothing and counts as not given.
bool TemperatureBox::saysNotGiven(const QString& text) const
{
    QString t = text.trimmed();
    if (t.endsWith(suffix().trimmed()))
        t.chop(suffix().trimmed().size());
    t = t.trimmed();
    return t.isEmpty() || t == specialValueText();
}

int TemperatureBox::valueFromText(const QString& text) const
{
    // An emptied box becomes the sentinel here, before the decimal parser sees a text without
    // digits.
    return saysNotGiven(text) ? kNotGiven : DecimalBox::valueFromText(text);
}

QValidator::State TemperatureBox::validate(QString& input, int& pos) const
{
    if (saysNotGiven(input))
        return QValidator::Acceptable;
    // Lets the special text be typed letter by letter: "not g" is a beginning of "not given", so
    // it is kept as unfinished instead of being refused.
    if (specialValueText().startsWith(input.trimmed()))
        return QValidator::Intermediate;
    return DecimalBox::validate(input, pos);
}

SaveSetupDialog::SaveSetupDialog(const ::garage::Setup& start, Lookup lookup, Saver saver, QWidget* parent)
    : QDialog(parent)
    , start_(start)
    , inputs_(start.inputs)
    , lookup_(std::move(lookup))
    , saver_(std::move(saver))
    , name_(new QLineEdit(qtext(start.name), this))
    , car_(new QLineEdit(qtext(start.car), this))
    , track_(new QLineEdit(qtext(start.track), this))
    , date_(new QLineEdit(qtext(start.date), this))
    , surface_(new QComboBox(this))
    , engine_(new QComboBox(this))
    , bestShift_(new QLabel(this))
    , temperature_(new TemperatureBox(this))
    , notes_(new QPlainTextEdit(qtext(start.notes), this))
    , nameCount_(new QLabel(this))
    , notesCount_(new QLabel(this))
    , problem_(notice("problem", this))
    , question_(notice("question", this))
{
    setObjectName(QStringLiteral("SaveSetupDialog"));
    setWindowTitle(QStringLiteral("Save Current Setup"));
    // The main window stays at hand while the garage window waits.
    setWindowModality(Qt::WindowModal);

    // One row of the form per entry, in this order, which is also the order from top to bottom.
    // The place where the best shift label is inserted depends on it.
    const struct {
        QWidget* field;
        const char* name;
        const char* caption;
        const char* accessible;
    } fields[] = {
        {name_, "name", "&Name:", "Setup name"},
        {car_, "car", "&Car:", "Car"},
        {track_, "track", "&Track:", "Track"},
        {date_, "date", "&Date:", "Date, written year-month-day"},
        {surface_, "surface", "S&urface:", "Surface"},
        {temperature_, "temperature", "Te&mperature:", "Temperature in degrees Celsius"},
        {engine_, "engine", "&Engine:", "Engine"},
        {notes_, "notes", "N&otes:", "Notes"},
    };
    nameCount_->setObjectName(QStringLiteral("nameCount"));
    notesCount_->setObjectName(QStringLiteral("notesCount"));
    auto* form = new QFormLayout;
    for (const auto& f : fields) {
        f.field->setObjectName(QLatin1String(f.name));
        f.field->setAccessibleName(QString::fromUtf8(f.accessible));
        auto* caption = new QLabel(QString::fromUtf8(f.caption), this);
        // The buddy makes the caption's Alt key move the focus to its field.
        caption->setBuddy(f.field);
        QLabel* count = f.field == name_ ? nameCount_ : f.field == notes_ ? notesCount_ : nullptr;
        if (!count) {
            form->addRow(caption, f.field);
            continue;
        }
        // The count of characters beside the field, against the garage's limit.
        auto* row = new QVBoxLayout;
        row->setSpacing(2);
        row->addWidget(f.field);
        row->addWidget(count, 0, Qt::AlignRight);
        form->addRow(caption, row);
    }
    date_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    // Editable, so a surface outside the list can be typed. This comes before setCurrentText(),
    // which on a fixed list would ignore a text it does not contain.
    surface_->setEditable(true);
    surface_->addItems({QString(), QStringLiteral("carpet"), QStringLiteral("asphalt")});
    surface_->setCurrentText(qtext(start.surface));
    temperature_->setTenths(start.temperatureTenths);
    notes_->setTabChangesFocus(true);
    notes_->setMinimumHeight(90);
    // None, or the garage's engine the setup names: a setup saved again keeps
    // its engine unless another is chosen.
    engine_->addItem(QStringLiteral("none"), QString());
    if (!start.engine.empty())
        engine_->addItem(qtext(start.engine), qtext(start.engine));
    // The last item is the setup's own engine when it names one (index 1 of 2), otherwise "none"
    // (index 0 of 1).
    engine_->setCurrentIndex(engine_->count() - 1);
    bestShift_->setObjectName(QStringLiteral("bestShift"));
    bestShift_->setWordWrap(true);
    bestShift_->setTextFormat(Qt::PlainText);
    bestShift_->hide();
    // Under the engine's row.
    form->insertRow(7, bestShift_);
    connect(engine_, &QComboBox::currentIndexChanged, this, &SaveSetupDialog::showBestShift);

    auto* what = new QLabel(QStringLiteral("Keeps the fourteen inputs the main window shows now, with these notes."), this);
    what->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("save"));
    save_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Accepting is trySave's to do, once the garage has the setup.
    connect(save_, &QPushButton::clicked, this, &SaveSetupDialog::trySave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the user's typing withdraws the question, since it was asked about the former name. The
    // counts below follow textChanged instead, which also covers text set by code.
    connect(name_, &QLineEdit::textEdited, this, &SaveSetupDialog::leaveQuestion);
    connect(name_, &QLineEdit::textChanged, this, &SaveSetupDialog::countCharacters);
    connect(notes_, &QPlainTextEdit::textChanged, this, &SaveSetupDialog::countCharacters);
    countCharacters();

    problem_->setAccessibleName(QStringLiteral("Problem"));
    question_->setAccessibleName(QStringLiteral("Question"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(question_);
    layout->addWidget(buttons);
    name_->setFocus();
    name_->selectAll();
}

::garage::Setup SaveSetupDialog::setup() const
{
    ::garage::Setup s;
    // The one-line texts are trimmed here, so checking, lookup and saving all see the same name.
    // Notes are kept exactly as typed, and the inputs are those the dialog was opened with.
    s.name = ::garage::trimmedLine(utf8(name_->text()));
    s.car = ::garage::trimmedLine(utf8(car_->text()));
    s.track = ::garage::trimmedLine(utf8(track_->text()));
    s.date = ::garage::trimmedLine(utf8(date_->text()));
    s.surface = ::garage::trimmedLine(utf8(surface_->currentText()));
    s.temperatureTenths = temperature_->tenths();
    s.notes = utf8(notes_->toPlainText());
    s.inputs = inputs_;
    s.engine = utf8(engine_->currentData().toString());
    return s;
}

// Adds the engines not yet listed, keeps the current choice and then shows its best shift. Calling
// it again adds to the list and removes nothing.
void SaveSetupDialog::offerEngines(const QStringList& names, std::function<QString(const QString& engine)> bestShift)
{
    const QString chosen = engine_->currentData().toString();
    {
        // Blocked so that no index change asks the old callback; the single call to
        // showBestShift() at the end uses the new one.
        const QSignalBlocker block(engine_);
        for (const QString& name : names)
            if (engine_->findData(name) < 0)
                engine_->addItem(name, name);
        // findData() gives -1 when nothing matches, which max() turns into 0, the "none" item.
        engine_->setCurrentIndex(std::max(0, engine_->findData(chosen)));
    }
    bestShiftOf_ = std::move(bestShift);
    showBestShift();
}

QString SaveSetupDialog::bestShift() const
{
    // isHidden() looks at the label's own state, so the answer is right even while the dialog
    // itself is not on screen.
    return bestShift_->isHidden() ? QString() : bestShift_->text();
}

void SaveSetupDialog::showBestShift()
{
    const QString engine = engine_->currentData().toString();
    // No engine or no callback gives an empty text, which hides the label. An empty answer from
    // the callback does the same.
    const QString text = engine.isEmpty() || !bestShiftOf_ ? QString() : bestShiftOf_(engine);
    bestShift_->setText(text);
    bestShift_->setAccessibleName(text);
    bestShift_->setVisible(!text.isEmpty());
}

void SaveSetupDialog::offerNames(const QStringList& cars, const QStringList& tracks)
{
    for (const auto& [edit, names] : {std::pair{car_, &cars}, std::pair{track_, &tracks}}) {
        // The line edit is the completer's parent and deletes it when a later call sets another.
        auto* completer = new QCompleter(*names, edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edit->setCompleter(completer);
    }
}

bool SaveSetupDialog::holdsTypedContent() const
{
    if (startsTyped_)
        return true;
    const ::garage::Setup now = setup();
    // The start values are trimmed too, because setup() trims the fields. A start name of "Oval "
    // would otherwise differ from the untouched field's "Oval" and count as typed. Inputs are not
    // compared, as no field can change them.
    const auto trimmed = ::garage::trimmedLine;
    return now.name != trimmed(start_.name) || now.car != trimmed(start_.car) || now.track != trimmed(start_.track) ||
           now.date != trimmed(start_.date) || now.surface != trimmed(start_.surface) ||
           now.temperatureTenths != start_.temperatureTenths || now.notes != start_.notes ||
           now.engine != start_.engine;
}

bool SaveSetupDialog::saveNow()
{
    trySave();
    // trySave() returns nothing, so success is read from what accept() leaves behind: an accepted
    // result and a hidden dialog.
    return result() == QDialog::Accepted && !isVisible();
}

QString SaveSetupDialog::problem() const
{
    return problem_->text();
}

QString SaveSetupDialog::question() const
{
    return question_->isHidden() ? QString() : question_->text();
}

// Finds the widget for the field name that checkSetup() reports. The engine has no entry, so it
// gives nullptr like an unknown name, and showProblem() then leaves the focus where it is.
QWidget* SaveSetupDialog::fieldWidget(const std::string& field) const
{
    namespace f = ::garage::field;
    const std::pair<std::string_view, QWidget*> fields[] = {
        {f::name, name_}, {f::car, car_}, {f::track, track_}, {f::date, date_}, {f::surface, surface_},
        {f::temperature, temperature_}, {f::notes, notes_},
    };
    for (const auto& [name, widget] : fields)
        if (name == field)
            return widget;
    return nullptr;
}

void SaveSetupDialog::showProblem(const QString& text, QWidget* field)
{
    say(problem_, text);
    if (field)
        field->setFocus();
}

void SaveSetupDialog::trySave()
{
    const ::garage::Setup s = setup();
    if (const auto p = ::garage::checkSetup(s)) {
        QWidget* field = fieldWidget(p->field);
        QString what = qtext(p->field);
        // Makes a sentence of the field and its message: "name" becomes "Name", then a space, the
        // message and a full stop. The field name must have at least one character.
        what[0] = what[0].toUpper();
        showProblem(what + QLatin1Char(' ') + qtext(p->message) + QLatin1Char('.'), field);
        return;
    }
    std::optional<Existing> existing;
    if (asked_) {
        // The question has been answered by pressing Save again. The entry the user agreed to is
        // passed on without another lookup, while the setup was read afresh above, so edits to the
        // other fields since the question are included.
        existing = asked_;
    } else {
        try {
            existing = lookup_(s.name);
        } catch (const std::exception& e) {
            // A lookup that throws ends the attempt but not the dialog; the fields stay as they
            // are and Save can be pressed again.
            showProblem(errorText(e), nullptr);
            return;
        }
        if (existing) {
            ask(*existing, s.name);
            return;
        }
    }
    const QString failed = saver_(s, existing);
    if (!failed.isEmpty()) {
        // Consent is dropped after a failure, so the next press looks the name up again and asks
        // with the revision found then.
        leaveQuestion();
        showProblem(failed, nullptr);
        return;
    }
    accept();
}

// Puts the question and remembers what it was about. For an entry at revision 4, the text offers
// revision 5 and the button reads "Add revision 5". An earlier problem is cleared so the two
// messages do not stand together.
void SaveSetupDialog::ask(const Existing& existing, const std::string& name)
{
    asked_ = existing;
    say(problem_, {});
    say(question_, QStringLiteral("%1 is already in the garage, at revision %2. Add this setup to it as revision %3? "
                                  "Its earlier revisions are kept.")
                       .arg(quotedName(name))
                       .arg(existing.revision)
                       .arg(existing.revision + 1));
    save_->setText(QStringLiteral("&Add revision %1").arg(existing.revision + 1));
    // With the focus here, pressing the button's key is enough to agree.
    save_->setFocus();
}

void SaveSetupDialog::countCharacters()
{
    // The name is counted without surrounding spaces, which are not saved; notes are counted
    // whole, because they are saved whole.
    const std::pair<QLabel*, QString> counts[] = {
        {nameCount_, countText(characters(name_->text().trimmed()), ::garage::kMaxLineChars)},
        {notesCount_, countText(characters(notes_->toPlainText()), ::garage::kMaxNotesChars)}};
    for (const auto& [label, text] : counts)
        if (label->text() != text) {
            label->setText(text);
            label->setAccessibleName(label == nameCount_ ? QStringLiteral("Name: ") + text
                                                         : QStringLiteral("Notes: ") + text);
        }
}

// Returns to the state before the question. It runs on every edit of the name, and so does nothing
// when no question is open.
void SaveSetupDialog::leaveQuestion()
{
    if (!asked_)
        return;
    asked_.reset();
    say(question_, {});
    save_->setText(QStringLiteral("&Save"));
}

} // namespace ui::garage
