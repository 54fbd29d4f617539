/*
 * Replaces the engine, its origin and its reason together and then signals once, so a listener
 * reads them in step.
 */
#include "enginechoice.h"

namespace ui::workbench {

void EngineChoice::set(std::optional<engine::Engine> engine, const QString& why, std::string from, std::string file)
{
    if (engine == engine_ && why == why_ && from == from_ && file == file_)
        return;
    engine_ = std::move(engine);
    from_ = std::move(from);
    file_ = std::move(file);
    // A reason passed with an engine is dropped, so why() is empty whenever engine() is not null.
    why_ = engine_ ? QString() : why;
    emit changed();
}

} // namespace ui::workbench
