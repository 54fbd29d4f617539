/*
 * Turns the drive inputs into the result texts, sends them one by one to a TextSink and, on
 * request, keeps the number behind each. Both forms of recalculate run the same template, and its
 * Values argument decides whether numbers are kept, so the texts cannot differ between them.
 * Control runs from the tooth counts through belt ratios and travels to the drive, the split, the
 * wanted drive and the front tyre, and ends with the top speeds. A failure before the speeds
 * reaches the caller, while one within them is caught here.
 */
#include "drive.h"

#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

#include "drivemath.h"
#include "gearing.h"
#include "inputs.h"
#include "numfmt.h"

namespace calc {
namespace {

// Indexed by the value of Result, so the names must stay in the order of the enum.
constexpr std::array<std::string_view, kResultCount> kResultNames{
    "frontpulley_screen", "innercrossover_screen", "outercrossover_screen", "side_pulley_rear_screen",
    "pulley_rear_screen", "mid_pulley_rear_screen", "klokgear1screen", "klokgear2screen", "bakgear1screen",
    "bakgear2screen", "drive", "finalratio", "split", "Label6", "needtire_front", "speed1", "speed2"};

// Builds one text at a time on the stack; big enough for the longest fixed
// two-decimal text with its longest surrounding words.
class TextBuilder {
public:
    // The add methods append at end_ without testing for room, so the pieces of one text must fit
    // in buf_ together.
    TextBuilder& add(std::string_view s)
    {
        std::memcpy(end_, s.data(), s.size());
        end_ += s.size();
        return *this;
    }
    TextBuilder& addInt(std::int32_t v)
    {
        // Eleven characters hold the longest value, "-2147483648". No terminator is written; end_
        // alone marks where the text stops.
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
        // The view points into buf_, which the next text overwrites, so a sink has to copy what it
        // wants to keep. Moving end_ back afterwards readies the builder for the next text.
        sink.setText(which, {buf_, static_cast<std::size_t>(end_ - buf_)});
        end_ = buf_;
    }

private:
    char buf_[kFixedTwoTextMax + 64];
    char* end_ = buf_;
};

} // namespace

std::string_view resultName(Result r)
{
    const auto i = static_cast<std::size_t>(r);
    // A negative value cast to an unsigned size becomes huge, so this one comparison covers both
    // ends.
    return i < kResultNames.size() ? kResultNames[i] : std::string_view{};
}

std::string_view resultLabel(Result r)
{
    switch (r) {
    case Result::frontpulley_screen: return inputInfo(Input::frontpulley).label;
    case Result::innercrossover_screen: return inputInfo(Input::innercrossover).label;
    case Result::outercrossover_screen: return inputInfo(Input::outercrossover).label;
    case Result::side_pulley_rear_screen: return inputInfo(Input::side_pulley_rear).label;
    case Result::pulley_rear_screen: return inputInfo(Input::pulley_rear).label;
    case Result::mid_pulley_rear_screen: return inputInfo(Input::mid_pulley_rear).label;
    case Result::klokgear1screen: return inputInfo(Input::klokgear1).label;
    case Result::klokgear2screen: return inputInfo(Input::klokgear2).label;
    case Result::bakgear1screen: return inputInfo(Input::bakgear1).label;
    case Result::bakgear2screen: return inputInfo(Input::bakgear2).label;
    case Result::drive: return "Drive";
    case Result::finalratio: return "Drive ratio";
    case Result::split: return "Split";
    case Result::Label6: return "Wanted";
    case Result::needtire_front: return "Front tyre needed";
    // The numbers run against the gears: speed1 belongs to the 2nd gear and speed2 to the 1st, as
    // klokgear2 and bakgear2 are the 1st gear's pair.
    case Result::speed1: return "2nd top speed";
    case Result::speed2: return "1st top speed";
    }
    return {};
}

std::string_view resultKey(Result r)
{
    switch (r) {
    case Result::frontpulley_screen: return "front_pulley";
    case Result::innercrossover_screen: return "inner_crossover_pulley";
    case Result::outercrossover_screen: return "outer_crossover_pulley";
    case Result::side_pulley_rear_screen: return "rear_side_pulley";
    case Result::pulley_rear_screen: return "rear_pulley";
    case Result::mid_pulley_rear_screen: return "rear_middle_pulley";
    case Result::klokgear1screen: return "second_clutch_bell";
    case Result::klokgear2screen: return "first_clutch_bell";
    case Result::bakgear1screen: return "second_spur_gear";
    case Result::bakgear2screen: return "first_spur_gear";
    case Result::drive: return "drive";
    case Result::finalratio: return "drive_ratio";
    case Result::split: return "split";
    case Result::Label6: return "wanted";
    case Result::needtire_front: return "front_tyre_needed";
    case Result::speed1:
    case Result::speed2: {
        // Static, so that the returned view stays valid after the call; the strings are built
        // once, on first use. The comparison below serves as the index: false picks speed1, true
        // picks speed2.
        static const std::string kKmh[] = {speedName(speedStem(Result::speed1), SpeedUnit::kmh),
                                           speedName(speedStem(Result::speed2), SpeedUnit::kmh)};
        return kKmh[r == Result::speed2];
    }
    }
    return {};
}

std::string_view speedStem(Result r)
{
    switch (r) {
    case Result::speed1: return "second_top_speed";
    case Result::speed2: return "first_top_speed";
    default: return {};
    }
}

namespace {

// The window's recalculation keeps no values: nothing is formed for them.
struct NoValues {
    // The exact form arrives as a callable and is not called here, which spares the window the
    // rational arithmetic.
    template <class Exact>
    void keep(Result, ext, Exact&&)
    {
    }
    void speedsFailed(const FloatError&) {}
};

// Writes into the caller's ResultValues through a reference, so that object must outlive the
// recalculation.
struct KeptValues {
    ResultValues& values;
    template <class Exact>
    void keep(Result r, ext binary, Exact&& exact)
    {
        std::optional<Rational> e;
        try {
            e = exact();
        } catch (const std::exception&) {
            // Beyond the exact range: the value has no exact form.
        }
        // Stored even when the exact form could not be made; the binary value then stands alone.
        values.value[static_cast<std::size_t>(r)] = ResultValue{binary, e};
    }
    void speedsFailed(const FloatError& e) { values.speedFailure = e; }
};

template <class Values>
void recalculateInto(const DriveInputs& in, TextSink& sink, std::string_view sep, Values& values)
{
    // Tested before anything is sent, so a refused separator leaves the sink untouched. The limit
    // also bounds what the separator can take up in the builder's fixed buffer.
    if (sep.size() > kMaxDecimalSeparator)
        throw std::invalid_argument("decimal separator too long");

    TextBuilder t;
    // Sends a count such as 20 as "20T" and keeps it as 20; a whole number is its own exact form.
    auto teeth = [&](std::int32_t n, Result r) {
        t.addInt(n).add("T").sendTo(sink, r);
        values.keep(r, n, [n] { return Rational(n); });
    };
    teeth(in.frontpulley, Result::frontpulley_screen);
    teeth(in.innercrossover, Result::innercrossover_screen);
    teeth(in.outercrossover, Result::outercrossover_screen);
    teeth(in.side_pulley_rear, Result::side_pulley_rear_screen);
    teeth(in.pulley_rear, Result::pulley_rear_screen);
    teeth(in.mid_pulley_rear, Result::mid_pulley_rear_screen);
    teeth(in.klokgear1, Result::klokgear1screen);
    teeth(in.klokgear2, Result::klokgear2screen);
    teeth(in.bakgear1, Result::bakgear1screen);
    teeth(in.bakgear2, Result::bakgear2screen);

    // From here on the arithmetic can throw FloatError; the ten tooth counts have been sent by
    // then and stay.
    const math::BeltRatios belts = math::beltRatios(in);
    const math::Travels travels = math::travels(in, belts);

    const ext percentage = math::drivePercentage(travels.ratio);
    // The same test as in drivePercentage, so the words match the way the percentage was formed. A
    // ratio of exactly 1 reads as front drive.
    const bool moreFront = travels.ratio >= 1;
    t.add("This results in ").addFixedTwo(percentage);
    t.add(moreFront ? "% more front drive" : "% more rear drive").sendTo(sink, Result::drive);
    // The text shows a size and a direction, the kept value a sign: a ratio of 1.05 is kept as
    // about -5, one of 0.95 as about 5. Zero is set apart because negating it would keep a
    // negative zero.
    values.keep(Result::drive, percentage == 0 ? ext(0) : moreFront ? -percentage : percentage,
                [&] { return exactSignedDrivePercentage(in); });

    t.addGeneral(travels.ratio, sep).sendTo(sink, Result::finalratio);
    values.keep(Result::finalratio, travels.ratio, [&] { return exactDriveRatio(in); });
    const ext split = math::tyreSplit(in);
    t.addGeneral(split, sep).add(" mm").sendTo(sink, Result::split);
    values.keep(Result::split, split, [&] { return exactTyreSplit(in); });

    const std::int32_t wanted = in.reardrive_button;
    // Formed even when nothing is wanted, because the front tyre below needs it; a fraction of 0
    // asks for equal travel front and rear.
    const double fraction = math::wantedFraction(wanted);
    ext wantedValue(0);
    if (wanted == 0) {
        t.add("For equal front- and reardrive");
    } else {
        // For -5 the fraction is about -0.05 and the text shows about 5 with "more frontdrive";
        // the kept value gets its minus sign back on the last line of this branch.
        const ext shown = math::wantedPercentage(wanted, fraction);
        t.add("For ").addGeneral(shown, sep).add(wanted < 0 ? "% more frontdrive" : "% more reardrive");
        wantedValue = wanted < 0 ? -shown : shown;
    }
    t.sendTo(sink, Result::Label6);
    values.keep(Result::Label6, wantedValue, [wanted] { return Rational(wanted); });

    const ext tyre = math::requiredFrontTyre(fraction, travels.rear, belts.front);
    t.add("Required Front Tire Size ").addFixedTwo(tyre);
    t.add("mm").sendTo(sink, Result::needtire_front);
    values.keep(Result::needtire_front, tyre, [&] { return exactRequiredFrontTyre(in); });

    // A failure in the speeds is dropped: the texts set so far stay, the
    // rest keep their previous values.
    try {
        const Gear first = firstGear(in), second = secondGear(in);
        // The 2nd gear comes first. If it fails, the 1st is not tried and neither speed is set; if
        // only the 1st fails, speed1 stays.
        const double speed1 = math::topSpeed(in, second.clutchBell, second.spurGear);
        t.addGeneral(speed1, sep).sendTo(sink, Result::speed1);
        values.keep(Result::speed1, speed1, [speed1] { return Rational::ofBinary(speed1); });
        const double speed2 = math::topSpeed(in, first.clutchBell, first.spurGear);
        t.addGeneral(speed2, sep).sendTo(sink, Result::speed2);
        values.keep(Result::speed2, speed2, [speed2] { return Rational::ofBinary(speed2); });
    } catch (const FloatError& e) {
        // Recorded so that ResultValues::at can throw it again when a missing speed is asked for.
        // Other exceptions leave no record.
        values.speedsFailed(e);
    } catch (...) {
    }
}

} // namespace

const ResultValue& ResultValues::at(Result r) const
{
    if (const auto& v = (*this)[r])
        return *v;
    // Looked at only after the value itself: when speed2 alone failed, speed1 has a value and has
    // already been returned, although speedFailure is set.
    if (speedFailure && (r == Result::speed1 || r == Result::speed2))
        throw *speedFailure;
    throw std::logic_error("no value for " + std::string(resultName(r)));
}

void recalculate(const DriveInputs& in, TextSink& sink, std::string_view sep)
{
    NoValues none;
    recalculateInto(in, sink, sep, none);
}

// Nothing in values is cleared first, so entries and a speedFailure from an earlier run remain
// where this run does not write. Start from a fresh object if an empty entry is to mean that this
// run did not set it.
void recalculate(const DriveInputs& in, TextSink& sink, std::string_view sep, ResultValues& values)
{
    KeptValues kept{values};
    recalculateInto(in, sink, sep, kept);
}

} // namespace calc
