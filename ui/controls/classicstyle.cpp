#include "classicstyle.h"

#include "shades.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <optional>

namespace ui {

namespace {

// An icon the style makes at its first use. The option it was asked with
// is kept (its layout direction picks the picture); the widget is not, as
// the style does not use it for these icons.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption& option)
        : style_(const_cast<QStyle*>(style)), which_(which), option_(option)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    QIcon& icon()
    {
        if (!icon_)
            icon_ = style_ ? style_->standardIcon(which_, &option_) : QIcon();
        return *icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QStyleOption option_;
    std::optional<QIcon> icon_;
};

} // namespace

ClassicStyle::ClassicStyle() : QProxyStyle(QStringLiteral("Windows")) {}

QIcon ClassicStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    QStyleOption kept;
    if (option != nullptr)
        kept = *option;
    else
        kept.direction = QGuiApplication::layoutDirection();
    return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon, kept));
}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    // The frame of a group box that is not flat, as the Windows style draws
    // it: etched, one line and no middle line.
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_FrameGroupBox && frame != nullptr && painter != nullptr
        && !(frame->features & QStyleOptionFrame::Flat) && frame->lineWidth == 1 && frame->midLineWidth == 0) {
        drawShadeRect(*painter, frame->rect, frame->palette, true);
        return;
    }
    // A frame (line edits, lists, panels) as the Windows style draws it: a
    // raised one as a button, a sunken one as a panel whose inner light edge
    // takes the window colour.
    if (element == PE_Frame && frame != nullptr && painter != nullptr) {
        if (frame->state & State_Raised) {
            drawWinButton(*painter, frame->rect, frame->palette, frame->state & State_Sunken, nullptr);
        } else if (frame->state & State_Sunken) {
            QPalette palette = frame->palette;
            palette.setColor(QPalette::Midlight, frame->palette.window().color());
            drawWinPanel(*painter, frame->rect, palette, true, nullptr);
        } else {
            drawWinPanel(*painter, frame->rect, frame->palette, false, nullptr);
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace ui
