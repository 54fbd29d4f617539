// Arbitrary bytes as a shared setups document: reading must not crash; what
// it takes must be setups and engines the garage keeps, written back and
// read again unchanged; what it refuses must say so in valid UTF-8.

#include "invariant.h"
#include "garage/share.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const garage::Shared shared = garage::parseShared(text, "Unnamed");
        for (const garage::Setup& s : shared.setups)
            CHECK(!garage::checkSetup(s));
        for (const garage::Engine& e : shared.engines)
            CHECK(!garage::checkEngine(e));
        const std::string written = garage::exportShared(shared.setups, shared.engines);
        CHECK(garage::parseShared(written) == shared);
        // What this version writes it reads back to the byte.
        CHECK(garage::exportShared(shared.setups, shared.engines) == written);
    } catch (const garage::ShareError& e) {
        CHECK(garage::isUtf8(e.what()));
        CHECK(std::string_view(e.what()).starts_with("Refused: "));
    }
    return 0;
}
