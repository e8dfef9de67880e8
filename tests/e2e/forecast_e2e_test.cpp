// twverse forecast: the nights it plays in memory are the nights the board's
// batch would play (twverse set currentDay=+1, kaldrset, kaldorns with the seed
// and the clock of each night), and it leaves every file as it was, also
// when it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gamedb/records.h"
#include "support/e2e.h"

namespace {

using gamedb::GameConfig;

// The last forecast night falls on the 25th, 20 + 5, and a check below names that date literally,
// so a change here must change it too.
constexpr int kNights = 5;
// The forecast gets this number as its seed, while real night k runs with kSeed + k: 901 for the
// first night and 905 for the fifth.
constexpr unsigned kSeed = 900;

// The clock of the forecast, and of the real night k days on.
std::string ClockOf(int k) {
  // The day of the month is 20 + k with no carry into January, so k must stay at 11 or below to
  // give a real date.
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-%02d 23:30:00.00", 20 + k);
  return text;
}

// The lines of a history table that are nights (they start with a day).
std::vector<std::string> Rows(const std::string& table) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    // A last line without a newline ends at the end of the text; start then passes table.size()
    // and the loop stops.
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(start, end - start);
    // A night has its day number starting in columns 1 to 4 and its date's year at column 7, as in
    // "  123  2026-12-21". The length test comes first because line[7] is read, and a line of
    // blanks gives npos, which fails the < 5 test before it can be used as an index.
    if (line.size() > 7 && line[0] == ' ' && line.find_first_not_of(' ') < 5 &&
        std::isdigit(static_cast<unsigned char>(line[line.find_first_not_of(' ')])) && line[7] == '2')
      rows.push_back(line);
    start = end + 1;
  }
  return rows;
}

// GoogleTest builds a new fixture for each test, so each one starts from its own freshly installed
// board with one night already played.
class Forecast : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 400, 8, {"--users", "30", "--ships", "60", "--planets", "80"});
    // Restocking on some weekdays only, so the clock's date matters.
    e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "300"}, {"DaysToRestock", "246"}});
    e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
    ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "2"}}).code, 0);
    // This night puts one row into the history before any forecast; the comparison below has to
    // drop it.
    const e2e::Result night =
        e2e::Run(dir.path(), "kaldorns", {}, "", {{"KALDORNS_SEED", "1"}, {"KALDORNS_CLOCK", ClockOf(0)}});
    ASSERT_EQ(night.code, 0) << night.out << night.err;
  }
  e2e::Result RunForecast(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"forecast", "--nights", std::to_string(kNights), "--seed", std::to_string(kSeed)};
    // Extra options go after the fixed ones, and the clock stays at night 0, the evening of the
    // night SetUp played.
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::Run(dir.path(), "twverse", args, "", {{"KALDORNS_CLOCK", ClockOf(0)}});
  }
  e2e::TempDir dir;
};

TEST_F(Forecast, PlaysTheNightsTheBatchWouldAndWritesNothing) {
  e2e::TempDir real;
  // The copy is taken before the forecast runs, so both sides start from the same files.
  e2e::CopyDir(dir.path(), real.path());
  e2e::CopyDir(dir / "tw", real / "tw");

  const auto before = e2e::Listing(dir.path());
  // The page is written into the other directory, since a new file in dir would show up as a
  // difference in the listing below.
  const e2e::Result forecast = RunForecast({"--html", real / "forecast.html"});
  ASSERT_EQ(forecast.code, 0) << forecast.out << forecast.err;
  EXPECT_EQ(e2e::Differences(before, e2e::Listing(dir.path())), "") << "the forecast changed a file";
  EXPECT_NE(forecast.out.find("It assumes that no player acts. Nothing was written."), std::string::npos)
      << forecast.out;

  const int today = e2e::Records<GameConfig>(real / "tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
  for (int k = 1; k <= kNights; ++k) {
    SCOPED_TRACE(k);
    const e2e::Result set = e2e::Run(real.path(), "twverse", {"set", real / "tw", "config", "0", "currentDay=+1"});
    ASSERT_EQ(set.code, 0) << set.err;
    // The relative +1 adds up over the loop, so the day is checked against the starting day plus
    // k.
    ASSERT_EQ(e2e::Records<GameConfig>(real / "tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay),
              static_cast<std::int16_t>(today + k));
    ASSERT_EQ(e2e::Run(real.path(), "kaldrset", {}).code, 0);
    const e2e::Result night = e2e::Run(real.path(), "kaldorns", {}, "",
                                       {{"KALDORNS_SEED", std::to_string(kSeed + k)}, {"KALDORNS_CLOCK", ClockOf(k)}});
    ASSERT_EQ(night.code, 0) << night.out << night.err;
  }
  const e2e::Result history = e2e::Run(real.path(), "twverse", {"history"});
  ASSERT_EQ(history.code, 0) << history.err;
  std::vector<std::string> played = Rows(history.out);
  ASSERT_EQ(Rows(forecast.out).size(), static_cast<std::size_t>(kNights)) << forecast.out;
  // One row from SetUp plus five played here makes six. The assertion also guards the erase below,
  // which must not run on an empty vector.
  ASSERT_EQ(played.size(), 1u + kNights) << history.out;
  played.erase(played.begin());
  EXPECT_EQ(Rows(forecast.out), played) << forecast.out << "\n" << history.out;
  EXPECT_NE(played.back().find(" 2026-12-25 "), std::string::npos) << played.back();
  // The charts of the nights to come.
  const std::string page = e2e::ReadFile(real / "forecast.html");
  for (const char* chart : {"chart-sectors", "chart-planets", "chart-turns"})
    EXPECT_NE(page.find(std::string("id=\"") + chart + "\""), std::string::npos) << chart;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Valid HTML5, as the report page is (tidy: 0 for no fault; 77 when tidy is
  // missing, which the report page's test says).
  const e2e::Result tidy = e2e::Run(
      real.path(), "/bin/sh",
      {"-c", "command -v tidy >/dev/null || exit 77; exec tidy -q -e --show-info no \"$0\"", real / "forecast.html"});
  EXPECT_TRUE(tidy.code == 0 || tidy.code == 77) << tidy.out << tidy.err;
  const std::size_t table = page.find("<table id=\"history-table\"");
  ASSERT_NE(table, std::string::npos);
  std::size_t rows = 0;
  // The search ends at the first closing tag after the table's start, so later tables do not
  // count. When no header is left, at is npos, the largest value, and the condition fails.
  for (std::size_t at = page.find("<th scope=\"row\"", table); at < page.find("</table>", table);
       at = page.find("<th scope=\"row\"", at + 1))
    ++rows;
  EXPECT_EQ(rows, static_cast<std::size_t>(kNights));
}

TEST_F(Forecast, RefusesWhatItCouldNotPlayWithoutWriting) {
  // A null remove or add means that step is skipped; each case here uses just one of them.
  struct Case {
    const char* what;
    const char* remove;  // a file taken away first
    const char* add;     // a file put there first
    const char* says;
  } cases[] = {
      {"a stopped run's journal", nullptr, "KALDORNS.JNL", "of a stopped run is waiting"},
      {"no lanes yet", "FEDSPACE.DAT", nullptr, "would have to be found first"},
      {"no stamp of the special ports", "0&9PORTS.DAT", nullptr, "would have to be found first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils its own copy, so a file removed for one is still there for the next.
    e2e::TempDir copy;
    e2e::CopyDir(dir.path(), copy.path());
    e2e::CopyDir(dir / "tw", copy / "tw");
    if (c.remove) e2e::RemoveFile(copy / c.remove);
    if (c.add) e2e::WriteFile(copy / c.add, "not a journal to play over\n");
    // Listed after the case's file is removed or planted, so that only what the program itself
    // does can differ.
    const auto before = e2e::Listing(copy.path());
    const e2e::Result r =
        e2e::Run(copy.path(), "twverse", {"forecast", "--nights", "2"}, "", {{"KALDORNS_CLOCK", ClockOf(0)}});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(e2e::Differences(before, e2e::Listing(copy.path())), "");
  }
  // 367 is one past the upper limit; a bad option exits with 64, unlike the 1 of the refusals
  // above.
  const e2e::Result usage = e2e::Run(dir.path(), "twverse", {"forecast", "--nights", "367"});
  EXPECT_EQ(usage.code, 64);
  EXPECT_NE(usage.err.find("option '--nights' wants a whole number from 1 to 366, not '367'"), std::string::npos)
      << usage.err;
}

}  // namespace
