/*
 * Applies the empire's rules to one planet record: the daily refill, the growth of the citadel and
 * the setup of a new planet. Class maxima and citadel costs are looked up by planet class, and a
 * null result means no class cap or no upgrade. CitadelReady only tests and UpgradeCitadel does
 * not repeat that test, so asking first is up to the caller. UpgradeCitadel does not call
 * ApplyCitadelLevel either; the effects of the new level need that separate call.
 */
#include "empire/planet_ops.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "empire/planet_tables.h"

namespace empire {

using gamedb::Planet;

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A sum taken wide, held to the cap (and to what 32 bits can hold).
std::int32_t Capped(std::int64_t value, std::int64_t cap) {
  // Bounding the cap by kInt32Max makes the cast lossless even for a larger cap. A value already
  // above its cap is lowered to it.
  return static_cast<std::int32_t>(std::clamp(value, kInt32Min, std::min(cap, kInt32Max)));
}

int Level(const Planet& planet) { return std::min<int>(planet.Get(Planet::citadelLevel), 7); }

// Fuel ore, organics, equipment: the amounts, productMax and costs arrays are indexed with the
// same k, so their order must match this one.
constexpr std::array kStocks{&Planet::fuelOre, &Planet::organics, &Planet::equipment};

}  // namespace

void RestockPlanet(Planet& planet, const config::Settings& settings) {
  const PlanetClassLimits* limits = FindPlanetClassLimits(planet.Get(Planet::planetClass));
  // Integer division drops the remainder: a setting of 1000 adds 333 to each line. With a class
  // maximum of 1200, a line holding 900 then ends at 1200, not 1233.
  const std::int64_t colonists = settings.RestockPlanetColonists / 3;
  for (int line = 0; line < 3; ++line) {
    const std::int64_t cap = limits ? limits->colonistMax[static_cast<std::size_t>(line)] : kInt32Max;
    planet.Set(Planet::colonists, line, Capped(std::int64_t{planet.Get(Planet::colonists, line)} + colonists, cap));
  }
  const std::array<std::int64_t, 3> amounts{settings.RestockPlanetFuelOre, settings.RestockPlanetOrganics,
                                            settings.RestockPlanetEquipment};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int64_t cap = limits ? limits->productMax[k] : kInt32Max;
    planet.Set(*kStocks[k], Capped(std::int64_t{planet.Get(*kStocks[k])} + amounts[k], cap));
  }
  planet.Set(Planet::fighters,
             Capped(std::int64_t{planet.Get(Planet::fighters)} + settings.RestockPlanetFighters, kMaxPlanetFighters));
  // Below level 6 the stored shields are left as they are, neither raised nor cleared.
  if (Level(planet) >= 6) {
    const std::int64_t shields = std::int64_t{planet.Get(Planet::shields)} + settings.RestockPlanetShields;
    planet.Set(Planet::shields, static_cast<std::uint16_t>(std::clamp<std::int64_t>(shields, 0, kMaxPlanetShields)));
  }
  // The balance is replaced, not added to, so a treasury above the setting drops back to it.
  planet.Set(Planet::citadelCredits, static_cast<double>(settings.InitialCitadelCredits));
  if (Level(planet) >= 7) planet.Set(Planet::interdictor, 1);
}

// Colonists are a condition only: they must be present, but UpgradeCitadel takes none of them
// away.
bool CitadelReady(const Planet& planet) {
  if (planet.Get(Planet::constructionDays) > 0) return false;
  const CitadelStep* step = FindCitadelStep(planet.Get(Planet::planetClass), planet.Get(Planet::citadelLevel) + 1);
  if (step == nullptr) return false;
  // Widening the first operand makes the whole sum 64-bit, so three full lines cannot overflow it.
  const std::int64_t colonists = std::int64_t{planet.Get(Planet::colonists, 0)} + planet.Get(Planet::colonists, 1) +
                                 planet.Get(Planet::colonists, 2);
  return planet.Get(Planet::fuelOre) >= step->fuelOre && planet.Get(Planet::organics) >= step->organics &&
         planet.Get(Planet::equipment) >= step->equipment && colonists >= step->colonists;
}

void UpgradeCitadel(Planet& planet) {
  const int next = planet.Get(Planet::citadelLevel) + 1;
  const CitadelStep* step = FindCitadelStep(planet.Get(Planet::planetClass), next);
  if (step == nullptr) return;
  // The level rises as construction starts, not when it ends. Positive construction days then make
  // CitadelReady refuse a further step until they have run down.
  planet.Set(Planet::citadelLevel, static_cast<std::uint8_t>(next));
  planet.Set(Planet::constructionDays, static_cast<std::int16_t>(step->days));
  const std::array<std::int64_t, 3> costs{step->fuelOre, step->organics, step->equipment};
  // A stock smaller than its cost ends at 0: 500 held against a cost of 800 leaves 0, not -300.
  for (std::size_t k = 0; k < 3; ++k)
    planet.Set(*kStocks[k],
               Capped(std::max<std::int64_t>(0, std::int64_t{planet.Get(*kStocks[k])} - costs[k]), kInt32Max));
}

// Each threshold adds to those below it, so level 7 gets all three groups of settings. Below level
// 3 nothing changes.
void ApplyCitadelLevel(Planet& planet) {
  const int level = Level(planet);
  if (level >= 3) planet.Set(Planet::militaryReaction, 0);
  if (level >= 4) {
    planet.Set(Planet::atmosphereCannon, 100);
    planet.Set(Planet::sectorCannon, 0);
  }
  if (level >= 7) planet.Set(Planet::interdictor, 1);
}

void InitNewPlanet(Planet& planet, const config::Settings& settings, console::Random& random, std::int16_t currentDay) {
  std::string name;
  // The draw runs from 0 to 24, which added to 'B' spans B to Z; the digits work the same way,
  // with 0 to 8 added to '1'.
  for (int k = 0; k < 3; ++k) name += static_cast<char>('B' + random.Below(25));
  name += '-';
  for (int k = 0; k < 3; ++k) name += static_cast<char>('1' + random.Below(9));
  planet.Set(Planet::name, name);
  planet.Set(Planet::createdDay, currentDay);
  planet.Set(Planet::day86, currentDay);
  planet.Set(Planet::creatorName, "");
  // The full setting goes on the first line, while RestockPlanet later adds a third to each. No
  // class maximum is applied to these first stocks; the class is drawn further down, and the next
  // RestockPlanet holds them to its limits.
  planet.Set(Planet::colonists, 0, settings.RestockPlanetColonists);
  planet.Set(Planet::colonists, 1, 0);
  planet.Set(Planet::colonists, 2, 0);
  planet.Set(Planet::fuelOre, settings.RestockPlanetFuelOre);
  planet.Set(Planet::organics, settings.RestockPlanetOrganics);
  planet.Set(Planet::equipment, settings.RestockPlanetEquipment);
  planet.Set(Planet::militaryReaction, 0);
  planet.Set(Planet::atmosphereCannon, 0);
  planet.Set(Planet::sectorCannon, 0);
  planet.Set(Planet::planetClass, static_cast<std::uint8_t>(random.Below(7)));
  planet.Set(Planet::fighters, settings.RestockPlanetFighters);
  planet.Set(Planet::citadelLevel, 0);
  planet.Set(Planet::inUse, 1);
  planet.Set(Planet::constructionDays, 0);
  planet.Set(Planet::shields, 0);
  planet.Set(Planet::citadelCredits, static_cast<double>(settings.InitialCitadelCredits));
  planet.Set(Planet::word138, 0);
  planet.ZeroFrom(140);
}

}  // namespace empire
