// The empire's fixed texts: its title, the region names that mark its
// territory, the mark of its commanders and the beacons of its sectors.
#pragma once

#include <string_view>

namespace empire {

// The title in status lines and the owner-name text of every empire planet.
inline constexpr std::string_view kEmpireTitle = "THE KALDORN STAR EMPIRE";
// The region name of every sector of the territory.
inline constexpr std::string_view kEmpireRegion = "Kaldorn Star Empire";
// The region name of the neutral zone around it (not territory).
inline constexpr std::string_view kNeutralZoneRegion = "Kaldorn Neutral Zone";
// A user whose second name contains this is one of the empire's commanders.
inline constexpr std::string_view kCommanderMark = "KALDORN";
inline constexpr std::string_view kTerritoryBeacon = "< WARNING - ENTERING KALDORN SPACE >";
inline constexpr std::string_view kHomeSectorBeacon = "<< WARNING - KALDORN HOME SECTOR >>";

}  // namespace empire
