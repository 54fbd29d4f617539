#include "form2.h"

#include "fonts.h"
#include "form1.h"

#include "buildinfo.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/textplacement.h"
#include "ui/pictures/pictures.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define VELTRANE_HAVE_XCB 1
#endif

#ifndef VELTRANE_AUTHOR_NAME
#define VELTRANE_AUTHOR_NAME "Veltrane Team"
#endif
#ifndef VELTRANE_AUTHOR_EMAIL
#define VELTRANE_AUTHOR_EMAIL "team@veltrane.example"
#endif

TForm2* Form2 = nullptr;

namespace {
constexpr int kBorder = 3;
constexpr int kClientWidth = 344;
constexpr int kClientHeight = 248;

// The author's name: the window font at 12 pixels, underlined like a link.
QFont linkFont()
{
    QFont font = ui::windowFont(ui::FontKey::W);
    font.setPixelSize(12);
    font.setUnderline(true);
    return font;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font)
{
    // Named before it has a text: a screen reader may ask about it as soon
    // as the text is set, and knows the mail link by its name.
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setText(text);
    l->setFont(font);
    ui::placeOnLayoutBaseline(l);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(false);
    return l;
}
// The window to a screen reader: a dialog that offers to close, as a click
// anywhere does. It takes no keys, so without this a reader's user could
// not leave it.
class AboutAccessible final : public QAccessibleWidget {
public:
    explicit AboutAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Dialog)
    {
    }
    static QString closeAction() { return QStringLiteral("Close"); }
    QStringList actionNames() const override { return {closeAction()}; }
    void doAction(const QString& name) override
    {
        if (name == closeAction())
            static_cast<TForm2*>(widget())->FormClick();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The author's name: a link whose one action sends the mail, as a click
// on it does, and leaves the focus where it is.
class MailLinkAccessible final : public QAccessibleWidget {
public:
    explicit MailLinkAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Link)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            if (auto* about = qobject_cast<TForm2*>(widget()->window()))
                about->Label2Click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* aboutAccessible(const QString& className, QObject* object)
{
    auto* about = qobject_cast<TForm2*>(object);
    if (about && className == QLatin1String(TForm2::staticMetaObject.className()))
        return new AboutAccessible(about);
    auto* label = qobject_cast<QLabel*>(object);
    if (label && className == QLatin1String("QLabel") && label->objectName() == QLatin1String("Label2")
        && qobject_cast<TForm2*>(label->window()))
        return new MailLinkAccessible(label);
    return nullptr;
}

} // namespace

namespace ui {
QPoint aboutWindowPosition(const QRect& ownerFrame, const QSize& outerSize, const QRect& desktop)
{
    // Integer division truncates toward zero, also for an owner narrower than the window.
    int left = ownerFrame.left() + (ownerFrame.width() - outerSize.width()) / 2;
    int top = ownerFrame.top() + (ownerFrame.height() - outerSize.height()) / 2;
    left = std::max(left, desktop.left());
    top = std::max(top, desktop.top());
    return {left, top};
}
} // namespace ui

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    Form2 = this;
    // Before any control exists: Qt keeps the first interface it makes.
    static const bool accessible = [] {
        QAccessible::installFactory(aboutAccessible);
        return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About"));
    setWindowModality(Qt::ApplicationModal);
    setFont(ui::windowFont(ui::FontKey::W));
    setFixedSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder);
    // The border is the window's own colour showing around the client area.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Shadow));
    setPalette(p);
    setAutoFillBackground(true);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setGeometry(kBorder, kBorder, kClientWidth, kClientHeight);

    // Later controls are drawn over earlier ones.
    Image1 = new ui::PictureBox(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 353, 249);
    Image1->setImage(ui::aboutPicture());
    Image1->setAccessibleName(QStringLiteral("Chassis"));

    Label1 = label(client, "Label1", QStringLiteral("Veltrane v") + QLatin1String(buildinfo::kShortVersion), ui::windowFont(ui::FontKey::B));
    Label1->setGeometry(144, 8, 192, 25);

    Label2 = label(client, "Label2", QStringLiteral(VELTRANE_AUTHOR_NAME), linkFont());
    Label2->setGeometry(222, 35, 121, 14);
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label2->setPalette(red);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QStringLiteral("Send e-mail"));

    Label3 = label(client, "Label3", QStringLiteral("Code by"), ui::windowFont(ui::FontKey::W));
    Label3->move(176, 35);
    Label3->adjustSize();

    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3)})
        w->installEventFilter(this);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

QString TForm2::mailLink()
{
    return QStringLiteral("mailto:" VELTRANE_AUTHOR_EMAIL "?subject=Ostravel");
}

int TForm2::ShowModal()
{
    if (!placed_) {
        QRect desktop;
        if (const QScreen* screen = (Form1 ? Form1->screen() : QApplication::primaryScreen()))
            desktop = screen->virtualGeometry();
        const QRect owner = Form1 ? Form1->frameGeometry() : QRect(desktop.topLeft(), QSize(0, 0));
        move(ui::aboutWindowPosition(owner, size(), desktop));
        placed_ = true;
    }
    // The window that was active before gets the keyboard back afterwards;
    // this window has no owner, so nothing else would hand it back.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    // A showing that ended minimised starts afresh: the window manager may
    // still hold the old native window as minimised.
    if (minimised_) {
        minimised_ = false;
        setWindowState(windowState() & ~Qt::WindowMinimized);
        destroy();
    }
    const int result = exec();
    if (previous && previous != this && previous->isVisible())
        previous->activateWindow();
    return result;
}

void TForm2::Close()
{
    done(mrCancel);
}

void TForm2::reject()
{
    // A close request from the system takes the same path as a click.
    Close();
}

void TForm2::FormClick() { Close(); }
void TForm2::Image1Click() { Close(); }
void TForm2::Label1Click() { Close(); }
void TForm2::Label3Click() { Close(); }

void TForm2::Label2Click()
{
    // Whatever the desktop makes of the link is its own affair.
    QDesktopServices::openUrl(QUrl(mailLink()));
}

bool TForm2::isControl(const QObject* object) const
{
    return object == Image1 || object == Label1 || object == Label2 || object == Label3;
}

void TForm2::controlClicked(const QObject* control)
{
    if (control == Image1)
        Image1Click();
    else if (control == Label1)
        Label1Click();
    else if (control == Label2)
        Label2Click();
    else if (control == Label3)
        Label3Click();
    else
        FormClick();
}

// A click is the left button going down and coming up on the same control,
// the pointer still over it; dragging off a control and letting go there
// clicks nothing. A double click adds no second click.
bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (!isControl(watched))
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // Consumed here so that nothing reaches the window underneath as a
        // click of its own.
        trackClick(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TForm2::trackClick(QWidget* target, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = target;
        break;
    case QEvent::MouseButtonRelease: {
        const bool click = pressed_ == target && target->rect().contains(event->position().toPoint());
        pressed_ = nullptr;
        if (click)
            controlClicked(target);
        break;
    }
    default:
        pressed_ = nullptr;
        break;
    }
}

void TForm2::mousePressEvent(QMouseEvent* event)
{
    trackClick(this, event);
}

void TForm2::mouseDoubleClickEvent(QMouseEvent* event)
{
    trackClick(this, event);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    trackClick(this, event);
}

void TForm2::showEvent(QShowEvent* event)
{
    askWindowManagerForCloseOnly();
    QDialog::showEvent(event);
}

void TForm2::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimised (a window manager's menu, a tool, a request from another
    // client) it would leave the main window blocked with nothing to click:
    // it closes instead, as a click would.
    if (event->type() == QEvent::WindowStateChange && isVisible() && (windowState() & Qt::WindowMinimized)) {
        minimised_ = true;
        QMetaObject::invokeMethod(this, &TForm2::Close, Qt::QueuedConnection);
    }
}

// The window can neither be moved nor resized nor minimised, only closed:
// its Motif hints ask the window manager for no frame (as before) and for
// the close function alone, and its type is one that managers do not
// minimise. Qt sets both when it makes the native window; they are replaced
// before each mapping.
void TForm2::askWindowManagerForCloseOnly()
{
#ifdef VELTRANE_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return a;
    };
    constexpr std::uint32_t kFunctionsAndDecorations = (1u << 0) | (1u << 1);
    constexpr std::uint32_t kFunctionClose = 1u << 5;
    const std::uint32_t hints[5] = {kFunctionsAndDecorations, kFunctionClose, 0, 0, 0};
    const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
    const auto window = static_cast<xcb_window_t>(winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, hints);
    // A dialog may still be minimised or made full-screen by managers that
    // offer those on every dialog; a utility window may not. Managers that
    // know no utility window read the dialog type that follows.
    const xcb_atom_t types[] = {atom("_NET_WM_WINDOW_TYPE_UTILITY"), atom("_NET_WM_WINDOW_TYPE_DIALOG")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
    xcb_flush(c);
#endif
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // No keyboard commands of its own: not even Escape.
    event->accept();
}
