#include "solve.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "drivemath.h"
#include "gearing.h"

namespace calc {
namespace {

// Why a pulley's factor is a whole product and how the search uses it:
//   ratio R = front travel / rear travel = N / D with
//   N = front tenths * innercrossover * side_pulley_rear * pulley_rear,
//   D = rear tenths * frontpulley * outercrossover * mid_pulley_rear.
// The percentage is 100 * (1 - R) and the wanted one w / 100, so
//   X = (10000 - w) * D - 10000 * N
// is 100 * D times (percentage - want): the distance is |X| / (100 D), within
// the tolerance t / 100 when |X| <= t * D, and two distances compare by
// cross-multiplying. Everything stays in whole numbers.

constexpr int kPulleys = 6; // the first six inputs, in DriveInputs order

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
    i64 front, rear;
    std::array<std::uint8_t, kMaxVaried> values; // in SolveRequest::vary slots, 0 for the other group's
    std::uint8_t changed;
    std::uint16_t teeth;
};

// Exact order of front / rear; the products are small enough for 64 bits.
bool lessRatio(const Part& a, const Part& b)
{
    return a.front * b.rear < b.front * a.rear;
}

struct Axis {
    std::size_t slot;                 // index into SolveRequest::vary
    bool inFront;
    std::int32_t setup;               // the setup's own value
    std::vector<std::int32_t> values; // sorted, distinct
};

// Every combination of the axes' values, sorted by its ratio.
std::vector<Part> parts(const std::vector<const Axis*>& axes)
{
    std::vector<Part> out{Part{1, 1, {}, 0, 0}};
    for (const Axis* a : axes) {
        std::vector<Part> next;
        next.reserve(out.size() * a->values.size());
        for (const Part& p : out)
            for (const std::int32_t v : a->values) {
                Part q = p;
                (a->inFront ? q.front : q.rear) *= v;
                q.values[a->slot] = static_cast<std::uint8_t>(v);
                q.changed = static_cast<std::uint8_t>(q.changed + (v != a->setup));
                q.teeth = static_cast<std::uint16_t>(q.teeth + std::abs(v - a->setup));
                next.push_back(q);
            }
        out = std::move(next);
    }
    std::sort(out.begin(), out.end(), lessRatio);
    return out;
}

// A combination scored: X and D as above.
struct Scored {
    i64 x; // signed; |x| / (100 d) is the distance in points
    i64 d;
    i64 n;
    std::uint32_t a, b; // indices into the two groups
};

// |x1| / d1 against |x2| / d2.
int compareDistance(const Scored& p, const Scored& q)
{
    const i128 l = static_cast<i128>(p.x < 0 ? -p.x : p.x) * q.d;
    const i128 r = static_cast<i128>(q.x < 0 ? -q.x : q.x) * p.d;
    return (l > r) - (l < r);
}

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
        const auto p = static_cast<std::size_t>(c.pulley);
        if (p >= kPulleys)
            throw std::invalid_argument("only pulleys can be varied");
        if (seen[p])
            throw std::invalid_argument("a pulley is varied twice");
        seen[p] = true;
        if (c.values.empty())
            throw std::invalid_argument("a varied pulley needs at least one value");
        for (const std::int32_t v : c.values)
            if (!kPulleyRange.contains(v))
                throw std::invalid_argument("a pulley value lies outside 5 to 80");
    }
    for (int p = 0; p < kPulleys; ++p)
        if (!seen[p] && !kPulleyRange.contains(in.*kPulleyField[p]))
            throw std::invalid_argument("a pulley of the setup lies outside 5 to 80");
    for (const long double tyre : {in.reartiresize, in.fronttiresize})
        if (!kTyreTenthsRange.contains(tyreTenths(tyre)))
            throw std::invalid_argument("a tyre of the setup lies outside 30.0 to 85.0 mm");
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

    // Two groups whose combinations multiply to every combination: the
    // split with the fewest parts (at most 2 * 76^2 for four whole ranges).
    unsigned bestMask = 0;
    std::uint64_t bestCost = std::numeric_limits<std::uint64_t>::max();
    for (unsigned mask = 0; mask < (1u << axes.size()); ++mask) {
        std::uint64_t left = 1, right = 1;
        for (std::size_t k = 0; k < axes.size(); ++k)
            (mask >> k & 1 ? left : right) *= axes[k].values.size();
        if (left + right < bestCost) {
            bestCost = left + right;
            bestMask = mask;
        }
    }
    std::vector<const Axis*> groupA, groupB;
    for (std::size_t k = 0; k < axes.size(); ++k)
        (bestMask >> k & 1 ? groupA : groupB).push_back(&axes[k]);
    const std::vector<Part> A = parts(groupA);
    const std::vector<Part> B = parts(groupB);
    const std::size_t nb = B.size();

    const i64 w = request.wantHundredths;
    const i64 t = request.toleranceHundredths;
    auto score = [&](std::size_t ai, std::size_t bi) {
        const i64 n = fixedFront * A[ai].front * B[bi].front;
        const i64 d = fixedRear * A[ai].rear * B[bi].rear;
        return Scored{(10000 - w) * d - 10000 * n, d, n, static_cast<std::uint32_t>(ai),
                      static_cast<std::uint32_t>(bi)};
    };

    // Along B (ratio ascending) X / D falls. For each part of A, from the
    // largest ratio down, three first indices only move up: where X <= t D
    // (the band's start), where X < -t D (past its end), and where X <= 0
    // (the wanted percentage, from where the nearest spread both ways).
    std::vector<std::uint32_t> middle(A.size());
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
        result.matches += end - start;
        while (mid < nb && score(i, mid).x > 0)
            ++mid;
        middle[i] = static_cast<std::uint32_t>(mid);
    }

    // The nearest: per part of A two fronts, one walking down B from the
    // middle and one up, merged through a heap by exact distance. After the
    // limit, every combination as near as the last one taken is taken too, so
    // that the tie order below sees them all.
    struct Front {
        Scored s;
        int step;
    };
    auto farther = [](const Front& p, const Front& q) { return compareDistance(p.s, q.s) > 0; };
    std::vector<Front> heap;
    heap.reserve(2 * A.size());
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (middle[i] > 0)
            heap.push_back({score(i, middle[i] - 1), -1});
        if (middle[i] < nb)
            heap.push_back({score(i, middle[i]), +1});
    }
    std::make_heap(heap.begin(), heap.end(), farther);
    std::vector<Scored> taken;
    while (!heap.empty()) {
        if (taken.size() >= request.limit && compareDistance(heap.front().s, taken.back()) != 0)
            break;
        std::pop_heap(heap.begin(), heap.end(), farther);
        Front f = heap.back();
        heap.pop_back();
        taken.push_back(f.s);
        const std::int64_t next = static_cast<std::int64_t>(f.s.b) + f.step;
        if (next >= 0 && static_cast<std::size_t>(next) < nb) {
            heap.push_back({score(f.s.a, static_cast<std::size_t>(next)), f.step});
            std::push_heap(heap.begin(), heap.end(), farther);
        }
    }

    auto valuesOf = [&](const Scored& s) {
        std::array<std::uint8_t, kMaxVaried> v{};
        for (std::size_t k = 0; k < kMaxVaried; ++k)
            v[k] = static_cast<std::uint8_t>(A[s.a].values[k] + B[s.b].values[k]);
        return v;
    };
    std::sort(taken.begin(), taken.end(), [&](const Scored& p, const Scored& q) {
        if (const int c = compareDistance(p, q); c != 0)
            return c < 0;
        const int pc = A[p.a].changed + B[p.b].changed, qc = A[q.a].changed + B[q.b].changed;
        if (pc != qc)
            return pc < qc;
        const int pt = A[p.a].teeth + B[p.b].teeth, qt = A[q.a].teeth + B[q.b].teeth;
        if (pt != qt)
            return pt < qt;
        return valuesOf(p) < valuesOf(q);
    });
    if (taken.size() > request.limit)
        taken.resize(request.limit);
    result.nearest = result.matches == 0;
    if (!result.nearest)
        std::erase_if(taken, [t](const Scored& s) { return (s.x < 0 ? -s.x : s.x) > t * s.d; });

    for (const Scored& s : taken) {
        SolveRow row;
        DriveInputs shown = in;
        const auto values = valuesOf(s);
        for (std::size_t k = 0; k < request.vary.size(); ++k) {
            row.values[k] = values[k];
            shown.*kPulleyField[static_cast<int>(request.vary[k].pulley)] = values[k];
        }
        row.changed = A[s.a].changed + B[s.b].changed;
        row.teethFromSetup = A[s.a].teeth + B[s.b].teeth;
        row.fraction = {s.n, s.d};
        // Both numerators are whole and below 2^63: one rounding each.
        row.drivePercentage = static_cast<long double>(100 * (s.d - s.n)) / static_cast<long double>(s.d);
        row.distance = static_cast<long double>(s.x < 0 ? -s.x : s.x) / static_cast<long double>(100 * s.d);
        row.driveRatio = math::travels(shown, math::beltRatios(shown)).ratio;
        FieldSink sink;
        recalculate(shown, sink, ".");
        row.finalratio = std::move(sink.finalratio);
        row.drive = std::move(sink.drive);
        result.rows.push_back(std::move(row));
    }
    return result;
}

Sheet solveSheet(const SolveRequest& request, const SolveResult& result)
{
    Sheet sheet;
    for (const PulleyChoice& c : request.vary)
        sheet.columns.emplace_back(inputInfo(c.pulley).name);
    sheet.columns.emplace_back("finalratio");
    sheet.columns.emplace_back("drive");
    for (const SolveRow& r : result.rows) {
        std::vector<Cell> row;
        for (std::size_t k = 0; k < request.vary.size(); ++k)
            row.push_back({std::to_string(r.values[k]), static_cast<long double>(r.values[k]), true});
        row.push_back({r.finalratio, r.driveRatio, true});
        row.push_back({r.drive, 0, false});
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

} // namespace calc
