// The classic style the program sets: Qt's Windows style, but for standard
// icons made when first drawn; and the bevel drawn by rectangle fills. Each
// must look as Qt's own.
#include "guitest.h"
#include "ui/controls/classicstyle.h"
#include "ui/controls/shades.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <qdrawutil.h>

#include <memory>

namespace {

// Brings an icon's pixmap into one fixed format, because QImage's comparison counts two images of
// different formats as unequal even when they show the same. A pixmap of another size than
// expected also makes the comparison fail.
QImage picture(const QIcon& icon, int size, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Every test here draws one thing twice, by Qt's own code and by the program's, and demands equal
// images with no tolerance. Qt Test calls the function ending in _data first, then runs its
// partner once for each row added there, and QFETCH reads that row's columns by name. The widget
// tests hand a Windows style and a ClassicStyle to the same "shot" lambda; the painting tests
// switch between the two functions with the flag "ours". No state is kept between tests in the
// class itself.
class TestClassicStyle : public QObject {
    Q_OBJECT
private slots:
    void deferredIconsAreTheWindowsStyles_data();
    void deferredIconsAreTheWindowsStyles();
    void narrowMenuBarLooksAsUnderTheWindowsStyle_data();
    void narrowMenuBarLooksAsUnderTheWindowsStyle();
    void bevelIsQtsButton_data();
    void bevelIsQtsButton();
    void panelIsQts_data();
    void panelIsQts();
    void framesLookAsUnderTheWindowsStyle_data();
    void framesLookAsUnderTheWindowsStyle();
    void shadeRectIsQts_data();
    void shadeRectIsQts();
    void groupBoxLooksAsUnderTheWindowsStyle_data();
    void groupBoxLooksAsUnderTheWindowsStyle();
};

void TestClassicStyle::deferredIconsAreTheWindowsStyles_data()
{
    // The icon travels as a plain int, which also serves in the row's name, and is cast back to
    // the enum in the test. Four icons, two directions and the option given or not make 16 rows.
    QTest::addColumn<int>("which");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<bool>("withOption");
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
                             QStyle::SP_ArrowRight, QStyle::SP_DialogOkButton})
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const bool withOption : {true, false})
                QTest::addRow("%d %s %s", int(which), direction == Qt::LeftToRight ? "ltr" : "rtl",
                              withOption ? "option" : "no option")
                    << int(which) << direction << withOption;
}

// Every size, mode and direction, asked with an option or with none (the
// application's direction then, as when the icon was asked for).
void TestClassicStyle::deferredIconsAreTheWindowsStyles()
{
    QFETCH(int, which);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(bool, withOption);
    const auto pixmap = QStyle::StandardPixmap(which);
    // The factory hands over ownership and returns null for a style it does not know, so the
    // pointer is checked before use.
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    QVERIFY(windows);
    ui::ClassicStyle classic;

    // The layout direction belongs to the whole application. It is saved here and put back before
    // the first check on the icons, because a failing QVERIFY or QCOMPARE returns from the
    // function at once and would leave later tests running in the wrong direction. That is why the
    // results are collected first and judged afterwards.
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(direction);
    QStyleOption option;
    option.direction = direction;
    const QIcon expected = windows->standardIcon(pixmap, withOption ? &option : nullptr);
    const QIcon shown = classic.standardIcon(pixmap, withOption ? &option : nullptr);
    // Asked for in one direction, drawn in another: the asking counts.
    QGuiApplication::setLayoutDirection(direction == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
    const QList<QSize> sizes = expected.availableSizes();
    // Emptiness and sizes are asked before any picture is taken, so an icon that is made only when
    // drawn must already answer them properly, and with the direction changed since it was asked
    // for.
    const bool null = shown.isNull();
    const QList<QSize> shownSizes = shown.availableSizes();
    QList<QImage> expectedPictures, shownPictures;
    // Four sizes by four modes give 16 pictures per icon, in the same order in both lists. A
    // failure names the index: picture 6 is 6 / 4 = 1, size 16, and 6 % 4 = 2, mode Active.
    for (const int size : {8, 16, 24, 32})
        for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            expectedPictures << picture(expected, size, mode);
            shownPictures << picture(shown, size, mode);
        }
    QGuiApplication::setLayoutDirection(before);

    // Two null icons would give equal empty pictures, so the reference must be a real icon for the
    // comparison to mean anything.
    QVERIFY(!expected.isNull());
    QCOMPARE(null, false);
    QCOMPARE(shownSizes, sizes);
    // Equal lengths are settled first, since the loop below uses one index for both lists.
    QCOMPARE(shownPictures.size(), expectedPictures.size());
    for (qsizetype i = 0; i < shownPictures.size(); ++i)
        QVERIFY2(shownPictures[i] == expectedPictures[i], qPrintable(QStringLiteral("picture %1").arg(i)));
}

void TestClassicStyle::narrowMenuBarLooksAsUnderTheWindowsStyle_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// Too narrow for its menus, the bar shows its overflow button: the very
// picture the Windows style gives it.
void TestClassicStyle::narrowMenuBarLooksAsUnderTheWindowsStyle()
{
    QFETCH(Qt::LayoutDirection, direction);
    // Builds a fresh window for the given style and returns whether the overflow button showed,
    // with the bar's picture. The window owns the bar, but a widget does not own its style, so
    // both styles are created outside and outlive the call.
    auto shot = [direction](QStyle* style) {
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(60, 40);
        auto* bar = new QMenuBar(&window);
        bar->setStyle(style);
        for (const char* title : {"&File", "&Tools", "&Help"})
            bar->addMenu(QString::fromLatin1(title));
        // No layout manages the bar, so it is placed by hand. The height is asked only after the
        // style and the menus are set, as both can change the size hint.
        bar->setGeometry(0, 0, 60, bar->sizeHint().height());
        window.show();
        QCoreApplication::processEvents();
        // The button is looked up by the object name Qt gives it. The caller requires it visible
        // under both styles: without it, two bars lacking the button could match and the test
        // would prove nothing about it.
        const QList<QWidget*> buttons = bar->findChildren<QWidget*>(QStringLiteral("qt_menubar_ext_button"));
        const bool overflowShown = buttons.size() == 1 && buttons.front()->isVisible();
        return std::pair(overflowShown, bar->grab().toImage().convertToFormat(QImage::Format_RGB32));
    };
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ui::ClassicStyle classic;
    const auto [windowsOverflow, windowsShot] = shot(windows.get());
    const auto [classicOverflow, classicShot] = shot(&classic);
    QVERIFY(windowsOverflow);
    QVERIFY(classicOverflow);
    QVERIFY(!classicShot.isNull());
    QVERIFY(classicShot == windowsShot);
}

void TestClassicStyle::bevelIsQtsButton_data()
{
    // These rows also serve the panel and shade-rectangle tests, so a case added here runs in all
    // three. The shift moves the painter; the pixel ratio sets how many device pixels make one
    // unit of the painter.
    QTest::addColumn<QPointF>("shift");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<bool>("antialiased");
    QTest::newRow("pixel for pixel") << QPointF(0, 0) << qreal(1) << false;
    QTest::newRow("shifted by whole pixels") << QPointF(3, -2) << qreal(1) << false;
    // Where the fills would not be the same pixels, Qt draws.
    QTest::newRow("shifted by half a pixel") << QPointF(0.5, 0.5) << qreal(1) << false;
    QTest::newRow("antialiased") << QPointF(0, 0) << qreal(1) << true;
    // The test's rectangle starts at x = 5, which at this ratio falls on device position 7.5,
    // between two pixels. At 2 times it falls on 10, a whole pixel, but a line one unit wide
    // covers two.
    QTest::newRow("at 1.5 times") << QPointF(0, 0) << qreal(1.5) << false;
    QTest::newRow("at 2 times") << QPointF(0, 0) << qreal(2) << false;
}

// Every size from nothing to past the inner ring, raised and sunken, with a
// fill and without, in colours that tell each ring apart, on a backdrop
// that shows what is left untouched.
void TestClassicStyle::bevelIsQtsButton()
{
    QFETCH(QPointF, shift);
    QFETCH(qreal, pixelRatio);
    QFETCH(bool, antialiased);
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(0xfe, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0xfe, 0x10));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0xfe));
    palette.setColor(QPalette::Button, QColor(0xfe, 0xfe, 0x10));
    const QBrush fill(QColor(0x80, 0x20, 0x80));
    // Draws one button on a fresh image and returns it. Both branches get the same painter setup
    // and arguments, so a difference can come only from the drawing function.
    auto draw = [&](bool ours, bool sunken, bool filled, QRect rect) {
        // The image is 30 by 30 units whatever the ratio: at 1.5 it has 45 by 45 pixels. The ratio
        // has to be set before the painter begins, so that the painter works in units.
        QImage image(QSize(30, 30) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        // A new QImage has undefined contents; without this fill, untouched pixels could differ at
        // random between the two pictures.
        image.fill(QColor(0x20, 0x60, 0x60));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialiased);
        p.translate(shift);
        if (ours)
            ui::drawWinButton(p, rect, palette, sunken, filled ? &fill : nullptr);
        else
            qDrawWinButton(&p, rect, palette, sunken, filled ? &fill : nullptr);
        // Painting is finished before the image is handed out, so no painter is still active on
        // it.
        p.end();
        return image;
    };
    for (int w = 0; w <= 9; ++w)
        for (int h = 0; h <= 9; ++h)
            for (const bool sunken : {false, true})
                for (const bool filled : {false, true}) {
                    // Sizes 0 to 7 are used as they are, 8 and 9 jump to widths 18 and 19 and
                    // heights 20 and 21, for a bevel with room inside. The largest ends at 5 + 19
                    // = 24 and 6 + 21 = 27, which stays within the 30 units even with the shifts
                    // of the rows.
                    const QRect rect(5, 6, w + (w > 7 ? 10 : 0), h + (h > 7 ? 12 : 0));
                    QVERIFY2(draw(true, sunken, filled, rect) == draw(false, sunken, filled, rect),
                             qPrintable(QStringLiteral("%1 x %2%3%4")
                                            .arg(rect.width())
                                            .arg(rect.height())
                                            .arg(sunken ? " sunken" : " raised")
                                            .arg(filled ? " filled" : "")));
                }
}

void TestClassicStyle::panelIsQts_data()
{
    bevelIsQtsButton_data();
}

// Built like the button's test, with the same sizes and backdrop, but here Midlight gets a colour
// of its own where that test colours Button.
void TestClassicStyle::panelIsQts()
{
    QFETCH(QPointF, shift);
    QFETCH(qreal, pixelRatio);
    QFETCH(bool, antialiased);
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(0xfe, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0xfe, 0x10));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0xfe));
    palette.setColor(QPalette::Midlight, QColor(0xfe, 0xfe, 0x10));
    const QBrush fill(QColor(0x80, 0x20, 0x80));
    auto draw = [&](bool ours, bool sunken, bool filled, QRect rect) {
        QImage image(QSize(30, 30) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(QColor(0x20, 0x60, 0x60));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialiased);
        p.translate(shift);
        if (ours)
            ui::drawWinPanel(p, rect, palette, sunken, filled ? &fill : nullptr);
        else
            qDrawWinPanel(&p, rect, palette, sunken, filled ? &fill : nullptr);
        p.end();
        return image;
    };
    for (int w = 0; w <= 9; ++w)
        for (int h = 0; h <= 9; ++h)
            for (const bool sunken : {false, true})
                for (const bool filled : {false, true}) {
                    const QRect rect(5, 6, w + (w > 7 ? 10 : 0), h + (h > 7 ? 12 : 0));
                    QVERIFY2(draw(true, sunken, filled, rect) == draw(false, sunken, filled, rect),
                             qPrintable(QStringLiteral("%1 x %2%3%4")
                                            .arg(rect.width())
                                            .arg(rect.height())
                                            .arg(sunken ? " sunken" : " raised")
                                            .arg(filled ? " filled" : "")));
                }
}

void TestClassicStyle::framesLookAsUnderTheWindowsStyle_data()
{
    // The number selects the widget inside the test's lambda: up to 4 a line edit, 5 a list, above
    // that a QFrame. The rows and the conditions there must be changed together.
    QTest::addColumn<int>("kind");
    QTest::newRow("line edit") << 0;
    QTest::newRow("line edit, read-only") << 1;
    QTest::newRow("line edit, disabled") << 2;
    QTest::newRow("line edit, focused") << 3;
    QTest::newRow("line edit, no frame") << 4;
    QTest::newRow("list") << 5;
    QTest::newRow("styled panel, sunken") << 6;
    QTest::newRow("styled panel, raised") << 7;
    QTest::newRow("styled panel, plain") << 8;
    QTest::newRow("styled panel, one pixel") << 9;
    QTest::newRow("styled panel, three pixels") << 10;
    QTest::newRow("box, sunken") << 11;
    QTest::newRow("win panel, sunken") << 12;
}

// The frames the windows have, and the others the style draws, in a
// palette whose every shade is its own colour, so that each edge shows
// which it took.
void TestClassicStyle::framesLookAsUnderTheWindowsStyle()
{
    QFETCH(int, kind);
    auto shot = [kind](QStyle* style) {
        QWidget window;
        window.resize(160, 90);
        QPalette palette = window.palette();
        int step = 0;
        for (const auto role : {QPalette::Light, QPalette::Midlight, QPalette::Button, QPalette::Mid, QPalette::Dark,
                                QPalette::Shadow, QPalette::Base, QPalette::Window})
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                // Eight roles by three groups take steps 0 to 23. Since 37 and 360 share no
                // factor, no hue comes twice. Midlight in the Inactive group is step 4: hue 148,
                // value 140.
                palette.setColor(group, role, QColor::fromHsv(step * 37 % 360, 200, 120 + step * 5 % 120));
                ++step;
            }
        window.setPalette(palette);
        QWidget* widget = nullptr;
        if (kind <= 4) {
            auto* edit = new QLineEdit(QStringLiteral("61.0"), &window);
            // Kinds 0 and 3 build the same edit; they differ only in the focus given after the
            // window is shown.
            edit->setReadOnly(kind == 1);
            edit->setEnabled(kind != 2);
            edit->setFrame(kind != 4);
            widget = edit;
        } else if (kind == 5) {
            auto* list = new QListWidget(&window);
            list->addItems({QStringLiteral("Korvell T1"), QStringLiteral("Korvell T2")});
            widget = list;
        } else {
            auto* frame = new QFrame(&window);
            // Only kinds 7 and 8 depart from a sunken shadow, and only 11 and 12 from the styled
            // panel; 9 and 10 vary the line width instead.
            const int shadow = kind == 7 ? QFrame::Raised : kind == 8 ? QFrame::Plain : QFrame::Sunken;
            const int shape = kind == 11 ? QFrame::Box : kind == 12 ? QFrame::WinPanel : QFrame::StyledPanel;
            frame->setFrameStyle(shape | shadow);
            frame->setLineWidth(kind == 9 ? 1 : kind == 10 ? 3 : 2);
            widget = frame;
        }
        // A style set on a widget does not pass to its children, so it is set on all descendants,
        // among them the list's viewport and scroll bars, and then on the window.
        for (QWidget* w : window.findChildren<QWidget*>())
            w->setStyle(style);
        window.setStyle(style);
        widget->setGeometry(10, 10, 120, kind == 5 ? 60 : 24);
        window.show();
        // A widget has the keyboard focus only in the active window, so the window is activated
        // first. The pending events are then handled before the picture is taken.
        if (kind == 3) {
            QApplication::setActiveWindow(&window);
            widget->setFocus();
        }
        QCoreApplication::processEvents();
        QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The caret blinks: its column is left out.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // Widened by a pixel on either side, then painted black in both pictures, so the blink
            // cannot decide the result. The temporary painter ends with its statement, before the
            // image is returned.
            const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().adjusted(-1, 0, 1, 0);
            QPainter(&image).fillRect(caret, Qt::black);
        }
        return image;
    };
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ui::ClassicStyle classic;
    const QImage expected = shot(windows.get());
    QVERIFY(!expected.isNull());
    QVERIFY(shot(&classic) == expected);
}

void TestClassicStyle::shadeRectIsQts_data()
{
    bevelIsQtsButton_data();
}

void TestClassicStyle::shadeRectIsQts()
{
    QFETCH(QPointF, shift);
    QFETCH(qreal, pixelRatio);
    QFETCH(bool, antialiased);
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(0xfe, 0x10, 0x10));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0xfe));
    // Mid is coloured although Qt is asked for a middle line of width 0: a middle line drawn by
    // mistake would stand out.
    palette.setColor(QPalette::Mid, QColor(0x10, 0xfe, 0x10));
    auto draw = [&](bool ours, bool sunken, QRect rect) {
        // Larger than the button's canvas, because the sizes below reach 27 by 30 units from (4,
        // 5), ending at 31 and 35.
        QImage image(QSize(40, 40) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(QColor(0x20, 0x60, 0x60));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialiased);
        p.translate(shift);
        // A clip with a hole, as a group box's title cuts into its frame.
        p.setClipRegion(QRegion(0, 0, 40, 40).subtracted(QRegion(8, 0, 5, 9)));
        if (ours)
            ui::drawShadeRect(p, rect, palette, sunken);
        else
            qDrawShadeRect(&p, rect, palette, sunken, 1, 0);
        p.end();
        return image;
    };
    for (int w = 0; w <= 12; ++w)
        for (int h = 0; h <= 12; ++h)
            for (const bool sunken : {false, true}) {
                // Sizes 0 to 10 are used as they are; 11 and 12 become widths 26 and 27 and
                // heights 29 and 30, long enough to go on past the hole in the clip.
                const QRect rect(4, 5, w + (w > 10 ? 15 : 0), h + (h > 10 ? 18 : 0));
                QVERIFY2(draw(true, sunken, rect) == draw(false, sunken, rect),
                         qPrintable(QStringLiteral("%1 x %2%3")
                                        .arg(rect.width())
                                        .arg(rect.height())
                                        .arg(sunken ? " sunken" : " raised")));
            }
}

void TestClassicStyle::groupBoxLooksAsUnderTheWindowsStyle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("titled") << QStringLiteral("Tires") << false << false << true;
    QTest::newRow("untitled") << QString() << false << false << true;
    QTest::newRow("disabled") << QStringLiteral("Drive Information") << false << false << false;
    QTest::newRow("checkable") << QStringLiteral("Tire Suggestion") << false << true << true;
    QTest::newRow("flat") << QStringLiteral("Theoretically Speed") << true << false << true;
}

// A group box as the window has them and in the other forms Qt gives one.
void TestClassicStyle::groupBoxLooksAsUnderTheWindowsStyle()
{
    QFETCH(QString, title);
    QFETCH(bool, flat);
    QFETCH(bool, checkable);
    QFETCH(bool, enabled);
    // The box has no parent and is never shown; grab() renders it all the same. The fixed size
    // keeps the two pictures comparable even if the styles gave different size hints.
    auto shot = [&](QStyle* style) {
        QGroupBox box(title);
        box.setStyle(style);
        box.setFlat(flat);
        box.setCheckable(checkable);
        box.setEnabled(enabled);
        box.resize(296, 108);
        return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ui::ClassicStyle classic;
    const QImage expected = shot(windows.get());
    // Two null images compare equal, so an empty reference must fail here and not pass as a match.
    QVERIFY(!expected.isNull());
    QVERIFY(shot(&classic) == expected);
}

// The .moc file included after this holds the meta-object code for the test class, which is needed
// there because the Q_OBJECT class is declared in a source file and not in a header.
VELTRANE_GUITEST_MAIN(TestClassicStyle)
#include "tst_classicstyle.moc"
