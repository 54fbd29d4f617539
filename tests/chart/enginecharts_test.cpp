// The engine's charts: both gears' forces with the best shift and the
// racer's shift marked, and the torque and power curves with their peaks.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "calc/inputs.h"
#include "chart/enginecharts.h"
#include "chart/layout.h"
#include "chart/svg.h"
#include "engine/examples.h"

namespace {

const calc::DriveInputs kT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                            calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};

TEST(ForceChart, BothGearsTheBestShiftAndYours)
{
    const engine::Engine& e = *engine::exampleEngine(".21 example");
    const engine::BestShiftAnswer a = engine::bestShift(e, kT1, 38000);
    ASSERT_TRUE(a.shift);
    const chart::Chart c = chart::forceChart(e, kT1, calc::SpeedUnit::kmh, a.shift, 38000, "Korvell T1");
    EXPECT_EQ(c.title, "Wheel force: Korvell T1, .21 example");
    ASSERT_EQ(c.series.size(), 4u);
    EXPECT_EQ(c.series[0].name, "1st gear");
    EXPECT_EQ(c.series[1].name, "2nd gear");
    EXPECT_EQ(c.series[2].name, "your shift");
    EXPECT_EQ(c.series[3].name, "best shift");
    // 1st's curve from its lowest to its highest rpm, a point at every table point.
    EXPECT_GE(c.series[0].points.size(), e.points().size());
    ASSERT_EQ(c.labels.size(), 2u);
    EXPECT_EQ(c.labels[0].text, "your shift 38,000 rpm");
    const std::string speed = engine::roundedText(engine::roadSpeedKmh(kT1, calc::firstGear(kT1), a.shift->rpm), 2);
    std::string rpm = calc::roundedText(a.shift->rpm, 0);
    rpm.insert(rpm.size() - 3, 1, ',');
    EXPECT_EQ(c.labels[1].text, "best shift " + rpm + " rpm, " + speed + " km/h");
    // The best shift's point lies on both curves: the forces are equal there.
    const auto [v, f] = c.series[3].points.front();
    bool onSecond = false;
    for (std::size_t i = 1; i < c.series[1].points.size(); ++i) {
        const auto [x0, y0] = c.series[1].points[i - 1];
        const auto [x1, y1] = c.series[1].points[i];
        if (x0 <= v && v <= x1)
            onSecond = std::abs(y0 + (y1 - y0) * (v - x0) / (x1 - x0) - f) < 1e-9 * f;
    }
    EXPECT_TRUE(onSecond);
    // Laid out and written.
    const chart::Scene s = chart::layOut(c);
    EXPECT_FALSE(s.paths.empty());
    EXPECT_NE(chart::renderSvg(c).find("best shift"), std::string::npos);
    // Without a best shift (a refused one) only yours is marked.
    const chart::Chart none = chart::forceChart(e, kT1, calc::SpeedUnit::mph, std::nullopt, 38000, "Korvell T1");
    EXPECT_EQ(none.series.size(), 3u);
    EXPECT_EQ(none.x.label, "Road speed (mph)");
    // A racer shifting at the best shift has one mark.
    engine::BestShift at38 = *a.shift;
    at38.rpm = 38000;
    const chart::Chart same = chart::forceChart(e, kT1, calc::SpeedUnit::kmh, at38, 38000, "T1");
    ASSERT_EQ(same.series.size(), 3u);
    EXPECT_EQ(same.series[2].name, "best shift");
}

TEST(CurveChart, TorqueAndPowerWithTheirPeaks)
{
    const engine::Engine& e = *engine::exampleEngine(".12 example");
    const chart::Chart c = chart::curveChart(e);
    EXPECT_EQ(c.title, ".12 example: torque and power");
    ASSERT_EQ(c.series.size(), 2u);
    ASSERT_TRUE(c.right);
    EXPECT_EQ(c.left.label, "Torque (N·m)");
    EXPECT_EQ(c.right->label, "Power (W)");
    EXPECT_EQ(c.series[0].points.size(), (e.points().size() - 1) * (chart::kCurveSamples + 1) + 1);
    ASSERT_EQ(c.labels.size(), 2u);
    EXPECT_EQ(c.labels[0].text, "peak torque 0.2500 N·m at 31,000 rpm");
    const engine::Peak p = engine::peakPower(e);
    std::string rpm = calc::roundedText(p.rpm, 0);
    rpm.insert(rpm.size() - 3, 1, ',');
    EXPECT_EQ(c.labels[1].text, "peak power " + engine::roundedText(p.value, 1) + " W at " + rpm + " rpm");
    EXPECT_TRUE(c.labels[1].rightAxis);
    // The x axis spans the curve exactly.
    EXPECT_EQ(c.x.minimum, 10000);
    EXPECT_EQ(c.x.maximum, 44000);
    EXPECT_FALSE(chart::layOut(c).texts.empty());

    // In other units: the table's own for a power table, or as asked.
    const engine::Engine& e21 = *engine::exampleEngine(".21 example");
    const chart::Chart oz = chart::curveChart(e21, engine::Unit::ozIn, engine::Unit::hp);
    EXPECT_EQ(oz.left.label, "Torque (oz-in)");
    EXPECT_EQ(oz.right->label, "Power (hp)");
    // 0.46 N·m / 0.00706155181422604375 = 65.14 oz-in.
    EXPECT_EQ(oz.labels[0].text, "peak torque 65.14 oz-in at 31,000 rpm");
    EXPECT_EQ(oz.labels[1].text.substr(0, 17), "peak power 2.3213");
    engine::EngineText t;
    t.name = "kW table";
    t.unit = "kW";
    t.points = {{"10000", "0.5"}, {"20000", "0.9"}};
    const chart::Chart kw = chart::curveChart(*engine::parseEngine(t).engine);
    EXPECT_EQ(kw.left.label, "Torque (N·m)");
    EXPECT_EQ(kw.right->label, "Power (kW)");
    EXPECT_EQ(kw.labels[1].text, "peak power 0.9000 kW at 20,000 rpm");
    EXPECT_THROW(chart::curveChart(e21, engine::Unit::W), std::invalid_argument);
}

// The decimals every view shows a torque or power with: about 0.0001 N·m
// or 0.1 W in each unit.
const std::map<engine::Unit, int> kShownDecimals{
    {engine::Unit::Nm, 4}, {engine::Unit::Nmm, 1}, {engine::Unit::ozIn, 2}, {engine::Unit::kgfCm, 3},
    {engine::Unit::W, 1},  {engine::Unit::kW, 4},  {engine::Unit::hp, 4},   {engine::Unit::PS, 4}};

int decimalsOf(const std::string& figure)
{
    const std::size_t dot = figure.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(figure.size() - dot - 1);
}

// "peak torque 65.14 oz-in at 31,000 rpm" -> "65.14".
std::string figureOf(const std::string& label, const std::string& lead)
{
    EXPECT_EQ(label.rfind(lead, 0), 0u) << label;
    return label.substr(lead.size(), label.find(' ', lead.size()) - lead.size());
}

// Every engine's peaks in every pair of units: with the unit's decimals,
// rounded once from the exact value; the axes' tick labels no finer.
TEST(CurveChart, PeaksAndTicksInEveryUnitWithItsDecimals)
{
    const auto table = [](const char* unit, std::vector<engine::PointText> points) {
        engine::EngineText t;
        t.name = std::string("in ") + unit;
        t.unit = unit;
        t.points = std::move(points);
        return *engine::parseEngine(t).engine;
    };
    const std::vector<engine::Engine> engines{
        *engine::exampleEngine(".12 example"),
        *engine::exampleEngine(".21 example"),
        table("oz-in", {{"12000", "41.5"}, {"29000", "63.25"}, {"36500", "48"}}),
        table("kgf-cm", {{"15000", "3.9"}, {"30000", "4.75"}, {"41000", "2.05"}}),
        table("hp", {{"10000", "0.8"}, {"33000", "2.35"}, {"38000", "2.1"}}),
        table("PS", {{"10000", "0.75"}, {"32000", "2.2"}, {"40000", "1.45"}}),
        // Tiny: ticks finer than the figures would need a fifth decimal of N·m.
        table("Nm", {{"10000", "0.00011"}, {"20000", "0.00012"}}),
    };
    for (const engine::Engine& e : engines)
        for (const auto& [tu, td] : kShownDecimals)
            for (const auto& [pu, pd] : kShownDecimals) {
                if (engine::quantityOf(tu) != engine::Quantity::torque ||
                    engine::quantityOf(pu) != engine::Quantity::power)
                    continue;
                SCOPED_TRACE(e.name() + " in " + std::string(engine::unitKey(tu)) + " and " +
                             std::string(engine::unitKey(pu)));
                const chart::Chart c = chart::curveChart(e, tu, pu);
                ASSERT_EQ(c.labels.size(), 2u);
                const std::pair<engine::Peak, engine::Unit> peaks[] = {{engine::peakTorque(e), tu},
                                                                      {engine::peakPower(e), pu}};
                for (int k = 0; k < 2; ++k) {
                    const auto& [peak, unit] = peaks[k];
                    const int d = kShownDecimals.at(unit);
                    const std::string figure = figureOf(c.labels[k].text, k == 0 ? "peak torque " : "peak power ");
                    EXPECT_EQ(decimalsOf(figure), d) << figure;
                    EXPECT_EQ(figure, engine::roundedText(engine::inUnit(peak.value, unit), d));
                    const long double exact = engine::inUnit(peak.value, unit).value();
                    EXPECT_LE(std::abs(std::stold(figure) - exact), 0.5L * std::pow(10.0L, -d) * (1 + 1e-12L));
                }
                const chart::Scene s = chart::layOut(c);
                int ticks = 0;
                for (const chart::Text& t : s.texts) {
                    if (t.role != chart::TextRole::tickLabel)
                        continue;
                    ++ticks;
                    const int most = t.box.right <= s.plot.left ? td : t.box.left >= s.plot.right ? pd : 0;
                    EXPECT_LE(decimalsOf(t.text), most) << t.text;
                }
                EXPECT_GT(ticks, 6);
            }
}

} // namespace
