// The encounter of a commander in a sector, step by step: damage
// arithmetic, the reports and writes of each step, the destruction tests
// with their S = 0 boundaries, the photon flag, cloaks, planets and drops.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "commander_fixture.h"
#include "console/text.h"
#include "gamedb/tables.h"

namespace {

using enginetest::CommanderHarness;
using enginetest::CommanderUniverse;
using enginetest::kDelay;
using enginetest::kHome;
using enginetest::kToday;
using enginetest::MakePlanet;
using enginetest::MakeShip;
using gamedb::Planet;
using gamedb::Port;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

// Sends a commander into a sector of a made-up universe and checks what was printed, journalled,
// sent and written. A test alters the records of CommanderUniverse, hands them to Begin, calls
// Enter and then looks at the result. The commander is Vemar, user 1 in ship 1 under owner code
// -13; user 2 is Zed, the usual enemy. t.run holds the working copies of his ship, user and
// sector, while t.Ship, t.User and t.Sector give the stored records, so which of the two a check
// reads matters. S in the comments is his strength.
const std::string kChev = "\xAF ";

// --- pure arithmetic -------------------------------------------------------------

TEST(CombatArithmetic, StrengthIsPoolsTimesTheClassFactor) {
  // The arguments are class, sector, owner, fighters and shields, so the pools here add up to
  // 2000.
  Ship ship = MakeShip(4, 1, 0, 1000, 1000);
  EXPECT_DOUBLE_EQ(engine::ShipStrength(ship), 2000 * gamedb::kShipClasses[4].offensiveFactor);
  ship.Set(Ship::shipClass, 15);
  // Class 15 halves the 2000 in the pools. The comparison allows a tiny difference because the
  // factor is a floating-point number.
  EXPECT_NEAR(engine::ShipStrength(ship), 1000.0, 1e-6);
  ship.Set(Ship::shipClass, 20);  // not in the table: no strength
  EXPECT_EQ(engine::ShipStrength(ship), 0.0);
}

TEST(CombatArithmetic, QuasarDamageIsWideThenHeld) {
  Planet p;
  p.Set(Planet::sectorCannon, 30);
  p.Set(Planet::atmosphereCannon, 100);
  p.Set(Planet::fuelOre, 1001);
  EXPECT_EQ(engine::SectorQuasarDamage(p), 10010);      // 30030 / 3
  EXPECT_EQ(engine::AtmosphereQuasarDamage(p), 50050);  // 100100 / 2
  p.Set(Planet::sectorCannon, 255);
  p.Set(Planet::atmosphereCannon, 255);
  // 255 times the largest 32-bit number is about 547 thousand million, and a third of that is
  // still far too large for the field. The product must therefore be formed in a wider type and
  // cut to the limit only after the division.
  p.Set(Planet::fuelOre, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(engine::SectorQuasarDamage(p), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(engine::AtmosphereQuasarDamage(p), std::numeric_limits<std::int32_t>::max());
}

TEST(CombatArithmetic, AlignmentChange) {
  struct Case {
    std::int32_t mine, victims;
    std::int64_t n;
    std::int32_t want;
  } cases[] = {
      {10, 1000, 1000, -100},  // good victim, good me: v / 10000
      {0, 1000, 1000, -200},   // good victim, not good me: v / 5000
      {10, -1000, 1000, 200},  // evil victim, good me: v / 5000
      {-5, -1000, 1000, 100},  // evil victim: v / 10000
      {0, 0, 1000, 0},
      {0, 999, 5, 0},  // whole part
      {1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::max()},  // held to the field
  };
  // The change is the victim's alignment times the count, divided, with the sign turned round:
  // harming the good lowers alignment, harming the evil raises it. 999 x 5 = 4995 stays under the
  // divisor of 5000 and gives 0. The last row's product is near 4.6 x 10^18, which still fits in
  // 64 bits before it is divided and held.
  for (const Case& c : cases)
    EXPECT_EQ(engine::AlignmentChange(c.mine, c.victims, c.n), c.want) << c.mine << " " << c.victims << " " << c.n;
  // The sum would lie 40 below the lowest value, so it must stop at the limit and not wrap to a
  // large positive alignment.
  EXPECT_EQ(engine::AddClamped32(std::numeric_limits<std::int32_t>::min() + 10, -50),
            std::numeric_limits<std::int32_t>::min());
}

// --- strength, hits, hazards -------------------------------------------------------

TEST(EnterSector, QuietSectorLeavesEverythingAndKeepsTheStrength) {
  CommanderHarness t;
  t.Begin(CommanderUniverse());
  // Whole files are compared, so a changed byte in any record would show, not only one in sector
  // 15 or ship 1.
  const auto sectors = t.FileBytes("TWSECT.DAT");
  const auto ships = t.FileBytes("TWSHIP.DAT");
  t.Enter(15);
  // The pools of 1000 and 1000 times a class factor of 1.6.
  EXPECT_EQ(t.combat().Strength(), 3200);
  EXPECT_EQ(t.FileBytes("TWSECT.DAT"), sectors);
  EXPECT_EQ(t.FileBytes("TWSHIP.DAT"), ships);
  EXPECT_TRUE(t.Lines().empty()) << t.Log();
  // A hit takes the full amount from both pools.
  t.combat().HitShip(500);
  EXPECT_EQ(t.run->ship.Get(Ship::fighters), 500);
  EXPECT_EQ(t.run->ship.Get(Ship::shields), 500);
  // Strength falls by the damage itself, 3200 - 500, and is not worked out again from the pools.
  // Those lost 500 each, and 1000 left in them times 1.6 would give 1600.
  EXPECT_EQ(t.combat().Strength(), 2700);
  // 800 is more than the 500 left in either pool, so both must stop at 0 and not go negative.
  t.combat().HitShip(800);
  EXPECT_EQ(t.run->ship.Get(Ship::fighters), 0);
  EXPECT_EQ(t.run->ship.Get(Ship::shields), 0);
}

TEST(EnterSector, NavigationHazard) {
  struct Case {
    int hazard;
    std::int32_t pools;  // fighters = shields, in a Merchant Cruiser (factor 1)
    bool hit, destroyed;
  } cases[] = {
      {0, 100, false, false},
      {100, 501, true, false},  // S 1002 - 1000 = 2
      {100, 500, true, true},   // S 1000 - 1000 = 0 destroys
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message: hazard 100 with pools of 501
    // shows as 1000501.
    SCOPED_TRACE(c.hazard * 10000 + c.pools);
    fixture::Universe u = CommanderUniverse();
    u.ships[1] = MakeShip(1, 15, -13, c.pools, c.pools);
    u.sectors[16].Set(Sector::navHazard, static_cast<std::uint8_t>(c.hazard));
    CommanderHarness t;
    t.Begin(u);
    t.Enter(16);
    // Each point of hazard does 10 damage, so 100 gives 1,000. A hazard of 0 prints no line at
    // all.
    EXPECT_EQ(t.Printed(" receives 1,000 damage from Navigational Hazards..."), c.hit) << t.Log();
    const User user = t.User(1);
    if (c.destroyed) {
      EXPECT_TRUE(t.Printed(kChev + "Damage exceeded strength; Vemar is out of the game for 2 days..."));
      EXPECT_EQ(user.Get(User::lastOn), kToday + kDelay);
      EXPECT_EQ(user.Get(User::turns), 0);
      EXPECT_EQ(user.Get(User::deaths), 1);
      // The status field takes the code of whoever killed him. A hazard has no owner, so it stays
      // 0, where a player's mines leave 2 and a corporation's leave -15.
      EXPECT_EQ(user.Get(User::status), 0);
      EXPECT_EQ(user.Get(User::sector), 0);
      EXPECT_EQ(user.Get(User::shipNumber), 0);
      const Ship ship = t.Ship(1);
      EXPECT_EQ(ship.Get(Ship::shipClass), 0);
      EXPECT_EQ(ship.Get(Ship::sector), 0);
      EXPECT_EQ(t.Sector(16).Get(Sector::navHazard), 100);  // never above 100
      ASSERT_EQ(t.JournalEntries(), 1u);
      EXPECT_NE(t.JournalTexts()[0].find("by collision with a Navigational Hazzard!"), std::string::npos);
    } else {
      // With 2 points of strength left he keeps his ship, and the journal has nothing to report.
      EXPECT_EQ(user.Get(User::shipNumber), 1);
      EXPECT_EQ(t.JournalEntries(), 0u);
    }
  }
}

TEST(EnterSector, DestroyedCommanderRaisesTheHazardByOne) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1] = MakeShip(1, 15, -13, 0, 0);
  u.sectors[16].Set(Sector::armids, 4);
  u.sectors[16].Set(Sector::mineOwner, std::int16_t{2});
  CommanderHarness t;
  // Keeps disruptors out of the test, so the mines are still there when he arrives.
  t.settings.AllowMineDisruptors = false;
  t.Begin(u);
  t.Enter(16);
  // S = 0 from the start: the mines' damage is cut to 0 and still destroys.
  EXPECT_TRUE(t.Printed(" receives 0 damage from Enemy Armid Mines...")) << t.Log();
  EXPECT_TRUE(t.Printed("Damage exceeded strength;"));
  const Sector s = t.Sector(16);
  // +1 for the mines' blast, +1 for the wreck.
  EXPECT_EQ(s.Get(Sector::navHazard), 2);
  EXPECT_EQ(t.User(1).Get(User::status), 2);  // killed by the mine owner
  ASSERT_FALSE(t.MessagesTo(2).empty());
}

// --- mines --------------------------------------------------------------------------

TEST(EnterSector, LimpetAttachesOnlyForForeignMines) {
  // The three owners are another player, his own corporation and he himself; only the first counts
  // as foreign.
  for (std::int16_t owner : {std::int16_t{2}, std::int16_t{-13}, std::int16_t{1}}) {
    SCOPED_TRACE(owner);
    fixture::Universe u = CommanderUniverse();
    u.sectors[16].Set(Sector::limpets, 3);
    u.sectors[16].Set(Sector::mineOwner, owner);
    CommanderHarness t;
    t.Begin(u);
    t.Enter(16);
    const bool foreign = owner == 2;
    EXPECT_EQ(t.Ship(1).Get(Ship::limpetOwner), foreign ? 2 : 0);
    // The limpet that attaches leaves the sector, so 3 become 2. Its owner is now recorded on the
    // ship.
    EXPECT_EQ(t.Sector(16).Get(Sector::limpets), foreign ? 2 : 3);
    EXPECT_EQ(t.Printed("hears a faint click on the hull of his ship..."), foreign);
    const auto to = t.MessagesTo(2);
    ASSERT_EQ(to.size(), foreign ? 1u : 0u);
    if (foreign) {
      // A negative sender is a code for the kind of report and not a player's number.
      EXPECT_EQ(to[0].Get(gamedb::Message::from), -3);
      EXPECT_NE(to[0].Get(gamedb::Message::text).find("Limpet mine activated in "), std::string::npos);
    }
  }
}

TEST(EnterSector, ArmidDamageIsElevenPerMineThatGoesOff) {
  // With 5 armids the random part is 1..5: k = 0, 1, 1, 2 or 2.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    fixture::Universe u = CommanderUniverse();
    u.sectors[16].Set(Sector::armids, 5);
    u.sectors[16].Set(Sector::mineOwner, std::int16_t{2});
    CommanderHarness t;
    // Different seeds give different numbers of exploding mines, so the checks work out k from the
    // mines left and do not expect a fixed count.
    t.random = console::Random(seed);
    t.settings.AllowMineDisruptors = false;
    t.Begin(u);
    t.Enter(16);
    const int left = t.Sector(16).Get(Sector::armids);
    const int k = 5 - left;
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 2);
    EXPECT_TRUE(t.Printed(" receives " + std::to_string(11 * k) + " damage from Enemy Armid Mines...")) << t.Log();
    EXPECT_EQ(t.combat().Strength(), 3200 - 11 * k);
    // Damage of at most 22 comes off the fighters and the strength alike, one for one, without the
    // class factor.
    EXPECT_EQ(t.run->ship.Get(Ship::fighters), 1000 - 11 * k);
    // The blast adds 1 to the hazard however many mines went off.
    EXPECT_EQ(t.Sector(16).Get(Sector::navHazard), 1);
    EXPECT_EQ(t.Count("Sending Damage Message to Mine Owner"), 1);
  }
}

TEST(EnterSector, DisruptorsClearMinesFirst) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1].Set(Ship::mineDisruptors, 2);
  u.sectors[16].Set(Sector::armids, 200);
  u.sectors[16].Set(Sector::mineOwner, std::int16_t{2});
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  EXPECT_EQ(t.run->ship.Get(Ship::mineDisruptors), 0);
  EXPECT_EQ(t.Count("Sending Mines Disrupted Message to Mine Owner"), 2);
  const int left = t.Sector(16).Get(Sector::armids);
  // Each of the two disruptors clears between 1 and 12 mines, at most 24 together, and the blast
  // then uses up to half of the original 200. The upper bound assumes the least: one mine for each
  // disruptor and none in the blast.
  EXPECT_GE(left, 200 - 24 - 100);
  EXPECT_LE(left, 200 - 2);
}

TEST(EnterSector, MinesThatDestroyReportAndKill) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1] = MakeShip(1, 15, -13, 5, 5);  // S = 10
  u.sectors[16].Set(Sector::armids, 250);
  u.sectors[16].Set(Sector::mineOwner, std::int16_t{-15});
  CommanderHarness t;
  t.settings.AllowMineDisruptors = false;
  // One mine does 11 damage, already more than his strength of 10, so the seed only has to let a
  // single one go off for him to be destroyed.
  t.random = console::Random(3);
  t.Begin(u);
  t.Enter(16);
  // Damage is never more than S.
  EXPECT_TRUE(t.Printed(" receives 10 damage from Enemy Armid Mines...")) << t.Log();
  EXPECT_TRUE(t.Printed("Sending Ship Destroyed Message to Mine Owner"));
  // The mines belong to a corporation, so its negative code is recorded as the killer and not the
  // number of a member.
  EXPECT_EQ(t.User(1).Get(User::status), -15);
  EXPECT_EQ(t.MessagesTo(3).size(), 2u);  // Ann, the corporation's member: damage, destroyed
}

// --- photon -------------------------------------------------------------------------

fixture::Universe Crowded(std::int16_t sector) {
  // Builds a sector where every step of the encounter has something to do: mines and limpets,
  // sector fighters and three planets, all Zed's. Planet 1 alone has both cannons, fuel, shields
  // and fighters, so a line about a cannon or a military reaction can only come from it. Three
  // planets matter, because with two no photon is launched.
  fixture::Universe u = CommanderUniverse();
  for (int p = 1; p <= 3; ++p) u.planets[p] = MakePlanet("Rock", sector, 2, 0);
  u.sectors[sector].Set(Sector::armids, 9);
  u.sectors[sector].Set(Sector::limpets, 9);
  u.sectors[sector].Set(Sector::mineOwner, std::int16_t{2});
  u.sectors[sector].Set(Sector::fighters, 50);
  u.sectors[sector].Set(Sector::fighterOwner, std::int16_t{2});
  u.planets[1].Set(Planet::citadelLevel, 5);
  u.planets[1].Set(Planet::sectorCannon, 10);
  u.planets[1].Set(Planet::atmosphereCannon, 10);
  u.planets[1].Set(Planet::fuelOre, 9000);
  u.planets[1].Set(Planet::shields, 10);
  u.planets[1].Set(Planet::fighters, 1000);
  u.planets[1].Set(Planet::militaryReaction, 5);
  return u;
}

TEST(EnterSector, PhotonSkipsMinesCannonsFightersButNotLimpetsShieldsOrRemainingFighters) {
  CommanderHarness t;
  t.Begin(Crowded(16));
  t.Enter(16);
  EXPECT_TRUE(t.combat().PhotonLaunched());
  EXPECT_NE(t.JournalTexts()[0].find(" launched a Photon Missle somewhere at "), std::string::npos);
  const Sector s = t.Sector(16);
  // The unchanged 9 armids and 50 fighters show that those steps were skipped altogether, while
  // the limpets still lost one to his hull.
  EXPECT_EQ(s.Get(Sector::armids), 9);
  EXPECT_EQ(s.Get(Sector::fighters), 50);
  EXPECT_EQ(s.Get(Sector::limpets), 8);
  EXPECT_FALSE(t.Printed("Quasar Blast")) << t.Log();
  EXPECT_FALSE(t.Printed("Military Reaction"));
  // The photon silences what shoots at him but not what he has to fight through, so shields and
  // the planet's last fighters still cost him.
  EXPECT_TRUE(t.Printed("planetary shielding..."));
  EXPECT_TRUE(t.Printed("remaining Fighters..."));
  // All three planets are claimed in turn.
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(t.Planet(p).Get(Planet::owner), -13);
}

TEST(EnterSector, NoPhotonInTheEmpireOrForTwoPlanetsOrWhenBarred) {
  struct Case {
    const char* what;
    bool empire, allow;
    int planets;
  } cases[] = {{"empire sector", true, true, 3}, {"two planets", false, true, 2}, {"photons off", false, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = Crowded(16);
    if (c.empire) u.sectors[16].Set(Sector::regionName, "Kaldorn Star Empire");
    // A default record is not in use, which leaves two planets in the sector.
    if (c.planets < 3) u.planets[3] = Planet{};
    CommanderHarness t;
    t.settings.AllowPhotons = c.allow;
    t.Begin(u);
    t.Enter(16);
    EXPECT_FALSE(t.combat().PhotonLaunched());
    // The same sector cannon that stayed silent after a photon fires here, so its silence in the
    // test above is the photon's doing.
    EXPECT_TRUE(t.Printed("Sector Level Quasar Blast...")) << t.Log();
  }
}

// --- Quasar cannons -------------------------------------------------------------------

TEST(EnterSector, SectorQuasarFiresTwiceAndBurnsFuel) {
  fixture::Universe u = CommanderUniverse();
  u.planets[2] = MakePlanet("Gunner", 16, 2, 4);
  // A cannon setting of 3 cancels the division by 3 in the sector damage, so each shot does
  // exactly as much damage as there is fuel.
  u.planets[2].Set(Planet::sectorCannon, 3);
  u.planets[2].Set(Planet::fuelOre, 600);
  CommanderHarness t;
  t.settings.AllowClaimPlanets = false;
  t.Begin(u);
  t.Enter(16);
  // 600 -> D 600, fuel 300 -> D 300, fuel 150.
  EXPECT_TRUE(t.Printed(" receives 600 damage from Gunner's, [2] Sector Level Quasar Blast...")) << t.Log();
  EXPECT_TRUE(t.Printed(" receives 300 damage from Gunner's, [2] Sector Level Quasar Blast..."));
  EXPECT_EQ(t.Planet(2).Get(Planet::fuelOre), 150);
  // Both shots count in full: 600 and 300 off a strength of 3200 leave 2300.
  EXPECT_EQ(t.combat().Strength(), 3200 - 900);
  EXPECT_EQ(t.Count("Writing Quasar Message to Daily Journal"), 2);
}

TEST(EnterSector, SecondQuasarPassShowsTheDamageBeforeTheCut) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1] = MakeShip(1, 15, -13, 500, 500);  // S = 1000
  u.planets[2] = MakePlanet("Gunner", 16, 2, 4);
  u.planets[2].Set(Planet::sectorCannon, 3);
  u.planets[2].Set(Planet::fuelOre, 1200);
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  // First pass: 1200 (cut to 1000 before the line) destroys him.
  EXPECT_TRUE(t.Printed(" receives 1,000 damage from Gunner's, [2] Sector Level Quasar Blast...")) << t.Log();
  EXPECT_TRUE(t.Printed("Sending Ship Destroyed Message to Planet Owner"));
  EXPECT_EQ(t.User(1).Get(User::status), 2);
  // One shot burned half of the 1200. The second pass did not happen, or only 300 would be left.
  EXPECT_EQ(t.Planet(2).Get(Planet::fuelOre), 600);

  fixture::Universe v = CommanderUniverse();
  v.ships[1] = MakeShip(1, 15, -13, 500, 500);
  // 700 fighters alone would not beat a strength of 1000. They do so because the first shot has
  // already taken 400 and left him 600.
  v.sectors[16].Set(Sector::fighters, 700);  // fought between the passes
  v.sectors[16].Set(Sector::fighterOwner, std::int16_t{2});
  v.planets[2] = MakePlanet("Gunner", 16, 2, 4);
  v.planets[2].Set(Planet::sectorCannon, 3);
  v.planets[2].Set(Planet::fuelOre, 400);  // 400, then 200 left
  CommanderHarness w;
  w.Begin(v);
  w.Enter(16);
  // S 1000 - 400 - 700 < 0: the fighters destroy him before the second pass.
  EXPECT_TRUE(w.Printed("Sending Ship Destroyed Message to Fighter Owner")) << w.Log();
  // Exactly one blast line proves the order: first shot, fighters, then a second shot that he did
  // not live to receive.
  EXPECT_EQ(w.Count("Sector Level Quasar Blast"), 1);
}

// --- sector fighters ------------------------------------------------------------------

TEST(EnterSector, SectorFighters) {
  struct Case {
    std::int32_t sectorFighters;
    std::int32_t fightersLeft, sectorLeft, alignment;
    bool destroyed;
  } cases[] = {
      {300, 700, 0, 0, false},       // all destroyed: no alignment change
      {3000, 0, 2000, -200, false},  // Zed's fighters survive: 1000 lost, -(1000*1000/5000)
      {3200, 0, 2200, -200, true},   // S = 0 destroys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectorFighters);
    fixture::Universe u = CommanderUniverse();
    u.sectors[16].Set(Sector::fighters, c.sectorFighters);
    u.sectors[16].Set(Sector::fighterOwner, std::int16_t{2});
    CommanderHarness t;
    t.Begin(u);
    t.Enter(16);
    // Each side loses what the other had. His 1000 fighters turn 3000 into 2000 and 3200 into
    // 2200, and wipe out the 300 at a cost of 300 of his own.
    EXPECT_EQ(t.Sector(16).Get(Sector::fighters), c.sectorLeft);
    // An emptied sector must also lose its fighter owner, so that no owner is left for fighters
    // that are gone.
    EXPECT_EQ(t.Sector(16).Get(Sector::fighterOwner), c.sectorLeft > 0 ? 2 : 0);
    EXPECT_TRUE(t.Printed(" receives " + console::GroupedNumberText(std::to_string(c.sectorFighters)) +
                          " damage from Enemy Fighters..."))
        << t.Log();
    const auto zed = t.MessagesTo(2);
    if (c.destroyed) {
      // The order counts: the damage report comes before the report of his destruction.
      ASSERT_EQ(zed.size(), 2u);
      EXPECT_EQ(zed[0].Get(gamedb::Message::from), -2);
      EXPECT_EQ(zed[1].Get(gamedb::Message::from), -3);
      EXPECT_EQ(t.User(1).Get(User::status), 2);
      // CommanderDestroyed wrote the pending alignment.
      EXPECT_EQ(t.User(1).Get(User::alignment), c.alignment);
    } else {
      EXPECT_EQ(t.run->ship.Get(Ship::fighters), c.fightersLeft);
      // Read from the working copy, because he is still in play and his alignment change is still
      // pending there.
      EXPECT_EQ(t.run->user.Get(User::alignment), c.alignment);
      ASSERT_EQ(zed.size(), 1u);
      EXPECT_TRUE(t.Printed("Vemar Destroyed " + std::to_string(c.sectorFighters) + " Enemy Fighters..."));
    }
  }
}

// --- ships --------------------------------------------------------------------------

TEST(EnterSector, DestroysAPlayersShipAndItsPilotPays) {
  fixture::Universe u = CommanderUniverse();
  u.ships[2] = MakeShip(1, 16, 2, 100, 100);  // strength 200
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  EXPECT_TRUE(t.Printed("Vemar attacks Zed's, [2] Merchant Cruiser, [2]...")) << t.Log();
  EXPECT_TRUE(t.Printed(" receives 200 damage from the attack..."));
  // The target's strength of 200 comes straight off his own: 3200 - 200.
  EXPECT_EQ(t.combat().Strength(), 3000);
  const User zed = t.User(2);
  EXPECT_EQ(zed.Get(User::sector), 0);
  EXPECT_EQ(zed.Get(User::lastOn), kToday + kDelay);
  EXPECT_EQ(zed.Get(User::turns), 0);
  // Status names the killer, here user 1, Vemar himself. The other fields carry the same penalties
  // a destroyed commander gets: no turns, no sector and a date ahead.
  EXPECT_EQ(zed.Get(User::status), 1);
  EXPECT_EQ(zed.Get(User::deaths), 1);
  EXPECT_EQ(t.run->user.Get(User::alignment), -500);  // -(1000 div 2)
  EXPECT_EQ(t.run->user.Get(User::experience), 200);
  // The kill is already in the stored ship record, while alignment and experience are read from
  // the working copy.
  EXPECT_EQ(t.Ship(1).Get(Ship::kills), 1);
  EXPECT_EQ(t.Ship(2).Get(Ship::inUse), 0);  // emptied
  ASSERT_EQ(t.MessagesTo(2).size(), 1u);
  EXPECT_NE(t.MessagesTo(2)[0].Get(gamedb::Message::text).find("Merchant Cruiser"), std::string::npos);
}

TEST(EnterSector, CorporationShipKeepsThePendingGains) {
  // Ann flies the Raiders' ship; the reports go to the corporation, which
  // reads the commander's record back: his gains must survive that.
  fixture::Universe u = CommanderUniverse();
  u.ships[3] = MakeShip(1, 16, -15, 10, 10);
  u.ships[3].Set(Ship::corbomite, 10);
  // The ship's owner is a corporation code, so the pilot who pays for the loss can only be found
  // through a user record that names this ship.
  u.users[3].Set(User::shipNumber, std::int16_t{3});
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  EXPECT_TRUE(t.Printed("Vemar attacks Raiders's, [-15] Merchant Cruiser, [3]...")) << t.Log();
  EXPECT_TRUE(t.Printed("Enemy ship booby-trapped with Corbomite devices..."));
  // The first 20 is the target's strength, 10 fighters and 10 shields. The 200 is the booby trap:
  // 10 corbomite at 20 damage each.
  EXPECT_EQ(t.combat().Strength(), 3200 - 20 - 200);
  EXPECT_EQ(t.run->user.Get(User::alignment), 200);   // |-800 div 4|
  EXPECT_EQ(t.run->user.Get(User::experience), 500);  // 1000 div 2
  const auto texts = t.JournalTexts();
  bool radiation = false;
  for (const auto& text : texts)
    if (text.find(" took radiation damage attacking ") != std::string::npos) {
      radiation = true;
      EXPECT_NE(text.find("Raiders'sMerchant Cruiser"), std::string::npos) << text;
    }
  EXPECT_TRUE(radiation);
}

TEST(EnterSector, CloakedShipsAreFoundOnlyByTheOdds) {
  struct Case {
    int cloak, odds;
    bool attacked;
  } cases[] = {{0, 0, true}, {1, 0, false}, {1, 100, true}, {2, 100, false}};
  // Cloak 0 is attacked even at odds of 0, cloak 1 depends on the odds, and cloak 2 stays hidden
  // even at 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cloak * 1000 + c.odds);
    fixture::Universe u = CommanderUniverse();
    u.ships[2] = MakeShip(1, 16, 2, 10, 10);
    u.ships[2].Set(Ship::cloaked, static_cast<std::uint8_t>(c.cloak));
    CommanderHarness t;
    t.settings.FindCloakedPlayerOdds = static_cast<std::uint8_t>(c.odds);
    t.Begin(u);
    t.Enter(16);
    // With 20 strength against 3200 an attacked ship is certain to be destroyed, so an emptied
    // record means that it was found.
    EXPECT_EQ(t.Ship(2).Get(Ship::inUse) == 0, c.attacked);
  }
}

TEST(EnterSector, EveryShipThatReachesTheCloakTestDrawsOnce) {
  // The draw is made before the cloak is looked at, so an uncloaked ship and
  // one that can never be seen use up a number as a cloaked one does; ships
  // that fail an earlier test draw nothing.
  struct Case {
    const char* what;
    Ship ship;
    int draws;
  } cases[] = {
      {"uncloaked", MakeShip(1, 16, 2, 1, 1), 1},         {"cloak 2", MakeShip(1, 16, 2, 1, 1), 1},
      {"unknown class", MakeShip(25, 16, 2, 1, 1), 1},    {"another sector", MakeShip(1, 17, 2, 1, 1), 0},
      {"own corporation", MakeShip(1, 16, -13, 1, 1), 0}, {"not attackable", MakeShip(1, 16, 2, 1, 1), 0},
  };
  // These two lines pick rows by position: 1 is the cloak 2 row and 5 the one that is not
  // attackable. Keep the numbers in step when rows are added or moved.
  cases[1].ship.Set(Ship::cloaked, 2);
  cases[5].ship.Set(Ship::notAttackable, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    u.ships[2] = c.ship;
    CommanderHarness t;
    t.Begin(u);
    // The copy has to be taken after Begin and before Enter, so that it starts from the very state
    // the encounter draws from.
    console::Random twin = t.random;
    t.Enter(16);
    for (int i = 0; i < c.draws; ++i) twin.Below(100);
    // If both generators have moved on by the same number of draws, their next values agree. The
    // wide range of 2^30 makes a chance match very unlikely, where a range of 100 would let one in
    // a hundred through.
    EXPECT_EQ(t.random.Below(1u << 30), twin.Below(1u << 30));
  }
}

TEST(EnterSector, ShipsThatAreNotTargets) {
  struct Case {
    const char* what;
    Ship ship;
  } cases[] = {
      {"own corporation", MakeShip(1, 16, -13, 1, 1)},
      {"another sector", MakeShip(1, 17, 2, 1, 1)},
      {"unknown class", MakeShip(25, 16, 2, 1, 1)},
  };
  // With this flag cleared, the owner code is the one reason left to spare the ship.
  cases[0].ship.Set(Ship::notAttackable, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    u.ships[2] = c.ship;
    CommanderHarness t;
    t.Begin(u);
    const auto before = t.FileBytes("TWSHIP.DAT");
    t.Enter(16);
    EXPECT_EQ(t.FileBytes("TWSHIP.DAT"), before);
    EXPECT_FALSE(t.Printed(" attacks ")) << t.Log();
  }
  fixture::Universe u = CommanderUniverse();
  u.ships[2] = MakeShip(1, 16, 2, 1, 1);
  u.ships[2].Set(Ship::notAttackable, 1);
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  EXPECT_EQ(t.Ship(2).Get(Ship::inUse), 1);
}

TEST(EnterSector, StrongShipDestroysTheAttacker) {
  fixture::Universe u = CommanderUniverse();
  // 52000 in the pools against his strength of 3200: the attack can only go one way.
  u.ships[2] = MakeShip(9, 16, 2, 50000, 2000);
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  const Ship target = t.Ship(2);
  EXPECT_EQ(target.Get(Ship::fighters), 49000);  // loses what the commander had
  // The loss comes off both pools, 1000 each, and does not stop once the fighters have absorbed
  // it.
  EXPECT_EQ(target.Get(Ship::shields), 1000);
  EXPECT_EQ(target.Get(Ship::inUse), 1);
  EXPECT_EQ(t.User(1).Get(User::status), 2);
  EXPECT_EQ(t.User(1).Get(User::shipNumber), 0);
  EXPECT_TRUE(t.Printed("Sending Ship Destroyed Message to Ship Owner")) << t.Log();
  // The winning ship's owner keeps his record clean: no death is counted for having been attacked.
  EXPECT_EQ(t.User(2).Get(User::deaths), 0);
}

TEST(EnterSector, PhotonAboardEndsTheDay) {
  fixture::Universe u = CommanderUniverse();
  u.ships[2] = MakeShip(3, 16, 2, 10, 10);
  u.ships[2].Set(Ship::photonMissiles, 1);
  u.ships[3] = MakeShip(1, 16, 0, 10, 10);  // never reached
  // Ships are fought before planets, so an unchanged owner here shows that the photon ended the
  // whole encounter and not just the round of ships.
  u.planets[1] = MakePlanet("After", 16, 2, 0);
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  EXPECT_TRUE(t.Printed("Photon Detonation on Enemy Ship! Vemar looses remaining turns...")) << t.Log();
  EXPECT_EQ(t.User(1).Get(User::turns), 0);
  // The target is still destroyed; its missile costs him the rest of his day but not the win.
  EXPECT_EQ(t.Ship(2).Get(Ship::inUse), 0);
  EXPECT_EQ(t.Ship(3).Get(Ship::inUse), 1);
  EXPECT_EQ(t.Planet(1).Get(Planet::owner), 2);
}

// --- starport -----------------------------------------------------------------------

TEST(EnterSector, Starport) {
  struct Case {
    const char* what;
    std::int16_t portNumber;
    bool empire;
    int odds;
    bool destroyed;
  } cases[] = {
      {"destroyed", 1, false, 100, true},      {"odds fail", 1, false, 0, false},
      {"empire sector", 1, true, 100, false},  {"port past the count", 3, false, 100, false},
      {"already gone", -2, false, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    u.sectors[16].Set(Sector::portNumber, c.portNumber);
    if (c.empire) u.sectors[16].Set(Sector::regionName, "Kaldorn Star Empire");
    u.ports[1].Set(Port::portName, "Sol Market");
    u.ports[1].Set(Port::portActive, 1);
    CommanderHarness t;
    t.settings.DestroyPortOdds = static_cast<std::uint8_t>(c.odds);
    t.Begin(u);
    t.Enter(16);
    // Port 1 is checked in every row, so the row with port number 3 also shows that no other port
    // is hit in its place.
    EXPECT_EQ(t.Port(1).Get(Port::portActive), c.destroyed ? 0 : 1);
    if (c.destroyed) {
      EXPECT_TRUE(t.Printed("Vemar DESTROYS Starport Sol Market, [1]...")) << t.Log();
      // This is the value the last row starts from, so a port that has been destroyed is not
      // attacked again.
      EXPECT_EQ(t.Sector(16).Get(Sector::portNumber), -2);
      EXPECT_EQ(t.Sector(16).Get(Sector::navHazard), 25);
      EXPECT_EQ(t.run->user.Get(User::alignment), -50);
      EXPECT_EQ(t.run->user.Get(User::experience), 25);
      EXPECT_NE(t.JournalTexts().back().find(" the Star Port in sector "), std::string::npos);
    }
  }
}

// --- planets ------------------------------------------------------------------------

TEST(EnterSector, PlanetOutcomes) {
  struct Case {
    bool claim, destroy;
    std::int16_t owner;
    int inUse;
    const char* line;
  } cases[] = {
      {true, false, -13, 1, "Vemar Captured  planet Terra, [1]; returning to home sector..."},
      {false, true, 2, 0, "Vemar Destroyed  planet Terra, [1]; returning to home Sector..."},
      {false, false, 2, 1, "Vemar has done enough destruction for one day; returning to home sector..."},
  };
  for (const Case& c : cases) {
    // The line is printed without the trailing blanks of the stored name given below.
    SCOPED_TRACE(c.line);
    fixture::Universe u = CommanderUniverse();
    u.planets[1] = MakePlanet("Terra   ", 16, 2, 0);
    u.planets[1].Set(Planet::fighters, 100);
    CommanderHarness t;
    // The rows allow one outcome at a time. With neither allowed the planet stays Zed's, and he
    // goes home all the same.
    t.settings.AllowClaimPlanets = c.claim;
    t.settings.AllowDestroyPlanets = c.destroy;
    t.Begin(u);
    t.Enter(16);
    EXPECT_TRUE(t.Printed("Vemar attacks planet Terra, [1]... ")) << t.Log();
    EXPECT_TRUE(t.Printed(c.line)) << t.Log();
    const Planet p = t.Planet(1);
    EXPECT_EQ(p.Get(Planet::owner), c.owner);
    EXPECT_EQ(p.Get(Planet::inUse), c.inUse);
    // Fighters: 100 - 1000 div 2 -> 0.
    EXPECT_EQ(p.Get(Planet::fighters), 0);
    EXPECT_EQ(t.User(1).Get(User::sector), kHome);
    EXPECT_EQ(t.Ship(1).Get(Ship::sector), kHome);
    // An invasion uses up his fighters whatever becomes of the planet, so all three rows end at 0.
    EXPECT_EQ(t.Ship(1).Get(Ship::fighters), 0);
    // Destroying the planet adds 20 to the hazard; a captured or spared one leaves it alone.
    EXPECT_EQ(t.Sector(16).Get(Sector::navHazard), c.destroy ? 20 : 0);
  }
}

TEST(EnterSector, PlanetFightersLoseHalfThenAThirdOfHisNeverBelowZero) {
  // No citadel: nothing fires back, the planet's fighters only lose
  // 1000 div 2 and then 1000 div 3. A count below 0 in the file ends at 0.
  struct Case {
    std::int32_t fighters, want;
  } cases[] = {{900, 67}, {834, 1}, {833, 0}, {0, 0}, {-5, 0}, {std::numeric_limits<std::int32_t>::min(), 0}};
  // He brings 1000 fighters, so the losses are 500 and then 333. From 900 that leaves 400 and then
  // 67; from 834 it leaves 334 and then 1; 833 ends at exactly 0. Taking 500 from the lowest
  // 32-bit number must not wrap round to a large positive count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fighters);
    fixture::Universe u = CommanderUniverse();
    u.planets[1] = MakePlanet("Terra", 16, 2, 0);
    u.planets[1].Set(Planet::fighters, c.fighters);
    CommanderHarness t;
    // With claiming and destroying both off, the planet's record stays in place and shows the
    // count the fight left.
    t.settings.AllowClaimPlanets = false;
    t.settings.AllowDestroyPlanets = false;
    t.Begin(u);
    t.Enter(16);
    EXPECT_EQ(t.Planet(1).Get(Planet::fighters), c.want) << t.Log();
  }
}

TEST(EnterSector, ShieldsTooStrongSendHimHome) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1].Set(Ship::fighters, 30000);
  u.planets[1] = MakePlanet("Fort", 16, 2, 0);
  // A shield costs ten fighters, so clearing 6000 would take 60000. His 30000 remove 3000, and the
  // other 3000 stop him.
  u.planets[1].Set(Planet::shields, 6000);
  u.planets[2] = MakePlanet("Later", 16, 2, 0);
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  EXPECT_EQ(t.Planet(1).Get(Planet::shields), 3000);
  EXPECT_TRUE(t.Printed(kChev + "Insufficient Fighters to destroy all shields; returning to home sector..."))
      << t.Log();
  EXPECT_EQ(t.User(1).Get(User::sector), kHome);
  EXPECT_EQ(t.Ship(1).Get(Ship::fighters), 0);
  EXPECT_NE(t.JournalTexts().back().find(" was defeated invading "), std::string::npos);
  EXPECT_EQ(t.Planet(2).Get(Planet::owner), 2);  // the encounter ended
}

TEST(EnterSector, PlanetFightersDestroyOnlyBelowZero) {
  // Military reaction 1 x 800 fighters x 2 = 1600 against S of exactly 1600
  // (or 1599): S = 0 stays in the fight.
  for (std::int32_t pools : {800, 799}) {
    SCOPED_TRACE(pools);
    fixture::Universe u = CommanderUniverse();
    // Pools of 800 give a strength of 1600, which the strike takes to exactly 0. Pools of 799 give
    // 1598, which it takes below 0.
    u.ships[1] = MakeShip(1, 15, -13, pools, pools);
    u.planets[1] = MakePlanet("Hive", 16, 2, 2);
    u.planets[1].Set(Planet::militaryReaction, 1);
    u.planets[1].Set(Planet::fighters, 800);
    CommanderHarness t;
    t.Begin(u);
    t.Enter(16);
    // Both rows print 1,600, so the damage is not cut down to his strength as it is for mines. A
    // cut would make 0 the lowest result, and this step destroys only below 0.
    EXPECT_TRUE(t.Printed(" receives 1,600 damage from Hive's, [1] Military Reaction Fighters...")) << t.Log();
    if (pools == 800) {
      EXPECT_EQ(t.combat().Strength(), 0);
      EXPECT_TRUE(t.Printed("Sending Fighters Destroyed Message to Planet Owner"));
      EXPECT_EQ(t.Planet(1).Get(Planet::fighters), 0);
      // Even with no strength left he goes on to claim the planet, where a strength of 0 after
      // mines or sector fighters would have destroyed him.
      EXPECT_EQ(t.Planet(1).Get(Planet::owner), -13);
    } else {
      EXPECT_TRUE(t.Printed("Damage exceeded strength;"));
      EXPECT_EQ(t.User(1).Get(User::status), 2);
      EXPECT_EQ(t.Planet(1).Get(Planet::owner), 2);
    }
  }
}

TEST(EnterSector, AtmosphereBlastAndRemainingFighters) {
  fixture::Universe u = CommanderUniverse();
  u.planets[1] = MakePlanet("Citadel", 16, 2, 5);
  // A setting of 2 cancels the division by 2 in the atmosphere damage, so each blast does as much
  // damage as there is fuel.
  u.planets[1].Set(Planet::atmosphereCannon, 2);
  u.planets[1].Set(Planet::fuelOre, 100);
  u.planets[1].Set(Planet::shields, 5);
  u.planets[1].Set(Planet::fighters, 100);
  CommanderHarness t;
  t.Begin(u);
  t.Enter(16);
  // Blast 1: 2 x 100 / 2 = 100 (fuel 50); shields: 50 fighters; blast 2: 50
  // (fuel 25); a military reaction of 0 still strikes for 0; fighters:
  // 100 - 800 div 2 -> 0, no remaining fighters.
  EXPECT_TRUE(t.Printed(" receives 100 damage from Citadel's, [1] Atmosphere Level Quasar Blast...")) << t.Log();
  EXPECT_TRUE(t.Printed(" Received 100 damage from Quasar Cannon..."));
  EXPECT_TRUE(t.Printed(" receives 50 damage from Citadel's, [1] Atmosphere Level Quasar Blast..."));
  EXPECT_EQ(t.Planet(1).Get(Planet::fuelOre), 25);
  EXPECT_EQ(t.Planet(1).Get(Planet::shields), 0);
  EXPECT_TRUE(t.Printed(" receives 0 damage from Citadel's, [1] Military Reaction Fighters..."));
  EXPECT_FALSE(t.Printed("remaining Fighters"));
  // The 800 he still has is 1000 less 100 for the first blast, 50 for five shields at ten each and
  // 50 for the second blast. Half of it, 400, is more than the planet's 100 fighters, and the
  // count stops at 0.
  EXPECT_EQ(t.Planet(1).Get(Planet::fighters), 0);
}

// --- drops --------------------------------------------------------------------------

TEST(EnterSector, DropsFightersAndMinesOutsideTheEmpire) {
  for (bool empire : {false, true}) {
    SCOPED_TRACE(empire);
    fixture::Universe u = CommanderUniverse();
    u.ships[1].Set(Ship::shipArmids, 3);
    if (empire) u.sectors[16].Set(Sector::regionName, "Kaldorn Star Empire");
    CommanderHarness t;
    t.Begin(u);
    // Set after Begin, so that nothing Begin does to the settings can undo them. Odds of 100 make
    // both drops certain and leave only their sizes to chance.
    t.settings.AllowFighterMineDrop = true;
    t.settings.FighterDropOdds = 100;
    t.settings.MineDropOdds = 100;
    t.settings.MaxFightersToDrop = 40;
    t.Enter(16);
    const Sector s = t.Sector(16);
    if (empire) {
      // In an empire sector the same certain odds drop nothing.
      EXPECT_EQ(s.Get(Sector::fighters), 0);
      continue;
    }
    EXPECT_GE(s.Get(Sector::fighters), 1);
    EXPECT_LE(s.Get(Sector::fighters), 40);
    EXPECT_EQ(s.Get(Sector::fighterOwner), -13);
    EXPECT_EQ(s.Get(Sector::fighterMode), t.settings.DroppedFighterMode);
    // The number of mines is drawn as well, from 1 up to the 3 he carries.
    EXPECT_GE(s.Get(Sector::armids), 1);
    EXPECT_LE(s.Get(Sector::armids), 3);
    EXPECT_EQ(s.Get(Sector::mineOwner), -13);
    EXPECT_EQ(t.run->ship.Get(Ship::fighters), 1000);  // the ship keeps them
    EXPECT_TRUE(t.Printed("Vemar drops " + std::to_string(s.Get(Sector::fighters)) + " Fighters in this sector..."))
        << t.Log();
  }
  // Nothing to drop still drops one.
  fixture::Universe u = CommanderUniverse();
  u.ships[1].Set(Ship::fighters, 0);
  CommanderHarness t;
  t.Begin(u);
  t.settings.AllowFighterMineDrop = true;
  t.settings.FighterDropOdds = 100;
  // Keeps mines out of this part, so only the fighter drop is at work.
  t.settings.MineDropOdds = 0;
  t.Enter(16);
  EXPECT_EQ(t.Sector(16).Get(Sector::fighters), 1);
}


// --- what the next warp relies on ------------------------------------------------

// An encounter writes every change it makes to the sector at once, so the
// next hunting warp takes run.sector as the sector's record without reading
// it again: whatever the encounter did, the two are the same.
TEST(EnterSector, LeavesTheSectorAsItsRecordIs) {
  struct Case {
    const char* what;
    // Edits the universe and the settings before Begin, so each row can set up the one step it is
    // named after.
    std::function<void(fixture::Universe&, config::Settings&)> make;
  } cases[] = {
      {"quiet", [](fixture::Universe&, config::Settings&) {}},
      {"limpet",
       [](fixture::Universe& u, config::Settings&) {
         u.sectors[16].Set(Sector::limpets, 2);
         u.sectors[16].Set(Sector::mineOwner, std::int16_t{2});
       }},
      {"armids",
       [](fixture::Universe& u, config::Settings& s) {
         u.sectors[16].Set(Sector::armids, 5);
         u.sectors[16].Set(Sector::mineOwner, std::int16_t{2});
         s.AllowMineDisruptors = false;
       }},
      {"disruptors",
       [](fixture::Universe& u, config::Settings&) {
         u.ships[1].Set(Ship::mineDisruptors, 2);
         u.sectors[16].Set(Sector::armids, 200);
         u.sectors[16].Set(Sector::mineOwner, std::int16_t{2});
       }},
      {"mines destroy him",
       [](fixture::Universe& u, config::Settings&) {
         u.ships[1] = MakeShip(1, 15, -13, 5, 5);
         u.sectors[16].Set(Sector::armids, 250);
         u.sectors[16].Set(Sector::mineOwner, std::int16_t{-15});
       }},
      {"fighters",
       [](fixture::Universe& u, config::Settings&) {
         u.sectors[16].Set(Sector::fighters, 300);
         u.sectors[16].Set(Sector::fighterOwner, std::int16_t{2});
       }},
      {"starport destroyed",
       [](fixture::Universe& u, config::Settings& s) {
         u.sectors[16].Set(Sector::portNumber, std::int16_t{1});
         u.ports[1].Set(Port::portActive, 1);
         s.DestroyPortOdds = 100;
       }},
      {"drops",
       [](fixture::Universe& u, config::Settings& s) {
         u.ships[1].Set(Ship::shipArmids, 3);
         s.FighterDropOdds = 100;
         s.MineDropOdds = 100;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    CommanderHarness t;
    c.make(u, t.settings);
    // Odds of 100 identify the drops row, the one row that sets them. In the others the drop stays
    // off, so it cannot blur the step being tested.
    const bool drops = t.settings.FighterDropOdds == 100;
    t.Begin(u);
    t.settings.AllowFighterMineDrop = drops;
    const auto before = t.Sector(16).bytes;
    t.Enter(16);
    // Guards the comparison below: if a row's step did not take place, the sector would be
    // unchanged and the two copies would agree without proving anything.
    if (std::string(c.what) != "quiet") EXPECT_NE(t.Sector(16).bytes, before) << t.Log();
    // SectorHeld says which sector the working copy belongs to. The copy may stand in for the
    // record only while this number matches the sector wanted.
    EXPECT_EQ(t.combat().SectorHeld(), 16);
    EXPECT_EQ(t.run->sector.bytes, t.Sector(16).bytes) << t.Log();
  }
  CommanderHarness t;
  t.Begin(CommanderUniverse());
  t.Enter(16);
  // Sector 16 was held just before, so this call must also clear that number. Otherwise the copy
  // of sector 16 would still pass as current after a warp that read nothing.
  t.Enter(0);  // outside the universe: nothing read
  EXPECT_EQ(t.combat().SectorHeld(), 0);
}

}  // namespace
