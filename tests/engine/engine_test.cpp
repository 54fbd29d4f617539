// The engine as read from texts: decimals, units, refusals naming the point,
// the curve between points, the peaks and the shipped examples.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calc/rational.h"
#include "engine/engine.h"
#include "engine/examples.h"
#include "table.h"

namespace {

using engine::Rational;

// Each row runs one text through parseDecimal, which returns the reason for a refusal, or an empty
// string when the number was read into d. Leading zeros do not count towards the limit of 15
// digits before the point, so the row with 21 of them is still read as 3/2.
TEST(EngineDecimal, ReadsExactDecimalsAndSaysWhatIsWrong)
{
    const struct {
        const char* text;
        // Handed to parseDecimal as its last argument: with true "0,25" is read as 1/4, with false
        // the same text is not a number.
        bool comma;
        const char* reason; // "" when read
        Rational value;
        // The text the Decimal keeps: blanks around it are gone and a comma has become a point,
        // but its zeros stay, so "0.250" and "  0.25\t" share a value and differ here.
        const char* kept;
    } cases[] = {
        {"31000", false, "", 31000, "31000"},
        {"0.250", false, "", Rational(1, 4), "0.250"},
        {"  0.25\t", false, "", Rational(1, 4), "0.25"},
        {"0,25", true, "", Rational(1, 4), "0.25"},
        {"0,25", false, "is not a number", 0, ""},
        {"000000000000000000001.5", false, "", Rational(3, 2), "000000000000000000001.5"},
        {"999999999999999.999999999", false, "", Rational(Rational::Int{999999999999999999} * 1000000 + 999999, 1000000000) , "999999999999999.999999999"},
        {"1000000000000000", false, "has more than 15 digits before the point", 0, ""},
        {"0.1234567891", false, "has more than 9 decimals", 0, ""},
        {"-0.5", false, "is negative", 0, ""},
        {"-0", false, "is zero", 0, ""},
        {"--1", false, "is not a number", 0, ""},
        {"+1", false, "is not a number", 0, ""},
        {"1e3", false, "is not a number", 0, ""},
        {".5", false, "is not a number", 0, ""},
        {"5.", false, "is not a number", 0, ""},
        {"1.2.3", false, "is not a number", 0, ""},
        {"1 000", false, "is not a number", 0, ""},
        {"", false, "is empty", 0, ""},
        {"  ", false, "is empty", 0, ""},
        {"nan", false, "is not a number", 0, ""},
    };
    for (const auto& c : cases) {
        // A new Decimal for each row, so nothing read for an earlier one can make a later
        // comparison pass.
        engine::Decimal d;
        EXPECT_EQ(engine::parseDecimal(c.text, d, c.comma), c.reason) << '"' << c.text << '"';
        // Value and text are compared only for rows that are read; the 0 and "" in refused rows
        // are fillers that nothing checks.
        if (*c.reason == '\0') {
            EXPECT_EQ(d.value, c.value) << c.text;
            EXPECT_EQ(d.text, c.kept);
        }
    }
}

// Checks the unit table in both directions, from unit to key, symbol and quantity, and from either
// spelling back to the unit, then compares each factor as an exact fraction.
TEST(EngineUnits, FactorsAreTheStatedExactOnes)
{
    const struct {
        engine::Unit unit;
        const char* key;
        const char* symbol;
        engine::Quantity quantity;
        const char* factor; // in N·m or W
    } cases[] = {
        {engine::Unit::Nm, "Nm", "N·m", engine::Quantity::torque, "1"},
        {engine::Unit::Nmm, "Nmm", "N·mm", engine::Quantity::torque, "0.001"},
        // 0.028349523125 kg * 9.80665 m/s² * 0.0254 m, every digit
        {engine::Unit::ozIn, "oz-in", "oz-in", engine::Quantity::torque, "0.00706155181422604375"},
        {engine::Unit::kgfCm, "kgf-cm", "kgf·cm", engine::Quantity::torque, "0.0980665"},
        {engine::Unit::W, "W", "W", engine::Quantity::power, "1"},
        {engine::Unit::kW, "kW", "kW", engine::Quantity::power, "1000"},
        {engine::Unit::hp, "hp", "hp", engine::Quantity::power, "745.69987158227022"},
        {engine::Unit::PS, "PS", "PS", engine::Quantity::power, "735.49875"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(engine::unitKey(c.unit), c.key);
        EXPECT_EQ(engine::unitSymbol(c.unit), c.symbol);
        EXPECT_EQ(engine::quantityOf(c.unit), c.quantity);
        // The key and the symbol must both find the unit, since an engine's text may use either.
        EXPECT_EQ(engine::unitNamed(c.key), c.unit);
        EXPECT_EQ(engine::unitNamed(c.symbol), c.unit);
        // Every digit as stated: exact, not a rounded double.
        const std::string digits(c.factor);
        // npos for a factor without a point, such as "1000"; the loop then skips no character and
        // leaves the denominator at 1.
        const std::size_t point = digits.find('.');
        // The oz-in factor has 20 decimals, so den grows to 10^20, which is more than 64 bits
        // hold; Rational::Int has to be wider than that.
        Rational::Int n = 0, den = 1;
        // Turns the digits into a fraction: for "0.001" n ends as 1 and den, multiplied by 10 for
        // each of the three digits behind the point, as 1000.
        for (std::size_t i = 0; i < digits.size(); ++i)
            if (i != point) {
                n = n * 10 + (digits[i] - '0');
                den *= point != std::string::npos && i > point ? 10 : 1;
            }
        EXPECT_EQ(engine::unitFactor(c.unit), Rational(n, den));
    }
    // Unit names are matched with their case: "Nm" and "PS" are known, "nm" and "ps" are not.
    EXPECT_EQ(engine::unitNamed("nm"), std::nullopt);
    EXPECT_EQ(engine::unitNamed("ps"), std::nullopt);
    // The order matters as well as the names, because the refusal of an unknown unit quotes this
    // list word for word.
    EXPECT_EQ(engine::unitKeyList(), "Nm, Nmm, oz-in, kgf-cm, W, kW, hp, PS");
}

// Torque and power differ by the factor n·π/30, so results stay an exact fraction beside a power
// of pi until roundedText writes them. For 0.25 N·m at 31000 rpm the fraction is 0.25 · 31000 / 30
// = 258.33..., and times pi that gives 811.578 W.
TEST(EngineUnits, TorqueAndPowerConvertThroughPi)
{
    // Expected texts from the exact value with 50 digits of pi.
    const struct {
        const char* what;
        // A fraction and the exponent of pi: {1, 1} is pi, {1, -1} is 1 / pi, and with exponent 0
        // the value is the plain fraction.
        engine::PiMultiple value;
        int decimals;
        const char* text;
    } cases[] = {
        {"0.25 N·m at 31000 rpm in W", engine::powerFromTorque({Rational(1, 4)}, 31000), 3, "811.578"},
        {"1 hp at 10000 rpm in N·m",
         engine::torqueFromPower({engine::unitFactor(engine::Unit::hp)}, 10000), 6, "0.712091"},
        {"1 oz-in at 20000 rpm in W", engine::powerFromTorque({engine::unitFactor(engine::Unit::ozIn)}, 20000), 6,
         "14.789680"},
        {"10 kgf·cm at 30000 rpm in PS",
         engine::inUnit(engine::powerFromTorque({engine::unitFactor(engine::Unit::kgfCm) * Rational(10)}, 30000),
                        engine::Unit::PS),
         6, "4.188790"},
        {"pi", {1, 1}, 10, "3.1415926536"},
        {"pi to 18 decimals", {1, 1}, 18, "3.141592653589793238"},
        {"1 / pi", {1, -1}, 12, "0.318309886184"},
        {"-pi", {-1, 1}, 4, "-3.1416"},
        {"zero", {0, 1}, 2, "0.00"},
        // Within 2e-15 of a half: nine digits of pi cannot tell, fifteen can.
        {"just above a half", {Rational(319901435614710, 1000000000000000), 1}, 2, "1.01"},
        {"just below a half", {Rational(3157300616857742, 1000000000000000), -1}, 2, "1.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::roundedText(c.value, c.decimals), c.text) << c.what;
    // The extended value agrees with the exact text.
    EXPECT_NEAR(static_cast<double>(engine::powerFromTorque({Rational(1, 4)}, 31000).value()), 811.5781, 1e-4);
}

// Starts from an engine that would be accepted and spoils one thing per row, so the refusal has to
// come from that change. Field, point and the full sentence are compared, which means that
// rewording a message in the engine also needs a change here.
TEST(EngineRefusal, NamesTheFieldThePointAndTheReason)
{
    using F = engine::Refusal::Field;
    // Builds a new engine text on each call, so the change made for one row does not reach the
    // next.
    const auto base = [] {
        engine::EngineText t;
        t.name = "Test .21";
        t.points = {{"20000", "0.40"}, {"31000", "0.46"}, {"40000", "0.30"}};
        return t;
    };
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas in the rows capture nothing.
        void (*change)(engine::EngineText&);
        F field;
        // Counted from 0 while the sentence counts from 1, so point 2 is described as "point 3".
        // Rows about the whole engine have no point at all, which is not the same as point 0.
        std::optional<std::size_t> point;
        const char* described;
    } cases[] = {
        {"no name", [](engine::EngineText& t) { t.name = "  "; }, F::name, {}, "the engine has no name"},
        {"control character", [](engine::EngineText& t) { t.name = "a\nb"; }, F::name, {},
         "the name \"a\\x0ab\" holds control characters or is not UTF-8"},
        {"invalid UTF-8", [](engine::EngineText& t) { t.notes = "\xff"; }, F::notes, {},
         "the notes hold control characters or are not UTF-8"},
        {"unknown unit", [](engine::EngineText& t) { t.unit = "lbft"; }, F::unit, {},
         "the unit \"lbft\" is none of Nm, Nmm, oz-in, kgf-cm, W, kW, hp, PS"},
        {"one point", [](engine::EngineText& t) { t.points.resize(1); }, F::points, {},
         "the table has 1 point; it needs at least 2"},
        {"no points", [](engine::EngineText& t) { t.points.clear(); }, F::points, {},
         "the table has 0 points; it needs at least 2"},
        {"repeated rpm", [](engine::EngineText& t) { t.points[2].rpm = "31000.0"; }, F::rpm, 2,
         "point 3: rpm 31000.0 repeats the point before it (31000 rpm); rpm must rise from point to point"},
        {"falling rpm", [](engine::EngineText& t) { t.points[1].rpm = "19999.5"; }, F::rpm, 1,
         "point 2: rpm 19999.5 is below the point before it (20000 rpm); rpm must rise from point to point"},
        {"zero rpm", [](engine::EngineText& t) { t.points[0].rpm = "0"; }, F::rpm, 0, "point 1: rpm 0 is zero"},
        {"negative rpm", [](engine::EngineText& t) { t.points[0].rpm = "-100"; }, F::rpm, 0,
         "point 1: rpm \"-100\" is negative"},
        {"text for rpm", [](engine::EngineText& t) { t.points[1].rpm = "fast"; }, F::rpm, 1,
         "point 2: rpm \"fast\" is not a number"},
        {"negative torque", [](engine::EngineText& t) { t.points[2].value = "-0.3"; }, F::value, 2,
         "point 3: torque \"-0.3\" is negative"},
        {"zero torque", [](engine::EngineText& t) { t.points[2].value = "0.000"; }, F::value, 2,
         "point 3: torque 0.000 is zero; it must be above zero"},
        {"zero power", [](engine::EngineText& t) { t.unit = "W"; t.points[0].value = "0"; }, F::value, 0,
         "point 1: power 0 is zero; it must be above zero"},
        {"empty torque", [](engine::EngineText& t) { t.points[1].value = ""; }, F::value, 1,
         "point 2: torque \"\" is empty"},
        {"rev limit at the first point", [](engine::EngineText& t) { t.revLimit = "20000"; }, F::revLimit, {},
         "the rev limit 20000 rpm is not above the first point (20000 rpm)"},
        {"rev limit beyond the curve", [](engine::EngineText& t) { t.revLimit = "40000.5"; }, F::revLimit, {},
         "the rev limit 40000.5 rpm lies above the last point (40000 rpm), where the curve ends"},
        {"rev limit not a number", [](engine::EngineText& t) { t.revLimit = "max"; }, F::revLimit, {},
         "the rev limit \"max\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::EngineText t = base();
        c.change(t);
        const engine::Parsed p = engine::parseEngine(t);
        // Both assertions leave the test at the first failure, because the lines below dereference
        // the refusal.
        ASSERT_FALSE(p.engine);
        ASSERT_TRUE(p.refusal);
        EXPECT_EQ(p.refusal->field, c.field);
        EXPECT_EQ(p.refusal->point, c.point);
        EXPECT_EQ(engine::describe(*p.refusal), c.described);
    }
    // The base itself, a rev limit at the last point and notes with line breaks are taken.
    engine::EngineText t = base();
    // Equal to the last point's rpm, the highest limit that is taken; 40000.5 is refused in the
    // table above.
    t.revLimit = "40000";
    // A line feed and a tab are allowed in notes, whereas a line feed in the name is refused.
    t.notes = "line one\n\tline two";
    EXPECT_TRUE(engine::parseEngine(t).engine);
}

// An engine keeps the texts it was read from beside their values, so "30.10" and "29000.0" come
// back with their last zeros instead of being written anew from the numbers.
TEST(EngineTexts, AreWrittenBackAsTheyWereRead)
{
    engine::EngineText t;
    t.name = "Dyno run 3 — ÆØ";
    t.notes = "warm, 12% nitro";
    t.unit = "oz-in";
    t.points = {{"10000", "30.10"}, {"20000.5", "35"}, {"30000", "0.5"}};
    t.revLimit = "29000.0";
    const engine::Parsed p = engine::parseEngine(t);
    ASSERT_TRUE(p.engine);
    EXPECT_EQ(engine::textOf(*p.engine), t);
    // Reading the written texts again must give an equal engine, so saving and loading can be
    // repeated without drift.
    EXPECT_EQ(engine::parseEngine(engine::textOf(*p.engine)).engine, p.engine);
    // A symbol is written back as its key; values compare exactly, not as texts.
    t.unit = "N·m";
    t.points[0].value = "30.1";
    const engine::Parsed q = engine::parseEngine(t);
    EXPECT_EQ(engine::textOf(*q.engine).unit, "Nm");
    engine::EngineText u = t;
    // Only the spelling of the unit differs between t and u; as both name the same unit, the two
    // engines must be equal.
    u.unit = "Nm";
    EXPECT_EQ(engine::parseEngine(u).engine, q.engine);
    u.points[0].value = "30.1000000001";
    EXPECT_NE(engine::parseEngine(u).engine, q.engine);
}

TEST(EngineCurve, IsStraightBetweenPointsAndEndsAtTheRevLimit)
{
    // The rev limit falls halfway along the last segment, so the curve ends at 25000 rpm although
    // the table goes on to 30000.
    const engine::Engine e = table({{"10000", "0.2"}, {"20000", "0.3"}, {"30000", "0.1"}}, "Nm", "25000");
    EXPECT_EQ(e.valueAt(10000), Rational(1, 5));
    // A quarter of the way from 10000 to 20000: 0.2 + 0.1 / 4 = 0.225, or 9/40.
    EXPECT_EQ(e.valueAt(12500), Rational(9, 40));
    // Half an rpm below the limit, at 24999.5: 4999.5 of the segment's 10000 rpm are passed, which
    // is 9999/20000 of its fall of 0.2.
    EXPECT_EQ(e.valueAt(Rational(49999, 2)), Rational(3, 10) - Rational(1, 5) * Rational(9999, 20000));
    // The limit itself still belongs to the curve; half of the fall from 0.3 to 0.1 leaves 0.2.
    EXPECT_EQ(e.valueAt(25000), Rational(1, 5));
    EXPECT_EQ(e.valueAt(Rational(9999)), std::nullopt);
    // Above the rev limit there is no value, even though the table has a point at 30000.
    EXPECT_EQ(e.valueAt(Rational(25001)), std::nullopt);
    EXPECT_EQ(e.highestRpm(), 25000);
    // A power table is straight in power, so its torque is not.
    const engine::Engine p = table({{"10000", "100"}, {"20000", "300"}}, "W");
    EXPECT_EQ(p.powerAt(15000), (engine::PiMultiple{200, 0}));
    // 200 W at 15000 rpm is 0.4 / π N·m. The ends are 0.3 / π and 0.45 / π, so a straight line in
    // torque would have given 0.375 / π.
    EXPECT_EQ(p.torqueAt(15000), (engine::PiMultiple{Rational(200 * 30, 15000), -1}));
    EXPECT_EQ(e.powerAt(20000), (engine::PiMultiple{Rational(3, 10) * 20000 / 30, 1}));
}

// A walk up the curve gives what a lookup at each rpm gives, on random
// torque and power tables (some with a rev limit), at every point, between
// points, beyond both ends, and after stepping back down.
TEST(EngineCurve, AWalkUpwardsGivesEveryLookupsValue)
{
    // A fixed seed, so the table number in a failure message leads to the same table on the next
    // run.
    std::mt19937_64 rng(2027);
    const char* const units[] = {"Nm", "oz-in", "W", "hp"};
    for (int k = 0; k < 200; ++k) {
        std::vector<std::pair<std::string, std::string>> points;
        long rpm = 5000 + static_cast<long>(rng() % 5000);
        const int n = 2 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            // At least 1 rpm more each time, so the points still rise when one ends in ".5" and
            // the next does not, as in 6000.5 and 6001.
            rpm += 1 + static_cast<long>(rng() % 4000);
            points.emplace_back(std::to_string(rpm) + (rng() % 2 ? ".5" : ""),
                                std::to_string(1 + rng() % 900) + "." + std::to_string(rng() % 1000));
        }
        // The same k % 4 picks the unit, so the tables with a limit are the ones in Nm.
        const std::string limit = k % 4 == 0 ? std::to_string(rpm - static_cast<long>(rng() % 1000)) : "";
        const engine::Engine e = table(points, units[k % 4], limit);
        SCOPED_TRACE(testing::Message() << "table " << k << ", " << n << " points, limit " << limit);
        // Ascending rpm: each point, a few between each pair, and beyond.
        std::vector<Rational> at{e.lowestRpm() - 1};
        for (std::size_t i = 0; i < e.points().size(); ++i) {
            at.push_back(e.points()[i].rpm.value);
            // The last point has no next one to step towards. The fractions run from 1/999 to
            // 997/999, so these rpm lie strictly between two points.
            if (i + 1 < e.points().size())
                for (int j = 0; j < 3; ++j)
                    at.push_back(e.points()[i].rpm.value +
                                 (e.points()[i + 1].rpm.value - e.points()[i].rpm.value) *
                                     Rational(static_cast<long>(rng() % 997) + 1, 999));
        }
        at.push_back(e.highestRpm());
        at.push_back(e.highestRpm() + Rational(1, 3));
        // Needed because a rev limit puts highestRpm below points already added, which would leave
        // the list out of order.
        std::sort(at.begin(), at.end());
        // And down again to a few, then up.
        for (int j = 0; j < 5; ++j)
            at.push_back(at[rng() % at.size()]);
        // One walk for each method under test, so a position reached through one cannot hide a
        // mistake in another.
        engine::CurveWalk walk(e), both(e), torque(e);
        for (const Rational& r : at) {
            // Both sides are optional, so this also compares the rpm beyond the ends, where
            // neither may give a value.
            EXPECT_EQ(walk.valueAt(r), e.valueAt(r));
            EXPECT_EQ(torque.torqueAt(r), e.torqueAt(r));
            const std::optional<engine::CurveWalk::TorqueAndPower> tp = both.at(r);
            // Stops the test on a mismatch, since the lookups below are dereferenced without a
            // check of their own.
            ASSERT_EQ(tp.has_value(), e.valueAt(r).has_value());
            if (tp) {
                EXPECT_EQ(tp->torque, *e.torqueAt(r));
                EXPECT_EQ(tp->power, *e.powerAt(r));
            }
        }
    }
}

// Peaks are checked as an exact rpm and a rounded value. In a torque table power can peak between
// two points, because n · T(n) is a parabola in each segment; in a power table both peaks fall on
// a segment's end.
TEST(EnginePeaks, AtPointsOrInsideASegmentWhereTheyMustBe)
{
    const struct {
        const char* what;
        engine::Engine e;
        Rational torqueRpm;
        // For the power table this is 1200 · 30 / (20000 π) = 0.5730, above the 0.4775 at 10000
        // rpm and the 0.3183 at 30000.
        const char* torqueText; // N·m, 4 decimals
        // False when the peak's rpm is not one of the table's points, which includes a peak at a
        // rev limit inside a segment.
        bool torqueAtPoint;
        Rational powerRpm;
        const char* powerText; // W, 3 decimals
        bool powerAtPoint;
    } cases[] = {
        // n·T(n) with T = 1.5 - n / 20000 peaks at 15000 rpm: 11250 π / 30 W.
        {"power of a falling torque line", table({{"10000", "1"}, {"20000", "0.5"}}), 10000, "1.0000", true, 15000,
         "1178.097", false},
        // Rising torque: power peaks at the end.
        {"rising torque", table({{"10000", "0.2"}, {"20000", "0.3"}}), 20000, "0.3000", true, 20000, "628.319",
         true},
        // Equal torque at two points: the lower rpm.
        {"tied torque", table({{"10000", "0.3"}, {"20000", "0.2"}, {"30000", "0.3"}}), 10000, "0.3000", true, 30000,
         "942.478", true},
        // A rev limit inside a rising segment is where both peak.
        {"rev limit", table({{"10000", "0.2"}, {"20000", "0.4"}}, "Nm", "15000"), 15000, "0.3000", false, 15000,
         "471.239", false},
        // A power table: torque P·30/(π n) is monotonic in each segment.
        {"power table", table({{"10000", "500"}, {"20000", "1200"}, {"30000", "1000"}}, "W"), 20000, "0.5730",
         true, 20000, "1200.000", true},
        {"power table in kW", table({{"10000", "0.5"}, {"20000", "0.6"}}, "kW"), 10000, "0.4775", true, 20000,
         "600.000", true},
        {"torque in oz-in", table({{"10000", "30"}, {"20000", "40"}}, "oz-in"), 20000, "0.2825", true, 20000,
         "591.587", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Peak t = engine::peakTorque(c.e);
        EXPECT_EQ(t.rpm, c.torqueRpm);
        EXPECT_EQ(engine::roundedText(t.value, 4), c.torqueText);
        EXPECT_EQ(t.atPoint, c.torqueAtPoint);
        const engine::Peak p = engine::peakPower(c.e);
        EXPECT_EQ(p.rpm, c.powerRpm);
        EXPECT_EQ(engine::roundedText(p.value, 3), c.powerText);
        EXPECT_EQ(p.atPoint, c.powerAtPoint);
    }
}

// The peak of a torque table's power, against a dense scan of n · T(n).
TEST(EnginePeaks, InsideSegmentAgreesWithADenseScan)
{
    // Power peaks in the last segment, where T = 0.511 - 0.000007 n: n · T(n) is greatest at 0.511
    // / 0.000014 = 36500 rpm, between the points at 33000 and 41000.
    const engine::Engine e = table({{"10000", "0.20"}, {"25000", "0.31"}, {"33000", "0.28"}, {"41000", "0.224"}});
    const engine::Peak p = engine::peakPower(e);
    Rational best = 0, at = 0;
    for (int n = 10000; n <= 41000; ++n) {
        // Power is this product times π / 30, a constant, so the largest product marks the peak
        // without any rounding of pi.
        const Rational v = *e.valueAt(n) * n;
        // Strictly greater, so of equal products the lowest rpm is kept.
        if (v > best)
            best = v, at = n;
    }
    // The scan looks at whole rpm only, so its best may lie up to 1 rpm from the exact peak.
    EXPECT_LE((p.rpm - at).abs(), 1);
    // Dividing by 30 brings the product to the peak's own scale, its coefficient of pi. The exact
    // peak may not be below any rpm the scan tried.
    EXPECT_GE(p.value.coefficient, best / 30);
    EXPECT_FALSE(p.atPoint);
}

// The oz-in factor's long denominator once made the peaks of a table of
// ordinary decimals leave the exact arithmetic; whatever the reader accepts
// has its peaks in every unit, and what it cannot work out it refuses.
TEST(EnginePeaks, LongDecimalsAreWorkedOutOrRefusedNeverAcceptedAndThrown)
{
    const engine::Engine e =
        table({{"7630.841", "1"},     {"8978.929", "1.08108"},  {"12438.824", "1.5"},  {"15515.417", "2"},
               {"23694.799", "1.47515"}, {"24582.436", "0.5"}, {"25509.230", "1.810"}, {"26288.793", "1"},
               {"27545.598", "0.23"}, {"35674.308", "0.13"},  {"36167.559", "2"},    {"39510.697", "1.477"},
               {"49525.158", "0.4"}},
              "oz-in");
    const engine::Peak p = engine::peakPower(e);
    // Exactly the rpm of the twelfth-listed value's neighbour below, 36167.559, where the table
    // has its point of 2 oz-in.
    EXPECT_EQ(p.rpm, Rational(36167559, 1000));
    EXPECT_EQ(engine::roundedText(p.value, 6), "53.490661");
    EXPECT_EQ(engine::roundedText(engine::inUnit(p.value, engine::Unit::hp), 6), "0.071732");
    EXPECT_EQ(engine::roundedText(engine::inUnit(p.value, engine::Unit::PS), 6), "0.072727");

    engine::EngineText t;
    t.name = "long decimals";
    t.unit = "oz-in";
    t.points = {{"7436.000", "1.5684136"}, {"38950.887", "0.85315"}};
    // The refusal has to come from reading: an engine that was accepted and then threw when asked
    // for its peaks would fail its user later.
    const engine::Parsed refused = engine::parseEngine(t);
    // The streamed message is evaluated only if the assertion fails, that is when an engine
    // exists, so dereferencing it there is sound.
    ASSERT_FALSE(refused.engine) << "peak power " << engine::roundedText(engine::peakPower(*refused.engine).value, 3);
    // The table as a whole is blamed, since no single number in it is wrong by itself.
    EXPECT_EQ(refused.refusal->field, engine::Refusal::Field::points);
    EXPECT_NE(refused.refusal->reason.find("fewer decimals"), std::string::npos) << refused.refusal->reason;
}

TEST(EngineExamples, FollowTheStatedCurveAndSayTheyAreExamples)
{
    const auto& examples = engine::exampleEngines();
    // Asserted because the loop below indexes both lists up to 2.
    ASSERT_EQ(examples.size(), 2u);
    const struct {
        const char* name;
        // Peak torque in N·m; exampleTorque scales the curve from it and peakTorque must return it
        // exactly.
        Rational peak;
    } expected[] = {{".12 example", Rational(25, 100)}, {".21 example", Rational(46, 100)}};
    for (std::size_t i = 0; i < 2; ++i) {
        const engine::Engine& e = examples[i];
        SCOPED_TRACE(e.name());
        EXPECT_EQ(e.name(), expected[i].name);
        // Compares addresses: a lookup by name must return the engine in the shared list, not a
        // copy.
        EXPECT_EQ(engine::exampleEngine(e.name()), &e);
        EXPECT_NE(e.notes().find("An example, not a maker's data"), std::string::npos);
        // Every point is the curve rounded once to four decimals.
        ASSERT_EQ(e.points().size(), 35u);
        for (const engine::Point& p : e.points()) {
            const Rational exact = engine::exampleTorque(expected[i].peak, p.rpm.value);
            // 1/20000 is 0.00005, half a step of the fourth decimal, the most that one rounding
            // can move a value.
            EXPECT_LE((p.value.value - exact).abs(), Rational(1, 20000)) << p.rpm.text;
            // The bound above would let a value at a tie go either way; the text also fixes how it
            // is rounded and that its zeros are written.
            EXPECT_EQ(p.value.text, calc::roundedText(exact, engine::kExampleDecimals));
        }
        const engine::Peak t = engine::peakTorque(e);
        EXPECT_EQ(t.rpm, 31000);
        // The peak survives the rounding to four decimals unchanged, because 0.25 and 0.46 need
        // only two.
        EXPECT_EQ(t.value.coefficient, expected[i].peak);
        // Steeply down above 38,000: more lost in 38-44k than in 31-38k.
        const Rational at31 = *e.valueAt(31000), at38 = *e.valueAt(38000), at44 = *e.valueAt(44000);
        // For the .12 the loss from 31000 to 38000 is 0.25 - 0.2364 = 0.0136, so more than 0.0408
        // must go by 44000.
        EXPECT_GT(at38 - at44, Rational(3) * (at31 - at38));
        EXPECT_GT(at44, 0);
    }
    // Pinned, so a change of the curve is a decision, not an accident: the
    // .12's table at a few rpm.
    const engine::Engine& e12 = examples[0];
    EXPECT_EQ(e12.points().front().value.text, "0.1275");
    EXPECT_EQ(e12.points()[28].rpm.text, "38000");
    EXPECT_EQ(e12.points()[28].value.text, "0.2364");
    EXPECT_EQ(e12.points().back().value.text, "0.0624");
    // An unknown name gives a null pointer, so callers have to check before using the result.
    EXPECT_EQ(engine::exampleEngine("nothing"), nullptr);
}

} // namespace
