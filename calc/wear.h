#pragma once

// Tyres wearing linearly over a run: the window's results at each step, and
// the front tyre to fit new so that the wanted drive holds at half wear.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drive.h"
#include "gearing.h"
#include "sheet.h"

namespace calc {

inline constexpr std::int32_t kDefaultWearSteps = 10;
// The wear over a run that the workbench and the setup sheet start from.
inline constexpr std::int32_t kDefaultFrontWearTenths = 20;
inline constexpr std::int32_t kDefaultRearWearTenths = 30;

struct WearRequest {
    std::int32_t frontWearTenths = 0; // wear over the whole run, tenths of a millimetre
    std::int32_t rearWearTenths = 0;
    std::int32_t steps = kDefaultWearSteps; // rows 0 to steps; at least 1
};

struct WearRow {
    std::int32_t step;
    std::int32_t rearTenths, frontTenths;        // new - wear * step / steps, to the nearest tenth
    std::array<std::string, kResultCount> texts; // the window's seventeen texts for these tyres
    double driveRatio;                           // behind finalratio
    Rational exactDriveRatio;                    // the same exactly, for reading
    long double drivePercentage;                 // signed, positive for more rear drive
    double firstTopSpeedKmh;                     // gear pair 2 (speed2)
    double secondTopSpeedKmh;                    // gear pair 1 (speed1)
};

// tenths - wear * step / steps rounded to the nearest tenth, a half away from
// zero, in integers.
std::int32_t wornTenths(std::int32_t newTenths, std::int32_t wearTenths, std::int32_t step, std::int32_t steps);

// std::invalid_argument for steps below 1 or a tyre value not in tenths.
std::vector<WearRow> wearRun(const DriveInputs& in, const WearRequest& request);

struct FrontTyreToFit {
    long double value; // millimetres
    Rational exact;    // the same exactly
    std::string text;  // fixed two-decimal text of the exact value
    bool inTyreRange;  // the exact value within kTyreTenthsRange's 30.0 to 85.0 mm
};
// (1 - n/100) * (rear - rear wear / 2) * rear belt ratio / front belt ratio
// + front wear / 2, with n the setup's wanted drive and the belt ratios taken
// as exact tooth ratios.
FrontTyreToFit frontTyreToFitNew(const DriveInputs& in, const WearRequest& request);

// "12.3" from 123, "-0.5" from -5.
std::string tenthsText(std::int32_t tenths);

// Columns step, reartiresize, fronttiresize, then the seventeen result names
// (resultName). With mph, speed1 and speed2 become speed1_mph and speed2_mph
// holding the speeds in miles per hour as number texts.
Sheet wearSheet(const std::vector<WearRow>& rows, SpeedUnit unit);

} // namespace calc
