/*
 * Sets two sets of stored inputs side by side and says how the right one departs from the left.
 * compare recalculates each side once, keeping the texts and the values behind them, and three
 * builders turn these into rows for inputs, results and key figures. The sides are shown as
 * rounded texts, while a calculated delta is right minus left on the unrounded values. A result
 * that a side could not reach stays blank and gets no delta. inReadingOrder picks rows out of a
 * comparison by position, and addEngineRows appends to its figures with the garage's help.
 */
#include "compare.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

#include "calc/decimaltext.h"
#include "calc/gearing.h"
#include "calc/sheet.h"
#include "engine/bestshift.h"
#include "garage/engine.h"
#include "garage/store.h"

namespace garage {
namespace {

// "+1.23" / "-1.23": the exact difference rounded to `decimals` places.
std::string signedFixed(const calc::Rational& v, int decimals)
{
    return calc::signedRoundedText(v, decimals);
}

// Right minus left, rounded; "" where a side is missing or the difference
// leaves the exact range.
std::string deltaText(const std::optional<calc::Rational>& left, const std::optional<calc::Rational>& right,
                      int decimals)
{
    if (!left || !right)
        return {};
    try {
        return signedFixed(*right - *left, decimals);
    } catch (const std::exception&) {
        return {};
    }
}

// Tenths without their sign: the signed texts put it before the sign word.
std::string tenths(std::int64_t v)
{
    return calc::tenthsText(std::llabs(v));
}

// A difference of drive percentages, positive for more rear drive.
std::string driveDelta(std::string number, bool moreRear)
{
    // The number arrives with its sign, and moreRear has to agree with it: "+5" with true reads
    // "+5 points more rear drive".
    return number + (moreRear ? " points more rear drive" : " points, more front drive");
}

// The result texts and the values behind them, as the recalculation set them.
struct Texts : calc::TextSink {
    // Empty until the recalculation sets it, which keeps a result never reached apart from one set
    // to an empty text.
    std::array<std::optional<std::string>, calc::kResultCount> text;
    calc::ResultValues values;
    void setText(calc::Result which, std::string_view t) override
    {
        text[static_cast<std::size_t>(which)] = std::string(t);
    }
    std::optional<calc::Rational> exact(calc::Result which) const
    {
        // Two things can be missing: the value itself, or an exact form of a value that is there.
        const auto& v = values[which];
        return v ? v->exact : std::nullopt;
    }
};

Texts resultTexts(const calc::DriveInputs& in)
{
    Texts t;
    try {
        // Texts and values land in t as they are computed, so what was set before an exception is
        // kept and still compared.
        calc::recalculate(in, t, ".", t.values);
    } catch (const std::exception&) {
        // Texts not reached stay empty and get no delta.
    }
    return t;
}

// A value behind a key figure, exact: a ratio of the inputs, or the binary
// value of one that carries pi (rollouts); nullopt where it cannot be
// computed. The top speeds are the recalculation's.
using Quantity = std::function<calc::Rational(const calc::DriveInputs&)>;

// Takes the long double's binary value as a ratio, so that rollouts and converted speeds go
// through the same subtraction and rounding as the exact ratios.
calc::Rational binary(long double v)
{
    return calc::Rational::ofBinary(v);
}

std::optional<calc::Rational> valueOf(const Quantity& q, const calc::DriveInputs& in)
{
    try {
        return q(in);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One row of the key figures. Name, label and unit are views, so what they point to must outlive
// the static table, as string literals do.
struct Figure {
    std::string_view name; // a speed's without its unit: calc::speedName adds it
    std::string_view label, unit; // a speed's unit is the one asked for
    int decimals;                 // of the delta
    Quantity value;
    // A top speed: the value behind that result's text, in km/h.
    std::optional<calc::Result> speed = std::nullopt;
};

const std::vector<Figure>& figures()
{
    using namespace calc;
    // The numbers run against the gears: speed2 is the first gear's and speed1 the second's. Both
    // leave the function empty, because figureRows takes a speed from the recalculation whenever
    // that last field is set.
    static const std::vector<Figure> kFigures{
        {speedStem(Result::speed2), "Top speed, 1st gear", "", 2, {}, Result::speed2},
        {speedStem(Result::speed1), "Top speed, 2nd gear", "", 2, {}, Result::speed1},
        {"first_rear_rollout_mm", "Rear rollout, 1st gear", "mm per engine turn", 4,
         [](const DriveInputs& in) { return binary(rearRollout(in, firstGear(in))); }},
        {"first_front_rollout_mm", "Front rollout, 1st gear", "mm per engine turn", 4,
         [](const DriveInputs& in) { return binary(frontRollout(in, firstGear(in))); }},
        {"second_rear_rollout_mm", "Rear rollout, 2nd gear", "mm per engine turn", 4,
         [](const DriveInputs& in) { return binary(rearRollout(in, secondGear(in))); }},
        {"second_front_rollout_mm", "Front rollout, 2nd gear", "mm per engine turn", 4,
         [](const DriveInputs& in) { return binary(frontRollout(in, secondGear(in))); }},
        {"ratio_gap", "Ratio gap (1st over 2nd)", "", 4,
         [](const DriveInputs& in) { return exactRatioGap(firstGear(in), secondGear(in)); }},
        {"rpm_after_shift", "Engine speed after the shift", "rpm", 1,
         [](const DriveInputs& in) {
             return exactRpmAfterShift(firstGear(in), secondGear(in), wholeRpm(in.enginerpm));
         }},
    };
    return kFigures;
}

std::string withUnit(std::string number, std::string_view unit)
{
    return unit.empty() ? number : number + " " + std::string(unit);
}

// The results that are bare numbers; the others carry their unit in the text.
std::string_view resultUnit(calc::Result r)
{
    switch (r) {
    case calc::Result::speed1:
    case calc::Result::speed2: return "km/h";
    default: return {};
    }
}

} // namespace

// Words the change of one input by its kind, empty when nothing changed. Teeth from 17 to 18 give
// "+1 tooth", and a percentage from 50 to 45 gives "-5 points, more front drive". resultDelta uses
// it too, for results that only repeat an input.
std::string inputDelta(const calc::InputInfo& info, std::int32_t left, std::int32_t right)
{
    // Widened before subtracting, since the difference of two 32-bit values may not fit in 32
    // bits.
    const std::int64_t d = std::int64_t{right} - left;
    if (d == 0)
        return {};
    const std::string sign = d > 0 ? "+" : "-";
    switch (info.kind) {
    case calc::InputKind::teeth: return sign + std::to_string(std::llabs(d)) + (std::llabs(d) == 1 ? " tooth" : " teeth");
    case calc::InputKind::tyreTenths: return sign + tenths(d) + " mm";
    case calc::InputKind::engineRpm: return sign + std::to_string(std::llabs(d)) + " rpm";
    case calc::InputKind::percent: return driveDelta(sign + std::to_string(std::llabs(d)), d > 0);
    }
    return {};
}

namespace {

std::vector<CompareRow> inputRows(const calc::StoredInputs& left, const calc::StoredInputs& right)
{
    std::vector<CompareRow> rows;
    for (const calc::InputInfo& info : calc::kInputs) {
        // Stored values are found by the input's index, while the rows follow the order of
        // kInputs.
        const std::size_t i = calc::indexOf(info.input);
        auto text = [&](std::int32_t v) {
            return info.kind == calc::InputKind::tyreTenths ? tenths(v) : std::to_string(v);
        };
        CompareRow row{std::string(info.name), std::string(info.label), text(left[i]), text(right[i]), false, {},
                       std::string(calc::kindUnit(info.kind))};
        row.differs = left[i] != right[i];
        row.delta = inputDelta(info, left[i], right[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A top speed in mph: the window's texts are km/h, so the numbers are its
// speeds converted.
void inMph(CompareRow& row, calc::Result which, const Texts& ta, const Texts& tb, calc::SpeedUnit unit)
{
    // Each side is converted by itself, so a side without a speed, or one that fails to convert,
    // leaves the other's number standing.
    auto converted = [&](const Texts& t) -> std::optional<calc::Rational> {
        const auto& v = t.values[which];
        if (!v)
            return std::nullopt;
        try {
            return binary(calc::speedIn(unit, v->binary));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto va = converted(ta), vb = converted(tb);
    const auto r = static_cast<std::size_t>(which);
    row.unit = calc::unitName(unit);
    // A number needs both the window's text and a converted value; with either missing the side
    // stays blank.
    row.left = ta.text[r] && va ? calc::numberText(va->value()) : "";
    row.right = tb.text[r] && vb ? calc::numberText(vb->value()) : "";
    // Compared as shown, so a difference too small to change the text counts as none and gets no
    // delta.
    row.differs = row.left != row.right;
    if (const std::string d = deltaText(va, vb, 2); row.differs && !d.empty())
        row.delta = withUnit(d, row.unit);
}

// The change of a result whose texts differ, in its unit.
std::string resultDelta(calc::Result which, const Texts& ta, const Texts& tb, const calc::StoredInputs& left,
                        const calc::StoredInputs& right)
{
    using calc::Result;
    // Only the exact values are used here; where one is missing, numeric returns an empty delta
    // although the texts differ.
    const auto va = ta.exact(which), vb = tb.exact(which);
    auto numeric = [&](int decimals, std::string_view deltaUnit) {
        const std::string d = deltaText(va, vb, decimals);
        return d.empty() ? d : withUnit(d, deltaUnit);
    };
    auto ofInput = [&](const calc::InputInfo& info) {
        return inputDelta(info, left[calc::indexOf(info.input)], right[calc::indexOf(info.input)]);
    };
    // Relies on the order of the enum: the results up to bakgear2screen each repeat an input and
    // take that input's delta.
    if (static_cast<int>(which) <= static_cast<int>(Result::bakgear2screen)) {
        // "frontpulley_screen" and "klokgear1screen" show the input of that name.
        const std::string name(calc::resultName(which));
        // Cuts 7 characters for "_screen" or 6 for "screen", giving "frontpulley" and "klokgear1".
        // The answer is dereferenced unchecked, so a result added to this range needs a name built
        // from an input's.
        return ofInput(*calc::findInput(name.substr(0, name.size() - (name.ends_with("_screen") ? 7 : 6))));
    }
    switch (which) {
    case Result::drive: {
        const std::string d = deltaText(va, vb, 2);
        // A non-empty d means that both values exist, so they can be dereferenced for the
        // direction.
        return d.empty() ? d : driveDelta(d, *vb >= *va);
    }
    case Result::finalratio: return numeric(6, "");
    case Result::split: return numeric(4, "mm");
    // This result follows the rear drive input, so its change is worded as that input's.
    case Result::Label6: return ofInput(calc::inputInfo(calc::Input::reardrive_button));
    case Result::needtire_front: return numeric(2, "mm");
    case Result::speed1:
    case Result::speed2: return numeric(2, "km/h");
    default: return {};
    }
}

std::vector<CompareRow> resultRows(const Texts& ta, const Texts& tb, const calc::StoredInputs& left,
                                   const calc::StoredInputs& right, calc::SpeedUnit unit)
{
    std::vector<CompareRow> rows;
    for (int r = 0; r < calc::kResultCount; ++r) {
        const auto which = static_cast<calc::Result>(r);
        CompareRow row{std::string(calc::resultName(which)), std::string(calc::resultLabel(which)),
                       ta.text[r].value_or(""), tb.text[r].value_or(""), false, {}, std::string(resultUnit(which))};
        // Only the top speeds have a stem; in mph they are rebuilt from their values, and the
        // other results keep the window's texts.
        if (unit == calc::SpeedUnit::mph && !calc::speedStem(which).empty()) {
            inMph(row, which, ta, tb, unit);
        } else {
            // Compares the optionals and not the row's strings: a text that was never set differs
            // from an empty one, though both are shown blank.
            row.differs = ta.text[r] != tb.text[r];
            if (row.differs && ta.text[r] && tb.text[r])
                row.delta = resultDelta(which, ta, tb, left, right);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<CompareRow> figureRows(const Texts& ta, const Texts& tb, const calc::DriveInputs& a,
                                   const calc::DriveInputs& b, calc::SpeedUnit unit)
{
    std::vector<CompareRow> rows;
    for (const Figure& f : figures()) {
        // Speeds come from the recalculation already done, the other figures from the inputs
        // directly, so these can still appear when the recalculation stopped early.
        auto va = f.speed ? ta.exact(*f.speed) : valueOf(f.value, a);
        auto vb = f.speed ? tb.exact(*f.speed) : valueOf(f.value, b);
        const std::string name = f.speed ? calc::speedName(f.name, unit) : std::string(f.name);
        const std::string figureUnit = f.speed ? std::string(calc::unitName(unit)) : std::string(f.unit);
        if (f.speed && unit == calc::SpeedUnit::mph) {
            const auto converted = [unit](const std::optional<calc::Rational>& v) {
                return v ? std::optional(binary(calc::speedIn(unit, v->value()))) : std::nullopt;
            };
            // Converted before the texts and the delta are made, so that both are in mph and the
            // delta is not a converted rounding.
            va = converted(va);
            vb = converted(vb);
        }
        CompareRow row{name, std::string(f.label), va ? calc::numberText(va->value()) : "",
                       vb ? calc::numberText(vb->value()) : "", false, {}, figureUnit};
        row.differs = row.left != row.right;
        // The delta comes from the unrounded values and may differ in its last digit from the
        // difference of the two numbers shown.
        if (const std::string d = deltaText(va, vb, f.decimals); row.differs && !d.empty())
            row.delta = withUnit(d, figureUnit);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

Comparison compare(const calc::StoredInputs& left, const calc::StoredInputs& right, calc::SpeedUnit unit)
{
    const calc::DriveInputs a = calc::driveInputs(left), b = calc::driveInputs(right);
    // The results and the figures share these, so each side is recalculated once.
    const Texts ta = resultTexts(a), tb = resultTexts(b);
    Comparison out;
    out.inputs = inputRows(left, right);
    out.results = resultRows(ta, tb, left, right, unit);
    out.figures = figureRows(ta, tb, a, b, unit);
    out.unit = unit;
    return out;
}

// Expects the rows in the order compare leaves them, as they are picked by index. Applying it to
// its own output would pick wrong rows, and a comparison with too few rows makes at() throw.
Comparison inReadingOrder(const Comparison& c)
{
    Comparison out;
    out.unit = c.unit;
    for (const calc::Input input : calc::kInputReadingOrder)
        out.inputs.push_back(c.inputs.at(calc::indexOf(input)));
    for (const calc::Result which : calc::kResultReadingOrder) {
        out.results.push_back(c.results.at(static_cast<std::size_t>(which)));
        // The name changes from the result's own to its key for the comparison's unit.
        out.results.back().name = calc::resultKey(which, c.unit);
    }
    // Copied whole, so engine rows appended earlier are kept.
    out.figures = c.figures;
    return out;
}

namespace {

// A side's best shift with its engine, shifting at its engine speed: the
// rpm, or why there is none.
struct SideShift {
    std::optional<calc::Rational> rpm;
    std::string text;
};

SideShift bestShiftOf(Garage& garage, const EngineSide& side)
{
    if (side.engine.empty())
        return {std::nullopt, "no engine"};
    const std::optional<EngineRevision> kept = garage.engineNamed(side.engine);
    // A name the garage does not hold and a kept engine that engineOf cannot turn into one end in
    // the same answer.
    const std::optional<engine::Engine> e = kept ? engineOf(kept->engine) : std::nullopt;
    if (!e)
        return {std::nullopt, "engine not in the garage"};
    // The last argument is this side's own engine speed, so one engine can give different answers
    // for two sides.
    const engine::BestShiftAnswer a = engine::bestShift(*e, calc::driveInputs(side.inputs),
                                                        side.inputs[calc::indexOf(calc::Input::enginerpm)]);
    if (!a.shift)
        return {std::nullopt, "refused"};
    return {a.shift->rpm, calc::roundedText(a.shift->rpm, engine::kRpmDecimals)};
}

} // namespace

// Appends two rows, the engines' names and their best shifts, to the figures already there; a
// second call would add them again.
void addEngineRows(Garage& garage, const EngineSide& left, const EngineSide& right, Comparison& c)
{
    CompareRow engineRow{"engine", "Engine", left.engine.empty() ? "none" : left.engine,
                         right.engine.empty() ? "none" : right.engine, false, "", ""};
    engineRow.differs = engineRow.left != engineRow.right;
    c.figures.push_back(std::move(engineRow));
    const SideShift l = bestShiftOf(garage, left), r = bestShiftOf(garage, right);
    // The unit stands only where both sides have an rpm, because a side may hold words such as "no
    // engine" instead.
    CompareRow shiftRow{"best_shift_rpm", "Best shift (rpm)", l.text, r.text, l.text != r.text, "",
                        l.rpm && r.rpm ? "rpm" : ""};
    // Subtracts the exact speeds and rounds once, instead of subtracting the two rounded texts.
    if (l.rpm && r.rpm && *l.rpm != *r.rpm)
        shiftRow.delta = calc::signedRoundedText(*r.rpm - *l.rpm, engine::kRpmDecimals) + " rpm";
    c.figures.push_back(std::move(shiftRow));
}

} // namespace garage
