// The settings of KALDORNS.INI: one member per key, named as the key, and
// one key table that the reader, the writer, the editor and the manual page
// all work from.
//
// The file is DOS text: lines end in CR LF, a section starts with a line
// "[NAME]", a setting is a line "Key=Value", a line starting with ";" is a
// comment. Sections and keys match without regard to case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/clock.h"

namespace config {

// The values the batch programs use when KALDORNS.INI cannot be read are the
// member initializers, so Settings{} is the built-in set.
struct Settings {
  // GLOBAL
  std::string PathToTW;        // kept in the case it was written
  std::string EmpirePassword;  // upper case, as read
  // PLANETS
  std::int32_t InitialPlanetFuelOre = 10000;
  std::int32_t InitialPlanetOrganics = 10000;
  std::int32_t InitialPlanetEquipment = 10000;
  std::int32_t InitialPlanetFighters = 10000;
  std::int32_t InitialPlanetColonists = 10000;
  std::uint8_t InitialPlanetCitadel = 7;
  std::int32_t InitialCitadelCredits = 100000;
  std::int32_t InitialPlanetShieldLevel = 50000;
  std::int32_t RestockPlanetFuelOre = 1000;
  std::int32_t RestockPlanetOrganics = 1000;
  std::int32_t RestockPlanetEquipment = 1000;
  std::int32_t RestockPlanetFighters = 1000;
  std::int32_t RestockPlanetColonists = 1000;
  std::int32_t RestockPlanetShields = 5000;
  // HOME SECTOR
  std::int32_t InitialHomeSectorFighters = 100000;
  std::uint8_t InitialHomeSectorArmids = 250;
  std::uint8_t InitialHomeSectorLimpets = 250;
  std::int32_t RestockHomeSectorFighters = 10000;
  std::uint8_t RestockHomeSectorArmids = 250;
  std::uint8_t RestockHomeSectorLimpets = 250;
  // TERRITORIAL
  std::int32_t InitialTerritorialFighters = 1000;
  std::uint8_t InitialTerritorialArmids = 250;
  std::uint8_t InitialTerritorialLimpets = 250;
  std::int32_t RestockTerritorialFighters = 1000;
  std::uint8_t RestockTerritorialArmids = 250;
  std::uint8_t RestockTerritorialLimpets = 250;
  // NEUTRAL ZONE
  std::int32_t InitialNeutralZoneFighters = 1000;
  std::uint8_t InitialNeutralZoneArmids = 250;
  std::uint8_t InitialNeutralZoneLimpets = 250;
  std::int32_t RestockNeutralZoneFighters = 1000;
  std::uint8_t RestockNeutralZoneArmids = 250;
  std::uint8_t RestockNeutralZoneLimpets = 250;
  // ATTACK
  bool AllowClaimPlanets = true;
  bool AllowDestroyPlanets = false;
  bool AllowPhotons = true;
  bool AllowMineDisruptors = true;
  bool AllowPortDestruction = true;
  std::uint8_t DestroyPortOdds = 3;
  std::uint8_t FindCloakedPlayerOdds = 3;
  bool UseDeathDelay = true;
  // ADVANCEMENT
  bool AllowNewPlanets = true;
  std::uint8_t PlanetCreationOdds = 18;
  bool AllowTerritoryExpansion = true;
  bool AllowCitadelUpgrades = true;
  bool AllowFighterMineDrop = true;
  std::uint8_t FighterDropOdds = 20;
  std::int32_t MaxFightersToDrop = 100;  // 0..1000000 everywhere
  std::uint8_t DroppedFighterMode = 2;   // 0 defensive, 1 toll, 2 offensive
  std::uint8_t MineDropOdds = 15;
  std::uint8_t MaxMinesToDrop = 10;
  // SHIPS
  std::uint8_t InitialShipClass = 10;
  std::uint8_t BestShipClass = 16;
  // LOGGING
  bool EnableLogging = true;
  bool ANSIInLog = true;
  // MISCELLANEOUS
  bool KillMessages = true;
  std::uint8_t AllowAllToPlay = 6;  // 1..6
  bool AllowFedSpace = true;
  bool EnableSound = true;
  std::string DaysToRun;      // weekday digits (1 Sunday .. 7 Saturday) or "R"
  std::string DaysToRestock;  // likewise
  std::uint16_t TurnsPerDay = 100;
  bool EnableTimeSlices = false;
  bool EnablePathCalculations = true;

  bool operator==(const Settings&) const = default;
};

// The two results of the day sets for this run.
struct RunFlags {
  bool RunToday = false;
  bool RestockToday = true;
};

// Before the file is read: a run on Fridays, a restock every day.
RunFlags PresetRunFlags(const console::Clock& clock);

// The batch programs' values when the file cannot be read.
Settings BuiltInSettings();
// The values the editor proposes when it finds no file.
Settings EditorDefaults();

// --- the key table ---------------------------------------------------------

enum class KeyType {
  kText,    // std::string, cut to capacity
  kInt32,   // std::int32_t
  kUint16,  // std::uint16_t, low 16 bits of the number read
  kUint8,   // std::uint8_t, low 8 bits of the number read
  kFlag,    // bool
  kMode,    // std::uint8_t 0..2, written DEFENSIVE / TOLL / OFFENSIVE
  kDaySet,  // std::string of weekday digits or "R"
};

// How a number read from the file is stored.
enum class NumberRule {
  kLowBits,  // the low bits that fit the setting's width
  kClamped,  // held to min..max: other programs index or draw with it
};

using SettingMember = std::variant<std::string Settings::*, std::int32_t Settings::*, std::uint16_t Settings::*,
                                   std::uint8_t Settings::*, bool Settings::*>;

struct KeyInfo {
  std::string_view section;  // "PLANETS", ...
  std::string_view key;      // "InitialPlanetFuelOre", ...
  KeyType type;
  std::int64_t min;  // numbers and modes: accepted range
  std::int64_t max;
  std::size_t capacity;  // texts and day sets: most characters held
  // Values as the editor holds them: numbers in decimal, flags "Y"/"N",
  // modes "D"/"T"/"O", texts and day sets as they are.
  std::string_view editorDefault;
  std::string_view builtIn;
  std::string_view meaning;  // one line of English for the manual page
  bool keepsCase;            // read without upper-casing (PathToTW)
  SettingMember member;
  NumberRule numbers = NumberRule::kLowBits;
  // Day sets: the run flag the value decides.
  bool RunFlags::*dayFlag = nullptr;
};

inline constexpr std::array<std::string_view, 10> kSections = {
    "GLOBAL", "PLANETS",     "HOME SECTOR", "TERRITORIAL", "NEUTRAL ZONE",
    "ATTACK", "ADVANCEMENT", "SHIPS",       "LOGGING",     "MISCELLANEOUS"};

// Every key, section by section in the order of kSections, keys in the order
// the file and the editor's screens list them.
std::span<const KeyInfo> Keys();
// The entry of a key (exact spelling), or nullptr.
const KeyInfo* FindKey(std::string_view key);
// Position of a key in Keys(), or Keys().size() when unknown.
std::size_t KeyIndex(std::string_view key);

// The reader's rules for one value as it comes from the file: texts cut to
// their capacity, numbers through TextToInt into the setting's width (or
// held to the key's range where its NumberRule says so), flags
// through ParseFlag, a mode by its first letter D, T or O (anything else
// leaves the mode as it is), day sets as they are.
void ApplyValue(Settings& settings, const KeyInfo& key, std::string_view value);

// A setting in the editor's held form (see KeyInfo::editorDefault). A mode
// outside 0..2 gives an empty text.
std::string HeldText(const Settings& settings, const KeyInfo& key);
// All settings in held form, aligned with Keys().
std::vector<std::string> HeldTexts(const Settings& settings);

// True when the value, upper-cased, is TRUE, YES, Y, 1 or ON.
bool ParseFlag(std::string_view value);

}  // namespace config
