#pragma once

// The README's worked example, the one setup the suites check against by
// hand-verified figures: its fourteen inputs as stored (tyres in tenths of a
// millimetre), as an input line of veltrane-calc, and the line that line
// gives back (the seventeen results, tab-separated, without its line end).

#include <string>

#include "calc/inputs.h"

namespace worked {

inline constexpr calc::StoredInputs kInputs{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 5};
inline const std::string kLine = "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5";
inline const std::string kOutput =
    "35T\t19T\t22T\t21T\t47T\t24T\t18T\t16T\t44T\t48T\tThis results in 0.19% more rear drive\t0.998137108792847\t"
    "1 mm\tFor 5% more reardrive\tRequired Front Tire Size 57.11mm\t96.0780459660328\t78.2858152315823";

} // namespace worked
