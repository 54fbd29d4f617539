#pragma once

#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace ui {

// The message as the error box shows it: a full stop is appended when the
// last character sorts after the full stop (a letter or a digit does).
QString errorBoxText(const QString& message);

// The application's standard error box: modal, captioned with the
// application title, error icon, one OK button, no minimise or maximise
// button. Without a parent it belongs to the active window, if any.
void showErrorBox(const QString& message, QWidget* parent = nullptr);

// Closes every error box that is up, as its OK button would.
void dismissErrorBoxes();

// Runs fn; an exception it throws is reported in the error box instead of
// travelling on into Qt's event loop. Returns false when one was reported.
template <class Fn>
bool reportingErrors(Fn&& fn, QWidget* parent = nullptr)
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(QString::fromLocal8Bit(e.what()), parent);
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"), parent);
    }
    return false;
}

} // namespace ui
