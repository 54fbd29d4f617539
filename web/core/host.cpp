// The core's functions on the desktop's hardware arithmetic: one request a
// line, "function<TAB>request", one answer a line. The wasm core's tests
// compare their answers with these.

#include <iostream>
#include <string>

#include "api.h"

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << "veltrane-core-host: a line without a tab\n";
            return 2;
        }
        std::cout << webcore::call(std::string_view(line).substr(0, tab), std::string_view(line).substr(tab + 1))
                  << '\n';
    }
    return std::cout.flush() ? 0 : 1;
}
