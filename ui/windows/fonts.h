#pragma once

#include <QFont>

namespace ui {

// The window's fonts, by the key the layout uses for them.
enum class FontKey {
    W, // Tahoma 11 px regular: the window's own font
    B, // Tahoma 16 px bold: tyre captions and tyre boxes
    R, // Tahoma 15 px regular: other captions and results
    E, // Tahoma 13 px bold: engine-speed box
    S, // Tahoma Small Cap 11 px bold: tooth-count boxes
};

// Makes Tahoma available where the system has none, from the compatible
// faces that Debian's fonts-wine package ships. Call once at start-up,
// after the application object exists. Returns whether Tahoma is available.
bool installFonts();

QFont windowFont(FontKey key);

} // namespace ui
