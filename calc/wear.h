#pragma once

// Tyres wearing linearly over a run: the window's results at each step, and
// the front tyre to fit new so that the wanted drive holds at half wear.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "drive.h"
#include "gearing.h"
#include "inputs.h"
#include "requestoption.h"
#include "sheet.h"

namespace calc {

// One choice of a run, described once for the window's boxes and the
// command line's options (the unit "mm", "mm/min", "min" or empty).
using WearSetting = RequestOption;

// The most a tyre can lose and stay a tyre, in tenths.
inline constexpr std::int32_t kMostWearTenths = kTyreTenthsRange.maximum - kTyreTenthsRange.minimum;

// The run as the wear of each tyre over it in a number of steps.
inline constexpr WearSetting kFrontWear{"front-wear", "front tyre wear over the run", "mm", 1, 0, kMostWearTenths, 20};
inline constexpr WearSetting kRearWear{"rear-wear", "rear tyre wear over the run", "mm", 1, 0, kMostWearTenths, 30};
inline constexpr WearSetting kWearSteps{"steps", "steps of the run", "", 0, 1, 1000, 10};
// The run as a race: its length and each tyre's wear per minute, to a
// thousandth of a millimetre (a 45-minute final wearing 2 mm is 0.044 mm a
// minute); one step per minute.
inline constexpr WearSetting kRaceMinutes{"minutes", "race length", "min", 0, 1, 1000, 5};
inline constexpr WearSetting kFrontWearPerMinute{"front-wear-per-minute", "front tyre wear per minute", "mm/min", 3, 0,
                                                 kMostWearTenths * 100, 200};
inline constexpr WearSetting kRearWearPerMinute{"rear-wear-per-minute", "rear tyre wear per minute", "mm/min", 3, 0,
                                                kMostWearTenths * 100, 300};

inline constexpr std::int32_t kDefaultWearSteps = kWearSteps.standard;

struct WearRequest {
    std::int32_t frontWearThousandths = 0; // wear over the whole run, thousandths of a millimetre
    std::int32_t rearWearThousandths = 0;
    std::int32_t steps = kDefaultWearSteps; // rows 0 to steps; at least 1
    bool byMinute = false;                  // a race: each step is a minute
};

// The run of the wear settings' defaults: over the run, in steps.
WearRequest defaultWearRequest();
// Wear over the run in tenths of a millimetre, in `steps` steps.
WearRequest wearOverRun(std::int32_t frontTenths, std::int32_t rearTenths, std::int32_t steps);
// A race of `minutes` with each tyre's wear per minute in thousandths.
WearRequest raceWear(std::int32_t minutes, std::int32_t frontPerMinuteThousandths,
                     std::int32_t rearPerMinuteThousandths);

// "2.0", "1.98", "0.044": thousandths of a millimetre with the digits they
// need, at least one decimal.
std::string thousandthsText(std::int64_t thousandths);

// "rear 3.0 mm, front 2.0 mm over 10 steps", "rear 1.98 mm, front 1.35 mm
// over 45 minutes (0.044 and 0.03 mm a minute)".
std::string wearRunText(const WearRequest& request);

struct WearRow {
    std::int32_t step;
    std::int32_t rearTenths, frontTenths;        // new - wear * step / steps, to the nearest tenth
    std::array<std::string, kResultCount> texts; // the window's seventeen texts for these tyres
    double driveRatio;                           // behind finalratio
    Rational exactDriveRatio;                    // the same exactly, for reading
    ext drivePercentage;                 // signed, positive for more rear drive
    double firstTopSpeedKmh;                     // gear pair 2 (speed2)
    double secondTopSpeedKmh;                    // gear pair 1 (speed1)
};

// tenths - wear * step / steps (wear in thousandths) rounded to the nearest
// tenth, a half away from zero, in integers.
std::int32_t wornTenths(std::int32_t newTenths, std::int32_t wearThousandths, std::int32_t step, std::int32_t steps);

// std::invalid_argument for steps below 1 or a tyre value not in tenths.
std::vector<WearRow> wearRun(const DriveInputs& in, const WearRequest& request);

struct FrontTyreToFit {
    ext value; // millimetres
    Rational exact;    // the same exactly
    std::string text;  // fixed two-decimal text of the exact value
    bool inTyreRange;  // the exact value within kTyreTenthsRange's 30.0 to 85.0 mm
};
// (1 - n/100) * (rear - rear wear / 2) * rear belt ratio / front belt ratio
// + front wear / 2, with n the setup's wanted drive and the belt ratios taken
// as exact tooth ratios.
FrontTyreToFit frontTyreToFitNew(const DriveInputs& in, const WearRequest& request);

// What changes over the run, one row per step: columns step, rear_tyre_mm,
// front_tyre_mm, then the window's results for those tyres: drive_ratio,
// drive, split, front_tyre_needed, first_top_speed_kmh and
// second_top_speed_kmh (_mph with the speeds in miles per hour).
Sheet wearSheet(const std::vector<WearRow>& rows, SpeedUnit unit);

// What every step of a run shares: the window's texts of the ten teeth (1st
// gear before 2nd) and of the wanted drive; empty for no rows.
std::vector<std::pair<Result, std::string>> wearHeading(const std::vector<WearRow>& rows);

} // namespace calc
