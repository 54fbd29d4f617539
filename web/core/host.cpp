// The core's functions on the desktop's hardware arithmetic: one request a
// line, "function<TAB>request", one answer a line. The wasm core's tests
// compare their answers with these. With --time N each request is answered
// N times and its time per answer printed instead (bench/wasm-core.mjs).

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "api.h"

int main(int argc, char** argv)
{
    long repeats = 0;
    if (argc == 3 && std::string(argv[1]) == "--time")
        repeats = std::strtol(argv[2], nullptr, 10);
    if (argc != 1 && repeats <= 0) {
        std::cerr << "usage: veltrane-core-host [--time N] < requests\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << "veltrane-core-host: a line without a tab\n";
            return 2;
        }
        const std::string_view function = std::string_view(line).substr(0, tab);
        const std::string_view request = std::string_view(line).substr(tab + 1);
        if (repeats == 0) {
            std::cout << webcore::call(function, request) << '\n';
            continue;
        }
        std::size_t sink = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < repeats; ++i)
            sink += webcore::call(function, request).size();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        std::cout << function << '\t' << took.count() / static_cast<double>(repeats) << '\t' << sink << '\n';
    }
    return std::cout.flush() ? 0 : 1;
}
