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
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// What a step of an encounter leaves: the commander goes on to the next
// step, or the encounter ends there (his ship destroyed, a photon missile
// gone off aboard a ship he attacked).
enum class Encounter { kGoesOn, kEnds };

class Combat {
 public:
  Combat(Run& run, RecordIndex& index) : run_(run), index_(index) {}

  // The whole encounter of the commander (his user number; his record in
  // run.user) in a sector. shipHeld: run.ship is his ship as its record
  // holds it (the warp has just written it), so it is not read again.
  void EnterSector(std::int16_t commander, std::int16_t sector, bool shipHeld = false);
  // The sector of the last encounter when run.sector is still that sector
  // as its record holds it (every change an encounter makes to it is
  // written at once); 0 when the encounter did not read it.
  std::int16_t SectorHeld() const { return sectorHeld_; }

  // The parts, for the callers and the tests. They work on run.user,
  // run.ship, run.sector and the given planet, and on the strength of the
  // current encounter.
  void HitShip(std::int64_t damage);
  void CommanderDestroyed(std::int16_t killer);
  void BurnQuasarFuel(std::int32_t damage, gamedb::Planet& planet, std::int32_t p);
  void DestroyPlanet(gamedb::Planet& planet, std::int32_t p);
  void ClaimPlanet(gamedb::Planet& planet, std::int32_t p);
  void DestroyStarport();
  void DropFightersAndMines();

  std::int64_t Strength() const { return strength_; }
  void SetStrength(std::int64_t s) { strength_ = s; }
  bool PhotonLaunched() const { return photon_; }

 private:
  // Steps of EnterSector, each telling whether the commander goes on.
  Encounter NavigationHazard();
  void LimpetMines();
  Encounter ArmidMines();
  Encounter SectorQuasarPass(bool second);
  Encounter SectorFighters();
  Encounter ForeignShips();
  // A foreign ship in the sector, and the steps of the fight with it.
  struct ShipFight {
    std::int16_t number;  // the target's ship record
    gamedb::Ship& target;
    std::int16_t owner = 0;
    int targetClass = 0;
    std::string className{};
    gamedb::Corp corp{};  // the owning corporation, when a corporation owns it
    // The reports' "pilot": the owner, then the pilot found aboard (nobody
    // when there is none), then again the owner for the kill's report.
    gamedb::User pilot{};
    std::int16_t pilotNumber = 0;  // 0: nobody aboard
    std::int32_t fightersBefore = 0, shieldsBefore = 0;
  };
  Encounter AttackShip(std::int16_t targetNumber, gamedb::Ship& target);
  void AnnounceShipAttack(ShipFight& fight);
  void FindPilot(ShipFight& fight);
  void TargetStrikesBack(ShipFight& fight);
  void CorbomiteTrap(ShipFight& fight);
  Encounter AttackerLost(ShipFight& fight);  // kEnds: the commander is destroyed
  void TargetLost(ShipFight& fight);
  Encounter PhotonAboard(ShipFight& fight);  // kEnds: the missile went off
  Encounter ForeignPlanets();
  Encounter AttackPlanet(std::int16_t p);
  bool CannonBehindShields(const gamedb::Planet& planet) const;
  bool CannonInOpenAir(const gamedb::Planet& planet) const;
  Encounter BreakShields(gamedb::Planet& planet, std::int16_t p);
  Encounter MilitaryReaction(gamedb::Planet& planet, std::int16_t p);
  void ThinOutFighters(gamedb::Planet& planet, std::int16_t p, int share);
  Encounter RemainingFighters(gamedb::Planet& planet, std::int16_t p);
  Encounter PlanetFightersStrike(gamedb::Planet& planet, std::int16_t p, std::int64_t damage, std::int32_t destroyed,
                                 std::string_view which);
  void TakeOrDestroy(gamedb::Planet& planet, std::int16_t p);
  void ReturnHome();
  Encounter AtmosphereBlast(gamedb::Planet& planet, std::int16_t p);

  bool Foreign(std::int16_t owner) const;
  std::int16_t OwnCode() const;
  int CommanderClass() const;
  // The start of a status line about the commander (helpers.h).
  std::string Lead(int depth) const;
  void WriteOwnShip();
  void WriteOwnUser();
  // A copy of an index list that the steps' writes cannot change under the
  // loop over it (one at a time: the loops over the planets and the ships of
  // a sector never run inside one another).
  const std::vector<std::int16_t>& Candidates(std::span<const std::int16_t> list);
  // Runs a report, keeping the commander's pending alignment and experience
  // when the report reads his user record back.
  template <class F>
  void Report(F&& report);

  Run& run_;
  RecordIndex& index_;
  std::int16_t commander_ = 0;
  std::int16_t sector_ = 0;
  std::int16_t sectorHeld_ = 0;
  std::int64_t strength_ = 0;
  bool photon_ = false;
  std::vector<std::int16_t> candidates_;
};

}  // namespace engine
