// The About window: a click anywhere closes it with the cancel result, but a
// click on the author's name hands the mail link to the desktop and leaves
// it open; it is placed once over the main window, which takes no input
// while it is shown; its layout and picture are checked pixel by pixel.
#include "guitest.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/updown.h"
#include "ui/controls/toothcountbox.h"
#include "ui/pictures/pictures.h"
#include "ui/windows/fonts.h"
#include "ui/windows/form1.h"
#include "ui/windows/form2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>

#include <functional>

namespace {

// The platform's cancel result, which every showing ends with.
constexpr int kCancel = 2;

// A point on the picture well away from the labels, in window coordinates.
const QPoint kOnPicture(40, 220);

const QString kAuthorName = QStringLiteral(EXPECTED_AUTHOR_NAME);
const QString kMailLink = QStringLiteral("mailto:" EXPECTED_AUTHOR_EMAIL "?subject=Ostravel");

// Stands in for the desktop's mail program while it lives.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    MailCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~MailCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// The widget that a click at `at` (window coordinates) lands on, by name;
// the window's own name where no control lies.
QString nameAt(QWidget& window, QPoint at)
{
    const QWidget* under = window.childAt(at);
    // The client area is a plain holder; a click there is the window's.
    if (under && under->objectName() == QLatin1String("ClientArea"))
        under = nullptr;
    return under ? under->objectName() : window.objectName();
}

QPoint centreOf(QWidget& window, const QWidget* control)
{
    return control->mapTo(&window, control->rect().center());
}

// Real pointer input, routed by the window system as a user's would be.
void clickAt(QWidget& window, QPoint at)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

// Shows `about` modally through `show`, runs `whileShown` inside its modal
// loop and returns what `show` returned. `whileShown` must end the showing;
// if it does not, the watchdog does, with a result other than cancel.
int showModal(guitest::ModalWatchdog& dog, TForm2& about, const std::function<void()>& whileShown,
              const std::function<int()>& show = {})
{
    dog.expectModal([&](QWidget* window) {
        QCOMPARE(window, &about);
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(QApplication::activeModalWidget(), &about);
        whileShown();
    });
    return show ? show() : about.ShowModal();
}

// The main window shown, as start-up leaves it.
bool showMain(TForm1& main)
{
    main.show();
    QApplication::setActiveWindow(&main);
    return QTest::qWaitForWindowExposed(&main) && QTest::qWaitForWindowActive(&main);
}

QRect inWindow(QWidget& window, const QWidget* control)
{
    return {control->mapTo(&window, QPoint(0, 0)), control->size()};
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void closingClickEndsWithCancel_data();
    void closingClickEndsWithCancel();
    void closeRequestEndsWithCancel_data();
    void closeRequestEndsWithCancel();
    void keysDoNothing_data();
    void keysDoNothing();
    void nameClickHandsOverTheMailLink();
    void pressAndReleaseOnDifferentPlaces_data();
    void pressAndReleaseOnDifferentPlaces();

    void placementRule_data();
    void placementRule();
    void placedAtFirstShowingOnly_data();
    void placedAtFirstShowingOnly();
    void mainWindowTakesNoInputWhileShown();

    void windowFrameAndFocus();
    void controls_data();
    void controls();
    void drawnPixels();
};

void TestAbout::initTestCase()
{
    // As the program starts: classic style, Tahoma from the system or Wine.
    QApplication::setStyle(QStringLiteral("Windows"));
    QVERIFY2(ui::installFonts(), "Tahoma is needed (Debian package fonts-wine)");
}

void TestAbout::closingClickEndsWithCancel_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("under");

    QTest::newRow("picture, lower left") << kOnPicture << "Image1";
    QTest::newRow("picture, left of the title") << QPoint(60, 15) << "Image1";
    QTest::newRow("picture, last pixel of the client area") << QPoint(346, 250) << "Image1";
    QTest::newRow("title") << QPoint(243, 23) << "Label1";
    QTest::newRow("title, its empty right end") << QPoint(336, 33) << "Label1";
    QTest::newRow("Code by") << QPoint(198, 44) << "Label3";
    QTest::newRow("border, top left corner") << QPoint(0, 0) << "Form2";
    QTest::newRow("border, right side") << QPoint(348, 120) << "Form2";
    QTest::newRow("border, bottom") << QPoint(175, 253) << "Form2";
}

void TestAbout::closingClickEndsWithCancel()
{
    QFETCH(QPoint, at);
    QFETCH(QString, under);
    guitest::ScratchDir scratch;
    QVERIFY(scratch.isValid());
    guitest::ModalWatchdog dog;
    MailCatcher mail;
    TForm2 about;
    QVERIFY(!about.isVisible());
    QCOMPARE(nameAt(about, at), under);

    const int result = showModal(dog, about, [&] {
        clickAt(about, at);
        // At once, inside the click.
        QVERIFY(!about.isVisible());
    });
    QCOMPARE(result, kCancel);
    QVERIFY(!about.isVisible());
    QVERIFY(mail.urls.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

enum class CloseRequest { WidgetClose, WindowSystemClose };
Q_DECLARE_METATYPE(CloseRequest)

void TestAbout::closeRequestEndsWithCancel_data()
{
    QTest::addColumn<CloseRequest>("request");
    QTest::newRow("close()") << CloseRequest::WidgetClose;
    QTest::newRow("close event from the window system") << CloseRequest::WindowSystemClose;
}

void TestAbout::closeRequestEndsWithCancel()
{
    QFETCH(CloseRequest, request);
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    TForm2 about;

    const int result = showModal(dog, about, [&] {
        if (request == CloseRequest::WidgetClose) {
            QVERIFY(about.close());
        } else {
            QCloseEvent event;
            QCoreApplication::sendEvent(about.windowHandle(), &event);
            QVERIFY(event.isAccepted());
        }
        QVERIFY(!about.isVisible());
    });
    QCOMPARE(result, kCancel);
    QVERIFY(!about.isVisible());
}

void TestAbout::keysDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers();
}

void TestAbout::keysDoNothing()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    MailCatcher mail;
    TForm2 about;

    const int result = showModal(dog, about, [&] {
        QTest::keyClick(about.windowHandle(), Qt::Key(key), modifiers);
        QVERIFY(about.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &about);
        clickAt(about, kOnPicture);
    });
    QCOMPARE(result, kCancel);
    QVERIFY(mail.urls.isEmpty());
}

void TestAbout::nameClickHandsOverTheMailLink()
{
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    MailCatcher mail;
    TForm2 about;
    const QPoint name = centreOf(about, about.Label2);
    QCOMPARE(nameAt(about, name), QStringLiteral("Label2"));
    // Near the far end of the label, clear of the name's letters.
    const QPoint nameEnd(inWindow(about, about.Label2).right() - 1, name.y());
    QCOMPARE(nameAt(about, nameEnd), QStringLiteral("Label2"));

    const int result = showModal(dog, about, [&] {
        for (const QPoint& at : {name, name, nameEnd}) {
            const qsizetype before = mail.urls.size();
            clickAt(about, at);
            // One new message per click, and the window stays as it was.
            QCOMPARE(mail.urls.size(), before + 1);
            QCOMPARE(mail.urls.last().toString(QUrl::FullyEncoded), kMailLink);
            QVERIFY(about.isVisible());
            QCOMPARE(QApplication::activeModalWidget(), &about);
        }
        // A double click is one click, as the platform counts them.
        const qsizetype before = mail.urls.size();
        QTest::mouseDClick(about.windowHandle(), Qt::LeftButton, {}, name);
        QCOMPARE(mail.urls.size(), before + 1);
        QVERIFY(about.isVisible());

        clickAt(about, kOnPicture);
    });
    QCOMPARE(result, kCancel);
    QCOMPARE(mail.urls.size(), 4);
}

void TestAbout::pressAndReleaseOnDifferentPlaces_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("closes");

    // Only a press and a release on the same control click it; the control
    // that took the press keeps the pointer until the release.
    QTest::newRow("name, let go on the name") << "Label2" << "Label2" << 1 << false;
    QTest::newRow("name, let go on the picture") << "Label2" << "Image1" << 0 << false;
    QTest::newRow("name, let go on the border") << "Label2" << "Form2" << 0 << false;
    QTest::newRow("title, let go on the picture") << "Label1" << "Image1" << 0 << false;
    QTest::newRow("Code by, let go on the name") << "Label3" << "Label2" << 0 << false;
    QTest::newRow("picture, let go on the border") << "Image1" << "Form2" << 0 << false;
    // The picture lies under the name too, so this is a click on the picture.
    QTest::newRow("picture, let go on the name") << "Image1" << "Label2" << 0 << true;
    QTest::newRow("border, let go on the picture") << "Form2" << "Image1" << 0 << true;
}

void TestAbout::pressAndReleaseOnDifferentPlaces()
{
    QFETCH(QString, pressOn);
    QFETCH(QString, releaseOn);
    QFETCH(int, links);
    QFETCH(bool, closes);
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    MailCatcher mail;
    TForm2 about;

    const auto pointOn = [&](const QString& name) {
        if (name == QLatin1String("Image1"))
            return kOnPicture;
        if (name == QLatin1String("Form2"))
            return QPoint(1, 1);
        return centreOf(about, about.findChild<QWidget*>(name));
    };
    const QPoint from = pointOn(pressOn);
    const QPoint to = pointOn(releaseOn);
    QCOMPARE(nameAt(about, from), pressOn);
    QCOMPARE(nameAt(about, to), releaseOn);

    bool closedByDrag = false;
    const int result = showModal(dog, about, [&] {
        QWindow* window = about.windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QCOMPARE(mail.urls.size(), links);
        closedByDrag = !about.isVisible();
        if (about.isVisible())
            clickAt(about, kOnPicture);
    });
    QCOMPARE(closedByDrag, closes);
    QCOMPARE(result, kCancel);
    QCOMPARE(mail.urls.size(), links);
}

void TestAbout::placementRule_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1024, 768);
    // Two screens side by side, the left one at negative coordinates and
    // reaching higher up.
    const QRect twoScreens(-1280, -200, 2304, 968);

    QTest::newRow("centred, even differences") << QRect(100, 50, 690, 560) << screen << QPoint(270, 203);
    QTest::newRow("centred, odd differences truncate") << QRect(100, 50, 691, 561) << screen << QPoint(270, 203);
    QTest::newRow("owner of the window's own size") << QRect(40, 30, 350, 254) << screen << QPoint(40, 30);
    QTest::newRow("owner smaller: offsets truncate toward zero")
        << QRect(500, 400, 301, 253) << screen << QPoint(476, 400);
    QTest::newRow("owner smaller by one") << QRect(500, 400, 349, 255) << screen << QPoint(500, 400);
    QTest::newRow("owner smaller by three") << QRect(500, 400, 347, 251) << screen << QPoint(499, 399);
    QTest::newRow("left edge pulled onto the desktop") << QRect(-600, 100, 690, 560) << screen << QPoint(0, 253);
    QTest::newRow("left edge just on the desktop") << QRect(-170, 100, 690, 560) << screen << QPoint(0, 253);
    QTest::newRow("top edge pulled onto the desktop") << QRect(100, -500, 690, 560) << screen << QPoint(270, 0);
    QTest::newRow("both edges pulled") << QRect(-700, -600, 690, 560) << screen << QPoint(0, 0);
    QTest::newRow("right edge not limited") << QRect(900, 100, 690, 560) << screen << QPoint(1070, 253);
    QTest::newRow("bottom edge not limited") << QRect(100, 700, 690, 560) << screen << QPoint(270, 853);
    QTest::newRow("wholly off the far corner") << QRect(2000, 1500, 690, 560) << screen << QPoint(2170, 1653);
    QTest::newRow("second screen on the left: not pulled")
        << QRect(-1200, -100, 690, 560) << twoScreens << QPoint(-1030, 53);
    QTest::newRow("second screen on the left: pulled to its edges")
        << QRect(-1500, -400, 690, 560) << twoScreens << QPoint(-1280, -200);
}

void TestAbout::placementRule()
{
    QFETCH(QRect, owner);
    QFETCH(QRect, desktop);
    QFETCH(QPoint, expected);
    QCOMPARE(ui::aboutWindowPosition(owner, QSize(350, 254), desktop), expected);
}

void TestAbout::placedAtFirstShowingOnly_data()
{
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<bool>("pulledLeft");
    QTest::addColumn<bool>("pulledUp");

    QTest::newRow("centred") << QPoint(60, 40) << false << false;
    QTest::newRow("main window far left") << QPoint(-500, 40) << true << false;
    QTest::newRow("main window far up") << QPoint(60, -450) << false << true;
    QTest::newRow("main window far up and left") << QPoint(-500, -450) << true << true;
}

void TestAbout::placedAtFirstShowingOnly()
{
    QFETCH(QPoint, mainAt);
    QFETCH(bool, pulledLeft);
    QFETCH(bool, pulledUp);
    guitest::ScratchDir scratch;
    QVERIFY(scratch.isValid());
    guitest::ModalWatchdog dog;
    TForm1 main;
    TForm2 about;
    main.move(mainAt);
    QVERIFY(showMain(main));
    const QRect desktop = main.screen()->virtualGeometry();

    QPoint first;
    const int result = showModal(dog, about, [&] {
        first = about.frameGeometry().topLeft();
        clickAt(about, kOnPicture);
    });
    QCOMPARE(result, kCancel);

    const QRect mainFrame = main.frameGeometry();
    // Centred: both centres agree, up to the half pixel that truncation drops.
    const int dx = (2 * mainFrame.left() + mainFrame.width()) - (2 * first.x() + 350);
    const int dy = (2 * mainFrame.top() + mainFrame.height()) - (2 * first.y() + 254);
    // Pulled onto the desktop: to the right of, or below, the centred place.
    if (pulledLeft) {
        QCOMPARE(first.x(), desktop.left());
        QVERIFY2(dx < 0, qPrintable(QStringLiteral("dx %1").arg(dx)));
    } else {
        QVERIFY2(dx == 0 || dx == 1, qPrintable(QStringLiteral("dx %1").arg(dx)));
    }
    if (pulledUp) {
        QCOMPARE(first.y(), desktop.top());
        QVERIFY2(dy < 0, qPrintable(QStringLiteral("dy %1").arg(dy)));
    } else {
        QVERIFY2(dy == 0 || dy == 1, qPrintable(QStringLiteral("dy %1").arg(dy)));
    }

    // Later showings keep the first place, wherever the main window went.
    for (const QPoint& moved : {mainAt + QPoint(230, 170), QPoint(0, 0)}) {
        const QPoint before = main.frameGeometry().topLeft();
        main.move(moved);
        QTRY_VERIFY(main.frameGeometry().topLeft() != before);
        const int again = showModal(dog, about, [&] {
            QCOMPARE(about.frameGeometry().topLeft(), first);
            clickAt(about, kOnPicture);
        });
        QCOMPARE(again, kCancel);
        QCOMPARE(about.frameGeometry().topLeft(), first);
    }
}

void TestAbout::mainWindowTakesNoInputWhileShown()
{
    guitest::ScratchDir scratch;
    QVERIFY(scratch.isValid());
    guitest::ModalWatchdog dog;
    TForm1 main;
    TForm2& about = main.aboutWindow();
    QVERIFY(showMain(main));

    QAbstractButton* arrow = main.frontpulley->upButton();
    const QPoint arrowAt = centreOf(main, arrow);
    QCOMPARE(main.childAt(arrowAt), arrow);
    const QPoint helpAt =
        main.MainMenu1->mapTo(&main, main.MainMenu1->actionGeometry(main.About1->menuAction()).center());
    const int pulley = main.frontpulley->position();
    QVERIFY(pulley < main.frontpulley->maximum());
    const QString pulleyText = main.frontpulley_screen->text();
    const QString ratio = main.finalratio->text();

    showModal(
        dog, about,
        [&] {
            QCOMPARE(QApplication::activeModalWidget(), &about);
            clickAt(main, arrowAt);
            QCOMPARE(main.frontpulley->position(), pulley);
            QCOMPARE(main.frontpulley_screen->text(), pulleyText);
            QCOMPARE(main.finalratio->text(), ratio);
            clickAt(main, helpAt);
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
            QTest::keyClick(main.windowHandle(), Qt::Key_H, Qt::AltModifier);
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
            QVERIFY(about.isVisible());
            clickAt(about, kOnPicture);
        },
        [&] {
            // Help, About; the menu command ignores the result.
            main.About2->trigger();
            return -1;
        });
    QVERIFY(!about.isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), &main);

    // The same input reaches the main window again.
    clickAt(main, arrowAt);
    QCOMPARE(main.frontpulley->position(), pulley + 1);
    QVERIFY(main.frontpulley_screen->text() != pulleyText);
    clickAt(main, helpAt);
    QWidget* popup = QApplication::activePopupWidget();
    QCOMPARE(popup, main.About1);
    popup->close();
}

void TestAbout::windowFrameAndFocus()
{
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    TForm2 about;

    QCOMPARE(about.objectName(), QStringLiteral("Form2"));
    QCOMPARE(Form2, &about);
    QVERIFY(about.isWindow());
    QVERIFY(!about.isVisible());
    QVERIFY(about.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    // Neither the user nor a layout can resize it.
    QCOMPARE(about.size(), QSize(350, 254));
    QCOMPARE(about.minimumSize(), QSize(350, 254));
    QCOMPARE(about.maximumSize(), QSize(350, 254));
    QCOMPARE(about.windowOpacity(), 1.0);

    QList<QWidget*> all = about.findChildren<QWidget*>();
    all.append(&about);
    for (const QWidget* w : std::as_const(all)) {
        QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));
        if (w != about.Label2)
            QVERIFY2(w->toolTip().isEmpty(), qPrintable(w->objectName()));
    }

    // Shown, nothing in it has the keyboard focus.
    const int result = showModal(dog, about, [&] {
        QCOMPARE(about.focusWidget(), nullptr);
        clickAt(about, kOnPicture);
    });
    QCOMPARE(result, kCancel);
    // Hidden, not destroyed, between showings.
    QCOMPARE(Form2, &about);
}

void TestAbout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // in the window; the client area starts at 3, 3
    QTest::addColumn<bool>("sizedToText"); // the size follows the text, the font's metrics
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");     // 0: no text
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("colour");  // invalid: the system's window text colour
    QTest::addColumn<int>("cursor");

    QTest::newRow("Image1") << "Image1" << QRect(3, 3, 353, 249) << false << QString() << 0 << false << false << QColor()
                            << int(Qt::ArrowCursor);
    QTest::newRow("Label1") << "Label1" << QRect(147, 11, 192, 25) << false << "Veltrane v1.1" << 16 << true << false
                            << QColor() << int(Qt::ArrowCursor);
    QTest::newRow("Label2") << "Label2" << QRect(225, 38, 121, 14) << false << kAuthorName << 12 << false << true
                            << QColor(255, 0, 0) << int(Qt::PointingHandCursor);
    QTest::newRow("Label3") << "Label3" << QRect(179, 38, 0, 0) << true << "Code by" << 11 << false << false << QColor()
                            << int(Qt::ArrowCursor);
}

void TestAbout::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, sizedToText);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    QFETCH(QColor, colour);
    QFETCH(int, cursor);
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    TForm2 about;

    auto* control = about.findChild<QWidget*>(name);
    QVERIFY(control);
    if (sizedToText)
        QCOMPARE(inWindow(about, control).topLeft(), geometry.topLeft());
    else
        QCOMPARE(inWindow(about, control), geometry);
    QCOMPARE(control->cursor().shape(), Qt::CursorShape(cursor));
    QCOMPARE(control->toolTip(), name == QLatin1String("Label2") ? QStringLiteral("Send e-mail") : QString());
    // Nothing else lies over the control's middle.
    QCOMPARE(nameAt(about, centreOf(about, control)), name);
    if (pixels == 0)
        return;

    auto* label = qobject_cast<QLabel*>(control);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->wordWrap(), false);
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const QFont font = label->font();
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Tahoma"));
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.italic(), false);
    if (sizedToText) {
        // The whole text and no more than a pixel's slack around it.
        const QSize textSize = QFontMetrics(font).boundingRect(text).size();
        const QSize size = label->size();
        QVERIFY2(size.width() >= textSize.width() && size.width() <= textSize.width() + 2
                     && size.height() >= textSize.height() && size.height() <= textSize.height() + 2,
                 qPrintable(QStringLiteral("%1x%2 for text of %3x%4")
                                .arg(size.width()).arg(size.height()).arg(textSize.width()).arg(textSize.height())));
    }
    const QColor expected = colour.isValid() ? colour : QApplication::palette().color(QPalette::WindowText);
    QCOMPARE(label->palette().color(QPalette::WindowText), expected);
}

void TestAbout::drawnPixels()
{
    guitest::ScratchDir scratch;
    guitest::ModalWatchdog dog;
    TForm2 about;
    const QImage picture = ui::aboutPicture();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(350, 260));

    QImage shot;
    const int result = showModal(dog, about, [&] {
        shot = about.grab().toImage().convertToFormat(QImage::Format_RGB32);
        clickAt(about, kOnPicture);
    });
    QCOMPARE(result, kCancel);
    QCOMPARE(shot.size(), QSize(350, 254));

    // The 3-pixel border in the system's dark shadow colour, all round.
    const QRgb shadow = QApplication::palette().color(QPalette::Shadow).rgb();
    const QRect client(3, 3, 344, 248);
    int borderWrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!client.contains(x, y) && shot.pixel(x, y) != shadow)
                ++borderWrong;
    QCOMPARE(borderWrong, 0);

    // The picture's own top-left 344 x 248 pixels fill the client area,
    // unscaled, wherever no label lies over it.
    const QList<QRect> labels{inWindow(about, about.Label1), inWindow(about, about.Label2),
                              inWindow(about, about.Label3)};
    int compared = 0, differing = 0, inked = 0;
    for (int y = client.top(); y <= client.bottom(); ++y) {
        for (int x = client.left(); x <= client.right(); ++x) {
            if (std::any_of(labels.begin(), labels.end(), [&](const QRect& r) { return r.contains(x, y); }))
                continue;
            const QRgb want = picture.pixel(x - client.left(), y - client.top());
            ++compared;
            if (shot.pixel(x, y) != want) {
                if (++differing <= 5)
                    qWarning("at %d,%d: got %08x, picture %08x", x, y, shot.pixel(x, y), want);
            }
            if (qGray(want) < 128)
                ++inked;
        }
    }
    QCOMPARE(differing, 0);
    // The comparison saw the drawing itself, not only white paper.
    QVERIFY2(inked > 2000, qPrintable(QString::number(inked)));
    QVERIFY2(compared > 75000, qPrintable(QString::number(compared)));

    // Transparent labels: beyond each label's text the picture shows through.
    for (QLabel* label : {about.Label1, about.Label2, about.Label3}) {
        const QRect r = inWindow(about, label);
        const int textEnd = r.left() + QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2;
        int seen = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = textEnd; x <= r.right(); ++x) {
                QCOMPARE(shot.pixel(x, y), picture.pixel(x - client.left(), y - client.top()));
                ++seen;
            }
        }
        if (label != about.Label3) // sized to its text: nothing lies beyond it
            QVERIFY2(seen > 0, qPrintable(label->objectName()));
    }

    // The author's name in pure red, underlined: a row of red pixels under
    // the text, as long as the text is wide.
    const QRect name = inWindow(about, about.Label2);
    const int nameWidth = QFontMetrics(about.Label2->font()).horizontalAdvance(about.Label2->text());
    int longestRed = 0;
    for (int y = name.top(); y <= name.bottom(); ++y) {
        int red = 0;
        for (int x = name.left(); x <= name.right(); ++x)
            red += shot.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        longestRed = std::max(longestRed, red);
    }
    QVERIFY2(longestRed >= nameWidth - 2, qPrintable(QStringLiteral("%1 of %2").arg(longestRed).arg(nameWidth)));

    // The title in dark, bold letters.
    const QRect title = inWindow(about, about.Label1);
    int dark = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 64 ? 1 : 0;
    QVERIFY2(dark > 150, qPrintable(QString::number(dark)));
}

VELTRANE_GUITEST_MAIN(TestAbout)

#include "tst_about.moc"
