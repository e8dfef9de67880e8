/*
 * Turns record numbers into rows and names, and a nebula name back into its number. Class numbers
 * count from 0 and index directly after a bounds test; the other numbers count from 1 and share
 * one helper. Apart from the composed ship name, results point into the constant tables, so
 * callers never free them.
 */
#include "gamedb/tables.h"

namespace gamedb {

namespace {

template <class Table>
std::string_view Numbered(const Table& table, int n) {
  // Zero would pass the size test alone and then index at -1, hence the separate lower bound.
  if (n < 1 || static_cast<std::size_t>(n) > table.size()) return {};
  return table[static_cast<std::size_t>(n - 1)];
}

}  // namespace

const ShipClass* FindShipClass(int shipClass) {
  if (shipClass < 0 || shipClass >= kShipClassCount) return nullptr;
  return &kShipClasses[static_cast<std::size_t>(shipClass)];
}

std::string_view ShipClassName(int shipClass) {
  const ShipClass* c = FindShipClass(shipClass);
  return c ? c->name : std::string_view{};
}

std::string_view ShipClassNameTrimmed(int shipClass) {
  std::string_view name = ShipClassName(shipClass);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

std::string_view PlanetClassName(int planetClass) {
  if (planetClass < 0 || planetClass >= kPlanetClassCount) return {};
  return kPlanetClassNames[static_cast<std::size_t>(planetClass)];
}

std::string_view NebulaName(int n) { return Numbered(kNebulaNames, n); }

int NebulaNumber(std::string_view name) {
  for (std::size_t i = 0; i < kNebulaNames.size(); ++i) {
    if (kNebulaNames[i] == name) return static_cast<int>(i + 1);
  }
  return 0;
}

std::string_view CommanderName(int n) { return Numbered(kCommanderNames, n); }

std::string_view HomePlanetName(int n) { return Numbered(kHomePlanetNames, n); }

std::string_view ShipNamePrefix(int n) {
  std::string_view prefix = Numbered(kShipNamePrefixes, n);
  // No stored prefix is empty, so an empty answer here means n was outside the table.
  return prefix.empty() ? kShipNamePrefixes[0] : prefix;
}

std::string EmpireShipName(int prefixIndex, std::int32_t shipRecord) {
  return std::string(ShipNamePrefix(prefixIndex)) + std::to_string(shipRecord);
}

}  // namespace gamedb
