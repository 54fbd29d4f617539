// Where a window opens beside the main window, from rectangles alone: the
// screens a desktop has at 1, 1.5 and 2 times the pixels per point, one
// screen or two, a remembered place off every screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "placement/placement.h"

namespace {

using placement::Rect;
using placement::Size;

// A screen of 1280 x 1024 pixels in logical pixels at each scale, and the
// main window's frame as a window manager centres it there.
const Rect kScreen1x{0, 0, 1280, 1024};
const Rect kScreen15{0, 0, 853, 683};
const Rect kScreen2x{0, 0, 640, 512};
const Rect kMainCentred1x{304, 241, 671, 542};
const Rect kMainCentred15{91, 72, 671, 539};
const Rect kMainAtCorner{0, 0, 671, 542};
// The workbench: made for 962 x 667 with its frame, usable down to 600 x 420.
const Size kWanted{962, 667};
const Size kLeast{600, 420};

// The main window's results column: its right 300 pixels below the banner.
Rect resultsOf(const Rect& main)
{
    return {main.right() - 300, main.top + 120, 300, 400};
}

bool within(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

std::string text(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

struct Case {
    const char* what;
    placement::Request request;
    Rect expected;
    bool coversResults = false; // the screen leaves no place that does not
};

TEST(Placement, BesideTheMainWindowOrCoveringTheLeastOfIt)
{
    const Rect left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
    const std::vector<Case> cases{
        // Room to the right at the wanted size: there, level with its top.
        {"wide screen: right at full size", {{100, 200, 671, 542}, {}, kWanted, kLeast, {left}},
         {771, 200, 962, 667}},
        // Room for less: narrower, down to its least size.
        {"1x, main window in the corner", {kMainAtCorner, {}, kWanted, kLeast, {kScreen1x}}, {671, 0, 609, 667}},
        // No room right: left.
        {"wide screen, main window at the right edge", {{1249, 100, 671, 542}, {}, kWanted, kLeast, {left}},
         {287, 100, 962, 667}},
        {"1x, main window at the right edge", {{609, 100, 671, 542}, {}, kWanted, kLeast, {kScreen1x}},
         {0, 100, 609, 667}},
        // Level with the top unless that runs off the bottom.
        {"low main window: the bottom kept on the screen", {{0, 700, 671, 300}, {}, kWanted, kLeast, {kScreen1x}},
         {671, 357, 609, 667}},
        // Room neither side but below: there, wholly on the screen.
        {"1x, corner, a wider least size",
         {kMainAtCorner, {}, kWanted, {637, 420}, {kScreen1x}},
         {318, 542, 962, 482}},
        // Centred: 305 columns each side, too few: the corner that covers
        // none of the results and least of the rest, at its least size.
        {"1x, centred", {kMainCentred1x, resultsOf(kMainCentred1x), kWanted, kLeast, {kScreen1x}}, {0, 0, 600, 420}},
        // A smaller screen: some of the results, as little as it can.
        {"1.5x, centred", {kMainCentred15, resultsOf(kMainCentred15), kWanted, kLeast, {kScreen15}},
         {0, 0, 600, 420}, true},
        // The main window larger than the screen: the window fits the screen.
        {"2x", {kMainAtCorner, resultsOf(kMainAtCorner), kWanted, kLeast, {kScreen2x}}, {0, 0, 600, 420}, true},
        {"2x, a window whose least size is wider than the screen",
         {kMainAtCorner, {}, {1222, 840}, {767, 500}, {kScreen2x}},
         {0, 0, 640, 500}},
        // Two screens: the room is on the other one, beside the main window.
        {"two screens, main window at the first one's right edge",
         {{1249, 300, 671, 542}, {}, kWanted, kLeast, {left, right}},
         {1920, 300, 962, 667}},
        {"two screens, the second primary", {{1249, 300, 671, 542}, {}, kWanted, kLeast, {right, left}},
         {1920, 300, 962, 667}},
        // A screen right of it but not level with it is not beside it.
        {"second screen below and right",
         {{609, 0, 671, 542}, {}, kWanted, kLeast, {kScreen1x, {1280, 1024, 1280, 1024}}},
         {0, 0, 609, 667}},
        // Panels take their rows off the screen's area.
        {"panel at the top", {{0, 30, 671, 542}, {}, kWanted, kLeast, {{0, 30, 1280, 994}}}, {671, 30, 609, 667}},
        // The program's other windows: a side they hold is taken only when
        // nothing else will do.
        {"the workbench on the right: the garage goes left",
         {{900, 100, 671, 542}, {}, {862, 567}, kLeast, {{0, 0, 2560, 1440}}, {}, {{1571, 100, 962, 667}}},
         {38, 100, 862, 567}},
        {"1x, centred, the workbench in the top left corner: the bottom left",
         {kMainCentred1x, resultsOf(kMainCentred1x), kWanted, kLeast, {kScreen1x}, {}, {{0, 0, 600, 420}}},
         {0, 604, 600, 420}},
        // No main window: the middle of the primary screen.
        {"no main window", {{}, {}, kWanted, kLeast, {kScreen1x, right}}, {159, 178, 962, 667}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect placed = placement::place(c.request);
        EXPECT_EQ(text(placed), text(c.expected));
        bool onAScreen = false;
        for (const Rect& s : c.request.screens)
            onAScreen = onAScreen || within(placed, s);
        EXPECT_TRUE(onAScreen) << text(placed);
        if (!c.request.keep.empty() && !c.coversResults)
            EXPECT_EQ(placement::overlap(placed, c.request.keep), 0);
    }
}

// A remembered place is kept where a screen shows it whole, and moved (and
// made smaller where it must) onto the screen nearest to it otherwise.
TEST(Placement, ARememberedPlaceOnTheScreensThereAreNow)
{
    const Rect wide{0, 0, 1920, 1080}, second{1920, 0, 1280, 1024};
    const std::vector<Case> cases{
        {"on the screen: kept", {kMainAtCorner, {}, kWanted, kLeast, {wide}, Rect{700, 50, 900, 600}},
         {700, 50, 900, 600}},
        {"over the main window: kept, the user put it there",
         {kMainAtCorner, {}, kWanted, kLeast, {wide}, Rect{10, 10, 900, 600}},
         {10, 10, 900, 600}},
        {"on a second screen that is gone: onto the first",
         {kMainAtCorner, {}, kWanted, kLeast, {wide}, Rect{2100, 100, 900, 600}},
         {1920 - 900, 100, 900, 600}},
        {"on a second screen that is still there", {kMainAtCorner, {}, kWanted, kLeast, {wide, second},
                                                    Rect{2100, 100, 900, 600}},
         {2100, 100, 900, 600}},
        {"above and left of every screen",
         {kMainAtCorner, {}, kWanted, kLeast, {wide, second}, Rect{-3000, -2000, 900, 600}},
         {0, 0, 900, 600}},
        {"below every screen, nearest the second",
         {kMainAtCorner, {}, kWanted, kLeast, {wide, second}, Rect{2700, 5000, 900, 600}},
         {3200 - 900, 1024 - 600, 900, 600}},
        {"half off the bottom: moved up",
         {kMainAtCorner, {}, kWanted, kLeast, {wide}, Rect{300, 800, 900, 600}},
         {300, 1080 - 600, 900, 600}},
        {"larger than the screen now (2x): made to fit",
         {kMainAtCorner, {}, kWanted, kLeast, {kScreen2x}, Rect{100, 100, 962, 667}},
         {0, 0, 640, 512}},
        {"across two screens: onto the one holding most of it",
         {kMainAtCorner, {}, kWanted, kLeast, {wide, second}, Rect{1800, 100, 900, 600}},
         {1920, 100, 900, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(placement::place(c.request)), text(c.expected));
    }
}

// Wherever the main window stands on a screen at any of the three scales,
// the window lies wholly on it, never on the results when it can avoid
// them, and beside the main window whenever the room for its least size is
// there.
TEST(Placement, AlwaysOnTheScreenWhereverTheMainWindowIs)
{
    for (const Rect& screen : {kScreen1x, kScreen15, kScreen2x})
        for (int x = -200; x <= screen.width; x += 37)
            for (int y = -100; y <= screen.height; y += 41) {
                const Rect main{x, y, 671, 542};
                const placement::Request request{main, resultsOf(main), kWanted, kLeast, {screen}};
                const Rect placed = placement::place(request);
                SCOPED_TRACE(text(screen) + " main " + text(main) + " placed " + text(placed));
                ASSERT_TRUE(within(placed, screen));
                ASSERT_GE(placed.width, std::min(kLeast.width, screen.width));
                ASSERT_GE(placed.height, std::min(kLeast.height, screen.height));
                const bool roomBeside = screen.right() - main.right() >= kLeast.width ||
                                        main.left - screen.left >= kLeast.width;
                if (roomBeside && main.top < screen.bottom() && main.bottom() > screen.top)
                    ASSERT_EQ(placement::overlap(placed, main), 0);
            }
}

} // namespace
