// Names as a hostile player gives them: escape sequences of every kind, bells,
// line ends, NUL, backspace, DEL and the cent sign, as user, ship, planet,
// corporation and region names, through the installer, a night, the turn
// reset and the uninstaller with logging on, and through twverse. With
// standard output a pipe no control byte but our own line ends reaches
// standard output, standard error or the log (and there only our own colour
// sequences, with ANSIInLog=Y); on a terminal ESC starts only the sequences
// our screen writer sends. Each name shows with its controls as "?" and every
// other byte as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/text.h"
#include "gamedb/records.h"
#include "io/file_io.h"
#include "support/e2e.h"

namespace {

using namespace std::string_literals;
using e2e::Records;
using gamedb::Corp;
using gamedb::JournalEntry;
using gamedb::Message;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

const std::vector<std::string> kHostile = {
    "Kasul\x1b[2J\x1b[6n\x1b[21t"s,  // CSI: a clear, two report-backs
    "Vex\x1b]0;owned\a"s,            // OSC (the window title), BEL
    "Dcs\x1bP1$qm\x1b\\ \x9b"
    "5"s,                       // DCS, the cent sign
    "Apc\x1b_x\x1b\\"s,         // APC
    "\0\1\b\r\n\x7f\xff"s,      // NUL, backspace, CR LF, DEL
    "\ntouch /tmp/owned #"s,    // a line of the player's choosing
    "Excalibur\r\n   1Pwned"s,  // a line of KALDORNS.UI
};

// The region name that once forged a line of KALDORNS.UI.
const std::string kForging = "Excalibur\r\n   1Pwned";

std::string Trimmed(const std::string& name) { return console::TrimRight(name); }

// What a line of the log or of standard output may hold besides text: line
// ends (CR LF, or LF alone) and, where allowed, colour sequences ESC "["
// digits and ";" "m". Empty when clean, else where the first stray control
// is.
std::string StrayControl(const std::string& bytes, bool colours) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) continue;
    if (c == 0x1b && colours && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
      if (end < bytes.size() && bytes[end] == 'm') {
        i = end;
        continue;
      }
    }
    if (c < 32 || c == 127)
      return "byte " + std::to_string(c) + " at " + std::to_string(i) + ": ..." +
             console::ShownText(bytes.substr(i < 40 ? 0 : i - 40, 80)) + "...";
  }
  return {};
}

// On a terminal: ESC only in the terminal screen's own sequences (CSI with
// digits, ";" and "?" ending in one of its finals, and the index ESC "D"),
// no bell, no backspace.
std::string StrayOnTerminal(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') continue;
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'D') {  // index: a scroll
      ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';' || bytes[end] == '?'))
        ++end;
      if (end < bytes.size() && std::string_view("HJKmrhl").find(bytes[end]) != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    if (c < 32 || c == 127)
      return "byte " + std::to_string(c) + " at " + std::to_string(i) + ": ..." +
             console::ShownText(bytes.substr(i < 40 ? 0 : i - 40, 80)) + "...";
  }
  return {};
}

// The CP437 text of a name as the screen shows it in UTF-8 (the plain
// screen and standard error): controls as "?", the rest as glyphs.
std::string OnScreen(const std::string& cp437) { return console::Cp437ToUtf8(console::ShownText(cp437)); }

class HostileNames : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 300, 7);
    e2e::WriteSettings(dir.path(), {{"EnableLogging", "Y"}, {"ANSIInLog", GetParam() ? "Y" : "N"}});
    e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
    NamePlayers();
  }

  // Every player, ship, planet and corporation gets a hostile name; every
  // sector outside the nebulae and FedSpace a hostile region name.
  void NamePlayers() {
    const std::string tw = dir / "tw";
    auto users = Records<User>(tw + "/TWUSER.DAT");
    for (std::size_t n = 1; n < users.size(); ++n) users[n].Set(User::name, kHostile[n % kHostile.size()]);
    e2e::WriteRecords(tw + "/TWUSER.DAT", users);
    auto ships = Records<Ship>(tw + "/TWSHIP.DAT");
    for (std::size_t n = 1; n < ships.size(); ++n) ships[n].Set(Ship::name, kHostile[(n + 1) % kHostile.size()]);
    e2e::WriteRecords(tw + "/TWSHIP.DAT", ships);
    auto planets = Records<Planet>(tw + "/TWPLAN.DAT");
    for (std::size_t n = 1; n < planets.size(); ++n)
      if (!planets[n].Get(Planet::name).empty()) planets[n].Set(Planet::name, kHostile[(n + 2) % kHostile.size()]);
    e2e::WriteRecords(tw + "/TWPLAN.DAT", planets);
    auto corps = Records<Corp>(tw + "/TWCORP.DAT");
    for (std::size_t n = 1; n < corps.size(); ++n)
      if (!corps[n].Get(Corp::corpName).empty()) corps[n].Set(Corp::corpName, kHostile[(n + 3) % kHostile.size()]);
    e2e::WriteRecords(tw + "/TWCORP.DAT", corps);
    auto sectors = Records<Sector>(tw + "/TWSECT.DAT");
    sectors[1].Set(Sector::regionName, "FedSpace");
    sectors[1].Set(Sector::beacon, "Welcome");
    for (std::size_t s = 11; s < sectors.size(); ++s)
      if (sectors[s].Get(Sector::regionName).empty())
        sectors[s].Set(Sector::regionName, s % 2 ? kForging : kHostile[s % kHostile.size()]);
    e2e::WriteRecords(tw + "/TWSECT.DAT", sectors);
    saved = sectors;
  }

  // After the installation: the empire's own records get hostile names too,
  // so every line that names a commander, his ship, a planet or the
  // corporation shows one.
  void NameTheEmpire() {
    const std::string tw = dir / "tw";
    auto users = Records<User>(tw + "/TWUSER.DAT");
    for (std::size_t n = 1; n < users.size(); ++n) {
      if (users[n].Get(User::secondName).find("KALDORN") == std::string::npos) continue;
      users[n].Set(User::name, kHostile[commanders.size() % kHostile.size()]);
      commanders.push_back(users[n].Get(User::name));
    }
    e2e::WriteRecords(tw + "/TWUSER.DAT", users);
    auto planets = Records<Planet>(tw + "/TWPLAN.DAT");
    for (std::size_t n = 1; n < planets.size(); ++n)
      if (planets[n].Get(Planet::creatorName) == "THE KALDORN STAR EMPIRE")
        planets[n].Set(Planet::name, "Home" + kHostile[n % kHostile.size()]);
    e2e::WriteRecords(tw + "/TWPLAN.DAT", planets);
    auto corps = Records<Corp>(tw + "/TWCORP.DAT");
    for (std::size_t n = 1; n < corps.size(); ++n)
      if (corps[n].Get(Corp::corpName) == "THE KALDORN STAR EMPIRE")
        corps[n].Set(Corp::corpName, "THE KALDORN STAR EMPIRE\x1b]0;c\a");
    e2e::WriteRecords(tw + "/TWCORP.DAT", corps);
  }

  e2e::Result Run(const std::string& program, const std::vector<std::string>& args = {}) {
    e2e::Result r = e2e::Run(dir.path(), program, args);
    EXPECT_EQ(StrayControl(r.out, false), "") << program << " standard output";
    EXPECT_EQ(StrayControl(r.err, false), "") << program << " standard error";
    return r;
  }

  e2e::TempDir dir;
  std::vector<Sector> saved;
  std::vector<std::string> commanders;
};

TEST_P(HostileNames, NoControlOfANameReachesTheScreenTheLogOrStandardError) {
  const std::string tw = dir / "tw";
  e2e::Result r = Run("kaldinst");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The neutral zone's old names, cut at their line end in KALDORNS.UI.
  EXPECT_NE(r.out.find(" in Excalibur??   1Pwned to Kaldorn Neutral Zone..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" holds a line end; it is saved as Excalibur in KALDORNS.UI..."), std::string::npos) << r.out;
  for (const std::string& line : io::SplitLines(e2e::ReadFile(dir / "KALDORNS.UI")))
    EXPECT_EQ(line.find("Pwned"), std::string::npos) << console::ShownText(line);

  NameTheEmpire();
  ASSERT_FALSE(commanders.empty());
  r = Run("kaldrset");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  for (const std::string& name : commanders) EXPECT_NE(r.out.find(OnScreen(Trimmed(name))), std::string::npos) << r.out;

  r = Run("kaldorns");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Restocking Planet " + OnScreen("Home" + kHostile[1])), std::string::npos) << r.out;

  // On a terminal the names reach it through the screen writer only: the
  // turn reset, and the night once more in memory.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"kaldrset"}, {"kaldorns", "--again", "--dry-run"}}) {
    const e2e::Result terminal =
        e2e::RunOnTerminal(dir.path(), args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    EXPECT_EQ(terminal.code, 0) << args[0];
    EXPECT_EQ(StrayOnTerminal(terminal.out), "") << args[0];
    EXPECT_NE(terminal.out.find(OnScreen(Trimmed(commanders[0]))), std::string::npos) << args[0];
  }

  // The players' messages and the game's log keep the names as the records
  // hold them: nothing of the game's is rewritten.
  for (const JournalEntry& e : Records<JournalEntry>(tw + "/TWOPENG.DAT"))
    for (const std::string& name : commanders)
      EXPECT_EQ(e.Get(JournalEntry::text).find(console::ShownText(Trimmed(name))), std::string::npos);
  for (const Message& m : Records<Message>(tw + "/TWSMF.DAT"))
    for (const std::string& name : kHostile)
      EXPECT_EQ(m.Get(Message::text).find(console::ShownText(name)), std::string::npos);

  // twverse's views.
  e2e::WriteFile(dir / "KALDHIST.CSV", e2e::ReadFile(dir / "KALDHIST.CSV") + "1,\x1b]0;x\a,\x1b[2J,\r\x7f\0,x\r\n"s);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"log", "--colour", "never"}, {"history"}, {"empire"}, {"journal"}, {"messages"}}) {
    std::vector<std::string> withDir = args;
    withDir.insert(withDir.end(), {"--dir", dir.path()});
    r = Run("twverse", withDir);
    EXPECT_EQ(r.code, 0) << args[0] << r.err;
  }
  r = e2e::Run(dir.path(), "twverse", {"log", "--colour", "always", "--dir", dir.path()});
  EXPECT_EQ(StrayControl(r.out, true), "");
  r = Run("twverse", {"dump", tw, "TWUSER.DAT", "1"});
  EXPECT_EQ(r.code, 0) << r.err;
  r = Run("twverse", {"empire", "--dir", dir / "no\n\x1b[2Jsuch"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("$'" + dir.path() + "/no\\n\\033[2Jsuch/KALDORNS.INI'"), std::string::npos) << r.err;
  r = Run("twverse", {"dump", "\x1b]0;x\a", "TWUSER.DAT", "1"});
  EXPECT_NE(r.err.find("$'\\033]0;x\\a/TWUSER.DAT'"), std::string::npos) << r.err;

  const std::vector<Sector> before = Records<Sector>(tw + "/TWSECT.DAT");
  r = Run("kaldunin");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Deleting Corp: THE KALDORN STAR EMPIRE?]0;c?\n"), std::string::npos) << r.out;
  for (const std::string& name : commanders)
    EXPECT_NE(r.out.find("Deleting Player: " + OnScreen(Trimmed(name)) + "\n"), std::string::npos) << r.out;
  // Sector 1 keeps its name and beacon; every converted sector has its old
  // name back, cut at its first line end.
  const std::vector<Sector> after = Records<Sector>(tw + "/TWSECT.DAT");
  EXPECT_EQ(after[1].Get(Sector::regionName), "FedSpace");
  EXPECT_EQ(after[1].Get(Sector::beacon), "Welcome");
  for (std::size_t s = 1; s < after.size(); ++s) {
    const std::string old = saved[s].Get(Sector::regionName), held = before[s].Get(Sector::regionName);
    const bool converted = held == "Kaldorn Star Empire" || held == "Kaldorn Neutral Zone";
    EXPECT_EQ(after[s].Get(Sector::regionName), converted ? old.substr(0, old.find_first_of("\r\n")) : old)
        << "sector " << s;
  }

  // The log holds the same as the screen: the names with "?" for their
  // controls, and only our own colours (ANSIInLog=Y) and CR LF.
  const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");
  EXPECT_EQ(StrayControl(log, GetParam()), "");
  EXPECT_EQ(log.find("\n\n"), std::string::npos);
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == '\n') ASSERT_TRUE(i > 0 && log[i - 1] == '\r') << "a bare line feed at " << i;
  const std::string plainLog = console::StripAnsi(log);
  for (const std::string& name : commanders)
    EXPECT_NE(plainLog.find(console::ShownText(Trimmed(name))), std::string::npos) << console::ShownText(name);
  EXPECT_NE(plainLog.find("Deleting Corp: THE KALDORN STAR EMPIRE?]0;c?\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AnsiInLog, HostileNames, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "ColoursKept" : "ColoursStripped"; });

// A game path with controls in it is shown in the $'...' form in the
// diagnostics of the game files, on the screen and on standard error.
TEST(HostileNamesPath, AGamePathWithControlsIsShownQuoted) {
  e2e::TempDir dir;
  struct Path {
    std::string settings, shown;
  } const paths[] = {
      {"", "$'no\\033]0;x\\asuch/TWCFIG.DAT'"},
      {"[GLOBAL]\r\nPathToTW=tw\0x\x1b[2J\r\n"s, "$'tw\\000x\\033[2J/TWCFIG.DAT'"},  // a NUL in the file
  };
  for (const Path& p : paths) {
    if (p.settings.empty()) {
      e2e::WriteSettings(dir.path(), {{"PathToTW", "no\x1b]0;x\asuch"}});
    } else {
      e2e::WriteFile(dir / "KALDORNS.INI", p.settings);
    }
    const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(StrayControl(r.out, false), "");
    EXPECT_EQ(StrayControl(r.err, false), "");
    EXPECT_NE(r.out.find("This error occurred: Opening " + p.shown), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("This error occurred: Opening " + p.shown), std::string::npos) << r.err;
  }

  // The command line, quoted in a usage error.
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } const cases[] = {
      {{"--\x1b]0;x\a"}, "kaldrset: unrecognized option '--?]0;x?'"},
      {{"--dir", "no\n\x1b[2J"}, "kaldrset: cannot work in $'no\\n\\033[2J': "},
  };
  for (const Case& c : cases) {
    const e2e::Result u = e2e::Run(dir.path(), "kaldrset", c.args);
    EXPECT_EQ(u.code, 64);
    EXPECT_EQ(StrayControl(u.err, false), "");
    EXPECT_EQ(u.err.find(c.said), 0u) << u.err;
  }
}

}  // namespace
