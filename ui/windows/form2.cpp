#include "form2.h"

#include "form1.h"
#include "ui/controls/picturebox.h"
#include "ui/pictures/pictures.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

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

QFont tahoma(int pixels, bool bold = false, bool underline = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(false);
    return l;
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
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About"));
    setWindowModality(Qt::ApplicationModal);
    setFont(tahoma(11));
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

    Label1 = label(client, "Label1", QStringLiteral("Veltrane v1.1"), tahoma(16, true));
    Label1->setGeometry(144, 8, 192, 25);

    Label2 = label(client, "Label2", QStringLiteral(VELTRANE_AUTHOR_NAME), tahoma(12, false, true));
    Label2->setGeometry(222, 35, 121, 14);
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label2->setPalette(red);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QStringLiteral("Send e-mail"));

    Label3 = label(client, "Label3", QStringLiteral("Code by"), tahoma(11));
    Label3->move(176, 35);
    Label3->adjustSize();

    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3), client})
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
        if (const QScreen* screen = (Form1 ? Form1->screen() : QGuiApplication::primaryScreen()))
            desktop = screen->virtualGeometry();
        const QRect owner = Form1 ? Form1->frameGeometry() : QRect(desktop.topLeft(), QSize(0, 0));
        move(ui::aboutWindowPosition(owner, size(), desktop));
        placed_ = true;
    }
    return exec();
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

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
            if (watched == Image1)
                Image1Click();
            else if (watched == Label1)
                Label1Click();
            else if (watched == Label2)
                Label2Click();
            else if (watched == Label3)
                Label3Click();
            else
                FormClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FormClick();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // No keyboard commands of its own: not even Escape.
    event->accept();
}
