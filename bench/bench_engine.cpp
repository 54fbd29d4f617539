// Engines: the best shift for a 40-point torque table (goal under 10 µs) and
// the import of a 10,000-line CSV table (goal under 50 ms). CPU time: the
// machine may be shared.
//   BM_BestShift       bestShift on the T1's gears: every crossing found
//                      exactly, the road speed, the notes
//   BM_Crossings       the crossings alone
//   BM_CsvImport       importCsv of 10,000 lines, parsed and validated
//   BM_CsvPreview      previewCsv of the same text (all lines counted)
//   BM_CurveChart/N    chart::curveChart of the example's curve at N points
//                      (35 and 1,000): how the Engine tab's redraw grows
//                      with the table
//   BM_ForceChart/N    chart::forceChart of the same on the T1's gears

#include <benchmark/benchmark.h>

#include <string>

#include "calc/inputs.h"
#include "chart/enginecharts.h"
#include "engine/bestshift.h"
#include "engine/csvimport.h"
#include "engine/examples.h"

namespace {

const calc::DriveInputs kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                                   calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};

// The .21 example's curve at 40 points, 5,000 to 44,000 rpm, with a dip
// near 30,000 so that more than one crossing is looked at.
engine::Engine fortyPoints()
{
    engine::EngineText t;
    t.name = "forty";
    for (int n = 5000; n <= 44000; n += 1000) {
        engine::Rational v = engine::exampleTorque(engine::Rational(46, 100), n);
        if (n >= 28000 && n <= 31000)
            v = v * engine::Rational(3, 4);
        t.points.push_back({std::to_string(n), calc::roundedText(v, 4)});
    }
    return *engine::parseEngine(t).engine;
}

void BM_BestShift(benchmark::State& state)
{
    const engine::Engine e = fortyPoints();
    std::size_t crossings = 0;
    for (auto _ : state) {
        engine::BestShiftAnswer a = engine::bestShift(e, kKorvellT1, 38000);
        crossings = a.shift->crossings.size();
        benchmark::DoNotOptimize(a);
    }
    state.counters["points"] = static_cast<double>(e.points().size());
    state.counters["crossings"] = static_cast<double>(crossings);
}
BENCHMARK(BM_BestShift)->Unit(benchmark::kMicrosecond);

void BM_Crossings(benchmark::State& state)
{
    const engine::Engine e = fortyPoints();
    const engine::Rational q = engine::speedRatio(kKorvellT1);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::crossings(e, q));
}
BENCHMARK(BM_Crossings)->Unit(benchmark::kMicrosecond);

std::string tenThousandLines()
{
    std::string s = "rpm,torque (N·m),note\n";
    for (int i = 0; i < 9999; ++i) {
        const int rpm = 5000 + 4 * i;
        s += std::to_string(rpm) + ".5," +
             calc::roundedText(engine::exampleTorque(engine::Rational(46, 100), rpm), 6) + ",run 3\n";
    }
    return s;
}

void BM_CsvImport(benchmark::State& state)
{
    const std::string text = tenThousandLines();
    for (auto _ : state) {
        engine::CsvImport r = engine::importCsv(text, {}, "dyno");
        if (!r.parsed.engine)
            state.SkipWithError(r.refusalText.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.counters["lines"] = 10000;
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CsvImport)->Unit(benchmark::kMillisecond);

void BM_CsvPreview(benchmark::State& state)
{
    const std::string text = tenThousandLines();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::previewCsv(text, {}));
}
BENCHMARK(BM_CsvPreview)->Unit(benchmark::kMillisecond);

// The .21 example's curve sampled at `points` points from its first rpm to
// its last, rpm to 3 decimals, as bench_engine_edit builds it.
engine::Engine exampleAt(long points)
{
    engine::EngineText t = engine::textOf(*engine::exampleEngine(".21 example"));
    t.points.clear();
    for (long i = 0; i < points; ++i) {
        const calc::Rational rpm =
            calc::Rational(engine::kExampleFirstRpm) +
            calc::Rational(engine::kExampleLastRpm - engine::kExampleFirstRpm) * calc::Rational(i, points - 1);
        t.points.push_back({calc::roundedText(rpm, 3), calc::roundedText(engine::exampleTorque(calc::Rational(46, 100), rpm),
                                                                         engine::kExampleDecimals)});
    }
    return *engine::parseEngine(t).engine;
}

void BM_CurveChart(benchmark::State& state)
{
    const engine::Engine e = exampleAt(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(chart::curveChart(e));
}
BENCHMARK(BM_CurveChart)->Arg(35)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ForceChart(benchmark::State& state)
{
    const engine::Engine e = exampleAt(state.range(0));
    const engine::BestShiftAnswer a = engine::bestShift(e, kKorvellT1, 38000);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart::forceChart(e, kKorvellT1, calc::SpeedUnit::kmh, a.shift, 38000, "T1"));
}
BENCHMARK(BM_ForceChart)->Arg(35)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
