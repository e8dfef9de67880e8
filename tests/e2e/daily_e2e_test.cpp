// Several days of the empire on a twverse universe: kaldinst plants it
// among human players, planets, ships, fighters and mines; then each day
// the game day moves on, kaldrset refills the commanders' turns and kaldorns
// runs. After every day: exit 0, every commander's ship where he is, no
// negative turns, a last-on day of today or inside the death delay, no
// record beyond its file, every user and ship in sector 0 or inside the
// universe, and messages and journal entries well formed. One universe has a
// home sector whose only warp is -1, which names no sector.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "console/text.h"
#include "gamedb/records.h"
#include "support/e2e.h"

namespace {

using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Message;
using gamedb::Ship;
using gamedb::User;

using e2e::Records;

struct Expect {
  const char* file;
  std::size_t recordSize;
  int count;  // records after record 0; -1: any
};

bool WellFormedText(const std::string& text) { return text.size() <= 160; }

void CheckDay(const std::string& dir, int day, const std::string& out) {
  SCOPED_TRACE("day " + std::to_string(day));
  const auto config = Records<GameConfig>(dir + "/tw/TWCFIG.DAT").at(0);
  const int today = config.Get(GameConfig::currentDay);
  ASSERT_EQ(today, day);
  const int delay = config.Get(GameConfig::deathDelay);

  // No record beyond its file: the fixed files keep their counts.
  const Expect files[] = {
      {"TWSECT.DAT", gamedb::Sector::kSize, config.Get(GameConfig::sectorCount)},
      {"TWPORT.DAT", gamedb::Port::kSize, config.Get(GameConfig::portCount)},
      {"TWPLAN.DAT", gamedb::Planet::kSize, config.Get(GameConfig::planetCount)},
      {"TWSHIP.DAT", Ship::kSize, config.Get(GameConfig::shipCount)},
      {"TWUSER.DAT", User::kSize, config.Get(GameConfig::userCount)},
      {"TWSMF.DAT", Message::kSize, -1},
      {"TWOPENG.DAT", JournalEntry::kSize, -1},
  };
  for (const Expect& f : files) {
    const std::size_t size = e2e::ReadFile(dir + "/tw/" + f.file).size();
    EXPECT_EQ(size % f.recordSize, 0u) << f.file;
    if (f.count >= 0) {
      EXPECT_EQ(size, static_cast<std::size_t>(f.count + 1) * f.recordSize) << f.file;
    }
  }

  const auto users = Records<User>(dir + "/tw/TWUSER.DAT");
  const auto ships = Records<Ship>(dir + "/tw/TWSHIP.DAT");
  const int sectors = config.Get(GameConfig::sectorCount);
  const auto placed = [&](int sector) { return sector >= 0 && sector <= sectors; };
  for (std::size_t u = 1; u < users.size(); ++u) EXPECT_TRUE(placed(users[u].Get(User::sector))) << "user " << u;
  for (std::size_t s = 1; s < ships.size(); ++s) EXPECT_TRUE(placed(ships[s].Get(Ship::sector))) << "ship " << s;
  int commanders = 0;
  for (std::size_t u = 1; u < users.size(); ++u) {
    const User& user = users[u];
    if (user.Get(User::secondName).find("KALDORN") == std::string::npos) continue;
    ++commanders;
    SCOPED_TRACE(user.Get(User::name));
    EXPECT_GE(user.Get(User::turns), 0);
    const int lastOn = user.Get(User::lastOn);
    EXPECT_TRUE(lastOn == today || (lastOn > today && lastOn <= today + delay)) << lastOn;
    const int ship = user.Get(User::shipNumber);
    ASSERT_GE(ship, 0);
    ASSERT_LT(ship, static_cast<int>(ships.size()));
    if (ship > 0) {
      EXPECT_EQ(ships[static_cast<std::size_t>(ship)].Get(Ship::sector), user.Get(User::sector));
      EXPECT_EQ(ships[static_cast<std::size_t>(ship)].Get(Ship::inUse), 1);
    } else {
      EXPECT_GT(lastOn, today) << "only a destroyed commander is without a ship";
    }
  }
  EXPECT_EQ(commanders, 6);

  for (const Message& m : Records<Message>(dir + "/tw/TWSMF.DAT")) {
    if (m.Get(Message::to) == 0) continue;
    EXPECT_TRUE(WellFormedText(m.Get(Message::text)));
    EXPECT_EQ(m.Get(Message::timeText).size(), 11u);
    EXPECT_EQ(m.Get(Message::dateText).size(), 8u);
  }
  for (const JournalEntry& j : Records<JournalEntry>(dir + "/tw/TWOPENG.DAT")) {
    EXPECT_TRUE(WellFormedText(j.Get(JournalEntry::text)));
    EXPECT_FALSE(j.Get(JournalEntry::text).empty());
    EXPECT_EQ(j.Get(JournalEntry::timeText).size(), 11u);
    EXPECT_EQ(j.Get(JournalEntry::dateText).size(), 8u);
  }
  EXPECT_NE(out.find("\xC2\xBB Finished... "), std::string::npos) << out;
}

struct Universe {
  int sectors, seed;
  const char* turns;
  bool homeWarpNamesNoSector = false;
};

class DailyE2E : public ::testing::TestWithParam<Universe> {};

TEST_P(DailyE2E, SeveralDaysKeepTheRecordsSound) {
  const Universe p = GetParam();
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), p.sectors, p.seed, {"--users", "80", "--ships", "160", "--planets", "200"});
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", p.turns}, {"EmpirePassword", "SECRET"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  if (p.homeWarpNamesNoSector) {
    const std::string state = e2e::ReadFile(dir / "KALDORNS.DAT");
    const std::string home = console::TrimLeft(state.substr(0, state.find('\r')));
    const e2e::Result set = e2e::Run(dir.path(), "twverse", {"set", dir / "tw", "sector", home, "warps=-1,0,0,0,0,0"});
    ASSERT_EQ(set.code, 0) << set.out << set.err;
  }

  const int first = Records<GameConfig>(dir / "tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
  int warps = 0, fights = 0;
  for (int d = 0; d < 4; ++d) {
    const int day = first + d;
    if (d > 0) {
      const e2e::Result set =
          e2e::Run(dir.path(), "twverse", {"set", dir / "tw", "TWCFIG.DAT", "0", "currentDay=" + std::to_string(day)});
      ASSERT_EQ(set.code, 0) << set.out << set.err;
      const e2e::Result reset = e2e::Run(dir.path(), "kaldrset", {});
      ASSERT_EQ(reset.code, 0) << reset.out << reset.err;
    }
    const e2e::Result run = e2e::Run(dir.path(), "kaldorns", {}, "", {{"KALDORNS_SEED", std::to_string(100 + d)}});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    CheckDay(dir.path(), day, run.out);
    for (std::size_t at = run.out.find(" warps to sector "); at != std::string::npos;
         at = run.out.find(" warps to sector ", at + 1))
      ++warps;
    for (std::size_t at = run.out.find(" attacks "); at != std::string::npos; at = run.out.find(" attacks ", at + 1))
      ++fights;
  }
  // The days were not empty: the commanders moved and fought.
  EXPECT_GT(warps, 20);
  EXPECT_GT(fights, 0);
}

INSTANTIATE_TEST_SUITE_P(Universes, DailyE2E,
                         ::testing::Values(Universe{400, 7, "300"}, Universe{1000, 11, "1000"}, Universe{200, 5, "400"},
                                           Universe{200, 5, "400", true}));

}  // namespace
