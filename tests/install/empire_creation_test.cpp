// The empire's records: corporation, commanders with their ships, home
// planets, sector defences; and the free-record check in front of them.
#include <gtest/gtest.h>

#include "console/calendar.h"
#include "console/text.h"
#include "install_fixture.h"

namespace {

using gamedb::Corp;
using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;
using install_test::InstallFixture;

// A std::string and not a bare literal, so the expected log lines can be put together with +.
const std::string kChevron = "\xAF";

// --- corporation ---------------------------------------------------------------------

TEST(Corporation, EveryFieldAndTheRaisedMemberLimit) {
  // Corporations 1 and 2 are taken, so the empire gets number 3. The leftovers in that record must
  // all be replaced, because finding it free depends on the names alone.
  InstallFixture f({});
  f.settings.AllowAllToPlay = 6;
  f.CorpInUse(1);
  f.CorpInUse(2);
  f.u.corps[3].bytes.fill(0x33);
  f.u.corps[3].Set(Corp::corpName, "");  // free, with leftovers everywhere else
  f.Start();
  EXPECT_EQ(f.installation->CreateCorporation(), 3);
  const Corp c = f.OnFile<Corp>("TWCORP.DAT", 3);
  EXPECT_EQ(c.Get(Corp::corpName), "THE KALDORN STAR EMPIRE");
  EXPECT_EQ(c.Get(Corp::founderName), "Vemar");
  // The date comes from the current day of the game and not from the clock.
  EXPECT_EQ(c.Get(Corp::foundedOn), console::MakeDateText(f.u.config.Get(GameConfig::currentDay)));
  EXPECT_EQ(c.Get(Corp::corpPassword), "SECRET");
  EXPECT_EQ(c.Get(Corp::long102), 0);
  EXPECT_EQ(c.Get(Corp::long106), 0);
  EXPECT_TRUE(f.Logged("  " + kChevron + " Updating Configuration - Allowing 6 members on each corporation..."));
  // Read from the stored file, so the raised limit has to be written out and not just changed in
  // memory. The size check makes sure the rewrite kept the record whole.
  const auto config = f.h.io.files().at(fixture::GamePath("TWCFIG.DAT"));
  ASSERT_EQ(config.size(), GameConfig::kSize);
  EXPECT_EQ(config[162], 6);
}

// The limit is raised when it is below the wanted number of members, here 3. Both the equal limit
// and the higher one must stay, since lowering 9 to 3 would shut out players of existing
// corporations.
TEST(Corporation, MemberLimitHighEnoughLeavesTwcfigAlone) {
  for (int limit : {3, 9}) {
    InstallFixture f({});
    f.settings.AllowAllToPlay = 3;
    f.u.config.Set(GameConfig::maxCorpMembers, static_cast<std::uint8_t>(limit));
    f.Start();
    // A copy of the whole file, so that any byte rewritten with another value is caught, not just
    // the limit.
    const auto before = f.h.io.files().at(fixture::GamePath("TWCFIG.DAT"));
    EXPECT_EQ(f.installation->CreateCorporation(), 1);
    EXPECT_EQ(f.h.io.files().at(fixture::GamePath("TWCFIG.DAT")), before) << limit;
    for (const auto& l : f.Lines()) EXPECT_EQ(l.find("Updating Configuration"), std::string::npos) << l;
  }
}

// --- commanders and their ships -------------------------------------------------------------

TEST(Commanders, ThreeCommandersInTheFreeRecordsWithTheirShips) {
  // Users 1 and 3 and ships 1 and 4 are taken, so the free numbers have gaps. The commanders must
  // take users 2, 4 and 5 and ships 2, 3 and 5, each the lowest one free at that moment. That
  // requires each record to be stored as in use before the next search.
  InstallFixture f({.users = 6, .ships = 6});
  f.settings.InitialShipClass = 16;  // the class whose ships are otherwise interdictors
  f.UserInUse(1);
  f.UserInUse(3);
  // Leftovers in the free records show that each field is set explicitly. A field the creation
  // forgets would come back as 0x5A.
  for (int n : {2, 4, 5}) {
    f.u.users[static_cast<std::size_t>(n)].bytes.fill(0x5A);
    f.u.users[static_cast<std::size_t>(n)].Set(User::inUse, std::uint8_t{0});
  }
  f.ShipInUse(1);
  f.ShipInUse(4);
  f.u.ships[3].bytes.fill(0x6B);
  f.u.ships[3].Set(Ship::inUse, std::uint8_t{0});
  f.Start();
  f.installation->CreateCommanders(7, 345);

  // A second generator with the same seed repeats the draws of CreateCommanders. It works as long
  // as both sides draw in the same order with the same limits, so a new draw in the installer has
  // to be added here at the same place.
  console::Random draws(install_test::kSeed);
  const int users[] = {2, 4, 5};
  const int ships[] = {2, 3, 5};
  const char* names[] = {"Vemar", "Kasul", "Ysra"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    const User u = f.OnFile<User>("TWUSER.DAT", users[k]);
    EXPECT_EQ(u.Get(User::name), names[k]);
    // The suffix is the number of the commander, 1 to 3, and not the user record, which would give
    // 2, 4 and 5.
    EXPECT_EQ(u.Get(User::secondName), "KALDORN" + std::to_string(k + 1));
    // The day before the current one, so the commanders count as not having been on today.
    EXPECT_EQ(u.Get(User::lastOn), f.u.config.Get(GameConfig::currentDay) - 1);
    EXPECT_EQ(u.Get(User::status), 0);
    EXPECT_EQ(u.Get(User::turns), 250);
    for (auto b : u.Get(User::block90)) EXPECT_EQ(b, 0);
    for (auto b : u.Get(User::exploredSectors)) EXPECT_EQ(b, 0);
    for (auto b : u.Get(User::secondSectorMap)) EXPECT_EQ(b, 0);
    EXPECT_EQ(u.Get(User::amount1343), 0.0);
    EXPECT_EQ(u.Get(User::word1351), 0);
    EXPECT_EQ(u.Get(User::amount1353), 0.0);
    EXPECT_EQ(u.Get(User::word1361), 0);
    EXPECT_EQ(u.Get(User::amount1363), 500000.0);
    for (auto b : u.Get(User::block1371)) EXPECT_EQ(b, 0);
    for (auto b : u.Get(User::bytes1397)) EXPECT_EQ(b, 0);
    EXPECT_EQ(u.Get(User::sector), 345);
    EXPECT_EQ(u.Get(User::sector1408), 345);
    EXPECT_EQ(u.Get(User::deaths), 0);
    EXPECT_EQ(u.Get(User::corpNumber), 7);
    EXPECT_EQ(u.Get(User::inUse), 1);
    EXPECT_EQ(u.Get(User::word1406), 0);
    // For each commander the alignment is drawn before the experience. The ranges are -512 down to
    // -1535 and 512 up to 1535, so alignment is negative and experience positive whatever is
    // drawn.
    const std::int32_t alignment = -512 - static_cast<std::int32_t>(draws.Below(1024));
    const std::int32_t experience = 512 + static_cast<std::int32_t>(draws.Below(1024));
    EXPECT_EQ(u.Get(User::alignment), alignment);
    EXPECT_EQ(u.Get(User::experience), experience);
    // The user record points at its ship by number. The ship loaded below under that number must
    // be the one made for this commander.
    EXPECT_EQ(u.Get(User::shipNumber), ships[k]);
    const std::uint8_t real48[6] = {145, 0, 0, 0, 80, 67};  // 100000.0
    // Compares the stored bytes, which checks both the encoding and its place in the record.
    // 100000 lies between 2^16 and 2^17, hence the exponent byte 16 + 129 = 145.
    for (int b = 0; b < 6; ++b) EXPECT_EQ(u.bytes[static_cast<std::size_t>(1420 + b)], real48[b]);

    const Ship s = f.OnFile<Ship>("TWSHIP.DAT", ships[k]);
    // The number in the name is the ship's record number, so free records 2, 3 and 5 give names
    // that skip 4.
    EXPECT_EQ(s.Get(Ship::name), "K'vastor-" + std::to_string(ships[k]));
    EXPECT_EQ(s.Get(Ship::builtOn),
              console::MakeDateText(f.u.config.Get(GameConfig::currentDay)) + " " + console::MakeTimeText(f.h.clock));
    EXPECT_EQ(s.Get(Ship::password), "SECRET");
    EXPECT_EQ(s.Get(Ship::inUse), 1);
    EXPECT_EQ(s.Get(Ship::sector), 345);
    // The ship belongs to the corporation and not to the commander: corporation 7 has the owner
    // code -(7 + 10) = -17.
    EXPECT_EQ(s.Get(Ship::owner), -17);
    EXPECT_EQ(s.Get(Ship::shipClass), 16);
    EXPECT_EQ(s.Get(Ship::fighters), 100000);
    EXPECT_EQ(s.Get(Ship::shields), 4000);
    EXPECT_EQ(s.Get(Ship::shipArmids), 200);
    EXPECT_EQ(s.Get(Ship::shipLimpets), 10);
    EXPECT_EQ(s.Get(Ship::cloaked), 0);
    EXPECT_EQ(s.Get(Ship::interdictorShip), 0);
    EXPECT_EQ(s.Get(Ship::limpetOwner), 0);
    EXPECT_EQ(s.Get(Ship::corbomite), 1000);
    EXPECT_TRUE(f.Logged(kChevron + " Creating User " + names[k]));
    EXPECT_TRUE(f.Logged("  " + kChevron + " Creating " + names[k] + "'s Current Ship, K'vastor-" +
                         std::to_string(ships[k]) + "..."));
  }
  // The commanders took the only draws: two each, no cloak draws.
  EXPECT_EQ(f.random->Below(1000000), draws.Below(1000000));
  // The records in use were not touched.
  EXPECT_EQ(f.OnFile<User>("TWUSER.DAT", 3), f.u.users[3]);
  // Ship 4 lies between two records that were filled, so a write that is off by one would show
  // here.
  EXPECT_EQ(f.OnFile<Ship>("TWSHIP.DAT", 4), f.u.ships[4]);
  // The log of this step ends with a blank line.
  EXPECT_EQ(f.Lines().back(), "");
}

// --- home planets --------------------------------------------------------------------------

TEST(HomePlanet, EveryFieldAndTheConstructionDaysOfTheLevel) {
  // Days of citadel levels 1, 3 and 6 by planet class (M K O L C V U).
  const int days1[7] = {4, 6, 6, 2, 5, 4, 8};
  const int days3[7] = {5, 8, 8, 5, 7, 8, 5};
  const int days6[7] = {15, 8, 8, 12, 8, 18, 8};
  // Levels 1, 3 and 6 take their days from the table. 0, 7 and 200 have no row and must give 0
  // construction days, while the level itself is stored as it was set.
  struct Case {
    int level;
    const int* days;
  } cases[] = {{0, nullptr}, {1, days1}, {3, days3}, {6, days6}, {7, nullptr}, {200, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // A new installation for each level starts the random numbers afresh, so each case gets the
    // same planet class and differs in the level alone.
    InstallFixture f({.planets = 4});
    f.PlanetIn(1, 30);
    // The first planet is in use and the second is free but full of leftovers, so the new planet
    // must take number 2 and overwrite all of it.
    f.u.planets[2].bytes.fill(0x77);
    f.u.planets[2].Set(Planet::inUse, std::uint8_t{0});
    f.settings.InitialPlanetCitadel = static_cast<std::uint8_t>(c.level);
    f.settings.InitialPlanetColonists = 1111;
    f.settings.InitialPlanetFuelOre = 2222;
    f.settings.InitialPlanetOrganics = 3333;
    f.settings.InitialPlanetEquipment = 4444;
    f.settings.InitialPlanetFighters = 5555;
    f.settings.InitialCitadelCredits = 6666;
    f.settings.InitialPlanetShieldLevel = 7777;
    f.Start();
    // The name is passed in lower case: the record stores it in capitals, while the log line shows
    // it as given. The other arguments are corporation 4 and sector 345.
    EXPECT_EQ(f.installation->CreateHomePlanet("vessara", 4, 345), 2);
    const Planet& p = f.installation->planet();
    // The class is the first draw of the seed, one of 0 to 6. It is also the index into the days
    // arrays, so the expected days depend on it.
    const int planetClass = static_cast<int>(console::Random(install_test::kSeed).Below(7));
    EXPECT_EQ(p.Get(Planet::name), "VESSARA");
    EXPECT_EQ(p.Get(Planet::creatorName), "THE KALDORN STAR EMPIRE");
    EXPECT_EQ(p.Get(Planet::createdDay), f.u.config.Get(GameConfig::currentDay));
    EXPECT_EQ(p.Get(Planet::day86), f.u.config.Get(GameConfig::currentDay));
    // The one colonist setting goes into each of the three groups in full and is not divided among
    // them.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.Get(Planet::colonists, k), 1111);
    EXPECT_EQ(p.Get(Planet::fuelOre), 2222);
    EXPECT_EQ(p.Get(Planet::organics), 3333);
    EXPECT_EQ(p.Get(Planet::equipment), 4444);
    EXPECT_EQ(p.Get(Planet::militaryReaction), 0);
    EXPECT_EQ(p.Get(Planet::atmosphereCannon), 100);
    EXPECT_EQ(p.Get(Planet::sectorCannon), 0);
    EXPECT_EQ(p.Get(Planet::planetClass), planetClass);
    EXPECT_EQ(p.Get(Planet::fighters), 5555);
    EXPECT_EQ(p.Get(Planet::citadelLevel), c.level);
    EXPECT_EQ(p.Get(Planet::sector), 345);
    EXPECT_EQ(p.Get(Planet::inUse), 1);
    EXPECT_EQ(p.Get(Planet::constructionDays), c.days ? c.days[planetClass] : 0);
    // Corporation 4 gives the owner code -14.
    EXPECT_EQ(p.Get(Planet::owner), -14);
    EXPECT_EQ(p.Get(Planet::shields), 7777);
    EXPECT_EQ(p.Get(Planet::citadelCredits), 6666.0);
    EXPECT_EQ(p.Get(Planet::word138), 50);
    EXPECT_EQ(p.Get(Planet::interdictor), 1);
    for (auto b : p.Get(Planet::block141)) EXPECT_EQ(b, 0);
    EXPECT_TRUE(f.Logged(kChevron + " Creating Home Planet vessara in sector 345..."));
  }
}

// The setting can exceed the 16-bit field. 500000 has to become 65535; cut to its low 16 bits it
// would be stored as 41248.
TEST(HomePlanet, ShieldsBeyondTheFieldGiveItsMost) {
  InstallFixture f({});
  f.settings.InitialPlanetShieldLevel = 500000;
  f.Start();
  f.installation->CreateHomePlanet("THARNE", 1, 20);
  EXPECT_EQ(f.installation->planet().Get(Planet::shields), 65535);
}

// --- defences ------------------------------------------------------------------------------

TEST(Defences, TerritoryZoneHomeAndTheWarpsOutOfHome) {
  // The three settings groups use different numbers, so the source of each value in a sector can
  // be read from the result. Home is sector 20, which also carries the territory name, so its own
  // defences must win over those of the territory.
  InstallFixture f({.sectors = 40});
  f.settings.InitialTerritorialFighters = 1001;  // halved: 500
  f.settings.InitialTerritorialArmids = 11;
  f.settings.InitialTerritorialLimpets = 12;
  f.settings.InitialNeutralZoneFighters = 300;
  f.settings.InitialNeutralZoneArmids = 21;
  f.settings.InitialNeutralZoneLimpets = 22;
  f.settings.InitialHomeSectorFighters = 100000;
  f.settings.InitialHomeSectorArmids = 31;
  f.settings.InitialHomeSectorLimpets = 32;
  // The sector name decides which defence a sector gets. Sector 23 has neither name and is not a
  // warp from home.
  f.Names({20, 21, 24}, "Kaldorn Star Empire");
  f.Names({22, 25}, "Kaldorn Neutral Zone");
  // The list of warps ends at the first 0, so 24 behind it is not treated as next to home although
  // it is in the territory.
  f.Warps(20, {21, 30, 22, 0, 24});
  // Fighters already there are kept in number but change hands: 400 + 500 = 900, now owned by the
  // corporation, with the mode reset to 0.
  auto& foreign = f.u.sectors[30];  // a lane sector outside the territory, with a player's fighters
  foreign.Set(Sector::fighters, 400);
  foreign.Set(Sector::fighterOwner, std::int16_t{3});
  foreign.Set(Sector::fighterMode, std::uint8_t{2});
  foreign.Set(Sector::mineOwner, std::int16_t{3});
  f.lanes = {30};
  f.Start();
  // Corporation 5 and home sector 20; the owner code expected below is therefore -15 for fighters
  // and mines alike.
  f.installation->SetUpDefences(5, 20);

  // The order of the steps shows in the numbers. Territory and neutral zone come first, then home,
  // then the sectors its warps lead to, where fighters are added to what is there and mines are
  // replaced: sector 21 goes from 1001 to 1501 fighters, and from 11 to 31 armids. Running the
  // last step earlier would let the territory step overwrite its result.
  struct Expect {
    int sector;
    std::int32_t fighters;
    int armids, limpets;
  } expected[] = {
      {20, 100000, 31, 32},      // home
      {21, 1001 + 500, 31, 32},  // territory next to home
      {30, 400 + 500, 31, 32},   // outside the territory, next to home
      {22, 300 + 500, 31, 32},   // neutral zone next to home
      {24, 1001, 11, 12},        // after the empty slot: territory only
      {25, 300, 21, 22},         // neutral zone only
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.sector);
    const Sector s = f.SectorOnFile(e.sector);
    EXPECT_EQ(s.Get(Sector::fighters), e.fighters);
    EXPECT_EQ(s.Get(Sector::armids), e.armids);
    EXPECT_EQ(s.Get(Sector::limpets), e.limpets);
    EXPECT_EQ(s.Get(Sector::fighterOwner), -15);
    EXPECT_EQ(s.Get(Sector::mineOwner), -15);
    EXPECT_EQ(s.Get(Sector::fighterMode), 0);
  }
  // Must match the starting record byte for byte, so the steps may not rewrite sectors outside
  // their areas.
  EXPECT_EQ(f.SectorOnFile(23), f.u.sectors[23]);
  const auto lines = f.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kChevron + " Setting up default Kaldorn Star Empire defenses...");
  EXPECT_EQ(lines[1], kChevron + " Setting up default Kaldorn Neutral Zone defenses...");
  EXPECT_EQ(lines[2], kChevron + " Setting up default Home Sector Defenses...");
  EXPECT_EQ(lines[3], kChevron + " Beefing Up Defenses in Warps leading into Home Sector...");
}

// 2147483600 is 47 below the largest signed 32-bit number, so the reinforcement would overflow.
// The sum has to be limited before it is stored, or the count could turn negative.
TEST(Defences, FightersNextToHomeStopAtTheMostASectorHolds) {
  InstallFixture f({.sectors = 30});
  f.Names({20}, "Kaldorn Star Empire");
  f.Warps(20, {21});
  f.u.sectors[21].Set(Sector::fighters, 2147483600);
  f.Start();
  f.installation->SetUpDefences(1, 20);
  EXPECT_EQ(f.SectorOnFile(21).Get(Sector::fighters), 2147483647);
}

// --- the free-record check --------------------------------------------------------------------

struct FreeCase {
  const char* what;
  // These counts are filled from record 1 upwards, and what is left of each file is free.
  int planetsUsed, usersUsed, shipsUsed, corpsUsed;  // records in use
  const char* line;                                  // "" when enough
};

class FreeRecords : public ::testing::TestWithParam<FreeCase> {};

// 5 planets, 4 users, 8 ships and 50 corporations; three commanders.
TEST_P(FreeRecords, FirstShortageInTheOrderPlanetsUsersShipsCorporations) {
  // The records are set up before Start, because the check works on the files that Start provides.
  const FreeCase& c = GetParam();
  InstallFixture f({.users = 4, .ships = 8, .planets = 5});
  for (int n = 1; n <= c.planetsUsed; ++n) f.PlanetIn(n, 20);
  for (int n = 1; n <= c.usersUsed; ++n) f.UserInUse(n);
  for (int n = 1; n <= c.shipsUsed; ++n) f.ShipInUse(n);
  for (int n = 1; n <= c.corpsUsed; ++n) f.CorpInUse(n);
  f.Start();
  const bool enough = f.installation->CheckFreeRecords();
  const auto lines = f.Lines();
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], kChevron + " Checking for sufficient empty records...");
  // An empty line stands for enough records: the check then returns true and logs nothing beyond
  // its heading.
  if (*c.line == 0) {
    EXPECT_TRUE(enough);
    EXPECT_EQ(lines.size(), 1u);
  } else {
    EXPECT_FALSE(enough);
    // Two lines in all, the heading and one shortage. The check stops at the first kind that falls
    // short, even when others do too.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.line);
  }
}

// The need is 3 planets, 3 users, 6 ships and 1 corporation. The first row leaves exactly that: 5
// - 2, 4 - 1, 8 - 2 and 50 - 49. The next four take one record more of a single kind, and the last
// three run short of several kinds to fix the order of the reports.
const FreeCase kFreeCases[] = {
    {"exactly enough", 2, 1, 2, 49, ""},
    {"one planet fewer", 3, 1, 2, 49, "Insufficient Empty Planet Records:  2 available,  3 required."},
    {"one user fewer", 2, 2, 2, 49, "Insufficient Empty User Records:  2 available,  3 required."},
    {"one ship fewer", 2, 1, 3, 49, "Insufficient Empty Ship Records:  5 available,  6 required."},
    {"no corporation", 2, 1, 2, 50, "Insufficient Empty Corporate Records:  0 available,  1 required."},
    {"planets before the rest", 5, 4, 8, 50, "Insufficient Empty Planet Records:  0 available,  3 required."},
    {"users before ships", 2, 4, 8, 50, "Insufficient Empty User Records:  0 available,  3 required."},
    {"ships before corporations", 0, 0, 3, 50, "Insufficient Empty Ship Records:  5 available,  6 required."},
};

// Tests are named by index because the descriptions contain spaces, which GoogleTest does not
// accept in a parameter name. Inserting a row in the middle therefore renames those after it.
INSTANTIATE_TEST_SUITE_P(Cases, FreeRecords, ::testing::ValuesIn(kFreeCases),
                         [](const auto& p) { return "Case" + std::to_string(p.index); });

}  // namespace
