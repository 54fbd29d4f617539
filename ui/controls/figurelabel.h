#pragma once

#include <QLabel>

namespace ui {

// A figure in a laid-out view, one line of plain text, as the main window's
// results are: screen readers know it by its name (its caption's words),
// read the text it shows and find every digit in its description; a new
// text is announced once, as a text change, and the same figure set again
// says nothing. It takes no focus and no selection: either would give the
// label a text control of its own, which announces each new text again,
// twice and late, as blanks replaced.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    // A name of its own keeps QLabel from announcing each new text as a new
    // name too.
    explicit FigureLabel(const QString& name, QWidget* parent = nullptr);

    // Shows `shown`; `full` goes to the tooltip and the description.
    void setFigure(const QString& shown, const QString& full);
};

} // namespace ui
