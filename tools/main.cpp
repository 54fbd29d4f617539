// veltrane-calc: the drive calculator for scripts. Reads the fourteen drive
// inputs per line and writes the seventeen result texts per line; its
// commands (table, shift, wear, solve) answer questions about one setup.

#include <csignal>
#include <new>

#include "commandline.h"
#include "output.h"

int main(int argc, char** argv)
{
    // A file size limit is a write error (EFBIG), as in the window. A closed
    // pipe keeps its default: the quiet end by SIGPIPE.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        tools::CommandLine commandLine;
        return commandLine.run(argc, argv);
    } catch (const std::bad_alloc&) {
        tools::printError("out of memory");
        return 1;
    }
}
