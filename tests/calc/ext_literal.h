#pragma once

// Extended values as the tests write them, the same wherever long double is
// not the x87's format: 61.9_ext is the extended value nearest 61.9, as the
// x87's 61.9L is (rounded once, ties to even), and 0x1p60_ext is 2^60; the
// format's extremes by their bits.

#include "calc/ext.h"

calc::ext operator""_ext(const char* literal);

namespace extvalue {

inline const calc::ext kMax = calc::extFromBits(0xffffffffffffffff, 0x7ffe);
inline const calc::ext kDenormMin = calc::extFromBits(1, 0);
inline const calc::ext kInfinity = calc::extFromBits(0x8000000000000000, 0x7fff);
inline const calc::ext kQuietNan = calc::extFromBits(0xc000000000000000, 0x7fff);

// The neighbour of a positive normal value below it and above it.
calc::ext nextDown(calc::ext v);
calc::ext nextUp(calc::ext v);

} // namespace extvalue
