// The read-only inspections of twverse on a small universe with a
// hand-planted empire, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "support/memory_file_io.h"
#include "tools/twverse/twverse.h"

namespace twverse {
namespace {

// Runs twverse commands in process over an in-memory file store and checks the exit code, the
// captured output and the files left behind. PlantEmpire builds its universe with the tool's own
// make and set commands, adds the empire's side files under w, and the tests then run the
// inspecting commands on it. One Tool keeps its store from run to run but empties both output
// streams at the start of each, so a test copies any text it needs after a later command. The
// tilde text test stands apart and calls the renderer directly.
struct Tool {
  io::MemoryFileIo io;
  std::ostringstream out, err;
  bool colourTerminal = false;
  // The environment is built anew for each call, so a change to colourTerminal takes effect from
  // the next run.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    Environment env{io, out, err, nullptr, colourTerminal};
    // The qualification is needed: inside Tool a plain Run would find this member and not the
    // function under test.
    return twverse::Run(args, env);
  }
  // A failed ASSERT returns from Set only, so the failure is recorded but the calling test carries
  // on with its next statement.
  void Set(const std::vector<std::string>& assignment) {
    std::vector<std::string> args{"set", "w/tw"};
    args.insert(args.end(), assignment.begin(), assignment.end());
    ASSERT_EQ(Run(args), 0) << err.str();
  }
};

// The path is relative to the directory given with --dir: with --dir w, tw means w/tw, where
// PlantEmpire makes the game.
constexpr const char* kIni = "\r\n[GLOBAL]\r\nPathToTW=tw\r\n";

// Territory 50 (home), 51, 52; neutral zone 53; 60 a lane sector one warp
// out (one-way from 53); a commander in user 3 with ship 2; an empire planet;
// fighters at home and a drop in sector 77.
void PlantEmpire(Tool& t, bool withState = true) {
  // This has to come first, since each later set edits a record of the universe made here. 200
  // sectors leave room for the numbers used below, up to 77.
  ASSERT_EQ(t.Run({"make", "w/tw", "--sectors", "200", "--seed", "7"}), 0) << t.err.str();
  t.io.SetFile("w/KALDORNS.INI", kIni);
  // The state file names home sector 50. Leaving it out makes the report find the home by the
  // beacon planted below.
  if (withState) t.io.SetFile("w/KALDORNS.DAT", "50\r\n1\r\n");
  // Sectors 60 and 61 form the lane: the map test expects 60 to carry the lane mark and 61 to be
  // too far out to draw.
  t.io.SetFile("w/FEDSPACE.DAT", "60\r\n61\r\n");
  // The last-on days below are read against this day: 999 is yesterday, and 1003 lies 3 days
  // ahead.
  t.Set({"config", "0", "currentDay=1000"});
  // The owner -11 is what ties fighters and mines to the empire. The amounts differ from each
  // other, so the home row (5,000, 20 and 3) shows a mixed-up column.
  t.Set({"sector", "50", "regionName=Kaldorn Star Empire", "beacon=<< WARNING - KALDORN HOME SECTOR >>",
         "warps=51,52,0,0,0,0", "fighters=5000", "fighterOwner=-11", "armids=20", "limpets=3", "mineOwner=-11"});
  t.Set({"sector", "51", "regionName=Kaldorn Star Empire", "warps=50,53,0,0,0,0"});
  t.Set({"sector", "52", "regionName=Kaldorn Star Empire", "warps=50,0,0,0,0,0"});
  t.Set({"sector", "53", "regionName=Kaldorn Neutral Zone", "warps=51,60,0,0,0,0"});
  t.Set({"sector", "60", "warps=61,0,0,0,0,0"});
  t.Set({"sector", "61", "warps=60,0,0,0,0,0"});
  // This sector has the empire's fighters but not its region name, so it must be listed under the
  // drops and stay out of the 3 territory sectors.
  t.Set({"sector", "77", "fighters=42", "fighterOwner=-11"});
  // Both the owner code and the creator text mark the planet as the empire's. The ore amount has
  // four digits so that the report's thousands separator shows, as 1,234.
  t.Set({"planet", "5", "inUse=1", "name=VESSARA", "creatorName=THE KALDORN STAR EMPIRE", "sector=50", "owner=-11",
         "citadelLevel=4", "fuelOre=1234"});
  t.Set({"user", "3", "inUse=1", "name=Vemar", "secondName=KALDORN1", "turns=77", "lastOn=999", "shipNumber=2",
         "sector=50"});
  // Ship number 0 gives a commander without a ship, and a last-on day later than today is what the
  // report shows as the death delay.
  t.Set({"user", "4", "inUse=1", "name=Kasul", "secondName=KALDORN2", "turns=0", "lastOn=1003", "shipNumber=0"});
  t.Set({"ship", "2", "inUse=1", "name=K'vastor-1", "shipClass=10", "fighters=9000"});
}

TEST(TwverseEmpire, ReportsTerritoryPlanetsCommandersAndDefences) {
  Tool t;
  PlantEmpire(t);
  ASSERT_EQ(t.Run({"empire", "--dir", "w"}), 0) << t.err.str();
  const std::string r = t.out.str();
  for (const char* want : {"Home sector    50", "owner code -11", "Territory      3 sectors\n  50 51 52\n",
                           "Neutral zone   1 sector\n  53\n", "VESSARA", "1,234", "Vemar", "999 (yesterday)",
                           "K'vastor-1 (#2, Havoc GunStar, 9,000 fighters", "Kasul",
                           "1003 (back in 3 days (death delay))", "by sector:\n    77 (42 fighters)\n"})
    EXPECT_NE(r.find(want), std::string::npos) << want << "\n" << r;
  // The home sector row counts its fighters and both kinds of mines.
  EXPECT_NE(r.find("home sector          1        5,000      20        3"), std::string::npos) << r;
  // The commanders' sector numbers end under the end of "sector", the
  // death delay's long last-on text (Kasul's) included.
  const std::size_t head = r.find("  user  name       turns  last on");
  // This must stop the test, because substr throws when it is given npos as its start.
  ASSERT_NE(head, std::string::npos) << r;
  const std::string header = r.substr(head, r.find('\n', head) - head);
  // The 6 is the length of "sector", so sectorEnd is the column just past its last letter. A
  // right-aligned number has its last digit at sectorEnd - 1 and a space at sectorEnd.
  const std::size_t sectorEnd = header.find("sector") + 6;
  std::istringstream rows(r.substr(r.find('\n', head) + 1));
  int seen = 0;
  // The table ends at the first blank line, and seen goes up once for each row checked.
  for (std::string row; std::getline(rows, row) && !row.empty(); ++seen) {
    // The row must reach past sectorEnd before it is indexed there.
    ASSERT_GT(row.size(), sectorEnd) << row;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(row[sectorEnd - 1])) && row[sectorEnd] == ' ')
        << header << "\n" << row;
  }
  // Without this count an empty table would pass, since the loop body would not run. The two rows
  // are users 3 and 4.
  EXPECT_EQ(seen, 2) << r;
}

TEST(TwverseEmpire, LastOnDaysCountAcrossTheDayCountersWrap) {
  Tool t;
  PlantEmpire(t);
  // The day is shown as a signed 16-bit number, so 32768 appears as -32768. Differences must wrap
  // too: from 32767 to -32768 is one day, not 65535 back.
  t.Set({"config", "0", "currentDay=32768"});  // the day after 32767
  t.Set({"user", "3", "lastOn=32767"});
  // 32770 - 65536 = -32766, which is still 2 days after -32768.
  t.Set({"user", "4", "lastOn=32770"});
  ASSERT_EQ(t.Run({"empire", "--dir", "w"}), 0) << t.err.str();
  const std::string r = t.out.str();
  for (const char* want : {"game day -32768", "32767 (yesterday)", "-32766 (back in 2 days (death delay))"})
    EXPECT_NE(r.find(want), std::string::npos) << want << "\n" << r;
}

TEST(TwverseEmpire, WithoutTheStateFileTheMarksStillShow) {
  Tool t;
  PlantEmpire(t, /*withState=*/false);
  ASSERT_EQ(t.Run({"empire", "--dir", "w"}), 0) << t.err.str();
  const std::string r = t.out.str();
  // The missing state file is mentioned in the report, yet the command still succeeds.
  EXPECT_NE(r.find("KALDORNS.DAT not found"), std::string::npos) << r;
  EXPECT_NE(r.find("Home sector    50"), std::string::npos) << r;  // found by its beacon
  EXPECT_NE(r.find("VESSARA"), std::string::npos) << r;            // by its creator text
}

TEST(TwverseInspect, FindsTheGameFilesOrSaysHow) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;  // "" for no KALDORNS.INI
    int code;
    std::string text;  // in stdout on success, stderr otherwise
  };
  // In these cases code 64 goes with a mistake on the command line and code 1 with game files that
  // cannot be found or read. A --game path is used as given, not joined to --dir.
  const Case cases[] = {
      {{"empire", "--dir", "w"}, kIni, 0, "Home sector    50"},
      {{"empire", "--dir=w"}, kIni, 0, "Home sector    50"},
      {{"empire", "--dir", "w"}, "", 1, "name the game directory with --game"},
      {{"empire", "--dir", "w"}, "\r\n[GLOBAL]\r\nPathToTW=\r\n", 1, "PathToTW is empty"},
      {{"empire", "--dir", "w", "--game", "w/tw"}, "", 0, "Home sector    50"},
      {{"empire", "--dir", "w"}, "\r\n[GLOBAL]\r\nPathToTW=nowhere\r\n", 1, "cannot read w/nowhere/TWCFIG.DAT"},
      {{"empire", "--bogus"}, kIni, 64, "unrecognized option '--bogus'; see 'twverse --help'"},
      {{"empire", "--dir", "w", "extra", "-x"}, kIni, 0, "Home sector    50"},  // ignored, with a warning
      {{"journal", "--last", "x"}, kIni, 64, "option '--last' wants a whole number from 0 up, not 'x'"},
      {{"messages", "--colour", "sometimes"}, kIni, 64, "auto, always or never"},
      {{"map", "--dir", "w"}, kIni, 64, "map needs --svg FILE"},
      // --dir before the command, as every program takes it.
      {{"--dir", "w", "empire"}, kIni, 0, "Home sector    50"},
      {{"--dir=w", "empire", "--game", "w/tw"}, "", 0, "Home sector    50"},
      {{"--dir", "w", "make", "u"}, kIni, 64, "make takes its directory as DIR, not with --dir"},
      {{"--dir", "w"}, kIni, 64, "no command given"},
      // A locale named on the command line is one the page or the machine knows.
      {{"report", "--dir", "w", "--html", "w/p.html", "--locale", "de_DE"}, kIni, 0, "twverse: report of game day"},
      {{"report", "--dir", "w", "--html", "w/p.html", "--locale", "C"}, kIni, 0, "twverse: report of game day"},
      {{"report", "--dir", "w", "--html", "w/p.html", "--locale", "xx_YY"}, kIni, 64,
       "--locale 'xx_YY' is neither a locale of this machine"},
      {{"report", "--dir", "w", "--html", "w/p.html", "--locale", "de-DE"}, kIni, 64, "--locale 'de-DE' is neither"},
  };
  // The cases share one planted universe, so they rely on the commands leaving the game files as
  // they were.
  Tool t;
  PlantEmpire(t);
  for (const Case& c : cases) {
    // The INI is set or removed for every case, so none inherits the file of the case before.
    if (c.ini.empty())
      t.io.files().erase("w/KALDORNS.INI");
    else
      t.io.SetFile("w/KALDORNS.INI", c.ini);
    // The failure text prints args[1], so each case needs at least two arguments.
    EXPECT_EQ(t.Run(c.args), c.code) << c.args[1] << "\n" << t.err.str();
    EXPECT_NE((c.code == 0 ? t.out : t.err).str().find(c.text), std::string::npos) << c.text << "\n"
                                                                                   << t.out.str() << t.err.str();
    // The size is tested first because some cases have fewer than four arguments. The whole of
    // stderr is compared, which fixes the order of the warnings and rules out others.
    if (c.args.size() > 3 && c.args[3] == "extra")
      EXPECT_EQ(t.err.str(),
                "twverse: warning: ignoring argument 'extra'\ntwverse: warning: ignoring unknown switch '-x'\n");
  }
}

TEST(TwverseTildeText, ColourCodesBecomeTerminalColoursOrVanish) {
  struct Case {
    std::string text, coloured, plain;
  };
  // A code is a tilde and one character: in "~Bred~i" the ~B becomes bright red, "red" stays, and
  // ~i becomes the black background. The closing reset appears where a colour was written, so
  // "~zno code~" gets none.
  const Case cases[] = {
      {"~Bred~i", "\x1b[91mred\x1b[40m\x1b[0m", "red"},
      {"~cgreen ~hwhite", "\x1b[32mgreen \x1b[37mwhite\x1b[0m", "green white"},
      {"~E~8blink", "\x1b[94m\x1b[5mblink\x1b[0m", "blink"},
      {"~zno code~", "~zno code~", "~zno code~"},            // not codes: kept as written
      {"a \xAF b", "a \xC2\xBB b", "a \xC2\xBB b"},          // CP437 chevron in UTF-8
      {"bell\x07", "bell\xE2\x80\xA2", "bell\xE2\x80\xA2"},  // no control byte reaches the terminal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderTildeText(c.text, true), c.coloured) << c.text;
    EXPECT_EQ(RenderTildeText(c.text, false), c.plain) << c.text;
  }
}

TEST(TwverseMessages, ListsAllOrOneUsersMessages) {
  Tool t;
  PlantEmpire(t);
  t.Set({"message", "1", "to=3", "from=-2", "text=~BYour ship was hit~i by fighters"});
  ASSERT_EQ(t.Run({"messages", "--dir", "w"}), 0) << t.err.str();
  const std::string all = t.out.str();
  EXPECT_NE(all.find("to Vemar (#3), from report -2\n  Your ship was hit by fighters\n"), std::string::npos) << all;
  EXPECT_EQ(all.find('\x1b'), std::string::npos) << "plain when not a terminal";

  // A user can be named without regard to case or given by number.
  for (const std::string who : {"vemar", "3"}) {
    ASSERT_EQ(t.Run({"messages", who, "--dir", "w"}), 0) << t.err.str();
    EXPECT_NE(t.out.str().find("Your ship was hit"), std::string::npos) << who;
    // The search starts at the first indented body line, past the message's own "to Vemar" header,
    // so a hit would be the header of a second message.
    EXPECT_EQ(t.out.str().find("to ", t.out.str().find("\n  ")), std::string::npos) << "only Vemar's: " << t.out.str();
  }
  ASSERT_EQ(t.Run({"messages", "4", "--dir", "w"}), 0);
  // A known user with no messages is a success with a notice; an unknown name, below, is an error.
  EXPECT_EQ(t.out.str(), "No messages for Kasul (#4).\n");
  EXPECT_EQ(t.Run({"messages", "Nobody", "--dir", "w"}), 1);
  EXPECT_NE(t.err.str().find("no user named 'Nobody'"), std::string::npos);

  // The flag stays set for the rest of the test, so the last run shows that --colour never wins
  // over a terminal.
  t.colourTerminal = true;
  ASSERT_EQ(t.Run({"messages", "3", "--dir", "w"}), 0);
  EXPECT_NE(t.out.str().find("\x1b[91mYour ship was hit\x1b[40m by fighters\x1b[0m"), std::string::npos) << t.out.str();
  ASSERT_EQ(t.Run({"messages", "3", "--dir", "w", "--colour", "never"}), 0);
  EXPECT_EQ(t.out.str().find('\x1b'), std::string::npos);
}

TEST(TwverseJournal, PrintsEntriesAndTheLastN) {
  Tool t;
  PlantEmpire(t);
  t.Set({"journal", "0", "text=~Bfirst", "dateText=01/01/89", "timeText=01:00:00 AM"});
  t.Set({"journal", "1", "text=", "dateText="});  // an empty entry is passed over
  t.Set({"journal", "2", "text=~E~iTHE KALDORN STAR EMPIRE~e~i has been removed"});
  ASSERT_EQ(t.Run({"journal", "--dir", "w"}), 0) << t.err.str();
  const std::string all = t.out.str();
  // rfind with position 0 can match only at the very start, so this checks what the output begins
  // with.
  EXPECT_EQ(all.rfind("01/01/89 01:00:00 AM  first\n", 0), 0u) << all;
  EXPECT_NE(all.find("THE KALDORN STAR EMPIRE has been removed\n"), std::string::npos) << all;

  ASSERT_EQ(t.Run({"journal", "--dir", "w", "--last", "1"}), 0);
  std::string last = t.out.str();
  EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
  // Zero is accepted as a count and gives the same notice as an empty journal.
  ASSERT_EQ(t.Run({"journal", "--dir", "w", "--last", "0"}), 0);
  EXPECT_EQ(t.out.str(), "The journal is empty.\n");
  // colourTerminal is false here, so the colour comes from the switch alone.
  ASSERT_EQ(t.Run({"journal", "--dir", "w", "--colour", "always"}), 0);
  EXPECT_NE(t.out.str().find("\x1b[91mfirst\x1b[0m"), std::string::npos) << t.out.str();
}

TEST(TwverseMap, DrawsTheEmpireItsNeighboursAndTheLanes) {
  Tool t;
  PlantEmpire(t);
  ASSERT_EQ(t.Run({"map", "--dir", "w", "--svg", "w/map.svg"}), 0) << t.err.str();
  const std::string svg = t.io.FileText("w/map.svg");
  ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
  for (const char* want :
       {"<g id=\"sector-50\" class=\"sector home\">", ">HOME</text>", "<g id=\"sector-51\" class=\"sector territory\">",
        "<g id=\"sector-53\" class=\"sector neutral\">",
        "<g id=\"sector-60\" class=\"sector other lane\">",  // one warp out, on a lane
        "<title>53 -&gt; 60</title>", "class=\"warp territory\"", "class=\"warp neutral\"", "</svg>\n"})
    EXPECT_NE(svg.find(want), std::string::npos) << want;
  // 61 is two warps out: not drawn.
  EXPECT_EQ(svg.find("id=\"sector-61\""), std::string::npos);
  EXPECT_NE(t.out.str().find("written to w/map.svg"), std::string::npos);
}

TEST(TwverseMap, RefusesAUniverseWithoutTheEmpire) {
  Tool t;
  ASSERT_EQ(t.Run({"make", "w/tw", "--sectors", "100"}), 0);
  // The INI points at a real game, so the refusal comes from the absent empire and not from
  // missing files.
  t.io.SetFile("w/KALDORNS.INI", kIni);
  EXPECT_EQ(t.Run({"map", "--dir", "w", "--svg", "w/map.svg"}), 1);
  EXPECT_NE(t.err.str().find("no sector"), std::string::npos) << t.err.str();
  // A refused map must not leave a file behind.
  EXPECT_FALSE(t.io.HasFile("w/map.svg"));
}

}  // namespace
}  // namespace twverse
