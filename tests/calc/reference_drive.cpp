/*
 * Computes each drive quantity step by step on exact binary values and rounds after each
 * operation, to extended precision and, where the result is stored as a double, once more to
 * double. referenceQuantities yields the numbers and referenceTexts turns them into the 17 result
 * strings, in the order of the results. The order of the operations matters as much as the
 * formulas, because regrouping a product can change the last bit.
 */
#include "reference_drive.h"

namespace exact {
namespace {

// Forty digits of pi: the extended value is rounded from this here rather
// than taken from any constant of the library.
constexpr std::string_view kPiDigits = "3.1415926535897932384626433832795028841971";

// One rounding to extended. mul and sub first form the exact result and then pass through here,
// which gives the single rounding of a hardware operation.
Dyadic ext(const Dyadic& v)
{
    return roundTo(v, kExtendedBits);
}
Dyadic quot(const Dyadic& a, const Dyadic& b)
{
    return divideRounded(a, b, kExtendedBits);
}
Dyadic mul(const Dyadic& a, const Dyadic& b)
{
    return ext(multiply(a, b));
}
Dyadic sub(const Dyadic& a, const Dyadic& b)
{
    return ext(subtract(a, b));
}
Dyadic i(std::int64_t v)
{
    return fromInt(v);
}

struct Model {
    ModelOptions options;

    // The second rounding, from extended to double. With roundDoubles off the value passes through
    // unchanged, which makes the near-miss model.
    Dyadic dbl(const Dyadic& v) const { return options.roundDoubles ? roundTo(v, kDoubleBits) : v; }

    // Engine speed times bell/spur gives the shaft, times the belt ratio the axle, times the
    // tyre's circumference the millimetres per minute. For 18/44, 24/47, a 61.0 tyre and 40000 rpm
    // that is about 1601301, or 96.08 km/h.
    Dyadic speed(const DriveCase& c, const Dyadic& rearTyre, std::int32_t bell, std::int32_t spur) const
    {
        static const Dyadic pi = decimalRounded(kPiDigits, kExtendedBits);
        const Dyadic shaft = dbl(mul(quot(i(bell), i(spur)), i(c.rpm)));
        const Dyadic axle = dbl(mul(quot(i(c.mid_pulley_rear), i(c.pulley_rear)), shaft));
        const Dyadic rolled = dbl(mul(mul(rearTyre, pi), axle));
        // Divided by 1000 twice, each with its own roundings; a single division by 1000000 could
        // end in a different last bit.
        Dyadic kmh = dbl(quot(rolled, i(1000)));
        kmh = dbl(quot(kmh, i(1000)));
        return dbl(mul(kmh, i(60)));
    }
};

} // namespace

DriveQuantities referenceQuantities(const DriveCase& c, ModelOptions options)
{
    const Model m{options};
    DriveQuantities q;
    const Dyadic rearTyre = quot(i(c.rearTenths), i(10));
    const Dyadic frontTyre = quot(i(c.frontTenths), i(10));

    q.rearBeltRatio = m.dbl(quot(i(c.mid_pulley_rear), i(c.pulley_rear)));
    q.crossoverRatio = m.dbl(quot(i(c.side_pulley_rear), i(c.outercrossover)));
    q.frontBeltRatio = m.dbl(mul(quot(i(c.innercrossover), i(c.frontpulley)), q.crossoverRatio));
    q.rearTravel = m.dbl(mul(rearTyre, q.rearBeltRatio));
    q.frontTravel = m.dbl(mul(frontTyre, q.frontBeltRatio));
    q.driveRatio = m.dbl(quot(q.frontTravel, q.rearTravel));

    // A ratio of exactly 1 takes the first branch. Only that branch rounds the percentage to
    // double; the other keeps it extended, so the two must not be merged.
    if (compare(q.driveRatio, i(1)) >= 0)
        q.drivePercentage = m.dbl(mul(sub(q.driveRatio, i(1)), i(100)));
    else
        q.drivePercentage = mul(sub(i(1), q.driveRatio), i(100));
    q.tyreSplit = sub(rearTyre, frontTyre);

    q.wantedFraction = m.dbl(quot(i(c.wanted), i(100)));
    q.wantedPercentage = mul(c.wanted < 0 ? negate(q.wantedFraction) : q.wantedFraction, i(100));
    // The travel the front has to reach: a want of 5 leaves 95 % of the rear travel. Dividing by
    // the front belt ratio then gives the tyre.
    const Dyadic target = m.dbl(mul(sub(i(1), q.wantedFraction), q.rearTravel));
    q.requiredFrontTyre = quot(target, q.frontBeltRatio);

    q.speed1 = m.speed(c, rearTyre, c.klokgear1, c.bakgear1);
    q.speed2 = m.speed(c, rearTyre, c.klokgear2, c.bakgear2);
    return q;
}

std::array<std::string, 17> referenceTexts(const DriveCase& c, std::string_view sep, ModelOptions options)
{
    const DriveQuantities q = referenceQuantities(c, options);
    auto general = [&](const Dyadic& v) { return generalText(v, sep, options.twoStepDigits); };

    std::array<std::string, 17> t;
    // The order of the result texts, where pulley_rear comes before mid_pulley_rear, unlike in
    // DriveCase.
    const std::int32_t teeth[10] = {c.frontpulley, c.innercrossover, c.outercrossover, c.side_pulley_rear,
                                    c.pulley_rear,  c.mid_pulley_rear, c.klokgear1,     c.klokgear2,
                                    c.bakgear1,     c.bakgear2};
    for (int k = 0; k < 10; ++k)
        t[static_cast<std::size_t>(k)] = std::to_string(teeth[k]) + "T";

    const bool front = compare(q.driveRatio, i(1)) >= 0;
    t[10] = "This results in " + fixedTwoText(q.drivePercentage) + (front ? "% more front drive" : "% more rear drive");
    t[11] = general(q.driveRatio);
    t[12] = general(q.tyreSplit) + " mm";
    // Zero gets its own sentence. Otherwise the number is shown without its sign and the wording
    // tells the direction: -7 reads as 7 % more frontdrive.
    if (c.wanted == 0)
        t[13] = "For equal front- and reardrive";
    else
        t[13] = "For " + general(q.wantedPercentage) + (c.wanted < 0 ? "% more frontdrive" : "% more reardrive");
    t[14] = "Required Front Tire Size " + fixedTwoText(q.requiredFrontTyre) + "mm";
    t[15] = general(q.speed1);
    t[16] = general(q.speed2);
    return t;
}

} // namespace exact
