// The planet-class limits and the citadel building tables of the empire's
// upkeep, shared with the installer (which takes its home planets'
// construction days from them).
//
// Class numbers 0..6 (Earth Type, Desert Wasteland, Oceanic, Mountainous,
// Glacial, Volcanic, Vaporous/Gaseous); citadel levels to be built 1..6.
// A class or level read from a planet record reaches these tables only
// through the lookups, which answer nullptr outside them.
#pragma once

#include <array>
#include <cstdint>

namespace empire {

inline constexpr int kPlanetClasses = 7;
inline constexpr int kCitadelLevels = 6;  // levels 1..6 can be built from the table

// Per production line, in the order fuel ore, organics, equipment.
struct PlanetClassLimits {
  std::array<std::int32_t, 3> colonistMax;
  std::array<std::int32_t, 3> productMax;
};

// What building one citadel level costs and takes.
struct CitadelStep {
  std::int16_t fuelOre;
  std::int16_t organics;
  std::int16_t equipment;
  std::int16_t colonists;  // held on the planet (summed over the three lines), not consumed
  std::uint8_t days;
};

// The limits of a class, or nullptr when planetClass is not 0..6.
const PlanetClassLimits* FindPlanetClassLimits(int planetClass);
// The step that builds citadel level `level` (1..6) on a planet of the class,
// or nullptr outside the table.
const CitadelStep* FindCitadelStep(int planetClass, int level);
// The construction days of that step; 0 outside the table (levels 0 and 7
// have nothing under construction).
int CitadelConstructionDays(int planetClass, int level);

}  // namespace empire
