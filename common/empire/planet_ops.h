// The empire's operations on one planet record in memory; the caller reads
// and writes the record.
//
// A class outside 0..6 has no limits and no citadel table: such a planet is
// restocked without the class caps (stocks still held to the 32-bit range)
// and its citadel is never upgraded. Citadel levels above 7 count as 7.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "console/clock.h"
#include "gamedb/records.h"

namespace empire {

inline constexpr std::int32_t kMaxPlanetFighters = 1000000;
inline constexpr std::int32_t kMaxPlanetShields = 50000;

// The daily refill: a third of RestockPlanetColonists to each colonist line,
// the Restock amounts to the three stocks (each held to its class maximum),
// fighters (to 1000000), shields from level 6 on (to 50000), the treasury
// set to InitialCitadelCredits and the interdictor at level 7.
void RestockPlanet(gamedb::Planet& planet, const config::Settings& settings);

// Whether the planet holds what the next citadel level needs: nothing under
// construction, the level-(n) requirements of its class in stock and the
// colonists (all three lines) on the planet. Level 6 and above are never
// ready: the table knows no level 7 to build.
bool CitadelReady(const gamedb::Planet& planet);

// Starts the next level: level + 1, its construction days, its fuel ore,
// organics and equipment taken from the stocks (not below 0). Nothing for a
// planet with no table entry for the next level.
void UpgradeCitadel(gamedb::Planet& planet);

// What the citadel level gives: from 3 no military reaction; from 4 the
// atmosphere cannon at 100 and the sector cannon at 0; at 7 the interdictor.
void ApplyCitadelLevel(gamedb::Planet& planet);

// A fresh planet: a random name "XXX-999" (letters B..Z, digits 1..9), the
// Restock amounts as its first stock (all colonists on fuel ore), a random
// class, citadel level 0, in use, and both day stamps set to currentDay.
// Sector, owner and owner-name text are the caller's.
void InitNewPlanet(gamedb::Planet& planet, const config::Settings& settings, console::Random& random,
                   std::int16_t currentDay);

}  // namespace empire
