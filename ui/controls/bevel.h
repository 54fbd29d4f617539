#pragma once

#include <QWidget>

namespace ui {

// A lowered box frame one line wide: the button-shadow colour along the top
// and left edges, the button-highlight colour along the bottom and right.
// Inside the frame nothing is drawn, so whatever lies below shows through,
// and mouse events pass through to it. Raise it above what it frames.
class Bevel : public QWidget {
    Q_OBJECT
public:
    explicit Bevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
