#include "toothcountbox.h"

#include <QEvent>

namespace ui {

ToothCountBox::ToothCountBox(QWidget* parent) : QLineEdit(parent)
{
    setFrame(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFocusPolicy(Qt::StrongFocus);
    applyBackground();
}

void ToothCountBox::setText(const QString& text)
{
    const bool untouched = text == QLineEdit::text() && !hasSelectedText() && cursorPosition() == text.size()
        && !isUndoAvailable() && !isRedoAvailable() && !isModified();
    if (!untouched)
        QLineEdit::setText(text);
}

void ToothCountBox::applyBackground()
{
    // The box is drawn on the 3-D light colour instead of the text-box white;
    // it follows the palette the box inherits.
    applyingBackground_ = true;
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, p.color(group, QPalette::Midlight));
    setPalette(p);
    applyingBackground_ = false;
}

void ToothCountBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && !applyingBackground_)
        applyBackground();
    QLineEdit::changeEvent(event);
}

} // namespace ui
