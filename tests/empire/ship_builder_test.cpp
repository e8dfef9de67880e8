// The new-ship builder: every byte a new or refitted ship gets, the cloak
// draw, and classes outside the table.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "console/calendar.h"
#include "console/clock.h"
#include "empire/ship_builder.h"
#include "gamedb/records.h"
#include "gamedb/tables.h"

namespace {

using gamedb::Ship;

// A ship record with every byte set to 0xEE, so each byte the builder
// writes shows.
Ship Scrap() {
  Ship s;
  // A filler other than 0 tells a field the builder clears from one it never touches.
  s.bytes.fill(0xEE);
  return s;
}

// Members are initialised in the order they are declared, so yard must stay last: its initialiser
// takes the settings, the clock and the random source above it.
struct Yard {
  config::Settings settings = [] {
    config::Settings s;
    s.EmpirePassword = "KLAVE";
    return s;
  }();
  // The hour 21 checks the twelve-hour form, 09:05:07 PM. The date part of the built text comes
  // from day 100 in the yard, not from this clock's 1996.
  console::FixedClock clock{console::LocalTime{1996, 3, 7, 21, 5, 7, 0}};
  console::Random random{42};
  empire::ShipYard yard{settings, 100, clock, random};
};

TEST(ShipBuilder, NewInterdictorCruiserGetsEveryOutfitField) {
  Yard y;
  Ship s = Scrap();
  ASSERT_TRUE(empire::InitNewShip(s, 16, y.yard));
  // The built text is the game's date text, a blank and the clock's time.
  EXPECT_EQ(s.Get(Ship::builtOn), console::MakeDateText(100) + " 09:05:07 PM");
  EXPECT_EQ(s.Get(Ship::password), "KLAVE");
  EXPECT_EQ(s.Get(Ship::inUse), 1);
  EXPECT_EQ(s.Get(Ship::shields), 4000);
  EXPECT_EQ(s.Get(Ship::fighters), 100000);
  EXPECT_EQ(s.Get(Ship::holds), 40);
  EXPECT_EQ(s.Get(Ship::emptyHolds), 40);
  // The three cargo counts are 0, which agrees with the empty holds being equal to the holds, 40
  // of 40.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s.Get(Ship::cargo, k), 0);
  EXPECT_EQ(s.Get(Ship::notAttackable), 0);
  EXPECT_EQ(s.Get(Ship::long108), 0);
  EXPECT_EQ(s.Get(Ship::shipClass), 16);
  EXPECT_EQ(s.Get(Ship::byte113), 6);
  EXPECT_EQ(s.Get(Ship::flag114), 0);
  EXPECT_EQ(s.Get(Ship::byte115), 5);
  EXPECT_EQ(s.Get(Ship::scannerType), 2);
  EXPECT_EQ(s.Get(Ship::count118), 20);
  EXPECT_EQ(s.Get(Ship::shipArmids), 200);
  EXPECT_EQ(s.Get(Ship::shipLimpets), 200);
  for (auto b : s.Get(Ship::block121)) EXPECT_EQ(b, 0);
  EXPECT_EQ(s.Get(Ship::kills), 0);
  EXPECT_EQ(s.Get(Ship::word129), 100);
  EXPECT_EQ(s.Get(Ship::photonMissiles), 0);
  EXPECT_EQ(s.Get(Ship::byte132), 5);
  EXPECT_EQ(s.Get(Ship::corbomite), 1000);
  EXPECT_EQ(s.Get(Ship::word135), 0);
  EXPECT_EQ(s.Get(Ship::mineDisruptors), 5);
  EXPECT_EQ(s.Get(Ship::byte139), 1);
  EXPECT_EQ(s.Get(Ship::flag140), 1);
  EXPECT_EQ(s.Get(Ship::byte141), 0);
  EXPECT_EQ(s.Get(Ship::limpetOwner), 0);
  for (auto b : s.Get(Ship::block144)) EXPECT_EQ(b, 0);
  EXPECT_EQ(s.Get(Ship::interdictorShip), 1);
  for (auto b : s.Get(Ship::block153)) EXPECT_EQ(b, 0);
  // Name, sector and owner are the caller's: their bytes are untouched.
  for (int k = 0; k <= 45; ++k) EXPECT_EQ(s.bytes[static_cast<std::size_t>(k)], 0xEE) << k;
  EXPECT_EQ(s.bytes[102], 0xEE);
  EXPECT_EQ(s.bytes[103], 0xEE);
  EXPECT_EQ(s.bytes[106], 0xEE);
  EXPECT_EQ(s.bytes[107], 0xEE);
}

// The twenty ship classes as the game defines them, each column checked
// where it lands: the outfit columns in the ship the builder makes, the
// turns per warp and the name in the class row the engine reads.
TEST(ShipBuilder, EveryClassOutfitsItsShipFromItsRow) {
  // The rows below fill these fields by position, so a field moved here must be moved in each row
  // too. The one mines column is compared with both the armids and the limpets of the ship.
  struct Row {
    const char* name;
    std::uint8_t holds;
    std::int32_t fighters, shields;
    std::uint8_t mines;
    std::int16_t word129;
    std::uint8_t count118;
    bool holographic, flag114, flag140;
    std::uint8_t photons, turnsPerWarp;
  };
  // A row's index is its class number, so the order is part of the test. More rows than
  // kShipClassCount would not compile; fewer would leave zero-filled rows that fail the
  // comparisons.
  const Row rows[gamedb::kShipClassCount] = {
      {"*** Escape Pod ***", 1, 1, 30, 0, 0, 0, false, false, false, 0, 3},
      {"Merchant Cruiser", 75, 2500, 400, 50, 50, 5, true, false, true, 0, 3},
      {"Scout Marauder", 25, 250, 100, 0, 10, 0, true, false, true, 0, 2},
      {"Missile Frigate", 60, 5000, 400, 5, 5, 0, false, false, false, 1, 3},
      {"BattleShip", 80, 10000, 750, 25, 50, 1, true, false, true, 0, 4},
      {"Corporate FlagShip", 85, 20000, 1500, 100, 100, 10, true, true, true, 0, 3},
      {"Colonial Transport", 250, 200, 500, 0, 10, 5, false, false, true, 0, 6},
      {"CargoTran", 125, 400, 1000, 1, 20, 2, true, false, true, 0, 4},
      {"Merchant Freighter", 65, 300, 500, 2, 20, 2, true, false, true, 0, 2},
      {"Imperial StarShip", 150, 50000, 2000, 125, 150, 10, true, true, true, 1, 4},
      {"Havoc GunStar", 50, 10000, 3000, 5, 5, 1, true, true, false, 0, 3},
      {"StarMaster", 73, 5000, 2000, 50, 50, 5, true, false, true, 0, 3},
      {"Constellation", 80, 5000, 750, 25, 50, 2, true, false, true, 0, 3},
      {"T'Khasi Orion", 60, 750, 750, 5, 20, 1, true, false, true, 0, 2},
      {"Tholian Sentinel", 50, 2500, 4000, 50, 10, 1, true, false, true, 0, 4},
      {"Taurean Mule", 150, 300, 600, 0, 20, 1, true, false, true, 0, 4},
      {"Interdictor Cruisor", 40, 100000, 4000, 200, 100, 20, true, false, true, 0, 15},
      {"Assault Trader", 50, 3000, 200, 10, 5, 0, false, false, false, 0, 2},
      {"Battle Cruiser", 75, 8000, 800, 25, 15, 3, true, false, false, 0, 3},
      {"Dreadnought", 100, 15000, 1000, 50, 25, 6, true, false, true, 1, 4},
  };
  for (int c = 0; c < gamedb::kShipClassCount; ++c) {
    SCOPED_TRACE(c);
    const Row& want = rows[c];
    // A fresh yard and a fresh scrap ship for each class, so that no value left by the class
    // before can make a check pass.
    Yard y;
    Ship s = Scrap();
    ASSERT_TRUE(empire::InitNewShip(s, c, y.yard));
    EXPECT_EQ(s.Get(Ship::shipClass), c);
    EXPECT_EQ(s.Get(Ship::holds), want.holds);
    EXPECT_EQ(s.Get(Ship::emptyHolds), want.holds);
    EXPECT_EQ(s.Get(Ship::fighters), want.fighters);
    EXPECT_EQ(s.Get(Ship::shields), want.shields);
    EXPECT_EQ(s.Get(Ship::shipArmids), want.mines);
    EXPECT_EQ(s.Get(Ship::shipLimpets), want.mines);
    EXPECT_EQ(s.Get(Ship::word129), want.word129);
    EXPECT_EQ(s.Get(Ship::count118), want.count118);
    // Without the holographic scanner the ship keeps the scanner it had.
    EXPECT_EQ(s.Get(Ship::scannerType), want.holographic ? 2 : 0xEE);
    EXPECT_EQ(s.Get(Ship::flag114), want.flag114 ? 1 : 0);
    EXPECT_EQ(s.Get(Ship::flag140), want.flag140 ? 1 : 0);
    EXPECT_EQ(s.Get(Ship::photonMissiles), want.photons);
    EXPECT_EQ(s.Get(Ship::interdictorShip), c == 16 ? 1 : 0);
    // The turns per warp are read from the class row, as the outfit checks above do not cover
    // them.
    EXPECT_EQ(gamedb::FindShipClass(c)->turnsPerWarp, want.turnsPerWarp);
    EXPECT_EQ(gamedb::ShipClassNameTrimmed(c), want.name);
  }
}

TEST(ShipBuilder, CloakIsOneDrawOrNone) {
  // kDraw takes exactly one number (the odds rule at 50); kNone takes none
  // and leaves the ship uncloaked.
  int cloaked = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    // Two generators with the same seed give the same numbers. The second one foretells the cloak
    // draw, and later shows how many numbers the builder took from the first.
    console::Random a(seed), expected(seed);
    Ship s = Scrap();
    ASSERT_TRUE(empire::OutfitShip(s, 10, a, empire::Cloak::kDraw));
    const bool want = expected.Odds(50);
    EXPECT_EQ(s.Get(Ship::cloaked), want ? 1 : 0);
    cloaked += want ? 1 : 0;
    // If the builder had taken no number, or two, the generators would now be out of step and
    // their next numbers would almost surely differ.
    EXPECT_EQ(a.Below(1000000), expected.Below(1000000)) << "one draw only";

    console::Random b(seed), untouched(seed);
    Ship t = Scrap();
    ASSERT_TRUE(empire::OutfitShip(t, 10, b, empire::Cloak::kNone));
    EXPECT_EQ(t.Get(Ship::cloaked), 0);
    EXPECT_EQ(b.Below(1000000), untouched.Below(1000000)) << "no draw";
  }
  // About 100 of the 200 seeds should cloak at odds of 50, with a standard deviation near 7, so
  // the limits are wide. The seeds are fixed, so the count is the same on each run.
  EXPECT_GT(cloaked, 60);
  EXPECT_LT(cloaked, 140);
}

TEST(ShipBuilder, RefitKeepsTheShipsOwnFields) {
  Yard y;
  Ship s;
  // Number 12 ends up in the name, 10 is the class, -17 the owner and 345 the sector.
  ASSERT_TRUE(empire::BuildEmpireShip(s, 12, 10, -17, 345, y.yard));
  // Kills and the limpet owner get values other than the 0 of a new ship; otherwise keeping a
  // field and clearing it would look the same after the refit.
  s.Set(Ship::kills, std::uint16_t{7});
  s.Set(Ship::limpetOwner, std::int16_t{4});
  // Far below the 100000 of class 16, so the check after the refit shows that the fighters were
  // filled up again.
  s.Set(Ship::fighters, 3);
  s.Set(Ship::shipClass, std::uint8_t{16});
  Ship before = s;
  ASSERT_TRUE(empire::OutfitShip(s, 16, y.random));
  EXPECT_EQ(s.Get(Ship::name), "K'vastor-12");
  EXPECT_EQ(s.Get(Ship::sector), 345);
  EXPECT_EQ(s.Get(Ship::owner), -17);
  EXPECT_EQ(s.Get(Ship::kills), 7);
  EXPECT_EQ(s.Get(Ship::builtOn), before.Get(Ship::builtOn));
  EXPECT_EQ(s.Get(Ship::limpetOwner), 0) << "a refit removes an attached limpet";
  EXPECT_EQ(s.Get(Ship::fighters), 100000);
  EXPECT_EQ(s.Get(Ship::interdictorShip), 1);
}

TEST(ShipBuilder, ClassOutsideTheTableChangesNothing) {
  // One below the first class, one past the last (the table runs from 0 to 19), and the largest
  // number a class byte can hold.
  for (int c : {-1, 20, 255}) {
    Yard y;
    Ship s = Scrap();
    const Ship before = s;
    EXPECT_FALSE(empire::InitNewShip(s, c, y.yard)) << c;
    EXPECT_FALSE(empire::OutfitShip(s, c, y.random)) << c;
    EXPECT_FALSE(empire::BuildEmpireShip(s, 3, c, -11, 5, y.yard)) << c;
    // Compares the whole record after all three calls, so a class must be refused before the first
    // byte is written, not halfway through.
    EXPECT_EQ(s, before) << c;
  }
}

}  // namespace
