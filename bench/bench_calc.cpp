// One full recalculation of the seventeen texts against its floor: the seven
// printf conversions of 18 significant digits that number texts need at most.
// Prints "ratio: X" at the end; the goal is 1.5 or less.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "calc/drive.h"
#include "calc/inputs.h"

namespace {

class CountingSink final : public calc::TextSink {
public:
    void setText(calc::Result, std::string_view text) override { total += text.size(); }
    std::size_t total = 0;
};

const calc::DriveInputs kWorkedExample{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                                       calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 5};

void BM_Recalculate(benchmark::State& state)
{
    CountingSink sink;
    calc::DriveInputs in = kWorkedExample;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        calc::recalculate(in, sink, ".");
    }
    benchmark::DoNotOptimize(sink.total);
}
BENCHMARK(BM_Recalculate);

void BM_SevenConversions(benchmark::State& state)
{
    // The worked example's seven result numbers.
    volatile long double values[7] = {0.18628912071534L, 0.998137108792847L, 1.0L,  5.000000000000000277L,
                                      57.1141215443L,    96.0780459660328L,  78.2858152315823L};
    char buf[48];
    for (auto _ : state) {
        for (const volatile long double& v : values) {
            std::snprintf(buf, sizeof buf, "%.17Le", static_cast<long double>(v));
            benchmark::DoNotOptimize(buf);
        }
    }
}
BENCHMARK(BM_SevenConversions);

// Keeps the fastest repetition of each benchmark while reporting as usual.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedCPUTime(); // CPU time: the machine may be shared
            auto it = best.find(name);
            if (it == best.end() || t < it->second)
                best[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto full = reporter.best.find("BM_Recalculate");
    const auto floor = reporter.best.find("BM_SevenConversions");
    if (full != reporter.best.end() && floor != reporter.best.end())
        std::printf("ratio: %.2f (recalculate %.0f ns, seven conversions %.0f ns, CPU time)\n", full->second / floor->second,
                    full->second, floor->second);
    benchmark::Shutdown();
    return 0;
}
