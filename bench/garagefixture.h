#pragma once

// The garage the garage benchmarks measure: 10,000 setups with 10 revisions
// each, spread over five cars and five tracks.

#include <string>
#include <vector>

#include "garage/store.h"

namespace bench {

inline constexpr int kGarageSetups = 10000;
inline constexpr int kGarageRevisions = 10;

// Setup k (0 to kGarageSetups - 1) as saved in that revision (1 to
// kGarageRevisions); its name is the same in every revision.
garage::Setup garageSetup(int k, int revision);

// Saves every revision of every setup into g, the revisions in order, and
// says on standard error how long that took.
void fillGarage(garage::Garage& g);

// Runs args (args[0] looked up on PATH) with standard output to /dev/null,
// start to exit: seconds taken, or a negative number when it failed.
double timedRun(std::vector<std::string> args);

} // namespace bench
