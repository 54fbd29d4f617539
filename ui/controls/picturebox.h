#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

// A picture at its own size from the top-left corner: neither scaled nor
// centred; what does not fit is cut off. Takes no focus.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

protected:
    // Called by setImage() once the new picture is in place, whichever
    // class the call went through.
    virtual void imageChanged() {}
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace ui
