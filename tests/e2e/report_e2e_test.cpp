// The history of the nights and the report page, on a universe that lived
// a week: the engine's history file, twverse history, twverse report, and
// the page in a real browser (headless Chromium), with player, ship and
// planet names that are HTML and script injections.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gamedb/records.h"
#include "support/e2e.h"

namespace {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Ship;
using gamedb::User;

// The tests derive their expected sizes from this: eight lines in the history file with its
// heading, and nine in the table that twverse prints.
constexpr int kNights = 7;
// Each fits its field; each would run script or load a picture if a page
// took it for markup.
const std::string kUserInjection = "<script>document.title='PWNED'</script>";
const std::string kShipInjection = "<script>alert(1)</script>";
// The leading quote and bracket would end an attribute's value and its tag, so this name also
// tries places where a page puts a name inside an attribute.
const std::string kPlanetInjection = "\"><img src=x onerror=document.title='P'>";

// Records are written back to back at R::kSize bytes each, with nothing before them, so a record
// keeps its number as long as the vector keeps its order. The whole file is replaced, so the
// vector must hold every record, record 0 included.
template <class R>
void WriteRecords(const std::string& path, const std::vector<R>& records) {
  std::string bytes;
  for (const R& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), R::kSize);
  e2e::WriteFile(path, bytes);
}

// Night 0 falls on 2026-12-10 and night 6 on 2026-12-16. The first ten characters are the date,
// which the tests cut out to compare.
std::string ClockOf(int night) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-%02d 23:30:00.00", 10 + night);
  return text;
}

// One universe for the whole suite: made, its players renamed, the empire
// installed, then a week of nights.
class Week : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A static pointer, because the directory is shared by all tests of the suite and has to go in
    // TearDownTestSuite rather than at program exit. Tests may add files of their own to it but
    // must leave the game as it is.
    dir_ = new e2e::TempDir;
    const std::string d = dir_->path();
    e2e::MakeUniverse(d, 1000, 5, {"--users", "40", "--ships", "80", "--planets", "120"});
    e2e::WriteSettings(d, {{"TurnsPerDay", "400"}});
    e2e::WriteFile(*dir_ / "MAXHOPS.DAT", " 45\r\n");
    // The names are changed before kaldinst runs, so they go to the universe's own records and not
    // to those the installer adds. Record 0 and unused records are passed over.
    auto users = e2e::Records<User>(d + "/tw/TWUSER.DAT");
    for (std::size_t u = 1; u < users.size(); ++u)
      if (users[u].Get(User::inUse) == 1) users[u].Set(User::name, kUserInjection);
    WriteRecords(d + "/tw/TWUSER.DAT", users);
    auto ships = e2e::Records<Ship>(d + "/tw/TWSHIP.DAT");
    for (std::size_t s = 1; s < ships.size(); ++s)
      if (ships[s].Get(Ship::inUse) == 1) ships[s].Set(Ship::name, kShipInjection);
    WriteRecords(d + "/tw/TWSHIP.DAT", ships);
    auto planets = e2e::Records<Planet>(d + "/tw/TWPLAN.DAT");
    for (std::size_t p = 1; p < planets.size(); ++p)
      if (planets[p].Get(Planet::inUse) == 1) planets[p].Set(Planet::name, kPlanetInjection);
    WriteRecords(d + "/tw/TWPLAN.DAT", planets);

    const e2e::Result install = e2e::Run(d, "kaldinst", {}, "", {{"KALDORNS_SEED", "4"}});
    ASSERT_EQ(install.code, 0) << install.out << install.err;
    // The days the tests expect are counted from here: night n is played on firstDay_ + n.
    firstDay_ = e2e::Records<GameConfig>(d + "/tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
    // From the second night on, the game day is moved first, since the engine plays a day once
    // unless told otherwise. The turns are then reset for the new day.
    for (int n = 0; n < kNights; ++n) {
      if (n > 0) {
        const e2e::Result set =
            e2e::Run(d, "twverse", {"set", d + "/tw", "config", "0", "currentDay=" + std::to_string(firstDay_ + n)});
        ASSERT_EQ(set.code, 0) << set.err;
        ASSERT_EQ(e2e::Run(d, "kaldrset", {}).code, 0);
      }
      // Each night has its own seed, 40 to 46, and its own date, so the lines of the history can
      // be told apart.
      const e2e::Result night =
          e2e::Run(d, "kaldorns", {}, "", {{"KALDORNS_SEED", std::to_string(40 + n)}, {"KALDORNS_CLOCK", ClockOf(n)}});
      ASSERT_EQ(night.code, 0) << night.out << night.err;
    }
    // A player's ship and planet in the neutral zone, so the page lists them.
    const std::string state = e2e::ReadFile(d + "/KALDORNS.DAT");
    // The search starts at sector 1, which leaves 0 free to mean that none was found; the first
    // match ends the loop.
    auto sectors = e2e::Records<gamedb::Sector>(d + "/tw/TWSECT.DAT");
    int neutral = 0;
    for (std::size_t s = 1; s < sectors.size() && !neutral; ++s)
      if (sectors[s].Get(gamedb::Sector::regionName) == "Kaldorn Neutral Zone") neutral = static_cast<int>(s);
    ASSERT_GT(neutral, 0);
    // Read afresh, because a week of nights has passed since the names were set. Writing the
    // earlier vectors back would undo what those nights did to the planets and ships.
    planets = e2e::Records<Planet>(d + "/tw/TWPLAN.DAT");
    for (std::size_t p = 1; p < planets.size(); ++p)
      if (planets[p].Get(Planet::inUse) == 1 && planets[p].Get(Planet::name) == kPlanetInjection) {
        planets[p].Set(Planet::sector, static_cast<std::int16_t>(neutral));
        break;
      }
    WriteRecords(d + "/tw/TWPLAN.DAT", planets);
    // The users are read just to find a ship that belongs to a renamed player; of the two files,
    // the ships' alone is written back.
    users = e2e::Records<User>(d + "/tw/TWUSER.DAT");
    ships = e2e::Records<Ship>(d + "/tw/TWSHIP.DAT");
    for (std::size_t u = 1; u < users.size(); ++u) {
      // A player may have no ship, so the number is tested for being above 0, within the file and
      // in use before it serves as an index.
      const int s = users[u].Get(User::shipNumber);
      if (users[u].Get(User::name) == kUserInjection && s > 0 && static_cast<std::size_t>(s) < ships.size() &&
          ships[static_cast<std::size_t>(s)].Get(Ship::inUse) == 1) {
        ships[static_cast<std::size_t>(s)].Set(Ship::sector, static_cast<std::int16_t>(neutral));
        break;
      }
    }
    WriteRecords(d + "/tw/TWSHIP.DAT", ships);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Dir() { return dir_->path(); }

  static e2e::TempDir* dir_;
  static int firstDay_;
};

e2e::TempDir* Week::dir_ = nullptr;
int Week::firstDay_ = 0;

// The line feed is dropped and the carriage return kept: "a\r\nb\r\n" gives "a\r" and "b\r". A
// final line feed adds no empty line, and a last line without one still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST_F(Week, EveryNightAddsOneLineOfFigures) {
  const std::string history = e2e::ReadFile(*dir_ / "KALDHIST.CSV");
  const std::vector<std::string> lines = Lines(history);
  ASSERT_EQ(lines.size(), 1u + kNights) << history;
  // rfind with position 0 can match at the start alone, so a result of 0 means that the line
  // begins with this text.
  EXPECT_EQ(lines[0].rfind("game_day,date,territory,neutral_zone,planets_c0,", 0), 0u);
  for (const std::string& line : lines) EXPECT_EQ(line.back(), '\r') << "a DOS text line";
  std::int64_t turns = 0;
  for (int n = 0; n < kNights; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n + 1)];
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind(std::to_string(firstDay_ + n) + "," + ClockOf(n).substr(0, 10) + ",", 0), 0u);
    // The last column is the number of turns, and stoll stops at the carriage return behind it.
    // The sum over the week is what gets tested, so a single night without moves is allowed.
    turns += std::stoll(line.substr(line.rfind(',') + 1));
  }
  EXPECT_GT(turns, 0) << "the commanders moved";

  // twverse history: the same nights as CSV, and as a table.
  const e2e::Result csv = e2e::Run(Dir(), "twverse", {"history", "--csv"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  // The file has CR LF line ends and the program prints LF alone; apart from that the two must be
  // equal.
  std::string lf = history;
  std::erase(lf, '\r');
  EXPECT_EQ(csv.out, lf);
  const e2e::Result table = e2e::Run(Dir(), "twverse", {"history"});
  ASSERT_EQ(table.code, 0) << table.err;
  EXPECT_EQ(Lines(table.out).size(), 2u + kNights) << table.out;
  EXPECT_NE(table.out.find(std::to_string(firstDay_ + kNights - 1) + "  " + ClockOf(kNights - 1).substr(0, 10)),
            std::string::npos)
      << table.out;

  // The uninstaller takes the empire out and leaves the sysop's record.
  e2e::TempDir copy;
  // The uninstaller works on a copy, because the other tests still need the empire in the shared
  // directory.
  e2e::CopyDir(Dir(), copy.path());
  e2e::CopyDir(Dir() + "/tw", copy / "tw");
  const e2e::Result un = e2e::Run(copy.path(), "kaldunin", {});
  ASSERT_EQ(un.code, 0) << un.out << un.err;
  EXPECT_FALSE(e2e::FileExists(copy / "KALDORNS.DAT"));
  EXPECT_EQ(e2e::ReadFile(copy / "KALDHIST.CSV"), history);
}

TEST_F(Week, HistoryWithoutTheFileSaysWhereItComesFrom) {
  e2e::TempDir empty;
  const e2e::Result r = e2e::Run(empty.path(), "twverse", {"history"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("KALDHIST.CSV not found: the daily engine adds a line to it every night"), std::string::npos)
      << r.err;
}

// The page as written: one file, nothing fetched, every player's text
// escaped.
TEST_F(Week, ThePageStandsAloneAndEscapesThePlayersTexts) {
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", Dir() + "/page.html"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = e2e::ReadFile(*dir_ / "page.html");
  // The raw text is searched. Escaped names do not match: they begin with &lt; and their " src=x"
  // has no quote after the equals sign.
  for (const char* outside : {"<script", "<img", "<link", " src=\"", " href=\"", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  for (const char* escaped :
       {"&lt;script&gt;document.title=&#39;PWNED&#39;&lt;/script&gt;",
        "&quot;&gt;&lt;img src=x onerror=document.title=&#39;P&#39;&gt;", "&lt;script&gt;alert(1)&lt;/script&gt;"})
    EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
}

TEST_F(Week, ThePageFollowsTheLocale) {
  const std::string out = Dir() + "/page-de.html";
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", out}, "", {{"LC_ALL", "de_DE.UTF-8"}});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = e2e::ReadFile(out);
  EXPECT_NE(page.find("<html lang=\"de-DE\">"), std::string::npos);
  // Grouped with points, dated day first.
  EXPECT_NE(page.find("1.000.000"), std::string::npos);
  // Characters 8 and 9 of the clock text are the day: the last night's "2026-12-16" is expected as
  // 16.12.2026 here and as 12/16/2026 in the American page below.
  EXPECT_NE(page.find(">" + ClockOf(kNights - 1).substr(8, 2) + ".12.2026<"), std::string::npos);
  // This run writes over the German page, which has been read by now. Here the locale comes from
  // the option instead of the environment.
  const e2e::Result us = e2e::Run(Dir(), "twverse", {"report", "--html", out, "--locale", "en_US.UTF-8"});
  ASSERT_EQ(us.code, 0) << us.err;
  EXPECT_NE(e2e::ReadFile(out).find(">12/" + ClockOf(kNights - 1).substr(8, 2) + "/2026<"), std::string::npos);
}

// --- the page in a browser ---------------------------------------------------

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // An empty entry, as between the colons of "/usr/bin::/bin", is skipped by the test end > start.
  // The first directory with an executable of that name wins, and an empty string means there was
  // none.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs headless Chromium on the page with extra arguments, in a fresh
// profile; its standard output.
std::string Chromium(const std::string& browser, const std::string& page, const std::vector<std::string>& extra) {
  // Also the browser's working directory. It has to outlive the run and is dropped on return, so
  // no state passes from one call to the next.
  e2e::TempDir profile;
  std::vector<std::string> args{"--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--hide-scrollbars",
                                "--user-data-dir=" + profile.path()};
  if (::geteuid() == 0) args.push_back("--no-sandbox");  // Chromium refuses root otherwise
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("file://" + page);
  const e2e::Result r = e2e::Run(profile.path(), browser, args);
  EXPECT_EQ(r.code, 0) << r.err.substr(0, 2000);
  return r.out;
}

// The search goes on one character after each match, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Week, ChromiumShowsTheMapTheChartsAndTheTablesAndRunsNoScript) {
  const std::string browser = FindOnPath("chromium");
  if (browser.empty()) GTEST_SKIP() << "chromium is not on PATH (make deps installs it): the page was not opened";
  const std::string page = Dir() + "/browser.html";
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", page});
  ASSERT_EQ(r.code, 0) << r.err;

  // This is the document after the browser has parsed it, so it shows elements that came into
  // being and any title a script had set, which the text of the file cannot.
  const std::string dom = Chromium(browser, page, {"--dump-dom"});
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom.substr(0, 500);
  // No injected script ran (it would have set the title) and no injected
  // element exists: the names are text.
  EXPECT_NE(dom.find("<title>The Kaldorn Star Empire"), std::string::npos);
  // The word is looked for together with the closing tag, because PWNED by itself also stands in
  // the players' names, as plain text.
  EXPECT_EQ(dom.find("PWNED</title>"), std::string::npos);
  EXPECT_EQ(Count(dom, "<script"), 0u);
  EXPECT_EQ(Count(dom, "<img"), 0u);
  // The browser writes text back with brackets escaped but quotes plain, so the names look
  // different here from those in the file, where a quote is &#39; or &quot;.
  EXPECT_GT(Count(dom, "&lt;script&gt;document.title='PWNED'&lt;/script&gt;"), 0u);
  EXPECT_GT(Count(dom, "\"&gt;&lt;img src=x onerror=document.title='P'&gt;"), 0u);
  // The map, the four charts and the tables.
  EXPECT_NE(dom.find("<svg id=\"empire-map\""), std::string::npos);
  // The space after the class name asks for a second class behind it. The lower bound shows that a
  // real map was drawn and not just its frame.
  EXPECT_GT(Count(dom, "class=\"sector "), 50u);
  EXPECT_GT(Count(dom, "class=\"warp "), 50u);
  EXPECT_NE(dom.find("<g id=\"legend\""), std::string::npos);
  for (const char* chart : {"chart-sectors", "chart-planets", "chart-battles", "chart-activity"}) {
    // The search for the series starts at the chart's own id, so that the values of a chart
    // further up cannot stand in for it.
    const std::size_t at = dom.find(std::string("id=\"") + chart + "\"");
    ASSERT_NE(at, std::string::npos) << chart;
    EXPECT_NE(dom.find("class=\"series\"", at), std::string::npos) << chart << " draws its values";
  }
  for (const char* table : {"planets", "commanders", "intruders", "history-table"})
    EXPECT_NE(dom.find(std::string("<table id=\"") + table + "\""), std::string::npos) << table;
  const std::size_t history = dom.find("<table id=\"history-table\"");
  // The rows are counted between this table's start and its end tag, so other tables add nothing:
  // one heading row and seven nights make eight.
  EXPECT_EQ(Count(dom.substr(history, dom.find("</table>", history) - history), "<tr>"), 1u + kNights);

  // Screenshots at a desktop's and a phone's width.
  for (const auto& [name, size] : {std::pair{"desktop", "1280,2400"}, std::pair{"phone", "390,2400"}}) {
    const std::string png = Dir() + "/" + name + ".png";
    Chromium(browser, page, {"--window-size=" + std::string(size), "--screenshot=" + png});
    const std::string bytes = e2e::ReadFile(png);
    // A fatal check, since the header bytes up to 19 are read below and must exist.
    ASSERT_GT(bytes.size(), 10000u) << name;
    // A PNG file starts with a byte that is not text, followed by these three letters.
    EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
    // The width the picture was taken at, from the PNG header.
    const auto width = (static_cast<unsigned char>(bytes[16]) << 24) | (static_cast<unsigned char>(bytes[17]) << 16) |
                       (static_cast<unsigned char>(bytes[18]) << 8) | static_cast<unsigned char>(bytes[19]);
    // The width is a big-endian number at bytes 16 to 19, behind the signature, the chunk length
    // and the chunk name. For the phone they are 0, 0, 1 and 134, and 256 + 134 = 390, the part of
    // "390,2400" before the comma. The casts to unsigned char matter: as a signed char, 134 would
    // count as -122.
    EXPECT_EQ(std::to_string(width), std::string(size).substr(0, std::string(size).find(','))) << name;
    // The pictures go with the suite's directory, so they are copied out if this variable names
    // another one; unset or empty, nothing is kept.
    if (const char* keep = std::getenv("KALDORNS_KEEP_SCREENSHOTS"); keep && *keep)
      e2e::WriteFile(std::string(keep) + "/" + name + ".png", bytes);
  }
}

}  // namespace
