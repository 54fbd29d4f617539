#pragma once

// Which pulley tooth counts give a wanted drive difference: every combination
// of up to four varied pulleys whose drive percentage, 100 * (1 - front travel
// / rear travel) with positive for more rear drive, lies within a tolerance of
// the wanted one. The percentage is a ratio of whole products, so membership
// and order are decided exactly. Only the best `limit` rows are made.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drive.h"
#include "gearing.h"
#include "inputs.h"
#include "rational.h"
#include "requestoption.h"
#include "sheet.h"

namespace calc {

inline constexpr std::size_t kMaxVaried = 4;
// What a request holds when nobody chose: a quarter point either way, the
// best twenty rows.
inline constexpr std::int32_t kDefaultToleranceHundredths = 25;
inline constexpr std::size_t kDefaultSolveLimit = 20;

// The request's choices as typed. The wanted drive in hundredths of a
// percent; the tolerance spans as far. The row limit is the command's and
// the window's alike; the window makes its rows anew on every change, so a
// long limit costs each click there (bench_workbench RUNS ROWS measures it).
inline constexpr RequestOption kSolveWant{"want", "the wanted drive", "", 2, kWantedDriveRange.minimum * 100,
                                          kWantedDriveRange.maximum * 100, 0, 10, ", positive for more rear drive"};
inline constexpr RequestOption kSolveTolerance{"tolerance", "percentage points either side, inclusive",
                                               "percentage points", 2, 0, kWantedDriveRange.maximum * 100,
                                               kDefaultToleranceHundredths, 5};
inline constexpr RequestOption kSolveLimit{"limit", "at most N rows", "", 0, 1, kMostRows,
                                           static_cast<std::int32_t>(kDefaultSolveLimit)};

struct PulleyChoice {
    Input pulley;                       // one of the six pulleys
    std::vector<std::int32_t> values;   // in the pulley range; order does not matter
};

struct SolveRequest {
    std::int32_t wantHundredths = 0;       // hundredths of a percent, positive for more rear drive
    std::int32_t toleranceHundredths = kDefaultToleranceHundredths; // hundredths of a percentage point, 0 or more, inclusive
    std::vector<PulleyChoice> vary;        // 1 to kMaxVaried distinct pulleys
    std::size_t limit = kDefaultSolveLimit; // at least 1
    // Keep the overall gearing: rows within the tolerance come with the least
    // change of the rear final ratio first (see SolveResult).
    bool keepGearing = false;
};

// The drive ratio exactly: front travel over rear travel as whole products of
// tyre tenths and tooth counts.
struct DriveFraction {
    std::int64_t front = 0; // fronttiresize tenths * innercrossover * side_pulley_rear * pulley_rear
    std::int64_t rear = 1;  // reartiresize tenths * frontpulley * outercrossover * mid_pulley_rear
};

struct SolveRow {
    std::array<std::int32_t, kMaxVaried> values{}; // in the order of SolveRequest::vary
    int changed = 0;                    // varied pulleys that differ from the setup
    std::int32_t teethFromSetup = 0;    // sum of |value - the setup's value| over the varied pulleys
    DriveFraction fraction;             // exact drive ratio
    ext drivePercentage = 0;    // 100 * (1 - ratio), exact value rounded once; positive: more rear drive
    ext distance = 0;           // |percentage - want| in points, exact value rounded once
    double driveRatio = 0;              // the window's rounded ratio, as finalratio shows it
    std::string finalratio;             // the window's texts for this combination
    std::string drive;
    // The gearing with these pulleys: each gear's rear final ratio (one
    // division of the exact products) and the window's top speed.
    ext firstRearFinalRatio = 0, secondRearFinalRatio = 0;
    Rational exactFirstRearFinalRatio, exactSecondRearFinalRatio; // the same exactly, for reading
    double firstTopSpeedKmh = 0, secondTopSpeedKmh = 0;
};

// The order of the rows: the exact distance from the wanted percentage
// (equal drive ratios are equal, whatever their rounding), then fewer pulleys
// changed from the setup, then the smaller teethFromSetup, then the tooth
// counts ascending in the order of SolveRequest::vary.
// Keeping the gearing, the rows within the tolerance come by the change of
// the rear final ratio from the setup's (|pulley_rear / mid_pulley_rear -
// the setup's|, the same factor for both gears, compared exactly) first, then
// in that order; when none is within, the nearest come by distance, then by
// that change, then in that order.
struct SolveResult {
    std::vector<SolveRow> rows;         // within the tolerance, or the nearest when none is
    std::uint64_t combinations = 0;     // all of the request's, each pulley's distinct values multiplied
    std::uint64_t matches = 0;          // within the tolerance, also those beyond the limit
    bool nearest = false;               // no match: rows are the `limit` nearest combinations, and
                                        // rows[0].distance says how near they come
};

// std::invalid_argument for a request that breaks the rules above, or a
// setup whose pulleys or tyres lie outside their ranges (or a tyre that is
// not whole tenths).
SolveResult solve(const DriveInputs& in, const SolveRequest& request);

// Columns: the varied pulleys' names, then drive_ratio and drive, then
// first_rear_final_ratio, second_rear_final_ratio and the two top speeds
// (first_top_speed_kmh, second_top_speed_kmh, or _mph).
Sheet solveSheet(const SolveRequest& request, const SolveResult& result, SpeedUnit unit = SpeedUnit::kmh);

} // namespace calc
