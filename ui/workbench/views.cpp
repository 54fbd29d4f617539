#include "views.h"

#include "gearview.h"
#include "solverview.h"

namespace ui::workbench {

std::vector<ViewTab> makeViews(QWidget* parent)
{
    std::vector<ViewTab> tabs;
    tabs.push_back({QStringLiteral("&Gear table"), new GearTableView(parent)});
    // "&Shift" (ShiftView, shiftview.h) and "T&yre wear" (WearView,
    // wearview.h) take their places here, between the gear table and the
    // solver. Access keys are the window's: a tab's letter is taken by no
    // control of any view.
    tabs.push_back({QStringLiteral("&Pulley solver"), new SolverView(parent)});
    return tabs;
}

} // namespace ui::workbench
