/*
 * Reads the fixed positions of a UTC timestamp, converts it through time_t to the local zone, and
 * returns the input unchanged when a step fails.
 */
#include "clock.h"

#include <charconv>
#include <ctime>

namespace garage {

namespace {

bool field(std::string_view s, std::size_t at, std::size_t size, int& out)
{
    const char* first = s.data() + at;
    const auto [end, ec] = std::from_chars(first, first + size, out);
    // from_chars stops at the first character that is no digit, so the end must be reached as
    // well.
    return ec == std::errc() && end == first + size;
}

} // namespace

std::string localTimeText(std::string_view utc)
{
    // YYYY-MM-DDTHH:MM:SS, then an optional fraction, then Z.
    std::tm t{};
    // The length test comes first because the fixed positions after it are read unchecked.
    if (utc.size() < 20 || utc[4] != '-' || utc[7] != '-' || utc[10] != 'T' || utc[13] != ':' || utc[16] != ':' ||
        utc.back() != 'Z' || !field(utc, 0, 4, t.tm_year) || !field(utc, 5, 2, t.tm_mon) ||
        !field(utc, 8, 2, t.tm_mday) || !field(utc, 11, 2, t.tm_hour) || !field(utc, 14, 2, t.tm_min) ||
        !field(utc, 17, 2, t.tm_sec))
        return std::string(utc);
    // std::tm counts years from 1900 and months from 0.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const std::time_t at = ::timegm(&t);
    std::tm local{};
    char out[64];
    if (at == static_cast<std::time_t>(-1) || !::localtime_r(&at, &local) ||
        std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S %Z", &local) == 0)
        return std::string(utc);
    return out;
}

} // namespace garage
