/*
 * Finds the shift rpm that minimises simulated time over a track, and ranks gear pairs by that
 * minimum. Each trial rpm becomes a layshaft speed, and the straights are run with it and their
 * times summed. The search first brackets a minimum by growing steps from the start rpm, then
 * narrows it with Brent's method, and can bisect outwards for the window of nearly equal times.
 * The ranking repeats this for each bell and spur, keeps failures as refusals, and sorts what
 * remains for the sheet.
 */
#include "fastest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "sheets.h"

namespace run {

namespace {

constexpr ext kInfinite = std::numeric_limits<ext>::infinity();

// The summed time with the shift at an engine rpm in 1st.
class ShiftTime {
public:
    // The setup is copied because each trial overwrites its shift; the track is only referenced
    // and must outlive this object.
    ShiftTime(const RunSetup& setup, calc::Gear first, const Track& track)
        : setup_(setup), first_(first), track_(track)
    {
    }

    ext operator()(ext rpm)
    {
        setup_.shiftLayshaftRpm = layshaftRpm(first_, rpm);
        runs += track_.size();
        // A car that does not finish counts as infinitely slow, so the search's comparisons still
        // work and steer away from that rpm.
        return trackTime(setup_, track_).value_or(kInfinite);
    }

    std::size_t runs = 0;

private:
    RunSetup setup_;
    calc::Gear first_;
    const Track& track_;
};

// Brent's minimisation on [a, c] from b inside it (f(b) known): golden
// sections where the parabola through the last three points will not do.
ext minimise(ShiftTime& f, ext a, ext b, ext c, ext fb, ext tol, ext& best)
{
    const ext golden = (3 - std::sqrt(ext(5))) / 2;
    // x is the best rpm so far, w the second best and v the one before; d is the latest step and e
    // the step before it.
    ext x = b, w = b, v = b, fx = fb, fw = fb, fv = fb;
    ext d = 0, e = 0;
    for (int i = 0; i < 100; ++i) {
        const ext m = (a + c) / 2;
        // True once both ends lie within 2 * tol of x. With tol 0.5, a = 6999.4, x = 7000 and c =
        // 7000.6 stop: 0 <= 1 - 0.6.
        if (calc::absolute(x - m) <= 2 * tol - (c - a) / 2)
            break;
        bool parabolic = false;
        if (calc::absolute(e) > tol) {
            ext r = (x - w) * (fx - fv), q = (x - v) * (fx - fw), p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            q = calc::absolute(q);
            const ext last = e;
            e = d;
            // The parabola's step is taken only if it is under half the step before last and lands
            // inside the bracket. Infinite times give infinities or NaN here, which fail the test
            // and leave the golden section.
            if (calc::absolute(p) < calc::absolute(q * last / 2) && p > q * (a - x) && p < q * (c - x)) {
                d = p / q;
                const ext u = x + d;
                if (u - a < 2 * tol || c - u < 2 * tol)
                    d = x < m ? tol : -tol;
                parabolic = true;
            }
        }
        if (!parabolic) {
            e = (x < m ? c : a) - x;
            d = golden * e;
        }
        // Trials stay at least tol away from x, since closer ones would tell little more than x
        // itself.
        const ext u = calc::absolute(d) >= tol ? x + d : x + (d > 0 ? tol : -tol);
        const ext fu = f(u);
        // A trial no slower than x becomes the new x, and the old x closes the bracket on the far
        // side; a slower trial becomes an end itself. Either way x stays within [a, c].
        if (fu <= fx) {
            (u < x ? c : a) = x;
            v = w, fv = fw;
            w = x, fw = fx;
            x = u, fx = fu;
        } else {
            (u < x ? a : c) = u;
            if (fu <= fw || w == x) {
                v = w, fv = fw;
                w = u, fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u, fv = fu;
            }
        }
    }
    best = fx;
    return x;
}

// The rpm between inside (within the window) and outside (beyond it) where
// the time crosses the threshold.
ext windowEdge(ShiftTime& f, ext inside, ext outside, ext threshold)
{
    // Inside always meets the threshold and outside never does, so the returned rpm is in the
    // window and within 1 rpm of a crossing. From 7000 to 5000 this takes 11 halvings.
    while (calc::absolute(outside - inside) > 1) {
        const ext mid = (inside + outside) / 2;
        (f(mid) <= threshold ? inside : outside) = mid;
    }
    return inside;
}

} // namespace

// Every straight starts at its own entry speed; nothing carries over from the one before. An empty
// track would total 0, which is why fastestShift rejects it.
std::optional<ext> trackTime(const RunSetup& setup, const Track& track)
{
    ext total = 0;
    for (const Straight& s : track) {
        const std::optional<ext> t = timeToDistance(setup, s.entrySpeedMs, s.lengthM);
        if (!t)
            return std::nullopt;
        total += *t;
    }
    return total;
}

ShiftAnswer fastestShift(const RunSetup& setup, calc::Gear first, const Track& track, ext startRpm, bool window)
{
    if (track.empty())
        throw std::invalid_argument("a track needs at least one straight");
    ShiftAnswer answer;
    const ext lo = std::max(setup.physics.clutchLockRpm, setup.engine.rpm.front());
    const ext hi = setup.engine.highestRpm;
    answer.searchLowRpm = lo;
    answer.searchHighRpm = hi;
    ShiftTime f(setup, first, track);

    // A bracket around the start, widened downhill.
    const ext n0 = std::clamp(startRpm > 0 ? startRpm : (lo + hi) / 2, lo, hi);
    // At least 200 rpm, or 2% of the start: 8000 gives 200, 12000 gives 240.
    const ext width = std::max(ext(200), n0 / 50);
    ext b = n0, fb = f(b);
    ext a = std::max(lo, b - width), c = std::min(hi, b + width);
    // At an end of the range the neighbour coincides with b, so its time is reused instead of run
    // again.
    ext fa = a < b ? f(a) : fb, fc = c > b ? f(c) : fb;
    ext step = width;
    // Flat around the start (both gears at the grip limit, or no shift on
    // the straight): wider until either side tells.
    const auto same = [](ext x, ext y) { return calc::absolute(x - y) <= ext(1e-12L) * std::max(ext(1), x); };
    while (same(fa, fb) && same(fc, fb) && (a > lo || c < hi)) {
        step *= 2;
        a = std::max(lo, b - step);
        c = std::min(hi, b + step);
        fa = f(a);
        fc = f(c);
    }
    // Walks up while the upper side is faster; the old middle becomes the lower end, so b stays
    // faster than a. From 8000 with 8200 faster, the bracket becomes 8000, 8200, 8600.
    while (fc < fb && c < hi) {
        a = b, fa = fb;
        b = c, fb = fc;
        step *= 2;
        c = std::min(hi, b + step);
        fc = f(c);
    }
    // The last condition keeps this from walking down when the loop above stopped at hi with the
    // time still falling.
    while (fa < fb && a > lo && !(fc < fb)) {
        c = b, fc = fb;
        b = a, fb = fa;
        step *= 2;
        a = std::max(lo, b - step);
        fa = f(a);
    }
    // At an end of the range the end itself may be the best.
    if (fc < fb) {
        b = c, fb = fc;
    } else if (fa < fb) {
        b = a, fb = fa;
    }
    ext best = fb;
    ext rpm = b;
    // When the range is a single rpm there is nothing to narrow, and b stands.
    if (a < c)
        rpm = minimise(f, a, b, c, fb, kShiftRpmTolerance, best);
    if (!calc::isFinite(best))
        throw std::invalid_argument("the car does not get to the end of the straight at any shift");

    answer.rpm = rpm;
    answer.layshaftRpm = layshaftRpm(first, rpm);
    answer.timeS = best;
    if (window) {
        // With a best of 3.120 s the threshold is 3.125 s. The best rpm itself always meets it, as
        // windowEdge needs of its inside point.
        const ext threshold = best + kShiftWindowS;
        answer.windowOpenLow = f(lo) <= threshold;
        answer.windowLowRpm = answer.windowOpenLow ? lo : windowEdge(f, rpm, lo, threshold);
        answer.windowOpenHigh = f(hi) <= threshold;
        answer.windowHighRpm = answer.windowOpenHigh ? hi : windowEdge(f, rpm, hi, threshold);
    }
    // Read last, so that the runs spent on the window are counted too.
    answer.runs = f.runs;
    return answer;
}

RankRequest wholeRanges(calc::GearSlot slot, Track track)
{
    RankRequest r;
    r.slot = slot;
    for (std::int32_t b = calc::kClutchBellRange.minimum; b <= calc::kClutchBellRange.maximum; ++b)
        r.clutchBells.push_back(b);
    for (std::int32_t s = calc::kSpurGearRange.minimum; s <= calc::kSpurGearRange.maximum; ++s)
        r.spurGears.push_back(s);
    r.track = std::move(track);
    return r;
}

Ranking rankPairs(const calc::DriveInputs& in, const CarPhysics& physics, const TorqueCurve& engine,
                  const RankRequest& request, const ShiftStart& start, const std::atomic<bool>* cancel,
                  const RankProgress& progress)
{
    Ranking ranking;
    const std::size_t total = request.clutchBells.size() * request.spurGears.size();
    std::size_t done = 0;
    for (const std::int32_t bell : request.clutchBells) {
        for (const std::int32_t spur : request.spurGears) {
            // Relaxed order is enough because the flag guards no other data. The break leaves only
            // the spur loop; the check after it leaves the bell loop.
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                ranking.cancelled = true;
                break;
            }
            calc::DriveInputs pair = in;
            // The numbering is crossed: 1st gear's pair sits in the fields ending in 2, and 2nd
            // gear's in those ending in 1.
            if (request.slot == calc::GearSlot::first) {
                pair.klokgear2 = bell;
                pair.bakgear2 = spur;
            } else {
                pair.klokgear1 = bell;
                pair.bakgear1 = spur;
            }
            RankedPair row;
            row.gear = {bell, spur};
            if (calc::shiftDirection(calc::firstGear(pair), calc::secondGear(pair)) != 1) {
                row.refusal = "2nd gear is not taller than 1st";
            } else {
                try {
                    const RunSetup setup{physics, engine, drivetrainOf(pair), 0};
                    // Without a start function, or without an answer from it, 0 is passed on and
                    // the search begins mid-range.
                    const std::optional<ext> from = start ? start(pair) : std::nullopt;
                    const ShiftAnswer s = fastestShift(setup, calc::firstGear(pair), request.track, from.value_or(0),
                                                       false);
                    row.timeS = s.timeS;
                    row.shiftRpm = s.rpm;
                    row.layshaftRpm = s.layshaftRpm;
                    // Reached only when the search succeeds, so runs spent on a refused pair are
                    // not in the total.
                    ranking.runs += s.runs;
                } catch (const std::invalid_argument& e) {
                    row.refusal = e.what();
                } catch (const std::exception& e) {
                    // One pair the integration fails on leaves the others ranked.
                    row.refusal = std::string("the run failed: ") + e.what();
                }
            }
            (row.refusal.empty() ? ranking.ranked : ranking.refused).push_back(row);
            // Refused pairs count as done as well, so progress reaches total unless the ranking is
            // cancelled.
            ++done;
            if (progress)
                progress(done, total);
        }
        if (ranking.cancelled)
            break;
    }
    // Also done after a cancel, so a partial ranking is in order; rankingSheet relies on the
    // fastest being in front.
    std::stable_sort(ranking.ranked.begin(), ranking.ranked.end(),
                     [](const RankedPair& x, const RankedPair& y) { return x.timeS < y.timeS; });
    return ranking;
}

// Lists ranked pairs only; with none, the sheet has columns and no rows. Rank is the position, so
// tied pairs get different ranks. Times of 3.120 and 3.145 s show 0 and 0.025 behind.
calc::Sheet rankingSheet(const Ranking& r)
{
    calc::Sheet sheet;
    sheet.columns = {{"rank", "", "Rank", calc::kAsWritten},
                     {"clutch_bell", "teeth", "Clutch bell", calc::kAsWritten},
                     {"spur_gear", "teeth", "Spur gear", calc::kAsWritten},
                     {"time_s", "s", "Time (s)", kTimeDecimals},
                     {"behind_s", "s", "Behind (s)", kTimeDecimals},
                     {"shift_rpm", "rpm", "Best shift (rpm)", calc::kRpmDecimals},
                     {"layshaft_rpm", "rpm", "Layshaft (rpm)", calc::kRpmDecimals}};
    const auto num = [](ext v) { return calc::Cell{calc::numberText(v), v, true}; };
    const auto whole = [](std::int64_t v) { return calc::Cell{std::to_string(v), ext(v), true}; };
    for (std::size_t i = 0; i < r.ranked.size(); ++i) {
        const RankedPair& p = r.ranked[i];
        sheet.rows.push_back({whole(static_cast<std::int64_t>(i + 1)), whole(p.gear.clutchBell), whole(p.gear.spurGear),
                              num(p.timeS), num(p.timeS - r.ranked.front().timeS), num(p.shiftRpm),
                              num(p.layshaftRpm)});
    }
    return sheet;
}

} // namespace run
