#include "resultlabel.h"

#include "textplacement.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>

namespace ui {

ResultLabel::ResultLabel(Sizing sizing, QWidget* parent)
    : QWidget(parent), sizing_(sizing), label_(new QLabel(this))
{
    // Plain text: a result that happens to look like markup is shown as is.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(false);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The inner label is this control's drawing only: the pointer, the
    // focus and assistive tools meet the control itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFocusPolicy(Qt::NoFocus);
    // A label without a name of its own announces every new text as a new
    // name; this one is out of the readers' sight, so it must stay quiet.
    label_->setAccessibleName(QStringLiteral("-"));
    setFocusPolicy(Qt::NoFocus);
    placeOnLayoutBaseline(label_);
    if (sizing_ == Sizing::Auto)
        adjustSize();
}

QString ResultLabel::text() const
{
    return label_->text();
}

void ResultLabel::setText(const QString& text)
{
    const QString before = label_->text();
    const bool changed = text != before;
    label_->setText(text);
    if (sizing_ == Sizing::Auto)
        adjustSize();
    // Screen readers hear a result change as the text it shows changing,
    // once; the name is the caption's and stays.
    if (changed) {
        QAccessibleTextUpdateEvent event(this, 0, before, text);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ResultLabel::sizeHint() const
{
    return sizing_ == Sizing::Fixed ? size() : label_->sizeHint();
}

QSize ResultLabel::minimumSizeHint() const
{
    return sizing_ == Sizing::Fixed ? size() : label_->minimumSizeHint();
}

void ResultLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        placeOnLayoutBaseline(label_);
        if (sizing_ == Sizing::Auto)
            adjustSize();
    }
}

void ResultLabel::resizeEvent(QResizeEvent* event)
{
    label_->resize(size());
    QWidget::resizeEvent(event);
}

} // namespace ui
