#include "statusline.h"

#include <QDir>

namespace ui {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void StatusLine::say(const QString& text)
{
    if (text == result_)
        return;
    result_ = text;
    note_.clear();
    showText(text);
}

void StatusLine::note(const QString& text)
{
    note_ = text;
    showText(note_.isEmpty() || result_.isEmpty() ? result_ + note_ : result_ + QLatin1Char('\n') + note_);
}

void StatusLine::noteSaved(const QString& path)
{
    note(path.isEmpty() ? QString() : QStringLiteral("Saved to %1.").arg(QDir::toNativeSeparators(path)));
}

void StatusLine::showText(const QString& text)
{
    if (text == this->text())
        return;
    ++changes_;
    // The name first: a label with a name of its own says nothing of a new
    // text, so a screen reader hears one change, not two.
    setAccessibleName(text);
    setText(text);
}

} // namespace ui
