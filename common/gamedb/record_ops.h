// Small operations on whole game records that several programs share: the
// in-use test of each kind, finding and counting free records, blanking a
// record, a user's explored-sector map, a sector's warp count and the
// FedSpace test. Reads and writes go through GameFiles, so a failure stops
// the program with that file's report.
//
// Explored-sector map: sector s (1..sectorCount, at most 5000) is bit
// 7 - ((s - 1) mod 8) of the user record's byte 92 + ceil(s / 8).
#pragma once

#include <cstdint>

#include "gamedb/game_files.h"
#include "gamedb/records.h"

namespace gamedb {

inline constexpr std::int16_t kCorpCount = 50;

bool ShipInUse(const Ship& ship);        // inUse 1 and in a sector
bool PlanetInUse(const Planet& planet);  // inUse 1 and in a sector
bool UserInUse(const User& user);        // inUse 1, both names set
bool CorpInUse(const Corp& corp);        // both names set
bool PortExists(const Port& port);       // portActive 1

// The first free record from 1 up to the kind's limit; 0 when none.
std::int16_t FindEmptyShip(GameFiles& files);
std::int16_t FindEmptyPlanet(GameFiles& files);
std::int16_t FindEmptyUser(GameFiles& files);
std::int16_t FindEmptyCorp(GameFiles& files);

// The free records from 1 up to the kind's limit.
std::int16_t CountEmptyShips(GameFiles& files);
std::int16_t CountEmptyPlanets(GameFiles& files);
std::int16_t CountEmptyUsers(GameFiles& files);
std::int16_t CountEmptyCorps(GameFiles& files);

// Blank the record (names emptied, the tail zeroed) and write it as record n.
void ClearShip(GameFiles& files, std::int32_t n, Ship& ship);
void ClearPlanet(GameFiles& files, std::int32_t n, Planet& planet);
void ClearCorp(GameFiles& files, std::int32_t n, Corp& corp);
void ClearUser(GameFiles& files, std::int32_t n, User& user);  // lastOn := startDay

// Sectors outside 1..sectorCount (or beyond the map) are never explored and
// are not marked.
bool IsExplored(const User& user, std::int16_t sector, std::uint16_t sectorCount);
void MarkExplored(User& user, std::int16_t sector, std::uint16_t sectorCount);

int SectorWarpCount(const Sector& sector);  // non-zero warps, 0..6

// Sectors 1 to 10 and the three sectors of the class 0 and 9 ports.
bool IsFedSpace(const GameConfig& config, std::int16_t sector);

}  // namespace gamedb
