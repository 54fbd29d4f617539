#include "form1.h"

#include "errorbox.h"
#include "fonts.h"
#include "form2.h"

#include "buildinfo.h"

#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "settings/inifile.h"
#include "ui/controls/accessible.h"
#include "ui/controls/banner.h"
#include "ui/controls/bevel.h"
#include "ui/controls/liveregion.h"
#include "ui/controls/modellist.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/textplacement.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"
#include "ui/pictures/pictures.h"
#include "ui/garage/garagewindow.h"
#include "ui/workbench/workbenchwindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QShowEvent>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

// Does not own the window. Recalculate and ApplyPresetModel use it without a null test, so they
// may be called only while a built TForm1 exists.
TForm1* Form1 = nullptr;
// Empty until FormCreate fills it. FormShow and FormCloseQuery use it without a test.
std::unique_ptr<settings::IniFile> IniFile;

namespace {

using ui::FontKey;

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

QString utf8(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text the general number format uses between whole and fraction.
std::string decimalSeparator()
{
    // A default-constructed QLocale is the application's default locale; a German one, for
    // example, gives a comma.
    return QLocale().decimalPoint().toStdString();
}

// Routes the calculator's seventeen texts to the controls made for them.
class Form1Texts final : public calc::TextSink {
public:
    void setText(calc::Result which, std::string_view text) override
    {
        // The slot is chosen by the result's enum value and was filled by build() from the row
        // that bears the result's name. A new result therefore needs a row of that name before the
        // first calculation.
        std::visit([s = utf8(text)](auto* control) { control->setText(s); },
                   Form1->resultControls[static_cast<std::size_t>(which)]);
    }
};

// The control that holds each drive input, in the inputs' order.
struct InputControl {
    calc::Input input;
    std::variant<ui::UpDown* TForm1::*, ui::SpinEdit* TForm1::*> control;
};
// The table holds pointers to members, not to controls, so it can be constant and exist before any
// window does. Visiting the variant yields a field of the right control type, and overloads such
// as storedValue do the rest.
constexpr InputControl kInputControls[] = {
    {calc::Input::frontpulley, &TForm1::frontpulley},
    {calc::Input::innercrossover, &TForm1::innercrossover},
    {calc::Input::outercrossover, &TForm1::outercrossover},
    {calc::Input::side_pulley_rear, &TForm1::side_pulley_rear},
    {calc::Input::mid_pulley_rear, &TForm1::mid_pulley_rear},
    {calc::Input::pulley_rear, &TForm1::pulley_rear},
    {calc::Input::klokgear1, &TForm1::klokgear1},
    {calc::Input::klokgear2, &TForm1::klokgear2},
    {calc::Input::bakgear1, &TForm1::bakgear1},
    {calc::Input::bakgear2, &TForm1::bakgear2},
    {calc::Input::reartiresize, &TForm1::reartiresize},
    {calc::Input::fronttiresize, &TForm1::fronttiresize},
    {calc::Input::enginerpm, &TForm1::enginerpm},
    {calc::Input::reardrive_button, &TForm1::reardrive_button},
};
// Lookups use calc::indexOf(input) as a position in this table. A missing row, or one out of
// order, would read or write another input's control, so both checks turn that into a build error.
// mid_pulley_rear must come before pulley_rear here, although kToothInputs lists the two the other
// way round.
static_assert(std::size(kInputControls) == calc::kInputCount);
static_assert([] {
    for (std::size_t i = 0; i < std::size(kInputControls); ++i)
        if (calc::indexOf(kInputControls[i].input) != i)
            return false;
    return true;
}());

// Gives the control as a plain widget, whichever kind holds the input. Useful only once build()
// has set the form's field.
QWidget* inputControl(const TForm1& form, calc::Input input)
{
    return std::visit([&form](auto field) -> QWidget* { return form.*field; },
                      kInputControls[calc::indexOf(input)].control);
}

// One overload for each kind of input control, so that a visitor can read either without knowing
// which it has. Both deal in the whole numbers that calc::StoredInputs carries.
std::int32_t storedValue(const ui::UpDown* upDown)
{
    return upDown->position();
}

std::int32_t storedValue(const ui::SpinEdit* spin)
{
    return spin->units();
}

// The writing counterparts differ in what follows. A spin edit that changes raises valueChanged,
// which recalculates once wireEvents has run; an up-down whose position is set raises no click, so
// the caller has to recalculate.
void setStoredValue(ui::UpDown* upDown, std::int32_t stored)
{
    upDown->setPosition(stored);
}

void setStoredValue(ui::SpinEdit* spin, std::int32_t stored)
{
    spin->setUnits(stored);
}

// Lets the preset rule write into Form1's input controls.
class Form1Preset final : public calc::PresetTarget {
public:
    void setStored(calc::Input input, std::int32_t stored) override
    {
        std::visit([stored](auto field) { setStoredValue(Form1->*field, stored); },
                   kInputControls[calc::indexOf(input)].control);
    }
    // Runs inside the hold that ApplyPresetModel takes, so it refreshes the texts but emits no
    // signal.
    void recalculate() override { Recalculate(); }
};

// The layout. Each control is one row: the type of its field says its kind,
// positions are relative to its parent, a width of 0 means the control takes
// the size of its content. A drive input takes its range, step and
// screen-reader name from the inputs' description; a result is registered
// for its text under its name.

using ControlField =
    std::variant<ui::PictureBox* TForm1::*, ui::Bevel* TForm1::*, ui::ToothCountBox* TForm1::*, ui::UpDown* TForm1::*,
                 ui::Banner* TForm1::*, QLabel* TForm1::*, ui::ModelList* TForm1::*, QGroupBox* TForm1::*,
                 ui::SpinEdit* TForm1::*, ui::ResultLabel* TForm1::*>;

// place() and the result labels test only the width, so a height given without a width has no
// effect.
struct Rect {
    int left, top, width = 0, height = 0;
};

// build() picks a make() overload by the type held in field, and members that overload does not
// read are ignored, such as text on an up-down. The name does more than identify the object: it is
// looked up among the inputs and results, so an up-down or spin edit must bear an input's name,
// and renaming a result's row cuts it off from its text.
struct ControlRow {
    ControlField field;
    std::string_view name;
    Rect at;
    std::optional<FontKey> font = std::nullopt; // else the parent's
    const char* text = "";                      // caption, or text at creation
    const char* hint = nullptr;
    const char* accessibleName = nullptr;
    std::int32_t initial = 0; // an input's value at creation, in stored units
    bool black = false;       // text colour of the fixed-size result labels
};

// Qt stacks later siblings above earlier ones, so the bevel lies over the picture, and the tooth
// boxes, built after both, lie over the bevel.
constexpr ControlRow kPictureArea[] = {
    {.field = &TForm1::Image1, .name = "Image1", .at = {0, 0, 361, 505}, .accessibleName = "Chassis"},
    {.field = &TForm1::Bevel3, .name = "Bevel3", .at = {0, 0, 362, 505}},
};

struct Point {
    int left, top;
};

// Each box is 44 x 21 in font S; its up-down, 17 x 17, carries the input's
// name and lies over the right end of the box.
struct ToothInputRow {
    // Only the box is described in full. The up-down's field, name, range and start value are
    // found from this input when buildPictureArea makes it.
    calc::Input input;
    ui::ToothCountBox* TForm1::*box;
    std::string_view boxName;
    Point boxAt, arrowsAt;
    const char* boxAccessibleName;
};

// In tab order, so the boxes also stack in it.
constexpr ToothInputRow kToothInputs[] = {
    {.input = calc::Input::frontpulley, .box = &TForm1::frontpulley_screen, .boxName = "frontpulley_screen",
     .boxAt = {165, 43}, .arrowsAt = {190, 45}, .boxAccessibleName = "Front pulley teeth"},
    {.input = calc::Input::innercrossover, .box = &TForm1::innercrossover_screen, .boxName = "innercrossover_screen",
     .boxAt = {165, 168}, .arrowsAt = {190, 170}, .boxAccessibleName = "Inner crossover pulley teeth"},
    {.input = calc::Input::outercrossover, .box = &TForm1::outercrossover_screen, .boxName = "outercrossover_screen",
     .boxAt = {57, 168}, .arrowsAt = {82, 170}, .boxAccessibleName = "Outer crossover pulley teeth"},
    {.input = calc::Input::side_pulley_rear, .box = &TForm1::side_pulley_rear_screen,
     .boxName = "side_pulley_rear_screen", .boxAt = {57, 366}, .arrowsAt = {82, 368},
     .boxAccessibleName = "Rear side pulley teeth"},
    {.input = calc::Input::pulley_rear, .box = &TForm1::pulley_rear_screen, .boxName = "pulley_rear_screen",
     .boxAt = {165, 440}, .arrowsAt = {190, 442}, .boxAccessibleName = "Rear pulley teeth"},
    {.input = calc::Input::mid_pulley_rear, .box = &TForm1::mid_pulley_rear_screen, .boxName = "mid_pulley_rear_screen",
     .boxAt = {165, 366}, .arrowsAt = {190, 368}, .boxAccessibleName = "Rear middle pulley teeth"},
    {.input = calc::Input::klokgear1, .box = &TForm1::klokgear1screen, .boxName = "klokgear1screen",
     .boxAt = {272, 323}, .arrowsAt = {296, 325}, .boxAccessibleName = "Clutch bell, 2nd gear, teeth"},
    {.input = calc::Input::klokgear2, .box = &TForm1::klokgear2screen, .boxName = "klokgear2screen",
     .boxAt = {315, 323}, .arrowsAt = {339, 325}, .boxAccessibleName = "Clutch bell, 1st gear, teeth"},
    {.input = calc::Input::bakgear1, .box = &TForm1::bakgear1screen, .boxName = "bakgear1screen",
     .boxAt = {272, 366}, .arrowsAt = {296, 368}, .boxAccessibleName = "Spur gear, 2nd gear, teeth"},
    {.input = calc::Input::bakgear2, .box = &TForm1::bakgear2screen, .boxName = "bakgear2screen",
     .boxAt = {315, 366}, .arrowsAt = {339, 368}, .boxAccessibleName = "Spur gear, 1st gear, teeth"},
};

constexpr ControlRow kRightColumnTop[] = {
    // The banner takes its picture's size.
    {.field = &TForm1::JvGIFAnimator1, .name = "JvGIFAnimator1", .at = {373, 0}, .accessibleName = "Veltrane"},
    {.field = &TForm1::Label5, .name = "Label5", .at = {416, 78}, .font = FontKey::W, .text = "Preset Model:"},
    {.field = &TForm1::modelname, .name = "modelname", .at = {488, 75, 102, 21}, .font = FontKey::W,
     .accessibleName = "Preset Model"},
};

// The boxes stack without gaps: 102 + 108 = 210, 210 + 106 = 316 and 316 + 81 = 397. Changing one
// height means moving the tops of the boxes below it.
constexpr ControlRow kGroupBoxes[] = {
    {.field = &TForm1::GroupBox1, .name = "GroupBox1", .at = {368, 102, 296, 108}, .font = FontKey::W, .text = "Tires"},
    {.field = &TForm1::GroupBox2, .name = "GroupBox2", .at = {368, 210, 296, 106}, .font = FontKey::W,
     .text = "Drive Information"},
    {.field = &TForm1::GroupBox3, .name = "GroupBox3", .at = {368, 316, 296, 81}, .font = FontKey::W,
     .text = "Tire Suggestion"},
    {.field = &TForm1::GroupBox4, .name = "GroupBox4", .at = {368, 397, 296, 95}, .font = FontKey::W,
     .text = "Theoretically Speed"},
};

// Start values are in stored units. A tyre size is kept in tenths, so 670 stands for 67.0 mm and
// 620 for 62.0 mm.
constexpr ControlRow kTires[] = {
    {.field = &TForm1::Label1, .name = "Label1", .at = {12, 24}, .font = FontKey::B, .text = "Rear Tire Size (mm)"},
    {.field = &TForm1::reartiresize, .name = "reartiresize", .at = {222, 22, 57, 27}, .font = FontKey::B,
     .hint = "Set the rear tire size in mm.", .initial = 670},
    {.field = &TForm1::Label2, .name = "Label2", .at = {12, 62}, .font = FontKey::B, .text = "Front Tire Size (mm)"},
    {.field = &TForm1::fronttiresize, .name = "fronttiresize", .at = {222, 59, 57, 27}, .font = FontKey::B,
     .hint = "Set the front tire size in mm.", .initial = 620},
};

constexpr ControlRow kDriveInformation[] = {
    {.field = &TForm1::Label3, .name = "Label3", .at = {12, 22}, .font = FontKey::R, .text = calc::resultCaption(calc::Result::finalratio)},
    {.field = &TForm1::finalratio, .name = "finalratio", .at = {223, 22, 46, 19}, .font = FontKey::R, .text = "0",
     .black = true},
    {.field = &TForm1::drive, .name = "drive", .at = {12, 47, 257, 26}, .font = FontKey::R, .text = "This results",
     .accessibleName = "Drive difference"},
    {.field = &TForm1::Label4, .name = "Label4", .at = {12, 70}, .font = FontKey::R, .text = calc::resultCaption(calc::Result::split)},
    {.field = &TForm1::split, .name = "split", .at = {222, 70, 70, 19}, .font = FontKey::R, .text = "0",
     .black = true},
};

// reardrive_button is a drive input like the tooth counts, but is placed by a row of its own. That
// row gives no accessible name, so build() falls back on the input's label.
constexpr ControlRow kTireSuggestion[] = {
    {.field = &TForm1::Label6, .name = "Label6", .at = {12, 19}, .font = FontKey::R, .text = "Needed for 1% reardrive",
     .hint = "Choose the needed rear or front drive", .accessibleName = "Wanted drive"},
    {.field = &TForm1::reardrive_button, .name = "reardrive_button", .at = {264, 16, 17, 25},
     .hint = "Select the needed rear or front drive", .initial = 0},
    {.field = &TForm1::needtire_front, .name = "needtire_front", .at = {12, 44}, .font = FontKey::R,
     .text = "Required Front Tire Size", .accessibleName = "Required Front Tire Size"},
};

// The speed rows are crossed: gear pair 2 is the gearbox's first gear.
constexpr ControlRow kTheoreticallySpeed[] = {
    {.field = &TForm1::Label9, .name = "Label9", .at = {12, 18}, .font = FontKey::R, .text = "Engine RPM"},
    {.field = &TForm1::enginerpm, .name = "enginerpm", .at = {222, 15, 65, 24}, .font = FontKey::E,
     .hint = "Set the engine RPM", .initial = calc::kDefaultEngineRpm},
    {.field = &TForm1::Label7, .name = "Label7", .at = {12, 42}, .font = FontKey::R,
     .text = calc::resultCaption(calc::Result::speed2)},
    {.field = &TForm1::speed2, .name = "speed2", .at = {220, 43, 46, 19}, .font = FontKey::R, .text = "0",
     .black = true},
    {.field = &TForm1::Label8, .name = "Label8", .at = {12, 66}, .font = FontKey::R,
     .text = calc::resultCaption(calc::Result::speed1)},
    {.field = &TForm1::speed1, .name = "speed1", .at = {220, 66, 46, 19}, .font = FontKey::R, .text = "0",
     .black = true},
};

// The drive input a control holds, by the control's name; nullptr for others.
const calc::InputInfo* inputNamed(std::string_view name)
{
    // The name is compared again so that only an exact match counts, whatever findInput accepts.
    const calc::InputInfo* info = calc::findInput(name);
    return info != nullptr && info->name == name ? info : nullptr;
}

std::optional<std::size_t> resultNamed(std::string_view name)
{
    // The index found here doubles as the slot in resultControls. A plain search is enough, as
    // build() is the only caller and runs only while the window is made.
    for (std::size_t i = 0; i < calc::kResultCount; ++i)
        if (calc::resultName(static_cast<calc::Result>(i)) == name)
            return i;
    return std::nullopt;
}

// Returns its argument, so an object can be created, named and stored in one expression.
template <class W>
W* named(W* object, const char* name)
{
    object->setObjectName(latin1(name));
    return object;
}

template <class W>
W* named(W* widget, const ControlRow& row)
{
    widget->setObjectName(utf8(row.name));
    // The font goes in before the control is sized, because a label that fits itself to its text
    // measures with the font it has at that moment.
    if (row.font)
        widget->setFont(ui::windowFont(*row.font));
    return widget;
}

void place(QWidget* widget, const ControlRow& row)
{
    if (row.at.width > 0)
        widget->setGeometry(row.at.left, row.at.top, row.at.width, row.at.height);
    else
        widget->move(row.at.left, row.at.top);
}

// The unnamed first parameter only selects the overload: build() passes the member pointer from
// the row, and its type decides which control is made. A new kind of control needs an alternative
// in ControlField and a make() here.
ui::PictureBox* make(ui::PictureBox* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* picture = named(new ui::PictureBox(parent), row);
    place(picture, row);
    picture->setImage(ui::chassisPicture());
    return picture;
}

ui::Bevel* make(ui::Bevel* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* bevel = named(new ui::Bevel(parent), row);
    place(bevel, row);
    return bevel;
}

ui::ToothCountBox* make(ui::ToothCountBox* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* box = named(new ui::ToothCountBox(parent), row);
    place(box, row);
    return box;
}

ui::UpDown* make(ui::UpDown* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* upDown = named(new ui::UpDown(parent), row);
    place(upDown, row);
    // There is no null test, so an up-down's row must bear the exact name of a drive input.
    const calc::Range& range = inputNamed(row.name)->range;
    // The range is set before the position, so that the start value never meets the control's
    // default range.
    upDown->setRange(range.minimum, range.maximum);
    upDown->setPosition(row.initial);
    return upDown;
}

ui::Banner* make(ui::Banner* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* banner = named(new ui::Banner(parent), row);
    place(banner, row);
    banner->setImage(ui::bannerPicture());
    return banner;
}

QLabel* make(QLabel* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* label = named(new QLabel(latin1(row.text), parent), row);
    ui::placeOnLayoutBaseline(label);
    place(label, row);
    // Sizes the label to its text whatever the row says, so a width given for a plain label would
    // be overridden here.
    label->adjustSize();
    return label;
}

ui::ModelList* make(ui::ModelList* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* list = named(new ui::ModelList(parent), row);
    place(list, row);
    list->setItemHeight(13);
    for (int i = 0; i < calc::kPresetCount; ++i)
        list->addItem(utf8(calc::presetName(i)));
    // Nothing is selected until FormShow restores the saved preset.
    list->setCurrentIndex(-1);
    return list;
}

QGroupBox* make(QGroupBox* TForm1::*, const ControlRow& row, QWidget* parent)
{
    auto* box = named(new QGroupBox(latin1(row.text), parent), row);
    place(box, row);
    return box;
}

ui::SpinEdit* make(ui::SpinEdit* TForm1::*, const ControlRow& row, QWidget* parent)
{
    // As with an up-down, the row's name must be that of a drive input. The input's kind then
    // decides whether the spin edit is made for tenths or for whole numbers.
    const calc::InputInfo& info = *inputNamed(row.name);
    auto* spin = named(new ui::SpinEdit(info.kind == calc::InputKind::tyreTenths ? 1 : 0, parent), row);
    spin->setRangeUnits(info.range.minimum, info.range.maximum);
    spin->setIncrementUnits(info.range.step);
    spin->setUnits(row.initial);
    place(spin, row);
    return spin;
}

ui::ResultLabel* make(ui::ResultLabel* TForm1::*, const ControlRow& row, QWidget* parent)
{
    // This must use the same test as place(): a label given a rectangle keeps it, and one given
    // only a position follows its text.
    const auto sizing = row.at.width > 0 ? ui::ResultLabel::Sizing::Fixed : ui::ResultLabel::Sizing::Auto;
    auto* label = named(new ui::ResultLabel(sizing, parent), row);
    if (row.black) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
    }
    place(label, row);
    label->setText(latin1(row.text));
    return label;
}

// Makes one control and records it in the form. The member named by the row is set in every case;
// a slot in resultControls is set as well when the control's type can hold a result and the row's
// name matches one. The tooltip and accessible name are handled last, alike for all kinds.
void build(TForm1& form, QWidget* parent, const ControlRow& row)
{
    QWidget* const control = std::visit(
        [&](auto field) -> QWidget* {
            auto* made = make(field, row, parent);
            form.*field = made;
            // The test is made at compile time because the visitor is compiled for every kind of
            // control, and the assignment below would not compile for a type that ResultControl
            // cannot take.
            if constexpr (std::is_constructible_v<TForm1::ResultControl, decltype(made)>) {
                if (const auto result = resultNamed(row.name))
                    form.resultControls[*result] = made;
            }
            return made;
        },
        row.field);
    if (row.hint != nullptr)
        control->setToolTip(latin1(row.hint));
    // A spin edit is named by its caption (see linkCaptions).
    const calc::InputInfo* input = qobject_cast<ui::SpinEdit*>(control) ? nullptr : inputNamed(row.name);
    // The row's own name wins, then the input's label. With neither, nothing is set, which leaves
    // the name to the caption that linkCaptions ties to the control.
    const QString name = row.accessibleName != nullptr ? QString::fromUtf8(row.accessibleName)
                         : input != nullptr             ? utf8(input->label)
                                                        : QString();
    if (!name.isEmpty())
        control->setAccessibleName(name);
}

template <std::size_t N>
void build(TForm1& form, QWidget* parent, const ControlRow (&rows)[N])
{
    for (const ControlRow& row : rows)
        build(form, parent, row);
}

} // namespace

namespace {

// While a preset is written, its spin edits recalculate as each changes;
// those in-between setups are not announced, only the finished one.
int announcementsHeld = 0;

// Counts instead of setting a flag, so holds can nest: two raise the count to 2, and signals
// resume only at 0. The destructor also releases the hold when the preset rule throws. Copying is
// deleted because a copy would lower the count without having raised it.
struct HoldAnnouncements {
    HoldAnnouncements() { ++announcementsHeld; }
    ~HoldAnnouncements() { --announcementsHeld; }
    HoldAnnouncements(const HoldAnnouncements&) = delete;
    HoldAnnouncements& operator=(const HoldAnnouncements&) = delete;
};

} // namespace

void Recalculate()
{
    // Read once and used twice, so the signal carries the very setup from which the texts were
    // made.
    const calc::StoredInputs stored = Form1->storedInputs();
    Form1Texts texts;
    // An exception here skips the signal, so the listeners keep the setup they were last given.
    calc::recalculate(calc::driveInputs(stored), texts, decimalSeparator());
    if (announcementsHeld == 0)
        emit Form1->recalculated(stored);
}

void ApplyPresetModel()
{
    {
        const HoldAnnouncements hold;
        // A row half written is never shown: only the closing
        // recalculation's texts would be.
        const QScopedValueRollback loading(Form1->loadingInputs_, true);
        Form1Preset target;
        calc::applyPresetModel(Form1->modelname->currentIndex(), target);
    }
    if (announcementsHeld == 0)
        emit Form1->recalculated(Form1->storedInputs());
}

namespace {

// Each line edit first lays its text out in the application font before it
// takes its own, which would cost a font of its own that no control shows.
// While the window is built the window font stands in for it: every other
// property is the application font's, so each control resolves to the same
// font it would otherwise.
class WindowFontAsApplicationFont {
public:
    WindowFontAsApplicationFont() : saved_(QGuiApplication::font()) { QGuiApplication::setFont(ui::windowFont(FontKey::W)); }
    ~WindowFontAsApplicationFont() { QGuiApplication::setFont(saved_); }
    WindowFontAsApplicationFont(const WindowFontAsApplicationFont&) = delete;
    WindowFontAsApplicationFont& operator=(const WindowFontAsApplicationFont&) = delete;

private:
    const QFont saved_;
};

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Veltrane v") + QLatin1String(buildinfo::kShortVersion));
    setFont(ui::windowFont(FontKey::W));

    {
        // Only while the controls are made: a message box FormCreate shows
        // takes the application font.
        const WindowFontAsApplicationFont standIn;
        auto* client = new QWidget(this);
        client->setObjectName(QStringLiteral("ClientArea"));
        client->setFixedSize(669, 505);
        setCentralWidget(client);
        // The client area keeps its size whatever height the menu bar takes.
        layout()->setSizeConstraint(QLayout::SetFixedSize);

        ui::installAccessibility();
        ui::announceResultsPolitely();
        buildMenu();
        buildPictureArea(client);
        buildRightColumn(client);
        buildTabOrder();
        wireEvents();
    }

    FormCreate();
}

TForm1::~TForm1()
{
    // The tool windows are taken down by hand while Form1 still points here and the controls still
    // exist, so whatever their destruction sets off finds the main window whole.
    about_.reset();
    garage_.reset();
    workbench_.reset();
    // A TForm1 made later would have taken the pointer over; it is cleared only if it is still
    // this window's.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildMenu()
{
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);
    File1 = named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
    Close1 = named(File1->addAction(QStringLiteral("&Close")), "Close1");
    Tools1 = named(MainMenu1->addMenu(QStringLiteral("&Tools")), "Tools1");
    Workbench1 = named(Tools1->addAction(QStringLiteral("&Workbench")), "Workbench1");
    Garage1 = named(Tools1->addAction(QStringLiteral("&Garage")), "Garage1");
    About1 = named(MainMenu1->addMenu(QStringLiteral("&Help")), "About1");
    About2 = named(About1->addAction(QStringLiteral("&About")), "About2");
    // The drop-downs are windows of their own and take no font from the
    // window: give them the window font as the bar has it.
    for (QMenu* dropDown : {File1, Tools1, About1})
        dropDown->setFont(font());
    // A drop-down is shown on the bar by an action of its own, a separate object from the menu, so
    // it gets a name distinct from the menu's.
    File1->menuAction()->setObjectName(QStringLiteral("File1Action"));
    Tools1->menuAction()->setObjectName(QStringLiteral("Tools1Action"));
    About1->menuAction()->setObjectName(QStringLiteral("About1Action"));
}

// Makes the ten tooth boxes first and their up-downs in a second pass. The rows are put together
// here, because size, font and range follow one pattern and only names and positions differ.
void TForm1::buildPictureArea(QWidget* client)
{
    build(*this, client, kPictureArea);
    for (const ToothInputRow& row : kToothInputs)
        build(*this, client,
              ControlRow{.field = row.box, .name = row.boxName, .at = {row.boxAt.left, row.boxAt.top, 44, 21}, .font = FontKey::S,
                         .accessibleName = row.boxAccessibleName});
    // Until a preset or the user sets them, the counts sit at their range
    // minimum so that no division can fail.
    for (const ToothInputRow& row : kToothInputs) {
        const calc::InputInfo& info = calc::inputInfo(row.input);
        // std::get throws if the input is held by a spin edit, so kToothInputs may list only
        // inputs that have an up-down.
        build(*this, client,
              ControlRow{.field = std::get<ui::UpDown* TForm1::*>(kInputControls[calc::indexOf(row.input)].control),
               .name = info.name,
               .at = {row.arrowsAt.left, row.arrowsAt.top, 17, 17},
               .initial = info.range.minimum});
        // The arrows lie inside their box: the front pulley's box spans 165 to 209 across and its
        // arrows 190 to 207. They must be on top to be seen and clicked.
        inputControl(*this, row.input)->raise();
    }
}

void TForm1::buildRightColumn(QWidget* client)
{
    build(*this, client, kRightColumnTop);
    // Must come before the next four calls, which use the group boxes as parents. Positions in
    // those tables count from the box's corner, so reartiresize at 222, 22 in a box at 368, 102
    // lands at 590, 124 in the client area.
    build(*this, client, kGroupBoxes);
    build(*this, GroupBox1, kTires);
    build(*this, GroupBox2, kDriveInformation);
    build(*this, GroupBox3, kTireSuggestion);
    build(*this, GroupBox4, kTheoreticallySpeed);
    linkCaptions();
}

void TForm1::linkCaptions()
{
    // A caption labels the control beside it: screen readers take the
    // control's name from it and hear the two as one.
    const std::pair<QLabel*, QWidget*> captions[] = {
        {Label5, modelname},     {Label1, reartiresize}, {Label2, fronttiresize}, {Label3, finalratio},
        {Label4, split},         {Label9, enginerpm},    {Label7, speed2},        {Label8, speed1},
    };
    // Label6, drive and needtire_front are not in the list; they carry accessible names in their
    // rows instead.
    for (const auto& [caption, control] : captions)
        caption->setBuddy(control);
}

void TForm1::buildTabOrder()
{
    QWidget* const cycle[] = {
        reartiresize,        fronttiresize,           modelname,          frontpulley_screen,
        innercrossover_screen, outercrossover_screen, side_pulley_rear_screen, pulley_rear_screen,
        mid_pulley_rear_screen, klokgear1screen,      klokgear2screen,    bakgear1screen,
        bakgear2screen,      enginerpm,
    };
    // setTabOrder puts its second widget directly after its first, so the pairs have to be linked
    // from front to back. The 14 widgets need 13 such links.
    for (std::size_t i = 1; i < std::size(cycle); ++i)
        setTabOrder(cycle[i - 1], cycle[i]);
    setTabOrder(cycle[std::size(cycle) - 1], cycle[0]);
}

// Slots are shared: enginerpm uses reartiresizeChange, and all eleven up-downs use
// reardrive_buttonClick. That works because these handlers do not look at the sender; they
// recalculate from all inputs.
void TForm1::wireEvents()
{
    connect(reartiresize, &ui::SpinEdit::valueChanged, this, &TForm1::reartiresizeChange);
    connect(enginerpm, &ui::SpinEdit::valueChanged, this, &TForm1::reartiresizeChange);
    connect(fronttiresize, &ui::SpinEdit::valueChanged, this, &TForm1::fronttiresizeChange);
    connect(modelname, &ui::ModelList::itemChosen, this, &TForm1::modelnameChange);
    for (ui::UpDown* upDown : {reardrive_button, frontpulley, innercrossover, outercrossover, side_pulley_rear,
                               mid_pulley_rear, pulley_rear, klokgear1, klokgear2, bakgear1, bakgear2})
        connect(upDown, &ui::UpDown::clicked, this, &TForm1::reardrive_buttonClick);
    connect(Close1, &QAction::triggered, this, &TForm1::Close1Click);
    connect(Workbench1, &QAction::triggered, this, &TForm1::Workbench1Click);
    connect(Garage1, &QAction::triggered, this, &TForm1::Garage1Click);
    connect(About2, &QAction::triggered, this, &TForm1::About2Click);
}

void TForm1::FormCreate()
{
    // A file that cannot be read, or a working folder that is gone: say so,
    // then go on as if there were no file.
    settings::OpenedStore opened = settings::openInWorkingFolder();
    // Set even when opening failed, so later code needs no null test, and set before the error
    // box, whose own event loop may deliver other events.
    IniFile = std::make_unique<settings::IniFile>(std::move(opened.store));
    if (!opened.failure.empty())
        ui::showErrorBox(QString::fromLocal8Bit(opened.failure));
}

// Runs each time the program shows the window, not only the first time, so showing it again after
// hiding it applies the saved preset afresh.
void TForm1::FormShow()
{
    // Without an entry the first preset, index 0, is taken.
    const int n = IniFile->readInteger("Main", "Model", 0);
    // A number that does not fit the list selects nothing: with 12 presets, both 12 and -1 end as
    // -1. The latter is a normal saved value, as FormCloseQuery writes it when no preset is
    // selected.
    modelname->setCurrentIndex(n >= 0 && n < modelname->count() ? n : -1);
    ApplyPresetModel();
}

// CanClose comes back true whenever this returns. The close is refused only if the store throws,
// since closeEvent counts a reported error as a refusal.
void TForm1::FormCloseQuery(bool& CanClose)
{
    const int i = modelname->currentIndex();
    IniFile->writeInteger("Main", "Model", i);
    // A file that still cannot be read, or has no folder, is left as it is:
    // the user was told at start, and the window may close all the same.
    IniFile->updateFile();
    // The store stays open after a successful write, so a close query that
    // comes again (a log-off called off, then a close) writes the index again.
    CanClose = true;
}

void TForm1::reartiresizeChange()
{
    // While loadInputs writes the inputs, a calculation here would mix old and new values.
    // loadInputs calculates once itself when all are in place.
    if (!loadingInputs_)
        ui::reportingErrors(Recalculate, this);
}

void TForm1::fronttiresizeChange()
{
    if (!loadingInputs_)
        ui::reportingErrors(Recalculate, this);
}

void TForm1::modelnameChange()
{
    ui::reportingErrors(ApplyPresetModel, this);
}

// Needs no test of loadingInputs_, because setting an up-down's position raises no click and so
// loadInputs does not come through here.
void TForm1::reardrive_buttonClick()
{
    ui::reportingErrors(Recalculate, this);
}

void TForm1::Close1Click()
{
    // Goes through closeEvent, so closing from the menu saves the preset index just as the title
    // bar's button does.
    close();
}

void TForm1::Workbench1Click()
{
    ui::reportingErrors(
        [this] {
            // Made when first asked for, so the start stays as quick as ever.
            if (!workbench_) {
                workbench_ = std::make_unique<ui::workbench::WorkbenchWindow>();
                connect(this, &TForm1::recalculated, workbench_.get(), &ui::workbench::WorkbenchWindow::setSetup);
                connect(workbench_.get(), &ui::workbench::WorkbenchWindow::applyRequested, this,
                        &TForm1::applyInputChanges);
                workbench_->setSetup(storedInputs());
                if (garage_ && garage_->loadedSetup())
                    workbench_->setLoadedSetup(*garage_->loadedSetup());
                if (!loadedEngine_.isEmpty())
                    workbench_->showKeptEngine(loadedEngine_);
            }
            workbench_->showAndRaise(besideThis());
        },
        this);
}

ui::Beside TForm1::besideThis() const
{
    QRect column;
    for (const QWidget* box : {GroupBox1, GroupBox2, GroupBox3, GroupBox4})
        column |= QRect(box->mapTo(this, QPoint(0, 0)), box->size());
    return {this, column};
}

void TForm1::Garage1Click()
{
    ui::reportingErrors(
        [this] {
            // Made when first asked for; the garage file is opened when the
            // window first shows.
            if (!garage_) {
                garage_ = std::make_unique<ui::garage::GarageWindow>();
                connect(this, &TForm1::recalculated, garage_.get(), &ui::garage::GarageWindow::setCurrentInputs);
                garage_->setPresetSource(
                    [this] { return modelname->currentIndex() >= 0 ? modelname->currentText() : QString(); });
                connect(garage_.get(), &ui::garage::GarageWindow::setupLoaded, this,
                        [this](const ::garage::LoadedSetup& loaded) {
                            loadedEngine_.clear();
                            if (workbench_)
                                workbench_->setLoadedSetup(loaded);
                        });
                connect(garage_.get(), &ui::garage::GarageWindow::engineLoaded, this, [this](const QString& engine) {
                    // Kept for a workbench opened later.
                    loadedEngine_ = engine;
                    if (workbench_)
                        workbench_->showKeptEngine(engine);
                });
                garage_->setEngineSource([this] { return workbench_ ? workbench_->keptEngineName() : QString(); });
                connect(garage_.get(), &ui::garage::GarageWindow::loadRequested, this, &TForm1::loadInputs);
                connect(garage_.get(), &ui::garage::GarageWindow::compareRequested, garage_.get(),
                        &ui::garage::GarageWindow::openCompare);
                // Queued: the file dialog comes after the dialog that asked has gone.
                connect(garage_.get(), &ui::garage::GarageWindow::sheetRequested, garage_.get(),
                        &ui::garage::GarageWindow::printSheet, Qt::QueuedConnection);
                garage_->setCurrentInputs(storedInputs());
            }
            garage_->showAndRaise(besideThis());
        },
        this);
}

// Reads the controls on each call, so there is no second copy of the setup that could fall behind
// them.
calc::StoredInputs TForm1::storedInputs() const
{
    calc::StoredInputs stored{};
    for (const InputControl& c : kInputControls)
        stored[calc::indexOf(c.input)] = std::visit([this](auto field) { return storedValue(this->*field); }, c.control);
    return stored;
}

void TForm1::applyInputChanges(const std::vector<ui::workbench::InputChange>& changes)
{
    // Each change that alters a value is calculated and announced on its own. Three altered inputs
    // thus give three signals, the first two for setups only part of the way there.
    for (const auto& [input, stored] : changes)
        std::visit(
            [this, stored](auto field) {
                auto* control = this->*field;
                // Setting 670 where the control already holds 670 ends here, with no calculation
                // and no signal. This also keeps a setup echoed back by a listener from going
                // round again.
                if (storedValue(control) == stored)
                    return;
                setStoredValue(control, stored);
                // A spin edit raises its own value-changed event, whose
                // handler recalculates; an up-down's click is raised here.
                if constexpr (std::is_same_v<decltype(control), ui::UpDown*>)
                    reardrive_buttonClick();
            },
            kInputControls[calc::indexOf(input)].control);
}

// Made on first use and then kept. Returning a reference spares the caller a null test.
TForm2& TForm1::aboutWindow()
{
    if (!about_)
        about_ = std::make_unique<TForm2>();
    return *about_;
}

// Replaces all inputs at once. The preset list keeps its selection, so what is saved on closing is
// still that preset's index and not the loaded setup.
void TForm1::loadInputs(const calc::StoredInputs& inputs)
{
    ui::reportingErrors(
        [&] {
            // Every value is checked before the first is written, so one bad value leaves the
            // window as it was. The number in the message is in stored units, which for a tyre
            // means tenths of a millimetre.
            for (const calc::InputInfo& info : calc::kInputs)
                if (!info.range.contains(inputs[calc::indexOf(info.input)]))
                    throw std::invalid_argument("The setup was not loaded: " + std::string(info.label) + " " +
                                                std::to_string(inputs[calc::indexOf(info.input)]) +
                                                " is out of range.");
            {
                // Switches off the calculation in the spin edits' handlers. The old value comes
                // back at the end of the block, also after an exception, so the handlers cannot
                // stay switched off.
                const QScopedValueRollback hold(loadingInputs_, true);
                for (const InputControl& c : kInputControls)
                    std::visit([&](auto field) { setStoredValue(this->*field, inputs[calc::indexOf(c.input)]); },
                               c.control);
            }
            // One calculation and one signal for the whole setup.
            Recalculate();
        },
        this);
}

void TForm1::About2Click()
{
    ui::reportingErrors([this] { aboutWindow().ShowModal(); }, this);
}

void TForm1::showEvent(QShowEvent* event)
{
    // Restoring from the task bar is not a showing of the window.
    if (!event->spontaneous()) {
        // An error while restoring the preset is reported and goes no further; the window still
        // opens.
        ui::reportingErrors([this] { FormShow(); }, this);
        reartiresize->setFocus(Qt::OtherFocusReason);
    }
    QMainWindow::showEvent(event);
}

// For a caller that wants the window closed while an earlier close is still waiting on its error
// box. False means that no close is under way and nothing was done, so the caller has to close the
// window itself.
bool TForm1::retryClose()
{
    if (!closing_)
        return false;
    // Dismissing the box lets reportingErrors return inside closeEvent, whose loop then finds this
    // flag set and tries again.
    retryClose_ = true;
    ui::dismissErrorBoxes();
    return true;
}

void TForm1::closeUnattended()
{
    QScopedValueRollback unattended(unattendedClose_, true);
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // What a garage dialog holds typed is asked about first: saved,
    // discarded, or the close called off.
    if (garage_ && !unattendedClose_ && !closing_ && !garage_->settleTypedWork()) {
        event->ignore();
        return;
    }
    // Qt refuses a close() while this one runs, so a retry asked for while
    // the error box is up is made here, once the box has gone.
    closing_ = true;
    bool closes = false;
    do {
        retryClose_ = false;
        bool canClose = true;
        closes = ui::reportingErrors([&] { FormCloseQuery(canClose); }, this) && canClose;
    } while (!closes && retryClose_);
    closing_ = false;
    event->setAccepted(closes);
    // The workbench and the garage go with the main window; their own
    // closes are never refused.
    if (closes && workbench_)
        workbench_->close();
    if (closes && garage_)
        garage_->close();
}
