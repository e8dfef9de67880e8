// The key table against the settings it describes: shape, types, the two
// columns of defaults, and the value rules every reader applies.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/settings.h"

namespace {

using config::KeyInfo;
using config::Keys;
using config::KeyType;
using config::Settings;

TEST(KeyTable, SectionsInOrderKeysUniqueTypesMatchMembers) {
  ASSERT_EQ(Keys().size(), 65u);
  // This index only moves forward. A key whose section lies behind it sends the inner loop to the
  // end of kSections, and the ASSERT_LT names the key. Keys must therefore stay grouped by
  // section, in the order of kSections.
  std::size_t section = 0;
  std::set<std::string_view> names;
  std::set<std::string_view> sectionsSeen;
  for (const KeyInfo& key : Keys()) {
    while (section < config::kSections.size() && config::kSections[section] != key.section) ++section;
    ASSERT_LT(section, config::kSections.size()) << key.key << " out of section order";
    sectionsSeen.insert(key.section);
    // insert reports false for a name that is already there, which would make the second key
    // unreachable by name.
    EXPECT_TRUE(names.insert(key.key).second) << key.key;
    EXPECT_FALSE(key.meaning.empty()) << key.key;
    // Compares addresses: FindKey has to hand out the table's own entry, not a copy or an equal
    // one.
    EXPECT_EQ(config::FindKey(key.key), &key);
    // The position in the member variant that suits the key's type. ApplyValue and HeldText go by
    // the type, so a row with the wrong kind of member must be caught here. A new KeyType needs a
    // case of its own, or it is taken for text.
    std::size_t want = 0;
    switch (key.type) {
      case KeyType::kText:
      case KeyType::kDaySet: want = 0; break;
      case KeyType::kInt32: want = 1; break;
      case KeyType::kUint16: want = 2; break;
      case KeyType::kUint8:
      case KeyType::kMode: want = 3; break;
      case KeyType::kFlag: want = 4; break;
    }
    EXPECT_EQ(key.member.index(), want) << key.key;
    EXPECT_EQ(key.keepsCase, key.key == "PathToTW") << key.key;
  }
  // Catches a section that is listed but has no keys, which the forward walk would skip without a
  // word.
  EXPECT_EQ(sectionsSeen.size(), config::kSections.size());
  EXPECT_EQ(config::FindKey("NoSuchKey"), nullptr);
  EXPECT_EQ(config::KeyIndex("PathToTW"), 0u);
  EXPECT_EQ(config::KeyIndex("EnablePathCalculations"), 64u);
  // An unknown name gives the table's size, one past the last index, so callers have to compare
  // before they index.
  EXPECT_EQ(config::KeyIndex("NoSuchKey"), 65u);
}

// Sets every member away from its built-in value.
Settings Scrambled() {
  Settings s;
  for (const KeyInfo& key : Keys()) {
    switch (key.type) {
      case KeyType::kText:
      case KeyType::kDaySet: config::ApplyValue(s, key, "X"); break;
      case KeyType::kFlag: config::ApplyValue(s, key, key.builtIn == "Y" ? "N" : "Y"); break;
      // A letter the reader doesn't know would leave the mode as it was, so this has to be a valid
      // one other than the built-in O.
      case KeyType::kMode: config::ApplyValue(s, key, "D"); break;
      default: config::ApplyValue(s, key, "0");
    }
  }
  return s;
}

TEST(KeyTable, BuiltInColumnIsWhatTheSettingsStartWith) {
  Settings s = Scrambled();
  // If scrambling had changed nothing, the comparison at the end would hold even with an
  // ApplyValue that does nothing.
  ASSERT_NE(s, config::BuiltInSettings());
  for (const KeyInfo& key : Keys()) config::ApplyValue(s, key, key.builtIn);
  EXPECT_EQ(s, config::BuiltInSettings());
}

// The two columns are separate facts, and neither can be worked out from the other:
// PlanetCreationOdds is 15 in the editor and 18 built in, MineDropOdds the other way round.
// DaysToRun names all seven days in one and is empty in the other.
TEST(KeyTable, DefaultsOfBothColumns) {
  struct Case {
    const char* key;
    const char* editor;
    const char* builtIn;
  };
  const Case cases[] = {
      {"InitialPlanetCitadel", "6", "7"},
      {"TurnsPerDay", "250", "100"},
      {"MaxFightersToDrop", "250", "100"},
      {"DroppedFighterMode", "O", "O"},
      {"InitialNeutralZoneFighters", "0", "1000"},
      {"InitialNeutralZoneLimpets", "250", "250"},
      {"InitialPlanetShieldLevel", "50000", "50000"},
      {"RestockPlanetShields", "5000", "5000"},
      {"InitialCitadelCredits", "1000000", "100000"},
      {"AllowDestroyPlanets", "N", "N"},
      {"EnableTimeSlices", "N", "N"},
      {"DaysToRun", "1234567", ""},
      {"PlanetCreationOdds", "15", "18"},
      {"MineDropOdds", "18", "15"},
      {"PathToTW", "", ""},
  };
  const Settings editor = config::EditorDefaults();
  const Settings builtIn = config::BuiltInSettings();
  for (const Case& c : cases) {
    const KeyInfo* key = config::FindKey(c.key);
    ASSERT_NE(key, nullptr) << c.key;
    EXPECT_EQ(config::HeldText(editor, *key), c.editor) << c.key;
    EXPECT_EQ(config::HeldText(builtIn, *key), c.builtIn) << c.key;
  }
}

// Held texts must carry everything a setting holds. The target starts from scrambled values, so
// for the two sets of defaults a text that is not applied leaves a visible difference. Text i
// belongs to key i of the table.
TEST(KeyTable, HeldTextsReadBackToTheSameSettings) {
  for (const Settings& original : {config::EditorDefaults(), config::BuiltInSettings(), Scrambled()}) {
    Settings s = Scrambled();
    s.DroppedFighterMode = 1;
    const std::vector<std::string> held = config::HeldTexts(original);
    ASSERT_EQ(held.size(), Keys().size());
    for (std::size_t i = 0; i < held.size(); ++i) config::ApplyValue(s, Keys()[i], held[i]);
    EXPECT_EQ(s, original);
  }
}

// What ApplyValue does with poor input depends on the type. A number with a stray letter becomes
// 0, not its leading digits, and an unknown flag word becomes N, but an unknown mode changes
// nothing. Plain numbers wrap: 70000 - 65536 = 4464. AllowAllToPlay is clamped before it is
// narrowed: -3 gives 1, whereas its low 8 bits, 253, would have given 6.
TEST(KeyTable, ValueRulesOfTheReader) {
  struct Case {
    const char* key;
    const char* value;
    const char* held;  // the setting afterwards, in held form
  };
  const Case cases[] = {
      {"InitialPlanetFuelOre", "1 000", "1000"},
      {"InitialPlanetFuelOre", "10K", "0"},
      {"InitialPlanetFuelOre", "", "0"},
      {"InitialHomeSectorArmids", "300", "44"},  // low 8 bits
      {"InitialHomeSectorArmids", "-1", "255"},
      {"TurnsPerDay", "70000", "4464"},  // low 16 bits
      {"TurnsPerDay", "65535", "65535"},
      {"AllowAllToPlay", "4", "4"},
      {"AllowAllToPlay", "0", "1"},  // held to 1..6
      {"AllowAllToPlay", "9", "6"},
      {"AllowAllToPlay", "262", "6"},
      {"AllowAllToPlay", "-3", "1"},
      {"MaxFightersToDrop", "500", "500"},  // a full 32-bit setting
      {"MaxFightersToDrop", "2000000", "1000000"},
      {"MaxFightersToDrop", "-5", "0"},
      {"EmpirePassword", "ABCDEFGHIJ", "ABCDEFGH"},
      {"DroppedFighterMode", "TOLL", "T"},
      {"DroppedFighterMode", "DEF", "D"},
      {"DroppedFighterMode", "X", "O"},  // unchanged
      {"DroppedFighterMode", "", "O"},
      {"AllowPhotons", "ON", "Y"},
      {"AllowPhotons", "YES", "Y"},
      {"AllowPhotons", "1", "Y"},
      {"AllowPhotons", "TRUE", "Y"},
      {"AllowPhotons", "on", "Y"},
      {"AllowPhotons", "T", "N"},
      {"AllowPhotons", "YESS", "N"},
      {"AllowPhotons", "", "N"},
      {"DaysToRun", "R", "R"},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so that the mode rows marked as unchanged show the starting O
    // and not the result of the row before.
    Settings s;
    const KeyInfo* key = config::FindKey(c.key);
    ASSERT_NE(key, nullptr) << c.key;
    config::ApplyValue(s, *key, c.value);
    EXPECT_EQ(config::HeldText(s, *key), c.held) << c.key << " = \"" << c.value << "\"";
  }
  // Paths here are longer than on DOS: the whole path up to the 255
  // characters the editor and the file hold.
  for (std::size_t length : {92u, 255u, 300u}) {
    // 92 goes in whole, 255 just fits, and 300 loses its last 45 characters without an error.
    Settings s;
    config::ApplyValue(s, *config::FindKey("PathToTW"), std::string(length, 'a'));
    EXPECT_EQ(s.PathToTW, std::string(std::min<std::size_t>(length, 255), 'a'));
  }
}

TEST(KeyTable, ModeOutsideItsRangeHasNoHeldLetter) {
  Settings s;
  // The valid modes are 0 to 2, so 3 is the first one past the end. The empty text is what makes
  // the writer leave the line out.
  s.DroppedFighterMode = 3;
  EXPECT_EQ(config::HeldText(s, *config::FindKey("DroppedFighterMode")), "");
}

}  // namespace
