#include "picturebox.h"

#include <QPainter>

namespace ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setImage(const QImage& image)
{
    image_ = image;
    updateGeometry();
    update();
    imageChanged();
}

QSize PictureBox::sizeHint() const
{
    return image_.isNull() ? QSize(0, 0) : image_.size();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    // Pixel for pixel: a picture with a device pixel ratio other than 1
    // would otherwise be drawn at another size. Source-over: transparent
    // pixels leave the background as it is.
    p.drawImage(QRect(QPoint(0, 0), image_.size()), image_);
}

} // namespace ui
