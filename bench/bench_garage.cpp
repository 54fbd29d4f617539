// The garage at the size of a busy racer's years: 10,000 setups with 10
// revisions each, built once in a throw-away folder. Prints the time of
// opening the file, listing every setup, filtering by a typed letter or two,
// loading one setup, its history, and comparing two (load both and compare).
// A window frame at 60 Hz is 16.7 ms. Then `veltrane-calc garage list` on it,
// end to end with the start of the process, its output to /dev/null: the
// median of several runs, against a goal of 100 ms. Also the quick check a
// session's first write runs, and that first save against a later one.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "garage/compare.h"
#include "garage/store.h"
#include "garagefixture.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path dir;
    fs::path file;
    std::unique_ptr<garage::Garage> garage;

    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        file = dir / "garage.sqlite";
        garage = std::make_unique<garage::Garage>(file);
        bench::fillGarage(*garage);
        std::fprintf(stderr, "%.1f MiB\n", static_cast<double>(fs::file_size(file)) / (1 << 20));
    }
    ~Fixture()
    {
        garage.reset();
        fs::remove_all(dir);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Open(benchmark::State& state)
{
    const fs::path file = fixture().file;
    for (auto _ : state) {
        garage::Garage g(file);
        benchmark::DoNotOptimize(g.readOnly());
    }
}

// SQLite's quick check of the whole file, which the first write of each
// session runs; then that first save, opening included, against a later one.
void BM_QuickCheck(benchmark::State& state)
{
    const fs::path file = fixture().file;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the garage");
        return;
    }
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW || std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok")
            state.SkipWithError("quick_check did not say ok");
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

void BM_FirstSaveOfASession(benchmark::State& state)
{
    const fs::path file = fixture().file;
    int k = 0;
    for (auto _ : state) {
        garage::Garage g(file);
        g.saveByName(bench::garageSetup(k++ % bench::kGarageSetups, 1));
    }
}

void BM_LaterSave(benchmark::State& state)
{
    garage::Garage& g = *fixture().garage;
    int k = 0;
    for (auto _ : state)
        g.saveByName(bench::garageSetup(k++ % bench::kGarageSetups, 2));
}

void BM_ListAll(benchmark::State& state)
{
    garage::Garage& g = *fixture().garage;
    std::size_t n = 0;
    for (auto _ : state)
        n = g.list().size();
    state.counters["setups"] = static_cast<double>(n);
}

void BM_FilterTyped(benchmark::State& state, const char* typed)
{
    garage::Garage& g = *fixture().garage;
    std::size_t n = 0;
    for (auto _ : state)
        n = g.list(typed).size();
    state.counters["setups"] = static_cast<double>(n);
}

void BM_LoadOne(benchmark::State& state)
{
    garage::Garage& g = *fixture().garage;
    const std::int64_t id = *g.find(bench::garageSetup(4321, 1).name);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.load(id));
}

void BM_History(benchmark::State& state)
{
    garage::Garage& g = *fixture().garage;
    const std::int64_t id = *g.find(bench::garageSetup(4321, 1).name);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.history(id));
}

void BM_CompareTwo(benchmark::State& state)
{
    garage::Garage& g = *fixture().garage;
    const std::int64_t a = *g.find(bench::garageSetup(17, 1).name), b = *g.find(bench::garageSetup(9876, 1).name);
    for (auto _ : state) {
        const garage::Comparison c = garage::compare(g.load(a).setup.inputs, g.load(b, 3).setup.inputs);
        benchmark::DoNotOptimize(c.results.size());
    }
}

// One run of veltrane-calc with these arguments, start to exit.
void BM_CalcCommand(benchmark::State& state, std::vector<std::string> args)
{
    args.insert(args.begin(), VELTRANE_CALC_BINARY);
    args.insert(args.end(), {"--garage", fixture().file.string()});
    for (auto _ : state) {
        const double seconds = bench::timedRun(args);
        if (seconds < 0) {
            state.SkipWithError("veltrane-calc failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSaveOfASession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterTyped, letter_w, "w")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterTyped, letters_wi, "wi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterTyped, name_43, "43")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_History)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareTwo)->Unit(benchmark::kMicrosecond);
// Each repetition a single run; the median is the figure.
BENCHMARK_CAPTURE(BM_CalcCommand, calc_garage_list, std::vector<std::string>{"garage", "list"})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_CalcCommand, calc_garage_list_json, std::vector<std::string>{"garage", "list", "--format", "json"})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
