#pragma once

// |a - b| for extended values without losing its rounding error: the
// rounded difference and the exact remainder, so that two distances compare
// as the exact values do.

#include <compare>

#include "ext.h"

namespace calc {

struct Distance {
    ext rounded = 0;   // |a - b| rounded to extended
    ext remainder = 0; // exact |a - b| - rounded; at most half an ulp of rounded

    // Lexicographic order is the order of the exact distances: a remainder
    // never reaches across to the next extended value.
    friend auto operator<=>(const Distance&, const Distance&) = default;
};

// Finite a and b whose difference does not overflow.
inline Distance distanceBetween(ext a, ext b)
{
    // Knuth's two-sum: s + e == a - b exactly under round to nearest.
    const ext s = a - b;
    const ext bb = s - a;
    const ext e = (a - (s - bb)) + (-b - bb);
    return s < 0 ? Distance{-s, -e} : Distance{s, e};
}

} // namespace calc
