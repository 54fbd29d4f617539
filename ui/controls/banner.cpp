#include "banner.h"

#include <QPainter>

namespace ui {

Banner::Banner(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Banner::setImage(const QImage& image)
{
    image_ = image;
    resize(image_.size());
    updateGeometry();
    update();
}

QSize Banner::sizeHint() const
{
    return image_.size();
}

void Banner::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    // Source-over: transparent pixels leave the background as it is.
    p.drawImage(QRect(QPoint(0, 0), image_.size()), image_);
}

} // namespace ui
