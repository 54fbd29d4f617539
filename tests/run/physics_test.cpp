/*
 * Checks that the table of car parameters, the presets and the conversion from whole-number
 * settings to physical values agree with one another. Settings are integers counted in a decimal
 * step of each parameter, so a mass of 2500 becomes 2.5 kg, and the conversion throws when one
 * lies outside its range. The enum value of a parameter is also its index in the table and in the
 * array of settings, which is why the tests can change one setting by name.
 */
#include "run/physics.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

// Each parameter once, its field filled, its default the first preset's and
// every preset inside the ranges.
TEST(Physics, ParametersDescribedOnce)
{
    std::set<std::string> names, keys;
    std::set<const run::ext*> fields;
    const run::CarPhysics probe{};
    for (std::size_t i = 0; i < run::kParameterCount; ++i) {
        const run::ParameterInfo& p = run::kParameters[i];
        EXPECT_EQ(static_cast<std::size_t>(p.parameter), i);
        EXPECT_TRUE(names.insert(std::string(p.option.option)).second) << p.option.option;
        EXPECT_TRUE(keys.insert(std::string(p.key)).second) << p.key;
        // The address of a member inside the one probe object identifies the field, so two entries
        // that point at the same member fail here.
        EXPECT_TRUE(fields.insert(&(probe.*p.field)).second) << p.key;
        EXPECT_FALSE(p.help.empty());
        EXPECT_LE(p.option.minimum, p.option.standard);
        EXPECT_LE(p.option.standard, p.option.maximum);
        EXPECT_EQ(run::findParameter(p.key), &p);
        EXPECT_EQ(run::findParameter(p.option.option), &p);
    }
    EXPECT_EQ(run::findParameter("nothing"), nullptr);
    EXPECT_EQ(run::defaultPhysicsValues(), run::kPhysicsPresets[0].values);
    for (const run::PhysicsPreset& preset : run::kPhysicsPresets)
        EXPECT_NO_THROW(run::carPhysics(preset.values)) << preset.name;
}

// The exact decimal becomes the extended value nearest it, by one division.
TEST(Physics, ValuesAreTheirDecimals)
{
    const run::CarPhysics p = run::carPhysics(run::kPhysicsPresets[1].values);
    EXPECT_EQ(p.massKg, 2500 / 1000.0L);
    EXPECT_EQ(p.dragAreaM2, 220 / 10000.0L);
    EXPECT_EQ(p.engineInertiaKgM2, 80 / 10000000.0L);
    EXPECT_EQ(p.clutchLockRpm, 12000.0L);
    EXPECT_EQ(p.airDensityKgM3, 1.2L);
    EXPECT_EQ(run::valueText(run::Parameter::engineInertia, 80), "0.000008");
    EXPECT_EQ(run::valueText(run::Parameter::mass, 1750), "1.75");
}

TEST(Physics, RefusesValuesOutsideTheRange)
{
    run::PhysicsValues v = run::defaultPhysicsValues();
    // The least efficiency allowed is 0.001, a setting of 1, so 0 is one step below the range.
    v[static_cast<std::size_t>(run::Parameter::efficiency)] = 0;
    try {
        run::carPhysics(v);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "the drivetrain efficiency 0 is outside 0.001 to 1 with at most three decimals");
    }
    v = run::defaultPhysicsValues();
    // In thousandths this is 20.001 kg, refused for being too large.
    v[static_cast<std::size_t>(run::Parameter::mass)] = 20001;
    EXPECT_THROW(run::carPhysics(v), std::invalid_argument);
}

} // namespace
