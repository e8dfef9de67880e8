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
#include <set>
#include <sstream>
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
    dir_ = new e2e::TempDir;
    const std::string d = dir_->path();
    e2e::MakeUniverse(d, 1000, 5, {"--users", "40", "--ships", "80", "--planets", "120"});
    e2e::WriteSettings(d, {{"TurnsPerDay", "400"}});
    e2e::WriteFile(*dir_ / "MAXHOPS.DAT", " 45\r\n");
    auto users = e2e::Records<User>(d + "/tw/TWUSER.DAT");
    // Every other player: the rest keep their names, for the players' section.
    for (std::size_t u = 1; u < users.size(); u += 2)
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
    firstDay_ = e2e::Records<GameConfig>(d + "/tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
    for (int n = 0; n < kNights; ++n) {
      if (n > 0) {
        const e2e::Result set =
            e2e::Run(d, "twverse", {"set", d + "/tw", "config", "0", "currentDay=" + std::to_string(firstDay_ + n)});
        ASSERT_EQ(set.code, 0) << set.err;
        ASSERT_EQ(e2e::Run(d, "kaldrset", {}).code, 0);
      }
      const e2e::Result night =
          e2e::Run(d, "kaldorns", {}, "", {{"KALDORNS_SEED", std::to_string(40 + n)}, {"KALDORNS_CLOCK", ClockOf(n)}});
      ASSERT_EQ(night.code, 0) << night.out << night.err;
    }
    // A player's ship and planet in the neutral zone, so the page lists them.
    const std::string state = e2e::ReadFile(d + "/KALDORNS.DAT");
    auto sectors = e2e::Records<gamedb::Sector>(d + "/tw/TWSECT.DAT");
    int neutral = 0;
    for (std::size_t s = 1; s < sectors.size() && !neutral; ++s)
      if (sectors[s].Get(gamedb::Sector::regionName) == "Kaldorn Neutral Zone") neutral = static_cast<int>(s);
    ASSERT_GT(neutral, 0);
    planets = e2e::Records<Planet>(d + "/tw/TWPLAN.DAT");
    for (std::size_t p = 1; p < planets.size(); ++p)
      if (planets[p].Get(Planet::inUse) == 1 && planets[p].Get(Planet::name) == kPlanetInjection) {
        planets[p].Set(Planet::sector, static_cast<std::int16_t>(neutral));
        break;
      }
    WriteRecords(d + "/tw/TWPLAN.DAT", planets);
    users = e2e::Records<User>(d + "/tw/TWUSER.DAT");
    ships = e2e::Records<Ship>(d + "/tw/TWSHIP.DAT");
    for (std::size_t u = 1; u < users.size(); ++u) {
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

// The search goes on one character after each match, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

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
  EXPECT_EQ(lines[0].rfind("game_day,date,territory,neutral_zone,planets_c0,", 0), 0u);
  for (const std::string& line : lines) EXPECT_EQ(line.back(), '\r') << "a DOS text line";
  std::int64_t turns = 0;
  for (int n = 0; n < kNights; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n + 1)];
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind(std::to_string(firstDay_ + n) + "," + ClockOf(n).substr(0, 10) + ",", 0), 0u);
    turns += std::stoll(line.substr(line.rfind(',') + 1));
  }
  EXPECT_GT(turns, 0) << "the commanders moved";

  // twverse history: the same nights as CSV, and as a table.
  const e2e::Result csv = e2e::Run(Dir(), "twverse", {"history", "--csv"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  std::string lf = history;
  std::erase(lf, '\r');
  EXPECT_EQ(csv.out, lf);
  const e2e::Result table = e2e::Run(Dir(), "twverse", {"history"});
  ASSERT_EQ(table.code, 0) << table.err;
  EXPECT_EQ(Lines(table.out).size(), 2u + kNights) << table.out;
  // The table's words are the CSV's and the page's ("ships destroyed"), and
  // its two dates say which is which: the game's day, the computer's date.
  const std::vector<std::string> head = Lines(table.out);
  EXPECT_EQ(head[0].rfind(" game  run on      territory", 0), 0u) << table.out;
  EXPECT_EQ(head[1].rfind("  day  (computer)", 0), 0u) << table.out;
  EXPECT_EQ(table.out.find("killed"), std::string::npos) << table.out;
  const std::size_t ships = head[0].find("ships");
  ASSERT_NE(ships, std::string::npos) << table.out;
  EXPECT_EQ(head[1].substr(ships - 4, 9), "destroyed") << table.out;
  EXPECT_NE(table.out.find(std::to_string(firstDay_ + kNights - 1) + "  " + ClockOf(kNights - 1).substr(0, 10)),
            std::string::npos)
      << table.out;

  // The uninstaller takes the empire out and leaves the sysop's record.
  e2e::TempDir copy;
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

// What keeps markup from being well formed: an end tag that closes another
// element than the one open, an element left open, an id used twice, an
// attribute value without quotes. Void elements and self-closed SVG
// elements close themselves; a style element's text is skipped.
std::string MarkupProblems(const std::string& page) {
  static const std::set<std::string> kVoid = {"meta", "br", "hr", "img", "input", "link", "wbr"};
  static const std::regex kId(" id=\"([^\"]*)\"");
  std::vector<std::string> open;
  std::set<std::string> ids;
  std::string problems;
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    if (page.compare(at, 2, "<!") == 0 || page.compare(at, 2, "<?") == 0) continue;
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) return problems + "a tag without its end; ";
    const std::string tag = page.substr(at + 1, end - at - 1);
    const bool closing = tag[0] == '/', selfClosed = tag.back() == '/';
    const std::string name = tag.substr(closing, tag.find_first_of(" /", closing) - closing);
    std::smatch m;
    if (!closing && std::regex_search(tag, m, kId) && !ids.insert(m[1]).second)
      problems += "id " + m[1].str() + " twice; ";
    // Each attribute's value in double quotes.
    for (std::size_t a = tag.find(' '); a != std::string::npos && a < tag.size();) {
      const std::size_t eq = tag.find_first_of("= ", a + 1);
      if (eq == std::string::npos || tag[eq] == ' ') {
        a = eq;
        continue;
      }
      if (eq + 1 >= tag.size() || tag[eq + 1] != '"') {
        problems += "a value without quotes in <" + tag + ">; ";
        break;
      }
      a = tag.find('"', eq + 2);
      if (a != std::string::npos) a = tag.find(' ', a);
    }
    if (closing) {
      if (open.empty() || open.back() != name)
        problems += "</" + name + "> closes <" + (open.empty() ? std::string("nothing") : open.back()) + ">; ";
      else
        open.pop_back();
    } else if (!selfClosed && !kVoid.count(name)) {
      open.push_back(name);
      if (name == "style") at = page.find("</style>", at) - 1;
    }
  }
  for (const std::string& name : open) problems += "<" + name + "> left open; ";
  return problems;
}

// The page as written: one file and its full-size map beside it, nothing
// fetched, every player's text escaped, no path of the server's.
TEST_F(Week, ThePageStandsAloneAndEscapesThePlayersTexts) {
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", Dir() + "/page.html"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = e2e::ReadFile(*dir_ / "page.html");
  for (const char* outside : {"<script", "<img", "<link", " src=\"", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // The one link: the map's own file, beside the page.
  EXPECT_EQ(Count(page, " href=\""), Count(page, " href=\"page-map.svg\""));
  EXPECT_GE(Count(page, " href=\"page-map.svg\""), 1u);
  const std::string map = e2e::ReadFile(*dir_ / "page-map.svg");
  EXPECT_EQ(map.rfind("<?xml", 0), 0u);
  EXPECT_NE(map.find("<svg id=\"empire-map\""), std::string::npos);
  for (const std::string& text : {page, map}) {
    EXPECT_EQ(text.find(Dir()), std::string::npos) << "the server's directory";
    EXPECT_EQ(text.find("/tw"), std::string::npos) << "the game's directory";
  }
  for (const char* escaped :
       {"&lt;script&gt;document.title=&#39;PWNED&#39;&lt;/script&gt;",
        "&quot;&gt;&lt;img src=x onerror=document.title=&#39;P&#39;&gt;", "&lt;script&gt;alert(1)&lt;/script&gt;"})
    EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(MarkupProblems(page), "");
  EXPECT_EQ(MarkupProblems(map), "");
  for (const char* broken : {"<p><b>x</p></b>", "<i id=\"a\"></i><b id=\"a\"></b>", "<td class=n>1</td>", "<main>"})
    EXPECT_NE(MarkupProblems(broken), "") << broken;
  // When it was written (KALDORNS_CLOCK unset: the computer's clock).
  const std::regex written(
      "Written <time datetime=\"20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}\">");
  EXPECT_TRUE(std::regex_search(page, written)) << page.substr(0, 3000);
}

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

// The page is valid HTML5 by a validator of its own (tidy, HTML5-aware):
// no error and no warning; the full-size map is well-formed XML by a real
// parser (xmllint). Skipped only when tidy is missing.
TEST_F(Week, TidyFindsNoFaultInThePageAndXmllintNoneInTheMap) {
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", Dir() + "/valid.html"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string tidy = FindOnPath("tidy"), xmllint = FindOnPath("xmllint");
  if (!xmllint.empty()) {
    const e2e::Result x = e2e::Run(Dir(), xmllint, {"--noout", Dir() + "/valid-map.svg"});
    EXPECT_EQ(x.code, 0) << x.out << x.err;
  }
  if (tidy.empty()) GTEST_SKIP() << "tidy is not on PATH (make deps installs it): the page's HTML was not validated";
  // -e: the faults only; exit 0 for none, 1 for warnings, 2 for errors.
  const e2e::Result t =
      e2e::Run(Dir(), tidy, {"-q", "-e", "--show-warnings", "yes", "--show-info", "no", Dir() + "/valid.html"});
  EXPECT_EQ(t.code, 0) << t.out << t.err;
}

// A commander in his death delay reads as dead, with the day he is back.
TEST_F(Week, ADeadCommanderIsDeadUntilTheDayHeIsBack) {
  e2e::TempDir copy;
  e2e::CopyDir(Dir(), copy.path());
  e2e::CopyDir(Dir() + "/tw", copy / "tw");
  auto users = e2e::Records<User>(copy / "tw/TWUSER.DAT");
  const int today = e2e::Records<GameConfig>(copy / "tw/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
  std::size_t dead = 0, alive = 0;
  for (std::size_t u = 1; u < users.size(); ++u)
    if (users[u].Get(User::secondName).find("KALDORN") != std::string::npos) (dead ? alive : dead) = u;
  ASSERT_TRUE(dead && alive);
  users[dead].Set(User::lastOn, static_cast<std::int16_t>(today + 2));
  users[dead].Set(User::sector, std::int16_t{0});
  users[alive].Set(User::lastOn, static_cast<std::int16_t>(today - 1));
  WriteRecords(copy / "tw/TWUSER.DAT", users);
  const e2e::Result r = e2e::Run(copy.path(), "twverse", {"report", "--html", copy / "dead.html"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = e2e::ReadFile(copy / "dead.html");
  const std::string deadName = users[dead].Get(User::name), aliveName = users[alive].Get(User::name);
  const std::size_t at = page.find("<th scope=\"row\">" + deadName + "</th>");
  ASSERT_NE(at, std::string::npos) << deadName;
  const std::string row = page.substr(at, page.find("</tr>", at) - at);
  EXPECT_NE(row.find(">dead, back on day " + std::to_string(today + 2) + "<"), std::string::npos) << row;
  EXPECT_NE(row.find("data-label=\"sector\">\xE2\x80\x94<"), std::string::npos) << "no sector 0: " << row;
  EXPECT_NE(row.find("data-label=\"ship\">\xE2\x80\x94<"), std::string::npos) << row;
  const std::size_t other = page.find("<th scope=\"row\">" + aliveName + "</th>");
  ASSERT_NE(other, std::string::npos);
  EXPECT_NE(page.substr(other, page.find("</tr>", other) - other).find("(yesterday)"), std::string::npos);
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

TEST_F(Week, ChromiumShowsTheMapTheChartsAndTheTablesAndRunsNoScript) {
  const std::string browser = FindOnPath("chromium");
  if (browser.empty()) GTEST_SKIP() << "chromium is not on PATH (make deps installs it): the page was not opened";
  const std::string page = Dir() + "/browser.html";
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", page});
  ASSERT_EQ(r.code, 0) << r.err;

  const std::string dom = Chromium(browser, page, {"--dump-dom"});
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom.substr(0, 500);
  // No injected script ran (it would have set the title) and no injected
  // element exists: the names are text.
  EXPECT_NE(dom.find("<title>The Kaldorn Star Empire"), std::string::npos);
  EXPECT_EQ(dom.find("PWNED</title>"), std::string::npos);
  EXPECT_EQ(Count(dom, "<script"), 0u);
  EXPECT_EQ(Count(dom, "<img"), 0u);
  EXPECT_GT(Count(dom, "&lt;script&gt;document.title='PWNED'&lt;/script&gt;"), 0u);
  EXPECT_GT(Count(dom, "\"&gt;&lt;img src=x onerror=document.title='P'&gt;"), 0u);
  // The map, the charts and the tables.
  EXPECT_NE(dom.find("<svg id=\"empire-map\""), std::string::npos);
  EXPECT_GT(Count(dom, "class=\"sector "), 50u);
  EXPECT_GT(Count(dom, "class=\"warp "), 50u);
  EXPECT_NE(dom.find("<g id=\"legend\""), std::string::npos);
  for (const char* chart :
       {"chart-sectors", "chart-planets", "chart-battles", "chart-commanders", "chart-turns", "chart-messages"}) {
    const std::size_t at = dom.find(std::string("id=\"") + chart + "\"");
    ASSERT_NE(at, std::string::npos) << chart;
    EXPECT_NE(dom.find("class=\"series\"", at), std::string::npos) << chart << " draws its values";
  }
  for (const char* table :
       {"planets", "commanders", "intruders", "last-night-players", "hurt-the-empire", "history-table"})
    EXPECT_NE(dom.find(std::string("<table id=\"") + table + "\""), std::string::npos) << table;
  const std::size_t history = dom.find("<table id=\"history-table\"");
  EXPECT_EQ(Count(dom.substr(history, dom.find("</table>", history) - history), "<tr>"), 1u + kNights);

  // Screenshots at a desktop's and a phone's width.
  for (const auto& [name, size] : {std::pair{"desktop", "1280,2400"}, std::pair{"phone", "390,2400"}}) {
    const std::string png = Dir() + "/" + name + ".png";
    Chromium(browser, page, {"--window-size=" + std::string(size), "--screenshot=" + png});
    const std::string bytes = e2e::ReadFile(png);
    ASSERT_GT(bytes.size(), 10000u) << name;
    EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
    // The width the picture was taken at, from the PNG header.
    const auto width = (static_cast<unsigned char>(bytes[16]) << 24) | (static_cast<unsigned char>(bytes[17]) << 16) |
                       (static_cast<unsigned char>(bytes[18]) << 8) | static_cast<unsigned char>(bytes[19]);
    EXPECT_EQ(std::to_string(width), std::string(size).substr(0, std::string(size).find(','))) << name;
    if (const char* keep = std::getenv("KALDORNS_KEEP_SCREENSHOTS"); keep && *keep)
      e2e::WriteFile(std::string(keep) + "/" + name + ".png", bytes);
  }
}

// The page prints: Chromium makes a PDF of it, of more than one sheet, and
// the print styles hide no text a reader needs (measured by a page of the
// test's own that applies the page's print rules to the page on screen and
// compares what it reads before and after).
TEST_F(Week, ChromiumPrintsThePageAndThePrintStylesHideNoText) {
  const std::string browser = FindOnPath("chromium");
  if (browser.empty()) GTEST_SKIP() << "chromium is not on PATH (make deps installs it): the page was not printed";
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", Dir() + "/print.html"});
  ASSERT_EQ(r.code, 0) << r.err;

  const std::string pdf = Dir() + "/print.pdf";
  Chromium(browser, Dir() + "/print.html", {"--no-pdf-header-footer", "--print-to-pdf=" + pdf});
  const std::string bytes = e2e::ReadFile(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << bytes.substr(0, 40);
  EXPECT_GT(bytes.size(), 20000u);
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << "the PDF ends";
  const std::size_t sheets = Count(bytes, "/Type /Page\n") + Count(bytes, "/Type /Page\r") +
                             Count(bytes, "/Type /Page/") + Count(bytes, "/Type /Page>");
  EXPECT_GE(sheets, 2u) << "the page printed on one sheet or none";

  const std::string frame = Dir() + "/print-frame.html";
  e2e::WriteFile(frame,
                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>\n"
                 "function measure(f) {\n"
                 "  var d = f.contentDocument, rules = 0;\n"
                 "  var before = d.body.innerText;\n"
                 "  for (var s of d.styleSheets) for (var rule of s.cssRules)\n"
                 "    if (rule.media && rule.media.mediaText.indexOf('print') >= 0) {\n"
                 "      rule.media.mediaText = 'all'; ++rules;\n"
                 "    }\n"
                 "  var after = d.body.innerText;\n"
                 "  document.getElementById('out').textContent = 'rules ' + rules + '\\n' +\n"
                 "    (before === after ? 'same' : 'before ' + before + '\\nafter ' + after);\n"
                 "}\n"
                 "</script></head><body style=\"margin:0\">"
                 "<iframe src=\"print.html\" onload=\"measure(this)\" style=\"width:1280px;height:900px;border:0\">"
                 "</iframe><pre id=\"out\"></pre></body></html>\n");
  const std::string dom = Chromium(
      browser, frame,
      {"--allow-file-access-from-files", "--window-size=1320,950", "--virtual-time-budget=10000", "--dump-dom"});
  const std::string pre = "<pre id=\"out\">";
  const std::size_t out = dom.find(pre);
  ASSERT_NE(out, std::string::npos) << dom.substr(0, 2000);
  const std::string report = dom.substr(out + pre.size(), dom.find("</pre>", out) - out - pre.size());
  EXPECT_EQ(report.rfind("rules ", 0), 0u) << report.substr(0, 200);
  EXPECT_NE(report.substr(0, report.find('\n')), "rules 0") << "the page has print styles to apply";
  EXPECT_EQ(report.substr(report.find('\n') + 1, 4), "same") << report.substr(0, 4000);
}

// The page at a desktop's and a phone's width, measured in the browser by a
// page of the test's own that holds it in a frame of that width (the
// report itself runs no script): the body never scrolls sideways, the
// full-size map is one link away and opens, and the players' section names
// every player the last night hit, as the night's outcome file has them.
TEST_F(Week, ChromiumFitsThePageToADesktopAndAPhone) {
  const std::string browser = FindOnPath("chromium");
  if (browser.empty()) GTEST_SKIP() << "chromium is not on PATH (make deps installs it): the page was not opened";
  const e2e::Result r = e2e::Run(Dir(), "twverse", {"report", "--html", Dir() + "/fit.html"});
  ASSERT_EQ(r.code, 0) << r.err;

  // The players the last night hit, from the file the engine wrote.
  const std::vector<std::string> lines = Lines(e2e::ReadFile(*dir_ / "KALDOUTC.CSV"));
  ASSERT_GT(lines.size(), 1u);
  const std::string lastNight = lines.back().substr(0, lines.back().find(',', lines.back().find(',') + 1));
  std::set<std::string> hit;
  for (const std::string& line : lines) {
    if (line.rfind(lastNight + ",", 0) != 0) continue;
    // game_day,date,commander,commander_name,owner,owner_name,...: the names
    // hold no comma here.
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    ASSERT_GE(f.size(), 6u) << line;
    if (f[4] != "0") hit.insert(std::stoi(f[4]) > 0 ? f[5] : f[5] + " (corporation)");
  }
  ASSERT_FALSE(hit.empty()) << "the seeded last night met players: " << lines.back();

  for (const int width : {1280, 390}) {
    SCOPED_TRACE(width);
    const std::string frame = Dir() + "/frame-" + std::to_string(width) + ".html";
    e2e::WriteFile(frame,
                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>\n"
                   "function measure(f) {\n"
                   "  var d = f.contentDocument, e = d.documentElement, a = d.querySelector('a.full-map');\n"
                   "  var t = d.getElementById('last-night-players');\n"
                   "  document.getElementById('out').textContent = ['scroll ' + e.scrollWidth,\n"
                   "    'client ' + e.clientWidth, 'map ' + (a ? a.getAttribute('href') : ''),\n"
                   "    'players ' + (t ? t.innerText : ''), 'page ' + d.body.innerText].join('\\n');\n"
                   "}\n"
                   "</script></head><body style=\"margin:0\">"
                   "<iframe src=\"fit.html\" onload=\"measure(this)\" style=\"width:" +
                       std::to_string(width) +
                       "px;height:844px;border:0\"></iframe><pre id=\"out\"></pre></body></html>\n");
    const std::string dom = Chromium(browser, frame,
                                     {"--allow-file-access-from-files", "--window-size=" + std::to_string(width + 40) +
                                                                            ",900",
                                      "--virtual-time-budget=10000", "--dump-dom"});
    const std::size_t out = dom.find("<pre id=\"out\">");
    ASSERT_NE(out, std::string::npos) << dom.substr(0, 2000);
    const std::string report = dom.substr(out, dom.find("</pre>", out) - out);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex("scroll ([0-9]+)\nclient ([0-9]+)"))) << report;
    EXPECT_EQ(std::stoi(m[2]), width) << "the frame is the page's viewport";
    EXPECT_LE(std::stoi(m[1]), std::stoi(m[2])) << "the body scrolls sideways";
    EXPECT_NE(report.find("\nmap fit-map.svg\n"), std::string::npos) << report;
    // innerText: the names as text (the markup's entities undone).
    auto unescaped = [](std::string t) {
      for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (std::size_t at; (at = t.find(entity)) != std::string::npos;) t.replace(at, std::string(entity).size(), c);
      return t;
    };
    const std::size_t playersAt = report.find("\nplayers "), pageAt = report.find("\npage ");
    const std::string players = unescaped(report.substr(playersAt, pageAt - playersAt));
    // The page as read names no directory of the server's.
    const std::string text = unescaped(report.substr(pageAt));
    EXPECT_GT(text.size(), 2000u);
    EXPECT_EQ(text.find(Dir()), std::string::npos);
    for (const std::string& name : hit) EXPECT_NE(players.find(name), std::string::npos) << name << "\n" << players;
  }
  // The full-size map opens on its own.
  const std::string map = Chromium(browser, Dir() + "/fit-map.svg", {"--dump-dom"});
  EXPECT_NE(map.find("id=\"empire-map\""), std::string::npos) << map.substr(0, 500);
  EXPECT_GT(Count(map, "class=\"sector "), 50u);
}

}  // namespace
