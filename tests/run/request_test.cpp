/*
 * Checks how typed text becomes distances and straights with entry speeds in m/s. Both parsers
 * return an empty string on success or the problem in words, and write their result through the
 * last argument. The decimal mark is passed in, and with a comma as the mark the entries are split
 * at semicolons.
 */
#include "run/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using run::ext;

TEST(Request, Distances)
{
    std::vector<ext> d;
    EXPECT_EQ(run::parseDistances(run::kDefaultDistances, ".", d), "");
    EXPECT_EQ(d, (std::vector<ext>{5, 10, 20, 30, 40}));
    EXPECT_EQ(run::parseDistances("2.5; 12,75", ",", d), "");
    EXPECT_EQ(d, (std::vector<ext>{250 / 100.0L, 1275 / 100.0L}));
    const struct {
        const char* text;
        const char* problem;
    } refused[] = {
        {"10,5", "the distances must ascend: 5 m comes after a longer or equal one"},
        {"10,10", "the distances must ascend: 10 m comes after a longer or equal one"},
        {"5,,10", "a distance is missing in \"5,,10\""},
        {"0.05", "the distance 0.05 is outside 0.1 to 1000 m with at most two decimals"},
        {"1001", "the distance 1001 is outside 0.1 to 1000 m with at most two decimals"},
    };
    for (const auto& r : refused) {
        // A known value goes in first, so a parser that cleared or partly filled the list before
        // refusing would show.
        d = {1};
        EXPECT_EQ(run::parseDistances(r.text, ".", d), r.problem) << r.text;
        EXPECT_EQ(d, std::vector<ext>{1}) << "left as it was";
    }
    EXPECT_NE(run::parseDistances("ten", ".", d), "");
    EXPECT_NE(run::parseDistances("1.234", ".", d), "");
}

TEST(Request, Tracks)
{
    run::Track t;
    EXPECT_EQ(run::parseTrack("30 m from 25 km/h, 12 m from 15 km/h", ".", calc::SpeedUnit::kmh, 0, t), "");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].lengthM, 30);
    // 25 km/h is 2500 hundredths, and one division by 360 gives m/s with a single rounding, so
    // exact equality can hold.
    EXPECT_EQ(t[0].entrySpeedMs, 2500 / 360.0L);
    EXPECT_EQ(t[1].lengthM, 12);
    EXPECT_EQ(t[1].entrySpeedMs, 1500 / 360.0L);
    // Short forms, the unit's default and the run's entry speed.
    EXPECT_EQ(run::parseTrack("30@25;12.5; 8@10 mph", ".", calc::SpeedUnit::kmh, 3, t), "");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].entrySpeedMs, 2500 / 360.0L);
    EXPECT_EQ(t[1].lengthM, 1250 / 100.0L);
    // The bare 12.5 names no speed and takes the 3 m/s passed in.
    EXPECT_EQ(t[1].entrySpeedMs, 3);
    // A mile is 1609.344 m, so 10 mph is 1000 · 1609344 / 360000000 = 4.4704 m/s.
    EXPECT_EQ(t[2].entrySpeedMs, ext(1000LL * 1609344) / ext(360000000));
    EXPECT_EQ(run::parseTrack("30@25", ".", calc::SpeedUnit::mph, 0, t), "");
    EXPECT_EQ(t[0].entrySpeedMs, ext(2500LL * 1609344) / ext(360000000));
    // A decimal comma: straights apart by semicolons.
    EXPECT_EQ(run::parseTrack("12,5 m from 20,5 km/h; 30", ",", calc::SpeedUnit::kmh, 0, t), "");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].lengthM, 1250 / 100.0L);
    EXPECT_EQ(t[0].entrySpeedMs, 2050 / 360.0L);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message.
    EXPECT_EQ(run::parseTrack("30 m from fast", ".", calc::SpeedUnit::kmh, 0, t).rfind("the entry speed \"fast\"", 0),
              0u);
    EXPECT_EQ(run::parseTrack("30@400", ".", calc::SpeedUnit::kmh, 0, t),
              "the entry speed 400 is outside 0 to 300 with at most two decimals");
    EXPECT_EQ(run::parseTrack("30;;12", ".", calc::SpeedUnit::kmh, 0, t), "a straight is missing in \"30;;12\"");
}

} // namespace
