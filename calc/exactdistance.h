#pragma once

// |a - b| for extended values without losing its rounding error: the
// rounded difference and the exact remainder, so that two distances compare
// as the exact values do.

#include <compare>

namespace calc {

struct Distance {
    long double rounded = 0;   // |a - b| rounded to extended
    long double remainder = 0; // exact |a - b| - rounded; at most half an ulp of rounded

    // Lexicographic order is the order of the exact distances: a remainder
    // never reaches across to the next extended value.
    friend auto operator<=>(const Distance&, const Distance&) = default;
};

// Finite a and b whose difference does not overflow.
inline Distance distanceBetween(long double a, long double b)
{
    // Knuth's two-sum: s + e == a - b exactly under round to nearest.
    const long double s = a - b;
    const long double bb = s - a;
    const long double e = (a - (s - bb)) + (-b - bb);
    return s < 0 ? Distance{-s, -e} : Distance{s, e};
}

} // namespace calc
