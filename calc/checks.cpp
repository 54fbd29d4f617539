/*
 * Tests a request against the setup and returns what is wrong or surprising about it as a list of
 * findings. The checks share no state: each starts with an empty list and appends in the order of
 * its tests, so an empty result means there is nothing to report. An error does not by itself end
 * a check, so one call can report several; the wear check alone returns early on errors, before it
 * works out the front tyre to fit. A bad request comes back as a finding, not as an exception, so
 * the caller has to ask hasError.
 */
#include "checks.h"

#include <algorithm>
#include <string_view>

#include "decimaltext.h"
#include "inputs.h"
#include "numfmt.h"

namespace calc {
namespace {

Finding error(std::string message)
{
    return {true, std::move(message)};
}

Finding note(std::string message)
{
    return {false, std::move(message)};
}

std::string tyreRangeText()
{
    return rangeText(InputKind::tyreTenths, kTyreTenthsRange) + " mm";
}

// A tyre outside the range, rounded away from it, so that 85.004 mm never
// reads as 85.00.
std::string outsideText(const FrontTyreToFit& fit)
{
    // The range counts tenths of a millimetre, hence the 10. With an upper end of 85 mm, 85.004
    // becomes 85.01; with a lower end of 40 mm, 39.996 becomes 39.99. Whatever is not above the
    // maximum is rounded down, so this fits only a tyre already known to be outside the range.
    const bool above = fit.exact > Rational(kTyreTenthsRange.maximum, 10);
    return roundedText(fit.exact, 2, above ? Rounding::up : Rounding::down);
}

std::string aboveEngine(std::int32_t shiftRpm, std::int32_t rpm, std::string_view whose)
{
    return "a shift at " + std::to_string(shiftRpm) + " rpm is above " + std::string(whose) + " engine speed of " +
           std::to_string(rpm) + " rpm: the engine never gets there";
}

} // namespace

bool hasError(const std::vector<Finding>& findings)
{
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

std::vector<Finding> checkShift(const DriveInputs& in, std::int32_t shiftRpm)
{
    std::vector<Finding> found;
    const std::int32_t rpm = wholeRpm(in.enginerpm);
    // A shift exactly at the engine speed is accepted.
    if (shiftRpm > rpm)
        found.push_back(error(aboveEngine(shiftRpm, rpm, "the setup's")));
    const Gear first = firstGear(in);
    const Gear second = secondGear(in);
    // Zero means equally tall gears and a negative value a shorter 2nd gear; a positive one is the
    // usual case and adds nothing. Both findings are notes, because the shift can still be
    // computed.
    const int taller = shiftDirection(first, second);
    if (taller == 0)
        found.push_back(note(gearText("2nd", second) + " is as tall as " + gearText("1st", first) +
                             ": the engine speed does not drop at the shift"));
    else if (taller < 0)
        found.push_back(note(gearText("2nd", second) + " is shorter than " + gearText("1st", first) +
                             ": the engine speed rises at the shift instead of dropping"));
    return found;
}

std::vector<Finding> checkWear(const DriveInputs& in, const WearRequest& request)
{
    std::vector<Finding> found;
    if (request.steps < 1)
        found.push_back(error("a run of " + std::to_string(request.steps) + " steps: it needs at least 1 step"));
    const struct {
        std::string_view name;
        std::int32_t newTenths, wearThousandths;
    } tyres[] = {{"rear", tyreTenths(in.reartiresize), request.rearWearThousandths},
                 {"front", tyreTenths(in.fronttiresize), request.frontWearThousandths}};
    for (const auto& t : tyres) {
        // Tenths times 100 are thousandths, the unit of the wear: a tyre of 619 with a wear of
        // 1500 leaves 61900 - 1500 = 60400, or 60.4 mm. The arithmetic is 64-bit so that large
        // inputs cannot overflow. A negative wear enlarges the tyre, which the test of the upper
        // end catches.
        const std::int64_t worn = std::int64_t{t.newTenths} * 100 - t.wearThousandths;
        if (worn < std::int64_t{kTyreTenthsRange.minimum} * 100 || worn > std::int64_t{kTyreTenthsRange.maximum} * 100)
            found.push_back(error(std::string(t.name) + " wear of " + thousandthsText(t.wearThousandths) +
                                  " mm leaves a " + thousandthsText(worn) + " mm " + std::string(t.name) +
                                  " tyre at the end of the run; tyres are " + tyreRangeText()));
    }
    // The fit below is worked out only for a run of at least one step whose tyres both end within
    // the range.
    if (hasError(found))
        return found;
    if (request.rearWearThousandths == 0 && request.frontWearThousandths == 0)
        found.push_back(note("no wear on either tyre: every step shows the new tyres"));
    const FrontTyreToFit fit = frontTyreToFitNew(in, request);
    if (!fit.inTyreRange)
        found.push_back(note("the front tyre to fit new, " + outsideText(fit) + " mm, lies outside the tyre range of " +
                             tyreRangeText() + ": no tyre in that range gives the wanted drive of " +
                             std::to_string(in.reardrive_button) + " % at half wear"));
    return found;
}

std::vector<Finding> checkTable(const DriveInputs& in, const TableRequest& request)
{
    std::vector<Finding> found;
    // When both lists are empty, only the missing clutch bell is named.
    if (request.clutchBells.empty() || request.spurGears.empty())
        found.push_back(error(std::string(request.clutchBells.empty() ? "no clutch bell" : "no spur gear") +
                              " to make gear pairs with"));
    // Without a slot the rows are not placed as 1st or 2nd gear, so there is no shift to judge;
    // the slot is dereferenced only after this test.
    if (!request.slot)
        return found;
    if (request.shiftRpm > request.rpm)
        found.push_back(error(aboveEngine(request.shiftRpm, request.rpm, "the table's")));
    const bool asFirst = *request.slot == GearSlot::first;
    std::size_t notTaller = 0;
    for (const std::int32_t bell : request.clutchBells)
        for (const std::int32_t spur : request.spurGears) {
            const Gear row{bell, spur};
            // The row stands in for the gear of the chosen slot and the setup supplies the other:
            // with the slot first, each row is compared as 1st gear with the setup's 2nd. Equally
            // tall gears count too, hence <= 0.
            if (shiftDirection(asFirst ? row : firstGear(in), asFirst ? secondGear(in) : row) <= 0)
                ++notTaller;
        }
    if (notTaller > 0) {
        // One row per pairing, as in the loops above: 3 bells and 4 spur gears make 12. Repeated
        // entries count each time in both numbers.
        const std::size_t all = request.clutchBells.size() * request.spurGears.size();
        found.push_back(note("in " + std::to_string(notTaller) + " of " + std::to_string(all) +
                             " rows the 2nd gear is not taller than the 1st (ratio_gap 1 or less): there the " +
                             "engine speed does not drop at the shift"));
    }
    return found;
}

std::vector<Finding> checkSolve(const DriveInputs& in, const SolveRequest& request)
{
    (void)in;
    std::vector<Finding> found;
    if (request.vary.empty())
        found.push_back(error("no pulley to vary"));
    if (request.vary.size() > kMaxVaried)
        found.push_back(error(std::to_string(request.vary.size()) + " pulleys to vary: at most " +
                              std::to_string(kMaxVaried)));
    for (std::size_t k = 0; k < request.vary.size(); ++k) {
        const PulleyChoice& c = request.vary[k];
        const InputInfo& info = inputInfo(c.pulley);
        // The remaining tests hold only for pulleys, so another input gets this one finding and
        // its values are not measured against the pulley range.
        if (!isPulley(c.pulley)) {
            found.push_back(error(std::string(info.name) + " is no pulley"));
            continue;
        }
        // Only earlier entries are compared, so a pair of equal pulleys is reported once, at the
        // later one.
        for (std::size_t j = 0; j < k; ++j)
            if (request.vary[j].pulley == c.pulley)
                found.push_back(error(std::string(info.name) + " is varied twice"));
        if (c.values.empty())
            found.push_back(error(std::string(info.name) + " has no values to try"));
        for (const std::int32_t v : c.values)
            if (!kPulleyRange.contains(v)) {
                found.push_back(error(std::string(info.name) + " " + std::to_string(v) + " teeth is outside the pulley range of " +
                                      rangeText(InputKind::teeth, kPulleyRange) + " teeth"));
                // One value outside the range is reported per entry, so a long list does not flood
                // the findings.
                break;
            }
    }
    if (request.limit < 1)
        found.push_back(error("a limit of 0 rows shows nothing"));
    return found;
}

} // namespace calc
