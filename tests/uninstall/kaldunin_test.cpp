// The uninstaller's run in memory: what it removes and what it keeps, the
// status lines, the restore from KALDORNS.UI, the start-up failures and a run
// that stops halfway and is run again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "console/text.h"
#include "frame/param_file.h"
#include "gamedb/records.h"
#include "uninstall/batch_harness.h"
#include "uninstall/kaldunin.h"

namespace {

using gamedb::Corp;
using gamedb::JournalEntry;
using gamedb::Message;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

// Owner fields hold a user's record number when positive, and a corporation as -10 minus its
// number when negative: corporation 3 is -13, and the -11, -12 and -15 further down are
// corporations 1, 2 and 5.
constexpr std::int16_t kEmpire = -13;                                                // corporation 3
const std::string kLongName = "Fifty Characters Of Nebula Name Given By Hand Here";  // 50

int Kaldunin(frame::BatchContext& ctx, const std::vector<std::string>& args) {
  return frame::RunProgram(ctx, [&args](frame::BatchContext& c) { return uninstall::KalduninWork(c, args); });
}

// Ann trades in a universe the empire (corporation 3) holds:
//   users   1 Ann (player), 2 Vemar "KALDORN1", 3 Kasul "kaldorn2"
//   ships   1 Ann's, with an empire limpet   2 Vemar's   3 the corporation's
//           4 Ann's, clean                   5 Kasul's
//   planets 1 made by the empire, captured by Ann   2 Ann's, captured by the
//           empire   3 Ann's   4 the empire's, no longer in use
//   sectors 5 empire fighters and limpet mines  6 Ann's fighters (neutral zone)
//           7 empire fighters  8 empire armid mines  9 untouched
//   mail    1 to Vemar  2 to Ann
fixture::Universe EmpireUniverse() {
  // Indexes are record numbers, so users[1] is user 1. Tests keep this universe in memory as the
  // state before the run and compare the files with it afterwards.
  fixture::Universe u = fixture::MakeUniverse({.sectors = 12, .users = 4, .ships = 5, .planets = 4});
  u.corps[1].Set(Corp::corpName, "Traders Guild");
  u.corps[1].Set(Corp::founderName, "Ann");
  u.corps[3].Set(Corp::corpName, "THE KALDORN STAR EMPIRE");
  u.corps[3].Set(Corp::founderName, "Vemar");
  u.corps[3].Set(Corp::corpPassword, "SECRET");

  auto user = [&](int n, const char* name, const char* second) {
    u.users[n].Set(User::name, name);
    u.users[n].Set(User::secondName, second);
    u.users[n].Set(User::inUse, std::uint8_t{1});
    u.users[n].Set(User::turns, std::int16_t{40});
  };
  user(1, "Ann", "ANN");
  user(2, "Vemar", "KALDORN1");
  // The second name is in lower case on purpose: a commander must be recognised whatever the case
  // of the letters.
  user(3, "Kasul", "kaldorn2");

  auto ship = [&](int n, const char* name, std::int16_t owner) {
    u.ships[n].Set(Ship::name, name);
    u.ships[n].Set(Ship::inUse, std::uint8_t{1});
    u.ships[n].Set(Ship::sector, std::int16_t{2});
    u.ships[n].Set(Ship::owner, owner);
    u.ships[n].Set(Ship::fighters, 900);
  };
  ship(1, "Ann's Trader", 1);
  u.ships[1].Set(Ship::limpetOwner, kEmpire);
  ship(2, "K'vastor-2", 2);
  ship(3, "K'vastor-3", kEmpire);
  ship(4, "Ann's Scout", 1);
  ship(5, "K'vastor-5", 3);

  auto planet = [&](int n, const char* name, const char* creator, std::int16_t owner) {
    u.planets[n].Set(Planet::name, name);
    u.planets[n].Set(Planet::creatorName, creator);
    u.planets[n].Set(Planet::inUse, std::uint8_t{1});
    u.planets[n].Set(Planet::sector, std::int16_t{5});
    u.planets[n].Set(Planet::owner, owner);
    u.planets[n].Set(Planet::fighters, 5000);
  };
  // Planets 1 and 2 each bear just one mark of the empire, the creator's name or the owner code,
  // and either mark is enough for deletion.
  planet(1, "VESSARA", "THE KALDORN STAR EMPIRE", 1);
  planet(2, "Annsworld", "Ann", kEmpire);
  planet(3, "Homestead", "Ann", 1);
  planet(4, "Ghost", "THE KALDORN STAR EMPIRE", kEmpire);
  // Planet 4 has both marks but is not in use, so the run must pass over it and leave the record
  // as it is.
  u.planets[4].Set(Planet::inUse, std::uint8_t{0});

  Sector& s5 = u.sectors[5];
  s5.Set(Sector::regionName, "Kaldorn Star Empire");
  s5.Set(Sector::beacon, "KALDORN TERRITORY");
  s5.Set(Sector::fighters, 3000);
  s5.Set(Sector::fighterOwner, kEmpire);
  s5.Set(Sector::fighterMode, std::uint8_t{1});
  // Filled with 1, 2 and 3 so that a word left uncleared shows up.
  for (int w = 0; w < 3; ++w) s5.Set(Sector::words116, w, static_cast<std::int16_t>(w + 1));
  s5.Set(Sector::limpets, std::uint8_t{7});
  s5.Set(Sector::mineOwner, kEmpire);
  s5.Set(Sector::navHazard, std::uint8_t{12});  // not the uninstaller's business
  u.sectors[6].Set(Sector::regionName, "Kaldorn Neutral Zone");
  // These fighters are Ann's, so the step for the empire's defences does not touch them. They go
  // later, because sector 6 is listed in KALDORNS.UI and restoring a sector clears its defences
  // whoever owns them.
  u.sectors[6].Set(Sector::fighters, 100);
  u.sectors[6].Set(Sector::fighterOwner, std::int16_t{1});
  u.sectors[7].Set(Sector::regionName, "Kaldorn Star Empire");
  u.sectors[7].Set(Sector::fighters, 250);
  u.sectors[7].Set(Sector::fighterOwner, kEmpire);
  u.sectors[8].Set(Sector::regionName, "Kaldorn Star Empire");
  u.sectors[8].Set(Sector::armids, std::uint8_t{4});
  u.sectors[8].Set(Sector::mineOwner, kEmpire);
  u.sectors[9].Set(Sector::regionName, "Orion System");
  u.sectors[9].Set(Sector::fighters, 10);
  // Corporation 1's fighters, in a sector that the uninstall file does not list. Neither the
  // defence step nor the restoring step may change this sector.
  u.sectors[9].Set(Sector::fighterOwner, std::int16_t{-11});

  auto message = [&](std::int16_t to, const char* text) {
    Message m;
    m.Set(Message::to, to);
    m.Set(Message::text, text);
    m.Set(Message::dateText, "03/01/95");
    m.Set(Message::timeText, "10:00:00 AM");
    // Appended after the record 0 already present, so the first call below makes message 1 and the
    // second message 2.
    u.messages->push_back(m);
  };
  // The text contains colour codes. The expected status line shows it as "Hello commander",
  // without them.
  message(2, "~AHello~b commander");
  message(1, "For Ann");
  return u;
}

// Each line is a sector number in four columns followed by the former name. The lines cover a
// plain name, an empty one, one starting with an asterisk, a sector beyond the 12 of this
// universe, a name of 50 characters and a second line for sector 6. The order matters, since the
// messages about skipped lines quote the line number.
const std::string kUninstallLines =
    "   5Orion System\r\n"
    "   6\r\n"
    "   7*Odd\r\n"
    "  99Far\r\n"
    "   8" +
    kLongName +
    "\r\n"
    "   6Kaldorn Neutral Zone\r\n";

class KalduninTest : public ::testing::Test {
 protected:
  // Writes the universe before the test body starts, so a test that alters u has to call
  // h.Write(u) again for the files to follow.
  void SetUp() override {
    h.Write(u);
    h.WriteSettings();
    // The second line is the number of the empire's corporation, 3 here.
    h.io.SetFile("KALDORNS.DAT", "5\r\n3\r\n");
    h.io.SetFile("KALDORNS.UI", kUninstallLines);
    for (const char* cache : {"FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT"}) h.io.SetFile(cache, "1\r\n");
  }
  int Run(const std::vector<std::string>& args = {}) { return h.Run(Kaldunin, args); }

  Ship ShipAt(int n) const { return h.Load<Ship>("TWSHIP.DAT", n); }
  Planet PlanetAt(int n) const { return h.Load<Planet>("TWPLAN.DAT", n); }
  User UserAt(int n) const { return h.Load<User>("TWUSER.DAT", n); }
  Corp CorpAt(int n) const { return h.Load<Corp>("TWCORP.DAT", n); }
  Sector SectorAt(int n) const { return h.Load<Sector>("TWSECT.DAT", n); }
  Message MessageAt(int n) const { return h.Load<Message>("TWSMF.DAT", n); }

  // Stays as it was before the run and serves as the expected value for records that must not
  // change.
  fixture::Universe u = EmpireUniverse();
  batchtest::BatchHarness h;
};

TEST_F(KalduninTest, RemovesTheEmpireAndReportsEachStep) {
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  const std::vector<std::string> expected{
      "\xAF Removing Limpets from Trader Ships...",
      "  \xAF Removing Limpet from ship: Ann's Trader",
      "\xAF Deleting/Unclaiming Planets...",
      "  \xAF Deleting Planet: VESSARA (lost to owner code 1)",  // made by the empire, a player's now
      "  \xAF Deleting Planet: Annsworld",
      "\xAF Deleting Corporation...",
      "  \xAF Deleting Corp: THE KALDORN STAR EMPIRE",
      "\xAF Deleting Players & Ships...",
      "  \xAF Deleting Ship: K'vastor-2",
      "  \xAF Deleting Ship: K'vastor-3",
      "  \xAF Deleting Player: Vemar's Messages",
      "  \xAF Message To [2] From [0], Dated [03/01/95] at [10:00:00 AM] Deleted...",
      "Hello commander",
      "  \xAF Deleting Player: Vemar",
      "  \xAF Deleting Ship: K'vastor-5",
      "  \xAF Deleting Player: Kasul's Messages",
      "  \xAF Deleting Player: Kasul",
      "\xAF Deleting Deployed Fighters and Mines...",
      "  \xAF Deleting 3000 deployed fighters in sector 5",
      "  \xAF Deleting 0 deployed Armid Mines in sector 5",
      "  \xAF Deleting 7 deployed Limpet Mines in sector 5",
      "  \xAF Deleting 250 deployed fighters in sector 7",
      "  \xAF Deleting 4 deployed Armid Mines in sector 8",
      "  \xAF Deleting 0 deployed Limpet Mines in sector 8",
      "\xAF Restoring Sector Information...",
      "  \xAF Restoring Sector 5 in Nebulae Orion System",
      "  \xAF Restoring Sector 6 in Nebulae *Unexplored Space*",
      "  \xAF Restoring Sector 7 in Nebulae *Odd",
      "  \xAF Skipping line 4 of KALDORNS.UI: sector 99 is not in this universe...",
      "  \xAF Restoring Sector 8 in Nebulae " + kLongName.substr(0, 41),
      "  \xAF Skipping line 6 of KALDORNS.UI: sector 6 was restored from an earlier line...",
      "\xAF THE KALDORN STAR EMPIRE has been removed from this universe...",
      "\xAF Elapsed Time: 0.00 milliseconds...",
  };
  EXPECT_EQ(h.PlainLines(), expected);
  // Headings light red, items red with their numbers light red.
  using namespace console;
  const std::vector<std::string> lines = h.Lines();
  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_EQ(lines[0], LightRed() + "\xAF Removing Limpets from Trader Ships...");
  EXPECT_EQ(lines[1], Red() + "  \xAF Removing Limpet from ship: Ann's Trader");
  EXPECT_EQ(lines[19], Red() + "  \xAF Deleting " + LightRed() + "0" + Red() + " deployed Armid Mines in sector " +
                           LightRed() + "5");
  EXPECT_EQ(lines[26], Red() + "  \xAF Restoring Sector " + LightRed() + "6" + Red() + " in Nebulae " + LightRed() +
                           "*Unexplored Space*");
  EXPECT_EQ(lines[31], Red() + "\xAF " + LightRed() + "THE KALDORN STAR EMPIRE" + Red() +
                           " has been removed from this universe...");
}

TEST_F(KalduninTest, DeletesTheEmpiresRecordsAndKeepsThePlayers) {
  ASSERT_EQ(Run(), 0) << h.ScreenText();

  // Ann's ship keeps everything but the limpet.
  Ship annsTrader = u.ships[1];
  // The expected record is the original with this one field cleared. Comparing it as a whole
  // proves that the other fields were left alone.
  annsTrader.Set(Ship::limpetOwner, std::int16_t{0});
  EXPECT_EQ(ShipAt(1), annsTrader);
  EXPECT_EQ(ShipAt(4), u.ships[4]);
  // Ships 2 and 5 belong to the two commanders and ship 3 to the corporation; all three must end
  // as blank records.
  for (int n : {2, 3, 5}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ShipAt(n).Get(Ship::inUse), 0);
    EXPECT_EQ(ShipAt(n).Get(Ship::name), "");
    EXPECT_EQ(ShipAt(n).Get(Ship::owner), 0);
  }

  // Captured either way, the planet goes; Ann's own and the unused record stay.
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(PlanetAt(n).Get(Planet::inUse), 0);
    EXPECT_EQ(PlanetAt(n).Get(Planet::creatorName), "");
  }
  EXPECT_EQ(PlanetAt(3), u.planets[3]);
  // Unchanged in every field, although both creator and owner point to the empire.
  EXPECT_EQ(PlanetAt(4), u.planets[4]);

  EXPECT_EQ(CorpAt(3).Get(Corp::corpName), "");
  // A blanked corporation holds eight spaces as its founding date, not an empty text.
  EXPECT_EQ(CorpAt(3).Get(Corp::foundedOn), "        ");
  EXPECT_EQ(CorpAt(0), u.corps[3]) << "the found corporation is copied into record 0";
  EXPECT_EQ(CorpAt(1), u.corps[1]);

  EXPECT_EQ(UserAt(1), u.users[1]);
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(UserAt(n).Get(User::name), "");
    EXPECT_EQ(UserAt(n).Get(User::secondName), "");
    EXPECT_EQ(UserAt(n).Get(User::lastOn), 32500) << "the game's start day";
  }

  // The message is blanked in its place and the file is not packed, so Ann's message is still
  // record 2.
  EXPECT_EQ(MessageAt(1).Get(Message::to), 0);
  EXPECT_EQ(MessageAt(1).Get(Message::text), "");
  EXPECT_EQ(MessageAt(2), (*u.messages)[2]);
}

TEST_F(KalduninTest, RestoresTheSavedSectorNamesAndClearsTheirDefences) {
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  struct Case {
    int sector;
    std::string name;
  };
  // Sectors 6 and 7 both end without a name: the line for 6 has none, and "*Odd" starts with an
  // asterisk, which is not stored as a name. For sector 8 the 50 characters are cut to the 41 that
  // the field holds.
  for (const Case& c : std::vector<Case>{{5, "Orion System"}, {6, ""}, {7, ""}, {8, kLongName.substr(0, 41)}}) {
    SCOPED_TRACE(c.sector);
    const Sector s = SectorAt(c.sector);
    EXPECT_EQ(s.Get(Sector::regionName), c.name);
    EXPECT_EQ(s.Get(Sector::beacon), "");
    EXPECT_EQ(s.Get(Sector::fighters), 0);
    EXPECT_EQ(s.Get(Sector::fighterOwner), 0);
    EXPECT_EQ(s.Get(Sector::fighterMode), 0);
    for (int w = 0; w < 3; ++w) EXPECT_EQ(s.Get(Sector::words116, w), 0);
    EXPECT_EQ(s.Get(Sector::armids), 0);
    EXPECT_EQ(s.Get(Sector::limpets), 0);
    EXPECT_EQ(s.Get(Sector::mineOwner), 0);
  }
  // The status line shows a placeholder for the empty name, while the record itself stays empty.
  EXPECT_NE(h.ScreenText().find("\xAF Restoring Sector 6 in Nebulae *Unexplored Space*"), std::string::npos)
      << h.ScreenText();
  // Restoring clears the name, beacon and defence fields one by one. Blanking the whole sector
  // would lose this value.
  EXPECT_EQ(SectorAt(5).Get(Sector::navHazard), 12);
  EXPECT_EQ(SectorAt(9), u.sectors[9]) << "another corporation's fighters stay";
}

// Every line the installer and the engine write has its four columns; a
// shorter one is what is left of a line whose write was cut off, and its
// number is not the sector's ("   1" of "  12...").
TEST_F(KalduninTest, LineCutShortOfItsFourColumnsRestoresNothing) {
  h.io.SetFile("KALDORNS.UI", "   5Orion System\r\n  1\r\n 9\r\n1");
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  EXPECT_EQ(SectorAt(5).Get(Sector::regionName), "Orion System");
  EXPECT_EQ(SectorAt(1), u.sectors[1]);
  EXPECT_EQ(SectorAt(9), u.sectors[9]);
  for (const char* line :
       {"Skipping line 2 of KALDORNS.UI", "Skipping line 3 of KALDORNS.UI", "Skipping line 4 of KALDORNS.UI"})
    EXPECT_NE(h.ScreenText().find(line), std::string::npos) << line << "\n" << h.ScreenText();
}

// A region name with a line end once wrote a line of its own choosing into
// KALDORNS.UI ("  95Excalibur" CR LF "   1Pwned"): such a file on a board
// restores the converted sectors and no other. A line naming a sector of the
// players' is reported by its number, and a converted sector that no line
// restores is named, to be renamed by hand.
TEST_F(KalduninTest, ForgedLinesRenameNoSectorOfThePlayers) {
  u.sectors[1].Set(Sector::regionName, "FedSpace");
  u.sectors[1].Set(Sector::beacon, "Welcome");
  u.sectors[10].Set(Sector::regionName, "Kaldorn Neutral Zone");
  h.Write(u);
  h.io.SetFile("KALDORNS.UI", "   5Excalibur\r\n   1Pwned\r\n   9Pwned\r\n   6\r\n   7\x1b]0;x\a\r\n   8A\r\n");
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  EXPECT_EQ(SectorAt(1), u.sectors[1]);
  EXPECT_EQ(SectorAt(9), u.sectors[9]);
  EXPECT_EQ(SectorAt(5).Get(Sector::regionName), "Excalibur");
  EXPECT_EQ(SectorAt(7).Get(Sector::regionName), "\x1b]0;x\a");  // the record gets the name as it was
  EXPECT_EQ(SectorAt(10).Get(Sector::regionName), "Kaldorn Neutral Zone");
  const std::vector<std::string> lines = h.PlainLines();
  const auto from = std::find(lines.begin(), lines.end(), "\xAF Restoring Sector Information...");
  ASSERT_NE(from, lines.end());
  EXPECT_EQ(std::vector<std::string>(from + 1, from + 8),
            (std::vector<std::string>{
                "  \xAF Restoring Sector 5 in Nebulae Excalibur",
                "  \xAF Skipping line 2 of KALDORNS.UI: sector 1 is not a sector of the empire...",
                "  \xAF Skipping line 3 of KALDORNS.UI: sector 9 is not a sector of the empire...",
                "  \xAF Restoring Sector 6 in Nebulae *Unexplored Space*",
                "  \xAF Restoring Sector 7 in Nebulae ?]0;x?",
                "  \xAF Restoring Sector 8 in Nebulae A",
                "  \xAF Sector 10 keeps the name Kaldorn Neutral Zone: no line of KALDORNS.UI restores it...",
            }));
}

// A sector of the players' that a line names (forged, or edited in) keeps
// its name, but the empire's fighters and mines there go as anywhere: the
// line that restores nothing must not keep them either.
TEST_F(KalduninTest, SectorALineCannotRestoreStillLosesTheEmpiresDefences) {
  Sector& s11 = u.sectors[11];
  s11.Set(Sector::regionName, "Orion System");
  s11.Set(Sector::beacon, "Ann's");
  s11.Set(Sector::fighters, 40);
  s11.Set(Sector::fighterOwner, kEmpire);
  s11.Set(Sector::fighterMode, std::uint8_t{2});
  s11.Set(Sector::armids, std::uint8_t{3});
  s11.Set(Sector::limpets, std::uint8_t{2});
  s11.Set(Sector::mineOwner, kEmpire);
  h.Write(u);
  h.io.SetFile("KALDORNS.UI", kUninstallLines + "  11Pwned\r\n");
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  Sector expected = s11;
  expected.Set(Sector::fighters, 0);
  expected.Set(Sector::fighterOwner, std::int16_t{0});
  expected.Set(Sector::armids, std::uint8_t{0});
  expected.Set(Sector::limpets, std::uint8_t{0});
  expected.Set(Sector::mineOwner, std::int16_t{0});
  EXPECT_EQ(SectorAt(11), expected);
  EXPECT_NE(h.ScreenText().find("Skipping line 7 of KALDORNS.UI: sector 11 is not a sector of the empire"),
            std::string::npos)
      << h.ScreenText();
}

TEST_F(KalduninTest, WritesTheJournalAndDeletesTheSystemsFiles) {
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  // The removal adds one entry to the journal, and it is the first record of that file.
  ASSERT_EQ(fixture::RecordsIn(h.io, fixture::GamePath("TWOPENG.DAT"), JournalEntry::kSize), 1u);
  EXPECT_EQ(h.Load<JournalEntry>("TWOPENG.DAT", 0).Get(JournalEntry::text),
            "~E~iTHE KALDORN STAR EMPIRE~e~i has been removed from this universe...");
  for (const char* gone : {"KALDORNS.DAT", "KALDORNS.UI", "FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT"})
    EXPECT_FALSE(h.io.HasFile(gone)) << gone;
  // The settings and the log are not among the files to delete.
  EXPECT_TRUE(h.io.HasFile("KALDORNS.INI"));
  EXPECT_TRUE(h.io.HasFile(batchtest::kLogPath));

  // A second run finds KALDORNS.DAT gone and stops before changing anything.
  const auto before = h.io.files();
  // KALDORNS.DAT is what marks the empire as installed. With it gone, the run ends with 1 before
  // it reaches the game files.
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(h.ScreenText().find("Unable to open KALDORNS.DAT.  Unable to continue..."), std::string::npos)
      << h.ScreenText();
  for (const auto& [path, bytes] : before) {
    // The harness erases the log at the start of each run, so it is bound to differ and is left
    // out of the comparison.
    if (path == batchtest::kLogPath) continue;
    EXPECT_EQ(h.Bytes(path), bytes) << path;
  }
}

TEST_F(KalduninTest, WithoutUninstallFileTheSectorsKeepTheEmpiresNames) {
  // A missing uninstall file is allowed: the run goes on and skips only the restoring. The next
  // test covers a file that exists but cannot be read, which has to stop the run.
  h.io.files().erase("KALDORNS.UI");
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  const std::vector<std::string> lines = h.PlainLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(h.Lines()[0],
            console::LightRed() + "KALDORNS.UI" + console::Red() + " not found, Sector Nebulaes will not be restored.");
  for (const std::string& l : lines) EXPECT_EQ(l.find("Restoring"), std::string::npos) << l;
  // The elapsed time is the last line, so the closing message is the one before it.
  EXPECT_EQ(lines[lines.size() - 2], "\xAF THE KALDORN STAR EMPIRE has been removed from this universe...");
  EXPECT_EQ(SectorAt(5).Get(Sector::regionName), "Kaldorn Star Empire");
  // The fighters are gone although the name stays, because clearing the empire's defences is a
  // step of its own that does not need KALDORNS.UI.
  EXPECT_EQ(SectorAt(5).Get(Sector::fighterOwner), 0);
  EXPECT_EQ(fixture::RecordsIn(h.io, fixture::GamePath("TWOPENG.DAT"), JournalEntry::kSize), 1u);
  EXPECT_FALSE(h.io.HasFile("KALDORNS.DAT"));
}

// An uninstall file that is there but cannot be read holds the only record
// of the sectors' former names: removing the empire (and KALDORNS.DAT) without
// it would lose them for good. The run stops before any change.
TEST_F(KalduninTest, UnreadableUninstallFileStopsBeforeAnyChange) {
  struct Case {
    const char* name;
    bool hidden;  // the existence test fails too
  } const cases[] = {{"cannot be opened", false}, {"cannot be opened or tested", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    batchtest::BatchHarness fresh;
    fresh.Write(u);
    fresh.WriteSettings();
    fresh.io.SetFile("KALDORNS.DAT", "5\r\n3\r\n");
    fresh.io.SetFile("KALDORNS.UI", kUninstallLines);
    // Opening now gives "access denied", while the file is still in the map and its bytes can be
    // compared afterwards.
    fresh.io.refused.insert("KALDORNS.UI");
    // In the second case the existence test answers no as well. The run must still not treat the
    // file as missing, since the failed open was an access error.
    if (c.hidden) fresh.io.hidden.insert("KALDORNS.UI");
    const auto before = fresh.io.files();
    EXPECT_EQ(fresh.Run(Kaldunin), 1);
    for (const auto& [path, bytes] : before) {
      if (path == batchtest::kLogPath) continue;
      EXPECT_EQ(fresh.Bytes(path), bytes) << path;
    }
    // The loop above compares the files that were there before; this one makes sure that nothing
    // except the log was added, such as a journal file.
    for (const auto& [path, bytes] : fresh.io.files())
      EXPECT_TRUE(path == batchtest::kLogPath || before.count(path)) << path << " was made";
    EXPECT_NE(fresh.ScreenText().find("This error occurred: reading KALDORNS.UI"), std::string::npos)
        << fresh.ScreenText();
    const std::vector<std::string> lines = fresh.PlainLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "\xAF The uninstall file KALDORNS.UI cannot be read: nothing was removed.");
    EXPECT_EQ(lines.back(), "\xAF It holds the sector names to restore; make it readable and run KALDUNIN again.");
  }
}

TEST_F(KalduninTest, StopsBeforeChangingAnythingWhenStartingFails) {
  struct Case {
    const char* name;
    std::function<void(batchtest::BatchHarness&)> breakIt;
    std::string screenText;
  };
  // Each entry damages a finished setup in one way and names the text that must appear on the
  // screen.
  const std::vector<Case> cases{
      {"no KALDORNS.DAT", [](auto& hh) { hh.io.files().erase("KALDORNS.DAT"); },
       "Unable to open KALDORNS.DAT.  Unable to continue..."},
      {"no TWCFIG.DAT", [](auto& hh) { hh.io.files().erase(fixture::GamePath("TWCFIG.DAT")); },
       "This error occurred: Opening tw/TWCFIG.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    batchtest::BatchHarness fresh;
    fresh.Write(u);
    fresh.WriteSettings();
    fresh.io.SetFile("KALDORNS.DAT", "5\r\n3\r\n");
    fresh.io.SetFile("KALDORNS.UI", kUninstallLines);
    c.breakIt(fresh);
    // Taken after the damage, so the file just erased is not expected to be there at the end.
    const auto before = fresh.io.files();
    EXPECT_EQ(fresh.Run(Kaldunin), 1);
    EXPECT_NE(fresh.ScreenText().find(c.screenText), std::string::npos) << fresh.ScreenText();
    for (const auto& [path, bytes] : before) EXPECT_EQ(fresh.Bytes(path), bytes) << path;
    EXPECT_TRUE(fresh.io.HasFile("KALDORNS.UI"));
  }
}

TEST_F(KalduninTest, MissingParameterFileEndsWithOneBeforeAnyWork) {
  const auto before = h.io.files();
  ::testing::internal::CaptureStderr();
  // The first argument holds no @ and is passed over, so the name comes from the second. The file
  // is looked for before the log is opened, which is why the message goes to standard error and
  // the first screen row.
  EXPECT_EQ(Run({"-K", "@NOSUCH.PRM"}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error opening parameter file: NOSUCH.PRM.\n");
  EXPECT_EQ(h.screen.RowText(1), "Error opening parameter file: NOSUCH.PRM.");
  EXPECT_EQ(h.io.files(), before) << "no log, no game file, nothing deleted";

  h.io.SetFile("RUN.PRM", "whatever it says\r\n");
  // The file has to be readable, but what it contains does not matter for the run.
  EXPECT_EQ(Run({"@RUN.PRM"}), 0);
  EXPECT_FALSE(h.io.HasFile("KALDORNS.DAT")) << "a readable parameter file lets the run go on";
}

// A corporation renamed by a player, or blanked by an earlier run, is still
// the one KALDORNS.DAT names: its ships and defences go.
TEST_F(KalduninTest, CorporationNotFoundByNameFallsBackToTheStateFile) {
  u.corps[3].Set(Corp::corpName, "Vemar's Raiders");
  // SetUp has already written the universe with the old name, so the changed one has to be written
  // over it.
  h.Write(u);
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  const std::vector<std::string> lines = h.PlainLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  \xAF No corporation named THE KALDORN STAR EMPIRE found, using corporation 3 of "
                      "KALDORNS.DAT..."),
            lines.end());
  // With no matching name, the owner code -13 comes from the 3 in KALDORNS.DAT. It reaches both
  // the ships and the deployed fighters.
  EXPECT_EQ(ShipAt(3).Get(Ship::inUse), 0);
  EXPECT_EQ(SectorAt(7).Get(Sector::fighters), 0);
  EXPECT_EQ(CorpAt(3), u.corps[3]) << "a corporation without the empire's name is not blanked";
}

// A player's corporation that takes the empire's name is blanked with it,
// but its ships are the player's and stay.
TEST_F(KalduninTest, PlayersCorporationWithTheEmpiresNameKeepsItsShips) {
  // The empire's name occurs inside a longer one and in other case, and this still counts as a
  // match when corporations are blanked. Ownership is decided separately, by the corporation that
  // KALDORNS.DAT names.
  u.corps[5].Set(Corp::corpName, "Fans of The Kaldorn Star Empire");
  u.corps[5].Set(Corp::founderName, "Ann");
  u.ships[4].Set(Ship::owner, std::int16_t{-15});
  h.Write(u);
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  EXPECT_EQ(CorpAt(5).Get(Corp::corpName), "");
  EXPECT_EQ(ShipAt(4), u.ships[4]);
  EXPECT_EQ(ShipAt(3).Get(Ship::inUse), 0);
}

// KALDORNS.DAT left empty by an installation that stopped: the
// corporation's name still tells whose limpets and planets they are.
TEST_F(KalduninTest, EmptyStateFileStillFindsTheEmpiresOwnerCode) {
  // Without a number in the file, the one corporation carrying the empire's name supplies it:
  // record 3 gives -13, and the limpet, planet, ship and mines of that owner are cleared as usual.
  h.io.SetFile("KALDORNS.DAT", "");
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  EXPECT_EQ(ShipAt(1).Get(Ship::limpetOwner), 0);
  EXPECT_EQ(PlanetAt(2).Get(Planet::inUse), 0);
  EXPECT_EQ(ShipAt(3).Get(Ship::inUse), 0);
  EXPECT_EQ(SectorAt(8).Get(Sector::mineOwner), 0);
}

// One rule tells the empire's corporation for every step: the one
// KALDORNS.DAT names when its name says so, else the one corporation with
// the empire's name. Several such names and a state file naming none of
// them: nothing is guessed and nothing changed.
TEST_F(KalduninTest, EveryStepTakesTheSameCorporation) {
  // The state is the content of KALDORNS.DAT, whose second line is the corporation number, and the
  // code is the expected result of the run.
  struct Case {
    const char* what;
    const char* state;
    int code;
    bool fansKeepTheirs;  // corporation 2's limpet and planet stay
    bool empireLimpetGone;
  } cases[] = {
      {"empty state file, two names", "", 1, true, false},
      {"state file names the empire", "5\r\n3\r\n", 0, true, true},
      {"state file names a blank corporation", "5\r\n7\r\n", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe v = EmpireUniverse();
    v.corps[2].Set(Corp::corpName, "Fans of The Kaldorn Star Empire");
    v.corps[2].Set(Corp::founderName, "Ann");
    // Corporation 2, the fans, gets a limpet on ship 4 and planet 3. If a step took 2 for the
    // empire's corporation, one of these would disappear.
    v.ships[4].Set(Ship::limpetOwner, std::int16_t{-12});
    v.planets[3].Set(Planet::owner, std::int16_t{-12});
    // The word "blank" in the description switches this on, so keep it when rewording the case.
    // With corporation 2 blanked, only corporation 3 still has the empire's name, and it is found
    // even though the state file points to the empty corporation 7.
    if (std::string(c.what).find("blank") != std::string::npos) v.corps[2] = Corp{};
    batchtest::BatchHarness run;
    run.Write(v);
    run.WriteSettings();
    run.io.SetFile("KALDORNS.DAT", c.state);
    run.io.SetFile("KALDORNS.UI", kUninstallLines);
    const auto before = run.io.files();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.Run(Kaldunin), c.code) << run.ScreenText();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.code != 0) {
      // Two corporations have the name and the state file decides for neither, so the run must end
      // before its first change to a file.
      for (const auto& [path, bytes] : before)
        if (path != batchtest::kLogPath) EXPECT_EQ(run.Bytes(path), bytes) << path;
      EXPECT_NE(err.find("Corporations 2 and 3 both carry the name THE KALDORN STAR EMPIRE"), std::string::npos) << err;
      EXPECT_NE(err.find("nothing was removed"), std::string::npos) << err;
      continue;
    }
    const Ship fansShip = run.Load<Ship>("TWSHIP.DAT", 4);
    EXPECT_EQ(fansShip.Get(Ship::limpetOwner), c.fansKeepTheirs ? -12 : 0);
    EXPECT_EQ(run.Load<Planet>("TWPLAN.DAT", 3).Get(Planet::inUse), c.fansKeepTheirs ? 1 : 0);
    EXPECT_EQ(run.Load<Ship>("TWSHIP.DAT", 1).Get(Ship::limpetOwner), c.empireLimpetGone ? 0 : kEmpire);
    // Planet 2 was made by Ann, so only the owner code -13 marks it. Its deletion shows that this
    // step settled on corporation 3.
    EXPECT_EQ(run.Load<Planet>("TWPLAN.DAT", 2).Get(Planet::inUse), 0) << "the planet the empire captured";
    EXPECT_EQ(run.Load<Ship>("TWSHIP.DAT", 3).Get(Ship::inUse), 0) << "the empire's own ship";
  }
}

// A file of the system's own that cannot be deleted leaves the other
// programs taking the empire for installed: the run says so on standard
// error and does not end as complete.
TEST_F(KalduninTest, OwnFileThatCannotBeDeletedMakesTheRunIncomplete) {
  for (const char* kept : {"KALDORNS.DAT", "KALDORNS.UI", "FEDSPACE.DAT"}) {
    SCOPED_TRACE(kept);
    batchtest::BatchHarness run;
    run.Write(u);
    run.WriteSettings();
    run.io.SetFile("KALDORNS.DAT", "5\r\n3\r\n");
    run.io.SetFile("KALDORNS.UI", kUninstallLines);
    for (const char* cache : {"FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT"}) run.io.SetFile(cache, "1\r\n");
    run.io.SetReadOnly(kept, true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.Run(Kaldunin), console::kExitRemovalIncomplete);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(run.io.HasFile(kept));
    for (const char* gone : {"KALDORNS.DAT", "KALDORNS.UI", "FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT"})
      if (std::string(gone) != kept) EXPECT_FALSE(run.io.HasFile(gone)) << gone;
    EXPECT_NE(err.find(std::string(kept) + " could not be deleted"), std::string::npos) << err;
    EXPECT_NE(err.find("delete it by hand"), std::string::npos) << err;
    EXPECT_EQ(run.ScreenText().find("has been removed from this universe"), std::string::npos);
    // The game's files are as a complete removal leaves them.
    EXPECT_EQ(run.Load<Ship>("TWSHIP.DAT", 3).Get(Ship::inUse), 0);
    EXPECT_EQ(fixture::RecordsIn(run.io, fixture::GamePath("TWOPENG.DAT"), JournalEntry::kSize), 1u);
  }
}

// The corporation's ships go even when no commander is left to own them.
TEST_F(KalduninTest, CorporationShipsGoWithoutCommanders) {
  // Both commanders become empty records, so no user is left through whom the corporation's ship
  // could be found.
  u.users[2] = User{};
  u.users[3] = User{};
  h.Write(u);
  ASSERT_EQ(Run(), 0) << h.ScreenText();
  EXPECT_EQ(ShipAt(3).Get(Ship::inUse), 0);
  // Its owner field still holds 2, but user 2 is no longer a commander, so the ship is not
  // recognised as the empire's.
  EXPECT_EQ(ShipAt(2), u.ships[2]) << "owned by a user who is no commander";
}

// Whatever operation fails, the run stops with a report; once the fault is
// gone, running again finishes the removal with the same records as one
// clean run.
TEST_F(KalduninTest, RunStoppedByAnIoErrorCanBeRunAgain) {
  ASSERT_EQ(Run(), 0);
  const auto clean = h.io.files();
  const std::uint64_t operations = h.io.OperationCount();
  ASSERT_GT(operations, 100u);

  const std::vector<const char*> compared{"TWSHIP.DAT", "TWPLAN.DAT", "TWUSER.DAT", "TWSECT.DAT", "TWSMF.DAT"};
  int stopped = 0;
  ::testing::internal::CaptureStderr();  // the reports of the failures also go there
  for (std::uint64_t n = 1; n <= operations; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    batchtest::BatchHarness run;
    run.Write(u);
    run.WriteSettings();
    run.io.SetFile("KALDORNS.DAT", "5\r\n3\r\n");
    run.io.SetFile("KALDORNS.UI", kUninstallLines);
    run.io.InjectFault(n, io::MemoryFileIo::Fault::kOnce, 101);
    const int first = run.Run(Kaldunin);
    run.io.ClearFault();
    if (first == 0) continue;  // a failure the run passes over (the log)
    if (first == console::kExitRemovalIncomplete) {
      // The game's files are done; one of the system's own files is left.
      for (const char* file : compared) {
        const std::string path = fixture::GamePath(file);
        EXPECT_EQ(run.Bytes(path), clean.at(path)) << file;
      }
      continue;
    }
    ++stopped;
    ASSERT_TRUE(run.io.HasFile("KALDORNS.DAT")) << "stopped with code " << first;
    ASSERT_EQ(run.Run(Kaldunin), 0) << run.ScreenText();
    for (const char* file : compared) {
      const std::string path = fixture::GamePath(file);
      EXPECT_EQ(run.Bytes(path), clean.at(path)) << file << ", first run ended with " << first;
    }
    // Record 0 may or may not keep the copy; the corporations proper match.
    const std::string corps = fixture::GamePath("TWCORP.DAT");
    for (int c = 1; c <= 50; ++c)
      EXPECT_EQ(fixture::LoadRecord<Corp>(run.io, corps, c), fixture::LoadRecord<Corp>(h.io, corps, c)) << c;
    EXPECT_FALSE(run.io.HasFile("KALDORNS.DAT"));
    EXPECT_FALSE(run.io.HasFile("KALDORNS.UI"));
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_GT(stopped, 50) << "of " << operations << " operations";
}

TEST(ParameterFile, NameIsAfterTheFirstAtOfTheFirstArgumentHoldingOne) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> name;
  };
  // The first argument with an @ decides, and later ones are ignored. The name is everything after
  // its first @, so "@a@b" gives "a@b". A lone @ gives an empty name, which is not the same as
  // having none, and 100 characters are cut to 79.
  const std::vector<Case> cases{
      {{}, std::nullopt},
      {{"-K", "/NOIDLE", "plain"}, std::nullopt},
      {{"-K", "run@PARAMS.TXT", "@OTHER"}, "PARAMS.TXT"},
      {{"@a@b"}, "a@b"},
      {{"@"}, ""},
      {{"@" + std::string(100, 'x')}, std::string(79, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::ParameterFileName(c.args), c.name);
}

}  // namespace
