// The main window's look: frame and menu, where each control sits, the
// fonts and colours it is drawn with, and which controls carry a hint.
#include "guitest.h"
#include "windowfixture.h"

#include "ui/controls/modellist.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/textplacement.h"
#include "ui/controls/updown.h"
#include "ui/windows/form2.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMap>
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

// The baseline of the text drawn in `area` (device pixels) of `image`: one
// below the row where most columns end their ink, so that descenders and
// parentheses do not count, nor an underline (a row inked almost all along).
// -1 when there is no ink.
int baselineIn(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    const auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    QSet<int> inkColumns;
    QMap<int, int> inkPerRow;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (inked(x, y)) {
                inkColumns.insert(x);
                ++inkPerRow[y];
            }
    QSet<int> lines;
    for (auto it = inkPerRow.cbegin(); it != inkPerRow.cend(); ++it)
        if (it.value() * 10 >= inkColumns.size() * 9)
            lines.insert(it.key());
    QMap<int, int> endings;
    for (int x = r.left(); x <= r.right(); ++x) {
        for (int y = r.bottom(); y >= r.top(); --y) {
            if (!lines.contains(y) && inked(x, y)) {
                ++endings[y];
                break;
            }
        }
    }
    int best = -1;
    int count = 0;
    for (auto it = endings.cbegin(); it != endings.cend(); ++it)
        if (it.value() >= count) {
            best = it.key();
            count = it.value();
        }
    return best < 0 ? -1 : best + 1;
}

// The part of a control where its text is drawn, in `top`'s device pixels:
// inside any frame, left of any arrows.
QRect textArea(QWidget* control, QWidget* top, qreal scale, int arrows)
{
    const QRect logical(control->mapTo(top, QPoint(0, 0)), control->size());
    const int inset = control->inherits("QLabel") ? 0 : 3;
    const QRect inner = logical.adjusted(inset, inset, -inset - arrows, -inset);
    return QRect(qRound(inner.left() * scale), qRound(inner.top() * scale), qRound(inner.width() * scale),
                 qRound(inner.height() * scale));
}

} // namespace

class WindowLookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void windowFrame();
    void clientAreaBelowATallerMenuBar();
    void resultColours();
    void shades_data();
    void shades();
    void focusCaret_data();
    void focusCaret();
    void captionsLevelWithTheirBoxes_data();
    void captionsLevelWithTheirBoxes();
    void aboutLabelsOnTheirBaselines();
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
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(titles.at(1)->text(), QStringLiteral("&Tools"));
    QCOMPARE(titles.at(2)->text(), QStringLiteral("&Help"));
    QCOMPARE(form.File1->objectName(), QStringLiteral("File1"));
    QCOMPARE(form.Tools1->objectName(), QStringLiteral("Tools1"));
    QCOMPARE(form.About1->objectName(), QStringLiteral("About1"));
    QCOMPARE(form.File1->actions(), QList<QAction*>({form.Close1}));
    QCOMPARE(form.Tools1->actions(), QList<QAction*>({form.Workbench1, form.Garage1}));
    QCOMPARE(form.About1->actions(), QList<QAction*>({form.About2}));
    QCOMPARE(form.Close1->text(), QStringLiteral("&Close"));
    QCOMPARE(form.Workbench1->text(), QStringLiteral("&Workbench"));
    QCOMPARE(form.Garage1->text(), QStringLiteral("&Garage"));
    QCOMPARE(form.About2->text(), QStringLiteral("&About"));
    QCOMPARE(form.Close1->objectName(), QStringLiteral("Close1"));
    QCOMPARE(form.Workbench1->objectName(), QStringLiteral("Workbench1"));
    QCOMPARE(form.Garage1->objectName(), QStringLiteral("Garage1"));
    QCOMPARE(form.About2->objectName(), QStringLiteral("About2"));
    QVERIFY(form.Close1->shortcut().isEmpty());
    QVERIFY(form.Workbench1->shortcut().isEmpty());
    QVERIFY(form.Garage1->shortcut().isEmpty());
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

void WindowLookTest::shades_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("at"); // a pixel of the control that shows the shade
    QTest::addColumn<int>("role");

    // The tooth-count boxes are filled with the 3-D light colour, below the text.
    QTest::newRow("pulley box, 3-D light") << "frontpulley_screen" << QPoint(4, 17) << int(QPalette::Midlight);
    QTest::newRow("gear box, 3-D light") << "bakgear2screen" << QPoint(4, 17) << int(QPalette::Midlight);
    // The frame round the photograph: shadow top and left, highlight bottom and right.
    QTest::newRow("frame, top") << "Bevel3" << QPoint(100, 0) << int(QPalette::Dark);
    QTest::newRow("frame, left") << "Bevel3" << QPoint(0, 100) << int(QPalette::Dark);
    QTest::newRow("frame, bottom") << "Bevel3" << QPoint(100, 504) << int(QPalette::Light);
    QTest::newRow("frame, right") << "Bevel3" << QPoint(361, 100) << int(QPalette::Light);
    // The About window's border is the 3-D dark shadow.
    QTest::newRow("About border") << "Form2" << QPoint(1, 100) << int(QPalette::Shadow);
}

// Each control that names a platform shade is drawn with it, and the shades
// stand to the button face as on the classic platform: 3-D light a step
// below the face (#e3e3e3 against #f0f0f0), shadow and dark shadow well
// below, highlight above.
void WindowLookTest::shades()
{
    QFETCH(QString, control);
    QFETCH(QPoint, at);
    QFETCH(int, role);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    const QPalette p = form.palette();
    const int face = qGray(p.color(QPalette::Button).rgb());
    const auto step = [&](QPalette::ColorRole r) { return face - qGray(p.color(r).rgb()); };
    QVERIFY2(step(QPalette::Midlight) >= 8 && step(QPalette::Midlight) <= 20,
             qPrintable(p.color(QPalette::Midlight).name()));
    QVERIFY2(step(QPalette::Dark) >= 60 && step(QPalette::Dark) <= 100, qPrintable(p.color(QPalette::Dark).name()));
    QVERIFY2(step(QPalette::Shadow) > step(QPalette::Dark) + 40, qPrintable(p.color(QPalette::Shadow).name()));
    QVERIFY(step(QPalette::Light) < 0);

    QWidget* w = control == QLatin1String("Form2") ? static_cast<QWidget*>(&session.form().aboutWindow())
                                                   : session.widget(control);
    QVERIFY(w);
    if (w == Form2)
        w->ensurePolished();
    const QImage image = w->grab().toImage();
    QCOMPARE(QColor(image.pixel(at)).name(), w->palette().color(QPalette::ColorRole(role)).name());
    QCOMPARE(w->palette().color(QPalette::ColorRole(role)).name(), p.color(QPalette::ColorRole(role)).name());
}

void WindowLookTest::focusCaret_data()
{
    QTest::addColumn<int>("key"); // how the focus got there; 0: at start
    QTest::addColumn<QString>("control");
    QTest::newRow("at start") << 0 << "reartiresize";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << "fronttiresize";
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << "enginerpm";
}

// The focused spin edit shows a caret after its text, one pixel wide in the
// text colour, that blinks; typing is still refused.
void WindowLookTest::focusCaret()
{
    QFETCH(int, key);
    QFETCH(QString, control);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();
    if (key == Qt::Key_Backtab)
        wt::keyToFocus(Qt::Key_Tab, Qt::ShiftModifier);
    else if (key != 0)
        wt::keyToFocus(key);
    QCOMPARE(wt::focusedControl(), control);
    auto* spin = form.findChild<ui::SpinEdit*>(control);
    QVERIFY(spin);
    QLineEdit* box = spin->editor();
    const QString text = box->text();

    // Frames over a little more than one blink period.
    const int period = QGuiApplication::styleHints()->cursorFlashTime();
    QVERIFY(period > 0);
    QList<QImage> frames;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < period * 13 / 10) {
        frames << box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTest::qWait(40);
    }
    // Two looks alternate; they differ in one column, the caret.
    QImage on, off;
    const QRgb ink = box->palette().color(QPalette::Text).rgb();
    for (const QImage& frame : frames) {
        if (frame == frames.first())
            continue;
        on = frame;
        off = frames.first();
        break;
    }
    QVERIFY2(!on.isNull(), "the box never changed: no blinking caret");
    QSet<int> columns;
    int inkRows = 0;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (on.pixel(x, y) != off.pixel(x, y)) {
                columns.insert(x);
                if (on.pixel(x, y) == ink || off.pixel(x, y) == ink)
                    ++inkRows;
            }
    QCOMPARE(columns.size(), 1);
    const int caretX = *columns.begin();
    const int textHeight = QFontMetrics(box->font()).height();
    QVERIFY2(inkRows >= textHeight * 3 / 4, qPrintable(QString::number(inkRows)));
    // After the text, not over it.
    const int textRight = box->contentsRect().left() + QFontMetrics(box->font()).horizontalAdvance(text);
    QVERIFY2(caretX >= textRight - 1 && caretX <= textRight + 6,
             qPrintable(QStringLiteral("caret at %1, text ends near %2").arg(caretX).arg(textRight)));

    wt::keyToFocus(Qt::Key_7);
    QCOMPARE(box->text(), text);
}

void WindowLookTest::captionsLevelWithTheirBoxes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("arrows"); // width of the arrows at the box's right end

    QTest::newRow("Preset Model:") << "Label5" << "modelname" << 20;
    QTest::newRow("Rear Tire Size (mm)") << "Label1" << "reartiresize_editor" << 0;
    QTest::newRow("Front Tire Size (mm)") << "Label2" << "fronttiresize_editor" << 0;
    QTest::newRow("Engine RPM") << "Label9" << "enginerpm_editor" << 0;
    QTest::newRow("Drive Ratio") << "Label3" << "finalratio" << 0;
    QTest::newRow("Minimum Tire Split") << "Label4" << "split" << 0;
    QTest::newRow("Max. Speed 1st Gear (Km/h)") << "Label7" << "speed2" << 0;
    QTest::newRow("Max. Speed 2nd Gear (Km/h)") << "Label8" << "speed1" << 0;
}

// On the window as drawn (at the display's scale): each caption's text sits
// on the baseline the layout gives it, the layout font's ascent below its
// top, and level with the text of the box or result beside it.
void WindowLookTest::captionsLevelWithTheirBoxes()
{
    QFETCH(QString, caption);
    QFETCH(QString, box);
    QFETCH(int, arrows);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();
    QWidget* client = form.centralWidget();
    const QPixmap shot = client->grab();
    const QImage image = shot.toImage();
    const qreal scale = shot.devicePixelRatio();

    QWidget* label = session.widget(caption);
    QWidget* other = session.widget(box);
    QVERIFY(label && other);
    const int captionLine = baselineIn(image, textArea(label, client, scale, 0));
    const int boxLine = baselineIn(image, textArea(other, client, scale, arrows));
    QVERIFY(captionLine > 0 && boxLine > 0);

    const int top = label->mapTo(client, QPoint(0, 0)).y();
    const int expected = qRound((top + ui::layoutAscent(label->font())) * scale);
    QVERIFY2(qAbs(captionLine - expected) <= 1,
             qPrintable(QStringLiteral("baseline at %1, the layout puts it at %2").arg(captionLine).arg(expected)));
    // Boxes centre their text; by the layout's own metrics the engine-speed
    // box's text already sits two pixels above its caption.
    QVERIFY2(qAbs(captionLine - boxLine) <= qCeil(2 * scale),
             qPrintable(QStringLiteral("caption on %1, box text on %2").arg(captionLine).arg(boxLine)));
}

// The About window's three labels: each text on the layout's baseline.
void WindowLookTest::aboutLabelsOnTheirBaselines()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    session.form().aboutWindow();
    QVERIFY(Form2);
    QWidget* client = Form2->findChild<QWidget*>(QStringLiteral("ClientArea"));
    QVERIFY(client);
    Form2->ensurePolished();
    const QPixmap shot = client->grab();
    const QImage image = shot.toImage();
    const qreal scale = shot.devicePixelRatio();
    for (const char* name : {"Label1", "Label2", "Label3"}) {
        auto* label = client->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        const int line = baselineIn(image, textArea(label, client, scale, 0));
        const int expected = qRound((label->y() + ui::layoutAscent(label->font())) * scale);
        QVERIFY2(qAbs(line - expected) <= 1,
                 qPrintable(QStringLiteral("%1: baseline at %2, the layout puts it at %3").arg(name).arg(line).arg(expected)));
    }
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
        // The menu bar and its drop-downs, which are windows of their own.
        {"MainMenu1", 11, false},          {"File1", 11, false},
        {"Tools1", 11, false},             {"About1", 11, false},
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
