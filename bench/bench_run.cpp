// A run down a straight and the gear pairs ranked by it (CPU time: the
// machine may be shared):
//   BM_Run40m      one run of the 1/10 car over 40 m from standstill, a
//                  40-point torque table (goal: under 50 µs)
//   BM_RankFirst   the 416 pairs of 1st gear (clutch bells 10–25, spurs
//                  35–60) of the 1/10 car with the ".12 example" ranked for a
//                  30 m straight from 25 km/h, each at its own best shift, the
//                  search starting at the pair's best-shift crossing (goal:
//                  under 250 ms)

#include <benchmark/benchmark.h>

#include "../tests/run/run_support.h"
#include "engine/examples.h"
#include "run/engineadapter.h"
#include "run/fastest.h"
#include "run/run.h"

namespace {

void BM_Run40m(benchmark::State& state)
{
    const run::RunSetup setup = runtest::setupOf(runtest::korvellT1(), runtest::tableOf(40), 33000);
    const run::RunRequest request;
    std::size_t events = 0;
    for (auto _ : state) {
        run::RunResult r = run::simulate(setup, request);
        benchmark::DoNotOptimize(r.arrivals.back().at.t);
        events = r.events.size();
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_Run40m)->Unit(benchmark::kMicrosecond);

void BM_RankFirst(benchmark::State& state)
{
    const calc::DriveInputs in = runtest::korvellT1();
    const engine::Engine& example = *engine::exampleEngine(".12 example");
    const run::TorqueCurve engine = run::torqueCurveOf(example);
    const run::CarPhysics physics = run::carPhysics(run::defaultPhysicsValues());
    const run::RankRequest request = run::wholeRanges(calc::GearSlot::first, {{30, run::msOfKmh(25)}});
    std::size_t runs = 0, ranked = 0;
    for (auto _ : state) {
        const run::Ranking r = run::rankPairs(in, physics, engine, request, run::shiftStartOf(example));
        benchmark::DoNotOptimize(r.ranked.front().timeS);
        runs = r.runs;
        ranked = r.ranked.size();
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["ranked"] = static_cast<double>(ranked);
}
BENCHMARK(BM_RankFirst)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
