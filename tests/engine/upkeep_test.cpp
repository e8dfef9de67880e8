/*
 * Runs the daily upkeep steps of the computer-run empire against an in-memory game and checks the
 * records, journal, files and screen lines they leave. A test builds a universe, alters records,
 * and sets the harness's settings before Start turns the universe into data files. It then calls a
 * step on the harness's run object and reads the result back from those files. Most checks on
 * changes compare a whole file before and after the step, so a stray write to another record shows
 * up too. The territory tests add a navigator, which has to be attached to the run before the step
 * is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/program_exit.h"
#include "console/text.h"
#include "empire/planet_ops.h"
#include "engine/upkeep.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "run_fixture.h"
#include "support/memory_file_io.h"

namespace {

using namespace console;
using enginetest::kEmpireCode;
using enginetest::RunHarness;
using gamedb::Planet;
using gamedb::Sector;

// The empire goes by two texts: this one is stored as a planet's creator name and printed in most
// headings, while kRegion is the region name that marks a sector as territory. The steps compare
// them separately, so they can't be swapped.
const std::string kTitle = "THE KALDORN STAR EMPIRE";
const std::string kRegion = "Kaldorn Star Empire";
const std::string kChev = "\xAF";

// Record numbers whose bytes differ between two copies of a file.
std::vector<int> Changed(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                         std::size_t size) {
  std::vector<int> out;
  // Takes the longer file, so records appended by a step are looked at too. The division drops an
  // incomplete record at the end.
  const std::size_t n = std::max(before.size(), after.size()) / size;
  for (std::size_t r = 0; r < n; ++r) {
    auto part = [&](const std::vector<std::uint8_t>& v) {
      // A record that lies beyond the end of one copy becomes an empty vector and so differs from
      // the other copy's bytes. The index counts from the start of the file, and it matches the
      // planet and sector numbers used in the tests.
      return r * size + size <= v.size() ? std::vector<std::uint8_t>(v.begin() + r * size, v.begin() + (r + 1) * size)
                                         : std::vector<std::uint8_t>{};
    };
    if (part(before) != part(after)) out.push_back(static_cast<int>(r));
  }
  return out;
}

// Sets both marks of an empire planet, the creator name and the owner code. Tests that need a near
// miss change one field afterwards, for instance sector 0 or in-use 0.
Planet EmpirePlanet(const char* name, std::int16_t sector, int cls, int level) {
  Planet p;
  p.Set(Planet::name, name);
  p.Set(Planet::creatorName, kTitle);
  p.Set(Planet::owner, kEmpireCode);
  p.Set(Planet::inUse, 1);
  p.Set(Planet::sector, sector);
  p.Set(Planet::planetClass, static_cast<std::uint8_t>(cls));
  p.Set(Planet::citadelLevel, static_cast<std::uint8_t>(level));
  // Tests that compare whole records fail if a step rebuilds the record from its known fields and
  // loses this byte.
  p.bytes[30] = 0x77;  // a byte past the name no one interprets
  return p;
}

// Creator and owner are separate parameters because the steps don't judge by the same field. A
// test can pair the empire's name with a stranger's code, or the reverse.
Planet ForeignPlanet(const char* name, const char* creator, std::int16_t owner, std::int16_t sector) {
  Planet p;
  p.Set(Planet::name, name);
  p.Set(Planet::creatorName, creator);
  p.Set(Planet::owner, owner);
  p.Set(Planet::inUse, 1);
  p.Set(Planet::sector, sector);
  // A recognisable cargo, so that a whole-record comparison shows whether a step touched goods it
  // should have left alone.
  p.Set(Planet::fuelOre, 4321);
  return p;
}

// Sectors 11-14 and 17 are the empire's (12 its home), 15 its neutral zone.
fixture::Universe Territory(int planets = 6) {
  // The planet count is the number of records in the planet file, not of planets in use. Tests
  // pass a small number to run out of free records.
  fixture::Universe u = fixture::MakeUniverse({.sectors = 20, .planets = static_cast<std::int16_t>(planets)});
  // A sector belongs to the empire through its region name alone. The neutral zone and Orion
  // sectors below have fighters or planets in some tests and must still be passed over.
  for (int s : {11, 12, 13, 14, 17}) u.sectors[s].Set(Sector::regionName, kRegion);
  u.sectors[15].Set(Sector::regionName, "Kaldorn Neutral Zone");
  u.sectors[16].Set(Sector::regionName, "Orion System");
  return u;
}

// --- planets -------------------------------------------------------------------

TEST(RestockPlanets, OnlyEmpirePlanetsInUse) {
  fixture::Universe u = Territory();
  u.planets[1] = EmpirePlanet("VESSARA   ", 12, 0, 7);
  u.planets[2] = EmpirePlanet("Ghost", 0, 0, 7);  // not in a sector: free
  // Has the empire's creator name but owner 5, so restocking must go by the owner code as well and
  // not by the name alone.
  u.planets[3] = ForeignPlanet("Terra", kTitle.c_str(), 5, 12);
  u.planets[4] = EmpirePlanet("Off", 13, 0, 7);
  u.planets[4].Set(Planet::inUse, 0);
  RunHarness r;
  r.Start(u);
  const auto before = r.FileBytes("TWPLAN.DAT");
  engine::RestockPlanets(*r.run);

  EXPECT_EQ(Changed(before, r.FileBytes("TWPLAN.DAT"), Planet::kSize), std::vector<int>{1});
  // The expected record comes from the same RestockPlanet function applied to the record as it was
  // before the run. The test therefore checks which planets are chosen and that the result is
  // written back, not the amounts themselves.
  Planet expected = u.planets[1];
  empire::RestockPlanet(expected, r.settings);
  EXPECT_EQ(r.Planet(1), expected);
  // The name was stored as "VESSARA" with three trailing spaces and is printed without them. The
  // skipped planets leave no line.
  EXPECT_EQ(
      r.Lines(),
      (std::vector<std::string>{
          console::Green() + kChev + " Restocking " + LightCyan() + kTitle + console::Green() + "'s Planets...",
          console::Green() + "  " + kChev + " Restocking Planet " + Magenta() + "VESSARA" + console::Green() + "...",
      }));
}

TEST(UpgradeCitadels, ReadyPlanetsUpgradeAndEveryEmpirePlanetGetsItsLevel) {
  fixture::Universe u = Territory();
  // The upgrade uses up the goods: 300 fuel ore goes to 0, the level goes from 0 to 1, and 4
  // construction days are set.
  u.planets[1] = EmpirePlanet("New", 12, 0, 0);  // holds the level-1 needs of an Earth Type
  u.planets[1].Set(Planet::fuelOre, 300);
  u.planets[1].Set(Planet::organics, 200);
  u.planets[1].Set(Planet::equipment, 250);
  u.planets[1].Set(Planet::colonists, 0, 1000);
  u.planets[2] = EmpirePlanet("Old", 13, 0, 4);  // not ready, but its level still applies
  // A value that level 4 does not keep: the step resets it to 0 and sets the atmosphere cannon to
  // 100, although no upgrade takes place.
  u.planets[2].Set(Planet::militaryReaction, 40);
  u.planets[3] = ForeignPlanet("Terra", "Joe", 5, 12);
  // Same level and reaction as planet 2 but another owner. If the step applied level values
  // without looking at the owner, record 3 would appear among the changed ones.
  u.planets[3].Set(Planet::citadelLevel, 4);
  u.planets[3].Set(Planet::militaryReaction, 40);
  RunHarness r;
  r.Start(u);
  const auto before = r.FileBytes("TWPLAN.DAT");
  engine::UpgradeCitadels(*r.run);

  EXPECT_EQ(Changed(before, r.FileBytes("TWPLAN.DAT"), Planet::kSize), (std::vector<int>{1, 2}));
  EXPECT_EQ(r.Planet(1).Get(Planet::citadelLevel), 1);
  EXPECT_EQ(r.Planet(1).Get(Planet::constructionDays), 4);
  EXPECT_EQ(r.Planet(1).Get(Planet::fuelOre), 0);
  EXPECT_EQ(r.Planet(2).Get(Planet::citadelLevel), 4);
  EXPECT_EQ(r.Planet(2).Get(Planet::militaryReaction), 0);
  EXPECT_EQ(r.Planet(2).Get(Planet::atmosphereCannon), 100);
  // Planet 2 was rewritten as well, but without a line of its own: the screen names upgrades, not
  // the levels that are applied again.
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{
                           console::Green() + kChev + " Upgrading " + LightCyan() + kTitle + console::Green() +
                               "'s Citadels that are ready...",
                           console::Green() + "  " + kChev + " Upgrading Planet " + Magenta() + "New" +
                               console::Green() + "'s Citadel...",
                       }));
}

// --- sector defences ---------------------------------------------------------------

TEST(RestockSectorDefences, HomeAndTerritorialAmountsCapsAndSkippedSectors) {
  fixture::Universe u = Territory();
  // Fighters and mines have separate owners, so a sector can hold the empire's fighters over
  // someone else's mines. Sector 17 below is that case.
  auto defend = [&](int s, std::int32_t fighters, std::int16_t fOwner, int armids, int limpets, std::int16_t mOwner) {
    u.sectors[s].Set(Sector::fighters, fighters);
    u.sectors[s].Set(Sector::fighterOwner, fOwner);
    u.sectors[s].Set(Sector::armids, static_cast<std::uint8_t>(armids));
    u.sectors[s].Set(Sector::limpets, static_cast<std::uint8_t>(limpets));
    u.sectors[s].Set(Sector::mineOwner, mOwner);
  };
  defend(11, 500, 5, 10, 10, kEmpireCode);           // fighters taken over: skipped
  defend(12, 100, kEmpireCode, 10, 0, kEmpireCode);  // home sector; no limpets left
  defend(13, 999500, kEmpireCode, 200, 100, kEmpireCode);
  defend(14, 0, kEmpireCode, 100, 100, kEmpireCode);  // fighters gone: mines not restocked either
  defend(15, 100, kEmpireCode, 0, 0, 0);              // neutral zone
  defend(16, 100, kEmpireCode, 0, 0, 0);              // outside the territory
  defend(17, 10, kEmpireCode, 50, 50, 7);             // the mines belong to someone else
  RunHarness r;
  // Home and territorial amounts are all different, so a mix-up shows in the sums. Sector 12 gets
  // the home amounts: 100 + 10000 = 10100 fighters and 10 + 5 = 15 armids.
  r.settings.RestockHomeSectorFighters = 10000;
  r.settings.RestockHomeSectorArmids = 5;
  r.settings.RestockTerritorialFighters = 1000;
  r.settings.RestockTerritorialArmids = 30;
  r.settings.RestockTerritorialLimpets = 250;
  r.Start(u, 12);
  const auto before = r.FileBytes("TWSECT.DAT");
  engine::RestockSectorDefences(*r.run);

  // Sectors 11, 14, 15 and 16 must stay byte for byte the same. In 11 and 14 the fighters decide:
  // when they are lost or gone, the empire's mines there get nothing either.
  EXPECT_EQ(Changed(before, r.FileBytes("TWSECT.DAT"), Sector::kSize), (std::vector<int>{12, 13, 17}));
  EXPECT_EQ(r.Sector(12).Get(Sector::fighters), 10100);
  EXPECT_EQ(r.Sector(12).Get(Sector::armids), 15);
  // A mine type that has run out is not laid again, and no limpet line is printed for this sector.
  EXPECT_EQ(r.Sector(12).Get(Sector::limpets), 0);
  // 999500 + 1000 would be 1000500, so the fighters stop at the cap of 1000000.
  EXPECT_EQ(r.Sector(13).Get(Sector::fighters), 1000000);
  EXPECT_EQ(r.Sector(13).Get(Sector::armids), 230);
  // 100 + 250 would be 350, so the limpets stop at 250, while the armids at 200 + 30 = 230 stay
  // below the cap.
  EXPECT_EQ(r.Sector(13).Get(Sector::limpets), 250);
  EXPECT_EQ(r.Sector(17).Get(Sector::fighters), 1010);
  // The fighters went up from 10 to 1010, but the mines of owner 7 stay at 50.
  EXPECT_EQ(r.Sector(17).Get(Sector::armids), 50);
  const std::string g = console::Green(), y = Yellow();
  // Lines come sector by sector, with fighters, armids and limpets in that order and deeper
  // indentation for each. A part that is not restocked has no line.
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{
                           g + kChev + " Restocking " + LightCyan() + kTitle + g + "'s Sector Defenses...",
                           g + "  " + kChev + " Restocking Fighters in Sector " + y + "12" + g + "...",
                           g + "    " + kChev + " Restocking Armid Mines in Sector " + y + "12" + g + "...",
                           g + "  " + kChev + " Restocking Fighters in Sector " + y + "13" + g + "...",
                           g + "    " + kChev + " Restocking Armid Mines in Sector " + y + "13" + g + "...",
                           g + "      " + kChev + " Restocking Limpet Mines in Sector " + y + "13" + g + "...",
                           g + "  " + kChev + " Restocking Fighters in Sector " + y + "17" + g + "...",
                       }));
}

TEST(RestockSectorDefences, MinesStopAt250) {
  fixture::Universe u = Territory();
  u.sectors[13].Set(Sector::fighters, 1);
  u.sectors[13].Set(Sector::fighterOwner, kEmpireCode);
  // The counts are set through a byte, so the cap has to be applied before the sum is stored. With
  // an amount of 30, 249 would become 279 and wrap to 23.
  u.sectors[13].Set(Sector::armids, 249);
  u.sectors[13].Set(Sector::limpets, 250);
  u.sectors[13].Set(Sector::mineOwner, kEmpireCode);
  RunHarness r;
  r.Start(u, 12);
  engine::RestockSectorDefences(*r.run);
  EXPECT_EQ(r.Sector(13).Get(Sector::armids), 250);
  EXPECT_EQ(r.Sector(13).Get(Sector::limpets), 250);
}

// --- new planets ---------------------------------------------------------------------

TEST(CreatePlanet, OddsZeroNeverTries) {
  RunHarness r;
  r.settings.PlanetCreationOdds = 0;
  r.Start(Territory());
  const auto before = r.FileBytes("TWPLAN.DAT");
  // Repeated because a single call could pass by luck if the step still rolled. The heading must
  // be missing as well, so nothing may be printed before the odds have been decided.
  for (int k = 0; k < 50; ++k) engine::CreatePlanet(*r.run);
  EXPECT_EQ(r.FileBytes("TWPLAN.DAT"), before);
  EXPECT_TRUE(r.Lines().empty());
}

TEST(CreatePlanet, FoundsOnePlanetInTheFirstSectorWithRoom) {
  fixture::Universe u = Territory();
  u.config.Set(gamedb::GameConfig::maxPlanetsPerSector, 2);
  u.planets[1] = EmpirePlanet("A", 11, 0, 7);
  u.planets[2] = ForeignPlanet("B", "Joe", 5, 11);  // sector 11 is full
  u.planets[3] = EmpirePlanet("C", 12, 0, 7);
  // Setting an empty name clears the length byte and leaves the letters behind it, so the free
  // record still holds text that the new planet's shorter name covers only in part.
  u.planets[4].Set(Planet::name, "Old rubble");  // a free record keeps its leftover bytes
  u.planets[4].Set(Planet::name, "");
  RunHarness r;
  r.settings.PlanetCreationOdds = 100;
  r.Start(u);
  // A copy of the generator, taken after Start and just before the step, so both begin from the
  // same state. It lets the test work out the random planet instead of fixing its values.
  console::Random replay = r.random;
  const auto before = r.FileBytes("TWPLAN.DAT");
  engine::CreatePlanet(*r.run);

  EXPECT_EQ(Changed(before, r.FileBytes("TWPLAN.DAT"), Planet::kSize), std::vector<int>{4});
  Planet expected = u.planets[4];
  // The roll has to be repeated before InitNewPlanet, in the order the step uses, or the replay
  // would draw its planet from a different point of the sequence.
  ASSERT_TRUE(replay.Odds(100));
  empire::InitNewPlanet(expected, r.settings, replay, r.h.files.config().Get(gamedb::GameConfig::currentDay));
  // Place and ownership are set on top of the initialised record. The sector is 12 because 11
  // already holds 2 planets, the limit, while 12 holds one.
  expected.Set(Planet::sector, 12);
  expected.Set(Planet::owner, kEmpireCode);
  expected.Set(Planet::creatorName, kTitle);
  const Planet made = r.Planet(4);
  EXPECT_EQ(made, expected);
  // Byte 0 is the length and the text starts at byte 1, so byte 9 is the ninth letter of "Old
  // rubble", the "l".
  EXPECT_EQ(made.bytes[9], static_cast<std::uint8_t>('l'));  // "Old rubble" past the new name
  const std::string g = console::Green();
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{
                           g + kChev + " Selecting a Sector in " + Yellow() + kRegion + g + " for a new planet...",
                           g + "  " + kChev + " Creating Planet " + Magenta() + made.Get(Planet::name) + g +
                               " in Sector " + Yellow() + "12" + g + "...",
                       }));
}

TEST(CreatePlanet, FullSectorsAndNoFreeRecord) {
  {
    // Five records for five territory sectors with a limit of 1: no sector has room and no record
    // is free. Since room is looked for first, the message about missing records does not appear.
    fixture::Universe u = Territory(5);
    u.config.Set(gamedb::GameConfig::maxPlanetsPerSector, 1);
    int k = 1;
    for (int s : {11, 12, 13, 14, 17}) u.planets[k++] = EmpirePlanet("P", static_cast<std::int16_t>(s), 0, 7);
    RunHarness r;
    r.settings.PlanetCreationOdds = 100;
    r.Start(u);
    const auto before = r.FileBytes("TWPLAN.DAT");
    engine::CreatePlanet(*r.run);
    EXPECT_EQ(r.FileBytes("TWPLAN.DAT"), before);
    EXPECT_EQ(r.Lines().size(), 1u);  // the heading alone
  }
  {
    // Both records are used up in sector 11, which is full at the limit of 2. The other four
    // sectors have room, and the search for a record fails again in each, giving 1 heading + 4
    // messages = 5 lines. A failed search does not end the scan.
    fixture::Universe u = Territory(2);
    u.config.Set(gamedb::GameConfig::maxPlanetsPerSector, 2);
    u.planets[1] = EmpirePlanet("P", 11, 0, 7);
    u.planets[2] = EmpirePlanet("Q", 11, 0, 7);
    RunHarness r;
    r.settings.PlanetCreationOdds = 100;
    r.Start(u);
    const auto before = r.FileBytes("TWPLAN.DAT");
    engine::CreatePlanet(*r.run);
    EXPECT_EQ(r.FileBytes("TWPLAN.DAT"), before);
    const std::string none = console::Green() + "  " + kChev + " No Planet records currently available...";
    const std::vector<std::string> lines = r.Lines();
    ASSERT_EQ(lines.size(), 5u);  // once for each of sectors 12, 13, 14 and 17
    for (std::size_t n = 1; n < lines.size(); ++n) EXPECT_EQ(lines[n], none);
  }
}

// --- enemy planets -----------------------------------------------------------------------

TEST(DestroyEnemyPlanets, ByOwnerNameTextInsideTheTerritory) {
  fixture::Universe u = Territory();
  u.planets[1] = EmpirePlanet("VESSARA", 12, 0, 7);
  // The creator name decides who is an enemy here, so this planet is destroyed although its owner
  // field has the empire's code. Planet 4 shows that an empty creator name counts as an enemy too.
  u.planets[2] = ForeignPlanet("Stolen  ", "Joe", kEmpireCode, 13);  // the empire's code, not its name
  u.planets[3] = ForeignPlanet("Terra", "Joe", 5, 16);               // outside the territory
  u.planets[4] = ForeignPlanet("Rock", "", 2, 12);
  u.sectors[13].Set(Sector::navHazard, 90);
  u.sectors[12].Set(Sector::navHazard, 250);  // kept, never wrapped
  RunHarness r;
  r.Start(u);
  const auto planetsBefore = r.FileBytes("TWPLAN.DAT");
  const auto sectorsBefore = r.FileBytes("TWSECT.DAT");
  engine::DestroyEnemyPlanets(*r.run);

  EXPECT_EQ(Changed(planetsBefore, r.FileBytes("TWPLAN.DAT"), Planet::kSize), (std::vector<int>{2, 4}));
  EXPECT_EQ(Changed(sectorsBefore, r.FileBytes("TWSECT.DAT"), Sector::kSize), std::vector<int>{13});
  // The hazard rises from 90 to 100, while sector 12 keeps its 250 although a planet was destroyed
  // there. That is why only sector 13 appears in the changed sectors.
  EXPECT_EQ(r.Sector(13).Get(Sector::navHazard), 100);
  EXPECT_EQ(r.Sector(12).Get(Sector::navHazard), 250);
  // Destroying a planet clears its name, in-use marker and sector, which frees the record. The
  // creator name, owner and cargo stay as leftover bytes.
  for (int p : {2, 4}) {
    Planet expected = u.planets[static_cast<std::size_t>(p)];
    expected.Set(Planet::name, "");
    expected.Set(Planet::inUse, 0);
    expected.Set(Planet::sector, 0);
    EXPECT_EQ(r.Planet(p), expected) << p;
  }
  // Rock is record 4 and Stolen is record 2, yet Rock comes first: the order follows the sectors,
  // not the planet records.
  ASSERT_EQ(r.JournalEntries(), 2u);  // sector 12 is scanned before 13
  EXPECT_EQ(r.Journal(0).Get(gamedb::JournalEntry::text), "~G~i" + kTitle + "~B~8 DESTROYED ~c~i the planet ~f~iRock");
  EXPECT_EQ(r.Journal(1).Get(gamedb::JournalEntry::text),
            "~G~i" + kTitle + "~B~8 DESTROYED ~c~i the planet ~f~iStolen");
  EXPECT_EQ(r.Messages(), 1u);  // the previous owner is not told
  const std::string g = console::Green();
  const std::string journalLine = g + "    " + kChev + " Writing Planet Destroyed Message to Daily Journal... ";
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{
                           g + "  " + kChev + " Scanning " + Yellow() + kRegion + g + " for " + LightRed() + "ENEMY" +
                               g + " planets...",
                           g + "    " + kChev + " Destroying planet " + Magenta() + "Rock" + g + "...",
                           journalLine,
                           g + "    " + kChev + " Destroying planet " + Magenta() + "Stolen" + g + "...",
                           journalLine,
                       }));
}

// A planet a commander destroyed keeps its sector, name and owner with the
// in-use marker 0: it is rubble, not a planet, to both steps.
TEST(DeadPlanetRecords, AreNeitherDestroyedAgainNorCounted) {
  // With a limit of 2, counting the ruin would make sector 11 full and send the new planet to
  // sector 12. The sector check at the end would then fail.
  fixture::Universe u = Territory(3);
  u.config.Set(gamedb::GameConfig::maxPlanetsPerSector, 2);
  u.planets[1] = EmpirePlanet("A", 11, 0, 7);
  u.planets[2] = ForeignPlanet("Ruin", "Joe", 5, 11);
  u.planets[2].Set(Planet::inUse, 0);
  u.sectors[11].Set(Sector::navHazard, 20);
  RunHarness r;
  r.settings.PlanetCreationOdds = 100;
  r.Start(u);
  const auto sectorsBefore = r.FileBytes("TWSECT.DAT");
  engine::DestroyEnemyPlanets(*r.run);
  EXPECT_EQ(r.FileBytes("TWSECT.DAT"), sectorsBefore);
  EXPECT_EQ(r.JournalEntries(), 0u);
  // This has to be checked before CreatePlanet runs, because that step takes record 2, the first
  // free one, and overwrites it.
  EXPECT_EQ(r.Planet(2), u.planets[2]);

  engine::CreatePlanet(*r.run);  // sector 11 has room for one more
  const Planet made = r.Planet(2);
  EXPECT_EQ(made.Get(Planet::inUse), 1);
  EXPECT_EQ(made.Get(Planet::sector), 11);
  EXPECT_EQ(made.Get(Planet::owner), kEmpireCode);
}

// --- territory ---------------------------------------------------------------------------

struct Expansion {
  // Members are destroyed in reverse order, so the navigator goes before the warp array and the
  // harness files it was built from.
  RunHarness r;
  std::unique_ptr<nav::WarpArray> warps = std::make_unique<nav::WarpArray>();
  std::unique_ptr<nav::Navigator> navigator;

  // Sector 11's warps lead to FedSpace (5), the empire (12), a special port
  // sector (16), nothing (0), past the universe (30) and a lane (17); sector
  // 12's second warp is the first candidate, 19; 13 has another, 20.
  void Start(const std::string& region19 = "Orion System", bool uninstallFile = true) {
    fixture::Universe u = Territory();
    // Takes sector 17 out of the territory that Territory() gave it. Otherwise it would be
    // rejected as the empire's own and never tested as a lane.
    u.sectors[17].Set(Sector::regionName, "Lane");
    u.config.Set(gamedb::GameConfig::specialPortSectors, 0, 16);
    // Each of these six warps must be rejected for its own reason. If one of those rules broke,
    // that sector would be annexed instead of 19, because sector 11 is scanned first.
    const std::int16_t w11[] = {5, 12, 16, 0, 30, 17};
    for (int k = 0; k < 6; ++k) u.sectors[11].Set(Sector::warps, k, w11[k]);
    u.sectors[12].Set(Sector::warps, 0, 11);
    u.sectors[12].Set(Sector::warps, 1, 19);
    u.sectors[13].Set(Sector::warps, 0, 20);
    u.sectors[19].Set(Sector::regionName, region19);
    // Annexing renames the sector and sets its beacon. These fighters show that the rest of the
    // record is kept.
    u.sectors[19].Set(Sector::fighters, 77);
    r.Start(u);
    // This file makes sector 17 a lane, so it has to be in place before LoadSpaceLanes is called
    // below.
    r.h.io.SetFile("FEDSPACE.DAT", "17\r\n");
    // A line holds the sector number, right-aligned in four columns, followed directly by the old
    // region name. With no separator, the fixed width is what tells the two apart.
    if (uninstallFile) r.h.io.SetFile("KALDORNS.UI", "  11Orion System\r\n");
    navigator = std::make_unique<nav::Navigator>(*warps, r.h.files, r.settings.EnablePathCalculations);
    ASSERT_TRUE(navigator->LoadSpaceLanes());
    // The run gets a plain pointer and does not own the navigator, so the Expansion object must
    // outlive every step called on the run.
    r.run->navigator = navigator.get();
  }
};

TEST(ExpandTerritory, ConvertsTheFirstCandidateOnly) {
  Expansion e;
  e.Start();
  RunHarness& r = e.r;
  const auto before = r.FileBytes("TWSECT.DAT");
  engine::ExpandTerritory(*r.run);

  // Sector 20 is a valid candidate too, reached from 13, but one call annexes a single sector.
  EXPECT_EQ(Changed(before, r.FileBytes("TWSECT.DAT"), Sector::kSize), std::vector<int>{19});
  EXPECT_EQ(r.Sector(19).Get(Sector::regionName), kRegion);
  EXPECT_EQ(r.Sector(19).Get(Sector::beacon), "< WARNING - ENTERING KALDORN SPACE >");
  EXPECT_EQ(r.Sector(19).Get(Sector::fighters), 77);  // no defences from this step
  EXPECT_EQ(r.h.io.FileText("KALDORNS.UI"), "  11Orion System\r\n  19Orion System\r\n");
  const std::string g = console::Green(), y = Yellow();
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{g + "  " + kChev + " Converting sector " + y + "19" + g + " in " + y +
                                                 "Orion System" + g + " to " + y + kRegion + g + "..."}));
}

// A region name with a line end is saved cut before it, and the sysop is
// told; the status line shows the whole name, its controls as "?".
TEST(ExpandTerritory, ARegionNameWithALineEndIsSavedCutBeforeIt) {
  struct Case {
    // Written uncut, the first name would add a second line, "   1Pwned", which reads as an entry
    // for sector 1. The second name begins with the line end, so nothing of it remains and the
    // line is the bare number.
    std::string region, line, status;
  } const cases[] = {
      {"Excalibur\r\n   1Pwned", "  19Excalibur\r\n", "saved as Excalibur in"},
      {"\n  1Pwned", "  19\r\n", "saved as an empty name in"},
  };
  for (const Case& c : cases) {
    Expansion e;
    e.Start(c.region);
    engine::ExpandTerritory(*e.r.run);
    EXPECT_EQ(e.r.h.io.FileText("KALDORNS.UI"), "  11Orion System\r\n" + c.line);
    EXPECT_EQ(e.r.Sector(19).Get(Sector::regionName), kRegion);
    const std::vector<std::string> lines = e.r.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(StripAnsi(lines[0]).find(" in " + console::ShownText(c.region) + " to "), std::string::npos) << lines[0];
    EXPECT_EQ(StripAnsi(lines[1]),
              "    " + kChev + " The old name of sector 19 holds a line end; it is " + c.status + " KALDORNS.UI...");
  }
}

TEST(ExpandTerritory, UnexploredRegionAndMissingUninstallFile) {
  Expansion e;
  // An empty region name is saved as a line with the number alone, and the screen shows
  // "*Unexplored*" in its place. Here the append also has to create the file.
  e.Start("", false);
  engine::ExpandTerritory(*e.r.run);
  EXPECT_EQ(e.r.Sector(19).Get(Sector::regionName), kRegion);
  // The installation kept no uninstall lines, but this sector's old name is
  // still known: it is kept, so the uninstaller can give it back.
  EXPECT_EQ(e.r.h.io.FileText("KALDORNS.UI"), "  19\r\n");
  ASSERT_EQ(e.r.Lines().size(), 1u);
  EXPECT_NE(e.r.Lines()[0].find(DarkGray() + "*Unexplored*" + console::Green() + " to "), std::string::npos);

  Expansion blank;
  blank.Start("");
  engine::ExpandTerritory(*blank.r.run);
  EXPECT_EQ(blank.r.h.io.FileText("KALDORNS.UI"), "  11Orion System\r\n  19\r\n");
}

// A sysop's editor may drop the line end of the last line; the new line must
// still be a line of its own, or the uninstaller reads both as one sector.
TEST(ExpandTerritory, UninstallFileWithoutFinalLineEndGetsItsLineOfItsOwn) {
  // A carriage return or a line feed alone already counts as a line end and is not completed. Only
  // the first case gets a separator, without which the file would read "  11Orion System  19Orion
  // System". An empty file gets no blank line in front.
  struct Case {
    const char* file;
    const char* after;
  } const cases[] = {
      {"  11Orion System", "  11Orion System\r\n  19Orion System\r\n"},
      {"  11Orion System\n", "  11Orion System\n  19Orion System\r\n"},
      {"  11Orion System\r", "  11Orion System\r  19Orion System\r\n"},
      {"", "  19Orion System\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Expansion e;
    e.Start();
    e.r.h.io.SetFile("KALDORNS.UI", c.file);
    engine::ExpandTerritory(*e.r.run);
    EXPECT_EQ(e.r.h.io.FileText("KALDORNS.UI"), c.after);
  }
}

// Half a line ("  1" of "  19Orion System") would make the uninstaller clear
// another sector, and a sector annexed without its line keeps the empire's
// name for good: whatever operation of the step fails or is cut short, the
// uninstall file holds whole lines only, and the sector is annexed exactly
// when its line is in the file (unless the sector's own write ends the run).
TEST(ExpandTerritory, SectorIsAnnexedOnlyWithItsWholeUninstallLine) {
  using Fault = io::MemoryFileIo::Fault;
  const std::string before = "  11Orion System\r\n";
  const std::string after = before + "  19Orion System\r\n";
  std::uint64_t operations = 0;
  {
    // A run without faults counts the file operations of the step. The counter is reset after
    // Start, so the setup is left out and the numbers from 1 up to the count cover the step
    // itself.
    Expansion e;
    e.Start();
    e.r.h.io.ResetOperationCount();
    engine::ExpandTerritory(*e.r.run);
    operations = e.r.h.io.OperationCount();
  }
  ASSERT_GT(operations, 0u);
  int kept = 0;
  for (const Fault fault : {Fault::kShort, Fault::kOnce}) {
    for (std::uint64_t n = 1; n <= operations; ++n) {
      SCOPED_TRACE(testing::Message() << "operation " << n << " fault " << static_cast<int>(fault));
      Expansion e;
      e.Start();
      e.r.h.io.ResetOperationCount();
      // The number counts from the reset just above, so the two calls belong in this order. Each
      // round builds a new Expansion, which keeps one fault from affecting the next.
      e.r.h.io.InjectFault(n, fault);
      bool ended = false;
      // A fault may also end the program. The sector's own write can then have failed after its
      // line was saved, so in that case only the wholeness of the file is checked.
      try {
        engine::ExpandTerritory(*e.r.run);
      } catch (const console::ProgramExit&) {
        ended = true;
      }
      // Cleared before reading back, so that a fault that has not struck yet cannot disturb the
      // checks.
      e.r.h.io.ClearFault();
      const std::string ui = e.r.h.io.FileText("KALDORNS.UI");
      EXPECT_TRUE(ui == before || ui == after) << ui;
      if (ended) continue;
      const bool annexed = e.r.Sector(19).Get(Sector::regionName) == kRegion;
      EXPECT_EQ(annexed, ui == after) << ui;
      if (!annexed) {
        ++kept;
        const std::vector<std::string> lines = e.r.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(StripAnsi(lines.back()),
                  "  " + kChev + " Sector 19 is not annexed today: its line could not be written to KALDORNS.UI.");
        EXPECT_EQ(e.r.Sector(19).Get(Sector::regionName), "Orion System");
      }
    }
  }
  // Proves that the branch for a sector that was not annexed ran at least once. Without it, the
  // checks on the message and the old name could pass without being executed.
  EXPECT_GT(kept, 0);
}

// The day after a failed line the same sector is the candidate again.
TEST(ExpandTerritory, SectorKeptForAFailedLineIsAnnexedTheNextDay) {
  Expansion e;
  e.Start();
  // The failed append is reported on the screen and does not end the run. The sector record stays
  // as it was, which is what makes 19 the first candidate again in the second call.
  e.r.h.io.SetReadOnly("KALDORNS.UI", true);
  engine::ExpandTerritory(*e.r.run);
  EXPECT_EQ(e.r.Sector(19).Get(Sector::regionName), "Orion System");
  EXPECT_NE(e.r.h.ScreenText().find("This error occurred: appending to KALDORNS.UI"), std::string::npos);
  e.r.h.io.SetReadOnly("KALDORNS.UI", false);
  engine::ExpandTerritory(*e.r.run);
  EXPECT_EQ(e.r.Sector(19).Get(Sector::regionName), kRegion);
  EXPECT_EQ(e.r.h.io.FileText("KALDORNS.UI"), "  11Orion System\r\n  19Orion System\r\n");
}

TEST(ExpandTerritory, NoCandidateDoesNothing) {
  Expansion e;
  e.Start();
  RunHarness& r = e.r;
  // Make 19 and 20 territory: nothing is left to annex.
  for (int s : {19, 20}) {
    // Reads the record, changes the name and writes it back, so warps and fighters stay. It uses
    // the run's own sector record as the buffer, and the snapshot is taken after these writes.
    r.h.files.ReadSector(s, r.run->sector);
    r.run->sector.Set(Sector::regionName, kRegion);
    r.h.files.WriteSector(s, r.run->sector);
  }
  const auto before = r.FileBytes("TWSECT.DAT");
  engine::ExpandTerritory(*r.run);
  EXPECT_EQ(r.FileBytes("TWSECT.DAT"), before);
  EXPECT_TRUE(r.Lines().empty());
  EXPECT_EQ(r.h.io.FileText("KALDORNS.UI"), "  11Orion System\r\n");
}

// --- the six steps together --------------------------------------------------------------

std::vector<std::string> Headings(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const std::string plain = StripAnsi(l);
    // Keeps lines that start with the chevron, plus the indented first lines of the enemy scan and
    // the expansion, which have no heading at the margin. A search with rfind from position 0
    // tests for a prefix.
    if (plain.rfind(kChev, 0) == 0 || plain.rfind("  " + kChev + " Scanning", 0) == 0 ||
        plain.rfind("  " + kChev + " Converting", 0) == 0)
      out.push_back(plain.substr(0, plain.find(' ', 3)));
  }
  return out;
}

TEST(RunUpkeep, StepsInOrderBehindTheirSwitches) {
  {
    Expansion e;
    // Odds of 100 make the creation step print its heading for certain, so the expected list does
    // not depend on the generator.
    e.r.settings.PlanetCreationOdds = 100;
    e.Start();
    engine::RunUpkeep(*e.r.run);
    // Headings cuts at the first space from position 3. "Restocking" after a chevron is kept
    // whole, but in a line indented by two that space comes right after the chevron, so the scan
    // and the conversion both shrink to the indented chevron.
    EXPECT_EQ(Headings(e.r.Lines()),
              (std::vector<std::string>{kChev + " Restocking", kChev + " Upgrading", kChev + " Restocking",
                                        kChev + " Selecting", "  " + kChev, "  " + kChev}));
  }
  {
    Expansion e;
    e.r.settings.AllowCitadelUpgrades = false;
    e.r.settings.AllowNewPlanets = false;
    e.r.settings.AllowTerritoryExpansion = false;
    // Kept at 100 so that the missing creation heading is due to the AllowNewPlanets switch and
    // not to an unlucky roll. Both restocking steps and the enemy scan still run.
    e.r.settings.PlanetCreationOdds = 100;
    e.Start();
    engine::RunUpkeep(*e.r.run);
    EXPECT_EQ(Headings(e.r.Lines()),
              (std::vector<std::string>{kChev + " Restocking", kChev + " Restocking", "  " + kChev}));
  }
}

TEST(RunUpkeep, NothingOnADayWithoutRestock) {
  Expansion e;
  // This one flag holds back all six steps, whatever their own switches say. The test compares
  // every file in memory, so even an added log line would be noticed.
  e.r.flags.RestockToday = false;
  e.Start();
  io::Ignore(e.r.h.console.log().Flush());  // the log's header on the disk before the snapshot
  const auto files = e.r.h.io.files();
  engine::RunUpkeep(*e.r.run);
  EXPECT_TRUE(e.r.Lines().empty());
  auto after = e.r.h.io.files();
  EXPECT_EQ(after, files);
}

}  // namespace
