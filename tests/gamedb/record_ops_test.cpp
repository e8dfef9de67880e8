// In-use tests, free-record searches and counts, blanking, the explored map,
// warp counts and FedSpace.
#include <gtest/gtest.h>

#include "gamedb/record_ops.h"
#include "support/game_fixture.h"

namespace {

using namespace gamedb;
using fixture::ExitCode;

// Checks the functions that tell whether a record is in use, look for free ones, blank them, and
// read the explored map, warps and FedSpace. The helpers build records in memory with just the
// fields those rules look at. Tests that need files put such records into a universe, start the
// harness on it and call the functions through h.files. The clearing test also loads the stored
// records again, so that the caller's copy and the file are compared.
Ship ShipAt(std::int16_t sector, std::uint8_t inUse = 1) {
  Ship s;
  s.Set(Ship::inUse, inUse);
  s.Set(Ship::sector, sector);
  return s;
}

Planet PlanetAt(std::int16_t sector, std::uint8_t inUse = 1) {
  Planet p;
  p.Set(Planet::inUse, inUse);
  p.Set(Planet::sector, sector);
  return p;
}

// Both names must be given because a user with either one empty counts as free, even when the flag
// is 1.
User UserNamed(std::string_view name, std::string_view second, std::uint8_t inUse = 1) {
  User u;
  u.Set(User::name, name);
  u.Set(User::secondName, second);
  u.Set(User::inUse, inUse);
  return u;
}

// Takes no flag: a corporation is in use by having both a name and a founder.
Corp CorpNamed(std::string_view name, std::string_view founder) {
  Corp c;
  c.Set(Corp::corpName, name);
  c.Set(Corp::founderName, founder);
  return c;
}

TEST(InUse, Rules) {
  EXPECT_TRUE(ShipInUse(ShipAt(5)));
  EXPECT_FALSE(ShipInUse(ShipAt(0)));
  EXPECT_FALSE(ShipInUse(ShipAt(5, 0)));
  // The flag must be exactly 1; a 2 does not count as in use.
  EXPECT_FALSE(ShipInUse(ShipAt(5, 2)));
  EXPECT_TRUE(PlanetInUse(PlanetAt(-3)));  // any sector but 0
  EXPECT_FALSE(PlanetInUse(PlanetAt(0)));
  EXPECT_FALSE(PlanetInUse(PlanetAt(4, 0)));
  EXPECT_TRUE(UserInUse(UserNamed("Ann", "x")));
  EXPECT_FALSE(UserInUse(UserNamed("Ann", "")));
  EXPECT_FALSE(UserInUse(UserNamed("", "x")));
  EXPECT_FALSE(UserInUse(UserNamed("Ann", "x", 0)));
  EXPECT_TRUE(CorpInUse(CorpNamed("Corp", "Ann")));
  EXPECT_FALSE(CorpInUse(CorpNamed("Corp", "")));
  EXPECT_FALSE(CorpInUse(CorpNamed("", "Ann")));
  Port port;
  EXPECT_FALSE(PortExists(port));
  port.Set(Port::portActive, 1);
  EXPECT_TRUE(PortExists(port));
}

TEST(FindEmpty, FirstFreeRecordUpToTheLimit) {
  // Records left untouched count as free. Ship 4 is therefore the one free ship, while planet 3
  // joins planet 2, which gives a first free planet of 2 and a count of 2.
  auto u = fixture::MakeUniverse({.users = 4, .ships = 4, .planets = 3});
  u.ships[1] = ShipAt(1);
  u.ships[2] = ShipAt(2);
  u.ships[3] = ShipAt(3);
  u.planets[1] = PlanetAt(4);
  u.planets[2] = PlanetAt(0);  // in use but nowhere: free
  u.users[1] = UserNamed("Ann", "a");
  u.users[2] = UserNamed("Bob", "");  // no second name: free
  u.users[3] = UserNamed("Cy", "c");
  // Named, after one in use, but not in use itself: the scans read only
  // the fields they test, and each of them anew for every user.
  u.users[4] = UserNamed("Dee", "d", 0);
  for (int n = 1; n <= 50; ++n) u.corps[n] = CorpNamed("C", "F");
  // Taking the founder from the last of fifty filled corporations leaves one free, so the search
  // has to reach record 50 to find it.
  u.corps[50] = CorpNamed("C", "");
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  EXPECT_EQ(FindEmptyShip(h.files), 4);
  EXPECT_EQ(FindEmptyPlanet(h.files), 2);
  EXPECT_EQ(FindEmptyUser(h.files), 2);
  EXPECT_EQ(FindEmptyCorp(h.files), 50);
  EXPECT_EQ(CountEmptyShips(h.files), 1);
  EXPECT_EQ(CountEmptyPlanets(h.files), 2);
  // Users 2 and 4 are free, for different reasons: one lacks its second name, the other its flag.
  EXPECT_EQ(CountEmptyUsers(h.files), 2);
  EXPECT_EQ(CountEmptyCorps(h.files), 1);
}

TEST(FindEmpty, NoneFreeOrNoRecordsGivesZero) {
  auto u = fixture::MakeUniverse({.users = 1, .ships = 0, .planets = 2});
  u.planets[1] = PlanetAt(1);
  u.planets[2] = PlanetAt(2);
  u.users[1] = UserNamed("Ann", "a");
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  h.io.files().erase("tw/TWSHIP.DAT");  // a read would fail: none happens with shipCount 0
  EXPECT_EQ(FindEmptyShip(h.files), 0);
  EXPECT_EQ(CountEmptyShips(h.files), 0);
  EXPECT_EQ(FindEmptyPlanet(h.files), 0);
  EXPECT_EQ(FindEmptyUser(h.files), 0);
  EXPECT_EQ(CountEmptyPlanets(h.files), 0);
  // An empty screen shows that no read error was reported on the way.
  EXPECT_EQ(h.ScreenText(), "");
}

TEST(FindEmpty, ALimitBeyondTheFileStopsWithTheReadReport) {
  auto u = fixture::MakeUniverse({.ships = 3});
  for (int n = 1; n <= 3; ++n) u.ships[n] = ShipAt(1);
  // The configuration claims 5 ships while the file ends at 3. Those three are in use, so the scan
  // goes on to record 4, whose read fails and ends the program with code 8.
  u.config.Set(GameConfig::shipCount, 5);
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  EXPECT_EQ(ExitCode([&] { FindEmptyShip(h.files); }), 8);
  EXPECT_EQ(h.screen.RowText(2), "This error occurred: READING Record #4, tw/TWSHIP.DAT");
}

template <class R>
void FillOnes(R& r) {
  // A nonzero pattern lets the test tell a byte that was cleared from one that was left alone.
  r.bytes.fill(0x5A);
}

// A text is blanked by zeroing its length byte, so old characters may remain behind it, whereas
// the numeric tail of a ship, planet or user is zeroed byte by byte. The caller's record is
// changed in place and must equal what was stored.
TEST(Clear, BlanksTheListedFieldsAndWritesTheRecord) {
  auto u = fixture::MakeUniverse({.users = 2, .ships = 2, .planets = 2, .startDay = 77});
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));

  Ship ship;
  FillOnes(ship);
  ClearShip(h.files, 2, ship);
  auto storedShip = fixture::LoadRecord<Ship>(h.io, "tw/TWSHIP.DAT", 2);
  EXPECT_EQ(storedShip, ship);
  EXPECT_EQ(ship.bytes[Ship::name.offset], 0);
  EXPECT_EQ(ship.bytes[Ship::builtOn.offset], 0);
  EXPECT_EQ(ship.bytes[Ship::password.offset], 0);
  EXPECT_EQ(ship.bytes[1], 0x5A);  // old name characters stay
  EXPECT_EQ(ship.bytes[87], 0x5A);
  // ASSERT ends the test at the first wrong byte instead of reporting every one after it.
  for (std::size_t k = 88; k < Ship::kSize; ++k) ASSERT_EQ(ship.bytes[k], 0) << k;

  Planet planet;
  FillOnes(planet);
  ClearPlanet(h.files, 1, planet);
  EXPECT_EQ(fixture::LoadRecord<Planet>(h.io, "tw/TWPLAN.DAT", 1), planet);
  EXPECT_EQ(planet.Get(Planet::name), "");
  EXPECT_EQ(planet.Get(Planet::creatorName), "");
  EXPECT_EQ(planet.bytes[83], 0x5A);
  for (std::size_t k = 84; k < Planet::kSize; ++k) ASSERT_EQ(planet.bytes[k], 0) << k;
  EXPECT_EQ(planet.Get(Planet::citadelCredits), 0.0);

  User user;
  FillOnes(user);
  ClearUser(h.files, 2, user);
  EXPECT_EQ(fixture::LoadRecord<User>(h.io, "tw/TWUSER.DAT", 2), user);
  EXPECT_EQ(user.Get(User::name), "");
  EXPECT_EQ(user.Get(User::secondName), "");
  // This field is not zeroed: it takes the universe's start day, 77.
  EXPECT_EQ(user.Get(User::lastOn), 77);
  for (std::size_t k = 86; k < User::kSize; ++k) ASSERT_EQ(user.bytes[k], 0) << k;
  EXPECT_EQ(user.Get(User::amount1420), 0.0);

  Corp corp;
  FillOnes(corp);
  ClearCorp(h.files, 3, corp);
  EXPECT_EQ(fixture::LoadRecord<Corp>(h.io, "tw/TWCORP.DAT", 3), corp);
  EXPECT_EQ(corp.Get(Corp::corpName), "");
  EXPECT_EQ(corp.Get(Corp::founderName), "");
  // The founding date becomes eight spaces, not an empty text.
  EXPECT_EQ(corp.Get(Corp::foundedOn), "        ");
  EXPECT_EQ(corp.Get(Corp::corpPassword), "");
  EXPECT_EQ(corp.Get(Corp::long102), 0);
  EXPECT_EQ(corp.Get(Corp::long106), 0);
  EXPECT_EQ(corp.bytes[94], 0x5A);  // the old password characters stay
  EXPECT_FALSE(CorpInUse(corp));
}

// Sector s has its bit in byte 93 + (s - 1) / 8, highest bit first. For sector 5000 that is 93 +
// 624 = 717, and since 4999 % 8 is 7 the bit is the lowest, value 1.
TEST(ExploredMap, BitsAndBounds) {
  struct Case {
    std::int16_t sector;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {{1, 93, 128}, {8, 93, 1}, {9, 94, 128}, {16, 94, 1}, {17, 95, 128}, {5000, 717, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sector);
    User u;
    EXPECT_FALSE(IsExplored(u, c.sector, 5000));
    MarkExplored(u, c.sector, 5000);
    EXPECT_EQ(u.bytes[c.offset], c.value);
    EXPECT_TRUE(IsExplored(u, c.sector, 5000));
    // Counting the bits of the whole record shows that marking a sector touches nothing else in
    // it.
    int set = 0;
    for (auto b : u.bytes) set += __builtin_popcount(b);
    EXPECT_EQ(set, 1);
  }
  User u;
  // With every bit set, a false answer can come only from the bounds check, not from the map.
  u.bytes.fill(0xFF);
  const User before = u;
  for (std::int16_t s : {0, -1, 21, 32767}) {
    EXPECT_FALSE(IsExplored(u, s, 20)) << s;
    MarkExplored(u, s, 20);
  }
  EXPECT_EQ(u, before);
  // The limit itself is still a valid sector.
  EXPECT_TRUE(IsExplored(u, 20, 20));
  // Beyond the map even when the configuration claims more sectors.
  EXPECT_FALSE(IsExplored(u, 5001, 6000));
}

TEST(Sectors, WarpCountAndFedSpace) {
  Sector s;
  EXPECT_EQ(SectorWarpCount(s), 0);
  // Used slots need not be adjacent and a negative warp counts too, so slots 0, 3 and 5 give 3.
  s.Set(Sector::warps, 0, 12);
  s.Set(Sector::warps, 3, -4);
  s.Set(Sector::warps, 5, 7);
  EXPECT_EQ(SectorWarpCount(s), 3);

  GameConfig c;
  c.Set(GameConfig::specialPortSectors, 0, 300);
  c.Set(GameConfig::specialPortSectors, 1, 257 + 65536 / 2 - 32768);  // 257
  c.Set(GameConfig::specialPortSectors, 2, 4000);
  // FedSpace is sectors 1 to 10 plus the three configured special ports; 0, negative numbers and a
  // port's neighbour such as 258 are outside.
  struct Case {
    std::int16_t sector;
    bool fed;
  } cases[] = {{1, true},   {10, true},  {11, false},  {0, false},  {-1, false},
               {300, true}, {257, true}, {4000, true}, {258, false}};
  for (const auto& k : cases) EXPECT_EQ(IsFedSpace(c, k.sector), k.fed) << k.sector;
  // Once the slot holds another sector, 257 loses its status, so the answer follows the
  // configuration passed in.
  c.Set(GameConfig::specialPortSectors, 1, 5);
  EXPECT_FALSE(IsFedSpace(c, 257));
}

}  // namespace
