#pragma once

#include <optional>
#include <vector>

// Where a window of the program opens: beside the main window where a
// screen has room for it (to the right, else to the left), else where it
// covers the least of it; always wholly on one screen. A place the user
// left it at is kept, moved onto the screens there are now.
//
// Everything is in the desktop's logical pixels (those of the window
// system's coordinates after the scale factor), and every rectangle and
// size is a window's frame: its title bar and borders included.
namespace placement {

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    // One past the last column and row.
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    Size size() const { return {width, height}; }
    bool empty() const { return width <= 0 || height <= 0; }

    bool operator==(const Rect&) const = default;
};

struct Request {
    // The main window's frame; empty when it is not shown. Where the
    // window must cover some of it, it covers as little as it can of `keep`
    // (what the main window shows that matters most), then of the rest.
    Rect owner;
    Rect keep;
    // The window's frame at the size it is made for, and the smallest at
    // which it still serves (never more than `wanted`).
    Size wanted;
    Size minimum;
    // The area each screen leaves to windows (panels taken off), the
    // primary screen first.
    std::vector<Rect> screens;
    // Where the user left the window last time, if anywhere.
    std::optional<Rect> remembered;
    // The frames of the program's other windows on show, which it covers
    // only where nothing else will do, and then as little as it can.
    std::vector<Rect> others;
};

// The window's frame. Where no screen has room beside the owner, the window
// stays on the owner's screen and may open as small as `minimum` to cover
// less of it. With no screens at all, the window goes right of the
// owner (or where it was remembered) at its wanted size.
Rect place(const Request& request);

// The area shared by two rectangles, in square pixels.
long long overlap(const Rect& a, const Rect& b);

} // namespace placement
