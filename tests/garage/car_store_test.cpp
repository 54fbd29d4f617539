// Cars' physics in the garage: kept by name with revisions, deleted and
// brought back, refused out of range, reported when changed outside, and a
// garage of the layout before them brought up to date.
#include "scratch.h"

namespace garagetest {
namespace {

using garage::Garage;
using garage::GarageError;
using Kind = garage::GarageError::Kind;

using CarStore = ScratchFolder;

garage::Car car(const std::string& name, std::int32_t massGrams)
{
    garage::Car c{name};
    c.values[static_cast<std::size_t>(run::Parameter::mass)] = massGrams;
    return c;
}

TEST_F(CarStore, KeptByNameWithEveryRevision)
{
    Garage g(file());
    EXPECT_TRUE(g.cars().empty());
    EXPECT_FALSE(g.carNamed("Korvell T1"));
    const std::int64_t id = g.saveCarByName(car("Korvell T1", 1750));
    EXPECT_EQ(g.saveCarByName(car("Korvell T1", 1820)), id);
    g.saveCarByName(car("Mugen", 2500));
    const auto listed = g.cars();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Korvell T1");
    EXPECT_EQ(listed[0].revision, 2);
    EXPECT_EQ(g.lastCarRevision(id), 2);
    EXPECT_EQ(g.carNamed("Korvell T1")->car, car("Korvell T1", 1820));
    EXPECT_EQ(g.loadCar(id, 1).car, car("Korvell T1", 1750));
    ASSERT_EQ(g.carHistory(id).size(), 2u);
    // Deleted: off the list, brought back as it was.
    EXPECT_EQ(g.removeCar(id), 2);
    EXPECT_FALSE(g.carNamed("Korvell T1"));
    EXPECT_EQ(g.restoreCar(id, 1), 1);
    EXPECT_EQ(g.carNamed("Korvell T1")->car, car("Korvell T1", 1750));
    EXPECT_EQ(g.carHistory(id).size(), 4u);
    // Read by another connection, as saved.
    Garage other(file());
    EXPECT_EQ(other.carNamed("Mugen")->car, car("Mugen", 2500));
}

TEST_F(CarStore, RefusedOutOfRangeAndReportedWhenChangedOutside)
{
    Garage g(file());
    try {
        g.saveCarByName(car("Light", 10));
        ADD_FAILURE() << "a car of 10 g was saved";
    } catch (const GarageError& e) {
        EXPECT_EQ(e.kind(), Kind::invalid);
        EXPECT_NE(std::string(e.what()).find("mass_kg"), std::string::npos) << e.what();
    }
    EXPECT_THROW(g.saveCarByName(car("", 1750)), GarageError);
    const std::int64_t id = g.saveCarByName(car("Korvell T1", 1750));
    // Another program writes a grip of 9 into the file.
    sql(file(), "DROP TRIGGER car_revisions_never_changed; UPDATE car_revisions SET grip_mu = 9000;");
    Garage again(file());
    try {
        again.carNamed("Korvell T1");
        ADD_FAILURE() << "a grip of 9 was read";
    } catch (const GarageError& e) {
        EXPECT_EQ(e.kind(), Kind::unsoundCar);
        EXPECT_NE(std::string(e.what()).find("grip_mu"), std::string::npos) << e.what();
    }
    EXPECT_THROW(again.loadCar(id), GarageError);
}

// The release before cars wrote this file: brought up to date, its setups
// and engine as they were, a copy kept, and cars saved into it at once.
TEST_F(CarStore, ALayout4GarageIsBroughtUpToDate)
{
    fs::create_directories(file().parent_path());
    fs::copy_file(layout4Fixture(), file());
    {
        Garage g(file());
        ASSERT_EQ(g.list().size(), 2u);
        const auto hall = g.find("Hall 4");
        ASSERT_TRUE(hall);
        EXPECT_EQ(g.lastRevision(*hall), 2);
        EXPECT_EQ(g.load(*hall).setup.engine, "");
        EXPECT_EQ(g.load(*hall, 1).setup.engine, ".21 bench");
        EXPECT_EQ(g.load(*hall, 1).setup.car, "Korvell T1");
        EXPECT_TRUE(g.engineNamed(".21 bench"));
        EXPECT_TRUE(g.cars().empty());
        g.saveCarByName(car("Korvell T1", 1800));
        EXPECT_EQ(g.carNamed("Korvell T1")->car, car("Korvell T1", 1800));
    }
    EXPECT_EQ(sql(file(), "PRAGMA user_version"), std::to_string(garage::kSchemaVersion));
    const fs::path copy = file().string() + ".v4.bak";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(sql(copy, "PRAGMA user_version"), "4");
    EXPECT_EQ(sql(copy, "SELECT count(*) FROM sqlite_schema WHERE name = 'cars'"), "0");
}

} // namespace
} // namespace garagetest
