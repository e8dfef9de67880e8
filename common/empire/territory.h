// What is the empire's in the game's records, each decided here once: its
// sectors and its neutral zone (by their region names), its owner code, its
// planets (one test per purpose, named for it) and its commanders. The
// programs and every view call these by name, so the night, twverse, the
// report page, the history and the uninstaller count the same things.
#pragma once

#include <cstdint>

#include "gamedb/records.h"

namespace empire {

// --- sectors and the owner code ----------------------------------------------

// A sector of the territory: its region name is the empire's.
bool IsEmpireSector(const gamedb::Sector& sector);
// A sector of the neutral zone around it (not territory).
bool IsNeutralZoneSector(const gamedb::Sector& sector);
// The owner code of everything the empire owns: its corporation's, -10 -
// the corporation number (KALDORNS.DAT names the corporation).
std::int16_t EmpireOwnerCode(std::int16_t empireCorpNumber);

// --- planets -------------------------------------------------------------------

// The empire made the planet: its creator-name text is the empire's title.
// The owner code may have changed since (a player took the planet).
bool IsCreatedByEmpire(const gamedb::Planet& planet);
// A planet the empire holds: in use, in a sector, and of the empire's owner
// code. Upkeep restocks and upgrades these; every view counts these as the
// empire's planets.
bool IsHeldByEmpire(const gamedb::Planet& planet, std::int16_t empireOwnerCode);
// A planet the empire made and no longer holds: shown as lost wherever the
// empire's planets are listed.
bool IsLostByEmpire(const gamedb::Planet& planet, std::int16_t empireOwnerCode);
// A planet the enemy-planet step leaves standing in a territory sector: one
// the empire made. The step tells friend from foe by the creator-name text,
// not the owner code, so a planet the empire made and lost is spared too.
bool IsSparedByEnemyPlanetStep(const gamedb::Planet& planet);
// A planet that counts towards the crowd a commander meets with a photon
// missile in sector: in use there, not of the commander's corporation and
// not made by the empire.
bool IsCountedForPhotons(const gamedb::Planet& planet, std::int16_t sector, std::int16_t commanderCorpCode);
// A planet the uninstaller deletes: in use and made by the empire or of its
// owner code.
bool IsRemovedByUninstaller(const gamedb::Planet& planet, std::int16_t empireOwnerCode);

// --- commanders ----------------------------------------------------------------

// One of the empire's commanders: the second name holds the mark, case as
// written (the daily engine, the turn reset, twverse). Whether the record is
// in use is the caller's test: the history counts only living commanders.
bool IsCommander(const gamedb::User& user);
// The uninstaller's wider test: the mark in any case, so a commander whose
// second name a sysop retyped in lower case is still removed.
bool IsCommanderAnyCase(const gamedb::User& user);

}  // namespace empire
