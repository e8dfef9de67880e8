// The encounter in a sector a commander has just reached. Threats come in a
// fixed order: photon launch, strength, navigation hazard, limpet mines,
// armid mines, the sector-level Quasar cannons, foreign sector fighters, the
// Quasar cannons again, foreign ships, the starport, foreign planets, and
// last the fighters and mines the commander leaves behind.
//
// Combat is one number: the strength S = (fighters + shields) x the class's
// offensive factor, taken at arrival. Every threat deals one amount of
// damage and takes it from S; a "hit" also takes it from both the shields
// and the fighters. At S <= 0 the commander is destroyed (after a planet's
// military reaction and its remaining fighters only at S < 0) and sits out
// the death delay.
//
// Working records (run.h): the commander's user record stays in run.user,
// his ship in run.ship (read on arrival), the sector in run.sector; planets
// pass through run.planet; foreign ships, users and corporations go to
// scratch records. Changes that are not written at once stay in run.user and
// run.ship for the turn loop. A report to a corporation reads the
// commander's user record back from the file; his pending alignment and
// experience are kept across that read rather than lost.
//
// Numbers read from the files are checked before they name a record or
// index a table: a target ship whose class is outside 0..19 is not attacked
// (its strength is unknown); an owner code naming a user or corporation
// outside the files' counts has no name and no record; a port number
// outside 1..portCount has no port.
#pragma once

#include <cstdint>

#include "engine/record_index.h"
#include "engine/run.h"
#include "gamedb/records.h"

namespace engine {

// (fighters + shields) x the offensive factor of the ship's class; 0 for a
// class outside 0..19.
double ShipStrength(const gamedb::Ship& ship);
// Whole part of sectorCannon x fuelOre / 3, and of atmosphereCannon x
// fuelOre / 2; computed in 64 bits and held to the 32-bit range.
std::int32_t SectorQuasarDamage(const gamedb::Planet& planet);
std::int32_t AtmosphereQuasarDamage(const gamedb::Planet& planet);
// The alignment effect of destroying n of a victim's items:
// v = |victim| x n; a victim above 0 costs v / 10000 (mine above 0) or
// v / 5000; a victim of 0 or below earns v / 5000 (mine above 0) or
// v / 10000. In 64 bits, held to the 32-bit range.
std::int32_t AlignmentChange(std::int32_t mine, std::int32_t victims, std::int64_t n);
// a + b held to the 32-bit range.
std::int32_t AddClamped32(std::int32_t a, std::int64_t b);

class Combat {
 public:
  Combat(Run& run, RecordIndex& index) : run_(run), index_(index) {}

  // The whole encounter of commander u (his record in run.user) in sector s.
  void EnterSector(std::int16_t u, std::int16_t s);

  // The parts, for the callers and the tests. They work on run.user,
  // run.ship, run.sector and the given planet, and on the strength of the
  // current encounter.
  void HitShip(std::int64_t d);
  void CommanderDestroyed(std::int16_t killer);
  void BurnQuasarFuel(std::int32_t d, gamedb::Planet& planet, std::int32_t p);
  void DestroyPlanet(gamedb::Planet& planet, std::int32_t p);
  void ClaimPlanet(gamedb::Planet& planet, std::int32_t p);
  void DestroyStarport();
  void DropFightersAndMines();

  std::int64_t Strength() const { return strength_; }
  void SetStrength(std::int64_t s) { strength_ = s; }
  bool PhotonLaunched() const { return photon_; }

 private:
  // Steps of EnterSector; false when the encounter ends there.
  bool NavigationHazard();
  void LimpetMines();
  bool ArmidMines();
  bool SectorQuasarPass(bool second);
  bool SectorFighters();
  bool ForeignShips();
  bool AttackShip(std::int16_t t, gamedb::Ship& target);
  bool ForeignPlanets();
  bool AttackPlanet(std::int16_t p);
  bool AtmosphereBlast(gamedb::Planet& planet, std::int16_t p);

  bool Foreign(std::int16_t owner) const;
  std::int16_t OwnCode() const;
  bool ShipNumberValid() const;
  int CommanderClass() const;
  std::string Name() const;
  void WriteOwnShip();
  void WriteOwnUser();
  // Runs a report, keeping the commander's pending alignment and experience
  // when the report reads his user record back.
  template <class F>
  void Report(F&& report);

  Run& run_;
  RecordIndex& index_;
  std::int16_t u_ = 0;
  std::int16_t s_ = 0;
  std::int64_t strength_ = 0;
  bool photon_ = false;
};

}  // namespace engine
