#include "enginechoice.h"

namespace ui::workbench {

void EngineChoice::set(std::optional<engine::Engine> engine, const QString& why)
{
    if (engine == engine_ && why == why_)
        return;
    engine_ = std::move(engine);
    why_ = engine_ ? QString() : why;
    emit changed();
}

} // namespace ui::workbench
