/*
 * Compares two cars over the same distances, in seconds and in metres. Each car is simulated
 * twice: the first pair of runs gives the arrival times, and the second records where each car is
 * at the moments the other one arrives. Gains are signed, positive where the second car is ahead,
 * and the sentences and the sheet are both made from them.
 */
#include "compare.h"

#include <cstdint>

#include "sheets.h"

namespace run {

namespace {

// The times the run reaches its distances, each once and ascending; and
// for each distance the index of its time there (or none).
std::vector<ext> arrivalTimes(const RunResult& r, std::vector<std::size_t>& index)
{
    // A time equal to the last one isn't added again; both distances share its index. Arrivals at
    // 1.2 s, 1.2 s and never give the times {1.2} and the indexes 0, 0 and SIZE_MAX. This relies
    // on the arrivals coming in order of time.
    std::vector<ext> t;
    index.assign(r.arrivals.size(), SIZE_MAX);
    for (std::size_t i = 0; i < r.arrivals.size(); ++i) {
        const Arrival& a = r.arrivals[i];
        if (!a.reached)
            continue;
        if (t.empty() || a.at.t > t.back())
            t.push_back(a.at.t);
        index[i] = t.size() - 1;
    }
    return t;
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
    // Times in the caller's request are dropped, so that the positions of the second runs line up
    // with the indexes from arrivalTimes.
    plain.timesS.clear();
    const RunResult firstA = simulate(a, plain), firstB = simulate(b, plain);
    // Again, each also stopped at the times the other reaches the distances:
    // where the one behind is when the one ahead gets there.
    RunRequest forA = plain, forB = plain;
    std::vector<std::size_t> indexA, indexB;
    // The lists are crossed: a is stopped at b's arrivals, so indexB leads into a's positions, and
    // indexA into b's.
    forA.timesS = arrivalTimes(firstB, indexB);
    forB.timesS = arrivalTimes(firstA, indexA);
    c.a = simulate(a, forA);
    c.b = simulate(b, forB);
    for (std::size_t i = 0; i < request.distancesM.size(); ++i) {
        const Arrival& ra = firstA.arrivals[i];
        const Arrival& rb = firstB.arrivals[i];
        Gain g;
        g.distanceM = ra.distanceM;
        g.aReached = ra.reached;
        g.bReached = rb.reached;
        g.timeA = ra.at.t;
        g.timeB = rb.at.t;
        if (g.aReached && g.bReached) {
            // If a takes 5.0 s and b 4.8 s to 100 m, the gain is 0.2 s for b. The position of a at
            // 4.8 s is then looked up; at 96 m it is 4 m behind. With a ahead, both figures are
            // negative.
            g.seconds = g.timeA - g.timeB;
            if (g.seconds > 0) {
                // The index is valid because b reached this distance; SIZE_MAX stands only at
                // distances that weren't reached.
                const Position& pa = c.a.positions[indexB[i]];
                g.metres = pa.reached ? g.distanceM - pa.at.x : ext(0);
            } else if (g.seconds < 0) {
                const Position& pb = c.b.positions[indexA[i]];
                g.metres = pb.reached ? -(g.distanceM - pb.at.x) : ext(0);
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
    // The signs are dropped because the sentence names the car that is ahead.
    const std::string s = rounded(calc::absolute(g.seconds), kTimeDecimals);
    const std::string m = rounded(calc::absolute(g.metres), kDistanceDecimals);
    // Compared as rounded text, so a difference too small to show doesn't produce a leader who is
    // zero seconds and zero metres ahead. If either figure shows something, the leader is named.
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
        // A gain needs both cars at the distance. Otherwise its cells stay empty, since a 0 would
        // read as level.
        const bool both = g.aReached && g.bReached;
        sheet.rows.push_back({num(g.distanceM), g.aReached ? num(g.timeA) : none(), g.bReached ? num(g.timeB) : none(),
                              both ? num(g.seconds) : none(), both ? num(g.metres) : none(),
                              {gainSentence(g, nameA, nameB), 0, false}});
    }
    return sheet;
}

} // namespace run
