#include "solve.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "drivemath.h"
#include "gearing.h"

namespace calc {
namespace {

// std::bit_cast, which emscripten's C++ library lacks.
std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Why a pulley's factor is a whole product and how the search uses it:
//   ratio R = front travel / rear travel = N / D with
//   N = front tenths * innercrossover * side_pulley_rear * pulley_rear,
//   D = rear tenths * frontpulley * outercrossover * mid_pulley_rear.
// The percentage is 100 * (1 - R) and the wanted one w / 100, so
//   X = (10000 - w) * D - 10000 * N
// is 100 * D times (percentage - want): the distance is |X| / (100 D), within
// the tolerance t / 100 when |X| <= t * D, and two distances compare by
// cross-multiplying. Everything stays in whole numbers.

constexpr int kPulleys = indexOf(Input::pulley_rear) + 1; // the first inputs, in DriveInputs order

std::int32_t DriveInputs::*const kPulleyField[kPulleys] = {
    &DriveInputs::frontpulley,      &DriveInputs::innercrossover,  &DriveInputs::outercrossover,
    &DriveInputs::side_pulley_rear, &DriveInputs::mid_pulley_rear, &DriveInputs::pulley_rear};

// These pulleys' teeth multiply N, the others' multiply D.
constexpr bool kInFront[kPulleys] = {false, true, false, true, false, true};

using i64 = std::int64_t;
using i128 = __int128;

// N and D have a tyre and three pulleys each; X then fits 64 bits for any
// 32-bit want, and a distance cross-product |X| * D fits 128.
constexpr i64 kMaxProduct = i64{kTyreTenthsRange.maximum} * kPulleyRange.maximum * kPulleyRange.maximum *
                            kPulleyRange.maximum;
static_assert((i64{10000} - std::numeric_limits<std::int32_t>::min()) * kMaxProduct + 10000 * kMaxProduct <
              std::numeric_limits<i64>::max());

// One combination of the pulleys of one group: its share of N and of D.
struct Part {
    std::int32_t front, rear;                    // at most 80^4
    std::array<std::uint8_t, kMaxVaried> values; // in SolveRequest::vary slots, 0 for the other group's
    std::uint8_t changed;
    std::uint16_t teeth;
};

struct Axis {
    std::size_t slot;                 // index into SolveRequest::vary
    bool inFront;
    std::int32_t setup;               // the setup's own value
    std::vector<std::int32_t> values; // sorted, distinct
};

// A group whose pulleys all sit on one side has whole products for keys and
// is sorted by counting; the largest product of two pulleys is 6400.
constexpr std::int32_t kMaxCountingKey = 1 << 16;

std::int32_t maxProduct(const std::vector<const Axis*>& axes)
{
    i64 m = 1;
    for (const Axis* a : axes)
        m = std::min<i64>(m * a->values.back(), kMaxCountingKey + 1);
    return static_cast<std::int32_t>(m);
}

bool oneSided(const std::vector<const Axis*>& axes)
{
    return std::all_of(axes.begin(), axes.end(), [&](const Axis* a) { return a->inFront == axes.front()->inFront; });
}

// Every combination of the axes' values, sorted by its ratio.
std::vector<Part> parts(const std::vector<const Axis*>& axes)
{
    std::size_t total = 1;
    for (const Axis* a : axes)
        total *= a->values.size();
    std::vector<Part> out(total);
    out[0] = Part{1, 1, {}, 0, 0};
    // Grown in place from the back: part i becomes parts i*m .. i*m+m-1.
    std::size_t n = 1;
    for (const Axis* a : axes) {
        const std::size_t m = a->values.size();
        for (std::size_t i = n; i-- > 0;) {
            const Part p = out[i];
            for (std::size_t j = 0; j < m; ++j) {
                const std::int32_t v = a->values[j];
                Part& q = out[i * m + j];
                q = p;
                (a->inFront ? q.front : q.rear) *= v;
                q.values[a->slot] = static_cast<std::uint8_t>(v);
                q.changed = static_cast<std::uint8_t>(p.changed + (v != a->setup));
                q.teeth = static_cast<std::uint16_t>(p.teeth + std::abs(v - a->setup));
            }
        }
        n *= m;
    }

    if (axes.empty() || !oneSided(axes) || maxProduct(axes) > kMaxCountingKey) {
        // Sorted by the quotient in double: with at most four pulleys of at
        // most 80 teeth in a part, two unequal ratios differ by at least
        // 1 / 80^4 of their size, far more than one rounding, so the double
        // order is the exact order and equal ratios give equal doubles.
        // Positive doubles order as their bit patterns, which sort by radix
        // without the branches of a comparison sort.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keys(out.size()), spare(out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            keys[i] = {bitsOf(static_cast<double>(out[i].front) / out[i].rear), static_cast<std::uint32_t>(i)};
        for (int shift = 0; shift < 64; shift += 8) {
            std::array<std::uint32_t, 257> start{};
            for (const auto& k : keys)
                ++start[(k.first >> shift & 0xff) + 1];
            if (std::find(start.begin(), start.end(), keys.size()) != start.end())
                continue; // one digit for all
            for (std::size_t d = 1; d < start.size(); ++d)
                start[d] += start[d - 1];
            for (const auto& k : keys)
                spare[start[k.first >> shift & 0xff]++] = k;
            keys.swap(spare);
        }
        std::vector<Part> sorted(out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            sorted[i] = out[keys[i].second];
        return sorted;
    }
    // Front teeth raise the ratio, rear teeth lower it.
    const bool front = axes.front()->inFront;
    const std::int32_t top = maxProduct(axes);
    auto key = [&](const Part& p) { return static_cast<std::size_t>(front ? p.front : top - p.rear); };
    std::vector<std::uint32_t> start(static_cast<std::size_t>(top) + 2, 0);
    for (const Part& p : out)
        ++start[key(p) + 1];
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<Part> sorted(out.size());
    for (const Part& p : out)
        sorted[start[key(p)]++] = p;
    return sorted;
}

// X, D and N of a combination as above.
struct Score {
    i64 x; // signed; |x| / (100 d) is the distance in points
    i64 d;
    i64 n;
};

// A combination scored, by its parts in the two groups of a search.
struct Scored : Score {
    std::uint32_t a, b;
};

i64 magnitude(i64 v)
{
    return v < 0 ? -v : v;
}

// |x1| / d1 against |x2| / d2.
int compareDistance(const Score& p, const Score& q)
{
    const i128 l = static_cast<i128>(magnitude(p.x)) * q.d;
    const i128 r = static_cast<i128>(magnitude(q.x)) * p.d;
    return (l > r) - (l < r);
}

using Values = std::array<std::uint8_t, kMaxVaried>;

// Pulleys changed from the setup, and teeth from it over the varied pulleys.
struct Tie {
    int changed, teeth;
};

// The order at equal distance (and equal change of the gearing): fewer
// pulleys changed, fewer teeth from the setup, then the tooth counts, which
// are formed only where the rest is equal.
template <class ValuesP, class ValuesQ>
bool tieBefore(Tie p, Tie q, const ValuesP& valuesP, const ValuesQ& valuesQ)
{
    if (p.changed != q.changed)
        return p.changed < q.changed;
    if (p.teeth != q.teeth)
        return p.teeth < q.teeth;
    return valuesP() < valuesQ();
}

// The change of the rear final ratio from the setup's, the same factor in
// both gears: |pr / mid - pr0 / mid0| = |pr mid0 - pr0 mid| / (mid mid0),
// kept as that numerator over mid (mid0 is common to all rows).
struct RearKey {
    int prSlot = -1, midSlot = -1; // in SolveRequest::vary; -1 for a pulley that is not varied
    i64 pr0 = 0, mid0 = 0;

    std::pair<i64, i64> change(const std::array<std::uint8_t, kMaxVaried>& values) const
    {
        const i64 pr = prSlot < 0 ? pr0 : values[static_cast<std::size_t>(prSlot)];
        const i64 mid = midSlot < 0 ? mid0 : values[static_cast<std::size_t>(midSlot)];
        const i64 num = pr * mid0 - pr0 * mid;
        return {num < 0 ? -num : num, mid};
    }
    // -1, 0 or 1 as the change with `a` compares with the change with `b`.
    int compare(const std::array<std::uint8_t, kMaxVaried>& a, const std::array<std::uint8_t, kMaxVaried>& b) const
    {
        const auto [an, ad] = change(a);
        const auto [bn, bd] = change(b);
        const i64 l = an * bd, r = bn * ad;
        return (l > r) - (l < r);
    }
};

// A combination taken for a row, whichever search found it.
struct Found : Score {
    Tie tie;
    Values values;
};

// Two groups of varied pulleys whose parts multiply to every combination:
// the search runs over pairs of parts without visiting them one by one.
class Search {
public:
    // With keep, combinations at equal distance come by the change of the
    // gearing first.
    Search(std::vector<Part> a, std::vector<Part> b, i64 fixedFront, i64 fixedRear, const SolveRequest& request,
           const RearKey* keep = nullptr)
        : A(std::move(a)), B(std::move(b)), w(request.wantHundredths), t(request.toleranceHundredths),
          limit(request.limit), keep_(keep), aFront(A.size()), aRear(A.size()), bFront(B.size()), bRear(B.size()),
          middle(A.size())
    {
        for (std::size_t i = 0; i < A.size(); ++i) {
            aFront[i] = fixedFront * A[i].front;
            aRear[i] = fixedRear * A[i].rear;
        }
        for (std::size_t j = 0; j < B.size(); ++j) {
            bFront[j] = B[j].front;
            bRear[j] = B[j].rear;
        }
        sweep();
    }

    // Combinations within the tolerance.
    std::uint64_t matches() const { return matchCount; }

    // The rows in their order: the `limit` nearest combinations, or, when
    // some are within the tolerance, the first `limit` of those.
    std::vector<Scored> rows()
    {
        if (matchCount > 0)
            limit = static_cast<std::size_t>(std::min<std::uint64_t>(limit, matchCount));
        std::vector<Scored> taken = nearestByDistance();
        // The last one's distance may be shared by combinations not taken:
        // those at that distance are chosen again by the tie order.
        const Scored edge = taken.back();
        std::erase_if(taken, [&](const Scored& s) { return compareDistance(s, edge) == 0; });
        const std::vector<Scored> tied = bestAtDistance(edge, limit - taken.size());
        taken.insert(taken.end(), tied.begin(), tied.end());
        std::sort(taken.begin(), taken.end(), [&](const Scored& p, const Scored& q) {
            if (const int c = compareDistance(p, q); c != 0)
                return c < 0;
            return before(p, q);
        });
        return taken;
    }

    Tie tie(const Scored& s) const { return {A[s.a].changed + B[s.b].changed, A[s.a].teeth + B[s.b].teeth}; }
    Values values(const Scored& s) const
    {
        Values v{};
        for (std::size_t k = 0; k < kMaxVaried; ++k)
            v[k] = static_cast<std::uint8_t>(A[s.a].values[k] + B[s.b].values[k]);
        return v;
    }
    Found found(const Scored& s) const { return {s, tie(s), values(s)}; }

private:
    // Counts the combinations within the tolerance and notes where each part
    // of A meets the wanted percentage along B.
    void sweep()
    {
        // Along B (ratio ascending) X / D falls. For each part of A, from the
        // largest ratio down, three first indices only move up: where
        // X <= t D (the band's start), where X < -t D (past its end), and
        // where X <= 0 (the wanted percentage).
        const std::size_t nb = B.size();
        matchCount = 0;
        std::size_t start = 0, end = 0, mid = 0;
        for (std::size_t i = A.size(); i-- > 0;) {
            while (start < nb) {
                const Scored s = score(i, start);
                if (s.x <= t * s.d)
                    break;
                ++start;
            }
            end = std::max(end, start);
            while (end < nb) {
                const Scored s = score(i, end);
                if (s.x < -t * s.d)
                    break;
                ++end;
            }
            matchCount += end - start;
            while (mid < nb && score(i, mid).x > 0)
                ++mid;
            middle[i] = static_cast<std::uint32_t>(mid);
        }
    }

    Scored score(std::size_t ai, std::size_t bi) const
    {
        const i64 n = aFront[ai] * bFront[bi];
        const i64 d = aRear[ai] * bRear[bi];
        return {{(10000 - w) * d - 10000 * n, d, n}, static_cast<std::uint32_t>(ai), static_cast<std::uint32_t>(bi)};
    }

    // The tie order at equal distance.
    bool before(const Scored& p, const Scored& q) const
    {
        if (keep_)
            if (const int c = keep_->compare(values(p), values(q)); c != 0)
                return c < 0;
        return tieBefore(tie(p), tie(q), [&] { return values(p); }, [&] { return values(q); });
    }

    // The first `limit` by distance alone (fewer if there are fewer
    // combinations): per part of A two fronts, one walking down B from the
    // middle and one up, merged through a heap by exact distance. A part
    // whose nearest combination (its head) is farther than the `limit`-th
    // nearest head cannot contribute and stays out of the heap. Heads are
    // picked by a rounded distance, within a few ulps of the exact one, with
    // a margin far wider than that, so none is missed.
    std::vector<Scored> nearestByDistance()
    {
        const std::size_t nb = B.size();
        head.assign(A.size(), std::numeric_limits<double>::infinity());
        for (std::size_t i = 0; i < A.size(); ++i) {
            if (middle[i] > 0)
                head[i] = rounded(score(i, middle[i] - 1));
            if (middle[i] < nb)
                head[i] = std::min(head[i], rounded(score(i, middle[i])));
        }
        double bound = std::numeric_limits<double>::infinity();
        if (head.size() > limit) {
            std::vector<double> order = head;
            const auto cut = order.begin() + static_cast<std::ptrdiff_t>(limit - 1);
            std::nth_element(order.begin(), cut, order.end());
            bound = *cut * (1 + 1e-9);
        }

        struct Front {
            Scored s;
            int step;
        };
        auto farther = [](const Front& p, const Front& q) { return compareDistance(p.s, q.s) > 0; };
        std::vector<Front> heap;
        for (std::size_t i = 0; i < A.size(); ++i) {
            if (head[i] > bound)
                continue;
            if (middle[i] > 0)
                heap.push_back({score(i, middle[i] - 1), -1});
            if (middle[i] < nb)
                heap.push_back({score(i, middle[i]), +1});
        }
        std::make_heap(heap.begin(), heap.end(), farther);
        std::vector<Scored> taken;
        while (!heap.empty() && taken.size() < limit) {
            std::pop_heap(heap.begin(), heap.end(), farther);
            const Front f = heap.back();
            heap.pop_back();
            taken.push_back(f.s);
            const i64 next = i64{f.s.b} + f.step;
            if (next >= 0 && static_cast<std::size_t>(next) < nb) {
                heap.push_back({score(f.s.a, static_cast<std::size_t>(next)), f.step});
                std::push_heap(heap.begin(), heap.end(), farther);
            }
        }
        return taken;
    }

    // The best `room` by the tie order among all combinations exactly as far
    // from the want as `edge`. Equal setups can share one distance among
    // tens of thousands of combinations, so they are walked, not merged:
    // from each part's middle outwards, over the fewer than `limit` nearer
    // ones, to those at that distance. Only parts whose head lies within the
    // distance can hold any.
    std::vector<Scored> bestAtDistance(const Scored& edge, std::size_t room) const
    {
        const std::size_t nb = B.size();
        auto worse = [this](const Scored& p, const Scored& q) { return before(p, q); };
        std::vector<Scored> kept; // a heap, the worst on top
        auto offer = [&](const Scored& s) {
            if (kept.size() < room) {
                kept.push_back(s);
                std::push_heap(kept.begin(), kept.end(), worse);
            } else if (before(s, kept.front())) {
                std::pop_heap(kept.begin(), kept.end(), worse);
                kept.back() = s;
                std::push_heap(kept.begin(), kept.end(), worse);
            }
        };
        const double bound = rounded(edge) * (1 + 1e-9);
        for (std::size_t i = 0; i < A.size(); ++i) {
            if (head[i] > bound)
                continue;
            for (std::size_t j = middle[i]; j-- > 0;) {
                const Scored s = score(i, j);
                const int c = compareDistance(s, edge);
                if (c > 0)
                    break;
                if (c == 0)
                    offer(s);
            }
            for (std::size_t j = middle[i]; j < nb; ++j) {
                const Scored s = score(i, j);
                const int c = compareDistance(s, edge);
                if (c > 0)
                    break;
                if (c == 0)
                    offer(s);
            }
        }
        return kept;
    }

    static double rounded(const Scored& s)
    {
        return static_cast<double>(magnitude(s.x)) / static_cast<double>(s.d);
    }

    const std::vector<Part> A, B;
    const i64 w, t;
    std::size_t limit;
    const RearKey* keep_;
    std::vector<i64> aFront, aRear, bFront, bRear; // shares of N and D, fixed pulleys and tyres in A's
    std::vector<std::uint32_t> middle;             // per part of A: the first B with X <= 0
    std::vector<double> head;                      // per part of A: its nearest distance, rounded
    std::uint64_t matchCount = 0;
};

class FieldSink final : public TextSink {
public:
    void setText(Result which, std::string_view text) override
    {
        if (which == Result::finalratio)
            finalratio = text;
        else if (which == Result::drive)
            drive = text;
    }
    std::string finalratio, drive;
};

void check(const DriveInputs& in, const SolveRequest& request)
{
    if (request.vary.empty() || request.vary.size() > kMaxVaried)
        throw std::invalid_argument("vary one to four pulleys");
    if (request.limit < 1)
        throw std::invalid_argument("the limit must be at least 1");
    if (request.toleranceHundredths < 0)
        throw std::invalid_argument("the tolerance must be 0 or more");
    bool seen[kPulleys] = {};
    for (const PulleyChoice& c : request.vary) {
        if (!isPulley(c.pulley))
            throw std::invalid_argument("only pulleys can be varied");
        const std::size_t p = indexOf(c.pulley);
        if (seen[p])
            throw std::invalid_argument("a pulley is varied twice");
        seen[p] = true;
        if (c.values.empty())
            throw std::invalid_argument("a varied pulley needs at least one value");
        for (const std::int32_t v : c.values)
            if (!kPulleyRange.contains(v))
                throw std::invalid_argument("a pulley value lies outside " + rangeText(InputKind::teeth, kPulleyRange));
    }
    for (int p = 0; p < kPulleys; ++p)
        if (!seen[p] && !kPulleyRange.contains(in.*kPulleyField[p]))
            throw std::invalid_argument("a pulley of the setup lies outside " +
                                        rangeText(InputKind::teeth, kPulleyRange));
    for (const ext tyre : {in.reartiresize, in.fronttiresize})
        if (!kTyreTenthsRange.contains(tyreTenths(tyre)))
            throw std::invalid_argument("a tyre of the setup lies outside " +
                                        rangeText(InputKind::tyreTenths, kTyreTenthsRange) + " mm");
}

// The split into two groups with the fewest parts (2 * 76^2 for four
// whole ranges); at equal size, groups whose pulleys sit on one side, as
// those sort by counting.
std::pair<std::vector<const Axis*>, std::vector<const Axis*>> splitAxes(const std::vector<const Axis*>& axes)
{
    unsigned bestMask = 0;
    std::uint64_t bestCost = std::numeric_limits<std::uint64_t>::max();
    for (unsigned mask = 0; mask < (1u << axes.size()); ++mask) {
        std::uint64_t left = 1, right = 1;
        unsigned sides[2] = {0, 0};
        for (std::size_t k = 0; k < axes.size(); ++k) {
            const bool inA = mask >> k & 1;
            (inA ? left : right) *= axes[k]->values.size();
            sides[inA] |= axes[k]->inFront ? 1u : 2u;
        }
        const std::uint64_t cost = 2 * (left + right) + (sides[0] == 3) + (sides[1] == 3);
        if (cost < bestCost) {
            bestCost = cost;
            bestMask = mask;
        }
    }
    std::vector<const Axis*> groupA, groupB;
    for (std::size_t k = 0; k < axes.size(); ++k)
        (bestMask >> k & 1 ? groupA : groupB).push_back(axes[k]);
    return {std::move(groupA), std::move(groupB)};
}

// The rows within the tolerance with the least change of the gearing first:
// the rear pulleys' values taken by that change, each with a search over the
// other varied pulleys, until the limit is reached. Combinations of equal
// change come by distance, then in the tie order.
std::vector<Found> keptGearing(const std::vector<Axis>& axes, const RearKey& keep, i64 fixedFront, i64 fixedRear,
                               const SolveRequest& request)
{
    const Axis* pr = nullptr;
    const Axis* mid = nullptr;
    std::vector<const Axis*> others;
    for (const Axis& a : axes) {
        if (static_cast<int>(a.slot) == keep.prSlot)
            pr = &a;
        else if (static_cast<int>(a.slot) == keep.midSlot)
            mid = &a;
        else
            others.push_back(&a);
    }
    const std::vector<std::int32_t> prValues = pr ? pr->values : std::vector<std::int32_t>{static_cast<std::int32_t>(keep.pr0)};
    const std::vector<std::int32_t> midValues = mid ? mid->values : std::vector<std::int32_t>{static_cast<std::int32_t>(keep.mid0)};
    struct Rear {
        std::int32_t pr, mid;
        std::array<std::uint8_t, kMaxVaried> values;
    };
    std::vector<Rear> rears;
    for (const std::int32_t p : prValues)
        for (const std::int32_t m : midValues) {
            Rear r{p, m, {}};
            if (pr)
                r.values[pr->slot] = static_cast<std::uint8_t>(p);
            if (mid)
                r.values[mid->slot] = static_cast<std::uint8_t>(m);
            rears.push_back(r);
        }
    std::stable_sort(rears.begin(), rears.end(),
                     [&](const Rear& a, const Rear& b) { return keep.compare(a.values, b.values) < 0; });

    const auto [groupA, groupB] = splitAxes(others);
    const std::vector<Part> partsA = parts(groupA), partsB = parts(groupB);
    std::vector<Found> rows;
    SolveRequest part = request;
    for (std::size_t level = 0; level < rears.size() && rows.size() < request.limit;) {
        std::size_t end = level + 1;
        while (end < rears.size() && keep.compare(rears[level].values, rears[end].values) == 0)
            ++end;
        // Every rear pair of this change, each with its best.
        part.limit = request.limit - rows.size();
        std::vector<Found> here;
        for (std::size_t k = level; k < end; ++k) {
            const Rear& r = rears[k];
            Search search(partsA, partsB, fixedFront * (pr ? r.pr : 1), fixedRear * (mid ? r.mid : 1), part);
            if (search.matches() == 0)
                continue;
            const int changed = (pr && r.pr != keep.pr0) + (mid && r.mid != keep.mid0);
            const int teeth = static_cast<int>((pr ? std::abs(r.pr - keep.pr0) : 0) + (mid ? std::abs(r.mid - keep.mid0) : 0));
            for (const Scored& s : search.rows()) {
                Found f = search.found(s);
                for (std::size_t slot = 0; slot < kMaxVaried; ++slot)
                    f.values[slot] = static_cast<std::uint8_t>(f.values[slot] + r.values[slot]);
                f.tie.changed += changed;
                f.tie.teeth += teeth;
                here.push_back(f);
            }
        }
        std::sort(here.begin(), here.end(), [](const Found& p, const Found& q) {
            if (const int c = compareDistance(p, q); c != 0)
                return c < 0;
            return tieBefore(p.tie, q.tie, [&] { return p.values; }, [&] { return q.values; });
        });
        if (here.size() > part.limit)
            here.resize(part.limit);
        rows.insert(rows.end(), here.begin(), here.end());
        level = end;
    }
    return rows;
}

} // namespace

SolveResult solve(const DriveInputs& in, const SolveRequest& request)
{
    check(in, request);

    // Fixed pulleys and the tyres fold into two constants; each varied
    // pulley becomes an axis.
    i64 fixedFront = tyreTenths(in.fronttiresize);
    i64 fixedRear = tyreTenths(in.reartiresize);
    std::vector<Axis> axes;
    bool varied[kPulleys] = {};
    for (std::size_t k = 0; k < request.vary.size(); ++k) {
        const int p = static_cast<int>(request.vary[k].pulley);
        varied[p] = true;
        Axis a{k, kInFront[p], in.*kPulleyField[p], request.vary[k].values};
        std::sort(a.values.begin(), a.values.end());
        a.values.erase(std::unique(a.values.begin(), a.values.end()), a.values.end());
        axes.push_back(std::move(a));
    }
    for (int p = 0; p < kPulleys; ++p)
        if (!varied[p])
            (kInFront[p] ? fixedFront : fixedRear) *= in.*kPulleyField[p];

    SolveResult result;
    result.combinations = 1;
    for (const Axis& a : axes)
        result.combinations *= a.values.size();

    std::vector<const Axis*> all;
    for (const Axis& a : axes)
        all.push_back(&a);
    const auto [groupA, groupB] = splitAxes(all);

    RearKey keep{-1, -1, in.pulley_rear, in.mid_pulley_rear};
    for (const Axis& a : axes) {
        const Input pulley = request.vary[a.slot].pulley;
        if (pulley == Input::pulley_rear)
            keep.prSlot = static_cast<int>(a.slot);
        else if (pulley == Input::mid_pulley_rear)
            keep.midSlot = static_cast<int>(a.slot);
    }
    const bool keeping = request.keepGearing && (keep.prSlot >= 0 || keep.midSlot >= 0);

    Search search(parts(groupA), parts(groupB), fixedFront, fixedRear, request, keeping ? &keep : nullptr);
    result.matches = search.matches();
    result.nearest = result.matches == 0;
    std::vector<Found> best;
    if (keeping && !result.nearest) {
        best = keptGearing(axes, keep, fixedFront, fixedRear, request);
    } else {
        for (const Scored& s : search.rows())
            best.push_back(search.found(s));
    }

    for (const Found& s : best) {
        SolveRow row;
        DriveInputs shown = in;
        for (std::size_t k = 0; k < request.vary.size(); ++k) {
            row.values[k] = s.values[k];
            shown.*kPulleyField[static_cast<int>(request.vary[k].pulley)] = s.values[k];
        }
        row.changed = s.tie.changed;
        row.teethFromSetup = s.tie.teeth;
        row.fraction = {s.n, s.d};
        // Both numerators are whole and below 2^63: one rounding each.
        row.drivePercentage = ext(100 * (s.d - s.n)) / ext(s.d);
        row.distance = ext(magnitude(s.x)) / ext(100 * s.d);
        FieldSink sink;
        ResultValues values;
        recalculate(shown, sink, ".", values);
        row.driveRatio = roundedToDouble(values.at(Result::finalratio).binary);
        row.finalratio = std::move(sink.finalratio);
        row.drive = std::move(sink.drive);
        row.firstRearFinalRatio = rearFinalRatio(shown, firstGear(shown));
        row.secondRearFinalRatio = rearFinalRatio(shown, secondGear(shown));
        row.exactFirstRearFinalRatio = exactRearFinalRatio(shown, firstGear(shown));
        row.exactSecondRearFinalRatio = exactRearFinalRatio(shown, secondGear(shown));
        row.firstTopSpeedKmh = roundedToDouble(values.at(Result::speed2).binary);
        row.secondTopSpeedKmh = roundedToDouble(values.at(Result::speed1).binary);
        result.rows.push_back(std::move(row));
    }
    return result;
}

Sheet solveSheet(const SolveRequest& request, const SolveResult& result, SpeedUnit unit)
{
    Sheet sheet;
    for (const PulleyChoice& c : request.vary)
        sheet.columns.push_back(
            {std::string(inputInfo(c.pulley).name), "teeth", std::string(inputInfo(c.pulley).label), kAsWritten});
    sheet.columns.push_back({"drive_ratio", "front travel per rear travel", "Drive ratio", kRatioDecimals});
    sheet.columns.push_back({"drive", "", "Drive", kAsWritten});
    // The gearing's columns as the shift names them.
    const std::vector<Column> shift = shiftColumns(unit);
    for (const std::string& name : {std::string("first_rear_final_ratio"), std::string("second_rear_final_ratio"),
                                   resultKey(Result::speed2, unit), resultKey(Result::speed1, unit)}) {
        const auto c = std::find_if(shift.begin(), shift.end(), [&](const Column& c) { return c.name == name; });
        if (c == shift.end())
            throw std::logic_error("the shift has no column " + name);
        sheet.columns.push_back(*c);
    }
    for (const SolveRow& r : result.rows) {
        std::vector<Cell> row;
        for (std::size_t k = 0; k < request.vary.size(); ++k)
            row.push_back({std::to_string(r.values[k]), ext(r.values[k]), true});
        row.push_back({r.finalratio, r.driveRatio, true, Rational(r.fraction.front, r.fraction.rear)});
        row.push_back({r.drive, 0, false});
        row.push_back({numberText(r.firstRearFinalRatio), r.firstRearFinalRatio, true, r.exactFirstRearFinalRatio});
        row.push_back({numberText(r.secondRearFinalRatio), r.secondRearFinalRatio, true, r.exactSecondRearFinalRatio});
        for (const double kmh : {r.firstTopSpeedKmh, r.secondTopSpeedKmh}) {
            const ext v = speedIn(unit, kmh);
            row.push_back({numberText(v), v, true, exactSpeedIn(unit, kmh)});
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

} // namespace calc
