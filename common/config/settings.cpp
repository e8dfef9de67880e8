/*
 * Holds the table that describes the settings, and the code that uses it to move values between
 * text and a Settings object. Each entry names a section, a key, a type and a pointer to the
 * member that holds the value, so ApplyValue and HeldText need one branch per type rather than one
 * per setting. ApplyValue parses text into the member; HeldText gives the member back in a form
 * ApplyValue can read. Keys, KeyIndex and HeldTexts all count by the table's order, so lists of
 * texts that go with them must keep that order too.
 */
#include "config/settings.h"

#include <algorithm>
#include <type_traits>

#include "console/calendar.h"
#include "console/text.h"

namespace config {

namespace {

using S = Settings;
using K = KeyType;

// Upper bound of the large amounts in the table below. A bound changes a stored number only where
// the entry says NumberRule::kClamped, as MaxFightersToDrop and AllowAllToPlay do; ApplyValue
// takes the others as they come, in the width of their type. An entry's type must also match its
// member: kInt32 needs a std::int32_t member, kUint8 and kMode a std::uint8_t, kText and kDaySet a
// string. The compiler does not check this pairing; on a mismatch std::get throws when the entry
// is used.
constexpr std::int64_t kMillion = 1000000;

// Section, key, type, min, max, capacity, editor default, built-in, meaning,
// keeps case, member, and where they differ from the usual: the number rule
// and the run flag of a day set.
constexpr KeyInfo kKeys[] = {
    // GLOBAL
    {"GLOBAL", "PathToTW", K::kText, 0, 0, 255, "", "", "directory of the game's data files", true, &S::PathToTW},
    {"GLOBAL", "EmpirePassword", K::kText, 0, 0, 8, "", "",
     "password given to the empire's corporation and to every ship it gets", false, &S::EmpirePassword},
    // PLANETS
    {"PLANETS", "InitialPlanetFuelOre", K::kInt32, 1, kMillion, 0, "1000000", "10000",
     "fuel ore on each home planet the installer creates", false, &S::InitialPlanetFuelOre},
    {"PLANETS", "InitialPlanetOrganics", K::kInt32, 1, kMillion, 0, "1000000", "10000",
     "organics on each new home planet", false, &S::InitialPlanetOrganics},
    {"PLANETS", "InitialPlanetEquipment", K::kInt32, 1, kMillion, 0, "1000000", "10000",
     "equipment on each new home planet", false, &S::InitialPlanetEquipment},
    {"PLANETS", "InitialPlanetFighters", K::kInt32, 1, kMillion, 0, "1000000", "10000",
     "fighters on each new home planet", false, &S::InitialPlanetFighters},
    {"PLANETS", "InitialPlanetColonists", K::kInt32, 1, kMillion, 0, "1000000", "10000",
     "colonists on each new home planet", false, &S::InitialPlanetColonists},
    {"PLANETS", "InitialPlanetCitadel", K::kUint8, 0, 6, 0, "6", "7", "citadel level of each new home planet", false,
     &S::InitialPlanetCitadel},
    {"PLANETS", "InitialCitadelCredits", K::kInt32, 1, kMillion, 0, "1000000", "100000",
     "credits in the citadel of each empire planet", false, &S::InitialCitadelCredits},
    {"PLANETS", "InitialPlanetShieldLevel", K::kInt32, 1, 500000, 0, "50000", "50000",
     "planetary shields of each new home planet", false, &S::InitialPlanetShieldLevel},
    {"PLANETS", "RestockPlanetFuelOre", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "fuel ore an empire planet is restocked to", false, &S::RestockPlanetFuelOre},
    {"PLANETS", "RestockPlanetOrganics", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "organics an empire planet is restocked to", false, &S::RestockPlanetOrganics},
    {"PLANETS", "RestockPlanetEquipment", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "equipment an empire planet is restocked to", false, &S::RestockPlanetEquipment},
    {"PLANETS", "RestockPlanetFighters", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "fighters an empire planet is restocked to", false, &S::RestockPlanetFighters},
    {"PLANETS", "RestockPlanetColonists", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "colonists an empire planet is restocked to", false, &S::RestockPlanetColonists},
    {"PLANETS", "RestockPlanetShields", K::kInt32, 1, 500000, 0, "5000", "5000",
     "planetary shields an empire planet is restocked to", false, &S::RestockPlanetShields},
    // HOME SECTOR
    {"HOME SECTOR", "InitialHomeSectorFighters", K::kInt32, 1, kMillion, 0, "1000000", "100000",
     "fighters the installer places in the home sector", false, &S::InitialHomeSectorFighters},
    {"HOME SECTOR", "InitialHomeSectorArmids", K::kUint8, 0, 250, 0, "250", "250",
     "armid mines the installer places in the home sector", false, &S::InitialHomeSectorArmids},
    {"HOME SECTOR", "InitialHomeSectorLimpets", K::kUint8, 0, 250, 0, "250", "250",
     "limpet mines the installer places in the home sector", false, &S::InitialHomeSectorLimpets},
    {"HOME SECTOR", "RestockHomeSectorFighters", K::kInt32, 1, kMillion, 0, "1000000", "10000",
     "fighters the home sector is restocked to", false, &S::RestockHomeSectorFighters},
    {"HOME SECTOR", "RestockHomeSectorArmids", K::kUint8, 0, 250, 0, "250", "250",
     "armid mines the home sector is restocked to", false, &S::RestockHomeSectorArmids},
    {"HOME SECTOR", "RestockHomeSectorLimpets", K::kUint8, 0, 250, 0, "250", "250",
     "limpet mines the home sector is restocked to", false, &S::RestockHomeSectorLimpets},
    // TERRITORIAL
    {"TERRITORIAL", "InitialTerritorialFighters", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "fighters the installer places in each territory sector", false, &S::InitialTerritorialFighters},
    {"TERRITORIAL", "InitialTerritorialArmids", K::kUint8, 0, 250, 0, "250", "250",
     "armid mines the installer places in each territory sector", false, &S::InitialTerritorialArmids},
    {"TERRITORIAL", "InitialTerritorialLimpets", K::kUint8, 0, 250, 0, "250", "250",
     "limpet mines the installer places in each territory sector", false, &S::InitialTerritorialLimpets},
    {"TERRITORIAL", "RestockTerritorialFighters", K::kInt32, 1, kMillion, 0, "1000000", "1000",
     "fighters each territory sector is restocked to", false, &S::RestockTerritorialFighters},
    {"TERRITORIAL", "RestockTerritorialArmids", K::kUint8, 0, 250, 0, "250", "250",
     "armid mines each territory sector is restocked to", false, &S::RestockTerritorialArmids},
    {"TERRITORIAL", "RestockTerritorialLimpets", K::kUint8, 0, 250, 0, "250", "250",
     "limpet mines each territory sector is restocked to", false, &S::RestockTerritorialLimpets},
    // NEUTRAL ZONE
    {"NEUTRAL ZONE", "InitialNeutralZoneFighters", K::kInt32, 0, kMillion, 0, "0", "1000",
     "fighters the installer places in each neutral zone sector", false, &S::InitialNeutralZoneFighters},
    {"NEUTRAL ZONE", "InitialNeutralZoneArmids", K::kUint8, 0, 250, 0, "0", "250",
     "armid mines the installer places in each neutral zone sector", false, &S::InitialNeutralZoneArmids},
    {"NEUTRAL ZONE", "InitialNeutralZoneLimpets", K::kUint8, 0, 250, 0, "250", "250",
     "limpet mines the installer places in each neutral zone sector", false, &S::InitialNeutralZoneLimpets},
    {"NEUTRAL ZONE", "RestockNeutralZoneFighters", K::kInt32, 0, kMillion, 0, "0", "1000",
     "kept in the file; no program uses it", false, &S::RestockNeutralZoneFighters},
    {"NEUTRAL ZONE", "RestockNeutralZoneArmids", K::kUint8, 0, 250, 0, "0", "250",
     "kept in the file; no program uses it", false, &S::RestockNeutralZoneArmids},
    {"NEUTRAL ZONE", "RestockNeutralZoneLimpets", K::kUint8, 0, 250, 0, "250", "250",
     "kept in the file; no program uses it", false, &S::RestockNeutralZoneLimpets},
    // ATTACK
    {"ATTACK", "AllowClaimPlanets", K::kFlag, 0, 1, 0, "Y", "Y", "commanders may claim planets", false,
     &S::AllowClaimPlanets},
    {"ATTACK", "AllowDestroyPlanets", K::kFlag, 0, 1, 0, "N", "N", "commanders may destroy planets", false,
     &S::AllowDestroyPlanets},
    {"ATTACK", "AllowPhotons", K::kFlag, 0, 1, 0, "Y", "Y", "commanders may use photon missiles", false,
     &S::AllowPhotons},
    {"ATTACK", "AllowMineDisruptors", K::kFlag, 0, 1, 0, "Y", "Y", "commanders may use mine disruptors", false,
     &S::AllowMineDisruptors},
    {"ATTACK", "AllowPortDestruction", K::kFlag, 0, 1, 0, "Y", "Y", "commanders may destroy ports", false,
     &S::AllowPortDestruction},
    {"ATTACK", "DestroyPortOdds", K::kUint8, 0, 100, 0, "10", "3", "percent chance to destroy a port", false,
     &S::DestroyPortOdds},
    {"ATTACK", "FindCloakedPlayerOdds", K::kUint8, 0, 100, 0, "10", "3", "percent chance to find a cloaked player",
     false, &S::FindCloakedPlayerOdds},
    {"ATTACK", "UseDeathDelay", K::kFlag, 0, 1, 0, "Y", "Y", "a killed commander stays out for the game's death delay",
     false, &S::UseDeathDelay},
    // ADVANCEMENT
    {"ADVANCEMENT", "AllowNewPlanets", K::kFlag, 0, 1, 0, "Y", "Y", "the empire may create planets", false,
     &S::AllowNewPlanets},
    {"ADVANCEMENT", "PlanetCreationOdds", K::kUint8, 1, 100, 0, "15", "18", "percent chance of a new planet", false,
     &S::PlanetCreationOdds},
    {"ADVANCEMENT", "AllowTerritoryExpansion", K::kFlag, 0, 1, 0, "Y", "Y", "the territory may grow", false,
     &S::AllowTerritoryExpansion},
    {"ADVANCEMENT", "AllowCitadelUpgrades", K::kFlag, 0, 1, 0, "Y", "Y", "citadels may be upgraded", false,
     &S::AllowCitadelUpgrades},
    {"ADVANCEMENT", "AllowFighterMineDrop", K::kFlag, 0, 1, 0, "Y", "Y", "commanders may drop fighters and mines",
     false, &S::AllowFighterMineDrop},
    {"ADVANCEMENT", "FighterDropOdds", K::kUint8, 1, 100, 0, "20", "20", "percent chance of a fighter drop", false,
     &S::FighterDropOdds},
    {"ADVANCEMENT", "MaxFightersToDrop", K::kInt32, 0, kMillion, 0, "250", "100", "most fighters per drop", false,
     &S::MaxFightersToDrop, NumberRule::kClamped},
    {"ADVANCEMENT", "DroppedFighterMode", K::kMode, 0, 2, 0, "O", "O",
     "mode of dropped fighters: DEFENSIVE, TOLL or OFFENSIVE", false, &S::DroppedFighterMode},
    {"ADVANCEMENT", "MineDropOdds", K::kUint8, 1, 100, 0, "18", "15", "percent chance of a mine drop", false,
     &S::MineDropOdds},
    {"ADVANCEMENT", "MaxMinesToDrop", K::kUint8, 0, 250, 0, "20", "10", "most mines per drop", false,
     &S::MaxMinesToDrop},
    // SHIPS
    {"SHIPS", "InitialShipClass", K::kUint8, 1, 19, 0, "10", "10", "ship class a commander starts with", false,
     &S::InitialShipClass},
    {"SHIPS", "BestShipClass", K::kUint8, 1, 19, 0, "16", "16", "ship class a commander is upgraded to", false,
     &S::BestShipClass},
    // LOGGING
    {"LOGGING", "EnableLogging", K::kFlag, 0, 1, 0, "Y", "Y", "write the run log KALDORNS.LOG", false,
     &S::EnableLogging},
    {"LOGGING", "ANSIInLog", K::kFlag, 0, 1, 0, "Y", "Y", "keep the colour sequences in the run log", false,
     &S::ANSIInLog},
    // MISCELLANEOUS
    {"MISCELLANEOUS", "KillMessages", K::kFlag, 0, 1, 0, "Y", "Y",
     "delete the messages other players sent to the commanders", false, &S::KillMessages},
    {"MISCELLANEOUS", "AllowAllToPlay", K::kUint8, 1, 6, 0, "6", "6", "number of commanders the installer creates",
     false, &S::AllowAllToPlay, NumberRule::kClamped},
    {"MISCELLANEOUS", "AllowFedSpace", K::kFlag, 0, 1, 0, "Y", "Y", "commanders may enter FedSpace", false,
     &S::AllowFedSpace},
    {"MISCELLANEOUS", "EnableSound", K::kFlag, 0, 1, 0, "Y", "Y", "sound effects", false, &S::EnableSound},
    {"MISCELLANEOUS", "DaysToRun", K::kDaySet, 0, 0, 7, "1234567", "",
     "weekdays of the daily run: digits 1 (Sunday) to 7 (Saturday); R runs on every "
     "Friday and on any other day with an even chance (a lost draw leaves the Friday "
     "rule); built-in (a file that cannot be read): Fridays only",
     false, &S::DaysToRun, NumberRule::kLowBits, &RunFlags::RunToday},
    {"MISCELLANEOUS", "DaysToRestock", K::kDaySet, 0, 0, 7, "1234567", "",
     "weekdays on which the empire is restocked, digits as for DaysToRun; R restocks on "
     "every day, because a lost draw leaves the restock as it was and it starts on; "
     "built-in (a file that cannot be read): every day",
     false, &S::DaysToRestock, NumberRule::kLowBits, &RunFlags::RestockToday},
    {"MISCELLANEOUS", "TurnsPerDay", K::kUint16, 0, 65535, 0, "250", "100", "turns each commander gets per day", false,
     &S::TurnsPerDay},
    {"MISCELLANEOUS", "EnableTimeSlices", K::kFlag, 0, 1, 0, "N", "N",
     "give idle time back to the system while waiting", false, &S::EnableTimeSlices},
    {"MISCELLANEOUS", "EnablePathCalculations", K::kFlag, 0, 1, 0, "Y", "Y",
     "compute the navigation cache files and courses", false, &S::EnablePathCalculations},
};

// Used by ApplyValue for the settings narrower than 32 bits. A number that does not fit wraps
// round instead of stopping at the limit: 257 as uint8 is 1, and -1 is 255.
template <typename T>
T Narrow(std::int32_t n) {
  // Low bits of the two's complement number, as the settings' widths hold it.
  return static_cast<T>(static_cast<std::uint32_t>(n));
}

}  // namespace

// The flags to start from before LoadSettings: run on Fridays (weekday 6), restock on every day.
// They must be set first, because LoadSettings leaves them alone when the file cannot be read and
// when an "R" loses its draw. That is why "R" for DaysToRun is certain to run on a Friday: the
// flag is already true, and the draw can only set it to true.
RunFlags PresetRunFlags(const console::Clock& clock) { return RunFlags{console::TodayWeekDay(clock) == 6, true}; }

// The values come from the Settings type itself, not from the built-in column of the table, so a
// change to one has to be made in the other as well.
Settings BuiltInSettings() { return Settings{}; }

// Sends the editor-default column through ApplyValue, so the defaults are parsed by the same rules
// as values from the file: "Y" becomes true, "O" becomes mode 2 and "1000000" a number. A default
// outside a clamped range would be pulled into it here.
Settings EditorDefaults() {
  Settings s;
  for (const KeyInfo& key : Keys()) ApplyValue(s, key, key.editorDefault);
  return s;
}

// The span points at a constant table that lives as long as the program, so callers may keep it
// and pointers into it. Inserting or moving an entry shifts the index of those after it, and with
// it the meaning of lists aligned with the table.
std::span<const KeyInfo> Keys() { return kKeys; }

// Compares the exact spelling, case included, unlike the lookup in the file, which ignores case.
// The section is not looked at, so a key name has to be unique across all sections; of two equal
// names only the first would be found. Gives null for an unknown key.
const KeyInfo* FindKey(std::string_view key) {
  for (const KeyInfo& k : kKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// The position of a key in Keys() and in lists aligned with it: "PathToTW" is 0, "EmpirePassword"
// is 1. An unknown key gives the size of the table, one past the last valid index, so compare the
// result with that size before indexing.
std::size_t KeyIndex(std::string_view key) {
  const KeyInfo* k = FindKey(key);
  // The subtraction is valid because FindKey returns a pointer into kKeys itself, not to a copy of
  // the entry.
  return k ? static_cast<std::size_t>(k - kKeys) : std::size(kKeys);
}

// The whole value must be one of these words, in either case. Everything else is false, including
// "", "T" and "2", so a flag missing from a readable file turns off. Blanks are not trimmed here:
// " Y" is false, and callers pass values that are already trimmed.
bool ParseFlag(std::string_view value) {
  const std::string v = console::UpperText(value);
  return v == "TRUE" || v == "YES" || v == "Y" || v == "1" || v == "ON";
}

// Stores a value by the entry's type and reports no error: text that makes no sense still gives
// some value, or for a mode leaves the old one. An empty value is not skipped either, except for a
// mode: it clears a text or day set and turns a flag off.
void ApplyValue(Settings& settings, const KeyInfo& key, std::string_view value) {
  switch (key.type) {
    case KeyType::kText:
      // Cut to the capacity in bytes, without notice: with a capacity of 8, "ABCDEFGHIJ" is held
      // as "ABCDEFGH".
      settings.*std::get<std::string S::*>(key.member) = std::string(value.substr(0, key.capacity));
      return;
    // Kept whole and unchecked; LoadSettings gives the letters and digits their meaning when it
    // sets the run flags.
    case KeyType::kDaySet: settings.*std::get<std::string S::*>(key.member) = std::string(value); return;
    case KeyType::kFlag: settings.*std::get<bool S::*>(key.member) = ParseFlag(value); return;
    case KeyType::kMode: {
      // Needed before value[0] is read, and it keeps the mode as it was when the key is missing.
      if (value.empty()) return;
      const char c = static_cast<char>(console::UpperChar(static_cast<std::uint8_t>(value[0])));
      std::uint8_t& mode = settings.*std::get<std::uint8_t S::*>(key.member);
      // Only the first letter counts, so "T", "toll" and "TOLL" all give 1. With any other letter
      // none of the three lines applies and the mode stays.
      if (c == 'D') mode = 0;
      if (c == 'T') mode = 1;
      if (c == 'O') mode = 2;
      return;
    }
    case KeyType::kInt32:
    case KeyType::kUint16:
    case KeyType::kUint8: {
      std::int32_t n = console::TextToInt(value);
      // Clamping has to come before narrowing. For AllowAllToPlay (1 to 6) the text "257" becomes
      // 6; narrowed to uint8 first, it would be 1 and pass as in range. The lower bound works too:
      // "0" becomes 1.
      if (key.numbers == NumberRule::kClamped)
        n = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, key.min, key.max));
      // The type picks both the width and the member pointer's type, so a new number type needs a
      // branch here as well as a case in HeldText and IniValueText.
      if (key.type == KeyType::kInt32)
        settings.*std::get<std::int32_t S::*>(key.member) = n;
      else if (key.type == KeyType::kUint16)
        settings.*std::get<std::uint16_t S::*>(key.member) = Narrow<std::uint16_t>(n);
      else
        settings.*std::get<std::uint8_t S::*>(key.member) = Narrow<std::uint8_t>(n);
      return;
    }
  }
}

// The reverse of ApplyValue, in its shortest form: a flag is Y or N, a mode one letter, a number
// plain decimal. IniValueText later spells the mode out for the file, so "T" here is written as
// "TOLL" there.
std::string HeldText(const Settings& settings, const KeyInfo& key) {
  switch (key.type) {
    case KeyType::kText:
    case KeyType::kDaySet: return settings.*std::get<std::string S::*>(key.member);
    case KeyType::kFlag: return settings.*std::get<bool S::*>(key.member) ? "Y" : "N";
    case KeyType::kMode: {
      const std::uint8_t mode = settings.*std::get<std::uint8_t S::*>(key.member);
      // A mode above 2 has no letter and gives "", for which the writer leaves the line out.
      return mode == 0 ? "D" : mode == 1 ? "T" : mode == 2 ? "O" : "";
    }
    case KeyType::kInt32: return std::to_string(settings.*std::get<std::int32_t S::*>(key.member));
    case KeyType::kUint16: return std::to_string(settings.*std::get<std::uint16_t S::*>(key.member));
    // std::to_string takes the uint8 as an integer, so 65 gives "65" and not the character "A".
    case KeyType::kUint8: return std::to_string(settings.*std::get<std::uint8_t S::*>(key.member));
  }
  return {};
}

// One text per entry in table order, so that text i belongs to Keys()[i]; WriteSettings passes the
// list straight on to the writer, which relies on that.
std::vector<std::string> HeldTexts(const Settings& settings) {
  std::vector<std::string> texts;
  texts.reserve(std::size(kKeys));
  for (const KeyInfo& key : kKeys) texts.push_back(HeldText(settings, key));
  return texts;
}

}  // namespace config
