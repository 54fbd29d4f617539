#pragma once

#include "picturebox.h"

namespace ui {

// A still logo picture at its natural size from the top-left corner. Its
// transparent pixels are not drawn, so the window background shows there.
// Unlike a plain picture the banner takes the size of its picture; it has
// no timer and takes no focus.
class Banner : public PictureBox {
    Q_OBJECT
public:
    using PictureBox::PictureBox;

protected:
    void imageChanged() override;
};

} // namespace ui
