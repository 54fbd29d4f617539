// Pulley solving over whole ranges: four pulleys of 76 values each, 33
// million combinations. Prints the time per combination (ns_per_combination,
// CPU time: the machine may be shared); the goal is 20 ns or less.

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/solve.h"

namespace {

const calc::DriveInputs kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                                   calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};

std::vector<std::int32_t> wholePulleyRange()
{
    std::vector<std::int32_t> v(calc::kPulleyRange.maximum - calc::kPulleyRange.minimum + 1);
    std::iota(v.begin(), v.end(), calc::kPulleyRange.minimum);
    return v;
}

calc::SolveRequest fourPulleys(std::int32_t wantHundredths)
{
    calc::SolveRequest r;
    r.wantHundredths = wantHundredths;
    for (const calc::Input p : {calc::Input::frontpulley, calc::Input::innercrossover, calc::Input::outercrossover,
                                calc::Input::pulley_rear})
        r.vary.push_back({p, wholePulleyRange()});
    return r;
}

void BM_SolveFourPulleys(benchmark::State& state)
{
    const calc::SolveRequest request = fourPulleys(static_cast<std::int32_t>(state.range(0)) * 100);
    std::uint64_t combinations = 0;
    std::uint64_t matches = 0;
    for (auto _ : state) {
        const calc::SolveResult result = calc::solve(kKorvellT1, request);
        combinations = result.combinations;
        matches = result.matches;
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.counters["combinations"] = static_cast<double>(combinations);
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["ns_per_combination"] = benchmark::Counter(
        static_cast<double>(combinations) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveFourPulleys)->Arg(0)->Arg(5)->Arg(-10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
