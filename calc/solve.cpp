#include "solve.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <stdexcept>
#include <string_view>

#include "drivemath.h"
#include "exactdistance.h"
#include "gearing.h"

namespace calc {
namespace {

constexpr int kPulleys = 6; // the first six inputs, in DriveInputs order

std::int32_t DriveInputs::*const kPulleyField[kPulleys] = {
    &DriveInputs::frontpulley,      &DriveInputs::innercrossover,  &DriveInputs::outercrossover,
    &DriveInputs::side_pulley_rear, &DriveInputs::mid_pulley_rear, &DriveInputs::pulley_rear};

// The drive ratio is front travel over rear travel; these pulleys drive
// (their teeth multiply it), the others are driven (their teeth divide it).
constexpr bool kMultiplies[kPulleys] = {false, true, false, true, false, true};

struct Candidate {
    Distance distance;
    int changed;
    std::array<std::int32_t, kMaxVaried> values;
    long double drivePercentage;
    double driveRatio;
};

bool better(const Candidate& a, const Candidate& b)
{
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.changed != b.changed)
        return a.changed < b.changed;
    return a.values < b.values;
}

struct Worse {
    bool operator()(const Candidate& a, const Candidate& b) const { return better(a, b); }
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

struct Axis {
    int pulley;                             // index into kPulleyField
    std::vector<std::int32_t> values;       // sorted, distinct
    std::vector<double> factors;            // each value's share of the drive ratio
};

void check(const DriveInputs& in, const SolveRequest& request)
{
    if (request.vary.empty() || request.vary.size() > kMaxVaried)
        throw std::invalid_argument("vary one to four pulleys");
    if (request.limit < 1)
        throw std::invalid_argument("the limit must be at least 1");
    if (!std::isfinite(request.want))
        throw std::invalid_argument("the wanted drive must be a finite number");
    if (!std::isfinite(request.tolerance) || request.tolerance < 0)
        throw std::invalid_argument("the tolerance must be a finite number, 0 or more");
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
}

} // namespace

SolveResult solve(const DriveInputs& in, const SolveRequest& request)
{
    check(in, request);

    // Fixed pulleys fold into one base factor; each varied pulley becomes an
    // axis, the longest innermost so the inner loop does most of the work.
    double base = static_cast<double>(in.fronttiresize) / static_cast<double>(in.reartiresize);
    std::vector<Axis> axes;
    bool varied[kPulleys] = {};
    for (std::size_t k = 0; k < request.vary.size(); ++k) {
        Axis a;
        a.pulley = static_cast<int>(request.vary[k].pulley);
        varied[a.pulley] = true;
        a.values = request.vary[k].values;
        std::sort(a.values.begin(), a.values.end());
        a.values.erase(std::unique(a.values.begin(), a.values.end()), a.values.end());
        for (const std::int32_t v : a.values)
            a.factors.push_back(kMultiplies[a.pulley] ? v : 1.0 / v);
        axes.push_back(std::move(a));
    }
    for (int p = 0; p < kPulleys; ++p) {
        if (varied[p])
            continue;
        const double v = in.*kPulleyField[p];
        base = kMultiplies[p] ? base * v : base / v;
    }
    // Order: shortest axis outermost.
    std::vector<std::size_t> order(axes.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return axes[a].values.size() < axes[b].values.size(); });
    while (order.size() < kMaxVaried) {
        // A one-valued dummy axis keeps the loop nest four deep.
        axes.push_back({-1, {0}, {1.0}});
        order.insert(order.begin(), axes.size() - 1);
    }

    // The window's signed percentage is (1 - ratio) * 100 whichever branch it
    // takes, so the wanted band is a band of ratios. The approximate ratio
    // from double factors lies within a few ulps of the window's; the margin
    // is far wider, and every ratio inside it is recomputed exactly.
    const long double lowBound = 1 - (request.want + request.tolerance) / 100;
    const long double highBound = 1 - (request.want - request.tolerance) / 100;
    const double low = static_cast<double>(lowBound - 1e-9L * (1 + std::fabs(lowBound)));
    const double high = static_cast<double>(highBound + 1e-9L * (1 + std::fabs(highBound)));

    SolveResult result;
    result.combinations = 1;
    for (const std::size_t k : order)
        result.combinations *= axes[k].values.size();

    std::priority_queue<Candidate, std::vector<Candidate>, Worse> kept;
    DriveInputs trial = in;

    auto consider = [&](const std::size_t (&index)[kMaxVaried]) {
        for (std::size_t level = 0; level < kMaxVaried; ++level) {
            const Axis& a = axes[order[level]];
            if (a.pulley >= 0)
                trial.*kPulleyField[a.pulley] = a.values[index[level]];
        }
        const math::BeltRatios belts = math::beltRatios(trial);
        const double ratio = math::travels(trial, belts).ratio;
        long double percentage = math::drivePercentage(ratio);
        if (percentage == 0)
            percentage = 0;
        else if (ratio >= 1)
            percentage = -percentage;
        const Distance distance = distanceBetween(percentage, request.want);
        if (!within(distance, request.tolerance))
            return;
        ++result.matches;
        Candidate c{distance, 0, {}, percentage, ratio};
        for (std::size_t k = 0; k < request.vary.size(); ++k) {
            const int p = static_cast<int>(request.vary[k].pulley);
            c.values[k] = trial.*kPulleyField[p];
            if (c.values[k] != in.*kPulleyField[p])
                ++c.changed;
        }
        if (kept.size() < request.limit) {
            kept.push(c);
        } else if (better(c, kept.top())) {
            kept.pop();
            kept.push(c);
        }
    };

    const Axis& a0 = axes[order[0]];
    const Axis& a1 = axes[order[1]];
    const Axis& a2 = axes[order[2]];
    const Axis& a3 = axes[order[3]];
    const std::size_t n3 = a3.factors.size();
    const double* f3 = a3.factors.data();
    for (std::size_t i0 = 0; i0 < a0.factors.size(); ++i0) {
        const double r0 = base * a0.factors[i0];
        for (std::size_t i1 = 0; i1 < a1.factors.size(); ++i1) {
            const double r1 = r0 * a1.factors[i1];
            for (std::size_t i2 = 0; i2 < a2.factors.size(); ++i2) {
                const double r2 = r1 * a2.factors[i2];
                for (std::size_t i3 = 0; i3 < n3; ++i3) {
                    const double r = r2 * f3[i3];
                    if (r >= low && r <= high) [[unlikely]] {
                        const std::size_t index[kMaxVaried] = {i0, i1, i2, i3};
                        consider(index);
                    }
                }
            }
        }
    }

    std::vector<Candidate> best;
    best.reserve(kept.size());
    while (!kept.empty()) {
        best.push_back(kept.top());
        kept.pop();
    }
    std::reverse(best.begin(), best.end());

    for (const Candidate& c : best) {
        DriveInputs shown = in;
        for (std::size_t k = 0; k < request.vary.size(); ++k)
            shown.*kPulleyField[static_cast<int>(request.vary[k].pulley)] = c.values[k];
        FieldSink sink;
        recalculate(shown, sink, ".");
        SolveRow row;
        row.values = c.values;
        row.changed = c.changed;
        row.drivePercentage = c.drivePercentage;
        row.driveRatio = c.driveRatio;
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
        sheet.columns.push_back(
            {std::string(inputInfo(c.pulley).name), "teeth", std::string(inputInfo(c.pulley).label), kAsWritten});
    sheet.columns.push_back({"finalratio", "front travel per rear travel", "Drive ratio", kRatioDecimals});
    sheet.columns.push_back({"drive", "", "Drive", kAsWritten});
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
