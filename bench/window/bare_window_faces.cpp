// A second yardstick: the bare window of bare_window.cpp, in the program's
// window font, with one of the window's own texts in each of its five
// faces. What it costs above the bare window is what loading and drawing
// those faces costs by itself, whatever else the program does.
#include "firstframe.h"

#include "ui/windows/fonts.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ui::installFonts();
    QMainWindow window;
    window.setFont(ui::windowFont(ui::FontKey::W));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Close"), &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("&Tools"))->addAction(QStringLiteral("&Workbench"));
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    auto* client = new QWidget(&window);
    client->setFixedSize(669, 505);
    window.setCentralWidget(client);
    const std::pair<ui::FontKey, const char*> texts[] = {
        {ui::FontKey::W, "Preset Model:"},
        {ui::FontKey::B, "Rear Tire Size (mm)"},
        {ui::FontKey::R, "Max. Speed 1st Gear (Km/h)"},
        {ui::FontKey::E, "40000"},
        {ui::FontKey::S, "35T"},
    };
    int top = 10;
    for (const auto& [face, text] : texts) {
        auto* label = new QLabel(QString::fromLatin1(text), client);
        label->setFont(ui::windowFont(face));
        label->move(10, top);
        top += 30;
    }
    FirstFrameProbe probe(&window);
    window.show();
    return QApplication::exec();
}
