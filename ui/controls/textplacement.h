#pragma once

class QFont;
class QLabel;

namespace ui {

// The line the layout tables assume for a font: at the 11-pixel window font
// a 13-pixel line with the baseline 11 pixels below its top, scaled with the
// font's pixel size. Faces that stand in for the layout's one report other
// metrics; text is placed by these instead.
int layoutAscent(const QFont& font);
int layoutLineHeight(const QFont& font);

// Moves the label's text down, by its contents margins, until the first
// baseline lies layoutAscent() below the label's top, and makes its height
// the layout's line. Call again after a font change.
void placeOnLayoutBaseline(QLabel* label);

} // namespace ui
