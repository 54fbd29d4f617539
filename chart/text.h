#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chart {

// Chart texts are measured in one font, DejaVu Sans, so that a layout made
// here holds wherever that font draws it: an SVG viewer, or QPainter.
struct Font {
    double size = 13; // pixels per em
    bool bold = false;
};

std::string_view fontFamily();

// Valid UTF-8 without control characters: each invalid byte and each control
// becomes U+FFFD, so that any text can go into an XML document.
std::string cleanText(std::string_view text);

// The advance of a (clean) text in pixels, without kerning, which only ever
// narrows it; a character the table lacks counts as a whole em, which is
// wider than nearly every glyph.
double textWidth(std::string_view text, Font font);
double ascent(Font font);     // baseline to the top of the tallest glyph
double descent(Font font);    // baseline to the bottom of the lowest
double lineHeight(Font font); // baseline to baseline

// The text broken at spaces into at most maxLines lines no wider than width.
// A word wider than a line is broken between characters; when text is left
// over, the last line ends in an ellipsis. Never empty: "" gives one "" line.
std::vector<std::string> wrapText(std::string_view text, Font font, double width, int maxLines);

} // namespace chart
