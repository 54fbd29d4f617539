#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "calc/inputs.h"
#include "report/document.h"
#include "viewparts.h"

class QSettings;

namespace ui::workbench {

// One input of the main window set to a stored value (teeth, tyre tenths,
// rpm or percent), as a click on its control would set it.
using InputChange = std::pair<calc::Input, std::int32_t>;

// One tab of the workbench window: a live view of the main window's setup.
class View : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the setup at once (before the next frame); called on every
    // recalculation of the main window.
    virtual void setSetup(const calc::StoredInputs& setup);
    // The setup last loaded from the garage, which charts and documents name.
    void setLoaded(const std::optional<::garage::LoadedSetup>& loaded);

    // The view's own choices, under the group the window opens for it.
    virtual void saveState(QSettings& settings) const = 0;
    virtual void restoreState(QSettings& settings) = 0;

    // What the view shows as its command's document, byte for byte what
    // veltrane-calc prints for this setup and these choices; nullptr while
    // there is none (a refused request, lists that cannot be read).
    const report::Document* document() const { return document_ ? &*document_ : nullptr; }

protected:
    // Shows the setup's answer to the view's choices: the document and what
    // the view draws of it.
    virtual void refresh() = 0;

    // How the charts and documents name the shown setup.
    std::string shownName() const { return setupName(*setup_, loaded_); }

    std::optional<calc::StoredInputs> setup_; // none until the main window's first
    std::optional<::garage::LoadedSetup> loaded_;
    std::optional<report::Document> document_;

signals:
    // Asks the main window to change inputs, one change after the other,
    // each recalculated as a click would be.
    void applyRequested(const std::vector<ui::workbench::InputChange>& changes);
};

} // namespace ui::workbench
