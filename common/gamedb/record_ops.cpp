/*
 * Decides which records are in use, and finds, counts and blanks free ones by those same tests.
 * FindEmpty and CountEmpty hold the two loops; each public function gives them a limit from
 * GameFiles, a reader and an in-use test. The Clear functions change the caller's record and write
 * it at once, leaving it in a state its in-use test rejects, so the slot can be found again. The
 * explored-map functions work only on the user record in memory, and both take their bit from
 * MapPosition.
 */
#include "gamedb/record_ops.h"

namespace gamedb {

namespace {

constexpr int kMapSectors = 8 * 625;

// read reads record n, or at least the fields inUse tests.
template <class R>
using Reader = void (*)(GameFiles&, std::int32_t, R&);

// Turns a GameFiles read method, fixed at compile time, into a plain function that fits Reader, so
// whole and partial reads go through the same loops.
template <class R, void (GameFiles::*Read)(std::int32_t, R&)>
void Whole(GameFiles& files, std::int32_t n, R& record) {
  (files.*Read)(n, record);
}

// One record is reused for every read, so with a partial reader inUse may test only the fields
// that reader fills. The counter is wider than limit, so a limit of 32767 still ends the loop; a
// limit of 0 reads nothing and returns 0.
template <class R, class InUse>
std::int16_t FindEmpty(GameFiles& files, std::int16_t limit, Reader<R> read, InUse inUse) {
  R record;
  for (std::int32_t n = 1; n <= limit; ++n) {
    read(files, n, record);
    if (!inUse(record)) return static_cast<std::int16_t>(n);
  }
  return 0;
}

// Unlike FindEmpty, this reads every record up to the limit.
template <class R, class InUse>
std::int16_t CountEmpty(GameFiles& files, std::int16_t limit, Reader<R> read, InUse inUse) {
  R record;
  std::int16_t count = 0;
  for (std::int32_t n = 1; n <= limit; ++n) {
    read(files, n, record);
    if (!inUse(record)) ++count;
  }
  return count;
}

// Looks at the length byte alone; characters left behind it from an earlier text do not count.
template <class R>
bool TextEmpty(const R& r, const StringField& f) {
  return r.bytes[f.offset] == 0;
}

// The byte offset and bit mask of a sector in the explored map; false when
// the sector has no place in it.
bool MapPosition(std::int16_t sector, std::uint16_t sectorCount, std::size_t& offset, std::uint8_t& mask) {
  if (sector < 1 || sector > sectorCount || sector > kMapSectors) return false;
  const int s = sector;
  // The map starts at byte 93: sector 1 gives byte 93 with mask 0x80, sector 8 the same byte with
  // mask 0x01, sector 9 byte 94. Sector 5000 gives byte 717, the map's last; one more would fall
  // into secondSectorMap.
  offset = static_cast<std::size_t>(User::exploredSectors.offset - 1 + (s + 7) / 8);
  mask = static_cast<std::uint8_t>(1u << (7 - (s - 1) % 8));
  return true;
}

}  // namespace

// The flag alone is not enough: a record with inUse 1 but sector 0 counts as free.
bool ShipInUse(const Ship& ship) { return ship.Get(Ship::inUse) == 1 && ship.Get(Ship::sector) != 0; }
bool PlanetInUse(const Planet& planet) { return planet.Get(Planet::inUse) == 1 && planet.Get(Planet::sector) != 0; }
bool UserInUse(const User& user) {
  return user.Get(User::inUse) == 1 && !TextEmpty(user, User::name) && !TextEmpty(user, User::secondName);
}
// A corporation record has no in-use flag, so the two names decide.
bool CorpInUse(const Corp& corp) { return !TextEmpty(corp, Corp::corpName) && !TextEmpty(corp, Corp::founderName); }
bool PortExists(const Port& port) { return port.Get(Port::portActive) == 1; }

std::int16_t FindEmptyShip(GameFiles& files) {
  return FindEmpty(files, files.limits().ships, Whole<Ship, &GameFiles::ReadShip>, ShipInUse);
}
std::int16_t FindEmptyPlanet(GameFiles& files) {
  return FindEmpty(files, files.limits().planets, Whole<Planet, &GameFiles::ReadPlanet>, PlanetInUse);
}
namespace {

// The fields UserInUse tests, without the rest of the 1,426 bytes.
void ReadUserInUseFields(GameFiles& files, std::int32_t n, User& user) {
  // The names lie side by side in bytes 0 to 83, but inUse is at 1405, so two short reads skip the
  // maps between them.
  files.ReadUserPart(n, user, User::name.info(), User::secondName.info());
  files.ReadUserPart(n, user, User::inUse.info(), User::inUse.info());
}

}  // namespace

std::int16_t FindEmptyUser(GameFiles& files) {
  return FindEmpty(files, files.limits().users, ReadUserInUseFields, UserInUse);
}
std::int16_t FindEmptyCorp(GameFiles& files) {
  return FindEmpty(files, files.limits().corps, Whole<Corp, &GameFiles::ReadCorp>, CorpInUse);
}

std::int16_t CountEmptyShips(GameFiles& files) {
  return CountEmpty(files, files.limits().ships, Whole<Ship, &GameFiles::ReadShip>, ShipInUse);
}
std::int16_t CountEmptyPlanets(GameFiles& files) {
  return CountEmpty(files, files.limits().planets, Whole<Planet, &GameFiles::ReadPlanet>, PlanetInUse);
}
std::int16_t CountEmptyUsers(GameFiles& files) {
  return CountEmpty(files, files.limits().users, ReadUserInUseFields, UserInUse);
}
std::int16_t CountEmptyCorps(GameFiles& files) {
  return CountEmpty(files, files.limits().corps, Whole<Corp, &GameFiles::ReadCorp>, CorpInUse);
}

void ClearShip(GameFiles& files, std::int32_t n, Ship& ship) {
  ship.Set(Ship::name, "");
  ship.Set(Ship::builtOn, "");
  ship.Set(Ship::password, "");
  // Everything from byte 88 on goes to 0, inUse and sector with it, so ShipInUse is false
  // afterwards.
  ship.ZeroFrom(Ship::inUse.offset);
  files.WriteShip(n, ship);
}

void ClearPlanet(GameFiles& files, std::int32_t n, Planet& planet) {
  planet.Set(Planet::name, "");
  planet.Set(Planet::creatorName, "");
  planet.ZeroFrom(Planet::createdDay.offset);
  files.WritePlanet(n, planet);
}

void ClearCorp(GameFiles& files, std::int32_t n, Corp& corp) {
  corp.Set(Corp::corpName, "");
  corp.Set(Corp::founderName, "");
  // Eight blanks fill the field's capacity, so its length byte becomes 8, not 0; CorpInUse does
  // not look at it.
  corp.Set(Corp::foundedOn, "        ");
  corp.Set(Corp::corpPassword, "");
  corp.Set(Corp::long102, 0);
  corp.Set(Corp::long106, 0);
  files.WriteCorp(n, corp);
}

void ClearUser(GameFiles& files, std::int32_t n, User& user) {
  user.Set(User::name, "");
  user.Set(User::secondName, "");
  user.Set(User::lastOn, files.config().Get(GameConfig::startDay));
  // Starts at status, just past lastOn, so the day set above survives. The rest, including both
  // sector maps, corpNumber and inUse, becomes 0.
  user.ZeroFrom(User::status.offset);
  files.WriteUser(n, user);
}

bool IsExplored(const User& user, std::int16_t sector, std::uint16_t sectorCount) {
  std::size_t offset = 0;
  std::uint8_t mask = 0;
  // offset and mask hold a position only when MapPosition returns true, so it must be tested
  // first.
  return MapPosition(sector, sectorCount, offset, mask) && (user.bytes[offset] & mask) != 0;
}

void MarkExplored(User& user, std::int16_t sector, std::uint16_t sectorCount) {
  std::size_t offset = 0;
  std::uint8_t mask = 0;
  // Only the record in memory changes; the caller has to write it. Marking a sector twice changes
  // nothing.
  if (MapPosition(sector, sectorCount, offset, mask)) user.bytes[offset] |= mask;
}

int SectorWarpCount(const Sector& sector) {
  int count = 0;
  // Looks at all six slots instead of stopping at the first 0, so an empty slot between two warps
  // does no harm.
  for (int k = 0; k < Sector::warps.count; ++k)
    if (sector.Get(Sector::warps, k) != 0) ++count;
  return count;
}

bool IsFedSpace(const GameConfig& config, std::int16_t sector) {
  // Sectors 1 to 10 are settled without the configuration; the loop matters only for special ports
  // elsewhere.
  if (sector >= 1 && sector <= 10) return true;
  for (int k = 0; k < GameConfig::specialPortSectors.count; ++k)
    if (config.Get(GameConfig::specialPortSectors, k) == sector) return true;
  return false;
}

}  // namespace gamedb
