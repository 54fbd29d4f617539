#include "engine.h"

#include <algorithm>

#include "calc/quote.h"

namespace garage {
namespace {

// A decimal text: digits, at most one full stop with digits after it.
bool isDecimal(std::string_view t)
{
    const std::size_t dot = t.find('.');
    const auto digits = [](std::string_view d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dot == std::string_view::npos)
        return digits(t);
    return digits(t.substr(0, dot)) && digits(t.substr(dot + 1));
}

// A decimal text without leading zeros before, or trailing zeros after, the
// full stop: equal values, equal texts.
std::string canonical(std::string_view t)
{
    std::string whole(t.substr(0, t.find('.'))), fraction;
    if (const std::size_t dot = t.find('.'); dot != std::string_view::npos)
        fraction = t.substr(dot + 1);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

// a < b for canonical decimal texts.
bool below(const std::string& a, const std::string& b)
{
    const std::size_t ai = a.find('.'), bi = b.find('.');
    const std::size_t aw = ai == std::string::npos ? a.size() : ai, bw = bi == std::string::npos ? b.size() : bi;
    if (aw != bw)
        return aw < bw;
    return a < b; // same count of whole digits: the texts order as the values
}

bool knownUnit(std::string_view quantity, std::string_view unit)
{
    static constexpr std::string_view kTorque[] = {"N·m", "N·mm", "oz-in", "kgf·cm"};
    static constexpr std::string_view kPower[] = {"W", "kW", "hp", "PS"};
    const auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), unit) != std::end(list); };
    return quantity == "torque" ? in(kTorque) : in(kPower);
}

} // namespace

std::optional<FieldProblem> checkEngine(const Engine& e)
{
    using namespace enginefield;
    if (auto p = lineProblem(e.name, true))
        return FieldProblem{std::string(name), *p};
    if (auto p = notesProblem(e.notes))
        return FieldProblem{std::string(notes), *p};
    if (e.quantity != "torque" && e.quantity != "power")
        return FieldProblem{std::string(quantity), "is neither \"torque\" nor \"power\""};
    if (!knownUnit(e.quantity, e.unit))
        return FieldProblem{std::string(unit), calc::quoted(e.unit) + " is not a unit of " + e.quantity};
    if (e.points.size() < 2)
        return FieldProblem{std::string(points), "has fewer than two points"};
    if (e.points.size() > kMaxEnginePoints)
        return FieldProblem{std::string(points), "has more than " + std::to_string(kMaxEnginePoints) + " points"};
    // What is wrong with a number's text, or nothing.
    const auto numberProblem = [](const std::string& t) -> std::optional<std::string> {
        if (t.size() > kMaxNumberChars)
            return calc::quoted(t, 20) + " has more than " + std::to_string(kMaxNumberChars) + " characters";
        if (t.starts_with('-') && isDecimal(std::string_view(t).substr(1)))
            return calc::quoted(t) + " is negative";
        if (!isDecimal(t))
            return calc::quoted(t) + " is not a number";
        return std::nullopt;
    };
    std::string last;
    for (std::size_t i = 0; i < e.points.size(); ++i) {
        const EnginePoint& p = e.points[i];
        const std::string at = "point " + std::to_string(i + 1) + ": ";
        if (auto problem = numberProblem(p.rpm))
            return FieldProblem{std::string(points), at + "rpm " + *problem};
        if (auto problem = numberProblem(p.value))
            return FieldProblem{std::string(points), at + e.quantity + " " + *problem};
        const std::string rpm = canonical(p.rpm);
        if (canonical(p.value) == "0")
            return FieldProblem{std::string(points), at + e.quantity + " is not positive"};
        if (i > 0 && !below(last, rpm))
            return FieldProblem{std::string(points), at + "rpm " + p.rpm + " is not above the point before"};
        last = rpm;
    }
    if (!e.revLimit.empty()) {
        if (auto problem = numberProblem(e.revLimit))
            return FieldProblem{std::string(revLimit), *problem};
        if (canonical(e.revLimit) == "0")
            return FieldProblem{std::string(revLimit), "is not positive"};
    }
    return std::nullopt;
}

bool sameEngine(const Engine& a, const Engine& b)
{
    const auto same = [](const std::string& x, const std::string& y) {
        return x == y || (isDecimal(x) && isDecimal(y) && canonical(x) == canonical(y));
    };
    if (a.name != b.name || a.notes != b.notes || a.quantity != b.quantity || a.unit != b.unit ||
        a.points.size() != b.points.size() || !same(a.revLimit, b.revLimit))
        return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (!same(a.points[i].rpm, b.points[i].rpm) || !same(a.points[i].value, b.points[i].value))
            return false;
    return true;
}

std::string engineDescription(std::string_view name, std::optional<int> revision)
{
    return "engine " + calc::quoted(name, kMaxLineChars) + (revision ? ", revision " + std::to_string(*revision) : "");
}

std::string pointsText(const std::vector<EnginePoint>& points)
{
    std::string out;
    for (const EnginePoint& p : points)
        out += (out.empty() ? "" : "\n") + p.rpm + " " + p.value;
    return out;
}

std::optional<std::vector<EnginePoint>> pointsOfText(std::string_view text)
{
    std::vector<EnginePoint> out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || line.find(' ', space + 1) != std::string_view::npos)
            return std::nullopt;
        out.push_back({std::string(line.substr(0, space)), std::string(line.substr(space + 1))});
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

} // namespace garage
