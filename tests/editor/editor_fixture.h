// What the editor tests share: the settings file a fresh save must write
// (written out here from the settings tables, independently of the code),
// a way to vary its lines, and the key sequences that walk the menu.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tui/keys.h"

namespace editortest {

struct Line {
  const char* section;  // nullptr: a key of the section above
  const char* key;
  const char* value;
};

// Sections and keys in file order, with the editor's defaults.
inline const std::vector<Line>& DefaultLines() {
  static const std::vector<Line> lines = {
      {"GLOBAL", "PathToTW", ""},
      {nullptr, "EmpirePassword", ""},
      {"PLANETS", "InitialPlanetFuelOre", "1000000"},
      {nullptr, "InitialPlanetOrganics", "1000000"},
      {nullptr, "InitialPlanetEquipment", "1000000"},
      {nullptr, "InitialPlanetFighters", "1000000"},
      {nullptr, "InitialPlanetColonists", "1000000"},
      {nullptr, "InitialPlanetCitadel", "6"},
      {nullptr, "InitialCitadelCredits", "1000000"},
      {nullptr, "InitialPlanetShieldLevel", "50000"},
      {nullptr, "RestockPlanetFuelOre", "1000000"},
      {nullptr, "RestockPlanetOrganics", "1000000"},
      {nullptr, "RestockPlanetEquipment", "1000000"},
      {nullptr, "RestockPlanetFighters", "1000000"},
      {nullptr, "RestockPlanetColonists", "1000000"},
      {nullptr, "RestockPlanetShields", "5000"},
      {"HOME SECTOR", "InitialHomeSectorFighters", "1000000"},
      {nullptr, "InitialHomeSectorArmids", "250"},
      {nullptr, "InitialHomeSectorLimpets", "250"},
      {nullptr, "RestockHomeSectorFighters", "1000000"},
      {nullptr, "RestockHomeSectorArmids", "250"},
      {nullptr, "RestockHomeSectorLimpets", "250"},
      {"TERRITORIAL", "InitialTerritorialFighters", "1000000"},
      {nullptr, "InitialTerritorialArmids", "250"},
      {nullptr, "InitialTerritorialLimpets", "250"},
      {nullptr, "RestockTerritorialFighters", "1000000"},
      {nullptr, "RestockTerritorialArmids", "250"},
      {nullptr, "RestockTerritorialLimpets", "250"},
      {"NEUTRAL ZONE", "InitialNeutralZoneFighters", "0"},
      {nullptr, "InitialNeutralZoneArmids", "0"},
      {nullptr, "InitialNeutralZoneLimpets", "250"},
      {nullptr, "RestockNeutralZoneFighters", "0"},
      {nullptr, "RestockNeutralZoneArmids", "0"},
      {nullptr, "RestockNeutralZoneLimpets", "250"},
      {"ATTACK", "AllowClaimPlanets", "Y"},
      {nullptr, "AllowDestroyPlanets", "N"},
      {nullptr, "AllowPhotons", "Y"},
      {nullptr, "AllowMineDisruptors", "Y"},
      {nullptr, "AllowPortDestruction", "Y"},
      {nullptr, "DestroyPortOdds", "10"},
      {nullptr, "FindCloakedPlayerOdds", "10"},
      {nullptr, "UseDeathDelay", "Y"},
      {"ADVANCEMENT", "AllowNewPlanets", "Y"},
      {nullptr, "PlanetCreationOdds", "15"},
      {nullptr, "AllowTerritoryExpansion", "Y"},
      {nullptr, "AllowCitadelUpgrades", "Y"},
      {nullptr, "AllowFighterMineDrop", "Y"},
      {nullptr, "FighterDropOdds", "20"},
      {nullptr, "MaxFightersToDrop", "250"},
      {nullptr, "DroppedFighterMode", "OFFENSIVE"},
      {nullptr, "MineDropOdds", "18"},
      {nullptr, "MaxMinesToDrop", "20"},
      {"SHIPS", "InitialShipClass", "10"},
      {nullptr, "BestShipClass", "16"},
      {"LOGGING", "EnableLogging", "Y"},
      {nullptr, "ANSIInLog", "Y"},
      {"MISCELLANEOUS", "KillMessages", "Y"},
      {nullptr, "AllowAllToPlay", "6"},
      {nullptr, "AllowFedSpace", "Y"},
      {nullptr, "EnableSound", "Y"},
      {nullptr, "DaysToRun", "1234567"},
      {nullptr, "DaysToRestock", "1234567"},
      {nullptr, "TurnsPerDay", "250"},
      {nullptr, "EnableTimeSlices", "N"},
      {nullptr, "EnablePathCalculations", "Y"},
  };
  return lines;
}

// The file with some values changed; a change to nullopt leaves the key's
// line out.
inline std::string SettingsFile(const std::map<std::string, std::optional<std::string>>& changes = {}) {
  std::string text;
  for (const Line& line : DefaultLines()) {
    if (line.section) text += "\r\n[" + std::string(line.section) + "]\r\n";
    auto it = changes.find(line.key);
    if (it == changes.end()) {
      text += std::string(line.key) + "=" + line.value + "\r\n";
    } else if (it->second) {
      text += std::string(line.key) + "=" + *it->second + "\r\n";
    }
  }
  return text;
}

// Menu walks. The menu keeps its bar where it was; Home starts afresh.
inline std::vector<tui::Key> OpenScreen(int number) {
  std::vector<tui::Key> keys = {tui::kHome};
  for (int i = 1; i < number; ++i) keys.push_back(tui::kDown);
  keys.push_back(tui::kEnter);
  return keys;
}
inline const std::vector<tui::Key> kSave = {tui::kEnd, tui::kUp, tui::kEnter};
inline const std::vector<tui::Key> kAbort = {tui::kEnd, tui::kEnter};

}  // namespace editortest
