// The lookup rules of the settings reader and what LoadSettings makes of a
// file: status lines, widths, flags, the fighter mode, the day sets.
#include <gtest/gtest.h>

#include <string>

#include "config/ini_file.h"
#include "fixture.h"

namespace {

using config_test::Load;
using config_test::Rig;

TEST(IniRead, LookupRules) {
  // The name only labels a failure. An expected value of "" means the lookup found nothing, which
  // the reader does not tell apart from an empty value.
  struct Case {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
  };
  // Taken together, the cases describe a plain line scan. A section line has a bracket of either
  // kind as its first and last character, so a blank outside the brackets spoils it. After the
  // section is found, the scan runs on past later section lines. The key matches anywhere in a
  // line, and only a semicolon in the first column makes a comment. The first matching line
  // decides: without "=" it gives "", even if a good line follows.
  const Case cases[] = {
      {"lower-case section", "[planets]\nInitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", "5"},
      {"upper-case section", "[PLANETS]\nInitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", "5"},
      {"blank before the bracket", " [PLANETS]\nInitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", ""},
      {"blank after the bracket", "[PLANETS] \nInitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", ""},
      {"brackets anywhere make a section line", "]PLANETS[\nInitialPlanetFuelOre=5\n", "PLANETS",
       "InitialPlanetFuelOre", "5"},
      {"key in any case, blanks around", "[PLANETS]\ninitialplanetfuelore = 1 000 \n", "PLANETS",
       "InitialPlanetFuelOre", "1 000"},
      {"value upper-cased", "[GLOBAL]\nEmpirePassword= secret\n", "GLOBAL", "EmpirePassword", "SECRET"},
      {"comment skipped, next line used", "[PLANETS]\n;InitialPlanetFuelOre=5\nInitialPlanetFuelOre=7\n", "PLANETS",
       "InitialPlanetFuelOre", "7"},
      {"a comment only", "[PLANETS]\n; InitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", ""},
      {"blank before ; is no comment", "[PLANETS]\n ;InitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", "5"},
      {"key taken from a later section", "[PLANETS]\nOther=1\n[HOME SECTOR]\nInitialPlanetFuelOre=9\n", "PLANETS",
       "InitialPlanetFuelOre", "9"},
      {"key before its section is not seen", "InitialPlanetFuelOre=3\n[PLANETS]\n", "PLANETS", "InitialPlanetFuelOre",
       ""},
      {"section line holding the key is skipped", "[PLANETS]\n[InitialPlanetFuelOre=1]\nInitialPlanetFuelOre=3\n",
       "PLANETS", "InitialPlanetFuelOre", "3"},
      {"first section of the name wins", "[ATTACK]\nK=1\n[ATTACK]\nK=2\n", "ATTACK", "K", "1"},
      {"key contained in a longer word", "[ATTACK]\nXAllowPhotonsY=1\n", "ATTACK", "AllowPhotons", "1"},
      {"value after the first =", "[GLOBAL]\nEmpirePassword=A=B\n", "GLOBAL", "EmpirePassword", "A=B"},
      {"key line without =", "[PLANETS]\nInitialPlanetFuelOre 5\nInitialPlanetFuelOre=6\n", "PLANETS",
       "InitialPlanetFuelOre", ""},
      {"tabs around the value", "[ATTACK]\nAllowPhotons =\tyes\t\n", "ATTACK", "AllowPhotons", "YES"},
      {"missing section", "[ATTACK]\nInitialPlanetFuelOre=5\n", "PLANETS", "InitialPlanetFuelOre", ""},
      {"section name with blank", "[neutral zone]\nInitialNeutralZoneArmids=4\n", "NEUTRAL ZONE",
       "InitialNeutralZoneArmids", "4"},
  };
  for (const Case& c : cases) {
    Rig rig;
    // SetIni turns each LF into CR LF, so the table also shows that no carriage return is left in
    // a value.
    rig.SetIni(c.file);
    config::IniReader ini(rig.io);
    ASSERT_TRUE(ini.IniOpen("KALDORNS.INI")) << c.name;
    EXPECT_EQ(ini.IniRead(c.section, c.key), c.value) << c.name;
  }
}

TEST(IniRead, EveryLookupStartsAtTheTopAndLfFilesWork) {
  Rig rig;
  // SetFile keeps the bare LF endings. B stands before A, so reading A and then B only works if
  // the second lookup goes back to the top.
  rig.io.SetFile("KALDORNS.INI", "[B]\nK=2\n[A]\nK=1\n");
  config::IniReader ini(rig.io);
  ASSERT_TRUE(ini.IniOpen("KALDORNS.INI"));
  EXPECT_EQ(ini.IniRead("A", "K"), "1");
  EXPECT_EQ(ini.IniRead("B", "K"), "2");
  EXPECT_EQ(ini.IniRead("A", "K"), "1");
  ini.IniClose();
  // After closing, a lookup gives an empty string, although the same key was found a moment ago.
  EXPECT_EQ(ini.IniRead("A", "K"), "");
}

TEST(IniRead, AsWrittenKeepsCase) {
  Rig rig;
  rig.SetIni("[GLOBAL]\nPathToTW =  /home/Sysop/TW2002 \n");
  config::IniReader ini(rig.io);
  ASSERT_TRUE(ini.IniOpen("KALDORNS.INI"));
  // Blanks around the value are trimmed in both readings; only the change to upper case differs.
  // Paths need this form where file names are case-sensitive.
  EXPECT_EQ(ini.IniReadAsWritten("GLOBAL", "PathToTW"), "/home/Sysop/TW2002");
  EXPECT_EQ(ini.IniRead("GLOBAL", "PathToTW"), "/HOME/SYSOP/TW2002");
}

TEST(LoadSettings, MissingFileKeepsBuiltInValuesAfterRedLine) {
  Rig rig;
  const config_test::Loaded l = Load(rig);
  EXPECT_FALSE(l.read);
  // Load starts from the built-in settings, so equality shows that the failed read changed no
  // field. The run flags likewise keep their presets, taken from the fixture's Friday clock.
  EXPECT_EQ(l.settings, config::BuiltInSettings());
  EXPECT_EQ(l.settings.InitialPlanetCitadel, 7);
  EXPECT_EQ(l.settings.TurnsPerDay, 100);
  EXPECT_TRUE(l.run.RunToday);  // a Friday
  EXPECT_TRUE(l.run.RestockToday);
  EXPECT_EQ(rig.screen.RowText(1), "\xAF  Error reading KALDORNS.INI; Re-run Config Program...");
  EXPECT_EQ(rig.screen.At(1, 1).attribute & 0x0F, 12);  // light red
}

TEST(LoadSettings, StatusLinesStayOutOfTheLog) {
  for (bool present : {false, true}) {
    Rig rig;
    if (present) rig.SetIni("[GLOBAL]\n");
    // The log is open and logging is on before the settings are read, so a status line sent to the
    // log would show up in the final check.
    rig.out.log().Open("KALDORNS.LOG", true, "01/01/95", "12:00:00 PM");
    rig.out.SetLogging(true);
    const config_test::Loaded l = Load(rig);
    EXPECT_EQ(l.read, present);
    if (present) {
      EXPECT_EQ(rig.screen.RowText(1), "\xAF  Reading KALDORNS.INI...");
      EXPECT_EQ(rig.screen.At(1, 1).attribute & 0x0F, 2);  // green
    }
    const std::string log = rig.io.FileText("KALDORNS.LOG");
    EXPECT_EQ(log.find("KALDORNS.INI"), std::string::npos) << log;
  }
}

TEST(LoadSettings, ReadErrorCountsAsUnreadableFile) {
  Rig rig;
  rig.SetIni("[PLANETS]\nInitialPlanetCitadel=3\n");
  // The open succeeds and every call from the first read on fails. The citadel value 3 in the file
  // must not reach the settings, which stay whole at the built-in values.
  rig.io.InjectFault(2, io::MemoryFileIo::Fault::kFromThenOn, 100);
  const config_test::Loaded l = Load(rig);
  EXPECT_FALSE(l.read);
  EXPECT_EQ(l.settings, config::BuiltInSettings());
}

TEST(LoadSettings, ValuesOfAHandEditedFile) {
  Rig rig;
  rig.SetIni(
      "[global]\n"
      "PathToTW = /srv/Games/TW2002\n"
      "EmpirePassword = kaldor99x\n"
      "[PLANETS]\n"
      "initialplanetfuelore = 1 000\n"
      "InitialPlanetOrganics=10k\n"
      ";InitialPlanetEquipment=5\n"
      "InitialPlanetEquipment=6\n"
      "[HOME SECTOR]\n"
      "InitialHomeSectorArmids=300\n"
      "[ATTACK]\n"
      "AllowPhotons=on\n"
      "AllowMineDisruptors=Yes\n"
      "AllowPortDestruction=1\n"
      "AllowClaimPlanets=T\n"
      "[ADVANCEMENT]\n"
      "DroppedFighterMode=toll\n"
      "MaxFightersToDrop=400\n"
      "[MISCELLANEOUS]\n"
      "AllowAllToPlay=0\n"
      "TurnsPerDay=65537\n");
  const config_test::Loaded l = Load(rig);
  ASSERT_TRUE(l.read);
  const config::Settings& s = l.settings;
  EXPECT_EQ(s.PathToTW, "/srv/Games/TW2002");
  // Upper-cased and cut to eight characters, so the ninth is lost.
  EXPECT_EQ(s.EmpirePassword, "KALDOR99");
  // The reader keeps the blank inside "1 000"; the conversion to a number drops it.
  EXPECT_EQ(s.InitialPlanetFuelOre, 1000);
  // "10k" is not read as 10: one stray letter makes the whole value 0.
  EXPECT_EQ(s.InitialPlanetOrganics, 0);
  EXPECT_EQ(s.InitialPlanetEquipment, 6);
  // Mine counts keep only 8 bits: 300 - 256 = 44.
  EXPECT_EQ(s.InitialHomeSectorArmids, 44);
  EXPECT_TRUE(s.AllowPhotons);
  EXPECT_TRUE(s.AllowMineDisruptors);
  EXPECT_TRUE(s.AllowPortDestruction);
  // "on", "Yes" and "1" switch a flag on, but "T" does not.
  EXPECT_FALSE(s.AllowClaimPlanets);
  EXPECT_EQ(s.DroppedFighterMode, 1);
  EXPECT_EQ(s.MaxFightersToDrop, 400);
  // The 0 in the file is raised to 1, the lowest number of commanders.
  EXPECT_EQ(s.AllowAllToPlay, 1);
  // Only 16 bits are kept, unsigned: 65537 - 65536 = 1.
  EXPECT_EQ(s.TurnsPerDay, 1);
  // Keys missing from a readable file give zeros, not the built-in values.
  EXPECT_EQ(s.InitialPlanetCitadel, 0);
  EXPECT_FALSE(s.EnableLogging);
  EXPECT_EQ(s.InitialNeutralZoneFighters, 0);
}

TEST(LoadSettings, UnknownFighterModeKeepsTheBuiltInOne) {
  // An unknown word and an empty value both leave mode 2 in place. This differs from numbers and
  // flags, where an empty value gives zero or false.
  for (const char* value : {"X", ""}) {
    Rig rig;
    rig.SetIni(std::string("[ADVANCEMENT]\nDroppedFighterMode=") + value + "\n");
    EXPECT_EQ(Load(rig).settings.DroppedFighterMode, 2) << value;
  }
}

TEST(LoadSettings, FileWithoutNeutralZoneGivesZeros) {
  Rig rig;
  std::string text = config::SettingsFileText(config::HeldTexts(config::EditorDefaults()));
  // Both searches include the line end before the header, so the cut removes the whole section and
  // leaves [ATTACK] at the start of its own line, where it is still recognised.
  const std::size_t from = text.find("\r\n[NEUTRAL ZONE]");
  const std::size_t to = text.find("\r\n[ATTACK]");
  ASSERT_NE(from, std::string::npos);
  text.erase(from, to - from);
  rig.io.SetFile("KALDORNS.INI", text);
  const config::Settings s = Load(rig).settings;
  EXPECT_EQ(s.InitialNeutralZoneFighters, 0);
  EXPECT_EQ(s.InitialNeutralZoneArmids, 0);
  EXPECT_EQ(s.InitialNeutralZoneLimpets, 0);
  EXPECT_EQ(s.RestockNeutralZoneFighters, 0);
  EXPECT_EQ(s.RestockNeutralZoneArmids, 0);
  EXPECT_EQ(s.RestockNeutralZoneLimpets, 0);
  // These two keys lie outside the cut, so their values show that the rest of the file was still
  // read.
  EXPECT_EQ(s.RestockTerritorialLimpets, 250);
  EXPECT_TRUE(s.AllowClaimPlanets);
}

TEST(LoadSettings, DaySetsOfWeekdayDigits) {
  struct Case {
    const char* run;
    const char* restock;
    int weekDay;
    bool runToday, restockToday;
  };
  using namespace config_test;
  // Digits count from Sunday as 1, so "26" means Monday and Friday. In the last case a Tuesday,
  // digit 3, is missing from "7" but present in "3", which shows that the two sets are judged
  // separately.
  const Case cases[] = {
      {"26", "26", kMonday, true, true},
      {"26", "26", kFriday, true, true},
      {"26", "26", kTuesday, false, false},
      {"26", "26", kSunday, false, false},
      {"1234567", "1234567", kTuesday, true, true},
      {"", "", kFriday, false, false},  // no digit: no run, even on a Friday
      {"7", "3", kTuesday, false, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    // The clock must be set before Load, which takes both the preset flags and the weekday from
    // it.
    rig.clock.Set(DayOfWeek(c.weekDay));
    rig.SetIni(std::string("[MISCELLANEOUS]\nDaysToRun=") + c.run + "\nDaysToRestock=" + c.restock + "\n");
    const Loaded l = Load(rig);
    EXPECT_EQ(l.run.RunToday, c.runToday) << c.run << " on day " << c.weekDay;
    EXPECT_EQ(l.run.RestockToday, c.restockToday) << c.restock << " on day " << c.weekDay;
    EXPECT_EQ(l.settings.DaysToRun, c.run);
  }
}

TEST(LoadSettings, RandomDaySets) {
  using namespace config_test;
  int wins = 0, losses = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    // A second generator with the same seed foretells the draw LoadSettings will make. Below(100)
    // + 1 lies between 1 and 100, so a result up to 50 wins half the time.
    console::Random oracle(seed);
    const bool runDraw = oracle.Below(100) + 1 <= 50;
    // Both weekdays use the same seed and so the same draw, which leaves the day as the only
    // difference.
    for (int weekDay : {kMonday, kFriday}) {
      Rig rig;
      rig.clock.Set(DayOfWeek(weekDay));
      rig.SetIni("[MISCELLANEOUS]\nDaysToRun=r\nDaysToRestock=R\n");
      const Loaded l = Load(rig, seed);
      // A Friday runs anyway; on other days the draw decides.
      EXPECT_EQ(l.run.RunToday, weekDay == kFriday || runDraw) << seed;
      // Restocking was already on, and a lost draw leaves it on.
      EXPECT_TRUE(l.run.RestockToday) << seed;
      EXPECT_EQ(l.settings.DaysToRun, "R");
    }
    (runDraw ? wins : losses)++;
  }
  // Both outcomes must occur among the 40 seeds, or one side of the rule would go untested.
  EXPECT_GT(wins, 0);
  EXPECT_GT(losses, 0);
}

TEST(LoadSettings, RestockDrawComesAfterTheRunDraw) {
  using namespace config_test;
  int checked = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    console::Random oracle(seed);
    // Discards the draw that belongs to DaysToRun, so the next one matches DaysToRestock. If
    // LoadSettings drew in the other order, the forecast would fail for some seeds.
    oracle.Below(100);
    const bool restockDraw = oracle.Below(100) + 1 <= 50;
    Rig rig;
    rig.clock.Set(DayOfWeek(kMonday));
    rig.SetIni("[MISCELLANEOUS]\nDaysToRun=R\nDaysToRestock=R\n");
    console::Random random(seed);
    config::Settings s;
    // Both flags start off, unlike in Load. With the preset flags restocking would already be on,
    // and a lost draw could not be seen.
    config::RunFlags run{false, false};
    ASSERT_TRUE(config::LoadSettings(s, run, rig.out, rig.io, rig.clock, random));
    EXPECT_EQ(run.RestockToday, restockDraw) << seed;
    checked += restockDraw ? 1 : 0;
  }
  // Without a single winning seed, the loop would only have compared false with false.
  EXPECT_GT(checked, 0);
}

TEST(PresetRunFlags, FridayRunsRestockAlways) {
  using namespace config_test;
  // Days 1 to 7 of the fixture's month cover each weekday once, and only day 6 is a Friday.
  for (int d = 1; d <= 7; ++d) {
    console::FixedClock clock(DayOfWeek(d));
    const config::RunFlags run = config::PresetRunFlags(clock);
    EXPECT_EQ(run.RunToday, d == kFriday) << d;
    EXPECT_TRUE(run.RestockToday);
  }
}

}  // namespace
