// Start-up and shutdown of the window program.
#include "startup.h"

int main(int argc, char* argv[])
{
    app::Application application(argc, argv);
    return app::run();
}
