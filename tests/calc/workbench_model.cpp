/*
 * Works out expected gearing values for the tests in Dyadic numbers, an integer times a power of
 * two, rounding to 256 bits after each step. The gear model follows its own formulas, while the
 * window's speed and percentage come from referenceQuantities and so carry its roundings. A
 * printed number is then judged against such a value.
 */
#include "workbench_model.h"

namespace exact {
namespace {

// 256 bits are about 77 decimal digits, so the string holds more than the rounding uses.
constexpr std::string_view kPiDigits =
    "3.141592653589793238462643383279502884197169399375105820974944592307816406286208998628034825342117068";

} // namespace

Dyadic precise(std::int64_t num, std::int64_t den)
{
    return divideRounded(fromInt(num), fromInt(den), kPreciseBits);
}

const Dyadic& precisePi()
{
    // Converted on the first call only; the reference stays valid until the program ends.
    static const Dyadic pi = decimalRounded(kPiDigits, kPreciseBits);
    return pi;
}

Dyadic preciseProduct(const Dyadic& a, const Dyadic& b)
{
    return roundTo(multiply(a, b), kPreciseBits);
}

Dyadic preciseQuotient(const Dyadic& a, const Dyadic& b)
{
    return divideRounded(a, b, kPreciseBits);
}

GearModel gearModel(const DriveCase& c, std::int32_t bell, std::int32_t spur)
{
    // Straight from the definitions, one exact step at a time.
    const Dyadic rearTyre = precise(c.rearTenths, 10);
    const Dyadic frontTyre = precise(c.frontTenths, 10);
    GearModel m;
    m.gearboxRatio = precise(spur, bell);
    m.rearFinalRatio = preciseProduct(m.gearboxRatio, precise(c.pulley_rear, c.mid_pulley_rear));
    const Dyadic frontBelt = preciseProduct(precise(c.frontpulley, c.innercrossover),
                                            precise(c.outercrossover, c.side_pulley_rear));
    m.frontFinalRatio = preciseProduct(m.gearboxRatio, frontBelt);
    // Circumference over final ratio, so a higher ratio means a shorter rollout.
    m.rearRollout = preciseQuotient(preciseProduct(precisePi(), rearTyre), m.rearFinalRatio);
    m.frontRollout = preciseQuotient(preciseProduct(precisePi(), frontTyre), m.frontFinalRatio);
    return m;
}

Dyadic windowTopSpeed(DriveCase c, std::int32_t bell, std::int32_t spur, std::int32_t rpm)
{
    // Any gear is put in the first slot, because speed1 is what is read back. c is a copy, so the
    // caller's case is untouched.
    c.klokgear1 = bell;
    c.bakgear1 = spur;
    c.rpm = rpm;
    return referenceQuantities(c).speed1;
}

Dyadic windowSignedDrivePercentage(const DriveCase& c)
{
    const DriveQuantities q = referenceQuantities(c);
    // A ratio of 0.998 keeps its sign; 1 or more is negated.
    return compare(q.driveRatio, fromInt(1)) >= 0 ? negate(q.drivePercentage) : q.drivePercentage;
}

std::string generalTextMismatch(std::string_view got, const Dyadic& value)
{
    const std::string want = generalText(value, ".");
    if (got == want)
        return {};
    // Five units of the 19th digit at most, half a unit at least.
    static const Dyadic below = decimalRounded("0.999999999999999995", kPreciseBits);
    static const Dyadic above = decimalRounded("1.000000000000000005", kPreciseBits);
    const std::string low = generalText(preciseProduct(value, below), ".");
    const std::string high = generalText(preciseProduct(value, above), ".");
    // Differing texts mean a rounding boundary lies between the two neighbours, and either is
    // accepted. If they agree, only the exact text will do.
    if (low != high && (got == low || got == high))
        return {};
    return "\"" + std::string(got) + "\", exact \"" + want + "\" (value " + value.mag.decimal() + " * 2^" +
           std::to_string(value.exp) + ")";
}

} // namespace exact
