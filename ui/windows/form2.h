#pragma once

#include <QDialog>

class QLabel;

namespace ui {
class PictureBox;
}

// The About window: a borderless splash that closes on a click, except on
// the author's name, which opens a mail link.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Modal results, numbered as the rest of the program expects.
    static constexpr int mrCancel = 2;

    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    QLabel* Label1;          // title
    QLabel* Label2;          // author's name: the mail link
    ui::PictureBox* Image1;  // the picture
    QLabel* Label3;          // "Code by"

    // Shows the window modally and returns its modal result.
    int ShowModal();
    // Ends the modal showing with the cancel result.
    void Close();

    // The link handed to the desktop when the author's name is clicked.
    static QString mailLink();

public slots:
    void FormClick();
    void Image1Click();
    void Label1Click();
    void Label2Click();
    void Label3Click();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isControl(const QObject* object) const;
    void trackClick(QWidget* target, QMouseEvent* event);
    void controlClicked(const QObject* control);
    void askWindowManagerForCloseOnly();

    QWidget* pressed_ = nullptr; // where the left button went down
    bool placed_ = false;
    bool minimised_ = false; // the last showing was ended by a minimise
};

extern TForm2* Form2;

namespace ui {
// Top-left corner of a window of outerSize centred over ownerFrame, pulled
// onto the desktop at the left and top edges.
QPoint aboutWindowPosition(const QRect& ownerFrame, const QSize& outerSize, const QRect& desktop);
}
