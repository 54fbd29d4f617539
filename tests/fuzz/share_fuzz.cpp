// Arbitrary bytes as a shared setups document: reading must not crash; what
// it takes must be setups the garage keeps, written back and read again
// unchanged; what it refuses must say so in valid UTF-8.

#include "invariant.h"
#include "garage/share.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto setups = garage::parseSetups(text, "Unnamed");
        for (const garage::Setup& s : setups)
            CHECK(!garage::checkSetup(s));
        const std::string written = garage::exportSetups(setups);
        CHECK(garage::parseSetups(written) == setups);
    } catch (const garage::ShareError& e) {
        CHECK(garage::isUtf8(e.what()));
        CHECK(std::string_view(e.what()).starts_with("Refused: "));
    }
    return 0;
}
