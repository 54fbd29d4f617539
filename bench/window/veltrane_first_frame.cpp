// The program's own start-up, step for step as app::run() takes it, with a
// probe that reports the first drawn frame and then ends the program.
#include "firstframe.h"

#include "app/startup.h"

int main(int argc, char* argv[])
{
    app::Application application(argc, argv);
    app::prepareApplication();
    app::Windows windows = app::createWindows();
    FirstFrameProbe probe(windows.form1.get());
    windows.form1->show();
    return QApplication::exec();
}
