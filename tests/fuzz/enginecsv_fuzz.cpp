// Arbitrary bytes as an engine's CSV table, the first byte choosing the
// delimiter, the columns and the unit: reading must not crash; what it takes
// must be an engine whose texts read back to the same engine, with a best
// shift or a refusal; what it refuses must say so in valid UTF-8, naming a
// line of the file.

#include "invariant.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "calc/fperror.h"
#include "calc/utf8.h"
#include "engine/bestshift.h"
#include "engine/csvimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    engine::CsvOptions o;
    constexpr char kDelimiters[] = {0, ',', ';', '\t'};
    if (const char d = kDelimiters[choice & 3])
        o.delimiter = d;
    o.rpmColumn = std::size_t{1} + ((choice >> 2) & 1);
    o.valueColumn = std::size_t{2} + ((choice >> 3) & 1);
    if (choice & 0x80)
        o.rpmColumn = "rpm";
    o.unit = engine::kUnits[(choice >> 4) & 7];

    const engine::CsvPreview p = engine::previewCsv(text, o);
    CHECK(calc::utf8::valid(p.problem));
    CHECK(p.rows.size() <= engine::kPreviewRows && p.rows.size() <= p.rowCount);

    const engine::CsvImport r = engine::importCsv(text, o, "fuzzed");
    CHECK(r.parsed.engine.has_value() != r.parsed.refusal.has_value());
    if (!r.parsed.engine) {
        CHECK(!r.refusalText.empty());
        CHECK(calc::utf8::valid(r.refusalText));
        if (r.line)
            CHECK(*r.line >= 1 && *r.line <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                                           std::count(text.begin(), text.end(), '\r') + 1));
        return 0;
    }
    const engine::Engine& e = *r.parsed.engine;
    CHECK(e.points().size() >= 2);
    for (std::size_t i = 1; i < e.points().size(); ++i)
        CHECK(e.points()[i - 1].rpm.value < e.points()[i].rpm.value);
    for (const engine::Point& pt : e.points())
        CHECK(pt.value.value.sign() > 0);
    const engine::Parsed again = engine::parseEngine(engine::textOf(e));
    CHECK(again.engine && *again.engine == e && engine::textOf(*again.engine) == engine::textOf(e));
    try {
        const engine::Peak t = engine::peakTorque(e);
        CHECK(t.rpm >= e.lowestRpm() && t.rpm <= e.highestRpm());
        const engine::Peak w = engine::peakPower(e);
        CHECK(w.rpm >= e.lowestRpm() && w.rpm <= e.highestRpm());
        const calc::DriveInputs in{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 61, 60, 40000, 0};
        const engine::BestShiftAnswer a = engine::bestShift(e, in, 38000);
        CHECK(a.shift.has_value() != calc::hasError(a.findings));
        if (a.shift)
            CHECK(a.shift->rpm >= e.lowestRpm() && a.shift->rpm <= e.highestRpm());
    } catch (const calc::FloatError&) {
        // Huge decimals leave the exact arithmetic's 128 bits: refused, not wrong.
    }
    return 0;
}
