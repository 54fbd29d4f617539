/*
 * Keeps what the main window passes in and refreshes the view once a setup exists.
 */
#include "view.h"

namespace ui::workbench {

void View::setSetup(const calc::StoredInputs& setup)
{
    setup_ = setup;
    refresh();
}

void View::setLoaded(const std::optional<::garage::LoadedSetup>& loaded)
{
    loaded_ = loaded;
    if (setup_)
        refresh();
}

} // namespace ui::workbench
