// A season across the top of the game's 16-bit day counter, with the real
// programs: a universe made a few days below 32767 is played night after
// night (the game's new day, the turn reset, the empire's night) on into
// -32768 and beyond. Each night every commander plays exactly when his
// death delay allows, is out for the days it says, and the days written to
// KALDORNS.DAY, the history and the undo files run on across the wrap.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "gamedb/game_day.h"
#include "gamedb/records.h"
#include "support/e2e.h"

namespace {

using gamedb::GameConfig;
using gamedb::User;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool IsCommander(const User& u) {
  return u.Get(User::inUse) == 1 && u.Get(User::secondName).find("KALDORN") != std::string::npos;
}

std::int16_t Today(const e2e::TempDir& dir) {
  return e2e::Records<GameConfig>(dir / "tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
}

// "NAME is out of the game for D days": D, or -1 when the commander did not die.
int DeathDelayOf(const std::string& out, const std::string& name) {
  const std::string what = "Damage exceeded strength; " + name + " is out of the game for ";
  const std::size_t at = out.find(what);
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + what.size()));
}

TEST(Season, CommandersPlayAcrossTheDayCountersWrapAsTheirDeathDelaysAllow) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 200, 5, {"--users", "40", "--ships", "80", "--planets", "60", "--start-day", "32700"});
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "400"}, {"AllowPhotons", "Y"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  const auto set = [&](const std::string& file, int n, const std::string& assignment) {
    const e2e::Result r = e2e::Run(dir.path(), "twverse", {"set", dir / "tw", file, std::to_string(n), assignment});
    ASSERT_EQ(r.code, 0) << r.err;
  };
  set("config", 0, "currentDay=32764");
  set("config", 0, "deathDelay=3");
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "5"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;

  // One commander killed on day 32766 by a delay of 3 days: out until -32767.
  std::vector<User> users = e2e::Records<User>(dir / "tw/TWUSER.DAT");
  int killed = 0;
  for (std::size_t n = 1; n < users.size() && !killed; ++n)
    if (IsCommander(users[n])) killed = static_cast<int>(n);
  ASSERT_GT(killed, 0);
  set("user", killed, "lastOn=-32767");

  // The nights, one a game day: 32765 .. 32767, then -32768 .. -32766.
  int playedTurns = 0, sittingOut = 0, deaths = 0, acrossTheTop = 0;
  std::vector<int> days;
  for (int night = 0; night < 6; ++night) {
    const std::int16_t today = gamedb::DayAfter(32765, night);
    days.push_back(today);
    SCOPED_TRACE("game day " + std::to_string(today));
    // The game's maintenance moves the day on; 32768 is the day after 32767.
    set("config", 0, "currentDay=" + std::to_string(static_cast<std::uint16_t>(today)));
    ASSERT_EQ(Today(dir), today);
    const std::map<std::string, std::string> env{{"KALDORNS_SEED", std::to_string(40 + night)}};
    const e2e::Result reset = e2e::Run(dir.path(), "kaldrset", {}, "", env);
    ASSERT_EQ(reset.code, 0) << reset.out << reset.err;

    users = e2e::Records<User>(dir / "tw/TWUSER.DAT");
    const e2e::Result r = e2e::Run(dir.path(), "kaldorns", {}, "", env);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("Finished... "), std::string::npos) << r.out;
    const std::vector<User> after = e2e::Records<User>(dir / "tw/TWUSER.DAT");

    for (std::size_t n = 1; n < users.size(); ++n) {
      if (!IsCommander(users[n])) continue;
      const std::string name = Trimmed(users[n].Get(User::name));
      SCOPED_TRACE(name);
      const int ahead = gamedb::DaysFrom(today, users[n].Get(User::lastOn));
      if (ahead > 0) {
        ++sittingOut;
        EXPECT_NE(r.out.find(name + " cannot play for " + std::to_string(ahead) + " days..."), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find(name + " begins his rounds"), std::string::npos);
        EXPECT_EQ(after[n].Get(User::lastOn), users[n].Get(User::lastOn));
        continue;
      }
      ++playedTurns;
      EXPECT_NE(r.out.find(name + " begins his rounds"), std::string::npos) << r.out;
      const int delay = DeathDelayOf(r.out, name);
      deaths += delay >= 0;
      acrossTheTop += delay >= 0 && today > 0 && gamedb::DayAfter(today, delay) < 0;
      EXPECT_EQ(after[n].Get(User::lastOn), delay < 0 ? today : gamedb::DayAfter(today, delay));
    }
    // The commander killed before the season sits out every night up to his
    // day, -32767, and plays on it.
    if (night <= 4)
      EXPECT_EQ(gamedb::DaysFrom(today, users[static_cast<std::size_t>(killed)].Get(User::lastOn)) > 0,
                today != -32767);
    EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAY").substr(0, std::to_string(today).size() + 2),
              std::to_string(today) + "\r\n");
  }
  std::cout << "[ season   ] " << playedTurns << " turns played, " << sittingOut << " sat out, " << deaths
            << " deaths (" << acrossTheTop << " delays across the top)\n";
  EXPECT_GT(playedTurns, 10);
  EXPECT_GE(sittingOut, 4);
  EXPECT_GT(acrossTheTop, 0) << "a death delay ran across 32767";

  // The history keeps the nights in their order, days as the game counts them.
  const e2e::Result history = e2e::Run(dir.path(), "twverse", {"history", "--csv", "--dir", dir.path()});
  ASSERT_EQ(history.code, 0) << history.err;
  std::string expected;
  for (int day : days) expected += "\n" + std::to_string(day) + ",";
  std::string found;
  for (std::size_t at = history.out.find('\n'); at != std::string::npos; at = history.out.find('\n', at + 1)) {
    const std::size_t comma = history.out.find(',', at);
    if (comma != std::string::npos) found += history.out.substr(at, comma - at + 1);
  }
  EXPECT_EQ(found, expected) << history.out;
  // The undo files name the day of each run.
  const e2e::Result undo = e2e::Run(dir.path(), "kaldorns", {"--list-undo"});
  EXPECT_EQ(undo.code, 0);
  EXPECT_NE(undo.out.find("kaldorns  day -32768"), std::string::npos) << undo.out;
}

}  // namespace
