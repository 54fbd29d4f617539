#pragma once

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

#include "calc/inputs.h"
#include "report/document.h"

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
    virtual void setSetup(const calc::StoredInputs& setup) = 0;

    // The view's own choices, under the group the window opens for it.
    virtual void saveState(QSettings& settings) const = 0;
    virtual void restoreState(QSettings& settings) = 0;

    // What the view shows as its command's document, byte for byte what
    // veltrane-calc prints for this setup and these choices; nullptr while
    // there is none (a refused request, lists that cannot be read).
    virtual const report::Document* document() const = 0;

signals:
    // Asks the main window to change inputs, one change after the other,
    // each recalculated as a click would be.
    void applyRequested(const std::vector<ui::workbench::InputChange>& changes);
};

} // namespace ui::workbench
