#pragma once

// Which pulley tooth counts give a wanted drive difference: every combination
// of up to four varied pulleys whose drive percentage (the window's value,
// positive for more rear drive) lies within a tolerance of the wanted one.
// Only the best `limit` are kept, so memory does not grow with the number of
// combinations.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drive.h"
#include "inputs.h"
#include "sheet.h"

namespace calc {

inline constexpr std::size_t kMaxVaried = 4;

struct PulleyChoice {
    Input pulley;                       // one of the six pulleys
    std::vector<std::int32_t> values;   // in the pulley range; order does not matter
};

struct SolveRequest {
    long double want = 0;               // percent, positive for more rear drive
    long double tolerance = 0.25L;      // percentage points, inclusive
    std::vector<PulleyChoice> vary;     // 1 to kMaxVaried distinct pulleys
    std::size_t limit = 20;             // at least 1
};

struct SolveRow {
    std::array<std::int32_t, kMaxVaried> values{}; // in the order of SolveRequest::vary
    int changed = 0;                    // varied pulleys that differ from the setup
    long double drivePercentage = 0;    // signed, positive for more rear drive
    double driveRatio = 0;
    std::string finalratio;             // the window's texts for this combination
    std::string drive;
};

struct SolveResult {
    std::vector<SolveRow> rows;         // closest to want first, then fewest changed
    std::uint64_t combinations = 0;     // tried
    std::uint64_t matches = 0;          // within the tolerance, also those beyond the limit
};

// std::invalid_argument for a request that breaks the rules above.
SolveResult solve(const DriveInputs& in, const SolveRequest& request);

// Columns: the varied pulleys' names, then finalratio and drive.
Sheet solveSheet(const SolveRequest& request, const SolveResult& result);

} // namespace calc
