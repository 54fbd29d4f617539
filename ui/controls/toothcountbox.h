#pragma once

#include <QLineEdit>

namespace ui {

// The box beside a tooth-count up-down. Nothing ever reads it: it shows
// what the recalculation writes, takes the focus in the tab order, and what
// the user types there stays only until the next rewrite. Sunken frame on
// the 3-D light colour, text from the left.
class ToothCountBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ToothCountBox(QWidget* parent = nullptr);

    // As QLineEdit::setText, but a box already showing `text` untouched
    // (caret at the end, nothing selected, nothing to undo) is left as it
    // is: the same picture, and no change announced to screen readers.
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyBackground();

    bool applyingBackground_ = false;
};

} // namespace ui
