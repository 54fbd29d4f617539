#include "views.h"

#include "enginechoice.h"
#include "enginegarage.h"
#include "engineview.h"
#include "gearview.h"
#include "runview.h"
#include "shiftview.h"
#include "solverview.h"
#include "wearview.h"

namespace ui::workbench {

std::vector<ViewTab> makeViews(QWidget* parent, EngineGarage* garage)
{
    // The engine the Engine tab shows is the one the Shift tab uses.
    auto* engines = new EngineChoice(parent);
    auto* shift = new ShiftView(parent);
    shift->setEngineChoice(engines);
    std::vector<ViewTab> tabs;
    tabs.push_back({QStringLiteral("&Gear table"), new GearTableView(parent)});
    // Access keys are the window's: a tab's letter is taken by no control
    // of any view.
    tabs.push_back({QStringLiteral("&Shift"), shift});
    tabs.push_back({QStringLiteral("T&yre wear"), new WearView(parent)});
    tabs.push_back({QStringLiteral("&Pulley solver"), new SolverView(parent)});
    tabs.push_back({QStringLiteral("Eng&ine"), new EngineView(engines, garage, parent)});
    // The run takes the Engine tab's engine too.
    tabs.push_back({QStringLiteral("Ru&n"), new RunView(engines, parent)});
    return tabs;
}

} // namespace ui::workbench
