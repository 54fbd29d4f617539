// The windows as a window manager sees them: the program runs on an X
// display with a real window manager (on-xvfb.sh starts both), and the test
// reads what its windows tell the desktop through X properties.
#include "../window/windowfixture.h"

#include "guitest.h"
#include "xdesktop.h"

#include "garage/setup.h"
#include "garage/store.h"
#include "ui/garage/comparewindow.h"
#include "ui/garage/garagewindow.h"
#include "ui/windows/errorbox.h"
#include "ui/windows/form2.h"
#include "ui/workbench/workbenchwindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <optional>

#include <xcb/xcb.h>

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, ...
constexpr std::uint32_t kMotifFunctions = 1u << 0;
constexpr std::uint32_t kMotifDecorations = 1u << 1;
constexpr std::uint32_t kFunctionAll = 1u << 0;
constexpr std::uint32_t kFunctionMinimize = 1u << 3;
constexpr std::uint32_t kFunctionMaximize = 1u << 4;
constexpr std::uint32_t kDecorAll = 1u << 0;
constexpr std::uint32_t kDecorMinimize = 1u << 5;
constexpr std::uint32_t kDecorMaximize = 1u << 6;

struct Offered {
    bool minimise = false;
    bool maximise = false;
};

// What the window asks for in its Motif hints, and what the window manager
// actually offers (its allowed actions).
struct FrameSeen {
    Offered asked;
    Offered allowed;
    QStringList actions;
};

FrameSeen frameOf(xdesktop::Client& x, xdesktop::Window w)
{
    FrameSeen seen;
    const std::vector<std::uint32_t> hints = x.cardinals(w, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
    if (hints.size() >= 3) {
        const bool functions = hints[0] & kMotifFunctions;
        const bool decorations = hints[0] & kMotifDecorations;
        const bool allFunctions = !functions || (hints[1] & kFunctionAll);
        const bool allDecorations = !decorations || (hints[2] & kDecorAll);
        // The "all" bit turns the meaning of the other bits round.
        seen.asked.minimise = (allFunctions != bool(hints[1] & kFunctionMinimize))
            || (allDecorations != bool(hints[2] & kDecorMinimize));
        seen.asked.maximise = (allFunctions != bool(hints[1] & kFunctionMaximize))
            || (allDecorations != bool(hints[2] & kDecorMaximize));
    } else {
        seen.asked = {true, true}; // no hints: everything
    }
    seen.actions = x.atomNames(w, "_NET_WM_ALLOWED_ACTIONS");
    seen.allowed.minimise = seen.actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"));
    seen.allowed.maximise = seen.actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))
        || seen.actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"));
    return seen;
}

// The keys of a desktop file's [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.contains(u'=') && !line.startsWith(u'#'))
            keys.insert(line.section(u'=', 0, 0).trimmed(), line.section(u'=', 1).trimmed());
    }
    return keys;
}

// The windows the X server has told this program have the keyboard focus,
// as its FocusIn events reach Qt. Qt also takes a window as focused when its
// own activation request comes back to it, before the server moves the focus.
class FocusEvents : public QAbstractNativeEventFilter {
public:
    FocusEvents() { qApp->installNativeEventFilter(this); }
    ~FocusEvents() override { qApp->removeNativeEventFilter(this); }
    FocusEvents(const FocusEvents&) = delete;
    FocusEvents& operator=(const FocusEvents&) = delete;

    bool cameTo(xdesktop::Window w) const { return focused_.contains(w); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_FOCUS_IN) {
            const auto* in = static_cast<const xcb_focus_in_event_t*>(message);
            // Pointer: only the pointer is over it, the focus is elsewhere.
            if (in->detail != XCB_NOTIFY_DETAIL_POINTER)
                focused_.insert(in->event);
        }
        return false;
    }

private:
    QSet<xdesktop::Window> focused_;
};

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // What the workbench remembers goes to a throw-away folder.
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        app::prepareApplication();
        x_ = std::make_unique<xdesktop::Client>(qEnvironmentVariable("DISPLAY"));
        QVERIFY(x_->isConnected());
        // A window manager runs: it says so on the root window.
        QVERIFY(!x_->cardinals(0, "_NET_SUPPORTING_WM_CHECK", "WINDOW").empty());
    }
    void init()
    {
        session_.emplace();
        QVERIFY2(session_->isUp(), qPrintable(session_->problem()));
    }
    void cleanup() { session_.reset(); }

    // The title bar reads the window's caption alone, in the legacy and the
    // UTF-8 property both; the application keeps its name for the desktop.
    void titleAsTheWindowManagerReadsIt()
    {
        const xdesktop::Window w = session_->form().winId();
        QCOMPARE(x_->textProperty(w, "_NET_WM_NAME", "UTF8_STRING"), QStringLiteral("Veltrane v1.1"));
        QCOMPARE(x_->textProperty(w, "WM_NAME", "STRING"), QStringLiteral("Veltrane v1.1"));
    }

    // A task bar finds the launcher of a window on X by the class in its
    // WM_CLASS, which must be the desktop file's StartupWMClass; the desktop
    // file name the program gives is the installed file's.
    void taskBarMatchesTheWindowToItsLauncher()
    {
        const QMap<QString, QString> entry = desktopEntry(QStringLiteral(VELTRANE_DESKTOP_FILE));
        QVERIFY2(!entry.isEmpty(), VELTRANE_DESKTOP_FILE);
        const QString wmClass = x_->textProperty(session_->form().winId(), "WM_CLASS", "STRING");
        // Instance and class, each ended by a NUL.
        const QStringList parts = wmClass.split(QChar(u'\0'));
        QCOMPARE(parts.size(), 3);
        QVERIFY(parts[2].isEmpty());
        QVERIFY(!parts[0].isEmpty());
        QCOMPARE(parts[1], entry.value(QStringLiteral("StartupWMClass")));
        QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"),
                 QFileInfo(QStringLiteral(VELTRANE_DESKTOP_FILE)).fileName());
        QCOMPARE(entry.value(QStringLiteral("Icon")), QGuiApplication::desktopFileName());
    }

    // The main window: minimise, no maximise. The error box: neither, as a
    // message box; captioned with the application's name.
    void buttonsTheFramesOffer()
    {
        const xdesktop::Window main = session_->form().winId();
        QVERIFY(xdesktop::waitFor([&] { return !frameOf(*x_, main).actions.isEmpty(); }));
        const FrameSeen mainSeen = frameOf(*x_, main);
        QVERIFY2(mainSeen.asked.minimise && mainSeen.allowed.minimise, qPrintable(mainSeen.actions.join(' ')));
        QVERIFY2(!mainSeen.asked.maximise && !mainSeen.allowed.maximise, qPrintable(mainSeen.actions.join(' ')));

        // Raised from a handler with no window given, as the application
        // object reports a failure that escaped one.
        FrameSeen boxSeen;
        QString boxTitle;
        std::vector<std::uint32_t> transientFor;
        QStringList type, state;
        session_->watchdog().expectMessageBox([&](QMessageBox* box) {
            const xdesktop::Window w = box->winId();
            xdesktop::waitFor([&] { return !frameOf(*x_, w).actions.isEmpty(); });
            boxSeen = frameOf(*x_, w);
            boxTitle = x_->textProperty(w, "_NET_WM_NAME", "UTF8_STRING");
            transientFor = x_->cardinals(w, "WM_TRANSIENT_FOR", "WINDOW");
            type = x_->atomNames(w, "_NET_WM_WINDOW_TYPE");
            state = x_->atomNames(w, "_NET_WM_STATE");
        });
        ui::showErrorBox(QStringLiteral("Cannot create file \"x\". Permission denied"));
        QCOMPARE(session_->watchdog().pendingExpectations(), 0);
        QCOMPARE(boxTitle, QStringLiteral("Veltrane"));
        QVERIFY2(!boxSeen.actions.isEmpty(), "the window manager never managed the box");
        // What the box asks of any window manager: a modal dialog of the main
        // window, with no minimise and no maximise.
        QVERIFY2(!boxSeen.asked.minimise && !boxSeen.asked.maximise, qPrintable(boxSeen.actions.join(' ')));
        QCOMPARE(transientFor, std::vector<std::uint32_t>({std::uint32_t(main)}));
        QCOMPARE(type.value(0), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_MODAL")), qPrintable(state.join(' ')));
        // What this window manager grants. It offers minimise on every
        // dialog, whatever the dialog asks, so only maximise is checked here.
        QVERIFY2(!boxSeen.allowed.maximise, qPrintable(boxSeen.actions.join(' ')));
        QVERIFY(boxSeen.actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));
    }

    // The About window asks for the close function alone: the manager
    // offers no move, resize, maximise or full screen; a close request from
    // it (Alt+F4) or a minimise request (a task bar, xdotool) ends the
    // showing as a click does, so the main window is never left blocked.
    void aboutWindowOnlyCloses_data()
    {
        QTest::addColumn<bool>("iconify");
        QTest::newRow("close request") << false;
        QTest::newRow("minimise request") << true;
    }
    void aboutWindowOnlyCloses()
    {
        QFETCH(bool, iconify);
        TForm1& main = session_->form();
        const FocusEvents focus;
        QStringList actions;
        std::vector<std::uint32_t> hints;
        QPoint before, after;
        session_->watchdog().expectModal([&](QWidget* about) {
            const xdesktop::Window w = about->winId();
            QVERIFY(QTest::qWaitForWindowExposed(about));
            QVERIFY(xdesktop::waitFor([&] { return !x_->atomNames(w, "_NET_WM_ALLOWED_ACTIONS").isEmpty(); }));
            // Shown, it is handed the focus: the manager restores a minimised
            // window it activates, and Qt asks it to activate the modal
            // window again for each focus event of the blocked main window.
            // Once the X server's FocusIn for this window has reached Qt, the
            // main window's events are behind it and their requests with the
            // manager, ahead of the one sent here.
            QVERIFY(xdesktop::waitFor([&] { return focus.cameTo(w); }));
            actions = x_->atomNames(w, "_NET_WM_ALLOWED_ACTIONS");
            hints = x_->cardinals(w, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
            before = about->frameGeometry().topLeft();
            if (iconify)
                x_->requestIconify(w);
            else
                x_->requestClose(w);
            // The showing ends by itself; the watchdog would end it otherwise.
            xdesktop::waitFor([&] { return !about->isVisible(); }, 10000);
            after = about->frameGeometry().topLeft();
        });
        QCOMPARE(main.aboutWindow().ShowModal(), int(TForm2::mrCancel));
        QCOMPARE(session_->watchdog().pendingExpectations(), 0);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(main.isEnabled());
        // Functions and decorations given; functions: close alone; no frame.
        QCOMPARE(hints.size() >= 3 ? std::vector<std::uint32_t>(hints.begin(), hints.begin() + 3) : hints,
                 std::vector<std::uint32_t>({3u, 1u << 5, 0u}));
        QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(' ')));
        for (const char* refused : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                    "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"})
            QVERIFY2(!actions.contains(QLatin1String(refused)), qPrintable(actions.join(' ')));
        QCOMPARE(after, before);
        // Shown again, it is shown as before: not minimised, where it was.
        session_->watchdog().expectModal([&](QWidget* about) {
            QVERIFY(QTest::qWaitForWindowExposed(about));
            QVERIFY(!(about->windowState() & Qt::WindowMinimized));
            QCOMPARE(about->frameGeometry().topLeft(), before);
            static_cast<TForm2*>(about)->FormClick();
        });
        QCOMPARE(main.aboutWindow().ShowModal(), int(TForm2::mrCancel));
    }

    // The window manager's own keys and drags, as a user gives them: Alt+drag
    // does not move the About window (the same drag moves the main window,
    // which also shows that the manager has taken the input), Alt+F4 closes
    // it as a click does.
    void aboutWindowUnderTheManagersKeys()
    {
        constexpr std::uint32_t kAlt = 0xffe9, kF4 = 0xffc1;
        TForm1& main = session_->form();
        QPoint before, after, mainBefore;
        bool mainMoved = false, closed = false;
        session_->watchdog().expectModal([&](QWidget* about) {
            QVERIFY(QTest::qWaitForWindowExposed(about));
            QVERIFY(xdesktop::waitFor([&] { return about->isActiveWindow(); }));
            before = about->frameGeometry().topLeft();
            mainBefore = main.frameGeometry().topLeft();
            const QPoint centre = about->frameGeometry().center();
            const auto mainMovedBy = [&](QPoint by) {
                return xdesktop::waitFor([&] { return main.frameGeometry().topLeft() == mainBefore + by; });
            };
            // The manager takes input in order: once the main window has
            // moved, the drag on the About window before it has been handled.
            // A point of the main window's frame that the About window does not cover.
            const QPoint onMain = main.geometry().topLeft() + QPoint(20, 60);

            x_->dragWith(kAlt, centre.x(), centre.y(), centre.x() + 120, centre.y() + 90);
            x_->dragWith(kAlt, onMain.x(), onMain.y(), onMain.x() + 40, onMain.y() + 30);
            mainMoved = mainMovedBy({40, 30});
            after = about->frameGeometry().topLeft();
            QVERIFY(about->isVisible());

            // The drag on the main window gave it the manager's focus; Alt+F4
            // goes to the window that has it.
            const xdesktop::Window w = about->winId();
            x_->requestActivate(w);
            QVERIFY(xdesktop::waitFor([&] {
                return x_->cardinals(0, "_NET_ACTIVE_WINDOW", "WINDOW") == std::vector<std::uint32_t>{w};
            }));
            x_->pressKeys({kAlt, kF4});
            closed = xdesktop::waitFor([&] { return !about->isVisible(); });
        });
        QCOMPARE(main.aboutWindow().ShowModal(), int(TForm2::mrCancel));
        QCOMPARE(session_->watchdog().pendingExpectations(), 0);
        QVERIFY2(mainMoved, "the window manager never moved the main window: no proof it took the input");
        QCOMPARE(after, before);
        QVERIFY2(closed, "Alt+F4 did not close the About window");
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Alt+T, W from the keyboard opens the workbench: a normal window of its
    // own that the window manager lets the user resize and maximise, and
    // that ends with the main window.
    void workbenchFromTheKeyboard()
    {
        TForm1& form = session_->form();
        QTRY_VERIFY(form.isActiveWindow());
        QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(form.Tools1->isVisible());
        QTest::keyClick(form.Tools1, Qt::Key_W);
        QVERIFY(form.workbench() != nullptr);
        const QString title = QStringLiteral("Veltrane Workbench");
        QVERIFY(xdesktop::waitFor([&] { return !x_->windowsNamed(title).empty(); }));
        const xdesktop::Window w = form.workbench()->winId();
        QCOMPARE(x_->textProperty(w, "_NET_WM_NAME", "UTF8_STRING"), title);
        QVERIFY(xdesktop::waitFor([&] { return !frameOf(*x_, w).actions.isEmpty(); }));
        const FrameSeen seen = frameOf(*x_, w);
        QVERIFY2(seen.allowed.maximise && seen.allowed.minimise, qPrintable(seen.actions.join(' ')));
        QVERIFY2(seen.actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")), qPrintable(seen.actions.join(' ')));
        // Not a dialog of the main window: no transient owner, a normal type.
        QVERIFY(x_->cardinals(w, "WM_TRANSIENT_FOR", "WINDOW").empty());
        const QStringList type = x_->atomNames(w, "_NET_WM_WINDOW_TYPE");
        QVERIFY2(type.isEmpty() || type.first() == QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL"), qPrintable(type.join(' ')));

        // Closed with the main window, through the window manager's close.
        x_->requestClose(form.winId());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 10000);
        QVERIFY(!form.workbench()->isVisible());
        QVERIFY(xdesktop::waitFor([&] { return x_->windowsNamed(title).empty(); }));
    }

    // The workbench, the garage and its compare window open on the screen,
    // their frames as the window manager draws them: beside the main window
    // when the screen has room for them (the screen of 1280 x 1024 pixels
    // has it at 96 dpi), covering at most part of it when it has not (at
    // 1.5 and 2 times the pixels per point there is no room beside it), and
    // each wholly on the screen. The same suite runs at those scales.
    void windowsOpenBesideTheMainWindow()
    {
        // Nothing remembered from another test, nothing left for the next.
        QTemporaryDir config, data;
        QVERIFY(config.isValid() && data.isValid());
        const QByteArray configWas = qgetenv("XDG_CONFIG_HOME"), dataWas = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CONFIG_HOME", configWas);
            qputenv("XDG_DATA_HOME", dataWas);
        });
        std::int64_t saved = 0;
        {
            garage::Garage store(garage::Garage::defaultPath());
            saved = store.create({.name = "Club final", .inputs = garage::defaultInputs()});
        }

        TForm1& form = session_->form();
        // The manager has framed the main window.
        QVERIFY(xdesktop::waitFor([&] { return form.frameGeometry() != form.geometry(); }));
        const QRect screen = form.screen()->availableGeometry();
        const QRect main = form.frameGeometry();
        QRect results;
        for (const QWidget* box : {form.GroupBox1, form.GroupBox2, form.GroupBox3, form.GroupBox4})
            results |= QRect(box->mapToGlobal(QPoint(0, 0)), box->size());
        // Room for a window beside it: at 1x the manager centres it on a
        // screen of 1280 x 1024, leaving 304 columns either side.
        const bool roomy = screen.width() >= 1280;

        form.Workbench1->trigger();
        form.Garage1->trigger();
        QVERIFY(form.garage() && form.garage()->store());
        form.garage()->openCompare(saved, std::nullopt);
        QVERIFY(form.garage()->compareWindow());
        const std::pair<const char*, QWidget*> windows[] = {{"workbench", form.workbench()},
                                                            {"garage", form.garage()},
                                                            {"compare", form.garage()->compareWindow()}};
        for (const auto& [name, w] : windows) {
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // Framed by the manager, and placed again if its frame was not
            // the one guessed.
            QVERIFY2(xdesktop::waitFor([&] { return w->frameGeometry() != w->geometry(); }), name);
            QVERIFY2(xdesktop::waitFor([&] { return screen.contains(w->frameGeometry()); }),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 off the screen %6x%7")
                                    .arg(QLatin1String(name))
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(w->frameGeometry().width())
                                    .arg(w->frameGeometry().height())
                                    .arg(screen.width())
                                    .arg(screen.height())));
            const QRect frame = w->frameGeometry();
            // Never all of the main window.
            QVERIFY2(!frame.contains(main), name);
            if (roomy) {
                QVERIFY2(!frame.intersects(results), name);
                QVERIFY2(frame.intersected(main).width() * frame.intersected(main).height() * 4 <
                             main.width() * main.height(),
                         name);
            }
        }
    }

private:
    QTemporaryDir config_;
    std::unique_ptr<xdesktop::Client> x_;
    std::optional<wt::Session> session_;
};

VELTRANE_GUITEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
