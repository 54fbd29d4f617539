/*
 * Keeps a copy of the setup, then has the view redraw.
 */
#include "view.h"

namespace ui::workbench {

void View::setSetup(const calc::StoredInputs& setup)
{
    setup_ = setup;
    refresh();
}

} // namespace ui::workbench
