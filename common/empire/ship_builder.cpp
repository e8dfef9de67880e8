/*
 * Fills ship records in layers: BuildEmpireShip calls InitNewShip, which stamps the record and
 * calls OutfitShip, which calls FitShipFromClass and then sets the cloak. A class without a row is
 * refused before the first field is written, and each layer passes that false upwards.
 */
#include "empire/ship_builder.h"

#include "console/calendar.h"
#include "gamedb/tables.h"

namespace empire {

using gamedb::Ship;

bool FitShipFromClass(Ship& ship, int shipClass) {
  const gamedb::ShipClass* row = gamedb::FindShipClass(shipClass);
  if (!row) return false;
  ship.Set(Ship::shields, row->shields);
  ship.Set(Ship::fighters, row->fighters);
  ship.Set(Ship::holds, row->holds);
  // The full count is right only because the three cargo entries are emptied next; the two steps
  // belong together.
  ship.Set(Ship::emptyHolds, row->holds);
  for (int k = 0; k < 3; ++k) ship.Set(Ship::cargo, k, std::uint8_t{0});
  // InitNewShip does not write the scanner either, so without a holographic one the value already
  // in the record stays, for new ships too.
  if (row->holographic) ship.Set(Ship::scannerType, std::uint8_t{2});
  ship.Set(Ship::count118, row->count118);
  ship.Set(Ship::shipArmids, row->mines);
  ship.Set(Ship::shipLimpets, row->mines);
  ship.Set(Ship::photonMissiles, row->photonMissiles);
  ship.Set(Ship::flag140, static_cast<std::uint8_t>(row->flag140 ? 1 : 0));
  ship.Set(Ship::word129, row->word129);
  ship.Set(Ship::word135, std::int16_t{0});
  ship.Set(Ship::limpetOwner, std::int16_t{0});
  ship.Set(Ship::byte139, std::uint8_t{1});
  ship.Set(Ship::byte132, std::uint8_t{5});
  ship.Set(Ship::mineDisruptors, std::uint16_t{5});
  ship.Set(Ship::corbomite, std::uint16_t{1000});
  ship.Set(Ship::interdictorShip, static_cast<std::uint8_t>(shipClass == 16 ? 1 : 0));
  ship.Set(Ship::byte115, std::uint8_t{5});
  return true;
}

bool OutfitShip(Ship& ship, int shipClass, console::Random& random, Cloak cloak) {
  if (!FitShipFromClass(ship, shipClass)) return false;
  // The order of the operands matters: with kNone the && stops before Odds, so no random number is
  // used up.
  const bool cloaked = cloak == Cloak::kDraw && random.Odds(50);
  ship.Set(Ship::cloaked, static_cast<std::uint8_t>(cloaked ? 1 : 0));
  return true;
}

bool InitNewShip(Ship& ship, int shipClass, const ShipYard& yard, Cloak cloak) {
  const gamedb::ShipClass* row = gamedb::FindShipClass(shipClass);
  // FitShipFromClass makes the same test, but only after the stamps below; without this one an
  // unknown class would leave a half-written record.
  if (!row) return false;
  ship.Set(Ship::builtOn, console::MakeDateText(yard.currentDay) + " " + console::MakeTimeText(yard.clock));
  ship.Set(Ship::password, yard.settings.EmpirePassword);
  ship.Set(Ship::inUse, std::uint8_t{1});
  ship.Set(Ship::notAttackable, std::uint16_t{0});
  ship.Set(Ship::long108, std::int32_t{0});
  ship.Set(Ship::byte113, std::uint8_t{6});
  ship.Set(Ship::shipClass, static_cast<std::uint8_t>(shipClass));
  ship.Set(Ship::flag114, static_cast<std::uint8_t>(row->flag114 ? 1 : 0));
  ship.Set(Ship::kills, std::uint16_t{0});
  ship.Set(Ship::byte141, std::uint8_t{0});
  ship.Fill(Ship::block121, 0);
  ship.Fill(Ship::block144, 0);
  ship.Fill(Ship::block153, 0);
  return OutfitShip(ship, shipClass, yard.random, cloak);
}

bool BuildEmpireShip(Ship& ship, std::int32_t shipRecord, int shipClass, std::int16_t owner, std::int16_t sector,
                     const ShipYard& yard, Cloak cloak, int prefixIndex) {
  // Name, sector and owner are set only after the builder succeeds, which keeps a refused record
  // unchanged.
  if (!InitNewShip(ship, shipClass, yard, cloak)) return false;
  ship.Set(Ship::name, gamedb::EmpireShipName(prefixIndex, shipRecord));
  ship.Set(Ship::sector, sector);
  ship.Set(Ship::owner, owner);
  return true;
}

}  // namespace empire
