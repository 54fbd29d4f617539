/*
 * Takes the ascent and line height the layout assumes from a font's resolved pixel size, then pads
 * a label by what the actual face lacks.
 */
#include "textplacement.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// The window font's line: 11 pixels to the baseline, 13 in all.
constexpr double kAscentPerPixel = 11.0 / 11.0;
constexpr double kLinePerPixel = 13.0 / 11.0;
} // namespace

int layoutAscent(const QFont& font)
{
    return static_cast<int>(std::lround(QFontInfo(font).pixelSize() * kAscentPerPixel));
}

int layoutLineHeight(const QFont& font)
{
    return static_cast<int>(std::lround(QFontInfo(font).pixelSize() * kLinePerPixel));
}

void placeOnLayoutBaseline(QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const int above = std::max(0, layoutAscent(label->font()) - metrics.ascent());
    // At 11 pixels, a face with ascent 10 and height 12 gets 1 above and 13 - 1 - 12 = 0 below.
    const int below = std::max(0, layoutLineHeight(label->font()) - above - metrics.height());
    const QMargins margins = label->contentsMargins();
    label->setContentsMargins(margins.left(), above, margins.right(), below);
}

} // namespace ui
