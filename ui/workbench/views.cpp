#include "views.h"

#include "gearview.h"
#include "shiftview.h"
#include "solverview.h"
#include "wearview.h"

namespace ui::workbench {

std::vector<ViewTab> makeViews(QWidget* parent)
{
    std::vector<ViewTab> tabs;
    tabs.push_back({QStringLiteral("&Gear table"), new GearTableView(parent)});
    // Access keys are the window's: a tab's letter is taken by no control
    // of any view.
    tabs.push_back({QStringLiteral("&Shift"), new ShiftView(parent)});
    tabs.push_back({QStringLiteral("T&yre wear"), new WearView(parent)});
    tabs.push_back({QStringLiteral("&Pulley solver"), new SolverView(parent)});
    return tabs;
}

} // namespace ui::workbench
