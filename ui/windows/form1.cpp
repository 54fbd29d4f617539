#include "form1.h"

#include "errorbox.h"
#include "fonts.h"
#include "form2.h"

#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "ui/controls/accessible.h"
#include "ui/controls/banner.h"
#include "ui/controls/bevel.h"
#include "ui/controls/modellist.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"
#include "ui/pictures/pictures.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>

#include <variant>

TForm1* Form1 = nullptr;
std::unique_ptr<settings::IniFile> IniFile;

namespace {

using ui::FontKey;

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* caption(QWidget* parent, const char* name, const char* text, int left, int top, FontKey font)
{
    auto* label = named(new QLabel(QString::fromLatin1(text), parent), name);
    label->setFont(ui::windowFont(font));
    label->move(left, top);
    label->adjustSize();
    return label;
}

ui::ResultLabel* result(QWidget* parent, const char* name, const char* text, ui::ResultLabel::Sizing sizing,
                        int left, int top, int width = 0, int height = 0, bool black = false)
{
    auto* label = named(new ui::ResultLabel(sizing, parent), name);
    label->setFont(ui::windowFont(FontKey::R));
    if (black) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
    }
    if (sizing == ui::ResultLabel::Sizing::Fixed)
        label->setGeometry(left, top, width, height);
    else
        label->move(left, top);
    label->setText(QString::fromLatin1(text));
    return label;
}

QGroupBox* group(QWidget* parent, const char* name, const char* title, int left, int top, int width, int height)
{
    auto* box = named(new QGroupBox(QString::fromLatin1(title), parent), name);
    box->setFont(ui::windowFont(FontKey::W));
    box->setGeometry(left, top, width, height);
    return box;
}

ui::SpinEdit* spinEdit(QWidget* parent, calc::Input input, int initial, int left, int top, int width, int height,
                       FontKey font, const char* hint)
{
    const calc::InputInfo& info = calc::inputInfo(input);
    const int decimals = info.kind == calc::InputKind::tyreTenths ? 1 : 0;
    auto* spin = new ui::SpinEdit(decimals, parent);
    spin->setObjectName(QString::fromUtf8(info.name.data(), static_cast<qsizetype>(info.name.size())));
    spin->setFont(ui::windowFont(font));
    spin->setRangeUnits(info.range.minimum, info.range.maximum);
    spin->setIncrementUnits(info.range.step);
    spin->setUnits(initial);
    spin->setGeometry(left, top, width, height);
    spin->setToolTip(QString::fromLatin1(hint));
    return spin;
}

// The text the general number format uses between whole and fraction.
std::string decimalSeparator()
{
    return QLocale().decimalPoint().toStdString();
}

// Routes the calculator's seventeen texts to Form1's boxes and labels.
class Form1Texts final : public calc::TextSink {
public:
    void setText(calc::Result which, std::string_view text) override
    {
        const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        switch (which) {
        case calc::Result::frontpulley_screen: Form1->frontpulley_screen->setText(s); break;
        case calc::Result::innercrossover_screen: Form1->innercrossover_screen->setText(s); break;
        case calc::Result::outercrossover_screen: Form1->outercrossover_screen->setText(s); break;
        case calc::Result::side_pulley_rear_screen: Form1->side_pulley_rear_screen->setText(s); break;
        case calc::Result::pulley_rear_screen: Form1->pulley_rear_screen->setText(s); break;
        case calc::Result::mid_pulley_rear_screen: Form1->mid_pulley_rear_screen->setText(s); break;
        case calc::Result::klokgear1screen: Form1->klokgear1screen->setText(s); break;
        case calc::Result::klokgear2screen: Form1->klokgear2screen->setText(s); break;
        case calc::Result::bakgear1screen: Form1->bakgear1screen->setText(s); break;
        case calc::Result::bakgear2screen: Form1->bakgear2screen->setText(s); break;
        case calc::Result::drive: Form1->drive->setText(s); break;
        case calc::Result::finalratio: Form1->finalratio->setText(s); break;
        case calc::Result::split: Form1->split->setText(s); break;
        case calc::Result::Label6: Form1->Label6->setText(s); break;
        case calc::Result::needtire_front: Form1->needtire_front->setText(s); break;
        case calc::Result::speed1: Form1->speed1->setText(s); break;
        case calc::Result::speed2: Form1->speed2->setText(s); break;
        }
    }
};

// The control that holds each drive input, in the inputs' order.
struct InputControl {
    calc::Input input;
    std::variant<ui::UpDown* TForm1::*, ui::SpinEdit* TForm1::*> control;
};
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
static_assert(std::size(kInputControls) == calc::kInputCount);
static_assert([] {
    for (std::size_t i = 0; i < std::size(kInputControls); ++i)
        if (calc::indexOf(kInputControls[i].input) != i)
            return false;
    return true;
}());

QWidget* inputControl(const TForm1& form, calc::Input input)
{
    return std::visit([&form](auto field) -> QWidget* { return form.*field; },
                      kInputControls[calc::indexOf(input)].control);
}

std::int32_t storedValue(const ui::UpDown* upDown)
{
    return upDown->position();
}

std::int32_t storedValue(const ui::SpinEdit* spin)
{
    return spin->units();
}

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
    void recalculate() override { Recalculate(); }
};

} // namespace

void Recalculate()
{
    calc::StoredInputs stored{};
    for (const InputControl& c : kInputControls)
        stored[calc::indexOf(c.input)] = std::visit([](auto field) { return storedValue(Form1->*field); }, c.control);
    Form1Texts texts;
    calc::recalculate(calc::driveInputs(stored), texts, decimalSeparator());
}

void ApplyPresetModel()
{
    Form1Preset target;
    calc::applyPresetModel(Form1->modelname->currentIndex(), target);
}

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Veltrane v1.1"));
    setFont(ui::windowFont(FontKey::W));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(669, 505);
    setCentralWidget(client);
    // The client area keeps its size whatever height the menu bar takes.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    buildMenu();
    buildPictureArea(client);
    buildRightColumn(client);
    buildTabOrder();
    nameForScreenReaders();
    wireEvents();

    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildMenu()
{
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);
    File1 = named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
    Close1 = named(File1->addAction(QStringLiteral("&Close")), "Close1");
    About1 = named(MainMenu1->addMenu(QStringLiteral("&Help")), "About1");
    About2 = named(About1->addAction(QStringLiteral("&About")), "About2");
    File1->menuAction()->setObjectName(QStringLiteral("File1Action"));
    About1->menuAction()->setObjectName(QStringLiteral("About1Action"));
}

void TForm1::buildPictureArea(QWidget* client)
{
    Image1 = named(new ui::PictureBox(client), "Image1");
    Image1->setGeometry(0, 0, 361, 505);
    Image1->setImage(ui::chassisPicture());

    Bevel3 = named(new ui::Bevel(client), "Bevel3");
    Bevel3->setGeometry(0, 0, 362, 505);

    struct ToothInput {
        ui::ToothCountBox* TForm1::*box;
        ui::UpDown* TForm1::*upDown;
        const char* boxName;
        const char* upDownName;
        int boxLeft, boxTop, arrowsLeft, arrowsTop;
        calc::Input input;
    };
    // Created in tab order, so the boxes also stack in it.
    const ToothInput inputs[] = {
        {&TForm1::frontpulley_screen, &TForm1::frontpulley, "frontpulley_screen", "frontpulley", 165, 43, 190, 45,
         calc::Input::frontpulley},
        {&TForm1::innercrossover_screen, &TForm1::innercrossover, "innercrossover_screen", "innercrossover", 165, 168,
         190, 170, calc::Input::innercrossover},
        {&TForm1::outercrossover_screen, &TForm1::outercrossover, "outercrossover_screen", "outercrossover", 57, 168,
         82, 170, calc::Input::outercrossover},
        {&TForm1::side_pulley_rear_screen, &TForm1::side_pulley_rear, "side_pulley_rear_screen", "side_pulley_rear",
         57, 366, 82, 368, calc::Input::side_pulley_rear},
        {&TForm1::pulley_rear_screen, &TForm1::pulley_rear, "pulley_rear_screen", "pulley_rear", 165, 440, 190, 442,
         calc::Input::pulley_rear},
        {&TForm1::mid_pulley_rear_screen, &TForm1::mid_pulley_rear, "mid_pulley_rear_screen", "mid_pulley_rear", 165,
         366, 190, 368, calc::Input::mid_pulley_rear},
        {&TForm1::klokgear1screen, &TForm1::klokgear1, "klokgear1screen", "klokgear1", 272, 323, 296, 325,
         calc::Input::klokgear1},
        {&TForm1::klokgear2screen, &TForm1::klokgear2, "klokgear2screen", "klokgear2", 315, 323, 339, 325,
         calc::Input::klokgear2},
        {&TForm1::bakgear1screen, &TForm1::bakgear1, "bakgear1screen", "bakgear1", 272, 366, 296, 368,
         calc::Input::bakgear1},
        {&TForm1::bakgear2screen, &TForm1::bakgear2, "bakgear2screen", "bakgear2", 315, 366, 339, 368,
         calc::Input::bakgear2},
    };
    for (const ToothInput& in : inputs) {
        auto* box = named(new ui::ToothCountBox(client), in.boxName);
        box->setFont(ui::windowFont(FontKey::S));
        box->setGeometry(in.boxLeft, in.boxTop, 44, 21);
        this->*in.box = box;
    }
    // The arrows lie over the right end of their boxes.
    for (const ToothInput& in : inputs) {
        auto* upDown = named(new ui::UpDown(client), in.upDownName);
        upDown->setGeometry(in.arrowsLeft, in.arrowsTop, 17, 17);
        const calc::Range& range = calc::inputInfo(in.input).range;
        upDown->setRange(range.minimum, range.maximum);
        // Until a preset or the user sets them, the counts sit at their range
        // minimum so that no division can fail.
        upDown->setPosition(range.minimum);
        upDown->raise();
        this->*in.upDown = upDown;
    }
}

void TForm1::buildRightColumn(QWidget* client)
{
    using Sizing = ui::ResultLabel::Sizing;

    JvGIFAnimator1 = named(new ui::Banner(client), "JvGIFAnimator1");
    JvGIFAnimator1->move(373, 0);
    JvGIFAnimator1->setImage(ui::bannerPicture());

    Label5 = caption(client, "Label5", "Preset Model:", 416, 78, FontKey::W);
    modelname = named(new ui::ModelList(client), "modelname");
    modelname->setFont(ui::windowFont(FontKey::W));
    modelname->setGeometry(488, 75, 102, 21);
    modelname->setItemHeight(13);
    for (int i = 0; i < calc::kPresetCount; ++i) {
        const std::string_view name = calc::presetName(i);
        modelname->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    modelname->setCurrentIndex(-1);

    GroupBox1 = group(client, "GroupBox1", "Tires", 368, 102, 296, 108);
    Label1 = caption(GroupBox1, "Label1", "Rear Tire Size (mm)", 12, 24, FontKey::B);
    reartiresize = spinEdit(GroupBox1, calc::Input::reartiresize, 670, 222, 22, 57, 27, FontKey::B,
                            "Set the rear tire size in mm.");
    Label2 = caption(GroupBox1, "Label2", "Front Tire Size (mm)", 12, 62, FontKey::B);
    fronttiresize = spinEdit(GroupBox1, calc::Input::fronttiresize, 620, 222, 59, 57, 27, FontKey::B,
                             "Set the front tire size in mm.");

    GroupBox2 = group(client, "GroupBox2", "Drive Information", 368, 210, 296, 106);
    Label3 = caption(GroupBox2, "Label3", "Drive Ratio", 12, 22, FontKey::R);
    finalratio = result(GroupBox2, "finalratio", "0", Sizing::Fixed, 223, 22, 46, 19, true);
    drive = result(GroupBox2, "drive", "This results", Sizing::Fixed, 12, 47, 257, 26);
    Label4 = caption(GroupBox2, "Label4", "Minimum Tire Split", 12, 70, FontKey::R);
    split = result(GroupBox2, "split", "0", Sizing::Fixed, 222, 70, 70, 19, true);

    GroupBox3 = group(client, "GroupBox3", "Tire Suggestion", 368, 316, 296, 81);
    Label6 = result(GroupBox3, "Label6", "Needed for 1% reardrive", Sizing::Auto, 12, 19);
    Label6->setToolTip(QStringLiteral("Choose the needed rear or front drive"));
    reardrive_button = named(new ui::UpDown(GroupBox3), "reardrive_button");
    reardrive_button->setGeometry(264, 16, 17, 25);
    const calc::Range& wanted = calc::inputInfo(calc::Input::reardrive_button).range;
    reardrive_button->setRange(wanted.minimum, wanted.maximum);
    reardrive_button->setPosition(0);
    reardrive_button->setToolTip(QStringLiteral("Select the needed rear or front drive"));
    needtire_front = result(GroupBox3, "needtire_front", "Required Front Tire Size", Sizing::Auto, 12, 44);

    GroupBox4 = group(client, "GroupBox4", "Theoretically Speed", 368, 397, 296, 95);
    Label9 = caption(GroupBox4, "Label9", "Engine RPM", 12, 18, FontKey::R);
    enginerpm = spinEdit(GroupBox4, calc::Input::enginerpm, 40000, 222, 15, 65, 24, FontKey::E, "Set the engine RPM");
    // The rows are crossed: gear pair 2 is the gearbox's first gear.
    Label7 = caption(GroupBox4, "Label7", "Max. Speed 1st Gear (Km/h)", 12, 42, FontKey::R);
    speed2 = result(GroupBox4, "speed2", "0", Sizing::Fixed, 220, 43, 46, 19, true);
    Label8 = caption(GroupBox4, "Label8", "Max. Speed 2nd Gear (Km/h)", 12, 66, FontKey::R);
    speed1 = result(GroupBox4, "speed1", "0", Sizing::Fixed, 220, 66, 46, 19, true);
}

void TForm1::nameForScreenReaders()
{
    ui::installAccessibility();
    struct Name {
        QWidget* control;
        const char* name;
    };
    for (const calc::InputInfo& info : calc::kInputs)
        inputControl(*this, info.input)
            ->setAccessibleName(QString::fromUtf8(info.label.data(), static_cast<qsizetype>(info.label.size())));
    const Name names[] = {
        {modelname, "Preset Model"},
        {frontpulley_screen, "Front pulley teeth"},
        {innercrossover_screen, "Inner crossover pulley teeth"},
        {outercrossover_screen, "Outer crossover pulley teeth"},
        {side_pulley_rear_screen, "Rear side pulley teeth"},
        {mid_pulley_rear_screen, "Rear middle pulley teeth"},
        {pulley_rear_screen, "Rear pulley teeth"},
        {klokgear1screen, "Clutch bell, 2nd gear, teeth"},
        {klokgear2screen, "Clutch bell, 1st gear, teeth"},
        {bakgear1screen, "Spur gear, 2nd gear, teeth"},
        {bakgear2screen, "Spur gear, 1st gear, teeth"},
        {finalratio, "Drive Ratio"},
        {drive, "Drive difference"},
        {split, "Minimum Tire Split"},
        {Label6, "Wanted drive"},
        {needtire_front, "Required Front Tire Size"},
        {speed2, "Max. Speed 1st Gear (Km/h)"},
        {speed1, "Max. Speed 2nd Gear (Km/h)"},
        {Image1, "Chassis"},
        {JvGIFAnimator1, "Veltrane"},
    };
    for (const Name& n : names)
        n.control->setAccessibleName(QString::fromUtf8(n.name));
    // The spin edits' text boxes hold the focus, so they carry the name too.
    for (ui::SpinEdit* spin : {reartiresize, fronttiresize, enginerpm})
        spin->editor()->setAccessibleName(spin->accessibleName());
}

void TForm1::buildTabOrder()
{
    QWidget* const cycle[] = {
        reartiresize,        fronttiresize,           modelname,          frontpulley_screen,
        innercrossover_screen, outercrossover_screen, side_pulley_rear_screen, pulley_rear_screen,
        mid_pulley_rear_screen, klokgear1screen,      klokgear2screen,    bakgear1screen,
        bakgear2screen,      enginerpm,
    };
    for (std::size_t i = 1; i < std::size(cycle); ++i)
        setTabOrder(cycle[i - 1], cycle[i]);
    setTabOrder(cycle[std::size(cycle) - 1], cycle[0]);
}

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
    connect(About2, &QAction::triggered, this, &TForm1::About2Click);
}

void TForm1::FormCreate()
{
    const std::string path = settings::currentSettingsPath();
    try {
        IniFile = std::make_unique<settings::IniFile>(path);
    } catch (const std::exception& e) {
        // An unreadable file: say so, then go on as if there were none.
        IniFile = std::make_unique<settings::IniFile>(settings::IniFile::fromText(path, {}));
        ui::showErrorBox(QString::fromLocal8Bit(e.what()));
    }
}

void TForm1::FormShow()
{
    const int n = IniFile->readInteger("Main", "Model", 0);
    modelname->setCurrentIndex(n >= 0 && n < modelname->count() ? n : -1);
    ApplyPresetModel();
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    const int i = modelname->currentIndex();
    IniFile->writeInteger("Main", "Model", i);
    IniFile->updateFile();
    // The store stays open after a successful write, so a close query that
    // comes again (a log-off called off, then a close) writes the index again.
    CanClose = true;
}

void TForm1::reartiresizeChange()
{
    ui::reportingErrors(Recalculate, this);
}

void TForm1::fronttiresizeChange()
{
    ui::reportingErrors(Recalculate, this);
}

void TForm1::modelnameChange()
{
    ui::reportingErrors(ApplyPresetModel, this);
}

void TForm1::reardrive_buttonClick()
{
    ui::reportingErrors(Recalculate, this);
}

void TForm1::Close1Click()
{
    close();
}

void TForm1::About2Click()
{
    ui::reportingErrors([] { Form2->ShowModal(); }, this);
}

void TForm1::showEvent(QShowEvent* event)
{
    // Restoring from the task bar is not a showing of the window.
    if (!event->spontaneous()) {
        ui::reportingErrors([this] { FormShow(); }, this);
        reartiresize->setFocus(Qt::OtherFocusReason);
    }
    QMainWindow::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    const bool written = ui::reportingErrors([&] { FormCloseQuery(canClose); }, this);
    if (written && canClose)
        event->accept();
    else
        event->ignore();
}
