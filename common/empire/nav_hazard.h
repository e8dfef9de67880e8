// The navigation hazard of a sector: an 8-bit percentage that grows when a
// planet or a port is destroyed there, or a photon missile goes off.
#pragma once

#include "gamedb/records.h"

namespace empire {

inline constexpr int kMaxNavHazard = 100;

// Raises the hazard by n percent, up to 100. A hazard already above 100 (set
// by the game or a sysop tool) is left as it is rather than lowered; n of 0
// or less changes nothing.
void AddNavHazard(gamedb::Sector& sector, int n);

}  // namespace empire
