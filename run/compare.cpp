#include "compare.h"

#include "sheets.h"

namespace run {

namespace {

std::vector<ext> arrivalTimes(const RunResult& r)
{
    std::vector<ext> t;
    for (const Arrival& a : r.arrivals)
        if (a.reached && (t.empty() || a.at.t > t.back()))
            t.push_back(a.at.t);
    return t;
}

// Where the run was at time t, of the positions asked for.
const Position* positionAt(const RunResult& r, ext t)
{
    for (const Position& p : r.positions)
        if (p.timeS == t)
            return &p;
    return nullptr;
}

std::string rounded(ext v, int decimals)
{
    return calc::roundedText(calc::Rational::ofBinary(v), decimals);
}

} // namespace

Comparison compareRuns(const RunSetup& a, const RunSetup& b, const RunRequest& request)
{
    Comparison c;
    RunRequest plain = request;
    plain.timesS.clear();
    const RunResult firstA = simulate(a, plain), firstB = simulate(b, plain);
    // Again, each also stopped at the times the other reaches the distances:
    // where the one behind is when the one ahead gets there.
    RunRequest forA = plain, forB = plain;
    forA.timesS = arrivalTimes(firstB);
    forB.timesS = arrivalTimes(firstA);
    c.a = simulate(a, forA);
    c.b = simulate(b, forB);
    for (std::size_t i = 0; i < request.distancesM.size(); ++i) {
        const Arrival& ra = c.a.arrivals[i];
        const Arrival& rb = c.b.arrivals[i];
        Gain g;
        g.distanceM = ra.distanceM;
        g.aReached = ra.reached;
        g.bReached = rb.reached;
        g.timeA = ra.at.t;
        g.timeB = rb.at.t;
        if (g.aReached && g.bReached) {
            g.seconds = g.timeA - g.timeB;
            if (g.seconds > 0) {
                const Position* pa = positionAt(c.a, g.timeB);
                g.metres = pa && pa->reached ? g.distanceM - pa->at.x : ext(0);
            } else if (g.seconds < 0) {
                const Position* pb = positionAt(c.b, g.timeA);
                g.metres = pb && pb->reached ? -(g.distanceM - pb->at.x) : ext(0);
            }
        }
        c.gains.push_back(g);
    }
    return c;
}

std::string gainSentence(const Gain& g, std::string_view nameA, std::string_view nameB)
{
    const std::string at = distanceText(g.distanceM);
    const std::string a(nameA), b(nameB);
    if (!g.aReached && !g.bReached)
        return "neither gets to " + at;
    if (!g.aReached)
        return "only " + b + " gets to " + at;
    if (!g.bReached)
        return "only " + a + " gets to " + at;
    const std::string s = rounded(calc::absolute(g.seconds), kTimeDecimals);
    const std::string m = rounded(calc::absolute(g.metres), kDistanceDecimals);
    if (s == rounded(0, kTimeDecimals) && m == rounded(0, kDistanceDecimals))
        return a + " and " + b + " are level at " + at;
    return (g.seconds > 0 ? b : a) + " is " + s + " s and " + m + " m ahead at " + at;
}

calc::Sheet comparisonSheet(const Comparison& c, std::string_view nameA, std::string_view nameB)
{
    calc::Sheet sheet;
    sheet.columns = {{"distance_m", "m", "Distance (m)", kDistanceDecimals},
                     {"time_a_s", "s", "Time " + std::string(nameA) + " (s)", kTimeDecimals},
                     {"time_b_s", "s", "Time " + std::string(nameB) + " (s)", kTimeDecimals},
                     {"gain_s", "s", std::string(nameB) + " ahead (s)", kTimeDecimals},
                     {"gain_m", "m", std::string(nameB) + " ahead (m)", kDistanceDecimals},
                     {"sentence", "", "", calc::kAsWritten}};
    const auto num = [](ext v) { return calc::Cell{calc::numberText(v), v, true}; };
    const auto none = [] { return calc::Cell{"", 0, false}; };
    for (const Gain& g : c.gains) {
        const bool both = g.aReached && g.bReached;
        sheet.rows.push_back({num(g.distanceM), g.aReached ? num(g.timeA) : none(), g.bReached ? num(g.timeB) : none(),
                              both ? num(g.seconds) : none(), both ? num(g.metres) : none(),
                              {gainSentence(g, nameA, nameB), 0, false}});
    }
    return sheet;
}

} // namespace run
