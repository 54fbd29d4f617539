#pragma once

#include <QWidget>

class QLabel;

namespace ui {

// One line of plain text, from the top-left corner, never wrapped, its
// baseline where the layout's font metrics put it.
//  - Fixed: the geometry set by the window stays whatever the text; a longer
//    text is cut at the right edge, with no ellipsis, and its size hints do
//    not grow, so nothing around it moves.
//  - Auto: after each text or font change the label takes the width of its
//    text, growing or shrinking to the right of its fixed left edge.
// The text is drawn by a plain label inside, which no one else can reach:
// every text change goes through setText(), so Auto cannot be bypassed.
class ResultLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    enum class Sizing { Fixed, Auto };

    explicit ResultLabel(Sizing sizing, QWidget* parent = nullptr);

    Sizing sizing() const { return sizing_; }

    QString text() const;
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Sizing sizing_;
    QLabel* label_;
};

} // namespace ui
