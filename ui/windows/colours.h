#pragma once

#include <QPalette>

namespace ui {

// The desktop's palette with its 3-D shades set as the classic look draws
// them, from the button face down: 3-D light just below the face (about
// #e3e3e3 against #f0f0f0), button shadow a third darker, 3-D dark shadow
// darker still, button highlight white. The face and every other role stay
// as the desktop has them.
QPalette classicShades(QPalette palette);

} // namespace ui
