#include "drive.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "numfmt.h"

namespace calc {
namespace {

using ext = long double;
using Kind = FloatError::Kind;

constexpr ext kPi = std::numbers::pi_v<long double>;
static_assert(kPi == 0xc.90fdaa22168c235p-2L, "pi must be the extended value nearest to it");

// Every operation runs in extended precision; a result that is not finite
// is reported at the operation that produced it, the way the x87 exception
// masks of the original platform would report it.
[[noreturn]] void fail(Kind kind)
{
    throw FloatError(kind);
}

ext checked(ext r)
{
    if (std::isnan(r))
        fail(Kind::Invalid);
    if (std::isinf(r))
        fail(Kind::Overflow);
    return r;
}

ext divide(ext a, ext b)
{
    if (b == 0)
        fail(a == 0 || std::isnan(a) ? Kind::Invalid : Kind::DivisionByZero);
    return checked(a / b);
}

ext multiply(ext a, ext b)
{
    return checked(a * b);
}

ext subtract(ext a, ext b)
{
    return checked(a - b);
}

// A quantity stored as double: one rounding of the extended result.
double toDouble(ext v)
{
    const double d = static_cast<double>(v);
    if (std::isinf(d))
        fail(Kind::Overflow);
    return d;
}

constexpr std::array<std::string_view, kResultCount> kResultNames{
    "frontpulley_screen", "innercrossover_screen", "outercrossover_screen", "side_pulley_rear_screen",
    "pulley_rear_screen", "mid_pulley_rear_screen", "klokgear1screen", "klokgear2screen", "bakgear1screen",
    "bakgear2screen", "drive", "finalratio", "split", "Label6", "needtire_front", "speed1", "speed2"};

// Builds one text at a time on the stack; big enough for the longest fixed
// two-decimal text with its longest surrounding words.
class TextBuilder {
public:
    TextBuilder& add(std::string_view s)
    {
        std::memcpy(end_, s.data(), s.size());
        end_ += s.size();
        return *this;
    }
    TextBuilder& addInt(std::int32_t v)
    {
        end_ = std::to_chars(end_, end_ + 11, v).ptr;
        return *this;
    }
    TextBuilder& addGeneral(ext v, std::string_view sep)
    {
        end_ += writeGeneralText(end_, v, sep);
        return *this;
    }
    TextBuilder& addFixedTwo(ext v)
    {
        end_ += writeFixedTwoText(end_, v);
        return *this;
    }
    void sendTo(TextSink& sink, Result which)
    {
        sink.setText(which, {buf_, static_cast<std::size_t>(end_ - buf_)});
        end_ = buf_;
    }

private:
    char buf_[kFixedTwoTextMax + 64];
    char* end_ = buf_;
};

// Top speed in km/h of one gear pair.
double topSpeed(const DriveInputs& in, std::int32_t clutchBell, std::int32_t spurGear)
{
    const double shaftRpm = toDouble(multiply(divide(clutchBell, spurGear), in.enginerpm));
    const double rearAxleRpm = toDouble(multiply(divide(in.mid_pulley_rear, in.pulley_rear), shaftRpm));
    const double mmPerMinute = toDouble(multiply(multiply(in.reartiresize, kPi), rearAxleRpm));
    double speed = toDouble(divide(mmPerMinute, 1000));
    speed = toDouble(divide(speed, 1000));
    return toDouble(multiply(speed, 60));
}

} // namespace

std::string_view resultName(Result r)
{
    const auto i = static_cast<std::size_t>(r);
    return i < kResultNames.size() ? kResultNames[i] : std::string_view{};
}

long double tyreFromTenths(std::int32_t tenths)
{
    return tenths / 10.0L;
}

void recalculate(const DriveInputs& in, TextSink& sink, std::string_view sep)
{
    if (sep.size() > kMaxDecimalSeparator)
        throw std::invalid_argument("decimal separator too long");

    TextBuilder t;
    t.addInt(in.frontpulley).add("T").sendTo(sink, Result::frontpulley_screen);
    t.addInt(in.innercrossover).add("T").sendTo(sink, Result::innercrossover_screen);
    t.addInt(in.outercrossover).add("T").sendTo(sink, Result::outercrossover_screen);
    t.addInt(in.side_pulley_rear).add("T").sendTo(sink, Result::side_pulley_rear_screen);
    t.addInt(in.pulley_rear).add("T").sendTo(sink, Result::pulley_rear_screen);
    t.addInt(in.mid_pulley_rear).add("T").sendTo(sink, Result::mid_pulley_rear_screen);
    t.addInt(in.klokgear1).add("T").sendTo(sink, Result::klokgear1screen);
    t.addInt(in.klokgear2).add("T").sendTo(sink, Result::klokgear2screen);
    t.addInt(in.bakgear1).add("T").sendTo(sink, Result::bakgear1screen);
    t.addInt(in.bakgear2).add("T").sendTo(sink, Result::bakgear2screen);

    // Turns of each axle per turn of the middle shaft.
    const double rearRatio = toDouble(divide(in.mid_pulley_rear, in.pulley_rear));
    const double crossoverRatio = toDouble(divide(in.side_pulley_rear, in.outercrossover));
    const double frontRatio = toDouble(multiply(divide(in.innercrossover, in.frontpulley), crossoverRatio));

    const double rearTravel = toDouble(multiply(in.reartiresize, rearRatio));
    const double frontTravel = toDouble(multiply(in.fronttiresize, frontRatio));
    const double driveRatio = toDouble(divide(frontTravel, rearTravel));

    t.add("This results in ");
    if (driveRatio >= 1) {
        const double percent = toDouble(multiply(subtract(driveRatio, 1), 100));
        t.addFixedTwo(percent).add("% more front drive");
    } else {
        const ext percent = multiply(subtract(1, driveRatio), 100);
        t.addFixedTwo(percent).add("% more rear drive");
    }
    t.sendTo(sink, Result::drive);

    t.addGeneral(driveRatio, sep).sendTo(sink, Result::finalratio);

    const ext split = subtract(in.reartiresize, in.fronttiresize);
    t.addGeneral(split, sep).add(" mm").sendTo(sink, Result::split);

    const std::int32_t wanted = in.reardrive_button;
    const double wantedFraction = toDouble(divide(wanted, 100));
    if (wanted < 0)
        t.add("For ").addGeneral(multiply(-wantedFraction, 100), sep).add("% more frontdrive");
    else if (wanted > 0)
        t.add("For ").addGeneral(multiply(wantedFraction, 100), sep).add("% more reardrive");
    else
        t.add("For equal front- and reardrive");
    t.sendTo(sink, Result::Label6);

    const double targetFrontTravel = toDouble(multiply(subtract(1, wantedFraction), rearTravel));
    const ext requiredFront = divide(targetFrontTravel, frontRatio);
    t.add("Required Front Tire Size ").addFixedTwo(requiredFront).add("mm").sendTo(sink, Result::needtire_front);

    // A failure in the speeds is dropped: the texts set so far stay, the
    // rest keep their previous values.
    try {
        t.addGeneral(topSpeed(in, in.klokgear1, in.bakgear1), sep).sendTo(sink, Result::speed1);
        t.addGeneral(topSpeed(in, in.klokgear2, in.bakgear2), sep).sendTo(sink, Result::speed2);
    } catch (...) {
    }
}

} // namespace calc
