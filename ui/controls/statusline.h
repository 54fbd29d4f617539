#pragma once

#include <QLabel>
#include <QString>

namespace ui {

// A line that says a view's result. Its text, and so what a screen reader
// hears, changes only when the result does, or when a note is added.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
    void say(const QString& text);
    // A line after the result, until the result changes: what was done
    // with it ("Saved to ...").
    void note(const QString& text);
    // "Saved to <path>." as a note; none for an empty path.
    void noteSaved(const QString& path);
    // How many times the text changed, since it was made.
    int changes() const { return changes_; }

private:
    void showText(const QString& text);

    QString result_;
    QString note_;
    int changes_ = 0;
};

} // namespace ui
