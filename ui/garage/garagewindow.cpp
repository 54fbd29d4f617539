/*
 * Runs the window of saved setups: a filtered list with the chosen setup's details, a message bar,
 * and buttons to save, load, delete, bring back, compare and print. After a change to the garage,
 * reload() reads the list again, keeps the choice by its id, and refreshes buttons and details;
 * guarded() turns exceptions into messages. Loads, comparisons and sheets chosen here go out as
 * signals. The follower and the compare window refer to the open garage, so openGarage() drops
 * them before it. Text typed in an open save dialog goes to the settings on closing and comes back
 * at the next save.
 */
#include "garagewindow.h"

#include "comparewindow.h"
#include "deleteddialog.h"
#include "filefollower.h"
#include "historydialog.h"
#include "setupdialog.h"
#include "setupmodels.h"
#include "setupsheet.h"
#include "texts.h"

#include "ui/controls/settingkey.h"
#include "ui/controls/windowkeeper.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

#include "ui/controls/savefile.h"

namespace ui::garage {

namespace store = ::garage;

namespace {

const QString kFile = QStringLiteral("garage.ini");
const ui::SettingKey<QByteArray> kColumns{"Window/columns"};
// What a save dialog held typed when Veltrane ended, until it is back.
const QString kDraftGroup = QStringLiteral("Draft");
const ui::SettingKey<QString> kDraftName{"name"}, kDraftCar{"car"}, kDraftTrack{"track"}, kDraftDate{"date"},
    kDraftSurface{"surface"}, kDraftNotes{"notes"}, kDraftEngine{"engine"};
const ui::SettingKey<int> kDraftTemperature{"temperature"}; // tenths of a degree; none when not given
// The client area it is made for, and the smallest it opens at to stand
// beside the main window rather than over it.
constexpr QSize kSize(860, 540);
constexpr QSize kSmallest(620, 420);

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A window of a plain widget is a filler to screen readers; the garage and
// compare windows are windows of their own, announced by their titles.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    // Null tells Qt that this factory does not answer for the class, and the other accessibility
    // factories are tried. The cast below relies on this test, since both classes named are
    // widgets.
    if (className != QLatin1String(GarageWindow::staticMetaObject.className()) &&
        className != QLatin1String(CompareWindow::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

GarageWindow::GarageWindow(std::filesystem::path file, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , file_(std::move(file))
    , model_(new SetupListModel(this))
{
    // Accessibility factories are kept for the whole process, so the static installs this one just
    // once however many garage windows are made. The comma expression only gives the static a
    // value to hold.
    static const bool accessible = (QAccessible::installFactory(windowAccessible), true);
    (void)accessible;
    setObjectName(QStringLiteral("GarageWindow"));
    setWindowTitle(QStringLiteral("Veltrane Garage"));
    keeper_ = new ui::WindowKeeper(*this, kFile, kSize, kSmallest);
    build();
    restoreSettings();
    updateButtons();
    // Settings are written only for a visible window, but drafts are looked for in either case: an
    // open save dialog is a window of its own and counts by its own visibility.
    keeper_->onCommitData([this] {
        if (isVisible())
            saveSettings();
        keepDrafts();
    });
}

GarageWindow::~GarageWindow() = default;

void GarageWindow::build()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("messageBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    messageBar_ = bar;
    messageIcon_ = new QLabel(bar);
    message_ = new QLabel(bar);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAccessibleName(QStringLiteral("Garage message"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    undo_ = button("undo", QStringLiteral("&Undo"), bar);
    undo_->setAccessibleDescription(QStringLiteral("Brings back the setup just deleted"));
    retry_ = button("retry", QStringLiteral("&Try again"), bar);
    retry_->setAccessibleDescription(QStringLiteral("Opens the garage file again"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->addWidget(messageIcon_, 0, Qt::AlignTop);
    barLayout->addWidget(message_, 1);
    barLayout->addWidget(undo_, 0, Qt::AlignTop);
    barLayout->addWidget(retry_, 0, Qt::AlignTop);
    bar->hide();
    undo_->hide();
    retry_->hide();

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("filter"));
    filter_->setAccessibleName(QStringLiteral("Filter setups by name, car or track"));
    filter_->setPlaceholderText(QStringLiteral("Name, car or track"));
    filter_->setClearButtonEnabled(true);
    filter_->installEventFilter(this);
    auto* filterCaption = new QLabel(QStringLiteral("&Filter:"), this);
    filterCaption->setBuddy(filter_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    loadedLine_ = new QLabel(this);
    loadedLine_->setObjectName(QStringLiteral("loadedSetup"));
    loadedLine_->setTextFormat(Qt::PlainText);
    loadedLine_->setWordWrap(true);
    loadedLine_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    loadedLine_->hide();

    list_ = makeTable(model_, QStringLiteral("Setups"), this);
    list_->setObjectName(QStringLiteral("setups"));
    // Starting widths for the first four columns. The constructor calls restoreSettings() after
    // build(), so column widths the user has stored take the place of these.
    const int widths[] = {210, 110, 130, 90};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c)
        list_->horizontalHeader()->resizeSection(c, widths[c]);
    auto* listCaption = new QLabel(QStringLiteral("Sa&ved setups:"), this);
    listCaption->setBuddy(list_);

    details_ = new QPlainTextEdit(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setAccessibleName(QStringLiteral("Chosen setup"));
    details_->setReadOnly(true);
    details_->setTabChangesFocus(true);
    details_->setMaximumHeight(100);

    save_ = button("save", QStringLiteral("&Save current setup\u2026"), this);
    load_ = button("load", QStringLiteral("&Load"), this);
    delete_ = button("delete", QStringLiteral("&Delete"), this);
    history_ = button("history", QStringLiteral("&History\u2026"), this);
    compare_ = button("compare", QStringLiteral("Compare with &current\u2026"), this);
    sheet_ = button("sheet", QStringLiteral("&Print setup sheet\u2026"), this);
    deleted_ = button("deletedSetups", QStringLiteral("Deleted s&etups\u2026"), this);
    save_->setAccessibleDescription(QStringLiteral("Keeps the main window's inputs with a name and notes"));
    load_->setAccessibleDescription(QStringLiteral("Sets the main window's inputs to the chosen setup"));

    connect(undo_, &QPushButton::clicked, this, &GarageWindow::undoDelete);
    connect(retry_, &QPushButton::clicked, this, &GarageWindow::openGarage);
    // Each change of the text reads the list from the garage again. Clearing the filter in code
    // takes the same path, which saveCurrent() and showDeleted() use to bring a hidden setup into
    // view.
    connect(filter_, &QLineEdit::textChanged, this, &GarageWindow::reload);
    // Tied to the selection model the table has now. QTableView makes a new one when another model
    // is set on it, so the table has to keep its model for this connection to go on working.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateButtons();
        showChosen();
    });
    connect(list_, &QAbstractItemView::activated, this, &GarageWindow::loadChosen);
    connect(save_, &QPushButton::clicked, this, &GarageWindow::saveCurrent);
    connect(load_, &QPushButton::clicked, this, &GarageWindow::loadChosen);
    connect(delete_, &QPushButton::clicked, this, &GarageWindow::deleteChosen);
    connect(history_, &QPushButton::clicked, this, &GarageWindow::showHistory);
    connect(compare_, &QPushButton::clicked, this, &GarageWindow::compareChosen);
    connect(sheet_, &QPushButton::clicked, this, &GarageWindow::sheetOfChosen);
    connect(deleted_, &QPushButton::clicked, this, &GarageWindow::showDeleted);
    // Bound to the list alone: with the focus in the filter, the Delete key still edits the text
    // there instead of deleting a setup.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, list_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &GarageWindow::deleteChosen);
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] {
        // The key offers no more than the button does: once another message has hidden Undo, or
        // the garage cannot be written, it does nothing.
        if (undo_->isVisible() && undo_->isEnabled())
            undoDelete();
    });

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterCaption);
    filterRow->addWidget(filter_, 1);
    filterRow->addWidget(count_);
    auto* left = new QVBoxLayout;
    left->addLayout(filterRow);
    left->addWidget(listCaption);
    left->addWidget(list_, 1);
    left->addWidget(details_);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {save_, load_, delete_, history_, compare_, sheet_, deleted_})
        right->addWidget(b);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(loadedLine_);
    layout->addLayout(columns, 1);

    QWidget* const order[] = {filter_, list_, details_, save_, load_, delete_, history_,
                              compare_, sheet_, deleted_, undo_, retry_};
    // setTabOrder() takes pairs, so the array is linked as a chain: filter to list, list to
    // details, and so on. The message bar's buttons come last although they stand at the top of
    // the window.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QString GarageWindow::settingsPath()
{
    return ui::WindowKeeper::settingsPath(kFile);
}

void GarageWindow::saveSettings() const
{
    keeper_->save([this](QSettings& settings) { kColumns.write(settings, list_->horizontalHeader()->saveState()); });
}

void GarageWindow::restoreSettings()
{
    // The widths set in build() must be in place by now, since they are what remains when no
    // usable header state is stored.
    keeper_->restore([this](QSettings& settings) { list_->horizontalHeader()->restoreState(kColumns.read(settings)); });
}

void GarageWindow::showAndRaise(const ui::Beside& beside)
{
    keeper_->place(beside);
    // Another Veltrane may have saved meanwhile.
    if (garage_ && isVisible())
        reload();
    // A window still hidden was not read again above, because showEvent() reads the list itself
    // when the window appears.
    keeper_->bringUp();
}

void GarageWindow::showEvent(QShowEvent* event)
{
    // A garage that could not be opened is tried again each time the
    // window comes back: the user may have mended what the message said.
    if (!garage_)
        openGarage();
    else if (!event->spontaneous())
        reload();
    // closeEvent() leaves this flag set so that the dialogs it rejects do not erase the draft.
    // Once the window is back, a save dialog that the user finishes must clear the stored draft
    // again.
    keepingDrafts_ = false;
    QWidget::showEvent(event);
    updateFollowing();
}

void GarageWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateFollowing();
}

void GarageWindow::updateFollowing()
{
    // The compare window can stay open while this one is hidden, and it shows saved setups too, so
    // the follower runs while either is visible. Nothing happens before openGarage() has made a
    // follower.
    if (follower_)
        follower_->setFollowing(isVisible() || (compareWindow_ && compareWindow_->isVisible()));
}

void GarageWindow::followFile()
{
    if (!garage_)
        return;
    const std::optional<std::int64_t> chosen = chosenId();
    // Taken before the reload, because a setup deleted elsewhere has no row afterwards from which
    // its name could be read. The row lookup holds here, since the id has just come from the same
    // model.
    const QString name = chosen ? qtext(model_->at(model_->rowOf(*chosen))->name) : QString();
    reload();
    if (chosen && !chosenId())
        say(QStringLiteral("%1 was deleted from the garage by another program.").arg(quotedName(utf8(name))),
            Tone::info);
    // An open history shows rows read earlier, so they are read again for its own setup, whatever
    // is chosen in the list now. If that fails, guarded() says so and the dialog keeps the rows it
    // had.
    if (historyDialog_) {
        std::vector<store::Revision> revisions;
        if (guarded([&] { revisions = garage_->history(historyDialog_->setupId()); }))
            historyDialog_->setRevisions(std::move(revisions));
    }
    if (compareWindow_)
        compareWindow_->followFile();
    emit fileFollowed();
}

namespace {

QList<SaveSetupDialog*> typedDialogs(const QWidget& window)
{
    // Visibility matters as well as content: a dialog that deletes itself on closing remains a
    // child of the window until the event loop gets to it, and one already finished must not be
    // asked about again.
    QList<SaveSetupDialog*> typed;
    for (SaveSetupDialog* d : window.findChildren<SaveSetupDialog*>())
        if (d->isVisible() && d->holdsTypedContent())
            typed << d;
    return typed;
}

} // namespace

bool GarageWindow::holdsTypedWork() const
{
    return !typedDialogs(*this).isEmpty();
}

bool GarageWindow::settleTypedWork()
{
    // Goes through the dialogs in turn and returns true only when each one was saved or discarded.
    // Cancel, or a save that fails, stops at once with false; dialogs not yet reached stay open
    // and unasked.
    for (SaveSetupDialog* dialog : typedDialogs(*this)) {
        // The question belongs to the dialog, so the garage window and then the dialog are brought
        // forward first. The user can then see the text the question is about.
        showAndRaise();
        dialog->raise();
        dialog->activateWindow();
        const std::string name = dialog->setup().name;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Veltrane Garage"),
                        name.empty() ? QStringLiteral("The setup you are saving is not saved yet.")
                                     : QStringLiteral("The setup %1 you are saving is not saved yet.")
                                           .arg(quotedName(name)),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, dialog);
        box.setObjectName(QStringLiteral("typedWorkQuestion"));
        box.setInformativeText(QStringLiteral("Save it in the garage before Veltrane closes, or discard what you typed?"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Save:
            if (!dialog->saveNow())
                return false;
            break;
        case QMessageBox::Discard:
            dialog->reject();
            break;
        default:
            return false;
        }
    }
    return true;
}

void GarageWindow::keepDrafts()
{
    const QList<SaveSetupDialog*> typed = typedDialogs(*this);
    if (typed.isEmpty())
        return;
    // There is one draft group, so only the first dialog found is kept. With no typed dialog the
    // method has already returned, and a draft stored earlier stays as it is. The setup's inputs
    // are not written: saveCurrent() gives a restored draft the inputs of that moment.
    const store::Setup s = typed.front()->setup();
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.beginGroup(kDraftGroup);
    kDraftName.write(settings, qtext(s.name));
    kDraftCar.write(settings, qtext(s.car));
    kDraftTrack.write(settings, qtext(s.track));
    kDraftDate.write(settings, qtext(s.date));
    kDraftSurface.write(settings, qtext(s.surface));
    // Tenths are stored, so 21.5 degrees is written as 215. Without a temperature the key is
    // removed, or a number left by an earlier draft would come back with this one.
    if (s.temperatureTenths)
        kDraftTemperature.write(settings, *s.temperatureTenths);
    else
        kDraftTemperature.remove(settings);
    kDraftNotes.write(settings, qtext(s.notes));
    kDraftEngine.write(settings, qtext(s.engine));
    settings.endGroup();
    settings.sync();
}

// Reads the stored draft and removes it in the same step, so it is offered once. No group means no
// draft, which is different from a draft whose texts are empty. If the window closes while the
// dialog is still open and holds typed text, keepDrafts() writes it anew.
std::optional<store::Setup> GarageWindow::takeDraft()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    if (!settings.childGroups().contains(kDraftGroup))
        return std::nullopt;
    settings.beginGroup(kDraftGroup);
    store::Setup s;
    s.name = utf8(kDraftName.read(settings));
    s.car = utf8(kDraftCar.read(settings));
    s.track = utf8(kDraftTrack.read(settings));
    s.date = utf8(kDraftDate.read(settings));
    s.surface = utf8(kDraftSurface.read(settings));
    const std::optional<int> tenths = kDraftTemperature.stored(settings);
    // The settings file can hold any number. One outside the store's limits is dropped, and the
    // draft comes back without a temperature.
    if (tenths && *tenths >= store::kMinTemperatureTenths && *tenths <= store::kMaxTemperatureTenths)
        s.temperatureTenths = *tenths;
    s.notes = utf8(kDraftNotes.read(settings));
    s.engine = utf8(kDraftEngine.read(settings));
    settings.endGroup();
    settings.remove(kDraftGroup);
    settings.sync();
    return s;
}

void GarageWindow::closeEvent(QCloseEvent* event)
{
    // Never refused: the main window's close and the session's end go on.
    // A dialog still open goes first, as its Cancel would; what one holds
    // typed (the main window asked, unless nobody was there) is kept.
    keepingDrafts_ = true;
    // Has to come before the dialogs are rejected, for typedDialogs() counts visible ones only.
    // The flag set above has to come first too: each reject() emits finished, and the save
    // dialog's handler would otherwise remove the group written here.
    keepDrafts();
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    // Backwards, because findChildren() lists a parent before its own children: a dialog opened
    // from another is rejected before the one it stands on.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->isVisible())
            (*it)->reject();
    if (compareWindow_)
        compareWindow_->close();
    saveSettings();
    event->accept();
}

bool GarageWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the compare window has handled it. The queued call runs
    // later, when isVisible() gives the settled answer that updateFollowing() needs.
    if (compareWindow_ && watched == compareWindow_.get() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QMetaObject::invokeMethod(this, &GarageWindow::updateFollowing, Qt::QueuedConnection);
    // Down from the filter goes on to the list, as in a search box.
    if (watched == filter_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && model_->rowCount() > 0) {
        // Reached only with at least one row; over an empty list the key goes to the line edit as
        // usual. A setup already chosen stays chosen, and the first row is taken only when there
        // is none. Returning true keeps the key from the filter.
        list_->setFocus(Qt::TabFocusReason);
        if (!chosenId())
            list_->selectRow(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GarageWindow::setCurrentInputs(const calc::StoredInputs& inputs)
{
    const bool first = !current_;
    current_ = inputs;
    // Save and Compare wait for the first inputs to arrive. Later values change no button, so the
    // buttons are not gone through again at each change in the main window.
    if (first)
        updateButtons();
    showLoaded();
    if (compareWindow_)
        compareWindow_->currentSetupChanged();
}

QString GarageWindow::loadedText() const
{
    // isHidden() asks about the line itself, while isVisible() would also be false whenever the
    // window is not shown. The text can therefore be read from a window that is not on show;
    // message() does the same.
    return loadedLine_->isHidden() ? QString() : loadedLine_->text();
}

void GarageWindow::showLoaded()
{
    if (!loaded_)
        return;
    QString text = QStringLiteral("The main window holds %1, revision %2")
                       .arg(quotedName(loaded_->name))
                       .arg(loaded_->revision);
    // Compared by value, not by whether anything was touched: with the inputs typed back to what
    // was loaded, the words go away again. For revision 3 the line ends in "revision 3." or
    // "revision 3, changed since loaded."
    if (current_ && *current_ != loaded_->inputs)
        text += QStringLiteral(", changed since loaded");
    text += QLatin1Char('.');
    // This runs at each change of the inputs, and mostly the sentence stays the same. Only a new
    // text is set, so label and accessible name are left alone otherwise.
    if (loadedLine_->text() != text) {
        loadedLine_->setText(text);
        loadedLine_->setAccessibleName(text);
    }
    loadedLine_->show();
}

QString GarageWindow::message() const
{
    return messageBar_->isHidden() ? QString() : message_->text();
}

// The choice is handed on as an id because row numbers shift with each reload and each change of
// the filter. The id stays with its setup.
std::optional<std::int64_t> GarageWindow::chosenId() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const store::Summary* s = model_->at(rows.first().row());
    return s ? std::optional(s->id) : std::nullopt;
}

// Selects the setup's row and scrolls to it. False means it is not in the list as read, for
// instance because the filter leaves it out; callers use that to decide whether to clear the
// filter.
bool GarageWindow::choose(std::int64_t id)
{
    const int row = model_->rowOf(id);
    if (row < 0)
        return false;
    list_->selectRow(row);
    list_->scrollTo(model_->index(row, 0));
    return true;
}

// Each message replaces the last one together with its offers: the setup to undo is forgotten and
// both buttons are hidden. Whoever wants Undo or Try again beside a message has to set them after
// this call. An empty text hides the whole bar.
void GarageWindow::say(const QString& text, Tone tone)
{
    undoable_.reset();
    undo_->hide();
    retry_->hide();
    message_->setText(text);
    messageBar_->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    const QStyle::StandardPixmap icon =
        tone == Tone::error ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    messageIcon_->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
    // A label that changes its text is not read out by itself, so errors raise an accessibility
    // alert. Plain information does not interrupt a screen reader.
    if (tone == Tone::error) {
        QAccessibleEvent alert(message_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// Runs the work and returns true if it ended without an exception. Otherwise the reason is put on
// the message bar and false comes back, so callers can stop there. What the work had done before
// it threw is not taken back here.
bool GarageWindow::guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        say(errorText(e), Tone::error);
    } catch (...) {
        say(QStringLiteral("The garage failed for a reason it could not name."), Tone::error);
    }
    // A write refused for good (a damaged file) takes saving and deleting away.
    if (garage_ && garage_->readOnly()) {
        // Shown after say(), which hides it. The buttons are gone through as well, since the
        // garage may have turned read-only only with this failure.
        retry_->show();
        updateButtons();
    }
    return false;
}

void GarageWindow::openGarage()
{
    // Order matters: the compare window and the follower both hold a reference to the garage, so
    // they go before the object they refer to. An open comparison is therefore lost on Try again,
    // and the next openCompare() makes a new window for the new garage.
    compareWindow_.reset();
    follower_.reset();
    garage_.reset();
    say({}, Tone::info);
    try {
        // An empty path stands for the default place. If the constructor throws, garage_ stays
        // null; the steps below cope with that, and showEvent() tries again the next time the
        // window is shown.
        garage_ = std::make_unique<store::Garage>(file_.empty() ? store::Garage::defaultPath() : file_);
    } catch (const std::exception& e) {
        say(errorText(e) + QStringLiteral(" The calculator and the workbench work as before."), Tone::error);
        retry_->show();
    }
    if (garage_) {
        follower_ = std::make_unique<FileFollower>(*garage_);
        connect(follower_.get(), &FileFollower::changed, this, &GarageWindow::followFile);
        updateFollowing();
    }
    if (garage_ && garage_->readOnly())
        sayReadOnly();
    // Also called when opening failed: without a garage it empties the list and the count and
    // turns the buttons off.
    reload();
}

void GarageWindow::sayReadOnly()
{
    // Information, not an error, because loading still works. Try again is shown after the
    // message, since say() hides it.
    say(qtext(garage_->whyReadOnly()) +
            QStringLiteral(" The setups kept can be loaded; none can be saved or deleted until then."),
        Tone::info);
    retry_->show();
}

void GarageWindow::reload()
{
    const std::optional<std::int64_t> kept = chosenId();
    std::vector<store::Summary> setups;
    // The two failures differ. Without a garage the list is replaced by an empty one; when an open
    // garage cannot be read, the method stops here and the rows already shown stay.
    if (garage_ && !guarded([&] { setups = garage_->list(utf8(filter_->text())); }))
        return;
    model_->setSetups(std::move(setups));
    // New rows may stand in another order, so the choice is found again by id. If the setup is
    // gone or filtered out, nothing is chosen.
    if (kept)
        choose(*kept);
    const int n = model_->rowCount();
    const QString filter = filter_->text();
    // Three cases: no garage leaves the count blank, no filter counts the setups, and a filter
    // counts the matches. With a filter typed, 0, 1 and 3 rows read "No setup matches", "1 setup
    // matches" and "3 setups match".
    if (!garage_)
        count_->clear();
    else if (filter.isEmpty())
        count_->setText(n == 0 ? QStringLiteral("No setups yet") : n == 1 ? QStringLiteral("1 setup")
                                                                          : QStringLiteral("%1 setups").arg(n));
    else
        count_->setText(n == 0   ? QStringLiteral("No setup matches")
                        : n == 1 ? QStringLiteral("1 setup matches")
                                 : QStringLiteral("%1 setups match").arg(n));
    // A model reset drops the selection without emitting selectionChanged, so buttons and details
    // cannot wait for that signal and are brought up to date directly.
    updateButtons();
    showChosen();
}

void GarageWindow::updateButtons()
{
    const bool open = garage_ != nullptr;
    // A read-only garage still allows loading, history, comparing and printing. Saving, deleting,
    // undoing and the list of deleted setups need one that can be written.
    const bool writable = open && !garage_->readOnly();
    const bool chosen = open && chosenId().has_value();
    filter_->setEnabled(open);
    list_->setEnabled(open);
    save_->setEnabled(writable && current_.has_value());
    load_->setEnabled(chosen);
    delete_->setEnabled(writable && chosen);
    history_->setEnabled(chosen);
    compare_->setEnabled(chosen && current_.has_value());
    sheet_->setEnabled(chosen);
    deleted_->setEnabled(writable);
    undo_->setEnabled(writable && undoable_.has_value());
}

void GarageWindow::showChosen()
{
    const std::optional<std::int64_t> id = chosenId();
    if (!id || !garage_) {
        details_->clear();
        return;
    }
    // A setup that cannot be used says why on the message line, its details
    // left empty.
    details_->clear();
    // The details were emptied before this, so a setup that cannot be read does not leave the
    // previous one's text under its name. On success nothing is said, and a message already on the
    // bar stays.
    guarded([&] {
        const store::Revision r = garage_->load(*id);
        const store::Setup& s = r.setup;
        QStringList lines;
        if (const std::string conditions = ::garage::conditionsText(s); !conditions.empty())
            lines << QStringLiteral("Conditions: ") + qtext(conditions);
        lines << (r.change == store::Change::restored ? QStringLiteral("Revision %1, brought back %2")
                                                      : QStringLiteral("Revision %1, saved %2"))
                     .arg(r.number)
                     .arg(savedAtText(r.savedAt));
        // The empty string makes a blank line between the revision line and the notes.
        if (!s.notes.empty())
            lines << QString() << qtext(s.notes);
        details_->setPlainText(lines.join(QLatin1Char('\n')));
    });
}

void GarageWindow::saveCurrent()
{
    if (!garage_ || !current_)
        return;
    store::Setup start;
    // Reading the draft also removes it from the settings. The dialog starts from the first of
    // these that exists: the draft, the chosen setup, or an empty setup. If the chosen setup
    // cannot be loaded, guarded() says so and the start stays empty.
    const std::optional<store::Setup> draft = takeDraft();
    // Saving the chosen setup again is the common case: its texts come first.
    if (draft)
        start = *draft;
    else if (const auto id = chosenId())
        guarded([&] { start = garage_->load(*id).setup; });
    // A new setup's car is the main window's preset, as a rule the car's model.
    if (!draft && start.car.empty() && preset_)
        start.car = utf8(preset_().trimmed());
    // A chosen setup's own date is replaced by today's, since this is a new save. A draft keeps
    // the date it was left with.
    if (!draft)
        start.date = utf8(QDate::currentDate().toString(Qt::ISODate));
    // A new setup's engine: the one the workbench shows, when the garage keeps it.
    if (!draft && start.engine.empty() && engineSource_)
        start.engine = utf8(engineSource_());
    // The inputs are those of the main window in each case, even when the texts come from a chosen
    // setup or from a draft.
    start.inputs = *current_;

    // Lets the dialog ask whether a name is taken. The last revision comes with the id, so the
    // dialog knows which state of that setup it would be adding to.
    auto lookup = [this](const std::string& name) -> std::optional<SaveSetupDialog::Existing> {
        const auto id = garage_->find(name);
        if (!id)
            return std::nullopt;
        return SaveSetupDialog::Existing{*id, garage_->lastRevision(*id)};
    };
    // Carries the id and revision from the saver to the accepted handler. Both run after this
    // method has returned, so the pair is shared between them and not a local variable.
    auto saved = std::make_shared<std::pair<std::int64_t, int>>();
    // An empty answer means saved; otherwise it is the text of the error. With an existing setup
    // the save adds a revision under the same id, and without one a setup is created, whose first
    // revision is 1.
    auto saver = [this, saved](const store::Setup& s, std::optional<SaveSetupDialog::Existing> existing) -> QString {
        try {
            if (existing)
                *saved = {existing->id, garage_->save(existing->id, s)};
            else
                *saved = {garage_->create(s), 1};
            return {};
        } catch (const std::exception& e) {
            return errorText(e);
        }
    };
    auto* dialog = new SaveSetupDialog(start, lookup, saver, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (draft) {
        dialog->startsTyped();
        say(QStringLiteral("What you were typing when Veltrane last ended is back in the save dialog."), Tone::info);
    }
    // Saved or cancelled by the user: nothing typed is left to keep.
    connect(dialog, &QDialog::finished, this, [this] {
        // While the window is closing, finished comes from closeEvent() rejecting the dialog, and
        // the draft has just been written. Removing it then would lose the typed text.
        if (keepingDrafts_)
            return;
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.remove(kDraftGroup);
    });
    // Many setups share a car or a track. The sets offer each name once, in sorted order.
    std::set<QString> cars, tracks;
    for (const store::Summary& s : model_->setups()) {
        cars.insert(qtext(s.car));
        tracks.insert(qtext(s.track));
    }
    dialog->offerNames(QStringList(cars.begin(), cars.end()), QStringList(tracks.begin(), tracks.end()));
    QStringList engines;
    guarded([&] {
        for (const store::EngineSummary& e : garage_->engines())
            engines << qtext(e.name);
    });
    // Copied, so the text shown for an engine belongs to the inputs being saved, even if the main
    // window's inputs change while the dialog is open.
    const calc::StoredInputs inputs = start.inputs;
    dialog->offerEngines(engines, [this, inputs](const QString& engine) {
        return garage_ ? bestShiftText(*garage_, utf8(engine), inputs) : QString();
    });
    connect(dialog, &QDialog::accepted, this, [this, dialog, saved] {
        const std::string name = dialog->setup().name;
        reload();
        // A setup saved under a name the filter does not match is missing from the list. Clearing
        // the filter reads the whole list again, and the second choose() can then find it.
        if (!choose(saved->first) && !filter_->text().isEmpty()) {
            filter_->clear();
            choose(saved->first);
        }
        say(QStringLiteral("Saved %1 as revision %2.").arg(quotedName(name)).arg(saved->second), Tone::info);
        list_->setFocus();
    });
    // A save refused for good (a damaged file, say) is said here too.
    connect(dialog, &QDialog::rejected, this, [this] {
        if (garage_ && garage_->readOnly()) {
            sayReadOnly();
            updateButtons();
        }
    });
    // open() returns at once, without an event loop of its own. That is why the outcome is handled
    // in connections and the dialog lives on the heap, deleting itself when closed.
    dialog->open();
}

void GarageWindow::load(std::int64_t id, std::optional<int> revision)
{
    if (!garage_)
        return;
    guarded([&] {
        // Asked of the file now: another program may have deleted it since
        // the list was read. A setup changed outside Veltrane fails here,
        // naming its field, and the main window stays as it is.
        const store::Revision latest = garage_->load(id);
        if (latest.deleted) {
            // The list still shows the deleted setup, so it is read again. The message comes last,
            // as anything the reload has to say would take its place.
            reload();
            say(QStringLiteral("%1 was deleted from the garage meanwhile, so nothing was loaded. \u201cDeleted "
                               "setups\u2026\u201d can bring it back.")
                    .arg(quotedName(latest.setup.name)),
                Tone::error);
            return;
        }
        // Without a revision number the latest one, read above, is used and the file is not read
        // twice.
        const store::Revision r = revision ? garage_->load(id, revision) : latest;
        // Set before the signals: if a receiver answers by calling setCurrentInputs(),
        // showLoaded() already compares with the setup being loaded and not with the one before
        // it.
        loaded_ = ::garage::LoadedSetup{r.setup.name, r.number, r.setup.inputs};
        emit setupLoaded(*loaded_);
        // A setup that names no engine sends no engineLoaded at all, so receivers hear nothing
        // about an engine for it.
        if (!r.setup.engine.empty())
            emit engineLoaded(qtext(r.setup.engine));
        emit loadRequested(r.setup.inputs);
        showLoaded();
        say(QStringLiteral("Loaded %1, revision %2, into the main window.").arg(quotedName(r.setup.name)).arg(r.number),
            Tone::info);
    });
}

void GarageWindow::loadChosen()
{
    if (const auto id = chosenId())
        load(*id, std::nullopt);
}

void GarageWindow::deleteChosen()
{
    const auto id = chosenId();
    // The Delete key comes here without passing the button. Asking whether the button is enabled
    // covers an open, writable garage as well as a choice.
    if (!id || !delete_->isEnabled())
        return;
    // Row and name are taken while the setup is still listed. With five setups, deleting row 1
    // selects the new row 1; deleting the last, row 4, leaves four, and min(4, 3) selects row 3.
    const int row = model_->rowOf(*id);
    const std::string name = model_->at(row)->name;
    if (!guarded([&] { garage_->remove(*id); }))
        return;
    reload();
    // The next setup takes the deleted one's place, as in any list.
    if (model_->rowCount() > 0)
        list_->selectRow(std::min(row, model_->rowCount() - 1));
    say(QStringLiteral("Deleted %1. Undo brings it back; so does \u201cDeleted setups\u2026\u201d later.")
            .arg(quotedName(name)),
        Tone::info);
    // Has to follow say(), which forgets any earlier undo and hides the button. The update below
    // then enables Undo, as it depends on this value.
    undoable_ = *id;
    undo_->show();
    updateButtons();
}

void GarageWindow::undoDelete()
{
    if (!undoable_ || !garage_)
        return;
    // A copy, because say() clears undoable_, and a failing reload() can call it before the id was
    // used for the last time.
    const std::int64_t id = *undoable_;
    // Focus leaves the Undo button before it goes.
    list_->setFocus();
    // The offer ends either way, since the message of success and that of a failure both clear it.
    // A second Undo cannot restore the same setup again.
    guarded([&] {
        garage_->restore(id);
        const std::string name = garage_->load(id).setup.name;
        reload();
        choose(id);
        say(QStringLiteral("Brought back %1.").arg(quotedName(name)), Tone::info);
    });
    updateButtons();
}

void GarageWindow::showHistory()
{
    const auto id = chosenId();
    if (!id || !garage_)
        return;
    std::vector<store::Revision> revisions;
    if (!guarded([&] { revisions = garage_->history(*id); }))
        return;
    auto* dialog = new HistoryDialog(std::move(revisions), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Remembered so that followFile() can give the open dialog fresh rows.
    historyDialog_ = dialog;
    // The pointer is only compared here, not followed. If another history dialog has taken its
    // place meanwhile, that one stays remembered.
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        if (historyDialog_ == dialog)
            historyDialog_ = nullptr;
    });
    const bool canCompare = current_.has_value();
    // Without inputs from the main window there is nothing to compare a revision with, so the
    // button is not shown at all.
    dialog->button(HistoryDialog::Action::compare)->setVisible(canCompare);
    // Keeps the id the history was opened for; a different choice in the list meanwhile does not
    // send the action to another setup.
    connect(dialog, &QDialog::accepted, this, [this, dialog, id = *id] {
        const store::Revision* r = dialog->chosen();
        if (!r)
            return;
        switch (dialog->action()) {
        case HistoryDialog::Action::load: load(id, r->number); break;
        case HistoryDialog::Action::compare: emit compareRequested(id, r->number); break;
        case HistoryDialog::Action::sheet: emit sheetRequested(id, r->number); break;
        }
    });
    dialog->open();
}

void GarageWindow::showDeleted()
{
    if (!garage_)
        return;
    std::vector<store::Summary> deleted;
    if (!guarded([&] { deleted = garage_->deleted(); }))
        return;
    auto* dialog = new DeletedSetupsDialog(std::move(deleted), !garage_->readOnly(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const store::Summary* s = dialog->chosen();
        if (!s || !garage_)
            return;
        // Id and name are copied out of the dialog's entry first, so the steps below do not depend
        // on it.
        const std::int64_t id = s->id;
        const std::string name = s->name;
        guarded([&] {
            garage_->restore(id);
            reload();
            // As after a save: a filter that hides the setup brought back is cleared, so that it
            // can be shown and chosen.
            if (!choose(id) && !filter_->text().isEmpty()) {
                filter_->clear();
                choose(id);
            }
            say(QStringLiteral("Brought back %1.").arg(quotedName(name)), Tone::info);
        });
        list_->setFocus();
    });
    dialog->open();
}

void GarageWindow::compareChosen()
{
    // No revision number stands for the latest one at the time of comparing.
    if (const auto id = chosenId(); id && current_)
        emit compareRequested(*id, std::nullopt);
}

void GarageWindow::sheetOfChosen()
{
    const auto id = chosenId();
    if (!id)
        return;
    if (const store::Summary* s = model_->at(model_->rowOf(*id)))
        emit sheetRequested(*id, s->revision);
}

void GarageWindow::openCompare(std::int64_t setupId, std::optional<int> revision)
{
    if (!garage_ || !current_)
        return;
    guarded([&] {
        // Made at the first comparison and used again afterwards, so a later call only changes its
        // sides and brings it forward.
        if (!compareWindow_) {
            // The callback can read current_ without a test: it was checked above, and once set it
            // is replaced but not emptied.
            compareWindow_ = std::make_unique<CompareWindow>(*garage_, [this] { return *current_; });
            compareWindow_->setCurrentEngine([this] { return engineSource_ ? engineSource_() : QString(); });
            // Otherwise an open compare window would count among the windows that keep the
            // application from quitting when the last one closes.
            compareWindow_->setAttribute(Qt::WA_QuitOnClose, false);
            // Installed before the window is first shown, so that its first Show event already
            // reaches eventFilter() and starts the following.
            compareWindow_->installEventFilter(this);
        }
        compareWindow_->compareWith(setupId, revision);
        compareWindow_->showBeside(keeper_->beside());
    });
}

void GarageWindow::printSheet(std::int64_t setupId, int revision)
{
    if (!garage_)
        return;
    std::string name;
    // Reads the very revision to be printed, for its name. If it cannot be read, that is said
    // before the user is asked for a file.
    if (!guarded([&] { name = garage_->load(setupId, revision).setup.name; }))
        return;
    // A name may hold what a file name may not.
    QString suggested = QString::fromStdString(name);
    // A setup named "Wet/dry" is suggested as "Wet-dry.pdf"; left in, the slash would be taken for
    // a folder.
    suggested.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Where the last file dialog ended, the exports' too.
    const QString path = ui::askSaveFile(this, QStringLiteral("Print setup sheet"),
                                                suggested + QStringLiteral(".pdf"), {QStringLiteral("PDF files (*.pdf)")},
                                                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // An empty path means no file was chosen, and nothing is written or said.
    if (!path.isEmpty())
        writeSheet(setupId, revision, path);
}

bool GarageWindow::writeSheet(std::int64_t setupId, int revision, const QString& pdfPath)
{
    if (!garage_)
        return false;
    // The result is that of guarded(): false when any step threw, with the reason on the message
    // bar. "Printed" is said only after the sheet was written without an exception.
    return guarded([&] {
        const store::Revision r = garage_->load(setupId, revision);
        // Engine and car are optional on the sheet. They are looked up by the names in the setup,
        // and a name that is empty or not kept in the garage leaves the value unset instead of
        // stopping the print.
        std::optional<engine::Engine> e;
        if (!r.setup.engine.empty())
            if (const std::optional<store::EngineRevision> kept = garage_->engineNamed(r.setup.engine))
                e = store::engineOf(kept->engine);
        std::optional<run::PhysicsValues> car;
        if (!r.setup.car.empty())
            if (const std::optional<store::CarRevision> kept = garage_->carNamed(r.setup.car))
                car = kept->car.values;
        writeSetupSheet(pdfPath, r.setup, r.number, e, car);
        say(QStringLiteral("Printed the setup sheet of %1, revision %2, to %3.")
                .arg(quotedName(r.setup.name))
                .arg(r.number)
                .arg(QDir::toNativeSeparators(pdfPath)),
            Tone::info);
    });
}

} // namespace ui::garage
