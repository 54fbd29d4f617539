/*
 * Shows a figure as text and keeps its full form in the tooltip and the description, setting each
 * only when it differs.
 */
#include "figurelabel.h"

#include <QAccessible>

namespace ui {

FigureLabel::FigureLabel(const QString& name, QWidget* parent) : QLabel(parent)
{
    setAccessibleName(name);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void FigureLabel::setFigure(const QString& shown, const QString& full)
{
    const QString before = text();
    if (before != shown) {
        setText(shown);
        // Needs the old text as well, hence the copy taken before setText.
        QAccessibleTextUpdateEvent event(this, 0, before, shown);
        QAccessible::updateAccessibility(&event);
    }
    if (toolTip() != full)
        setToolTip(full);
    if (accessibleDescription() != full)
        setAccessibleDescription(full);
}

} // namespace ui
