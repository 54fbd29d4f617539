/*
 * Gives the fuzz targets a check that holds in every build, since unlike assert it does not depend
 * on NDEBUG.
 */
#pragma once

// A broken invariant ends the run with a line scripts/fuzz.sh looks for.

#include <cstdio>
#include <cstdlib>

// The do-while makes it one statement, so it can stand unbraced under a for or an if.
#define CHECK(cond)                                                        \
    do {                                                                   \
        if (!(cond)) {                                                     \
            std::fprintf(stderr, "invariant failed: %s (line %d)\n", #cond, \
                         __LINE__);                                        \
            std::abort();                                                  \
        }                                                                  \
    } while (false)
