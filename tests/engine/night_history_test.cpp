// The night's figures from the censuses before and after it.
#include <gtest/gtest.h>

#include "engine/night_history.h"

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

}  // namespace
}  // namespace engine
