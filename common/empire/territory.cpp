/*
 * Answers questions about single records from their own fields, keeping no state and changing
 * nothing. Planets carry two separate marks, the creator-name text and the owner code, and each
 * planet test picks the marks its purpose needs.
 */
#include "empire/territory.h"

#include <string>

#include "console/text.h"
#include "empire/empire_texts.h"
#include "gamedb/owner_code.h"
#include "gamedb/record_ops.h"

namespace empire {

using gamedb::Planet;
using gamedb::Sector;
using gamedb::User;

bool IsEmpireSector(const Sector& sector) { return sector.View(Sector::regionName) == kEmpireRegion; }

bool IsNeutralZoneSector(const Sector& sector) { return sector.View(Sector::regionName) == kNeutralZoneRegion; }

std::int16_t EmpireOwnerCode(std::int16_t empireCorpNumber) { return gamedb::CorpOwnerCode(empireCorpNumber); }

bool IsCreatedByEmpire(const Planet& planet) { return planet.View(Planet::creatorName) == kEmpireTitle; }

bool IsHeldByEmpire(const Planet& planet, std::int16_t empireOwnerCode) {
  return gamedb::PlanetInUse(planet) && planet.Get(Planet::owner) == empireOwnerCode;
}

bool IsLostByEmpire(const Planet& planet, std::int16_t empireOwnerCode) {
  // IsHeldByEmpire is also false for a planet not in use, so the first test is needed: without it
  // a deleted planet of the empire's making would count as lost.
  return gamedb::PlanetInUse(planet) && IsCreatedByEmpire(planet) && !IsHeldByEmpire(planet, empireOwnerCode);
}

bool IsSparedByEnemyPlanetStep(const Planet& planet) { return IsCreatedByEmpire(planet); }

bool IsCountedForPhotons(const Planet& planet, std::int16_t sector, std::int16_t commanderCorpCode) {
  return planet.Get(Planet::sector) == sector && planet.Get(Planet::inUse) == 1 &&
         planet.Get(Planet::owner) != commanderCorpCode && !IsCreatedByEmpire(planet);
}

bool IsRemovedByUninstaller(const Planet& planet, std::int16_t empireOwnerCode) {
  // Either mark is enough: a planet the empire made and lost matches, and so does one made by
  // another that now has its owner code.
  return planet.Get(Planet::inUse) == 1 && (IsCreatedByEmpire(planet) || planet.Get(Planet::owner) == empireOwnerCode);
}

bool IsCommander(const User& user) { return user.View(User::secondName).find(kCommanderMark) != std::string_view::npos; }

bool IsCommanderAnyCase(const User& user) {
  // The mark in the name as UpperText would make it, compared in place:
  // every user record of the file is asked.
  const std::string_view name = user.View(User::secondName);
  // The cast to an unsigned byte keeps CP437 characters above 127 from reaching UpperChar as
  // negative values where char is signed.
  const auto upper = [](char c) { return static_cast<char>(console::UpperChar(static_cast<std::uint8_t>(c))); };
  // The bound is a sum because name.size() - kCommanderMark.size() would wrap round to a huge
  // number for a name shorter than the mark.
  for (std::size_t at = 0; at + kCommanderMark.size() <= name.size(); ++at) {
    std::size_t k = 0;
    while (k < kCommanderMark.size() && upper(name[at + k]) == kCommanderMark[k]) ++k;
    // Only the name is raised to upper case, so the mark itself must hold no lower-case letter to
    // match here.
    if (k == kCommanderMark.size()) return true;
  }
  return false;
}

}  // namespace empire
