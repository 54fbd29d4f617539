#include "resultlabel.h"

#include <QEvent>

namespace ui {

ResultLabel::ResultLabel(Sizing sizing, QWidget* parent) : QLabel(parent), sizing_(sizing)
{
    // Plain text: a result that happens to look like markup is shown as is.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    if (sizing_ == Sizing::Auto)
        adjustSize();
}

void ResultLabel::setText(const QString& text)
{
    QLabel::setText(text);
    if (sizing_ == Sizing::Auto)
        adjustSize();
}

QSize ResultLabel::sizeHint() const
{
    return sizing_ == Sizing::Fixed ? size() : QLabel::sizeHint();
}

QSize ResultLabel::minimumSizeHint() const
{
    return sizing_ == Sizing::Fixed ? size() : QLabel::minimumSizeHint();
}

void ResultLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (sizing_ == Sizing::Auto && event->type() == QEvent::FontChange)
        adjustSize();
}

} // namespace ui
