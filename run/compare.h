#pragma once

// Two setups down the same straight, side by side: at each distance, how
// far ahead one is of the other in time and in metres.

#include <string>
#include <string_view>
#include <vector>

#include "calc/sheet.h"
#include "run.h"

namespace run {

struct Gain {
    ext distanceM = 0;
    bool aReached = false, bReached = false;
    ext timeA = 0, timeB = 0;
    // Both positive where B is ahead: A's time minus B's, and how far A is
    // behind B when B gets there (or, where A is ahead, minus how far B is
    // behind A when A gets there).
    ext seconds = 0, metres = 0;
};

struct Comparison {
    // Each run also stopped where the other reaches the distances (its
    // positions); the gains' times are those of the runs without those stops.
    RunResult a, b;
    std::vector<Gain> gains; // one per requested distance
};

// Runs both over the request's distances (each setup with its own engine
// and car) and compares them.
Comparison compareRuns(const RunSetup& a, const RunSetup& b, const RunRequest& request);

// "B is 0.042 s and 0.31 m ahead at 30 m", "A is ...", "A and B are level at
// 30 m" (where both round to zero), "only B gets to 30 m", "neither gets to
// 30 m". Seconds to kTimeDecimals, metres to kDistanceDecimals.
std::string gainSentence(const Gain& g, std::string_view nameA = "A", std::string_view nameB = "B");

// distance_m, time_a_s, time_b_s, gain_s, gain_m, sentence.
calc::Sheet comparisonSheet(const Comparison& c, std::string_view nameA = "A", std::string_view nameB = "B");

} // namespace run
