#pragma once

// Exact values of the gearing quantities, to 256 bits (far beyond the 64 of
// extended), and the judgement of a printed number against its exact value.

#include <cstdint>
#include <string>
#include <string_view>

#include "exact_arith.h"
#include "reference_drive.h"

namespace exact {

inline constexpr int kPreciseBits = 256;

// num / den to 256 bits.
Dyadic precise(std::int64_t num, std::int64_t den);
// pi to 256 bits, from a hundred decimal digits.
const Dyadic& precisePi();
// a * b and a / b to 256 bits.
Dyadic preciseProduct(const Dyadic& a, const Dyadic& b);
Dyadic preciseQuotient(const Dyadic& a, const Dyadic& b);

struct GearModel {
    Dyadic gearboxRatio, rearFinalRatio, frontFinalRatio, rearRollout, frontRollout;
};
GearModel gearModel(const DriveCase& c, std::int32_t bell, std::int32_t spur);

// The window's top speed for a gear at an engine speed, with its roundings.
Dyadic windowTopSpeed(DriveCase c, std::int32_t bell, std::int32_t spur, std::int32_t rpm);
// The window's drive percentage, negative for more front drive.
Dyadic windowSignedDrivePercentage(const DriveCase& c);

// Empty when got is the general number text (full stop) of the exact value,
// or when the value lies within a few units of its 19th significant digit of
// a rounding boundary and got is the text of a value on either side;
// otherwise a description of the mismatch.
std::string generalTextMismatch(std::string_view got, const Dyadic& value);

} // namespace exact
