// The empire's upkeep on restock days, before any commander moves: refill
// the empire's planets, advance citadels, refill the fighters and mines of
// its sectors, perhaps found a planet, destroy foreign planets inside the
// territory and perhaps annex one neighbouring sector. Everything works on
// the planet and sector records through the run's working records.
//
// An empire sector has the region name "Kaldorn Star Empire" (the neutral
// zone is not territory); an empire planet is in use and carries the
// empire's owner code. Foreign planets are told apart by their owner-name
// text, not their owner code. A planet record out of use (in-use marker not
// 1) is no planet to either step: not destroyed, not counted.
#pragma once

#include "engine/run.h"

namespace engine {

// The six steps in their order, each behind its switch (AllowCitadelUpgrades,
// AllowNewPlanets, AllowTerritoryExpansion); nothing on a day that is not a
// restock day (RestockToday).
void RunUpkeep(Run& run);

void RestockPlanets(Run& run);
void UpgradeCitadels(Run& run);
void RestockSectorDefences(Run& run);
// Draws PlanetCreationOdds first; at most one planet a day.
void CreatePlanet(Run& run);
void DestroyEnemyPlanets(Run& run);
// At most one sector a day: the first warp target of an empire sector that is
// no empire sector, no FedSpace and no lane sector. The line "SSSSname" CR LF
// (sector right-aligned in 4, the old region name) is appended to KALDORNS.UI
// (after a line end of its own when the file's last line has none; the file
// is created when missing) and the sector is converted only once the line is
// there whole; when it cannot be written the sector stays as it is that day.
void ExpandTerritory(Run& run);

inline constexpr std::int32_t kMaxSectorFighters = 1000000;
inline constexpr int kMaxSectorMines = 250;
inline constexpr int kDestroyedPlanetHazard = 20;

}  // namespace engine
