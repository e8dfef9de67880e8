// The night's figures from the censuses before and after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "empire/empire_texts.h"
#include "engine/night_history.h"
#include "run_fixture.h"

namespace engine {
namespace {

TEST(NightFigures, WhatChangedBetweenTheCensuses) {
  NightCensus before, after;
  // Ships 1-4: 2 destroyed, 4 new tonight (a commander's new ship).
  before.shipInUse = {false, true, true, true, false};
  after.shipInUse = {false, true, false, true, true};
  // Planets 1-5: 1 claimed by the empire, 2 destroyed, 3 the empire's
  // already, 4 founded tonight, 5 the empire's and destroyed.
  before.planetInUse = {false, true, true, true, false, true};
  before.empirePlanet = {false, false, false, true, false, true};
  after.planetInUse = {false, true, false, true, true, false};
  after.empirePlanet = {false, true, false, true, true, false};
  // Ports 1-3: 3 destroyed; 1 was no port before.
  before.portActive = {false, false, true, true};
  after.portActive = {false, true, true, false};
  before.messages = 10;
  after.messages = 14;
  after.state.territory = 41;
  after.state.neutralZone = 33;
  after.state.planetsByCitadel = {1, 0, 2, 0, 0, 0, 0};
  after.state.commandersAlive = 4;

  const empire::NightFigures f = NightFiguresOf(before, after, 321, 12345, "2026-12-22");
  EXPECT_EQ(f.gameDay, 12345);
  EXPECT_EQ(f.date, "2026-12-22");
  EXPECT_EQ(f.territory, 41);
  EXPECT_EQ(f.neutralZone, 33);
  EXPECT_EQ(f.Planets(), 3);
  EXPECT_EQ(f.commandersAlive, 4);
  EXPECT_EQ(f.shipsDestroyed, 1);
  EXPECT_EQ(f.planetsClaimed, 1);
  EXPECT_EQ(f.planetsDestroyed, 2);
  EXPECT_EQ(f.portsDestroyed, 1);
  EXPECT_EQ(f.messagesSent, 4);
  EXPECT_EQ(f.turnsUsed, 321);

  // Records that the files lost count as gone; messages never go below 0.
  NightCensus shorter = after;
  shorter.shipInUse.resize(2);
  shorter.messages = 3;
  const empire::NightFigures g = NightFiguresOf(before, shorter, 0, 1, "2026-12-22");
  EXPECT_EQ(g.shipsDestroyed, 2);
  EXPECT_EQ(g.messagesSent, 0);
}

void ExpectSameCensus(const NightCensus& a, const NightCensus& b) {
  EXPECT_EQ(a.shipInUse, b.shipInUse);
  EXPECT_EQ(a.planetInUse, b.planetInUse);
  EXPECT_EQ(a.empirePlanet, b.empirePlanet);
  EXPECT_EQ(a.portActive, b.portActive);
  EXPECT_EQ(a.messages, b.messages);
  EXPECT_EQ(a.state.territory, b.state.territory);
  EXPECT_EQ(a.state.neutralZone, b.state.neutralZone);
  EXPECT_EQ(a.state.planetsByCitadel, b.state.planetsByCitadel);
  EXPECT_EQ(a.state.commandersAlive, b.state.commandersAlive);
  EXPECT_EQ(a.sectorKind, b.sectorKind);
  EXPECT_EQ(a.citadel, b.citadel);
  EXPECT_EQ(a.commanderAlive, b.commanderAlive);
  EXPECT_EQ(a.day, b.day);
}

using GF = gamedb::GameFiles;

// Record n read, one field set, written back.
template <class R, class F, class V>
void Rewrite(GF& files, void (GF::*read)(std::int32_t, R&), void (GF::*write)(std::int32_t, const R&), std::int32_t n,
             const F& field, V value) {
  R r;
  (files.*read)(n, r);
  r.Set(field, value);
  (files.*write)(n, r);
}

// The census after the night, taken from the records written since the one
// before it, is the census of every record: whatever the writes did to the
// counts (a sector annexed and one given up, a planet claimed, one upgraded
// and one destroyed, a ship and a port destroyed, a commander killed and a
// user made one, messages sent and one purged), and on another game day.
TEST(NightCensus, TakenAgainFromTheWrittenRecordsIsTheWholeCensus) {
  using gamedb::Planet;
  using gamedb::Sector;
  using gamedb::Ship;
  using gamedb::User;
  struct Case {
    const char* what;
    std::function<void(gamedb::GameFiles&)> night;
  };
  const std::vector<Case> cases = {
      {"nothing written", [](gamedb::GameFiles&) {}},
      {"sectors",
       [](gamedb::GameFiles& f) {
         Rewrite(f, &GF::ReadSector, &GF::WriteSector, 2, Sector::regionName, empire::kEmpireRegion);
         Rewrite(f, &GF::ReadSector, &GF::WriteSector, 3, Sector::regionName, std::string_view("Somewhere"));
         Rewrite(f, &GF::ReadSector, &GF::WriteSector, 4, Sector::regionName, empire::kNeutralZoneRegion);
         Rewrite(f, &GF::ReadSector, &GF::WriteSector, 4, Sector::regionName, empire::kNeutralZoneRegion);
       }},
      {"planets",
       [](gamedb::GameFiles& f) {
         Rewrite(f, &GF::ReadPlanet, &GF::WritePlanet, 1, Planet::owner, enginetest::kEmpireCode);
         Rewrite(f, &GF::ReadPlanet, &GF::WritePlanet, 2, Planet::citadelLevel, std::uint8_t{4});
         Rewrite(f, &GF::ReadPlanet, &GF::WritePlanet, 3, Planet::inUse, std::uint8_t{0});
       }},
      {"ships, ports and users",
       [](gamedb::GameFiles& f) {
         Rewrite(f, &GF::ReadShip, &GF::WriteShip, 2, Ship::inUse, std::uint8_t{0});
         Rewrite(f, &GF::ReadPort, &GF::WritePort, 1, gamedb::Port::portActive, std::uint8_t{0});
         const auto later = static_cast<std::int16_t>(f.config().Get(gamedb::GameConfig::currentDay) + 2);
         Rewrite(f, &GF::ReadUser, &GF::WriteUser, 1, User::lastOn, later);
         for (const int v : {3, 4}) {
           Rewrite(f, &GF::ReadUser, &GF::WriteUser, v, User::secondName, std::string_view("KALDORN"));
           Rewrite(f, &GF::ReadUser, &GF::WriteUser, v, User::inUse, std::uint8_t{1});
         }
       }},
      {"messages",
       [](gamedb::GameFiles& f) {
         gamedb::Message m;
         m.Set(gamedb::Message::to, std::int16_t{2});
         for (int k = 0; k < 5; ++k) f.StoreMessage(m);
         gamedb::Message none;
         f.WriteAlien(2, none);
       }},
      {"another day",
       [](gamedb::GameFiles& f) {
         f.config().Set(gamedb::GameConfig::currentDay,
                        static_cast<std::int16_t>(f.config().Get(gamedb::GameConfig::currentDay) + 3));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enginetest::RunHarness r;
    fixture::Universe u = fixture::MakeUniverse({.sectors = 6, .users = 4, .ships = 3, .ports = 2, .planets = 4});
    u.sectors[1].Set(Sector::regionName, empire::kEmpireRegion);
    u.sectors[3].Set(Sector::regionName, empire::kEmpireRegion);
    u.sectors[5].Set(Sector::regionName, empire::kNeutralZoneRegion);
    for (int p = 1; p <= 4; ++p) {
      u.planets[static_cast<std::size_t>(p)].Set(Planet::inUse, std::uint8_t{1});
      u.planets[static_cast<std::size_t>(p)].Set(Planet::sector, static_cast<std::int16_t>(p));
      u.planets[static_cast<std::size_t>(p)].Set(Planet::citadelLevel, static_cast<std::uint8_t>(p));
    }
    u.planets[2].Set(Planet::owner, enginetest::kEmpireCode);
    u.planets[3].Set(Planet::owner, enginetest::kEmpireCode);
    for (int t = 1; t <= 3; ++t) u.ships[static_cast<std::size_t>(t)].Set(Ship::inUse, std::uint8_t{1});
    for (int k = 1; k <= 2; ++k) u.ports[static_cast<std::size_t>(k)].Set(gamedb::Port::portActive, std::uint8_t{1});
    for (int v = 1; v <= 2; ++v) {
      u.users[static_cast<std::size_t>(v)].Set(User::secondName, "KALDORN");
      u.users[static_cast<std::size_t>(v)].Set(User::inUse, std::uint8_t{1});
    }
    u.users[2].Set(User::lastOn, static_cast<std::int16_t>(u.config.Get(gamedb::GameConfig::currentDay) + 1));
    r.Start(u);
    engine::Run& run = *r.run;
    const NightCensus before = TakeNightCensus(run);
    run.files.TrackWrites(true);
    c.night(run.files);
    const NightCensus again = TakeNightCensusAgain(run, before);
    ExpectSameCensus(again, TakeNightCensus(run));
    run.files.TrackWrites(false);
    // Without the writes tracked, the census is taken whole.
    ExpectSameCensus(TakeNightCensusAgain(run, before), TakeNightCensus(run));
  }
}

}  // namespace
}  // namespace engine
