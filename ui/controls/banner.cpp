#include "banner.h"

namespace ui {

void Banner::setImage(const QImage& image)
{
    PictureBox::setImage(image);
    resize(image.size());
}

} // namespace ui
