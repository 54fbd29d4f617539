/*
 * Reads the distances and straights a person types and turns them into metres and metres per
 * second. The text is cut into trimmed items, each item goes through readOption for its decimal
 * and range, and the resulting whole hundredths are converted at the end. Problems come back as a
 * message, with an empty string for success. Both parsers collect into a local list and hand it
 * over on success, so a caller's earlier values survive a bad input.
 */
#include "request.h"

#include <cctype>

#include "calc/quote.h"
#include "calc/valuelists.h"

namespace run {

namespace {

// The casts matter: isspace is undefined for a negative char, which bytes of UTF-8 text can be.
// The result is a view into the caller's characters.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// On a match it also shortens s and trims it again, so "30 m" becomes "30"; without a match s
// stays as it was.
bool endsWith(std::string_view& s, std::string_view ending)
{
    if (s.size() < ending.size() || s.substr(s.size() - ending.size()) != ending)
        return false;
    s = trimmed(s.substr(0, s.size() - ending.size()));
    return true;
}

std::vector<std::string_view> items(std::string_view text, std::string_view localeSeparator)
{
    // Where the comma is the decimal separator it cannot also part items: "5,5;10" then gives
    // "5,5" and "10".
    const bool commas = localeSeparator != ",";
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Running one past the last character closes the final item. An empty text therefore yields
    // one empty item, which the parsers report as missing.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ';' || (commas && text[i] == ',')) {
            out.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
    return out;
}

// A decimal of an option in its range, as "what" in a message.
std::string readOption(std::string_view text, const calc::RequestOption& o, std::string_view localeSeparator,
                       std::string_view what, std::int64_t& scaled)
{
    const std::string problem = calc::parseDecimal(text, o.decimals, localeSeparator, scaled);
    if (!problem.empty())
        return std::string(what) + " " + calc::quoted(text) + ": " + problem;
    if (scaled < o.minimum || scaled > o.maximum)
        return std::string(what) + " " + std::string(text) + " is outside " + calc::allowedText(o);
    return {};
}

ext metresOf(std::int64_t hundredths)
{
    // Matches the 2 decimals of kStraightLength; the divisor must change with them.
    return ext(hundredths) / 100;
}

} // namespace

ext msOfSpeed(std::int64_t hundredths, calc::SpeedUnit unit)
{
    // km/h: h / 100 / 3.6 = h / 360; mph: h / 100 × 1609.344 / 3600 = h × 1609344 / 360000000.
    if (unit == calc::SpeedUnit::kmh)
        return ext(hundredths) / 360;
    // The product stays whole: the highest entry speed, 30000 hundredths, gives about 4.8e10, far
    // inside 64 bits.
    return ext(hundredths * 1609344) / ext(360000000);
}

std::string parseDistances(std::string_view text, std::string_view localeSeparator, std::vector<ext>& metres)
{
    std::vector<ext> out;
    std::int64_t last = 0;
    for (const std::string_view item : items(text, localeSeparator)) {
        if (item.empty())
            return "a distance is missing in " + calc::quoted(text);
        std::int64_t scaled = 0;
        if (std::string problem = readOption(item, kStraightLength, localeSeparator, "the distance", scaled);
            !problem.empty())
            return problem;
        // Compares hundredths, not metres, so "5" and "5.00" count as equal and are refused.
        if (!out.empty() && scaled <= last)
            return "the distances must ascend: " + std::string(item) + " m comes after a longer or equal one";
        if (out.size() == kMostDistances)
            return "at most " + std::to_string(kMostDistances) + " distances";
        out.push_back(metresOf(scaled));
        last = scaled;
    }
    metres = std::move(out);
    return {};
}

std::string parseTrack(std::string_view text, std::string_view localeSeparator, calc::SpeedUnit unit,
                       ext entrySpeedMs, Track& track)
{
    Track out;
    for (std::string_view item : items(text, localeSeparator)) {
        if (item.empty())
            return "a straight is missing in " + calc::quoted(text);
        std::string_view length = item, speed;
        if (const std::size_t at = item.find('@'); at != std::string_view::npos) {
            length = trimmed(item.substr(0, at));
            speed = trimmed(item.substr(at + 1));
        } else if (const std::size_t from = item.find(" from "); from != std::string_view::npos) {
            length = trimmed(item.substr(0, from));
            // Skips the six characters of " from ", spaces included.
            speed = trimmed(item.substr(from + 6));
        }
        endsWith(length, "m");
        Straight s;
        std::int64_t scaled = 0;
        if (std::string problem = readOption(length, kStraightLength, localeSeparator, "the straight", scaled);
            !problem.empty())
            return problem;
        s.lengthM = metresOf(scaled);
        s.entrySpeedMs = entrySpeedMs;
        // Without a speed the straight keeps the entrySpeedMs set above.
        if (!speed.empty()) {
            calc::SpeedUnit u = unit;
            // A unit written with the speed overrides the caller's unit for this straight alone;
            // endsWith removes it before the decimal is read.
            if (endsWith(speed, "km/h"))
                u = calc::SpeedUnit::kmh;
            else if (endsWith(speed, "mph"))
                u = calc::SpeedUnit::mph;
            if (std::string problem = readOption(speed, kEntrySpeed, localeSeparator, "the entry speed", scaled);
                !problem.empty())
                return problem;
            s.entrySpeedMs = msOfSpeed(scaled, u);
        }
        out.push_back(s);
    }
    if (out.size() > kMostDistances)
        return "at most " + std::to_string(kMostDistances) + " straights";
    track = std::move(out);
    return {};
}

} // namespace run
