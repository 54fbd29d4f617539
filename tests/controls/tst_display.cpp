// Result labels, tooth-count boxes, picture, frame and banner, and what
// all control kinds share: which of them take the focus and which show a
// tooltip.
#include "guitest.h"
#include "ui/controls/banner.h"
#include "ui/controls/bevel.h"
#include "ui/controls/modellist.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

#include <type_traits>

namespace {

// The size is in pixels, so the text measures the same whatever the screen's dots per inch. The
// cutting test also relies on both of its labels having this same font when it compares them pixel
// by pixel.
QFont resultFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    return font;
}

// QApplication::focusWidget() is null until a window of the program is active, so tests that send
// keys or check the focus call this first. It gives false when the window does not become active
// in time, which callers turn into a failure with QVERIFY.
bool showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// A picture whose every pixel tells where it came from.
QImage coordinatePicture(int width, int height)
{
    // QImage comparison also looks at the format, so this has to stay the format that
    // Backdrop::shot() converts to.
    QImage image(width, height, QImage::Format_RGB32);
    // Red and green repeat every 256 pixels, and blue tells the 256-pixel blocks apart. The pixel
    // at (300, 400) gets red 44, green 144 and blue 16 + 64 + 7 = 87. No two pixels are alike as
    // long as both sides stay within 1024.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256) * 64 + 7));
    return image;
}

// A parent painted in one strong colour, to see what shows through.
struct Backdrop {
    QWidget window;
    // Controls are created with &window as parent, so they are deleted with the Backdrop and the
    // tests hold only plain pointers to them.
    explicit Backdrop(QColor colour, QSize size = {400, 200})
    {
        QPalette p = window.palette();
        p.setColor(QPalette::Window, colour);
        window.setPalette(p);
        window.setAutoFillBackground(true);
        window.resize(size);
    }
    // The grab renders the window together with its children. RGB32 reads back with full alpha, so
    // a pixel can be compared directly with QColor::rgb().
    QImage shot() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The comparison is exact and includes alpha, so paper must be given as it reads in the image's
// own format. One differing pixel, even a faint antialiased one, counts as ink.
bool columnHasInk(const QImage& image, int x, QRgb paper)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != paper)
            return true;
    return false;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot it is named after. Each test builds its own window, so none depends on
// widgets left by an earlier one.
class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void fixedLabelCutsLongTextWithoutEllipsis();
    void autoLabelFollowsItsText();
    void sizedByContentWhateverTheRoute();
    void toothCountBoxTakesTypingAndRewrites();
    void pictureIsDrawnAtNaturalSize_data();
    void pictureIsDrawnAtNaturalSize();
    void bevelFramesWhatLiesBelow();
    void bannerLetsTheBackgroundThrough();
    void onlyInputBoxesTakeTheFocus();
    void tooltipsOnlyWhereSet();
};

// Gives a 46-pixel fixed label and a self-sizing one the same long number, then compares their
// pictures. The self-sizing label serves as the reference for what uncut text looks like.
void TestDisplay::fixedLabelCutsLongTextWithoutEllipsis()
{
    QWidget window;
    window.resize(400, 100);
    auto* fixed = new ui::ResultLabel(ui::ResultLabel::Sizing::Fixed, &window);
    auto* wide = new ui::ResultLabel(ui::ResultLabel::Sizing::Auto, &window);
    for (ui::ResultLabel* label : {fixed, wide})
        label->setFont(resultFont());
    fixed->setGeometry(223, 22, 46, 19);
    wide->move(10, 60);
    fixed->setText(QStringLiteral("0"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Taken while the label still reads "0", so the later comparisons would catch a size or a hint
    // that follows the text.
    const QRect geometry = fixed->geometry();
    const QSize hint = fixed->sizeHint();
    const QSize minimumHint = fixed->minimumSizeHint();
    const QString ratio = QStringLiteral("1.07692307692308");
    fixed->setText(ratio);
    wide->setText(ratio);
    // Delivers posted layout and paint events first, so that a resize which comes late is also
    // seen by the checks below.
    QCoreApplication::processEvents();

    QCOMPARE(fixed->text(), ratio);
    QCOMPARE(fixed->geometry(), geometry);
    QCOMPARE(fixed->sizeHint(), hint);
    QCOMPARE(fixed->minimumSizeHint(), minimumHint);
    // The comparison below needs this: if the reference were no wider than the fixed label,
    // nothing would have been cut.
    QVERIFY(wide->width() > fixed->width());

    // The cut label shows exactly the left part of the whole text: any
    // ellipsis or squeezing would make the pictures differ.
    const QImage cut = fixed->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage whole = wide->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The fixed label is 19 pixels high while the other picks its own height, so only the rows
    // both have are compared. Any rows left over in the fixed label must be plain background.
    const int rows = std::min(cut.height(), whole.height());
    QCOMPARE(cut.copy(0, 0, cut.width(), rows), whole.copy(0, 0, cut.width(), rows));
    const QRgb paper = fixed->palette().color(QPalette::Window).rgba();
    for (int y = rows; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
            QCOMPARE(cut.pixel(x, y), paper);
    // The text runs on to the right edge.
    QVERIFY(columnHasInk(cut, cut.width() - 1, paper) || columnHasInk(cut, cut.width() - 2, paper));
}

// Runs one label through a short, a long, the same short and a one-character text, so it has to
// shrink as well as grow. Its top left corner must stay put throughout.
void TestDisplay::autoLabelFollowsItsText()
{
    QWidget window;
    window.resize(400, 100);
    auto* label = new ui::ResultLabel(ui::ResultLabel::Sizing::Auto, &window);
    label->setFont(resultFont());
    label->move(12, 19);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QFontMetrics metrics(label->font());
    const QStringList texts = {
        QStringLiteral("Needed for 1% reardrive"),
        QStringLiteral("Needed for 12% more reardrive than frontdrive"),
        QStringLiteral("Needed for 1% reardrive"),
        QStringLiteral("7"),
    };
    // Holds one width per entry of texts, in the same order, so the indexes below refer to those
    // texts.
    QList<int> widths;
    for (const QString& text : texts) {
        label->setText(text);
        QCOMPARE(label->pos(), QPoint(12, 19));
        QVERIFY2(label->width() >= metrics.horizontalAdvance(text), qPrintable(text));
        QVERIFY(label->height() >= metrics.height());
        widths.append(label->width());
    }
    QVERIFY(widths[1] > widths[0]);
    // The same text gives the same width again, so nothing is left over from the longer text shown
    // in between.
    QCOMPARE(widths[2], widths[0]);
    QVERIFY(widths[3] < widths[0]);

    // A larger font set after the text widens it too.
    QFont bigger = resultFont();
    // From 15 to 22 pixels with the text "7" unchanged: the label must resize on the font change
    // alone, without another setText().
    bigger.setPixelSize(22);
    label->setFont(bigger);
    QVERIFY(label->width() > widths[3]);
    QCOMPARE(label->pos(), QPoint(12, 19));
}

// Code that holds only a base-class pointer still gets the sizing: a label
// through Qt's property system (no QLabel pointer to one can exist), the
// banner through its picture-box base.
void TestDisplay::sizedByContentWhateverTheRoute()
{
    // QLabel::setText() is not virtual, so a derived class could not react to a call made through
    // a QLabel pointer. The build stops here if such a conversion ever becomes possible.
    static_assert(!std::is_convertible_v<ui::ResultLabel*, QLabel*>);
    QWidget window;
    window.resize(500, 200);
    auto* label = new ui::ResultLabel(ui::ResultLabel::Sizing::Auto, &window);
    label->setFont(resultFont());
    label->move(12, 19);
    auto* banner = new ui::Banner(&window);
    banner->move(20, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QFontMetrics metrics(label->font());
    QObject* asObject = label;
    for (const QString& text : {QStringLiteral("Needed for 12% more reardrive than frontdrive"), QStringLiteral("7")}) {
        // setProperty() gives true only for a property declared in the class. For an unknown name
        // it would add a dynamic property and give false, and the label would not change.
        QVERIFY(asObject->setProperty("text", text));
        QCOMPARE(label->text(), text);
        QCOMPARE(asObject->property("text").toString(), text);
        QCOMPARE(label->width(), label->sizeHint().width());
        QVERIFY2(label->width() >= metrics.horizontalAdvance(text), qPrintable(text));
        // Together with the line above this holds the width between the text's advance and less
        // than one average character more, so a label that is merely wide enough for everything
        // fails.
        QVERIFY2(label->width() < metrics.horizontalAdvance(text) + metrics.averageCharWidth(), qPrintable(text));
        QCOMPARE(label->pos(), QPoint(12, 19));
    }

    ui::PictureBox* asPicture = banner;
    // The large picture comes first, so the second pass shows that the banner also shrinks, from
    // 296x69 to 40x12, without moving.
    for (const QSize size : {QSize(296, 69), QSize(40, 12)}) {
        asPicture->setImage(coordinatePicture(size.width(), size.height()));
        QCOMPARE(banner->size(), size);
        QCOMPARE(banner->pos(), QPoint(20, 100));
    }
}

// Checks that typing and setText() can follow each other in either order, and that the box has its
// own background colour.
void TestDisplay::toothCountBoxTakesTypingAndRewrites()
{
    QWidget window;
    window.resize(120, 60);
    auto* box = new ui::ToothCountBox(&window);
    box->setGeometry(10, 10, 44, 21);
    QVERIFY(box->text().isEmpty());
    QVERIFY(showActive(window));
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), box);

    box->setText(QStringLiteral("35T"));
    // With everything selected, the typed "99" replaces "35T" instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("99"));
    QCOMPARE(box->text(), QStringLiteral("99"));
    box->setText(QStringLiteral("35T"));
    QCOMPARE(box->text(), QStringLiteral("35T"));

    // Drawn on the 3-D light colour: look right of the text, inside the frame.
    const QColor midlight = window.palette().color(QPalette::Midlight);
    // If the two colours were equal, the pixel check below would pass for an ordinary line edit
    // too.
    QVERIFY(midlight != QLineEdit().palette().color(QPalette::Base));
    const QImage image = box->grab().toImage();
    // For the 44x21 box this is the pixel (38, 10).
    QCOMPARE(image.pixelColor(box->width() - 6, box->height() / 2).rgb(), midlight.rgb());
}

void TestDisplay::pictureIsDrawnAtNaturalSize_data()
{
    QTest::addColumn<QSize>("picture");
    // The box in the test is 361x505, so this picture is 19 pixels too wide and 2 too high, and
    // the next one is too small both ways.
    QTest::newRow("larger than the box: cut, not scaled") << QSize(380, 507);
    QTest::newRow("smaller than the box: not stretched") << QSize(200, 120);
}

void TestDisplay::pictureIsDrawnAtNaturalSize()
{
    QFETCH(QSize, picture);
    const QColor backdrop(255, 0, 255);
    // The window is larger than the box on the right and below, which leaves room for the last
    // checks at x = 366 and y = 510.
    Backdrop host(backdrop, {400, 520});
    auto* box = new ui::PictureBox(&host.window);
    box->setGeometry(0, 0, 361, 505);
    const QImage image = coordinatePicture(picture.width(), picture.height());
    box->setImage(image);
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));

    const QImage shot = host.shot();
    // The box sits at the window's origin, so window, box and picture share coordinates and one
    // rectangle serves for both copies. It is 361x505 for the large picture and 200x120 for the
    // small one.
    const QRect shown = QRect(QPoint(0, 0), picture).intersected(box->geometry());
    QCOMPARE(shot.copy(shown), image.copy(shown));
    // Where the picture does not reach, the parent shows.
    if (picture.width() < box->width())
        QCOMPARE(shot.pixel(picture.width() + 5, 5), backdrop.rgb());
    if (picture.height() < box->height())
        QCOMPARE(shot.pixel(5, picture.height() + 5), backdrop.rgb());
    // And nothing is drawn outside the box.
    QCOMPARE(shot.pixel(box->width() + 5, 5), backdrop.rgb());
    QCOMPARE(shot.pixel(5, box->height() + 5), backdrop.rgb());
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
}

void TestDisplay::bevelFramesWhatLiesBelow()
{
    const QColor red(255, 0, 0);
    Backdrop host(red);
    auto* below = new QPushButton(QStringLiteral("below"), &host.window);
    below->setGeometry(40, 40, 30, 20);
    auto* bevel = new ui::Bevel(&host.window);
    bevel->setGeometry(10, 10, 80, 60);
    // The bevel must be on top of the button, or the checks would not show that it lets the button
    // be seen and clicked.
    bevel->raise();
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));

    const QRgb shadow = bevel->palette().color(QPalette::Dark).rgb();
    const QRgb highlight = bevel->palette().color(QPalette::Light).rgb();
    // With equal colours the edge checks could not tell a sunken frame from a raised one or from a
    // plain line.
    QVERIFY(shadow != highlight);
    // Cropped to the bevel, so (0, 0) is its top left corner and the last pixel is (79, 59).
    const QImage shot = host.shot().copy(bevel->geometry());
    const int right = shot.width() - 1;
    const int bottom = shot.height() - 1;
    // Shadow is checked at x = 0 to 78 on top and highlight at 1 to 79 below. With the loop over y
    // this leaves out just the corners (79, 0) and (0, 59), where the two colours meet.
    for (int x = 0; x < right; ++x) {
        QCOMPARE(shot.pixel(x, 0), shadow);
        QCOMPARE(shot.pixel(x + 1, bottom), highlight);
    }
    for (int y = 0; y < bottom; ++y) {
        QCOMPARE(shot.pixel(0, y), shadow);
        QCOMPARE(shot.pixel(right, y + 1), highlight);
    }
    // Inside, the frame draws nothing: the parent and the button show.
    QCOMPARE(shot.pixel(5, 5), red.rgb());
    QCOMPARE(shot.pixel(right - 5, bottom - 5), red.rgb());
    // The window point (45, 50) lies on the button; taking off the bevel's offset of 10 gives its
    // place in the cropped picture.
    QVERIFY(shot.pixel(45 - 10, 50 - 10) != red.rgb());

    // Mouse events pass through to what lies below.
    QCOMPARE(host.window.childAt(45, 50), below);
    // This point is inside the bevel but over no other child. QWidget::childAt() passes over
    // widgets that are transparent for mouse events, so null means the bevel itself is not found.
    QCOMPARE(host.window.childAt(12, 12), nullptr);
    QCOMPARE(bevel->focusPolicy(), Qt::NoFocus);
}

void TestDisplay::bannerLetsTheBackgroundThrough()
{
    const QColor backdrop(0, 160, 0);
    Backdrop host(backdrop);
    auto* banner = new ui::Banner(&host.window);
    banner->move(20, 10);

    // Opaque blue with a transparent lower-left part, as the logo has.
    QImage logo(296, 69, QImage::Format_ARGB32);
    // Filled opaque first, then a hole is cut at x 0 to 119 and y 40 to 68. The hole's pixels are
    // white with zero alpha, so drawing that ignored alpha would show white instead of the green
    // backdrop.
    logo.fill(qRgba(0, 0, 255, 255));
    for (int y = 40; y < 69; ++y)
        for (int x = 0; x < 120; ++x)
            logo.setPixel(x, y, qRgba(255, 255, 255, 0));
    banner->setImage(logo);
    QCOMPARE(banner->size(), QSize(296, 69));
    QCOMPARE(banner->pos(), QPoint(20, 10));
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));

    const QImage shot = host.shot();
    QCOMPARE(shot.pixel(20 + 0, 10 + 0), QColor(0, 0, 255).rgb());
    QCOMPARE(shot.pixel(20 + 295, 10 + 68), QColor(0, 0, 255).rgb());
    QCOMPARE(shot.pixel(20 + 0, 10 + 68), backdrop.rgb());
    // This pixel and the next one lie on either side of the hole's right edge, at x = 119 and 120,
    // so a shift of a single pixel would be noticed.
    QCOMPARE(shot.pixel(20 + 119, 10 + 40), backdrop.rgb());
    QCOMPARE(shot.pixel(20 + 120, 10 + 40), QColor(0, 0, 255).rgb());
    QCOMPARE(banner->focusPolicy(), Qt::NoFocus);
}

void TestDisplay::onlyInputBoxesTakeTheFocus()
{
    // One of each kind, in creation order; Tab must visit only the spin
    // edit's box, the model list and the tooth-count box, round and round.
    QWidget window;
    window.resize(500, 300);
    auto* picture = new ui::PictureBox(&window);
    picture->setGeometry(0, 0, 200, 200);
    picture->setImage(coordinatePicture(200, 200));
    auto* bevel = new ui::Bevel(&window);
    bevel->setGeometry(0, 0, 201, 200);
    auto* box = new ui::ToothCountBox(&window);
    box->setGeometry(20, 20, 44, 21);
    auto* upDown = new ui::UpDown(&window);
    upDown->setGeometry(45, 22, 17, 17);
    auto* banner = new ui::Banner(&window);
    banner->move(210, 0);
    banner->setImage(coordinatePicture(100, 30));
    auto* list = new ui::ModelList(&window);
    list->setGeometry(210, 40, 102, 21);
    list->addItem(QStringLiteral("Korvell T1"));
    auto* spin = new ui::SpinEdit(1, &window);
    spin->setGeometry(210, 70, 57, 27);
    auto* fixed = new ui::ResultLabel(ui::ResultLabel::Sizing::Fixed, &window);
    fixed->setGeometry(210, 110, 46, 19);
    fixed->setText(QStringLiteral("0"));
    auto* automatic = new ui::ResultLabel(ui::ResultLabel::Sizing::Auto, &window);
    automatic->move(210, 140);
    automatic->setText(QStringLiteral("Needed for 1% reardrive"));
    QVERIFY(showActive(window));

    box->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    // Six presses are two full rounds of three stops, starting from the tooth-count box, so the
    // way back to the first stop is covered too.
    for (int i = 0; i < 6; ++i) {
        // Each press goes to whatever has the focus now, so the walk continues from where the
        // previous Tab ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    QCOMPARE(visited, (QList<QWidget*>{list, spin->editor(), box, list, spin->editor(), box}));

    // Clicks on display-only controls leave the focus where it was.
    for (QWidget* w : QList<QWidget*>{picture, upDown->upButton(), banner, fixed, automatic}) {
        // The sixth Tab left the focus in the tooth-count box, and it has to be there still after
        // every one of these clicks.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(QApplication::focusWidget(), box);
    }
}

void TestDisplay::tooltipsOnlyWhereSet()
{
    QWidget window;
    window.resize(500, 300);
    auto* spin = new ui::SpinEdit(1, &window);
    spin->setGeometry(10, 10, 57, 27);
    spin->setToolTip(QStringLiteral("Set the rear tire size in mm."));
    auto* hinted = new ui::UpDown(&window);
    hinted->setGeometry(100, 10, 17, 25);
    hinted->setToolTip(QStringLiteral("Select the needed rear or front drive"));
    auto* label = new ui::ResultLabel(ui::ResultLabel::Sizing::Auto, &window);
    label->move(140, 10);
    label->setText(QStringLiteral("Needed for 1% reardrive"));
    label->setToolTip(QStringLiteral("Choose the needed rear or front drive"));

    auto* plainSpin = new ui::SpinEdit(0, &window);
    plainSpin->setGeometry(10, 50, 65, 24);
    auto* upDown = new ui::UpDown(&window);
    upDown->setGeometry(100, 50, 17, 17);
    auto* box = new ui::ToothCountBox(&window);
    box->setGeometry(140, 50, 44, 21);
    auto* list = new ui::ModelList(&window);
    list->setGeometry(200, 50, 102, 21);
    list->addItem(QStringLiteral("Korvell T1"));
    auto* fixed = new ui::ResultLabel(ui::ResultLabel::Sizing::Fixed, &window);
    fixed->setGeometry(10, 90, 46, 19);
    fixed->setText(QStringLiteral("1.5"));
    auto* picture = new ui::PictureBox(&window);
    picture->setGeometry(10, 120, 50, 50);
    picture->setImage(coordinatePicture(50, 50));
    auto* banner = new ui::Banner(&window);
    banner->move(100, 120);
    banner->setImage(coordinatePicture(60, 30));
    QVERIFY(showActive(window));

    // The pointer resting on any part of a control, buttons included.
    auto hintAt = [](QWidget* target) -> QString {
        // Qt shows one tooltip for the whole program and may hide it with a delay. Without the
        // wait, the text of the previous control could be read as the answer for this one.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("<tooltip did not go away>");
        const QPoint pos(2, 2);
        QHelpEvent help(QEvent::ToolTip, pos, target->mapToGlobal(pos));
        // Qt offers a tooltip event to the target and then to its parents until one accepts it, so
        // a button or editor without a text of its own can be answered by the control around it.
        QApplication::sendEvent(target, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    const QString spinHint = spin->toolTip();
    QCOMPARE(hintAt(spin->editor()), spinHint);
    QCOMPARE(hintAt(spin->upButton()), spinHint);
    QCOMPARE(hintAt(spin->downButton()), spinHint);
    QCOMPARE(hintAt(hinted->upButton()), hinted->toolTip());
    QCOMPARE(hintAt(hinted->downButton()), hinted->toolTip());
    QCOMPARE(hintAt(label), label->toolTip());

    // These controls had no tooltip set. The empty string stands for no visible tooltip, and the
    // marker text from hintAt() would fail here as well.
    for (QWidget* w : QList<QWidget*>{plainSpin->editor(), plainSpin->upButton(), upDown->upButton(),
                                      upDown->downButton(), box, list, fixed, picture, banner})
        QCOMPARE(hintAt(w), QString());
}

VELTRANE_GUITEST_MAIN(TestDisplay)
#include "tst_display.moc"
