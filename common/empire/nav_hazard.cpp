/*
 * Adds to a sector's hazard byte, stopping at the maximum.
 */
#include "empire/nav_hazard.h"

#include <algorithm>

namespace empire {

void AddNavHazard(gamedb::Sector& sector, int n) {
  if (n <= 0) return;
  const int now = sector.Get(gamedb::Sector::navHazard);
  if (now >= kMaxNavHazard) return;
  // Limiting n first keeps the sum from overflowing; 95 plus 20 gives 100.
  const int raised = std::min(kMaxNavHazard, now + std::min(n, kMaxNavHazard));
  sector.Set(gamedb::Sector::navHazard, static_cast<std::uint8_t>(raised));
}

}  // namespace empire
