// The yardstick for start-up time and memory: a bare Qt main window with a
// menu bar and a client area of the same size, started the same way.
#include "firstframe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Close"), &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("&Tools"))->addAction(QStringLiteral("&Workbench"));
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    auto* client = new QWidget(&window);
    client->setFixedSize(669, 505);
    window.setCentralWidget(client);
    FirstFrameProbe probe(&window);
    window.show();
    return QApplication::exec();
}
