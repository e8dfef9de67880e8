/*
 * Checks the colour codes, the sector hazard rule, the restocking and creation of planets and the
 * citadel build steps against expected results written out by hand. The planet cases build a
 * record in memory, pass it to one operation, then read single fields back or compare the whole
 * record with a copy taken before. MakePlanet supplies a bare record of a given class and level,
 * and Stocked fills one with exactly what the next citadel level needs. Settings start from
 * BuiltInSettings, with fields overridden where a case depends on them. The tests share no mutable
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "config/settings.h"
#include "console/clock.h"
#include "empire/colour_codes.h"
#include "empire/nav_hazard.h"
#include "empire/planet_ops.h"
#include "empire/planet_tables.h"
#include "gamedb/records.h"

namespace {

using gamedb::Planet;
using namespace empire;

TEST(TildeColour, ForegroundBackgroundAndBlink) {
  // The foreground gives the first code and the background the second. Adding 8 to a foreground
  // turns its letter into upper case, as 1 gives ~e and 9 gives ~E. Adding 128 replaces the
  // background code with ~8, so 140 over 5 is 128 + 12 and yields ~B~8. A value outside its range
  // drops only its own half: 16 over 2 leaves ~k, 3 over 8 leaves ~g, and 200, which is 128 + 72,
  // leaves just ~8.
  struct Case {
    int fg, bg;
    const char* code;
  } cases[] = {
      {0, 0, "~a~i"}, {1, 0, "~e~i"},  {2, 0, "~c~i"},   {4, 0, "~b~i"},   {6, 0, "~d~i"},   {7, 7, "~h~p"},
      {9, 1, "~E~m"}, {11, 0, "~G~i"}, {12, 4, "~B~j"},  {14, 3, "~D~o"},  {15, 6, "~H~l"},  {16, 2, "~k"},
      {3, 8, "~g"},   {99, 99, ""},    {137, 0, "~E~8"}, {140, 5, "~B~8"}, {128, 0, "~a~8"}, {200, 0, "~8"},
  };
  for (const Case& c : cases) EXPECT_EQ(TildeColour(c.fg, c.bg), c.code) << c.fg << "," << c.bg;
}

// Valid classes run from 0 to 19. The values on either side, -1 and 20, must give an empty string
// rather than read beyond the table.
TEST(ShipClassColour, ClassesAndOutOfRange) {
  EXPECT_EQ(ShipClassColour(0), "~E~8");  // the escape pod blinks, no background
  EXPECT_EQ(ShipClassColour(9), "~G~m");
  EXPECT_EQ(ShipClassColour(12), "~e~p");
  EXPECT_EQ(ShipClassColour(16), "~a~j");
  EXPECT_EQ(ShipClassColour(19), "~B~i");
  EXPECT_EQ(ShipClassColour(20), "");
  EXPECT_EQ(ShipClassColour(-1), "");
}

TEST(CitadelTables, LookupsStayInsideTheTable) {
  // Levels count from 1 to 6 and classes from 0 to 6, so each pair here has one index out of
  // range. The step lookup answers with a null pointer, which callers have to test, while the days
  // lookup answers with 0. Only the first element names std::pair, and the others take their type
  // from it.
  for (auto [cls, level] : {std::pair{0, 0}, {0, 7}, {-1, 1}, {7, 1}, {255, 3}}) {
    EXPECT_EQ(FindCitadelStep(cls, level), nullptr) << cls << "/" << level;
    EXPECT_EQ(CitadelConstructionDays(cls, level), 0);
  }
  EXPECT_EQ(FindPlanetClassLimits(7), nullptr);
  EXPECT_EQ(FindPlanetClassLimits(-1), nullptr);
}

// The sum stops at 100, so 90 + 20 gives 100. A sector already above 100 keeps its value instead
// of being pulled down, and a zero or negative amount changes nothing. The field is one byte: 255
// + 25 stored without a check would wrap to 24.
TEST(NavHazard, RisesToAHundredAndNeverWraps) {
  struct Case {
    int before, n, after;
  } cases[] = {{0, 20, 20},    {0, 25, 25}, {90, 20, 100}, {100, 20, 100}, {250, 20, 250},
               {255, 25, 255}, {40, 0, 40}, {40, -5, 40},  {99, 1, 100},   {0, 1000, 100}};
  for (const Case& c : cases) {
    gamedb::Sector s;
    s.Set(gamedb::Sector::navHazard, static_cast<std::uint8_t>(c.before));
    AddNavHazard(s, c.n);
    EXPECT_EQ(s.Get(gamedb::Sector::navHazard), c.after) << c.before << "+" << c.n;
  }
}

// --- planet operations ---------------------------------------------------------

Planet MakePlanet(int cls, int level) {
  // Fields not set here keep the record's default, and the tests below count on stocks and
  // colonists starting at 0. Both arguments are narrowed to a byte, so pass values from 0 to 255.
  Planet p;
  p.Set(Planet::planetClass, static_cast<std::uint8_t>(cls));
  p.Set(Planet::citadelLevel, static_cast<std::uint8_t>(level));
  return p;
}

TEST(RestockPlanet, ColonistsAreSplitInThreeWholeParts) {
  config::Settings st = config::BuiltInSettings();
  // The division drops its remainder: 1000 gives 333 a line and 2 gives 0. The last case gives
  // 333333 a line, which the class cap cuts to 200000.
  for (auto [colonists, each] : {std::pair{1000, 333}, {2, 0}, {3, 1}, {999999, 333333}}) {
    st.RestockPlanetColonists = colonists;
    Planet p = MakePlanet(2, 0);  // Oceanic: 200000 per line
    // One line starts at 10 to show that the share is added to what is there: with 1000 colonists
    // it ends at 343 while the other two hold 333.
    p.Set(Planet::colonists, 1, 10);
    RestockPlanet(p, st);
    EXPECT_EQ(p.Get(Planet::colonists, 0), std::min(each, 200000)) << colonists;
    EXPECT_EQ(p.Get(Planet::colonists, 1), std::min(each + 10, 200000)) << colonists;
    EXPECT_EQ(p.Get(Planet::colonists, 2), std::min(each, 200000)) << colonists;
  }
}

// Every class's caps: stocks and colonists just below their maxima reach them.
TEST(RestockPlanet, EachClassHoldsItsCaps) {
  struct Case {
    int cls;
    std::int32_t colonistMax[3], productMax[3];
  } cases[] = {
      {0, {30000, 30000, 30000}, {100000, 100000, 100000}},     {1, {40000, 40000, 40000}, {200000, 50000, 10000}},
      {2, {200000, 200000, 200000}, {100000, 1000000, 100000}}, {3, {40000, 40000, 40000}, {200000, 200000, 100000}},
      {4, {100000, 100000, 100000}, {20000, 50000, 10000}},     {5, {100000, 0, 100000}, {1000000, 10000, 100000}},
      {6, {3000, 3000, 3000}, {10000, 10000, 10000}},
  };
  const config::Settings st = config::BuiltInSettings();  // 1000 of each, 333 colonists a line
  for (const Case& c : cases) {
    Planet p = MakePlanet(c.cls, 0);
    // Starting 100 below the cap, a share of 333 overshoots and must be cut back. Class 5 has a
    // cap of 0 on its middle line, so the start is held at 0 there and the line must still be
    // empty afterwards.
    for (int k = 0; k < 3; ++k) p.Set(Planet::colonists, k, std::max(0, c.colonistMax[k] - 100));
    p.Set(Planet::fuelOre, c.productMax[0] - 500);
    p.Set(Planet::organics, c.productMax[1] - 500);
    // Equipment starts 2000 below its cap and gains 1000, which shows that restocking adds a fixed
    // amount and does not simply fill the stock up.
    p.Set(Planet::equipment, c.productMax[2] - 2000);
    RestockPlanet(p, st);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.Get(Planet::colonists, k), c.colonistMax[k]) << c.cls << "/" << k;
    EXPECT_EQ(p.Get(Planet::fuelOre), c.productMax[0]) << c.cls;
    EXPECT_EQ(p.Get(Planet::organics), c.productMax[1]) << c.cls;
    EXPECT_EQ(p.Get(Planet::equipment), c.productMax[2] - 1000) << c.cls;  // still below its cap
  }
}

// 9500 + 1000 would be 10500, so the cap has to apply to the sum and not just to the starting
// stock.
TEST(RestockPlanet, VaporousPlanetEndsAtItsFuelOreCap) {
  Planet p = MakePlanet(6, 0);
  p.Set(Planet::fuelOre, 9500);
  RestockPlanet(p, config::BuiltInSettings());
  EXPECT_EQ(p.Get(Planet::fuelOre), 10000);
}

TEST(RestockPlanet, FightersShieldsTreasuryAndInterdictor) {
  config::Settings st = config::BuiltInSettings();
  st.InitialCitadelCredits = 123456;
  // Fighters gain 1000 at any of these levels and stop at 1000000. Shields gain the configured
  // amount only from level 6 and stop at 50000. In the fourth row 65535 + 500000 is 565535, which
  // would become 41247 if cut to 16 bits before the cap was applied, so the sum must be formed in
  // a wider type.
  struct Case {
    int level;
    std::int32_t fighters;
    std::uint16_t shields;
    std::int32_t restockShields;
    std::int32_t fightersAfter;
    std::uint16_t shieldsAfter;
    int interdictor;
  } cases[] = {
      {5, 0, 7000, 5000, 1000, 7000, 0},            // below level 6: shields untouched
      {6, 999500, 48000, 5000, 1000000, 50000, 0},  // both capped
      {6, 2000000, 100, 5000, 1000000, 5100, 0},    // fighters above the cap come down to it
      {7, 10, 65535, 500000, 1010, 50000, 1},       // the sum is wider than 16 bits
      {9, 10, 0, 500, 1010, 500, 1},                // above 7 counts as 7
  };
  for (const Case& c : cases) {
    st.RestockPlanetShields = c.restockShields;
    Planet p = MakePlanet(0, c.level);
    p.Set(Planet::fighters, c.fighters);
    p.Set(Planet::shields, c.shields);
    // The starting treasury is far above the configured 123456, so adding to it, or keeping the
    // larger of the two, would fail the check below.
    p.Set(Planet::citadelCredits, 5.0e6);
    RestockPlanet(p, st);
    EXPECT_EQ(p.Get(Planet::fighters), c.fightersAfter) << c.level;
    EXPECT_EQ(p.Get(Planet::shields), c.shieldsAfter) << c.level;
    EXPECT_EQ(p.Get(Planet::citadelCredits), 123456.0) << c.level;  // set, not added
    EXPECT_EQ(p.Get(Planet::interdictor), c.interdictor) << c.level;
  }
}

// A class outside the tables: restocked without class caps, within 32 bits.
TEST(RestockPlanet, UnknownClassHasNoCapsAndNoOverflow) {
  Planet p = MakePlanet(9, 0);
  // Only 10 units fit below the 32-bit maximum, so adding 1000 must stop at the maximum instead of
  // overflowing into a negative stock.
  p.Set(Planet::fuelOre, std::numeric_limits<std::int32_t>::max() - 10);
  p.Set(Planet::organics, 5000000);
  p.Set(Planet::colonists, 0, 5000000);
  RestockPlanet(p, config::BuiltInSettings());
  EXPECT_EQ(p.Get(Planet::fuelOre), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(p.Get(Planet::organics), 5001000);
  EXPECT_EQ(p.Get(Planet::colonists, 0), 5000333);
  // With no citadel step for this class there is nothing to be ready for, and the upgrade must
  // leave the entire record as it was.
  EXPECT_FALSE(CitadelReady(p));
  const Planet before = p;
  UpgradeCitadel(p);
  EXPECT_EQ(p, before);
}

// A planet holding exactly the needs of the next level of its class.
Planet Stocked(int cls, int level) {
  Planet p = MakePlanet(cls, level);
  // The step is used without a null check, so callers must pass a class from 0 to 6 and a current
  // level from 0 to 5.
  const CitadelStep* step = FindCitadelStep(cls, level + 1);
  p.Set(Planet::fuelOre, step->fuelOre);
  p.Set(Planet::organics, step->organics);
  p.Set(Planet::equipment, step->equipment);
  p.Set(Planet::colonists, 0, step->colonists / 2);
  p.Set(Planet::colonists, 1, step->colonists / 4);
  // The last line takes whatever the two rounded divisions leave, so the three lines add up to the
  // exact need: 4400 becomes 2200, 1100 and 1100.
  p.Set(Planet::colonists, 2, step->colonists - step->colonists / 2 - step->colonists / 4);
  return p;
}

TEST(CitadelReady, NeedsEveryRequirementOfTheNextLevel) {
  EXPECT_TRUE(CitadelReady(Stocked(0, 0)));  // M, level 1: 300, 200, 250, 1000 colonists
  EXPECT_TRUE(CitadelReady(Stocked(6, 2)));  // U, level 3: 500, 500, 2000, 8000 colonists
  EXPECT_TRUE(CitadelReady(Stocked(5, 5)));  // V, level 6
  // Pointers to the field descriptors let one loop take a single unit from each stock in turn,
  // with a fresh planet each time so that only one need is short.
  const gamedb::I32Field* stocks[] = {&Planet::fuelOre, &Planet::organics, &Planet::equipment};
  for (const auto* f : stocks) {
    Planet p = Stocked(0, 0);
    p.Set(*f, p.Get(*f) - 1);
    EXPECT_FALSE(CitadelReady(p)) << f->name;
  }
  Planet few = Stocked(0, 0);
  // The need of 1000 colonists is held as 500, 250 and 250. Taking one from the last line makes
  // 999 in total, which is not enough.
  few.Set(Planet::colonists, 2, few.Get(Planet::colonists, 2) - 1);
  EXPECT_FALSE(CitadelReady(few));
  Planet building = Stocked(0, 0);
  // A single remaining construction day blocks the next level even though every stock is
  // sufficient.
  building.Set(Planet::constructionDays, 1);
  EXPECT_FALSE(CitadelReady(building));
}

TEST(CitadelReady, NoLevelBeyondSix) {
  for (int level : {6, 7, 8}) {
    Planet p = MakePlanet(0, level);
    // Stocks far above any step's cost leave the level as the only possible reason for refusal.
    // UpgradeCitadel must refuse as well, without taking any stock.
    p.Set(Planet::fuelOre, 1000000);
    p.Set(Planet::organics, 1000000);
    p.Set(Planet::equipment, 1000000);
    p.Set(Planet::colonists, 0, 1000000);
    EXPECT_FALSE(CitadelReady(p)) << level;
    const Planet before = p;
    UpgradeCitadel(p);
    EXPECT_EQ(p, before) << level;
  }
}

TEST(UpgradeCitadel, StartsTheNextLevelAndTakesItsCost) {
  Planet p = Stocked(1, 2);  // K, level 3: 600, 400, 650, 4400 colonists, 8 days
  p.Set(Planet::fuelOre, 1000);
  // The upgrade does not repeat the stock check of CitadelReady: with 100 equipment against a cost
  // of 650 it still builds, and the stock stops at 0 instead of going negative. Callers that want
  // the requirements enforced must ask CitadelReady first.
  p.Set(Planet::equipment, 100);  // less than the cost: ends at 0
  const std::int32_t colonists = p.Get(Planet::colonists, 0);
  UpgradeCitadel(p);
  EXPECT_EQ(p.Get(Planet::citadelLevel), 3);
  EXPECT_EQ(p.Get(Planet::constructionDays), 8);
  EXPECT_EQ(p.Get(Planet::fuelOre), 400);
  EXPECT_EQ(p.Get(Planet::organics), 0);
  EXPECT_EQ(p.Get(Planet::equipment), 0);
  EXPECT_EQ(p.Get(Planet::colonists, 0), colonists);  // colonists are not consumed
  EXPECT_FALSE(CitadelReady(p));                      // under construction now
}

// The whole citadel table, one class per row and one column per resource,
// levels 1 to 6 left to right. Each cell is checked through what it gates
// and what it costs: a planet holding the level's needs is ready and one
// unit short of any of them is not; building the level takes exactly the
// three stocks and sets its construction days.
TEST(CitadelTables, EveryStepGatesAndCostsItsLevel) {
  struct ClassSteps {
    int fuelOre[6], organics[6], equipment[6], colonists[6], days[6];
  };
  // The first column of the first block reads: class 0, level 1 needs 300 fuel ore, 200 organics,
  // 250 equipment and 1000 colonists, and takes 4 days. If kPlanetClasses grew without a new block
  // here, the added rows would be all zeros.
  const ClassSteps table[kPlanetClasses] = {
      {{300, 200, 500, 1000, 300, 1000},
       {200, 50, 250, 1200, 400, 1200},
       {250, 250, 500, 1000, 2000, 1000},
       {1000, 2000, 4000, 6000, 6000, 6000},
       {4, 4, 5, 10, 5, 15}},
      {{400, 300, 600, 700, 300, 700},
       {300, 80, 400, 900, 400, 900},
       {600, 400, 650, 800, 1000, 1600},
       {1000, 2400, 4400, 7000, 8000, 7000},
       {6, 5, 8, 5, 4, 8}},
      {{500, 200, 600, 700, 300, 700},
       {200, 50, 400, 900, 400, 900},
       {400, 300, 650, 800, 1000, 1600},
       {1400, 2400, 4400, 7000, 8000, 7000},
       {6, 5, 8, 5, 4, 8}},
      {{150, 200, 600, 1000, 300, 1000},
       {100, 50, 250, 1200, 400, 1200},
       {150, 250, 700, 1000, 1000, 2000},
       {400, 1400, 3600, 5600, 7000, 5600},
       {2, 5, 5, 8, 5, 12}},
      {{400, 300, 600, 700, 300, 700},
       {300, 80, 400, 900, 400, 900},
       {600, 400, 650, 700, 1000, 1400},
       {1000, 2400, 4400, 6600, 9000, 6600},
       {5, 5, 7, 5, 4, 8}},
      {{500, 300, 1200, 2000, 3000, 2000},
       {300, 100, 400, 2000, 1200, 2000},
       {600, 400, 1500, 2500, 2000, 5000},
       {800, 1600, 4400, 7000, 10000, 7000},
       {4, 5, 8, 12, 5, 18}},
      {{1200, 300, 500, 500, 200, 500},
       {400, 100, 500, 200, 200, 200},
       {2500, 400, 2000, 600, 600, 1200},
       {3000, 3000, 8000, 6000, 8000, 6000},
       {8, 4, 5, 5, 4, 8}},
  };
  // A remainder above zero tells subtracting the cost apart from emptying the stock.
  constexpr std::int32_t kSpare = 7;  // left in each stock after the build
  for (int cls = 0; cls < kPlanetClasses; ++cls) {
    for (int level = 1; level <= kCitadelLevels; ++level) {
      SCOPED_TRACE(testing::Message() << "class " << cls << ", level " << level);
      const ClassSteps& t = table[cls];
      const std::size_t k = static_cast<std::size_t>(level - 1);
      const std::int32_t needs[3] = {t.fuelOre[k], t.organics[k], t.equipment[k]};
      const gamedb::I32Field* stocks[3] = {&Planet::fuelOre, &Planet::organics, &Planet::equipment};
      // The planet stands one level below the one under test, because both functions work on the
      // level after the current one.
      Planet p = MakePlanet(cls, level - 1);
      for (int s = 0; s < 3; ++s) p.Set(*stocks[s], needs[s] + kSpare);
      // The total is exactly the need, so a check that looked at the first line alone would find
      // it 2 short. Clearing the last line further down leaves the total one short.
      p.Set(Planet::colonists, 0, t.colonists[k] - 2);  // the three lines count together
      p.Set(Planet::colonists, 1, 1);
      p.Set(Planet::colonists, 2, 1);
      EXPECT_TRUE(CitadelReady(p));
      for (int s = 0; s < 3; ++s) {
        // Each shortage is made on a copy, so p still holds its full stocks when it is upgraded
        // below.
        Planet shortOf = p;
        shortOf.Set(*stocks[s], needs[s] - 1);
        EXPECT_FALSE(CitadelReady(shortOf)) << stocks[s]->name;
      }
      Planet fewColonists = p;
      fewColonists.Set(Planet::colonists, 2, 0);
      EXPECT_FALSE(CitadelReady(fewColonists)) << "colonists";

      UpgradeCitadel(p);
      EXPECT_EQ(p.Get(Planet::citadelLevel), level);
      EXPECT_EQ(p.Get(Planet::constructionDays), t.days[k]);
      EXPECT_EQ(CitadelConstructionDays(cls, level), t.days[k]);
      for (int s = 0; s < 3; ++s) EXPECT_EQ(p.Get(*stocks[s]), kSpare) << stocks[s]->name;
    }
  }
}

TEST(ApplyCitadelLevel, EachBandOfLevels) {
  // Level 3 and up clears the military reaction, level 4 and up also sets the atmosphere cannon to
  // 100 and the sector cannon to 0, and level 7 and up turns the interdictor on. Level 12 shows
  // that the last band has no upper end. The starting values 50, 7 and 9 differ from the ones
  // written, so an untouched field can be told from a reset one.
  struct Case {
    int level;
    int military, atmosphere, sectorCannon, interdictor;
  } cases[] = {{0, 50, 7, 9, 0},  {2, 50, 7, 9, 0},  {3, 0, 7, 9, 0},   {4, 0, 100, 0, 0},
               {6, 0, 100, 0, 0}, {7, 0, 100, 0, 1}, {12, 0, 100, 0, 1}};
  for (const Case& c : cases) {
    Planet p = MakePlanet(0, c.level);
    p.Set(Planet::militaryReaction, 50);
    p.Set(Planet::atmosphereCannon, 7);
    p.Set(Planet::sectorCannon, 9);
    ApplyCitadelLevel(p);
    EXPECT_EQ(p.Get(Planet::militaryReaction), c.military) << c.level;
    EXPECT_EQ(p.Get(Planet::atmosphereCannon), c.atmosphere) << c.level;
    EXPECT_EQ(p.Get(Planet::sectorCannon), c.sectorCannon) << c.level;
    EXPECT_EQ(p.Get(Planet::interdictor), c.interdictor) << c.level;
    EXPECT_EQ(p.Get(Planet::citadelLevel), c.level);
  }
}

TEST(InitNewPlanet, FreshPlanetFromTheRestockAmounts) {
  config::Settings st = config::BuiltInSettings();
  // All 1200 colonists must land on the first line. A new planet does not split them in three as
  // RestockPlanet does.
  st.RestockPlanetColonists = 1200;
  st.RestockPlanetFuelOre = 11;
  st.RestockPlanetOrganics = 22;
  st.RestockPlanetEquipment = 33;
  st.RestockPlanetFighters = 44;
  st.InitialCitadelCredits = 55;
  std::set<int> classes;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    console::Random random(seed);
    Planet p;
    // Filling the record with a nonzero byte exposes any field that InitNewPlanet forgets to
    // write, since it would read back as 0xEE bytes instead of the expected value.
    p.bytes.fill(0xEE);  // whatever the free record held
    InitNewPlanet(p, st, random, 321);
    const std::string name = p.Get(Planet::name);
    // This has to be an ASSERT, because the loop below indexes the name up to position 6.
    ASSERT_EQ(name.size(), 7u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(name[k] >= 'B' && name[k] <= 'Z') << name;
      EXPECT_TRUE(name[4 + k] >= '1' && name[4 + k] <= '9') << name;
    }
    EXPECT_EQ(name[3], '-');
    EXPECT_EQ(p.Get(Planet::creatorName), "");
    EXPECT_EQ(p.Get(Planet::createdDay), 321);
    EXPECT_EQ(p.Get(Planet::day86), 321);
    EXPECT_EQ(p.Get(Planet::colonists, 0), 1200);
    EXPECT_EQ(p.Get(Planet::colonists, 1), 0);
    EXPECT_EQ(p.Get(Planet::colonists, 2), 0);
    EXPECT_EQ(p.Get(Planet::fuelOre), 11);
    EXPECT_EQ(p.Get(Planet::organics), 22);
    EXPECT_EQ(p.Get(Planet::equipment), 33);
    EXPECT_EQ(p.Get(Planet::fighters), 44);
    EXPECT_EQ(p.Get(Planet::citadelCredits), 55.0);
    EXPECT_EQ(p.Get(Planet::militaryReaction), 0);
    EXPECT_EQ(p.Get(Planet::atmosphereCannon), 0);
    EXPECT_EQ(p.Get(Planet::sectorCannon), 0);
    EXPECT_EQ(p.Get(Planet::citadelLevel), 0);
    EXPECT_EQ(p.Get(Planet::inUse), 1);
    EXPECT_EQ(p.Get(Planet::constructionDays), 0);
    EXPECT_EQ(p.Get(Planet::shields), 0);
    EXPECT_EQ(p.Get(Planet::word138), 0);
    for (std::size_t k = 140; k < Planet::kSize; ++k) ASSERT_EQ(p.bytes[k], 0) << k;
    EXPECT_EQ(p.bytes[20], 0xEE);  // past the name's length: carried through
    EXPECT_LT(p.Get(Planet::planetClass), 7);
    classes.insert(p.Get(Planet::planetClass));
  }
  // Over the 200 fixed seeds every class from 0 to 6 must turn up, so a draw with too small a
  // range fails here. The seeds make the outcome the same on each run.
  EXPECT_EQ(classes.size(), 7u);
}

// The random numbers of a new planet are drawn in this order: the three
// letters, the three digits, then the class; nothing else draws.
TEST(InitNewPlanet, DrawsNameLettersThenDigitsThenClass) {
  const config::Settings st = config::BuiltInSettings();
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(seed);
    // Two generators with the same seed give the same sequence, so replay can repeat by hand the
    // draws that InitNewPlanet makes from random.
    console::Random random(seed), replay(seed);
    Planet p;
    InitNewPlanet(p, st, random, 1);
    std::string name;
    // Below(25) yields 0 to 24, which maps to B through Z; Below(9) likewise maps to 1 through 9.
    // These calls must keep the order used by InitNewPlanet, or the sequences no longer match.
    for (int k = 0; k < 3; ++k) name += static_cast<char>('B' + replay.Below(25));
    name += '-';
    for (int k = 0; k < 3; ++k) name += static_cast<char>('1' + replay.Below(9));
    EXPECT_EQ(p.Get(Planet::name), name);
    EXPECT_EQ(p.Get(Planet::planetClass), replay.Below(7));
    // Both generators must now be at the same position. One extra or missing draw inside
    // InitNewPlanet would shift random against replay and make this next pair differ.
    EXPECT_EQ(random.Below(1000000), replay.Below(1000000)) << "seven draws in all";
  }
}

}  // namespace
