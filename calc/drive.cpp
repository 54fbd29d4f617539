#include "drive.h"

#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "drivemath.h"
#include "gearing.h"
#include "inputs.h"
#include "numfmt.h"

namespace calc {
namespace {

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

} // namespace

std::string_view resultName(Result r)
{
    const auto i = static_cast<std::size_t>(r);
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
    case Result::speed1: return "second_top_speed_kmh";
    case Result::speed2: return "first_top_speed_kmh";
    }
    return {};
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

    const math::BeltRatios belts = math::beltRatios(in);
    const math::Travels travels = math::travels(in, belts);

    t.add("This results in ").addFixedTwo(math::drivePercentage(travels.ratio));
    t.add(travels.ratio >= 1 ? "% more front drive" : "% more rear drive").sendTo(sink, Result::drive);

    t.addGeneral(travels.ratio, sep).sendTo(sink, Result::finalratio);
    t.addGeneral(math::tyreSplit(in), sep).add(" mm").sendTo(sink, Result::split);

    const std::int32_t wanted = in.reardrive_button;
    const double fraction = math::wantedFraction(wanted);
    if (wanted == 0)
        t.add("For equal front- and reardrive");
    else
        t.add("For ").addGeneral(math::wantedPercentage(wanted, fraction), sep)
            .add(wanted < 0 ? "% more frontdrive" : "% more reardrive");
    t.sendTo(sink, Result::Label6);

    t.add("Required Front Tire Size ").addFixedTwo(math::requiredFrontTyre(fraction, travels.rear, belts.front));
    t.add("mm").sendTo(sink, Result::needtire_front);

    // A failure in the speeds is dropped: the texts set so far stay, the
    // rest keep their previous values.
    try {
        const Gear first = firstGear(in), second = secondGear(in);
        t.addGeneral(math::topSpeed(in, second.clutchBell, second.spurGear), sep).sendTo(sink, Result::speed1);
        t.addGeneral(math::topSpeed(in, first.clutchBell, first.spurGear), sep).sendTo(sink, Result::speed2);
    } catch (...) {
    }
}

} // namespace calc
