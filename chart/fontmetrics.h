#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace chart {

// How far the pen moves after a character, in font units.
struct GlyphAdvance {
    char32_t codePoint;
    std::uint16_t regular, bold;
};

struct FontMetrics {
    std::string_view family;
    int unitsPerEm;
    int ascent, descent; // above and below the baseline, both positive, for both faces
    std::span<const GlyphAdvance> advances; // ascending code points
};

// DejaVu Sans and DejaVu Sans Bold (Debian's fonts-dejavu-core), table
// written by scripts/font-metrics.py.
extern const FontMetrics kDejaVuSans;

} // namespace chart
