/*
 * Works out how a setup's results move as its tyres wear down. A WearRequest holds the total wear
 * in thousandths of a millimetre, while tyres are in tenths. wearRun derives the worn tyres for
 * each step and recalculates the whole setup with them, collecting the texts through ArraySink.
 * wearSheet then shows the results that change and wearHeading those that stay the same.
 * frontTyreToFitNew needs no run: it solves for the front tyre directly in integer arithmetic.
 */
#include "wear.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "decimaltext.h"
#include "drivemath.h"

namespace calc {
namespace {

// Stores each text at its Result's enum value, a position that wearSheet and wearHeading use again
// to read it. The array is held by reference and must outlive the sink.
class ArraySink final : public TextSink {
public:
    explicit ArraySink(std::array<std::string, kResultCount>& texts) : texts_(texts) {}
    void setText(Result which, std::string_view text) override { texts_[static_cast<std::size_t>(which)] = text; }

private:
    std::array<std::string, kResultCount>& texts_;
};

// num / den to the nearest whole number, a half away from zero; den > 0.
__int128 roundedQuotient(__int128 num, __int128 den)
{
    // Adding half the divisor before a truncating division rounds to nearest, and working on the
    // magnitude treats both signs alike: -5 / 2 gives (10 + 2) / 4 = 3, so -3.
    const __int128 magnitude = (2 * (num < 0 ? -num : num) + den) / (2 * den);
    return num < 0 ? -magnitude : magnitude;
}

std::string hundredthsText(__int128 hundredths)
{
    return decimalText(hundredths, 2);
}

std::string runLength(const WearRequest& r)
{
    const char* unit = r.byMinute ? " minute" : " step";
    return std::to_string(r.steps) + unit + (r.steps == 1 ? "" : "s");
}

} // namespace

std::int32_t wornTenths(std::int32_t newTenths, std::int32_t wearThousandths, std::int32_t step, std::int32_t steps)
{
    if (steps < 1)
        throw std::invalid_argument("steps must be at least 1");
    // One tenth is 100 thousandths, so all terms are brought over steps * 100. A 64.0 mm tyre
    // losing 0.5 mm in 10 steps has 639500 / 1000 at step 1, which rounds to 640, and 639000 /
    // 1000 at step 2, which is 639. Starting from the new tyre at each step keeps rounding from
    // adding up.
    const __int128 scaled =
        static_cast<__int128>(newTenths) * steps * 100 - static_cast<__int128>(wearThousandths) * step;
    return static_cast<std::int32_t>(roundedQuotient(scaled, static_cast<__int128>(steps) * 100));
}

WearRequest defaultWearRequest()
{
    return wearOverRun(kFrontWear.standard, kRearWear.standard, kWearSteps.standard);
}

WearRequest wearOverRun(std::int32_t frontTenths, std::int32_t rearTenths, std::int32_t steps)
{
    return {frontTenths * 100, rearTenths * 100, steps, false};
}

WearRequest raceWear(std::int32_t minutes, std::int32_t frontPerMinuteThousandths,
                     std::int32_t rearPerMinuteThousandths)
{
    // The product of two 32-bit values fits in 64 bits, so the limit can be tested before
    // narrowing.
    const std::int64_t front = std::int64_t{frontPerMinuteThousandths} * minutes,
                       rear = std::int64_t{rearPerMinuteThousandths} * minutes;
    // Far past any tyre; the checks refuse such a run, but it must be held.
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    if (front > most || rear > most || front < -most || rear < -most)
        throw std::invalid_argument("the wear over the race is too large");
    return {static_cast<std::int32_t>(front), static_cast<std::int32_t>(rear), minutes, true};
}

std::string thousandthsText(std::int64_t thousandths)
{
    std::string text = decimalText(thousandths, 3);
    // Stops when one digit is left after the point: "1.980" becomes "1.98", and "2.000" becomes
    // "2.0".
    while (text.back() == '0' && text[text.size() - 2] != '.')
        text.pop_back();
    return text;
}

std::string wearRunText(const WearRequest& r)
{
    std::string text = "rear " + thousandthsText(r.rearWearThousandths) + " mm, front " +
                       thousandthsText(r.frontWearThousandths) + " mm over " + runLength(r);
    if (r.byMinute && r.steps > 0) {
        // For a run from raceWear the division leaves no remainder, as the total was made by
        // multiplying by the minutes: 44 * 45 = 1980, and 1980 / 45 = 44.
        const auto perMinute = [&](std::int32_t wear) { return thousandthsText(wear / r.steps); };
        text += " (rear " + perMinute(r.rearWearThousandths) + ", front " + perMinute(r.frontWearThousandths) +
                " mm a minute)";
    }
    return text;
}

std::vector<WearRow> wearRun(const DriveInputs& in, const WearRequest& request)
{
    // Checked before reserve, where a negative count would turn into a huge unsigned size.
    if (request.steps < 1)
        throw std::invalid_argument("steps must be at least 1");
    const std::int32_t rearNew = tyreTenths(in.reartiresize);
    const std::int32_t frontNew = tyreTenths(in.fronttiresize);

    std::vector<WearRow> rows;
    rows.reserve(static_cast<std::size_t>(request.steps) + 1);
    // Both ends are included: step 0 is the new tyres and the last step carries the full wear, so
    // 10 steps make 11 rows.
    for (std::int32_t step = 0; step <= request.steps; ++step) {
        WearRow row{};
        row.step = step;
        row.rearTenths = wornTenths(rearNew, request.rearWearThousandths, step, request.steps);
        row.frontTenths = wornTenths(frontNew, request.frontWearThousandths, step, request.steps);
        // Each step starts from a fresh copy of the setup, with only the two tyres replaced.
        DriveInputs worn = in;
        worn.reartiresize = tyreFromTenths(row.rearTenths);
        worn.fronttiresize = tyreFromTenths(row.frontTenths);
        // The sink writes straight into this row, so the row may be moved into the vector only
        // after recalculate has finished.
        ArraySink sink(row.texts);
        ResultValues values;
        recalculate(worn, sink, ".", values);
        const ResultValue& ratio = values.at(Result::finalratio);
        row.driveRatio = roundedToDouble(ratio.binary);
        row.exactDriveRatio = ratio.exact.value();
        row.drivePercentage = values.at(Result::drive).binary;
        row.firstTopSpeedKmh = roundedToDouble(values.at(Result::speed2).binary);
        row.secondTopSpeedKmh = roundedToDouble(values.at(Result::speed1).binary);
        rows.push_back(std::move(row));
    }
    return rows;
}

FrontTyreToFit frontTyreToFitNew(const DriveInputs& in, const WearRequest& request)
{
    // (100 - n) / 100 * (2 rear - rear wear) / 2000 * (mid * front * outer) / (rear pulley * inner * side)
    // + front wear / 2000, all in thousandths, over one common denominator.
    using i128 = __int128;
    const i128 driven = i128{in.pulley_rear} * in.innercrossover * in.side_pulley_rear;
    const i128 driving = i128{in.mid_pulley_rear} * in.frontpulley * in.outercrossover;
    // Twice the rear tyre at half wear, in thousandths, which avoids halving an odd wear. A 64.0
    // mm tyre losing 3.0 mm gives 128000 - 3000 = 125000, and over 2000 that is 62.5 mm.
    const i128 halfWornRear = 200 * i128{tyreTenths(in.reartiresize)} - request.rearWearThousandths;
    const i128 num = (100 - i128{in.reardrive_button}) * halfWornRear * driving +
                     100 * i128{request.frontWearThousandths} * driven;
    const i128 den = 200000 * driven;
    // den is zero when one of the driven tooth counts is. The two kinds follow floating-point
    // division: 0 / 0 is invalid, anything else over 0 is a division by zero.
    if (den == 0)
        throw FloatError(num == 0 ? FloatError::Kind::Invalid : FloatError::Kind::DivisionByZero);
    // A 64-bit significand holds whole numbers up to this size exactly, so the quotient returned
    // below is rounded only once, by its division. The bound also leaves ample room in 128 bits
    // for the later factors of 10 and 100.
    constexpr i128 kExactInExtended = i128{1} << 64;
    if (num >= kExactInExtended || -num >= kExactInExtended || den >= kExactInExtended || -den >= kExactInExtended)
        throw FloatError(FloatError::Kind::Overflow);
    const i128 sign = den < 0 ? -1 : 1;
    // In tenths: min <= 10 * num / den <= max, with den made positive.
    const i128 tenthsNum = sign * num * 10;
    // The range is tested by cross-multiplying, which keeps the comparison exact; a negative den
    // would turn the inequalities round. An exact 85.004 mm reads 85.00 in the text and still
    // counts as out of range.
    const i128 positiveDen = sign * den;
    const bool inRange = tenthsNum >= kTyreTenthsRange.minimum * positiveDen &&
                         tenthsNum <= kTyreTenthsRange.maximum * positiveDen;
    // roundedQuotient needs a positive divisor, hence the sign on both arguments.
    return {fromInt128(num) / fromInt128(den), Rational(num, den),
            hundredthsText(roundedQuotient(sign * num * 100, sign * den)), inRange};
}

Sheet wearSheet(const std::vector<WearRow>& rows, SpeedUnit unit)
{
    // What changes over a run: the tyres and what they move. The teeth and
    // the wanted drive are the same at every step (wearHeading).
    static constexpr Result kTexts[] = {Result::drive, Result::split, Result::needtire_front};
    // Cells match columns by position alone. The order here (step, tyres, ratio, kTexts, then the
    // two speeds) must stay the same as in the row loop below.
    Sheet sheet;
    sheet.columns = {{"step", "steps of the run", "Step", kAsWritten},
                     {"rear_tyre_mm", "mm", "Rear tyre (mm)", kLengthDecimals},
                     {"front_tyre_mm", "mm", "Front tyre (mm)", kLengthDecimals},
                     {std::string(resultKey(Result::finalratio)), "front travel per rear travel",
                      std::string(resultLabel(Result::finalratio)), kRatioDecimals}};
    for (const Result r : kTexts)
        sheet.columns.push_back({std::string(resultKey(r)), "", std::string(resultLabel(r)), kAsWritten});
    for (const Result r : {Result::speed2, Result::speed1})
        sheet.columns.push_back(speedColumn(speedStem(r), resultLabel(r), unit));

    for (const WearRow& w : rows) {
        std::vector<Cell> row{{std::to_string(w.step), ext(w.step), true},
                              {tenthsText(w.rearTenths), tyreFromTenths(w.rearTenths), true, Rational(w.rearTenths, 10)},
                              {tenthsText(w.frontTenths), tyreFromTenths(w.frontTenths), true,
                               Rational(w.frontTenths, 10)},
                              {w.texts[static_cast<std::size_t>(Result::finalratio)], w.driveRatio, true,
                               w.exactDriveRatio}};
        for (const Result r : kTexts)
            row.push_back({w.texts[static_cast<std::size_t>(r)], 0, false});
        // In km/h the window's own texts; in mph the converted speeds.
        const std::pair<double, Result> speeds[] = {{w.firstTopSpeedKmh, Result::speed2},
                                                    {w.secondTopSpeedKmh, Result::speed1}};
        // speed2 comes before speed1, as in the columns above, because it belongs to the first
        // gear.
        for (const auto& [kmh, result] : speeds) {
            const ext v = speedIn(unit, kmh);
            row.push_back({unit == SpeedUnit::mph ? numberText(v) : w.texts[static_cast<std::size_t>(result)], v, true,
                           exactSpeedIn(unit, kmh)});
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

std::vector<std::pair<Result, std::string>> wearHeading(const std::vector<WearRow>& rows)
{
    std::vector<std::pair<Result, std::string>> heading;
    // front() on an empty vector is undefined, so no rows must return early.
    if (rows.empty())
        return heading;
    // The reading order sets the sequence, while the enum's own order decides what is included.
    // Moving or adding a Result at or before bakgear2screen therefore changes the heading. The
    // first row can stand for the run, since only the tyres differ between steps.
    for (const Result r : kResultReadingOrder)
        if (r <= Result::bakgear2screen || r == Result::Label6)
            heading.emplace_back(r, rows.front().texts[static_cast<std::size_t>(r)]);
    return heading;
}

} // namespace calc
