#pragma once

// Requests that make no sense, and answers that are right but surprising:
// found before (or beside) the arithmetic, so that nothing nonsensical is
// answered silently. An error means the question itself is wrong; a note
// goes with a valid answer.

#include <cstdint>
#include <string>
#include <vector>

#include "drive.h"
#include "gearing.h"
#include "solve.h"
#include "wear.h"

namespace calc {

struct Finding {
    bool error;          // true: refuse the request; false: a note beside the answer
    std::string message; // one plain sentence naming the values and their units
};

// A shift above the setup's engine speed; a 2nd gear not taller than the 1st.
std::vector<Finding> checkShift(const DriveInputs& in, std::int32_t shiftRpm);

// Fewer than one step; wear leaving a tyre outside the tyre range; no wear at
// all; a front tyre to fit new outside the tyre range.
std::vector<Finding> checkWear(const DriveInputs& in, const WearRequest& request);

// Empty lists; with a gear slot, a shift above the table's engine speed and
// rows whose 2nd gear is not taller than their 1st.
std::vector<Finding> checkTable(const DriveInputs& in, const TableRequest& request);

// Nothing to vary, too many or repeated pulleys, pulleys that are not pulleys,
// values outside the pulley range, a limit of zero.
std::vector<Finding> checkSolve(const DriveInputs& in, const SolveRequest& request);

// True when one finding is an error.
bool hasError(const std::vector<Finding>& findings);

} // namespace calc
