// The main window's look: frame and menu, where each control sits, the
// fonts and colours it is drawn with, and which controls carry a hint.
#include "guitest.h"
#include "windowfixture.h"

#include "ui/controls/modellist.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/updown.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSet>
#include <QToolTip>

namespace {

// The dark pixels of a sample text drawn in `font`.
int inkOf(const QFont& font)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 30, QStringLiteral("Rear Tire Size (mm) 61.0 35T"));
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

} // namespace

class WindowLookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void windowFrame();
    void clientAreaBelowATallerMenuBar();
    void resultColours();
    void layout_data();
    void layout();
    void fonts_data();
    void fonts();
    void captionsClearTheirNeighbours();
    void hintsOnExactlyFiveControls();
    void tooltips_data();
    void tooltips();
};

void WindowLookTest::initTestCase()
{
    app::prepareApplication();
}

void WindowLookTest::windowFrame()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QCOMPARE(form.windowTitle(), QStringLiteral("Veltrane v1.1"));
    QWidget* client = session.widget(QStringLiteral("ClientArea"));
    QVERIFY(client);
    QCOMPARE(form.centralWidget(), client);
    QCOMPARE(client->size(), QSize(669, 505));
    QVERIFY(form.menuBar()->isVisible());
    QCOMPARE(client->pos(), QPoint(0, form.menuBar()->geometry().bottom() + 1));
    QCOMPARE(form.size(), QSize(669, 505 + form.menuBar()->height()));

    // Fixed size: a resize is refused.
    QCOMPARE(form.minimumSize(), form.size());
    QCOMPARE(form.maximumSize(), form.size());
    const QSize fixed = form.size();
    form.resize(900, 700);
    QCOMPARE(form.size(), fixed);

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Veltrane"));

    // The menu: access keys on the first letters, no shortcuts.
    QCOMPARE(form.MainMenu1->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction*> titles = form.MainMenu1->actions();
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(titles.at(1)->text(), QStringLiteral("&Help"));
    QCOMPARE(form.File1->objectName(), QStringLiteral("File1"));
    QCOMPARE(form.About1->objectName(), QStringLiteral("About1"));
    QCOMPARE(form.File1->actions(), QList<QAction*>({form.Close1}));
    QCOMPARE(form.About1->actions(), QList<QAction*>({form.About2}));
    QCOMPARE(form.Close1->text(), QStringLiteral("&Close"));
    QCOMPARE(form.About2->text(), QStringLiteral("&About"));
    QCOMPARE(form.Close1->objectName(), QStringLiteral("Close1"));
    QCOMPARE(form.About2->objectName(), QStringLiteral("About2"));
    QVERIFY(form.Close1->shortcut().isEmpty());
    QVERIFY(form.About2->shortcut().isEmpty());
}

// The client area keeps its size and sits below the menu bar whatever
// height the menu bar takes; the window grows instead.
void WindowLookTest::clientAreaBelowATallerMenuBar()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    const int before = form.menuBar()->height();
    QFont large = form.menuBar()->font();
    large.setPixelSize(40);
    form.menuBar()->setFont(large);
    QTRY_VERIFY(form.menuBar()->height() > before + 10);
    QWidget* client = session.widget(QStringLiteral("ClientArea"));
    QVERIFY(client);
    QTRY_COMPARE(client->pos(), QPoint(0, form.menuBar()->geometry().bottom() + 1));
    QCOMPARE(client->size(), QSize(669, 505));
    QCOMPARE(form.size(), QSize(669, 505 + form.menuBar()->height()));
    QCOMPARE(form.Image1->geometry(), QRect(0, 0, 361, 505));
}

// Black text in the four fixed-size number labels; the window-text colour
// everywhere else.
void WindowLookTest::resultColours()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // A window-text colour that is not black, so the two cannot be confused.
    QPalette palette = form.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 160));
    form.setPalette(palette);
    for (QWidget* label : std::initializer_list<QWidget*>{form.finalratio, form.split, form.speed1, form.speed2})
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (QWidget* label :
         std::initializer_list<QWidget*>{form.drive, form.Label6, form.needtire_front, form.Label1, form.Label7})
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 160));
}

void WindowLookTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // width and height 0: sized by its text

    const struct {
        const char* name;
        const char* parent;
        int x, y, w, h;
    } rows[] = {
        {"Image1", "ClientArea", 0, 0, 361, 505},
        {"Bevel3", "ClientArea", 0, 0, 362, 505},
        {"frontpulley_screen", "ClientArea", 165, 43, 44, 21},
        {"frontpulley", "ClientArea", 190, 45, 17, 17},
        {"innercrossover_screen", "ClientArea", 165, 168, 44, 21},
        {"innercrossover", "ClientArea", 190, 170, 17, 17},
        {"outercrossover_screen", "ClientArea", 57, 168, 44, 21},
        {"outercrossover", "ClientArea", 82, 170, 17, 17},
        {"side_pulley_rear_screen", "ClientArea", 57, 366, 44, 21},
        {"side_pulley_rear", "ClientArea", 82, 368, 17, 17},
        {"mid_pulley_rear_screen", "ClientArea", 165, 366, 44, 21},
        {"mid_pulley_rear", "ClientArea", 190, 368, 17, 17},
        {"pulley_rear_screen", "ClientArea", 165, 440, 44, 21},
        {"pulley_rear", "ClientArea", 190, 442, 17, 17},
        {"klokgear1screen", "ClientArea", 272, 323, 44, 21},
        {"klokgear1", "ClientArea", 296, 325, 17, 17},
        {"klokgear2screen", "ClientArea", 315, 323, 44, 21},
        {"klokgear2", "ClientArea", 339, 325, 17, 17},
        {"bakgear1screen", "ClientArea", 272, 366, 44, 21},
        {"bakgear1", "ClientArea", 296, 368, 17, 17},
        {"bakgear2screen", "ClientArea", 315, 366, 44, 21},
        {"bakgear2", "ClientArea", 339, 368, 17, 17},
        {"JvGIFAnimator1", "ClientArea", 373, 0, 296, 69},
        {"Label5", "ClientArea", 416, 78, 0, 0},
        {"modelname", "ClientArea", 488, 75, 102, 21},
        {"GroupBox1", "ClientArea", 368, 102, 296, 108},
        {"GroupBox2", "ClientArea", 368, 210, 296, 106},
        {"GroupBox3", "ClientArea", 368, 316, 296, 81},
        {"GroupBox4", "ClientArea", 368, 397, 296, 95},
        {"Label1", "GroupBox1", 12, 24, 0, 0},
        {"reartiresize", "GroupBox1", 222, 22, 57, 27},
        {"Label2", "GroupBox1", 12, 62, 0, 0},
        {"fronttiresize", "GroupBox1", 222, 59, 57, 27},
        {"Label3", "GroupBox2", 12, 22, 0, 0},
        {"finalratio", "GroupBox2", 223, 22, 46, 19},
        {"drive", "GroupBox2", 12, 47, 257, 26},
        {"Label4", "GroupBox2", 12, 70, 0, 0},
        {"split", "GroupBox2", 222, 70, 70, 19},
        {"Label6", "GroupBox3", 12, 19, 0, 0},
        {"reardrive_button", "GroupBox3", 264, 16, 17, 25},
        {"needtire_front", "GroupBox3", 12, 44, 0, 0},
        {"Label9", "GroupBox4", 12, 18, 0, 0},
        {"enginerpm", "GroupBox4", 222, 15, 65, 24},
        {"Label7", "GroupBox4", 12, 42, 0, 0},
        {"speed2", "GroupBox4", 220, 43, 46, 19},
        {"Label8", "GroupBox4", 12, 66, 0, 0},
        {"speed1", "GroupBox4", 220, 66, 46, 19},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.parent)
                              << QRect(r.x, r.y, r.w, r.h);
}

void WindowLookTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));

    QWidget* control = session.widget(name);
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QVERIFY(control->parentWidget());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->pos(), geometry.topLeft());
    if (geometry.width() > 0) {
        QCOMPARE(control->size(), geometry.size());
    } else {
        // Sized by its text: exactly as wide as the text needs.
        QVERIFY(qobject_cast<QLabel*>(control) || qobject_cast<ui::ResultLabel*>(control));
        const QString text = wt::textOf(control);
        QVERIFY(!text.isEmpty());
        QCOMPARE(control->width(), control->sizeHint().width());
        QVERIFY(control->width() >= control->fontMetrics().horizontalAdvance(text));
    }
}

void WindowLookTest::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");

    const struct {
        const char* name;
        int pixels;
        bool bold;
    } rows[] = {
        {"GroupBox1", 11, false},          {"GroupBox4", 11, false},
        {"Label5", 11, false},             {"modelname", 11, false},
        {"Label1", 16, true},              {"Label2", 16, true},
        {"reartiresize_editor", 16, true}, {"fronttiresize_editor", 16, true},
        {"Label3", 15, false},             {"Label4", 15, false},
        {"Label7", 15, false},             {"Label8", 15, false},
        {"Label9", 15, false},             {"finalratio", 15, false},
        {"drive", 15, false},              {"split", 15, false},
        {"Label6", 15, false},             {"needtire_front", 15, false},
        {"speed1", 15, false},             {"speed2", 15, false},
        {"enginerpm_editor", 13, true},    {"frontpulley_screen", 11, true},
        {"bakgear2screen", 11, true},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.pixels << r.bold;
}

// The font each control is drawn with, as resolved on this system: Tahoma
// from the wine fonts where the system has none of its own.
void WindowLookTest::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pixels);
    QFETCH(bool, bold);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));

    QWidget* control = session.widget(name);
    QVERIFY(control);
    const QFontInfo info(control->font());
    QCOMPARE(info.pixelSize(), pixels);
    QCOMPARE(control->font().bold(), bold);
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Tahoma")),
             "no Tahoma: the fonts-wine package provides it");
    QCOMPARE(info.family(), QStringLiteral("Tahoma"));

    // A bold face must be drawn with heavier strokes than the regular one,
    // not merely be called bold.
    QFont regular = control->font();
    regular.setBold(false);
    const double ratio = double(inkOf(control->font())) / double(inkOf(regular));
    if (bold)
        QVERIFY2(ratio > 1.2, qPrintable(QStringLiteral("bold draws %1 times the ink of regular").arg(ratio)));
}

// No caption or result may run into the control to its right, whatever
// sentence the wanted drive gives.
void WindowLookTest::captionsClearTheirNeighbours()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    const auto clears = [](const QWidget* label, const QWidget* neighbour) {
        // The text's own extent, not just the label's box.
        const int textRight = label->x() + label->fontMetrics().horizontalAdvance(wt::textOf(label));
        return textRight < neighbour->x() && label->geometry().right() < neighbour->x();
    };
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {form.Label5, form.modelname},  {form.Label1, form.reartiresize}, {form.Label2, form.fronttiresize},
        {form.Label3, form.finalratio}, {form.Label4, form.split},        {form.Label9, form.enginerpm},
        {form.Label7, form.speed2},     {form.Label8, form.speed1},
    };
    for (const auto& [label, neighbour] : pairs)
        QVERIFY2(clears(label, neighbour), qPrintable(label->objectName() + QStringLiteral(" runs into ")
                                                      + neighbour->objectName()));

    // Every sentence of the wanted drive, stepped through with the arrows.
    const QPoint up = wt::arrowPoint(form, QStringLiteral("reardrive_button"), true);
    const QPoint down = wt::arrowPoint(form, QStringLiteral("reardrive_button"), false);
    QSet<QString> sentences;
    for (int i = 0; i < 76; ++i) {
        QVERIFY2(clears(form.Label6, form.reardrive_button), qPrintable(form.Label6->text()));
        QVERIFY2(form.needtire_front->geometry().right() < form.GroupBox3->width(),
                 qPrintable(form.needtire_front->text()));
        sentences.insert(form.Label6->text());
        wt::clickAt(form, i < 25 ? up : down);
    }
    QCOMPARE(sentences.size(), 51);
    // The drive sentence fits its fixed label for every preset.
    for (int index = 0; index < 5; ++index) {
        form.modelname->setCurrentIndex(index);
        ApplyPresetModel();
        QVERIFY2(form.drive->fontMetrics().horizontalAdvance(form.drive->text()) <= form.drive->width(),
                 qPrintable(form.drive->text()));
    }
}

// Exactly five controls carry a hint; nothing else in the window does.
void WindowLookTest::hintsOnExactlyFiveControls()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QStringList hinted;
    for (QWidget* w : form.findChildren<QWidget*>())
        if (!w->toolTip().isEmpty())
            hinted << w->objectName();
    hinted.sort();
    QCOMPARE(hinted, QStringList({"Label6", "enginerpm", "fronttiresize", "reardrive_button", "reartiresize"}));
    QVERIFY(form.toolTip().isEmpty());
}

void WindowLookTest::tooltips_data()
{
    QTest::addColumn<QString>("pointedAt"); // the widget under the pointer
    QTest::addColumn<QString>("tip");       // empty: none may show

    QTest::newRow("rear tyre box") << "reartiresize_editor" << "Set the rear tire size in mm.";
    QTest::newRow("rear tyre arrow") << "reartiresize_up" << "Set the rear tire size in mm.";
    QTest::newRow("front tyre box") << "fronttiresize_editor" << "Set the front tire size in mm.";
    QTest::newRow("wanted-drive sentence") << "Label6" << "Choose the needed rear or front drive";
    QTest::newRow("wanted-drive arrow") << "reardrive_button_down" << "Select the needed rear or front drive";
    QTest::newRow("engine speed box") << "enginerpm_editor" << "Set the engine RPM";
    QTest::newRow("tooth-count box") << "frontpulley_screen" << "";
    QTest::newRow("tooth-count arrow") << "frontpulley_up" << "";
    QTest::newRow("model list") << "modelname" << "";
    QTest::newRow("result") << "finalratio" << "";
    QTest::newRow("caption") << "Label1" << "";
    QTest::newRow("picture") << "Image1" << "";
    QTest::newRow("group box") << "GroupBox2" << "";
}

void WindowLookTest::tooltips()
{
    QFETCH(QString, pointedAt);
    QFETCH(QString, tip);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));

    QWidget* target = session.widget(pointedAt);
    QVERIFY(target);
    QToolTip::hideText();
    const QPoint local = target->rect().center();
    QHelpEvent event(QEvent::ToolTip, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
    if (tip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
    QToolTip::hideText();
}

VELTRANE_GUITEST_MAIN(WindowLookTest)
#include "tst_look.moc"
