// The core's two hot calls timed by the clock, in one plain program built
// natively (bench/) and for WebAssembly (the wasm preset, run under Node):
// one recalculation of the seventeen texts and the four-pulley solve over
// whole ranges. Prints microseconds per call; bench/wasm-core.mjs sets the
// two side by side.

#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/solve.h"

namespace {

class CountingSink final : public calc::TextSink {
public:
    void setText(calc::Result, std::string_view text) override { total += text.size(); }
    std::size_t total = 0;
};

template <class F>
double microsPerCall(long n, F&& f)
{
    for (long i = 0; i < n / 10 + 1; ++i)
        f(); // warm up
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i)
        f();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(n);
}

} // namespace

int main()
{
    const calc::DriveInputs korvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                                      calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 5};
    CountingSink sink;
    const double recalc = microsPerCall(20000, [&] { calc::recalculate(korvellT1, sink, "."); });

    calc::SolveRequest request;
    request.wantHundredths = 200;
    std::vector<std::int32_t> whole(calc::kPulleyRange.maximum - calc::kPulleyRange.minimum + 1);
    std::iota(whole.begin(), whole.end(), calc::kPulleyRange.minimum);
    for (calc::Input p : {calc::Input::frontpulley, calc::Input::innercrossover, calc::Input::outercrossover,
                          calc::Input::pulley_rear})
        request.vary.push_back({p, whole});
    std::size_t rows = 0;
    const double solve = microsPerCall(100, [&] { rows += calc::solve(korvellT1, request).rows.size(); });

    std::printf("recalculate\t%.3f\nsolve\t%.3f\n", recalc, solve);
    return sink.total > 0 && rows > 0 ? 0 : 1;
}
