#pragma once

// The quantities behind the drive texts, one function per quantity, so that
// each rounding can be checked on its own. Every operation runs in extended
// precision; the values returned as double were rounded to double once, when
// formed. Each function throws FloatError where an operation would divide by
// zero, compute 0/0 or leave the finite range.

#include <cstdint>

#include "drive.h"

namespace calc::math {

struct BeltRatios {
    double rear;      // turns of the rear axle per turn of the middle shaft
    double crossover; // turns of the crossover shaft per turn of the middle shaft
    double front;     // turns of the front axle per turn of the middle shaft
};
BeltRatios beltRatios(const DriveInputs& in);

struct Travels {
    double rear;  // rear tyre diameter times the rear belt ratio
    double front; // front tyre diameter times the front belt ratio
    double ratio; // the drive ratio, front over rear
};
Travels travels(const DriveInputs& in, const BeltRatios& belts);

// How much more front (ratio >= 1) or rear drive, in percent; for the front
// case a double, for the rear case extended.
ext drivePercentage(double driveRatio);

ext tyreSplit(const DriveInputs& in);

double wantedFraction(std::int32_t wantedPercent);
// The percentage shown in the wanted-drive caption, always >= 0 for n != 0.
ext wantedPercentage(std::int32_t wantedPercent, double fraction);

ext requiredFrontTyre(double fraction, double rearTravel, double frontBeltRatio);

// Top speed in km/h with one gear pair.
double topSpeed(const DriveInputs& in, std::int32_t clutchBell, std::int32_t spurGear);

} // namespace calc::math
