// The three writers of veltrane-calc over 100,000 rows: rows per second for
// the text form against CSV (and JSON). The text form rounds every number
// and lays out columns, so it may cost a small factor over CSV, never a
// factor that grows with the number of rows.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "calc/gearing.h"
#include "calc/inputs.h"
#include "calc/solve.h"
#include "report/document.h"
#include "output.h"

namespace {

constexpr std::size_t kRows = 100000;

const calc::DriveInputs kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                                   calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};

// The whole gear table with a gear slot (11 number columns), repeated.
report::Document gearDocument()
{
    calc::TableRequest r;
    for (std::int32_t b = calc::kClutchBellRange.minimum; b <= calc::kClutchBellRange.maximum; ++b)
        r.clutchBells.push_back(b);
    for (std::int32_t s = calc::kSpurGearRange.minimum; s <= calc::kSpurGearRange.maximum; ++s)
        r.spurGears.push_back(s);
    r.rpm = 40000;
    r.slot = calc::GearSlot::first;
    r.shiftRpm = 38000;
    report::Document doc;
    doc.command = "table";
    doc.title = "Gear table";
    doc.sheet = calc::gearTable(kKorvellT1, r);
    const auto one = doc.sheet.rows;
    while (doc.sheet.rows.size() < kRows)
        doc.sheet.rows.push_back(one[doc.sheet.rows.size() % one.size()]);
    return doc;
}

// Solve rows: tooth counts and the window's drive sentences.
report::Document solveDocument()
{
    calc::SolveRequest r;
    r.toleranceHundredths = 2500; // 25 points: every combination near enough to fill the rows
    r.limit = kRows;
    for (const calc::Input p : {calc::Input::frontpulley, calc::Input::innercrossover, calc::Input::outercrossover,
                                calc::Input::pulley_rear}) {
        calc::PulleyChoice c{p, {}};
        for (std::int32_t v = calc::kPulleyRange.minimum; v <= calc::kPulleyRange.maximum; ++v)
            c.values.push_back(v);
        r.vary.push_back(std::move(c));
    }
    report::Document doc;
    doc.command = "solve";
    doc.title = "Pulleys";
    doc.sheet = calc::solveSheet(r, calc::solve(kKorvellT1, r));
    return doc;
}

void writeAll(benchmark::State& state, const report::Document& doc, report::Format format)
{
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        tools::Output out(::dup(fd));
        report::writeDocument(out, doc, format);
        out.close();
    }
    ::close(fd);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * doc.sheet.rows.size()));
}

const report::Document& gears()
{
    static const report::Document doc = gearDocument();
    return doc;
}

const report::Document& pulleys()
{
    static const report::Document doc = solveDocument();
    return doc;
}

void BM_GearTableText(benchmark::State& s) { writeAll(s, gears(), report::Format::text); }
void BM_GearTableCsv(benchmark::State& s) { writeAll(s, gears(), report::Format::csv); }
void BM_GearTableJson(benchmark::State& s) { writeAll(s, gears(), report::Format::json); }
void BM_SolveText(benchmark::State& s) { writeAll(s, pulleys(), report::Format::text); }
void BM_SolveCsv(benchmark::State& s) { writeAll(s, pulleys(), report::Format::csv); }
BENCHMARK(BM_GearTableText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GearTableCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GearTableJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCsv)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
