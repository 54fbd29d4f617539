#pragma once

#include <QComboBox>

namespace ui {

// A drop-down list to choose from, without typing. itemChosen() is raised
// once for each choice the user makes, with the mouse in the opened list or
// with the keyboard on the focused closed list (Up, Down, Home, End, a
// letter, and the wheel while it has the focus); choosing the item that is
// already current counts as a choice too. Code that sets the index raises
// nothing, and neither does opening and closing the list. Index -1 means
// nothing is chosen; the box is then empty. A list filled from empty keeps
// -1 instead of jumping to its first item.
class ModelList : public QComboBox {
    Q_OBJECT
public:
    explicit ModelList(QWidget* parent = nullptr);

    // Height of each item in the opened list, in pixels.
    void setItemHeight(int pixels);
    int itemHeight() const { return itemHeight_; }

signals:
    void itemChosen();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int itemHeight_ = 0;
};

} // namespace ui
