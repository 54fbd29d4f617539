// The model list: each user choice, by mouse in the opened list or by keys
// on the closed one, raises itemChosen() once; code and mere opening raise
// nothing.
#include "guitest.h"
#include "ui/controls/modellist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QWheelEvent>

namespace {

// Long enough for a machine with every core busy; a pass takes far less.
constexpr int kGenerous = 30000;

struct Host {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    ui::ModelList* list = new ui::ModelList(&window);
    QList<int> chosen; // currentIndex() inside each itemChosen() handler

    Host()
    {
        window.resize(200, 120);
        other->setGeometry(10, 10, 60, 21);
        list->setGeometry(10, 40, 102, 21);
        for (int i = 1; i <= 5; ++i)
            list->addItem(QStringLiteral("Korvell T%1").arg(i));
        QObject::connect(list, &ui::ModelList::itemChosen, list, [this] { chosen.append(list->currentIndex()); });
    }

    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        return QTest::qWaitForWindowActive(&window);
    }

    // Opens the list with a click on the closed box, as a user does, and
    // waits until the opened list takes a click.
    bool openByMouse()
    {
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
        // The list ignores a release for a double-click time after it
        // opened, so that the opening click cannot choose; the end of that
        // time is its own timer event, which on a busy machine comes late,
        // and a click before it is lost. A timer started now and due later
        // runs out only after the list's has been handled.
        const int interval = QApplication::doubleClickInterval();
        QObject context;
        bool ready = false;
        // A tenth more: the list's timer is a coarse one, which may run late.
        QTimer::singleShot(interval + interval / 10 + 1, Qt::PreciseTimer, &context, [&] { ready = true; });
        return QTest::qWaitFor([&] { return ready && list->view()->isVisible(); }, kGenerous);
    }
};

} // namespace

class TestModelList : public QObject {
    Q_OBJECT
private slots:
    void startsEmptyAndCodeIsSilent();
    void mouseChoiceInTheOpenList_data();
    void mouseChoiceInTheOpenList();
    void openingAndClosingChoosesNothing_data();
    void openingAndClosingChoosesNothing();
    void keysOnTheClosedList_data();
    void keysOnTheClosedList();
    void wheelOnlyWithFocus_data();
    void wheelOnlyWithFocus();
    void itemsTakeTheSetHeight();
};

void TestModelList::startsEmptyAndCodeIsSilent()
{
    Host host;
    QCOMPARE(host.list->count(), 5);
    QCOMPARE(host.list->currentIndex(), -1);
    QCOMPARE(host.list->currentText(), QString());
    QVERIFY(!host.list->isEditable());

    host.list->setCurrentIndex(3);
    QCOMPARE(host.list->currentText(), QStringLiteral("Korvell T4"));
    host.list->setCurrentIndex(-1);
    QCOMPARE(host.list->currentText(), QString());
    host.list->setCurrentIndex(0);
    QVERIFY(host.chosen.isEmpty());
}

void TestModelList::mouseChoiceInTheOpenList_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("item");
    QTest::newRow("from nothing") << -1 << 2;
    QTest::newRow("another model") << 1 << 4;
    QTest::newRow("the current model again") << 3 << 3;
}

void TestModelList::mouseChoiceInTheOpenList()
{
    QFETCH(int, start);
    QFETCH(int, item);
    Host host;
    host.list->setCurrentIndex(start);
    QVERIFY(host.showActive());
    QVERIFY(host.openByMouse());
    QVERIFY(host.chosen.isEmpty());

    QAbstractItemView* view = host.list->view();
    const QPoint at = view->visualRect(host.list->model()->index(item, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);

    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kGenerous);
    QCOMPARE(host.list->currentIndex(), item);
    QCOMPARE(host.chosen, QList<int>{item});
}

void TestModelList::openingAndClosingChoosesNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("click outside") << false;
}

void TestModelList::openingAndClosingChoosesNothing()
{
    QFETCH(bool, byEscape);
    Host host;
    host.list->setCurrentIndex(1);
    QVERIFY(host.showActive());
    QVERIFY(host.openByMouse());

    QAbstractItemView* view = host.list->view();
    // Moving over another item highlights it but chooses nothing yet.
    QTest::mouseMove(view->viewport(), view->visualRect(host.list->model()->index(3, 0)).center());
    if (byEscape) {
        QTest::keyClick(view, Qt::Key_Escape);
    } else {
        QWidget* popup = view->window();
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() + 40, popup->height() + 40));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kGenerous);
    QCOMPARE(host.list->currentIndex(), 1);
    QVERIFY(host.chosen.isEmpty());
}

void TestModelList::keysOnTheClosedList_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("expected"); // index at each signal
    QTest::addColumn<int>("final");

    QTest::newRow("Down from nothing") << -1 << QList<int>{Qt::Key_Down} << QList<int>{0} << 0;
    QTest::newRow("Down") << 2 << QList<int>{Qt::Key_Down} << QList<int>{3} << 3;
    QTest::newRow("Up") << 2 << QList<int>{Qt::Key_Up} << QList<int>{1} << 1;
    QTest::newRow("Down twice") << 0 << QList<int>{Qt::Key_Down, Qt::Key_Down} << QList<int>{1, 2} << 2;
    QTest::newRow("Down at the last") << 4 << QList<int>{Qt::Key_Down} << QList<int>{} << 4;
    QTest::newRow("Up at the first") << 0 << QList<int>{Qt::Key_Up} << QList<int>{} << 0;
    QTest::newRow("End") << 1 << QList<int>{Qt::Key_End} << QList<int>{4} << 4;
    QTest::newRow("Home") << 3 << QList<int>{Qt::Key_Home} << QList<int>{0} << 0;
}

void TestModelList::keysOnTheClosedList()
{
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, expected);
    QFETCH(int, final);
    Host host;
    host.list->setCurrentIndex(start);
    QVERIFY(host.showActive());
    host.list->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), host.list);

    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(!host.list->view()->isVisible());
    QCOMPARE(host.chosen, expected);
    QCOMPARE(host.list->currentIndex(), final);
}

void TestModelList::wheelOnlyWithFocus_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("focused, back") << true << -120 << 3;
    QTest::newRow("focused, forward") << true << 120 << 1;
    QTest::newRow("unfocused, back") << false << -120 << 2;
    QTest::newRow("unfocused, forward") << false << 120 << 2;
}

void TestModelList::wheelOnlyWithFocus()
{
    QFETCH(bool, focused);
    QFETCH(int, delta);
    QFETCH(int, expected);
    Host host;
    host.list->setCurrentIndex(2);
    QVERIFY(host.showActive());
    if (focused)
        host.list->setFocus();
    QCOMPARE(host.list->hasFocus(), focused);

    const QPointF pos = QRectF(host.list->rect()).center();
    QWheelEvent wheel(pos, host.list->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(host.list, &wheel);

    QCOMPARE(host.list->currentIndex(), expected);
    QCOMPARE(host.chosen, expected == 2 ? QList<int>{} : QList<int>{expected});
    // An unfocused list is not given the focus by the wheel either.
    QCOMPARE(host.list->hasFocus(), focused);
}

// The window asks for 13-pixel items; the opened list must lay them out so,
// and a click still lands on the item under the pointer.
void TestModelList::itemsTakeTheSetHeight()
{
    Host host;
    host.list->setItemHeight(13);
    QVERIFY(host.showActive());
    QVERIFY(host.openByMouse());
    QAbstractItemView* view = host.list->view();
    for (int i = 0; i < host.list->count(); ++i) {
        const QRect r = view->visualRect(host.list->model()->index(i, 0));
        QCOMPARE(r.height(), 13);
        QCOMPARE(r.top(), view->visualRect(host.list->model()->index(0, 0)).top() + 13 * i);
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(host.list->model()->index(3, 0)).center());
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kGenerous);
    QCOMPARE(host.list->currentIndex(), 3);
    QCOMPARE(host.chosen, QList<int>{3});
}

VELTRANE_GUITEST_MAIN(TestModelList)
#include "tst_modellist.moc"
