// The empire's tests of sectors, planets and commanders, side by side: one
// row per kind of record, one column per test, so a change to one test
// shows what it does to the others.
#include <gtest/gtest.h>

#include <string>

#include "empire/empire_texts.h"
#include "empire/territory.h"
#include "gamedb/records.h"

namespace {

using gamedb::Planet;
using gamedb::Sector;
using gamedb::User;

// Runs the empire's yes-or-no tests on hand-made sector, planet and user records. MakePlanet
// varies the four fields the planet tests depend on: in use, sector, owner and creator. Each table
// row then goes through all the tests of its kind, so the rows show where two similar tests part.
constexpr std::int16_t kCode = -13;  // corporation 3
constexpr std::int16_t kSector = 40;
// Equal to kCode but kept apart, because the photon test takes the commander's corporation where
// others take the empire's owner code.
constexpr std::int16_t kCommanderCorp = -13;

Planet MakePlanet(std::uint8_t inUse, std::int16_t sector, std::int16_t owner, bool made) {
  Planet p;
  p.Set(Planet::inUse, inUse);
  p.Set(Planet::sector, sector);
  p.Set(Planet::owner, owner);
  // The creator's name alone marks a planet as made by the empire; it stays when the owner
  // changes, which is how a lost planet is recognised.
  p.Set(Planet::creatorName, made ? std::string(empire::kEmpireTitle) : std::string("Han Solo"));
  return p;
}

TEST(Territory, SectorsAndOwnerCode) {
  Sector s;
  s.Set(Sector::regionName, empire::kEmpireRegion);
  EXPECT_TRUE(empire::IsEmpireSector(s));
  EXPECT_FALSE(empire::IsNeutralZoneSector(s));
  s.Set(Sector::regionName, empire::kNeutralZoneRegion);
  EXPECT_FALSE(empire::IsEmpireSector(s));
  EXPECT_TRUE(empire::IsNeutralZoneSector(s));
  s.Set(Sector::regionName, "kaldorn star empire");  // the game compares as written
  EXPECT_FALSE(empire::IsEmpireSector(s));
  // Corporation codes are negative and player numbers positive, so an owner field can hold either
  // without confusion.
  EXPECT_EQ(empire::EmpireOwnerCode(3), kCode);
}

TEST(Territory, EachPlanetTestByItsPurpose) {
  struct Case {
    const char* what;
    Planet planet;
    bool held, lost, spared, photons, removed;
  };
  const Case cases[] = {
      {"made and held", MakePlanet(1, kSector, kCode, true), true, false, true, false, true},
      {"claimed from a player", MakePlanet(1, kSector, kCode, false), true, false, false, false, true},
      {"made, taken by player 5", MakePlanet(1, kSector, 5, true), false, true, true, false, true},
      {"a player's", MakePlanet(1, kSector, 5, false), false, false, false, true, false},
      {"held, out of any sector", MakePlanet(1, 0, kCode, true), false, false, true, false, true},
      {"rubble of a made one", MakePlanet(0, kSector, kCode, true), false, false, true, false, false},
      {"a player's elsewhere", MakePlanet(1, kSector + 1, 5, false), false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(empire::IsHeldByEmpire(c.planet, kCode), c.held);
    EXPECT_EQ(empire::IsLostByEmpire(c.planet, kCode), c.lost);
    // Takes no owner code: the creator decides, so even rubble and a planet lost to player 5 are
    // spared.
    EXPECT_EQ(empire::IsSparedByEnemyPlanetStep(c.planet), c.spared);
    // A planet the empire made does not count even when player 5 holds it.
    EXPECT_EQ(empire::IsCountedForPhotons(c.planet, kSector, kCommanderCorp), c.photons);
    // Needs a planet in use that is either made or held; the sector does not matter, so one in
    // sector 0 is removed too.
    EXPECT_EQ(empire::IsRemovedByUninstaller(c.planet, kCode), c.removed);
  }
}

TEST(Territory, CommandersByTheMark) {
  struct Case {
    const char* secondName;
    bool commander, anyCase;
  } cases[] = {
      {"KALDORN7", true, true},  {"THE KALDORN WARLORD", true, true},
      {"kaldorn7", false, true},  // retyped by hand: only the uninstaller's test
      {"Kaldorn", false, true},  {"KALDOR", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    User u;
    u.Set(User::secondName, c.secondName);
    // The mark may stand anywhere in the name, as in THE KALDORN WARLORD, but its case must match.
    EXPECT_EQ(empire::IsCommander(u), c.commander) << c.secondName;
    EXPECT_EQ(empire::IsCommanderAnyCase(u), c.anyCase) << c.secondName;
  }
}

}  // namespace
