// Pulley solving over whole ranges: four pulleys of 76 values each, 33
// million combinations, the best 20 kept. Three ways side by side (CPU time:
// the machine may be shared; the goal for the solver is under 1 ms):
//   BM_Solve        the solver: two groups of pulleys, sorted, band search
//   BM_SolveBefore  the solver as it was: every combination visited, the
//                   ratio in double, the near ones recomputed as the window does
//   BM_PlainLoop    a plain four-deep loop in double, counting and keeping the
//                   nearest, with no exact edge at all
// Arguments: the wanted drive in whole percent; the second variant names
// three pulleys that sit on the front side of the ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <string_view>
#include <vector>

#include "calc/drive.h"
#include "calc/drivemath.h"
#include "calc/inputs.h"
#include "calc/solve.h"

namespace {

// One car for all the variants, so their times and match counts describe the same problem; pulleys
// a request does not vary keep these values.
const calc::DriveInputs kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                                   calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};

// Both ends of the range are included, hence the + 1. The values come out ascending and distinct,
// which BM_PlainLoop relies on because it neither sorts nor removes duplicates.
std::vector<std::int32_t> wholePulleyRange()
{
    std::vector<std::int32_t> v(calc::kPulleyRange.maximum - calc::kPulleyRange.minimum + 1);
    std::iota(v.begin(), v.end(), calc::kPulleyRange.minimum);
    return v;
}

// Two pulleys that multiply the drive ratio and two that divide it; or three
// that multiply and one that divides.
calc::SolveRequest fourPulleys(std::int32_t wantPercent, bool threeFront = false)
{
    calc::SolveRequest r;
    // The request counts in hundredths of a percent: 5 percent becomes 500, and -10 becomes -1000.
    r.wantHundredths = wantPercent * 100;
    r.limit = 20;
    const std::vector<calc::Input> twoAndTwo{calc::Input::frontpulley, calc::Input::innercrossover,
                                             calc::Input::outercrossover, calc::Input::pulley_rear};
    const std::vector<calc::Input> threeAndOne{calc::Input::frontpulley, calc::Input::innercrossover,
                                               calc::Input::side_pulley_rear, calc::Input::pulley_rear};
    for (const calc::Input p : threeFront ? threeAndOne : twoAndTwo)
        r.vary.push_back({p, wholePulleyRange()});
    return r;
}

void report(benchmark::State& state, std::uint64_t combinations, std::uint64_t matches)
{
    state.counters["combinations"] = static_cast<double>(combinations);
    state.counters["matches"] = static_cast<double>(matches);
}

// The request is built before the timed loop. The result lives outside the loop so that the last
// iteration's counts are still there for the counters.
void BM_Solve(benchmark::State& state)
{
    const calc::SolveRequest request = fourPulleys(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
    calc::SolveResult result;
    for (auto _ : state) {
        result = calc::solve(kKorvellT1, request);
        benchmark::DoNotOptimize(result.rows.data());
    }
    report(state, result.combinations, result.matches);
}

// Keeping the gearing: both rear pulleys and two others over their whole
// ranges, the rows within the tolerance by the change of the rear final
// ratio. Tolerance in hundredths: the narrower, the more rear belts are
// searched before the limit is reached.
void BM_SolveKeepingTheGearing(benchmark::State& state)
{
    // Unlike fourPulleys, this leaves the row limit at the request's own default and sets the
    // tolerance from the second argument: 25 means 0.25 percent.
    calc::SolveRequest request;
    request.wantHundredths = static_cast<std::int32_t>(state.range(0)) * 100;
    request.toleranceHundredths = static_cast<std::int32_t>(state.range(1));
    request.keepGearing = true;
    for (const calc::Input p : {calc::Input::frontpulley, calc::Input::outercrossover, calc::Input::mid_pulley_rear,
                                calc::Input::pulley_rear})
        request.vary.push_back({p, wholePulleyRange()});
    calc::SolveResult result;
    for (auto _ : state) {
        result = calc::solve(kKorvellT1, request);
        benchmark::DoNotOptimize(result.rows.data());
    }
    report(state, result.combinations, result.matches);
}
BENCHMARK(BM_SolveKeepingTheGearing)
    ->ArgNames({"want", "toleranceHundredths"})
    ->Args({5, 25})
    ->Args({5, 1})
    ->Args({-10, 0})
    ->Unit(benchmark::kMillisecond);

// ---- The solver as it was before the band search, kept here to compare.

namespace before {

constexpr int kPulleys = 6;
// Indexed by the number of a calc::Input, so the order here must follow those enumerators, and
// kMultiplies must keep the same order. A mismatch would still compile but vary the wrong pulley.
std::int32_t calc::DriveInputs::*const kPulleyField[kPulleys] = {
    &calc::DriveInputs::frontpulley,      &calc::DriveInputs::innercrossover,  &calc::DriveInputs::outercrossover,
    &calc::DriveInputs::side_pulley_rear, &calc::DriveInputs::mid_pulley_rear, &calc::DriveInputs::pulley_rear};
constexpr bool kMultiplies[kPulleys] = {false, true, false, true, false, true};

// A distance held as two parts whose sum is its exact value. Comparing rounded first and remainder
// second therefore orders the exact distances, even where two of them round to the same long
// double.
struct Distance {
    long double rounded = 0;
    long double remainder = 0;
    friend auto operator<=>(const Distance&, const Distance&) = default;
};
Distance distanceBetween(long double a, long double b)
{
    // The error-free sum of a and -b: s is the rounded difference and e what the rounding lost.
    // This holds only if the operations run as written; under floating-point reassociation e would
    // collapse to zero. A negative difference flips both parts, so their sum stays the exact
    // absolute value.
    const long double s = a - b;
    const long double bb = s - a;
    const long double e = (a - (s - bb)) + (-b - bb);
    return s < 0 ? Distance{-s, -e} : Distance{s, e};
}
bool within(const Distance& d, long double tolerance)
{
    // Tests rounded + remainder <= tolerance without rounding. The two early exits settle the
    // clear cases; between tolerance and twice that, the subtraction below is exact. With rounded
    // equal to the tolerance, the remainder decides: zero or negative is a match. A zero tolerance
    // accepts only a distance of exactly zero.
    if (d.rounded < tolerance)
        return true;
    if (d.rounded > 2 * tolerance)
        return false;
    return d.rounded - tolerance <= -d.remainder;
}

// The values stand in the order of request.vary, not in loop order, and unused places stay zero so
// that whole arrays can be compared. The changed count is of varied pulleys that differ from the
// starting inputs.
struct Candidate {
    Distance distance;
    int changed;
    std::array<std::int32_t, calc::kMaxVaried> values;
};
// Nearest first, then fewest pulleys changed, then the smaller values in request order. The last
// step settles ties, so the rows kept do not depend on the order in which the loops visit them.
bool better(const Candidate& a, const Candidate& b)
{
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.changed != b.changed)
        return a.changed < b.changed;
    return a.values < b.values;
}
// std::priority_queue puts the greatest element on top. With better() as its "less than", that is
// the worst candidate kept, the one to drop when a better one arrives.
struct Worse {
    bool operator()(const Candidate& a, const Candidate& b) const { return better(a, b); }
};

class FieldSink final : public calc::TextSink {
public:
    void setText(calc::Result which, std::string_view text) override
    {
        if (which == calc::Result::finalratio)
            finalratio = text;
        else if (which == calc::Result::drive)
            drive = text;
    }
    std::string finalratio, drive;
};

// factors[i] is what values[i] does to the ratio: v for a pulley that multiplies, 1/v for one that
// divides. A pulley of -1 marks a filler axis that changes no input.
struct Axis {
    int pulley;
    std::vector<std::int32_t> values;
    std::vector<double> factors;
};

// texts[i] belongs to best[i], nearest first. The combinations start at 1 because they are built
// up as a product.
struct Result {
    std::vector<Candidate> best;
    std::vector<std::string> texts;
    std::uint64_t combinations = 1, matches = 0;
};

// Works in two passes: a quick product in double picks out combinations near the wanted band, then
// consider() recomputes those and decides exactly. The request may vary at most four pulleys, as
// the loops are written out four deep.
Result solve(const calc::DriveInputs& in, const calc::SolveRequest& request)
{
    const long double want = request.wantHundredths / 100.0L;
    const long double tolerance = request.toleranceHundredths / 100.0L;
    double base = static_cast<double>(in.fronttiresize) / static_cast<double>(in.reartiresize);
    std::vector<Axis> axes;
    bool varied[kPulleys] = {};
    for (const calc::PulleyChoice& c : request.vary) {
        Axis a;
        a.pulley = static_cast<int>(c.pulley);
        varied[a.pulley] = true;
        a.values = c.values;
        // A value listed twice would otherwise count its combinations twice and could fill two
        // rows with the same answer.
        std::sort(a.values.begin(), a.values.end());
        a.values.erase(std::unique(a.values.begin(), a.values.end()), a.values.end());
        for (const std::int32_t v : a.values)
            a.factors.push_back(kMultiplies[a.pulley] ? v : 1.0 / v);
        axes.push_back(std::move(a));
    }
    // The pulleys that stay put are folded into the base once, so the loops multiply only by the
    // varied ones.
    for (int p = 0; p < kPulleys; ++p) {
        if (varied[p])
            continue;
        const double v = in.*kPulleyField[p];
        base = kMultiplies[p] ? base * v : base / v;
    }
    std::vector<std::size_t> order(axes.size());
    std::iota(order.begin(), order.end(), 0);
    // The longest axis goes innermost, where the partial products of the outer three are reused
    // most. Sizes 76, 3, 76, 10 give the order 1, 3, 0, 2; equal sizes keep the request's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return axes[a].values.size() < axes[b].values.size(); });
    // Fewer than four pulleys are padded with outermost axes of one value and factor 1, which
    // alter neither the ratio nor the number of combinations.
    while (order.size() < calc::kMaxVaried) {
        axes.push_back({-1, {0}, {1.0}});
        order.insert(order.begin(), axes.size() - 1);
    }
    // A drive of d percent is a ratio of 1 - d/100, so the larger percentage gives the lower
    // bound. Want 5 with tolerance 0.25 gives 0.9475 to 0.9525.
    const long double lowBound = 1 - (want + tolerance) / 100;
    const long double highBound = 1 - (want - tolerance) / 100;
    // The band is widened by about 2e-9, far more than the rounding of a few double products, so
    // that the quick test does not lose a combination on the edge. Those let in needlessly are
    // turned away by within().
    const double low = static_cast<double>(lowBound - 1e-9L * (1 + std::fabs(lowBound)));
    const double high = static_cast<double>(highBound + 1e-9L * (1 + std::fabs(highBound)));

    Result result;
    for (const std::size_t k : order)
        result.combinations *= axes[k].values.size();
    std::priority_queue<Candidate, std::vector<Candidate>, Worse> kept;
    // Reused between calls: consider() overwrites all the varied pulleys, so nothing is left over
    // from the previous combination.
    calc::DriveInputs trial = in;
    auto consider = [&](const std::size_t (&index)[calc::kMaxVaried]) {
        for (std::size_t level = 0; level < calc::kMaxVaried; ++level) {
            const Axis& a = axes[order[level]];
            if (a.pulley >= 0)
                trial.*kPulleyField[a.pulley] = a.values[index[level]];
        }
        const double ratio = calc::math::travels(trial, calc::math::beltRatios(trial)).ratio;
        // The sign comes from the ratio: 1 or more makes the drive negative, matching the band
        // above. Zero is handled first so that it never turns into a negative zero.
        long double percentage = calc::math::drivePercentage(ratio);
        if (percentage == 0)
            percentage = 0;
        else if (ratio >= 1)
            percentage = -percentage;
        const Distance distance = distanceBetween(percentage, want);
        if (!within(distance, tolerance))
            return;
        // Counted before the limit applies, so matches can exceed the number of rows kept.
        ++result.matches;
        Candidate c{distance, 0, {}};
        for (std::size_t k = 0; k < request.vary.size(); ++k) {
            const int p = static_cast<int>(request.vary[k].pulley);
            c.values[k] = trial.*kPulleyField[p];
            if (c.values[k] != in.*kPulleyField[p])
                ++c.changed;
        }
        if (kept.size() < request.limit) {
            kept.push(c);
        } else if (better(c, kept.top())) {
            kept.pop();
            kept.push(c);
        }
    };
    const Axis& a0 = axes[order[0]];
    const Axis& a1 = axes[order[1]];
    const Axis& a2 = axes[order[2]];
    const Axis& a3 = axes[order[3]];
    const std::size_t n3 = a3.factors.size();
    const double* f3 = a3.factors.data();
    for (std::size_t i0 = 0; i0 < a0.factors.size(); ++i0) {
        const double r0 = base * a0.factors[i0];
        for (std::size_t i1 = 0; i1 < a1.factors.size(); ++i1) {
            const double r1 = r0 * a1.factors[i1];
            for (std::size_t i2 = 0; i2 < a2.factors.size(); ++i2) {
                const double r2 = r1 * a2.factors[i2];
                for (std::size_t i3 = 0; i3 < n3; ++i3) {
                    const double r = r2 * f3[i3];
                    // Few combinations fall in the band, so the costly recomputation stays off the
                    // hot path. The index is by loop level; consider() maps it back to pulleys
                    // through order.
                    if (r >= low && r <= high) [[unlikely]] {
                        const std::size_t index[calc::kMaxVaried] = {i0, i1, i2, i3};
                        consider(index);
                    }
                }
            }
        }
    }
    // The heap gives up its worst candidate first, hence the reversal to nearest first.
    while (!kept.empty()) {
        result.best.push_back(kept.top());
        kept.pop();
    }
    std::reverse(result.best.begin(), result.best.end());
    // The texts are made only for the rows kept, at most request.limit of them, rather than for
    // all the matches.
    for (const Candidate& c : result.best) {
        calc::DriveInputs shown = in;
        for (std::size_t k = 0; k < request.vary.size(); ++k)
            shown.*kPulleyField[static_cast<int>(request.vary[k].pulley)] = c.values[k];
        FieldSink sink;
        calc::recalculate(shown, sink, ".");
        result.texts.push_back(sink.drive);
    }
    return result;
}

} // namespace before

// Takes the same arguments as BM_Solve, so the combinations and matches counters of the two can be
// checked against each other.
void BM_SolveBefore(benchmark::State& state)
{
    const calc::SolveRequest request = fourPulleys(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
    before::Result result;
    for (auto _ : state) {
        result = before::solve(kKorvellT1, request);
        benchmark::DoNotOptimize(result.best.data());
    }
    report(state, result.combinations, result.matches);
}

// ---- A plain loop: every combination's ratio in double, counted when in
// the band, the nearest 20 kept in a heap; no texts, no exact edge.

void BM_PlainLoop(benchmark::State& state)
{
    // Everything up to the timed loop is preparation and is not measured, whereas before::solve
    // sorts and builds its factors inside the timing. The loops need exactly four varied pulleys.
    const calc::SolveRequest request = fourPulleys(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
    constexpr bool kMultiplies[6] = {false, true, false, true, false, true};
    const std::int32_t setup[6] = {kKorvellT1.frontpulley,      kKorvellT1.innercrossover,
                                   kKorvellT1.outercrossover,   kKorvellT1.side_pulley_rear,
                                   kKorvellT1.mid_pulley_rear, kKorvellT1.pulley_rear};
    double base = static_cast<double>(kKorvellT1.fronttiresize / kKorvellT1.reartiresize);
    bool varied[6] = {};
    std::vector<std::vector<double>> factors;
    for (const calc::PulleyChoice& c : request.vary) {
        const auto p = static_cast<std::size_t>(c.pulley);
        varied[p] = true;
        std::vector<double> f;
        for (const std::int32_t v : c.values)
            f.push_back(kMultiplies[p] ? v : 1.0 / v);
        factors.push_back(std::move(f));
    }
    for (std::size_t p = 0; p < 6; ++p)
        if (!varied[p])
            base = kMultiplies[p] ? base * setup[p] : base / setup[p];
    // The same band expressed as a ratio: 500 hundredths give a target of 0.95, and a tolerance of
    // 25 would give a half width of 0.0025.
    const double target = 1 - request.wantHundredths / 10000.0;
    const double halfBand = request.toleranceHundredths / 10000.0;
    std::uint64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        // A max-heap of distances alone: the top is the farthest one kept and is replaced when a
        // nearer one comes. It fills whether or not a distance lies in the band, and does not
        // record which pulleys gave it.
        std::priority_queue<double> nearest;
        for (const double f0 : factors[0])
            for (const double f1 : factors[1])
                for (const double f2 : factors[2])
                    for (const double f3 : factors[3]) {
                        const double d = std::fabs(base * f0 * f1 * f2 * f3 - target);
                        // Adds 0 or 1 instead of branching. The comparison is on rounded doubles,
                        // so a combination right on the edge may be counted differently than by
                        // within().
                        matches += d <= halfBand;
                        if (nearest.size() < request.limit) {
                            nearest.push(d);
                        } else if (d < nearest.top()) [[unlikely]] {
                            nearest.pop();
                            nearest.push(d);
                        }
                    }
        benchmark::DoNotOptimize(nearest);
    }
    // 76 × 76 × 76 × 76, written out by hand; it must change if the pulley range or the number of
    // varied pulleys does.
    report(state, 33362176, matches);
}

// The order of the arguments is fixed by the benchmarks: range(0) is the wanted percent, range(1)
// picks the three-front set. Sharing this list gives the three variants the same four cases: 0, 5
// and -10 with two and two, then 5 with three and one.
void cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"want", "threeFront"});
    for (const std::int64_t want : {0, 5, -10})
        b->Args({want, 0});
    b->Args({5, 1});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Solve)->Apply(cases);
BENCHMARK(BM_SolveBefore)->Apply(cases);
BENCHMARK(BM_PlainLoop)->Apply(cases);

} // namespace

BENCHMARK_MAIN();
