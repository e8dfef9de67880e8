// The new-ship builder shared by the installer and the daily engine: a new
// ship record stamped and outfitted from its class row, and the refit that
// refills a ship from its class. Outfit values come from the ship class
// table (gamedb/tables.h); the fixed values are the game's for a freshly
// outfitted ship.
//
// Ship record fields written (offsets in TWSHIP.DAT):
//   InitNewShip  builtOn 46, password 77, inUse 88, notAttackable 104,
//                long108, shipClass 112, byte113 = 6, flag114 (class flag),
//                block121 (6 bytes), kills 127, byte141, block144 (8),
//                block153 (3) = 0; then OutfitShip.
//   OutfitShip   (FitShipFromClass, then the cloak) shields 89, fighters 93, holds 97/98, cargo 99-101 = 0,
//                byte115 = 5, cloaked 116, scannerType 117 (2 when
//                holographic, else kept), count118, shipArmids 119,
//                shipLimpets 120, word129, photonMissiles 131, byte132 = 5,
//                corbomite 133 = 1000, word135 = 0, mineDisruptors 137 = 5,
//                byte139 = 1, flag140 (class flag), limpetOwner 142 = 0,
//                interdictorShip 152 (1 for class 16).
// Name, sector and owner are the caller's (BuildEmpireShip sets the
// empire's).
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "console/clock.h"
#include "gamedb/records.h"

namespace empire {

// Whether the refit draws the cloak (50 %) or leaves the ship uncloaked
// without drawing; the installer's commander ships take no draw, so the
// installer's sequence of random numbers is only its own.
enum class Cloak { kDraw, kNone };

// What a new ship is stamped with: the password (EmpirePassword), the built
// text (the game's date text of currentDay, a blank, the clock's time
// text), and the generator of the cloak draw.
struct ShipYard {
  const config::Settings& settings;
  std::int16_t currentDay;
  const console::Clock& clock;
  console::Random& random;
};

// The one outfitting: everything of OutfitShip but the cloak, with no draw
// (twverse's sample ships are fitted so too, then loaded as a player's).
// A class outside 0..19 changes nothing and answers false.
bool FitShipFromClass(gamedb::Ship& ship, int shipClass);
// Refills the ship from class shipClass, then draws the cloak. A class
// outside 0..19 changes nothing and answers false (the caller decides what
// such a ship gets).
bool OutfitShip(gamedb::Ship& ship, int shipClass, console::Random& random, Cloak cloak = Cloak::kDraw);

// Fills a new ship record of class shipClass, then OutfitShip. A class
// outside 0..19 changes nothing and answers false.
bool InitNewShip(gamedb::Ship& ship, int shipClass, const ShipYard& yard, Cloak cloak = Cloak::kDraw);

// InitNewShip, then the empire's marks: name = ship name prefix
// prefixIndex (1..6; "K'vastor-") followed by the record number, sector,
// owner (the empire's owner code). False, with nothing changed, for a
// class outside 0..19.
bool BuildEmpireShip(gamedb::Ship& ship, std::int32_t shipRecord, int shipClass, std::int16_t owner,
                     std::int16_t sector, const ShipYard& yard, Cloak cloak = Cloak::kDraw, int prefixIndex = 1);

}  // namespace empire
