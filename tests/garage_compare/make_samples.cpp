// Writes the committed samples: a setup sheet (docs/setup-sheet.pdf) and a
// picture of the compare window (docs/garage-compare.png), from a garage in
// a throw-away folder.
//   garage_compare_samples <sheet.pdf> <compare.png>
#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <exception>

#include "engine/examples.h"
#include "fixture.h"
#include "garage/engine.h"
#include "guitest.h"
#include "ui/garage/comparewindow.h"
#include "ui/garage/setupsheet.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SHEET.pdf COMPARE.png\n", argv[0]);
        return 2;
    }
    guitest::prepareEnvironment();
    QApplication app(argc, argv);
    guitest::useFixedLocale();
    try {
        comparetest::ScratchGarage store;
        // Both sides with an example engine: the sheet and the window show
        // the best shift with it.
        const engine::Engine& example = *engine::exampleEngine(".21 example");
        store.garage->saveEngineByName(garage::keptTexts(example));
        garage::Setup hall = comparetest::hallSetup();
        hall.engine = example.name();
        const std::int64_t id = store.garage->create(hall);
        hall.notes += "\nSecond run: the front pulley went to 34 teeth; the car pushes less on the way in.";
        hall.inputs[calc::indexOf(calc::Input::frontpulley)] = 34;
        const int revision = store.garage->save(id, hall);
        store.garage->create(comparetest::outdoorSetup());
        ui::garage::writeSetupSheet(QString::fromLocal8Bit(argv[1]), hall, revision, example);

        ui::garage::CompareWindow window(*store.garage, [] { return comparetest::outdoorSetup().inputs; });
        window.setCurrentEngine([] { return QStringLiteral(".21 example"); });
        window.show();
        window.compareWith(id, 1);
        QApplication::processEvents();
        if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
