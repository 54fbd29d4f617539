// Arbitrary bytes as a settings text: reading must not crash, and what the
// store writes must read back to the same store and the same values.

#include "invariant.h"
#include "settings/initext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using settings::IniText;
using settings::parseInteger;

constexpr std::int32_t fallback = 0x5EEDu;

// Written text: every line ends CR LF, and no NUL remains.
bool wellFormed(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return text.empty() || text.ends_with("\r\n\r\n");
}

// A name taken from the input, cut to letters and digits so that it is one
// the program could pass; it often meets a section or key of the input.
std::string nameFrom(std::string_view bytes)
{
    std::string name;
    for (char c : bytes.substr(0, 12)) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            name += c;
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string derived = nameFrom(bytes.substr(bytes.find('[') == std::string_view::npos
                                                          ? 0
                                                          : bytes.find('[') + 1));
    const std::vector<std::pair<std::string, std::string>> probes = {
        {"Main", "Model"}, {"mAIN", "mODEL"}, {"Other", "a"}, {"", ""}, {"", "k"}, {derived, derived},
    };

    IniText store(bytes);
    const std::string first = store.text();
    CHECK(wellFormed(first));

    // Written once, the text is a fixed point of reading and writing.
    const IniText again(first);
    CHECK(again.text() == first);
    for (const auto& [section, key] : probes)
        CHECK(store.readInteger(section, key, fallback) == again.readInteger(section, key, fallback));

    // Every value the store accepts as an integer survives being written.
    std::int32_t value = 0;
    if (size >= 4)
        std::memcpy(&value, data + size - 4, 4);
    CHECK(parseInteger(std::to_string(value)) == value);
    for (const auto& [section, key] : probes) {
        const std::int32_t read = store.readInteger(section, key, fallback);
        if (read != fallback)
            CHECK(parseInteger(std::to_string(read)) == read);
        store.writeInteger(section, key, value);
        CHECK(store.readInteger(section, key, fallback) == value);
    }

    const std::string second = store.text();
    CHECK(wellFormed(second));
    const IniText third(second);
    CHECK(third.text() == second);
    for (const auto& [section, key] : probes)
        CHECK(third.readInteger(section, key, fallback) == value);
    return 0;
}
