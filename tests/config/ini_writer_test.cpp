// The settings file as the writer leaves it: exact bytes, the editor's held
// texts, failures, and the reader getting back what was written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "config/ini_file.h"
#include "fixture.h"

namespace {

using config_test::Load;
using config_test::Rig;

// Binary mode keeps the \r\n pairs just as they are stored. A file that can't be opened gives an
// empty string, not an error, so the caller has to check for that before comparing.
std::string ExpectedDefaults() {
  std::ifstream in(std::string(KALDORNS_SOURCE_DIR) + "/tests/config/expected_defaults.ini", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteSettings, EditorDefaultsExactBytes) {
  const std::string expected = ExpectedDefaults();
  ASSERT_FALSE(expected.empty());
  Rig rig;
  ASSERT_TRUE(config::WriteSettings(config::EditorDefaults(), rig.io, "KALDORNS.INI"));
  EXPECT_EQ(rig.io.FileText("KALDORNS.INI"), expected);
  // The same text has to come out of the held texts with no file involved, so the two ways of
  // building it can't drift apart by a byte.
  EXPECT_EQ(config::SettingsFileText(config::HeldTexts(config::EditorDefaults())), expected);
}

// IniValueText turns a held text into what follows the equals sign. An empty string and nullopt
// are different answers: "" still gives a line with nothing after the sign, nullopt leaves the
// whole line out. Numbers lose their blanks and leading zeros and are then cut to the width of the
// setting, so 300 in an 8-bit one becomes 300 - 256 = 44. A mode letter is spelled out as its full
// word, in either case of letter.
TEST(WriteSettings, ValueTextOfHeldTexts) {
  struct Case {
    const char* key;
    const char* held;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"AllowPhotons", "T", "T"},  // kept as typed; the batch programs read it as false
      {"AllowPhotons", " Y ", "Y"},
      {"AllowPhotons", "", ""},
      {"DroppedFighterMode", "O", "OFFENSIVE"},
      {"DroppedFighterMode", "OFFENSIVE", "OFFENSIVE"},
      {"DroppedFighterMode", "t", "TOLL"},
      {"DroppedFighterMode", "D", "DEFENSIVE"},
      {"DroppedFighterMode", "X", std::nullopt},
      {"DroppedFighterMode", "", std::nullopt},
      {"InitialPlanetFuelOre", "0050", "50"},
      {"InitialPlanetFuelOre", " 1 000 ", "1000"},
      {"InitialPlanetFuelOre", "", "0"},
      {"InitialHomeSectorArmids", "300", "44"},
      {"TurnsPerDay", "65535", "65535"},
      {"DaysToRun", "", ""},
      {"DaysToRun", "R", "R"},
      {"DaysToRestock", "135", "135"},
      {"PathToTW", "  /srv/Games/TW2002 ", "/srv/Games/TW2002"},
  };
  for (const Case& c : cases) {
    const config::KeyInfo* key = config::FindKey(c.key);
    // The key is dereferenced just below, so a misspelt name has to end the test here.
    ASSERT_NE(key, nullptr) << c.key;
    EXPECT_EQ(config::IniValueText(*key, c.held), c.written) << c.key << " \"" << c.held << "\"";
  }
}

// Mode 7 has no letter, so its held text is empty and no value text exists for it. The write still
// succeeds, and the reader will later keep whatever mode it started with.
TEST(WriteSettings, ModeOutsideRangeLeavesTheLineOut) {
  config::Settings s = config::EditorDefaults();
  s.DroppedFighterMode = 7;
  Rig rig;
  ASSERT_TRUE(config::WriteSettings(s, rig.io, "KALDORNS.INI"));
  const std::string text = rig.io.FileText("KALDORNS.INI");
  EXPECT_EQ(text.find("DroppedFighterMode"), std::string::npos);
  // The neighbours must close up: no blank line and no bare key may mark the place of the missing
  // one.
  EXPECT_NE(text.find("MaxFightersToDrop=250\r\nMineDropOdds=18\r\n"), std::string::npos);
}

// The writer drops blanks inside a key name but only trims the value at its ends. A section name
// keeps its blank, and an empty line goes before the section even at the top of the file.
TEST(IniWriter, KeyWithoutBlanksValueTrimmed) {
  Rig rig;
  config::IniWriter w(rig.io);
  w.IniCreate("X.INI");
  w.IniWriteSection("HOME SECTOR");
  w.IniWriteKey("Allow Photons", "  Y  ");
  // Nothing appears under the final name until IniClose, whose result is therefore the one that
  // tells whether the file was written.
  EXPECT_FALSE(rig.io.HasFile("X.INI"));
  EXPECT_EQ(w.IniClose(), io::Result::kOk);
  EXPECT_EQ(rig.io.FileText("X.INI"), "\r\n[HOME SECTOR]\r\nAllowPhotons=Y\r\n");
}

TEST(WriteSettings, FailureLeavesTheOldFile) {
  Rig rig;
  rig.io.SetFile("KALDORNS.INI", "old");
  // From the first file operation on, everything fails with error 101, so no step of the write
  // gets through. The earlier content must survive in full, neither emptied nor half replaced.
  rig.io.InjectFault(1, io::MemoryFileIo::Fault::kFromThenOn, 101);
  EXPECT_FALSE(config::WriteSettings(config::EditorDefaults(), rig.io, "KALDORNS.INI"));
  rig.io.ClearFault();
  EXPECT_EQ(rig.io.FileText("KALDORNS.INI"), "old");
}

// The file holds the empire's password in the clear.
TEST(WriteSettings, NewFileIsForItsOwnerAndAReplacedOneKeepsItsPermissions) {
  {
    // With no earlier file to copy from, the permissions are 0600: read and write for the owner,
    // nothing for group and others.
    Rig rig;
    ASSERT_TRUE(config::WriteSettings(config::EditorDefaults(), rig.io, "KALDORNS.INI"));
    EXPECT_EQ(rig.io.PermissionsOf("KALDORNS.INI"), 0600u);
  }
  {
    // A file that is already there decides its own permissions. The group's read bit in 0640 must
    // outlive the replacement and not fall back to 0600.
    Rig rig;
    rig.io.SetFile("KALDORNS.INI", "old");
    rig.io.SetPermissions("KALDORNS.INI", 0640);
    ASSERT_TRUE(config::WriteSettings(config::EditorDefaults(), rig.io, "KALDORNS.INI"));
    EXPECT_EQ(rig.io.PermissionsOf("KALDORNS.INI"), 0640u);
  }
  {
    // IniWriter used by itself gives the same 0600, so the protection doesn't hang on going
    // through WriteSettings.
    Rig rig;
    config::IniWriter w(rig.io);
    w.IniCreate("KALDORNS.INI");
    w.IniWriteSection("GLOBAL");
    w.IniWriteKey("EmpirePassword", "SECRET");
    ASSERT_EQ(w.IniClose(), io::Result::kOk);
    EXPECT_EQ(rig.io.PermissionsOf("KALDORNS.INI"), 0600u);
  }
}

// Goes the editor's way: read the file into one text per key, check how each was normalised, write
// the texts back, then change one and write again. The input has bare \n line ends and the output
// \r\n.
TEST(WriteSettings, EditorRoundTripOfTypedTexts) {
  Rig rig;
  rig.SetIni(
      "[GLOBAL]\nPathToTW=/srv/Games/TW\n"
      "[ATTACK]\nAllowPhotons=TRUE\nAllowMineDisruptors=yes\n"
      "[ADVANCEMENT]\nDroppedFighterMode=offensive\nMaxFightersToDrop=1 000 000\n"
      "[MISCELLANEOUS]\nDaysToRun=r\nAllowAllToPlay=9\n");
  config::IniReader ini(rig.io);
  ASSERT_TRUE(ini.IniOpen("KALDORNS.INI"));
  std::vector<std::string> held = config::ReadEditorTexts(ini);
  ini.IniClose();
  // The lambda below indexes without a check, and KeyIndex answers an unknown name with the
  // table's size, so the vector must be full and the names spelled right.
  ASSERT_EQ(held.size(), config::Keys().size());
  // Returns a reference, so that the assignment further down changes the held text itself.
  auto at = [&](const char* key) -> std::string& { return held[config::KeyIndex(key)]; };
  EXPECT_EQ(at("PathToTW"), "/srv/Games/TW");
  EXPECT_EQ(at("AllowPhotons"), "Y");  // what the programs read TRUE as
  EXPECT_EQ(at("AllowMineDisruptors"), "Y");
  EXPECT_EQ(at("DroppedFighterMode"), "OFFENSIVE");
  EXPECT_EQ(at("MaxFightersToDrop"), "1000000");
  EXPECT_EQ(at("DaysToRun"), "R");
  EXPECT_EQ(at("AllowAllToPlay"), "9");        // the batch programs' clamp is theirs
  EXPECT_EQ(at("InitialPlanetCitadel"), "0");  // missing: 0, not the default
  EXPECT_EQ(at("EnableLogging"), "N");         // missing: off, as the programs read it

  // Each pattern starts and ends with a line break. The first pins the key to the start of its
  // line, the last pins the whole value, so that AllowAllToPlay=90 would not pass for 9.
  ASSERT_TRUE(config::WriteSettingsTexts(held, rig.io, "KALDORNS.INI"));
  const std::string text = rig.io.FileText("KALDORNS.INI");
  for (const char* line : {"\r\nPathToTW=/srv/Games/TW\r\n", "\r\nAllowPhotons=Y\r\n", "\r\nAllowMineDisruptors=Y\r\n",
                           "\r\nDroppedFighterMode=OFFENSIVE\r\n", "\r\nDaysToRun=R\r\n", "\r\nEnableLogging=N\r\n",
                           "\r\nAllowAllToPlay=9\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // The file on disk still has a good line for this key from the write before. It must go, since
  // the file is built from the held texts alone and nothing is merged from the old one.
  at("DroppedFighterMode") = "X";
  ASSERT_TRUE(config::WriteSettingsTexts(held, rig.io, "KALDORNS.INI"));
  EXPECT_EQ(rig.io.FileText("KALDORNS.INI").find("DroppedFighterMode"), std::string::npos);
}

TEST(WriteSettings, ReaderGetsBackWhatWasWritten) {
  // The values lie inside what the reader accepts, some right at the edge: 999999 is one below the
  // limit of 1000000, 65535 is the largest 16-bit number, and 2 is within 1..6. Anything beyond
  // would come back clamped and the comparison would fail. Only the path has mixed case, as it is
  // the one key marked to keep it.
  config::Settings odd = config::EditorDefaults();
  odd.PathToTW = "/Games/Mixed Case/TW";
  odd.EmpirePassword = "KALDOR";
  odd.InitialPlanetCitadel = 3;
  odd.MaxFightersToDrop = 999999;
  odd.DroppedFighterMode = 0;
  odd.AllowDestroyPlanets = true;
  odd.EnableSound = false;
  odd.DaysToRun = "246";
  odd.DaysToRestock = "";
  odd.TurnsPerDay = 65535;
  odd.AllowAllToPlay = 2;
  odd.RestockPlanetShields = 4321;
  odd.InitialPlanetShieldLevel = 12345;
  for (const config::Settings& original : {config::EditorDefaults(), odd}) {
    Rig rig;
    ASSERT_TRUE(config::WriteSettings(original, rig.io, "KALDORNS.INI"));
    const config_test::Loaded l = Load(rig);
    ASSERT_TRUE(l.read);
    EXPECT_EQ(l.settings, original);
  }
  // A missing line would leave the reader's starting mode in place, so one mode could pass without
  // being read at all. Trying all three rules that out.
  for (std::uint8_t mode : {0, 1, 2}) {
    config::Settings s = config::EditorDefaults();
    s.DroppedFighterMode = mode;
    Rig rig;
    ASSERT_TRUE(config::WriteSettings(s, rig.io, "KALDORNS.INI"));
    EXPECT_EQ(Load(rig).settings.DroppedFighterMode, mode);
  }
}

}  // namespace
