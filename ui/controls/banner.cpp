/*
 * Fits the widget's size to its picture when the picture changes.
 */
#include "banner.h"

namespace ui {

void Banner::imageChanged()
{
    resize(image().size());
}

} // namespace ui
