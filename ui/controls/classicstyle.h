#pragma once

#include <QProxyStyle>

namespace ui {

// The classic look the windows are laid out for: Qt's Windows style, with
// a standard icon made when it is first drawn rather than when it is asked
// for. A menu bar asks for its overflow button's icon as it is made, and
// reading that picture loads Qt's image plugins; the button shows only when
// the bar is too narrow for its menus, which the main window's never is.
// Group box frames are filled rather than stroked: the same pixels, at a
// fraction of the cost (shades.h).
class ClassicStyle final : public QProxyStyle {
public:
    ClassicStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace ui
