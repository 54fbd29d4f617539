#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

// A still logo picture at its natural size from the top-left corner. Its
// transparent pixels are not drawn, so the window background shows there.
// The banner takes the size of its picture; it has no timer and takes no
// focus.
class Banner : public QWidget {
    Q_OBJECT
public:
    explicit Banner(QWidget* parent = nullptr);

    // The first frame of the logo, with an alpha channel.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace ui
