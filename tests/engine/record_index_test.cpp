// The commanders' record index is fed by the game-file door itself: a
// record written by any step, through the index or not, is found at its new
// place.
#include <gtest/gtest.h>

#include <vector>

#include "engine/record_index.h"
#include "gamedb/record_ops.h"
#include "support/game_fixture.h"

namespace {

using gamedb::Planet;
using gamedb::Ship;
using gamedb::User;

std::vector<std::int16_t> Of(std::span<const std::int16_t> s) { return {s.begin(), s.end()}; }

TEST(RecordIndex, EveryWriteOfTheFilesMovesItsRecord) {
  fixture::Universe u = fixture::MakeUniverse({.sectors = 10, .users = 3, .ships = 3, .planets = 3});
  u.ships[1].Set(Ship::inUse, std::uint8_t{1});
  u.ships[1].Set(Ship::sector, std::int16_t{4});
  u.planets[2].Set(Planet::inUse, std::uint8_t{1});
  u.planets[2].Set(Planet::sector, std::int16_t{4});
  u.users[3].Set(User::shipNumber, std::int16_t{1});
  u.ships[3].Set(Ship::limpetOwner, std::int16_t{-12});
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  engine::RecordIndex index(h.files);
  EXPECT_EQ(Of(index.ShipsWithLimpets()), std::vector<std::int16_t>{3});
  EXPECT_EQ(Of(index.ShipsIn(4)), std::vector<std::int16_t>{1});
  EXPECT_EQ(Of(index.PlanetsIn(4)), std::vector<std::int16_t>{2});
  EXPECT_EQ(Of(index.UsersFlying(1)), std::vector<std::int16_t>{3});

  // Written past the index, as a cleared ship or a new planet is.
  Ship ship = u.ships[1];
  ship.Set(Ship::sector, std::int16_t{7});
  ship.Set(Ship::limpetOwner, std::int16_t{2});
  h.files.WriteShip(1, ship);
  EXPECT_EQ(Of(index.ShipsIn(7)), std::vector<std::int16_t>{1});
  EXPECT_EQ(Of(index.ShipsWithLimpets()), (std::vector<std::int16_t>{1, 3}));
  Ship limpetGone = u.ships[3];
  limpetGone.Set(Ship::limpetOwner, std::int16_t{0});
  h.files.WriteShip(3, limpetGone);
  Planet planet = u.planets[2];
  planet.Set(Planet::sector, std::int16_t{9});
  h.files.WritePlanet(2, planet);
  gamedb::Ship cleared = ship;
  gamedb::ClearShip(h.files, 1, cleared);
  User user = u.users[3];
  user.Set(User::shipNumber, std::int16_t{2});
  h.files.WriteUser(3, user);

  EXPECT_TRUE(index.ShipsIn(4).empty());
  EXPECT_TRUE(index.ShipsIn(7).empty());  // cleared: in no sector
  EXPECT_TRUE(index.ShipsWithLimpets().empty());
  EXPECT_TRUE(index.PlanetsIn(4).empty());
  EXPECT_EQ(Of(index.PlanetsIn(9)), std::vector<std::int16_t>{2});
  EXPECT_TRUE(index.UsersFlying(1).empty());
  EXPECT_EQ(Of(index.UsersFlying(2)), std::vector<std::int16_t>{3});
}

// A list keeps its records ascending when one of them leaves and comes back
// after the build, beside lists that never moved.
TEST(RecordIndex, AMovedListKeepsItsOrder) {
  fixture::Universe u = fixture::MakeUniverse({.sectors = 10, .ships = 4});
  for (int t : {1, 2, 3}) u.ships[t].Set(Ship::sector, std::int16_t{4});
  u.ships[4].Set(Ship::sector, std::int16_t{6});
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  engine::RecordIndex index(h.files);
  EXPECT_EQ(Of(index.ShipsIn(4)), (std::vector<std::int16_t>{1, 2, 3}));
  Ship ship = u.ships[2];
  ship.Set(Ship::sector, std::int16_t{6});
  h.files.WriteShip(2, ship);
  EXPECT_EQ(Of(index.ShipsIn(4)), (std::vector<std::int16_t>{1, 3}));
  EXPECT_EQ(Of(index.ShipsIn(6)), (std::vector<std::int16_t>{2, 4}));
  ship.Set(Ship::sector, std::int16_t{4});
  h.files.WriteShip(2, ship);
  EXPECT_EQ(Of(index.ShipsIn(4)), (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_EQ(Of(index.ShipsIn(6)), std::vector<std::int16_t>{4});
  EXPECT_TRUE(index.ShipsIn(5).empty());
  EXPECT_TRUE(index.ShipsIn(11).empty());  // beyond the sectors
}

}  // namespace
