#include "errorbox.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message, QWidget* parent)
{
    // Owned by the window in front: window managers then keep it with that
    // window as its message, which is neither minimised nor maximised alone.
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    errorBoxText(message), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // Title and close button only, as a message box has.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint);
    box.exec();
}

void dismissErrorBoxes()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->isVisible() && box->objectName() == QLatin1String("ErrorBox"))
            box->done(QMessageBox::Ok);
    }
}

} // namespace ui
