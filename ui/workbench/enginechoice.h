#pragma once

#include <QObject>

#include <optional>
#include <string>

#include "engine/engine.h"

namespace ui::workbench {

// The engine the Engine tab shows, as the other views use it: the table as
// it now stands when the engine library takes it, none while it is refused
// or nothing was chosen. One per workbench, shared by its views.
class EngineChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const engine::Engine* engine() const { return engine_ ? &*engine_ : nullptr; }
    // Why there is no engine to use; empty while there is one.
    const QString& why() const { return why_; }

    // Where the table came from, in the words of the shift command's JSON
    // request: "example", "garage", "file" (with its path) or "typed".
    const std::string& from() const { return from_; }
    const std::string& file() const { return file_; }

    // A table that stands (or none, with the reason): the views refresh once.
    void set(std::optional<engine::Engine> engine, const QString& why = {}, std::string from = "typed",
             std::string file = {});

signals:
    void changed();

private:
    std::optional<engine::Engine> engine_;
    QString why_;
    std::string from_ = "typed", file_;
};

} // namespace ui::workbench
