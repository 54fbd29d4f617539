#include "placement.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace placement {

namespace {

long long gapSquared(const Rect& a, const Rect& b)
{
    const long long dx = std::max({0, a.left - b.right(), b.left - a.right()});
    const long long dy = std::max({0, a.top - b.bottom(), b.top - a.bottom()});
    return dx * dx + dy * dy;
}

// The screen that holds most of r; of screens that hold none of it, the
// nearest; the first on a tie.
std::size_t screenOf(const std::vector<Rect>& screens, const Rect& r)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const long long shared = overlap(screens[i], r), bestShared = overlap(screens[best], r);
        if (shared > bestShared || (shared == bestShared && shared == 0 &&
                                    gapSquared(screens[i], r) < gapSquared(screens[best], r)))
            best = i;
    }
    return best;
}

Size fitted(Size s, const Rect& screen)
{
    return {std::min(s.width, screen.width), std::min(s.height, screen.height)};
}

// Moved (and made smaller where it must) until it lies wholly on the screen.
Rect into(Rect r, const Rect& screen)
{
    r.width = std::clamp(r.width, 0, screen.width);
    r.height = std::clamp(r.height, 0, screen.height);
    r.left = std::clamp(r.left, screen.left, screen.right() - r.width);
    r.top = std::clamp(r.top, screen.top, screen.bottom() - r.height);
    return r;
}

// Level with the owner's top, as far as the screen lets it.
int topBeside(const Rect& owner, const Rect& screen, int height)
{
    return std::clamp(owner.top, screen.top, screen.bottom() - height);
}

// The screens by their distance from the owner, its own first.
std::vector<std::size_t> byDistance(const std::vector<Rect>& screens, const Rect& owner, std::size_t home)
{
    std::vector<std::size_t> order(screens.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if ((a == home) != (b == home))
            return a == home;
        return gapSquared(screens[a], owner) < gapSquared(screens[b], owner);
    });
    return order;
}

enum class Side { right, left };

// The frame beside the owner on that side of it on that screen, as wide as
// the room there up to `size`, if the room takes at least `least` columns.
std::optional<Rect> beside(const Rect& owner, const Rect& screen, Side side, Size size, int least)
{
    // Only a screen level with the owner is beside it.
    if (screen.top >= owner.bottom() || screen.bottom() <= owner.top)
        return std::nullopt;
    size = fitted(size, screen);
    if (side == Side::right) {
        const int left = std::max(owner.right(), screen.left);
        const int room = screen.right() - left;
        if (room < least || room <= 0)
            return std::nullopt;
        const int width = std::min(size.width, room);
        return Rect{left, topBeside(owner, screen, size.height), width, size.height};
    }
    const int right = std::min(owner.left, screen.right());
    const int room = right - screen.left;
    if (room < least || room <= 0)
        return std::nullopt;
    const int width = std::min(size.width, room);
    return Rect{right - width, topBeside(owner, screen, size.height), width, size.height};
}

} // namespace

long long overlap(const Rect& a, const Rect& b)
{
    const long long w = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

Rect place(const Request& request)
{
    const std::vector<Rect>& screens = request.screens;
    if (screens.empty())
        return request.remembered.value_or(Rect{request.owner.right(), request.owner.top, request.wanted.width,
                                                request.wanted.height});
    if (request.remembered && !request.remembered->empty())
        return into(*request.remembered, screens[screenOf(screens, *request.remembered)]);

    const Rect& owner = request.owner;
    const std::size_t home = owner.empty() ? 0 : screenOf(screens, owner);
    if (owner.empty()) {
        // Nothing to stand beside: the middle of the primary screen.
        const Rect& s = screens[home];
        const Size size = fitted(request.wanted, s);
        return into({s.left + (s.width - size.width) / 2, s.top + (s.height - size.height) / 2, size.width,
                     size.height},
                    s);
    }
    const std::vector<std::size_t> order = byDistance(screens, owner, home);
    const Size minimum{std::min(request.minimum.width, request.wanted.width),
                       std::min(request.minimum.height, request.wanted.height)};

    const auto coversOthers = [&](const Rect& r) {
        return std::any_of(request.others.begin(), request.others.end(),
                           [&](const Rect& o) { return overlap(r, o) > 0; });
    };
    // Beside it at the size it is made for: right, else left; its own
    // screen before the others. Then narrower, where the room takes at least
    // its smallest size. Clear of the program's other windows first.
    for (const bool clear : {true, false})
        for (const bool full : {true, false})
            for (const Side side : {Side::right, Side::left})
                for (const std::size_t s : order) {
                    const int least = full ? fitted(request.wanted, screens[s]).width
                                           : std::min(minimum.width, screens[s].width);
                    if (const auto r = beside(owner, screens[s], side, request.wanted, least))
                        if (!clear || !coversOthers(*r))
                            return *r;
                }

    // No room beside it anywhere: on the owner's screen, against its edges,
    // as large as it may be while it covers the least of what the owner
    // keeps in sight, then of the owner, then of the other windows; its
    // wanted size, level with the owner and its right side on a tie.
    const Rect& s = screens[home];
    const Rect keep = request.keep.empty() ? owner : request.keep;
    const Size size = fitted(request.wanted, s);
    const Size least = fitted(minimum, s);
    const auto across = [&](int room) { return std::clamp(room, least.width, size.width); };
    const auto down = [&](int room) { return std::clamp(room, least.height, size.height); };
    const int widths[] = {size.width, across(s.right() - owner.right()), across(owner.left - s.left), least.width};
    const int heights[] = {size.height, down(s.bottom() - owner.bottom()), down(owner.top - s.top), least.height};
    struct Score {
        long long kept, covered, others, area;
        bool better(const Score& o) const
        {
            if (kept != o.kept)
                return kept < o.kept;
            if (covered != o.covered)
                return covered < o.covered;
            if (others != o.others)
                return others < o.others;
            return area > o.area;
        }
    };
    std::optional<Rect> best;
    Score bestScore{};
    for (const int w : widths)
        for (const int h : heights)
            for (const int left : {s.right() - w, s.left})
                for (const int top : {topBeside(owner, s, h), s.top, s.bottom() - h}) {
                    const Rect c{left, top, w, h};
                    long long others = 0;
                    for (const Rect& o : request.others)
                        others += overlap(c, o);
                    const Score score{overlap(c, keep), overlap(c, owner), others, static_cast<long long>(w) * h};
                    if (!best || score.better(bestScore)) {
                        best = c;
                        bestScore = score;
                    }
                }
    return into(*best, s);
}

} // namespace placement
