// The history file's lines: written and read back, a header that names the
// columns, and lines that do not read named and left out.
#include <gtest/gtest.h>

#include "empire/night_history.h"

namespace empire {
namespace {

// Only the day, the date's last digit and the territory vary: day 7 gives 2026-12-27 and 47. Use
// days from 0 up, since a negative remainder would put a second minus sign into the date.
NightFigures Night(int day) {
  NightFigures n;
  n.gameDay = day;
  n.date = "2026-12-2" + std::to_string(day % 10);
  n.territory = 40 + day;
  n.neutralZone = 30;
  n.planetsByCitadel = {1, 2, 3, 0, 0, 1, 2};
  n.commandersAlive = 5;
  n.shipsDestroyed = 3;
  n.planetsClaimed = 1;
  n.planetsDestroyed = 2;
  n.portsDestroyed = 4;
  n.messagesSent = 17;
  n.turnsUsed = 1234567;
  return n;
}

TEST(NightHistory, LinesReadBackAsWritten) {
  // The second argument is the size the file already has: 0 brings the header first, and any other
  // size, such as 99, gives the line alone.
  const std::string text = HistoryAppendText(Night(7), 0) + HistoryAppendText(Night(8), 99);
  EXPECT_EQ(text,
            "game_day,date,territory,neutral_zone,planets_c0,planets_c1,planets_c2,planets_c3,planets_c4,planets_c5,"
            "planets_c6,commanders_alive,ships_destroyed,planets_claimed,planets_destroyed,ports_destroyed,"
            "messages_sent,turns_used\r\n"
            "7,2026-12-27,47,30,1,2,3,0,0,1,2,5,3,1,2,4,17,1234567\r\n"
            "8,2026-12-28,48,30,1,2,3,0,0,1,2,5,3,1,2,4,17,1234567\r\n");
  const History h = ParseHistory(text);
  EXPECT_TRUE(h.problems.empty());
  ASSERT_EQ(h.nights.size(), 2u);
  EXPECT_EQ(h.nights[0], Night(7));
  EXPECT_EQ(h.nights[1], Night(8));
  // The seven citadel counts add up: 1 + 2 + 3 + 0 + 0 + 1 + 2 = 9.
  EXPECT_EQ(h.nights[1].Planets(), 9);
}

TEST(NightHistory, GameDaysReadBackAcrossTheCountersWrap) {
  // File order is time order: the night after day 32767 is day -32768.
  std::string text;
  std::vector<NightFigures> nights;
  for (int day : {32766, 32767, -32768, -32767}) {
    // The day is set afterwards because Night(-32768) would build a malformed date.
    NightFigures n = Night(7);
    n.gameDay = day;
    // The size is taken before the text is appended, so only the first round passes 0 and the
    // header appears once.
    text += HistoryAppendText(n, text.size());
    nights.push_back(n);
  }
  EXPECT_NE(text.find("\r\n-32768,2026-12-27,"), std::string::npos) << text;
  const History h = ParseHistory(text);
  // front() is evaluated only when the check fails, and then the list has an entry.
  EXPECT_TRUE(h.problems.empty()) << h.problems.front();
  EXPECT_EQ(h.nights, nights);
}

TEST(NightHistory, TheHeaderNamesTheColumns) {
  // Reordered, with a column a later version added; LF line ends.
  const History h = ParseHistory(
      "date,game_day,territory,neutral_zone,planets_c0,planets_c1,planets_c2,planets_c3,planets_c4,planets_c5,"
      "planets_c6,commanders_alive,ships_destroyed,planets_claimed,planets_destroyed,ports_destroyed,"
      "messages_sent,turns_used,credits\n"
      "2026-12-27,7,47,30,1,2,3,0,0,1,2,5,3,1,2,4,17,1234567,99\n");
  // The extra credits column is passed over without a problem.
  EXPECT_TRUE(h.problems.empty());
  ASSERT_EQ(h.nights.size(), 1u);
  EXPECT_EQ(h.nights[0], Night(7));
  // Only the first missing column is named, and the data line below adds no problem of its own.
  EXPECT_EQ(ParseHistory("game_day,date\r\n1,2026-01-01\r\n").problems,
            std::vector<std::string>{"line 1: the header has no column territory"});
}

TEST(NightHistory, LinesThatDoNotReadAreNamedAndLeftOut) {
  // The line starts "7,2026-12-27,47,", so substr(1) keeps everything after the day, substr(12)
  // everything after the date and substr(15) everything after the territory. Each case thus spoils
  // one field and keeps all 18.
  const std::string good = HistoryLine(Night(7));
  struct Case {
    std::string line;
    std::string problem;
  } cases[] = {
      {"7,2026-12-27,47", "line 2: 3 fields where the header has 18"},
      {"x" + good.substr(1), "line 2: game_day is not a game day from -32768 to 32767: 'x'"},
      {"32768" + good.substr(1), "line 2: game_day is not a game day from -32768 to 32767: '32768'"},
      {"7,27.12.2026" + good.substr(12), "line 2: date is not YYYY-MM-DD: '27.12.2026'"},
      {"7,2026-12-27,-1" + good.substr(15), "line 2: territory is not a whole number from 0 up: '-1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const History h = ParseHistory(HistoryHeader() + c.line + "\r\n" + good + "\r\n");
    EXPECT_EQ(h.problems, std::vector<std::string>{c.problem});
    ASSERT_EQ(h.nights.size(), 1u) << "the good line still reads";
    EXPECT_EQ(h.nights[0], Night(7));
  }
  EXPECT_TRUE(ParseHistory("").nights.empty());
}

}  // namespace
}  // namespace empire
