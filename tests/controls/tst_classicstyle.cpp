// The classic style the program sets: Qt's Windows style, but for standard
// icons made when first drawn. Each must look as the Windows style's own.
#include "guitest.h"
#include "ui/controls/classicstyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace {

QImage picture(const QIcon& icon, int size, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestClassicStyle : public QObject {
    Q_OBJECT
private slots:
    void deferredIconsAreTheWindowsStyles_data();
    void deferredIconsAreTheWindowsStyles();
    void narrowMenuBarLooksAsUnderTheWindowsStyle_data();
    void narrowMenuBarLooksAsUnderTheWindowsStyle();
};

void TestClassicStyle::deferredIconsAreTheWindowsStyles_data()
{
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
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    QVERIFY(windows);
    ui::ClassicStyle classic;

    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(direction);
    QStyleOption option;
    option.direction = direction;
    const QIcon expected = windows->standardIcon(pixmap, withOption ? &option : nullptr);
    const QIcon shown = classic.standardIcon(pixmap, withOption ? &option : nullptr);
    // Asked for in one direction, drawn in another: the asking counts.
    QGuiApplication::setLayoutDirection(direction == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
    const QList<QSize> sizes = expected.availableSizes();
    const bool null = shown.isNull();
    const QList<QSize> shownSizes = shown.availableSizes();
    QList<QImage> expectedPictures, shownPictures;
    for (const int size : {8, 16, 24, 32})
        for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            expectedPictures << picture(expected, size, mode);
            shownPictures << picture(shown, size, mode);
        }
    QGuiApplication::setLayoutDirection(before);

    QVERIFY(!expected.isNull());
    QCOMPARE(null, false);
    QCOMPARE(shownSizes, sizes);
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
    auto shot = [direction](QStyle* style) {
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(60, 40);
        auto* bar = new QMenuBar(&window);
        bar->setStyle(style);
        for (const char* title : {"&File", "&Tools", "&Help"})
            bar->addMenu(QString::fromLatin1(title));
        bar->setGeometry(0, 0, 60, bar->sizeHint().height());
        window.show();
        QCoreApplication::processEvents();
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

VELTRANE_GUITEST_MAIN(TestClassicStyle)
#include "tst_classicstyle.moc"
