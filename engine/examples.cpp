/*
 * Turns one stated torque formula into two point tables and passes them through parseEngine like
 * any other engine text. The list is built on the first request, and lookups by name point into
 * it.
 */
#include "engine/examples.h"

namespace engine {

Rational exampleTorque(const Rational& peakTorqueNm, const Rational& rpm)
{
    // At 10,000 rpm rise is -21,000 / 30,000 = -0.7, so a 0.46 peak gives 0.46 · (1 - 0.49) =
    // 0.2346.
    const Rational rise = (rpm - Rational(kExamplePeakRpm)) / Rational(kExampleWidthRpm);
    Rational t = peakTorqueNm * (Rational(1) - rise * rise);
    if (rpm > Rational(kExampleFallRpm)) {
        const Rational fall = (rpm - Rational(kExampleFallRpm)) / Rational(kExampleFallWidthRpm);
        t = t - peakTorqueNm * fall * fall;
    }
    return t;
}

namespace {

Engine example(std::string name, const Rational& peak, std::string_view peakText)
{
    EngineText t;
    t.name = std::move(name);
    t.notes = "An example, not a maker's data: an illustration made from a stated curve with its peak torque of " +
              std::string(peakText) + " N·m at 31,000 rpm, falling steeply above 38,000 rpm.";
    t.unit = "Nm";
    for (std::int32_t n = kExampleFirstRpm; n <= kExampleLastRpm; n += kExampleStepRpm)
        t.points.push_back({std::to_string(n), calc::roundedText(exampleTorque(peak, Rational(n)), kExampleDecimals)});
    // Dereferenced without a check, so the constants must keep every torque above zero and the rpm
    // ascending, or parseEngine returns no engine here.
    return *parseEngine(t).engine;
}

} // namespace

const std::vector<Engine>& exampleEngines()
{
    static const std::vector<Engine> examples{example(".12 example", Rational(25, 100), "0.25"),
                                              example(".21 example", Rational(46, 100), "0.46")};
    return examples;
}

const Engine* exampleEngine(std::string_view name)
{
    for (const Engine& e : exampleEngines())
        if (e.name() == name)
            return &e;
    return nullptr;
}

} // namespace engine
