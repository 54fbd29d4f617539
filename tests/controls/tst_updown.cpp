// Up-downs: step by one per click or repeat, stop silently at the ends,
// raise their signal after the value is in place, never take the focus.
#include "guitest.h"
#include "ui/controls/arrowbutton.h"
#include "ui/controls/updown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QWheelEvent>

#include <optional>

namespace {

// While it lives, arrow buttons made from then on time their repeat by this
// clock, which moves only when advanced: a held arrow is checked at exact
// moments instead of by waiting out its delays.
class SteppedClock {
public:
    SteppedClock()
    {
        ui::ArrowButton::setRepeatTimerFactory([this] { return std::make_unique<Timer>(*this); });
    }
    ~SteppedClock() { ui::ArrowButton::setRepeatTimerFactory({}); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    // Moves on by `milliseconds`, running out each timer whose time comes,
    // earliest first, at its own moment.
    void advance(int milliseconds)
    {
        const qint64 end = now_ + milliseconds;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_)
                if (t->due && *t->due <= end && (!next || *t->due < *next->due))
                    next = t;
            if (!next)
                break;
            now_ = *next->due;
            next->due.reset();
            if (next->timeout)
                next->timeout();
        }
        now_ = end;
    }

private:
    struct Timer final : ui::RepeatTimer {
        explicit Timer(SteppedClock& c) : clock(c) { clock.timers_.append(this); }
        ~Timer() override { clock.timers_.removeOne(this); }
        void start(int milliseconds) override { due = clock.now_ + milliseconds; }
        void stop() override { due.reset(); }

        SteppedClock& clock;
        std::optional<qint64> due;
    };

    qint64 now_ = 0;
    QList<Timer*> timers_;
};

enum class Arrow { Up, Down };

// A shown, active window holding one up-down and a text box that keeps the
// keyboard focus, as the up-downs on the photograph sit beside their boxes.
struct Host {
    QWidget window;
    QLineEdit* box = new QLineEdit(&window);
    ui::UpDown* upDown = new ui::UpDown(&window);
    QList<int> seen; // position() inside each clicked() handler

    explicit Host(int minimum, int maximum, int position, QSize size = {17, 17})
    {
        window.resize(120, 60);
        box->setGeometry(10, 10, 44, 21);
        upDown->setGeometry(35, 12, size.width(), size.height());
        upDown->setRange(minimum, maximum);
        upDown->setPosition(position);
        QObject::connect(upDown, &ui::UpDown::clicked, upDown, [this] { seen.append(upDown->position()); });
    }

    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        box->setFocus();
        return QTest::qWaitForWindowActive(&window);
    }

    // The button under the pointer in the upper or lower half of the control.
    QWidget* arrow(Arrow which) const
    {
        const int y = which == Arrow::Up ? 2 : upDown->height() - 3;
        return upDown->childAt(upDown->width() / 2, y);
    }
};

QList<int> steps(int from, int count, int delta)
{
    QList<int> list;
    for (int i = 1; i <= count; ++i)
        list.append(from + i * delta);
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Arrow)

class TestUpDown : public QObject {
    Q_OBJECT
private slots:
    void clickStepsOnceOrStaysAtTheEnd_data();
    void clickStepsOnceOrStaysAtTheEnd();
    void heldArrowRepeatsUntilTheEnd_data();
    void heldArrowRepeatsUntilTheEnd();
    void eventsSentToTheControlItselfWorkItsArrows();
    void takesNoFocusAndIgnoresKeysAndWheel();
    void codeSetsSilentlyWithinTheRange_data();
    void codeSetsSilentlyWithinTheRange();
    void arrowsAreStackedAndDrawn_data();
    void arrowsAreStackedAndDrawn();
};

void TestUpDown::clickStepsOnceOrStaysAtTheEnd_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<Arrow>("arrow");
    QTest::addColumn<int>("expected");

    struct Range {
        const char* name;
        int minimum, maximum;
    };
    for (const Range& r : {Range{"pulley", 5, 80}, Range{"clutch bell", 10, 25}, Range{"spur gear", 35, 60},
                           Range{"wanted drive", -25, 25}}) {
        const int middle = (r.minimum + r.maximum) / 2;
        auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s %s", r.name, what); };
        row("middle up") << r.minimum << r.maximum << middle << Arrow::Up << middle + 1;
        row("middle down") << r.minimum << r.maximum << middle << Arrow::Down << middle - 1;
        row("top down") << r.minimum << r.maximum << r.maximum << Arrow::Down << r.maximum - 1;
        row("bottom up") << r.minimum << r.maximum << r.minimum << Arrow::Up << r.minimum + 1;
        row("top up stays") << r.minimum << r.maximum << r.maximum << Arrow::Up << r.maximum;
        row("bottom down stays") << r.minimum << r.maximum << r.minimum << Arrow::Down << r.minimum;
    }
}

void TestUpDown::clickStepsOnceOrStaysAtTheEnd()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(Arrow, arrow);
    QFETCH(int, expected);

    Host host(minimum, maximum, start);
    QVERIFY(host.showActive());
    QWidget* target = host.arrow(arrow);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());

    QCOMPARE(host.upDown->position(), expected);
    // One signal per change, seeing the new value; none at an end.
    const QList<int> want = expected == start ? QList<int>{} : QList<int>{expected};
    QCOMPARE(host.seen, want);
}

void TestUpDown::heldArrowRepeatsUntilTheEnd_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<Arrow>("arrow");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("pulley up to 80") << 5 << 80 << 77 << Arrow::Up << steps(77, 3, +1);
    QTest::newRow("pulley down to 5") << 5 << 80 << 9 << Arrow::Down << steps(9, 4, -1);
    QTest::newRow("wanted drive down to -25") << -25 << 25 << -22 << Arrow::Down << steps(-22, 3, -1);
    QTest::newRow("already at the top") << 10 << 25 << 25 << Arrow::Up << QList<int>{};
}

void TestUpDown::heldArrowRepeatsUntilTheEnd()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(Arrow, arrow);
    QFETCH(QList<int>, expected);

    SteppedClock clock; // before the host, so that its arrows use it
    Host host(minimum, maximum, start);
    QVERIFY(host.showActive());
    QWidget* target = host.arrow(arrow);
    QVERIFY(target);
    const QStyle* style = target->style();
    const int delay = style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, target);
    const int interval = style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, target);
    QVERIFY(delay > 1 && interval > 1);

    // The press steps at once, the first repeat comes after the first delay,
    // each further one after the interval, and not a millisecond earlier.
    // Held on for a few repeats past the end: the end stops it silently.
    QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
    QCOMPARE(host.seen, expected.mid(0, 1));
    for (qsizetype repeats = 1; repeats <= expected.size() + 3; ++repeats) {
        clock.advance((repeats == 1 ? delay : interval) - 1);
        QCOMPARE(host.seen, expected.mid(0, repeats));
        clock.advance(1);
        QCOMPARE(host.seen, expected.mid(0, repeats + 1));
    }
    QVERIFY(static_cast<QAbstractButton*>(target)->isDown());
    // Let go: nothing more, however long the wait.
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    clock.advance(delay + 10 * interval);

    QCOMPARE(host.seen, expected);
    QCOMPARE(host.upDown->position(), expected.isEmpty() ? start : expected.last());
}

void TestUpDown::eventsSentToTheControlItselfWorkItsArrows()
{
    // Code that clicks the control rather than its buttons, as a window test
    // may, gets the arrow under the point, held repeats included.
    Host host(5, 80, 40);
    QVERIFY(host.showActive());
    const QPoint upper(8, 3);
    const QPoint lower(8, 14);
    QTest::mouseClick(host.upDown, Qt::LeftButton, {}, upper);
    QTest::mouseClick(host.upDown, Qt::LeftButton, {}, lower);
    QTest::mouseClick(host.upDown, Qt::LeftButton, {}, lower);
    QCOMPARE(host.seen, (QList<int>{41, 40, 39}));

    host.upDown->setPosition(78);
    host.seen.clear();
    QTest::mousePress(host.upDown, Qt::LeftButton, {}, upper);
    QTRY_COMPARE_WITH_TIMEOUT(host.seen, (QList<int>{79, 80}), 10000);
    QTest::mouseRelease(host.upDown, Qt::LeftButton, {}, upper);
    QVERIFY(!host.upDown->upButton()->isDown());
    QVERIFY(host.box->hasFocus());
}

void TestUpDown::takesNoFocusAndIgnoresKeysAndWheel()
{
    Host host(5, 80, 40);
    QVERIFY(host.showActive());
    QVERIFY(host.box->hasFocus());

    QCOMPARE(host.upDown->focusPolicy(), Qt::NoFocus);
    QCOMPARE(host.upDown->upButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(host.upDown->downButton()->focusPolicy(), Qt::NoFocus);

    // A click on an arrow leaves the focus where it was.
    QWidget* up = host.arrow(Arrow::Up);
    QTest::mouseClick(up, Qt::LeftButton, {}, up->rect().center());
    QCOMPARE(host.upDown->position(), 41);
    QVERIFY(host.box->hasFocus());
    host.seen.clear();

    // Keys sent straight to the control or its buttons change nothing.
    for (QWidget* w : {static_cast<QWidget*>(host.upDown), host.arrow(Arrow::Up), host.arrow(Arrow::Down)}) {
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_Space, Qt::Key_Plus, Qt::Key_Minus})
            QTest::keyClick(w, key);
        for (int delta : {120, -120}) {
            QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
        }
    }
    QCOMPARE(host.upDown->position(), 41);
    QVERIFY(host.seen.isEmpty());
}

void TestUpDown::codeSetsSilentlyWithinTheRange_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");

    QTest::newRow("inside") << 5 << 80 << 36 << 36;
    QTest::newRow("above") << 5 << 80 << 99 << 80;
    QTest::newRow("below") << 35 << 60 << 0 << 35;
    QTest::newRow("negative range") << -25 << 25 << -30 << -25;
}

void TestUpDown::codeSetsSilentlyWithinTheRange()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, set);
    QFETCH(int, expected);

    // A fresh control moves into a new range at once: a value outside it
    // would reach the recalculation as a tooth count of 0.
    ui::UpDown upDown;
    int signals_ = 0;
    connect(&upDown, &ui::UpDown::clicked, &upDown, [&] { ++signals_; });
    upDown.setRange(minimum, maximum);
    QVERIFY(upDown.position() >= minimum && upDown.position() <= maximum);
    upDown.setPosition(set);
    QCOMPARE(upDown.position(), expected);
    QCOMPARE(upDown.minimum(), minimum);
    QCOMPARE(upDown.maximum(), maximum);
    QCOMPARE(signals_, 0);
}

void TestUpDown::arrowsAreStackedAndDrawn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("tooth count 17x17") << QSize(17, 17);
    QTest::newRow("wanted drive 17x25") << QSize(17, 25);
}

void TestUpDown::arrowsAreStackedAndDrawn()
{
    QFETCH(QSize, size);
    Host host(5, 80, 40, size);
    QVERIFY(host.showActive());

    QWidget* up = host.arrow(Arrow::Up);
    QWidget* down = host.arrow(Arrow::Down);
    QCOMPARE(up, host.upDown->upButton());
    QCOMPARE(down, host.upDown->downButton());
    // Up above down, together covering the whole control.
    QCOMPARE(up->geometry().top(), 0);
    QCOMPARE(up->geometry().bottom() + 1, down->geometry().top());
    QCOMPARE(down->geometry().bottom(), size.height() - 1);
    QCOMPARE(up->width(), size.width());
    QCOMPARE(down->width(), size.width());

    // Each button shows a solid arrow in the button-text colour inside its
    // two-pixel bevel: its rows widen towards the bottom for up and towards
    // the top for down.
    const QColor ink = up->palette().color(QPalette::Active, QPalette::ButtonText);
    auto rowWidths = [&](QWidget* button) {
        const QImage image = button->grab().toImage();
        QList<int> widths;
        for (int y = 2; y < image.height() - 2; ++y) {
            int n = 0;
            for (int x = 2; x < image.width() - 2; ++x)
                n += image.pixelColor(x, y) == ink;
            if (n > 0)
                widths.append(n);
        }
        return widths;
    };
    const QList<int> upRows = rowWidths(up);
    const QList<int> downRows = rowWidths(down);
    QVERIFY2(upRows.size() >= 3, "the arrow needs at least three rows to be recognisable");
    QCOMPARE(upRows.first(), 1);
    for (int i = 1; i < upRows.size(); ++i)
        QCOMPARE(upRows[i], upRows[i - 1] + 2);
    QList<int> mirrored(downRows.rbegin(), downRows.rend());
    QCOMPARE(mirrored, upRows);
}

VELTRANE_GUITEST_MAIN(TestUpDown)
#include "tst_updown.moc"
