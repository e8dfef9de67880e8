/*
 * Plays out what the commander meets on entering a sector, step after step, until he is through or
 * the encounter ends. EnterSector loads ship and sector into the shared run_ state, turns the
 * ship's fighters and shields into the running number strength_, and calls the steps in a fixed
 * order, from hazards and mines to foreign ships and planets. A step that can stop the encounter
 * returns kEnds, and a lost commander goes through CommanderDestroyed before that. Steps change
 * the records in run_ and write many of them to the files on the way, so later steps meet what
 * earlier ones left.
 */
#include "engine/combat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console/text.h"
#include "empire/empire_texts.h"
#include "empire/nav_hazard.h"
#include "empire/territory.h"
#include "engine/helpers.h"
#include "engine/reports.h"
#include "gamedb/owner_code.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"

namespace engine {

using console::Green;
using console::LightCyan;
using console::LightRed;
using console::Magenta;
using console::Red;
using console::ShownText;
using console::TrimRight;
using console::Yellow;
using gamedb::Corp;
using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

namespace {

// Both limits are 64-bit so that a wide sum or product can be compared with them before it is
// narrowed; std::clamp also needs one type for its three arguments.
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Arithmetic on record counts is
// done in 64 bits and narrowed through this at the end.
std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, kMin32, kMax32)); }

// A real strength as a 64-bit whole number, held to the 32-bit range.
std::int64_t WholeStrength(double v) {
  // Only a NaN is unequal to itself. It has to be caught first, because a clamp doesn't stop it
  // and converting it to an integer is undefined.
  if (!(v == v)) return 0;
  // The inner clamp brings the real within 64-bit range, since converting a larger one is
  // undefined. The cast then drops the fraction, so 99.9 counts as 99, and the outer clamp holds
  // the result to 32 bits.
  return std::clamp(static_cast<std::int64_t>(std::clamp(v, -4e18, 4e18)), kMin32, kMax32);
}

std::string Amount(std::int64_t n) { return console::Concat(Yellow(), AmountText(n), Green()); }
std::string PlanetName(const Planet& planet) {
  return console::Concat(Magenta(), ShownText(TrimRight(planet.View(Planet::name))), Green());
}

using empire::IsEmpireSector;

// a - b, 0 when that is below 0 (in 64 bits: a count from the file may be
// anything).
std::int32_t LessNotBelowZero(std::int32_t a, std::int64_t b) {
  // Widening a before the subtraction keeps an extreme b from overflowing. 5 less 8 gives 0, while
  // a negative b raises the result, at most to the 32-bit limit.
  return Clamp32(std::max<std::int64_t>(0, static_cast<std::int64_t>(a) - b));
}

}  // namespace

// Fighters and shields are added in 64 bits and weighted by the class: 300 fighters and 100
// shields at a factor of 1.5 give 600. A class number without a table row gives 0, so the caller
// need not check for one.
double ShipStrength(const Ship& ship) {
  const gamedb::ShipClass* row = gamedb::FindShipClass(ship.Get(Ship::shipClass));
  if (!row) return 0.0;
  const double pools =
      static_cast<double>(static_cast<std::int64_t>(ship.Get(Ship::fighters)) + ship.Get(Ship::shields));
  return pools * row->offensiveFactor;
}

// Multiplies in 64 bits and divides last, so a cannon of 10 with 250 ore gives 2500 / 3 = 833.
// This is the full blast; callers first burn fuel by it and then cap it to the strength the ship
// has left.
std::int32_t SectorQuasarDamage(const Planet& planet) {
  return Clamp32(static_cast<std::int64_t>(planet.Get(Planet::sectorCannon)) * planet.Get(Planet::fuelOre) / 3);
}

// Same order of work as the sector blast, but with a half instead of a third: a cannon of 10 with
// 250 ore gives 1250.
std::int32_t AtmosphereQuasarDamage(const Planet& planet) {
  return Clamp32(static_cast<std::int64_t>(planet.Get(Planet::atmosphereCannon)) * planet.Get(Planet::fuelOre) / 2);
}

// The sign is the opposite of the victim's alignment, and the change is twice as large when the
// two sides differ. With victims at 500 and n at 40, v is 20000: a commander above 0 gets -2, one
// at 0 or below gets -4. With victims at -500 the same two get 4 and 2. Division drops the rest,
// so small losses change nothing.
std::int32_t AlignmentChange(std::int32_t mine, std::int32_t victims, std::int64_t n) {
  const std::int64_t magnitude = victims < 0 ? -static_cast<std::int64_t>(victims) : victims;
  // |victims| < 2^32 and n is a count held to 32 bits, so v fits 64 bits.
  const std::int64_t v = magnitude * std::clamp<std::int64_t>(n, -kMax32, kMax32);
  if (victims > 0) return Clamp32(mine > 0 ? -(v / 10000) : -(v / 5000));
  return Clamp32(mine > 0 ? v / 5000 : v / 10000);
}

// Used for alignment and experience, where a gain at the upper limit must stay there and not turn
// into a large negative number.
std::int32_t AddClamped32(std::int32_t a, std::int64_t b) { return Clamp32(static_cast<std::int64_t>(a) + b); }

// --- helpers ----------------------------------------------------------------

std::int16_t Combat::OwnCode() const { return gamedb::CorpOwnerCode(run_.user.Get(User::corpNumber)); }

// Foreign means neither the commander's own number nor his corporation's code. Owner 0 gets no
// special treatment here, so callers also check that there are fighters or mines, or that the
// record is in use.
bool Combat::Foreign(std::int16_t owner) const { return owner != commander_ && owner != OwnCode(); }

int Combat::CommanderClass() const { return run_.ship.Get(Ship::shipClass); }

std::string Combat::Lead(int depth) const { return CommanderLead(run_, depth); }

// Does nothing without a valid ship number, so a commander with no ship can't overwrite a record
// that isn't his.
void Combat::WriteOwnShip() {
  if (ShipNumberValid(run_)) run_.files.WriteShip(run_.user.Get(User::shipNumber), run_.ship);
}

void Combat::WriteOwnUser() { run_.files.WriteUser(commander_, run_.user); }

// Copies the index's list so that a loop over it isn't disturbed if the index changes while ships
// or planets are being fought over. There is one buffer for all callers: a second call replaces
// the list under a loop still walking the first, so code called from such a loop must not use
// this.
const std::vector<std::int16_t>& Combat::Candidates(std::span<const std::int16_t> list) {
  candidates_.assign(list.begin(), list.end());
  return candidates_;
}

// Runs a report and then puts the commander's alignment and experience back to what they were
// before it. Any real change to these two therefore has to be made outside the callback; inside it
// would be lost. Other fields the report touches are left as it set them.
template <class F>
void Combat::Report(F&& report) {
  const std::int32_t alignment = run_.user.Get(User::alignment);
  const std::int32_t experience = run_.user.Get(User::experience);
  report();
  run_.user.Set(User::alignment, alignment);
  run_.user.Set(User::experience, experience);
}

// The damage is taken in full from shields and from fighters, not shared between them: 100 shields
// and 300 fighters hit by 150 become 0 and 150. strength_ falls by the same 150 and may go below
// 0; it is a running figure and isn't worked out again from the two counts. Callers test it
// afterwards.
void Combat::HitShip(std::int64_t damage) {
  Ship& ship = run_.ship;
  ship.Set(Ship::shields, Clamp32(std::max<std::int64_t>(0, ship.Get(Ship::shields) - damage)));
  ship.Set(Ship::fighters, Clamp32(std::max<std::int64_t>(0, ship.Get(Ship::fighters) - damage)));
  strength_ -= damage;
}

// Takes the commander out of the game: turns gone, one more death, the killer noted in status (0
// when there is none), and no ship or sector. Callers return kEnds right after it, because the
// user and ship in run_ no longer describe anyone who could fight on. Reports that need the ship's
// class must come before this, as the class is cleared here.
void Combat::CommanderDestroyed(std::int16_t killer) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  // Both values are taken before the user's ship number is set to 0 below. Without them the
  // cleared ship could not be written back to its own record.
  const bool hadShip = ShipNumberValid(run_);
  const std::int16_t shipNumber = user.Get(User::shipNumber);
  const std::int16_t delay = config.Get(GameConfig::deathDelay);
  user.Set(User::lastOn, DayAfter(config.Get(GameConfig::currentDay), delay));
  user.Set(User::turns, std::int16_t{0});
  user.Set(User::deaths, Plus1Byte(user.Get(User::deaths)));
  user.Set(User::status, killer);
  user.Set(User::sector, std::int16_t{0});
  user.Set(User::shipNumber, std::int16_t{0});
  WriteOwnUser();
  run_.ship.Set(Ship::shipClass, std::uint8_t{0});
  run_.ship.Set(Ship::byte113, std::uint8_t{0});
  run_.ship.Set(Ship::sector, std::int16_t{0});
  if (hadShip) run_.files.WriteShip(shipNumber, run_.ship);
  // The wreck makes the sector a little more hazardous. run_.sector is written whole, so changes a
  // step has already made to it are saved here as well.
  empire::AddNavHazard(run_.sector, 1);
  run_.files.WriteSector(sector_, run_.sector);
  run_.StatusOf(Red(), "  \xAF Damage exceeded strength; ", LightCyan(), ShownText(TrimRight(user.Get(User::name))),
                Red(), " is out of the game for ", LightRed(), console::IntText(delay), Red(), " days...");
}

// Half the blast is paid in ore, down to 0 at the lowest: 100 ore and a blast of 120 leave 40.
// Callers must pass the full blast, not the part capped to the ship's strength, or a weak target
// would cost the planet less. The planet is written at once, so a later shot reads the lower
// stock.
void Combat::BurnQuasarFuel(std::int32_t damage, Planet& planet, std::int32_t p) {
  const std::int64_t left = static_cast<std::int64_t>(planet.Get(Planet::fuelOre)) - damage / 2;
  planet.Set(Planet::fuelOre, left > 0 ? Clamp32(left) : 0);
  run_.files.WritePlanet(p, planet);
}

// --- the encounter ------------------------------------------------------------

void Combat::EnterSector(std::int16_t commander, std::int16_t sector, bool shipHeld) {
  commander_ = commander;
  sector_ = sector;
  // Stays 0 until the sector record has been read, so a sector number out of range leaves with
  // nothing marked as held.
  sectorHeld_ = 0;
  photon_ = false;
  strength_ = 0;
  const GameConfig& config = run_.files.config();
  if (sector < 1 || sector > config.Get(GameConfig::sectorCount)) return;

  // Load.
  if (!shipHeld && ShipNumberValid(run_)) run_.files.ReadShip(run_.user.Get(User::shipNumber), run_.ship);
  run_.files.ReadSector(sector, run_.sector);
  sectorHeld_ = sector;

  // Photon: a sector crowded with foreign planets gets a missile first.
  if (run_.settings.AllowPhotons && !IsEmpireSector(run_.sector)) {
    int crowd = 0;
    Planet planet;
    for (std::int16_t p : index_.PlanetsIn(sector)) {
      run_.files.ReadPlanet(p, planet);
      if (empire::IsCountedForPhotons(planet, sector, OwnCode())) ++crowd;
    }
    // Three counted planets or more bring the missile. photon_ then holds for the whole encounter
    // and is looked at again when planets are attacked.
    if (crowd > 2) {
      photon_ = true;
      Report([&] { JournalPhotonLaunched(run_, run_.user); });
    }
  }

  // The commander's strength is rounded to the nearest whole number, unlike a target's, which
  // WholeStrength cuts off: 100.6 is 101 for him and 100 for a target. It must be computed after
  // the ship is loaded, and the clamp keeps llround within its range.
  strength_ = static_cast<std::int64_t>(std::llround(std::clamp(ShipStrength(run_.ship), -4e18, 4e18)));
  strength_ = std::clamp(strength_, kMin32, kMax32);

  if (NavigationHazard() == Encounter::kEnds) return;
  LimpetMines();
  // A photon missile silences the armid mines, both cannon passes and the sector's fighters.
  // Hazards and limpets come before this test and foreign ships after it, so they are met either
  // way.
  if (!photon_) {
    if (ArmidMines() == Encounter::kEnds) return;
    if (SectorQuasarPass(false) == Encounter::kEnds) return;
    if (SectorFighters() == Encounter::kEnds) return;
    // The second cannon pass follows the sector's fighters and reads the planets again, so it
    // fires with the ore the first pass left.
    if (SectorQuasarPass(true) == Encounter::kEnds) return;
  }
  if (ForeignShips() == Encounter::kEnds) return;
  DestroyStarport();
  if (ForeignPlanets() == Encounter::kEnds) return;
  if (run_.settings.AllowFighterMineDrop) DropFightersAndMines();
}

// The hazard is both the chance in percent and the measure of the damage: at 30, a draw of 1 to 30
// hits for 300. Only strength_ falls; the shields and fighters in the ship record stay as they
// are. A strength of exactly 0 counts as lost.
Encounter Combat::NavigationHazard() {
  const int hazard = run_.sector.Get(Sector::navHazard);
  if (hazard <= 0) return Encounter::kGoesOn;
  if (static_cast<int>(run_.random.Below(100)) + 1 > hazard) return Encounter::kGoesOn;
  run_.EncounterSound(0, 2);
  const std::int64_t damage = 10 * hazard;
  strength_ -= damage;
  run_.Status(Lead(3) + " receives " + Amount(damage) + " damage from Navigational Hazards...");
  if (strength_ > 0) return Encounter::kGoesOn;
  Report([&] { JournalHazardDestroyedShip(run_, run_.user, CommanderClass()); });
  CommanderDestroyed(0);
  return Encounter::kEnds;
}

// One limpet leaves the sector and its owner is noted on the ship. That costs no strength, so this
// step can't end the encounter. Ship and sector are both written here, which keeps the two records
// in step.
void Combat::LimpetMines() {
  Sector& sector = run_.sector;
  const std::int16_t owner = sector.Get(Sector::mineOwner);
  if (sector.Get(Sector::limpets) == 0 || !Foreign(owner)) return;
  run_.Status(Lead(3) + " hears a faint click on the hull of his ship...");
  run_.ship.Set(Ship::limpetOwner, owner);
  WriteOwnShip();
  sector.Set(Sector::limpets, static_cast<std::uint8_t>(sector.Get(Sector::limpets) - 1));
  run_.files.WriteSector(sector_, sector);
  Report([&] { ReportLimpetActivated(run_, commander_, owner, sector_); });
}

Encounter Combat::ArmidMines() {
  Sector& sector = run_.sector;
  Ship& ship = run_.ship;
  const std::int16_t owner = sector.Get(Sector::mineOwner);
  if (sector.Get(Sector::armids) == 0 || !Foreign(owner)) return Encounter::kGoesOn;
  if (run_.settings.AllowMineDisruptors) {
    // Each disruptor used removes from 1 to 12 mines, but not more than are there: with 5 left the
    // draw is 1 to 5. The loop stops when either the disruptors or the mines run out.
    while (ship.Get(Ship::mineDisruptors) > 0 && sector.Get(Sector::armids) > 0) {
      const int armids = sector.Get(Sector::armids);
      const int mines = static_cast<int>(run_.random.Below(static_cast<std::uint32_t>(std::min(armids, 12)))) + 1;
      sector.Set(Sector::armids, static_cast<std::uint8_t>(std::max(armids - mines, 0)));
      ship.Set(Ship::mineDisruptors, static_cast<std::uint16_t>(ship.Get(Ship::mineDisruptors) - 1));
      Report([&] { ReportMinesDisrupted(run_, commander_, owner, mines, sector_, run_.user); });
    }
  }
  const int armids = sector.Get(Sector::armids);
  // About half of a random share goes off. With 9 mines the draw is 1 to 9, so 0 to 4 explode, for
  // up to 44 damage at 11 apiece. The exploded mines are taken out of the sector before it is
  // written.
  const int mines = (static_cast<int>(run_.random.Below(static_cast<std::uint32_t>(armids))) + 1) / 2;
  sector.Set(Sector::armids, static_cast<std::uint8_t>(std::max(armids - mines, 0)));
  empire::AddNavHazard(sector, 1);
  run_.files.WriteSector(sector_, sector);
  // Capped to the strength left, so a deadly hit brings strength_ to exactly 0 and the message and
  // report name no more damage than the ship could take.
  const std::int64_t damage = std::max<std::int64_t>(0, std::min<std::int64_t>(11 * mines, strength_));
  run_.EncounterSound(1, 4);
  run_.Status(Lead(3) + " receives " + Amount(damage) + " damage from Enemy Armid Mines...");
  Report([&] {
    ReportMineDamage(run_, commander_, owner, sector_, static_cast<std::int32_t>(damage), run_.user, CommanderClass());
  });
  HitShip(damage);
  if (strength_ > 0) return Encounter::kGoesOn;
  Report([&] { ReportShipDestroyedByMines(run_, commander_, owner, sector_, run_.user, CommanderClass()); });
  CommanderDestroyed(owner);
  return Encounter::kEnds;
}

// Every foreign planet here with a citadel of 4 or more, a sector cannon and some ore fires once
// per pass. Both passes burn ore by the full blast and then cap the damage for the report and the
// hit. They differ in the message, which shows the capped figure in the first pass and the full
// one in the second, and in the test for a planet in use.
Encounter Combat::SectorQuasarPass(bool second) {
  Planet& planet = run_.planet;
  const std::vector<std::int16_t>& candidates = Candidates(index_.PlanetsIn(sector_));
  for (std::int16_t p : candidates) {
    run_.ReleaseTimeSlice();
    run_.files.ReadPlanet(p, planet);
    const bool inUse = second ? gamedb::PlanetInUse(planet) : planet.Get(Planet::inUse) == 1;
    // The record just read decides, not the index: the planet must still be in this sector.
    if (planet.Get(Planet::sector) != sector_ || !Foreign(planet.Get(Planet::owner)) || !inUse ||
        planet.Get(Planet::citadelLevel) < 4 || planet.Get(Planet::sectorCannon) == 0 ||
        planet.Get(Planet::fuelOre) <= 0)
      continue;
    std::int64_t damage = SectorQuasarDamage(planet);
    const auto line = [&] {
      run_.Status(Lead(3) + " receives " + Amount(damage) + " damage from " + PlanetName(planet) + "'s, [" +
                  InYellow{p} + "] Sector Level Quasar Blast...");
    };
    if (second) {
      run_.EncounterSound(1, 4);
      line();
      BurnQuasarFuel(static_cast<std::int32_t>(damage), planet, p);
      damage = std::max<std::int64_t>(0, std::min(damage, strength_));
    } else {
      BurnQuasarFuel(static_cast<std::int32_t>(damage), planet, p);
      damage = std::max<std::int64_t>(0, std::min(damage, strength_));
      run_.EncounterSound(1, 4);
      line();
    }
    const std::int16_t owner = planet.Get(Planet::owner);
    Report([&] {
      ReportQuasarBlast(run_, commander_, owner, planet, run_.user, static_cast<std::int32_t>(damage), true);
    });
    HitShip(damage);
    if (strength_ <= 0) {
      Report([&] { ReportShipDestroyedByQuasar(run_, commander_, owner, planet, run_.user, CommanderClass()); });
      CommanderDestroyed(owner);
      return Encounter::kEnds;
    }
  }
  return Encounter::kGoesOn;
}

// The two sides cancel each other one for one, and the sector's whole original count is also taken
// from strength_. With 30 aboard against 100, the ship is left with 0, the sector with 70, and
// strength_ falls by 100. HitShip isn't used, so the shields don't suffer.
Encounter Combat::SectorFighters() {
  Sector& sector = run_.sector;
  Ship& ship = run_.ship;
  const std::int32_t sectorFighters = sector.Get(Sector::fighters);
  const std::int16_t owner = sector.Get(Sector::fighterOwner);
  if (sectorFighters <= 0 || !Foreign(owner)) return Encounter::kGoesOn;
  User owningUser;
  if (owner > 0 && owner <= run_.files.config().Get(GameConfig::userCount)) run_.files.ReadUser(owner, owningUser);
  const std::int32_t fightersAboard = ship.Get(Ship::fighters);
  if (fightersAboard >= sectorFighters) {
    sector.Set(Sector::fighters, 0);
    sector.Set(Sector::fighterOwner, std::int16_t{0});
    ship.Set(Ship::fighters, fightersAboard - sectorFighters);
  } else {
    // A count below 0 aboard is taken as 0; otherwise subtracting it would add fighters to the
    // sector.
    sector.Set(Sector::fighters, Clamp32(static_cast<std::int64_t>(sectorFighters) - std::max(fightersAboard, 0)));
    ship.Set(Ship::fighters, 0);
  }
  run_.files.WriteSector(sector_, sector);
  const std::int16_t survivor = sector.Get(Sector::fighterOwner);
  // The fighter owner is still set only if some of his fighters are left, so alignment changes
  // just when a player's fighters outlast the ship's. In the case of 30 against 100, lost is 30.
  if (survivor > 0) {
    const std::int64_t lost = static_cast<std::int64_t>(fightersAboard) - ship.Get(Ship::fighters);
    User& user = run_.user;
    user.Set(User::alignment,
             AddClamped32(user.Get(User::alignment),
                          AlignmentChange(user.Get(User::alignment), owningUser.Get(User::alignment), lost)));
  }
  run_.EncounterSound(1, 4);
  run_.Status(Lead(3) + " receives " + Amount(sectorFighters) + " damage from Enemy Fighters...");
  strength_ -= sectorFighters;
  if (strength_ <= 0) {
    Report([&] { ReportFighterDamage(run_, commander_, owner, sector_, sectorFighters, run_.user, CommanderClass()); });
    Report([&] { ReportShipDestroyedByFighters(run_, commander_, owner, sector_, run_.user, CommanderClass()); });
    // Passes the owner left in the sector record, which is 0 when the ship's fighters wiped out
    // the sector's and the commander was lost all the same.
    CommanderDestroyed(survivor);
    return Encounter::kEnds;
  }
  Report([&] { ReportFightersDestroyed(run_, commander_, owner, run_.user, sectorFighters); });
  run_.Status(Lead(3) + LightRed() + " Destroyed " + InYellow{sectorFighters} + " Enemy Fighters...");
  return Encounter::kGoesOn;
}

// Goes through the ships in the sector and fights each foreign one that can be attacked and is
// seen, until one fight ends the encounter. strength_ carries over, so each fight starts with what
// the last one left.
Encounter Combat::ForeignShips() {
  const std::int16_t own = ShipNumberValid(run_) ? run_.user.Get(User::shipNumber) : 0;
  const std::vector<std::int16_t>& candidates = Candidates(index_.ShipsIn(sector_));
  Ship target;
  for (std::int16_t targetNumber : candidates) {
    if (targetNumber == own) continue;
    run_.files.ReadShip(targetNumber, target);
    if (target.Get(Ship::sector) != sector_ || target.Get(Ship::inUse) != 1 || target.Get(Ship::notAttackable) != 0 ||
        !Foreign(target.Get(Ship::owner)))
      continue;
    // The number is drawn for every ship that gets this far, seen or not.
    const bool found = run_.random.Odds(run_.settings.FindCloakedPlayerOdds);
    const int cloak = target.Get(Ship::cloaked);
    // A cloak value of 2 or more hides a ship fully; a value of 1 hides it unless the draw above
    // found it.
    if (cloak >= 2 || (cloak == 1 && !found)) continue;
    if (!gamedb::FindShipClass(target.Get(Ship::shipClass))) continue;
    if (AttackShip(targetNumber, target) == Encounter::kEnds) return Encounter::kEnds;
  }
  return Encounter::kGoesOn;
}

// The steps share what they learn through fight, so their order matters. The owner's name and
// corporation are read first, then the pilot, and the target strikes before anything is decided.
// If the commander is lost, the target keeps its record with reduced counts; if not, the target is
// the loser, whatever its strength.
Encounter Combat::AttackShip(std::int16_t targetNumber, Ship& target) {
  ShipFight fight{targetNumber, target};
  fight.owner = target.Get(Ship::owner);
  fight.targetClass = target.Get(Ship::shipClass);
  fight.className = TrimRight(gamedb::ShipClassName(fight.targetClass));
  AnnounceShipAttack(fight);
  FindPilot(fight);
  TargetStrikesBack(fight);
  CorbomiteTrap(fight);
  if (AttackerLost(fight) == Encounter::kEnds) return Encounter::kEnds;
  TargetLost(fight);
  const Encounter afterPhoton = PhotonAboard(fight);
  // Must come after PhotonAboard, which still reads the missiles from the target. The ship is
  // cleared even when that step ends the encounter.
  gamedb::ClearShip(run_.files, targetNumber, target);
  return afterPhoton;
}

// Who is attacked: the owning player or corporation, read for its name.
void Combat::AnnounceShipAttack(ShipFight& fight) {
  const std::int16_t owner = fight.owner;
  const std::int32_t corpNumber = gamedb::CorpOfOwnerCode(owner);
  run_.EncounterSound(1, 4);
  std::string ownerName;
  if (owner > 0) {
    // Only the name is read: FindPilot reads the pilot's record whole (or
    // clears it) before anything else of it is used.
    if (owner <= run_.files.config().Get(GameConfig::userCount))
      run_.files.ReadUserPart(owner, fight.pilot, User::name.info(), User::name.info());
    ownerName = fight.pilot.Get(User::name);
  } else if (corpNumber != 0) {
    if (corpNumber <= gamedb::kCorpCount) run_.files.ReadCorp(corpNumber, fight.corp);
    ownerName = fight.corp.Get(Corp::corpName);
  }
  if (owner > 0 || corpNumber != 0) {
    run_.Status(Lead(3) + LightRed() + " attacks " + LightCyan() + ShownText(TrimRight(ownerName)) + Green() + "'s, [" +
                InYellow{owner} + "] " + Yellow() + fight.className + Green() + ", [" + InYellow{fight.number} +
                "]...");
  }
  Report([&] { JournalShipAttack(run_, run_.user); });
}

// The target's pilot: the first other user whose ship it is. Without one
// the reports that follow name nobody.
void Combat::FindPilot(ShipFight& fight) {
  // The index is just a place to look: the user's own record has to name this ship before he
  // counts as its pilot.
  for (std::int16_t user : index_.UsersFlying(fight.number)) {
    if (user == commander_) continue;
    run_.files.ReadUser(user, fight.pilot);
    if (fight.pilot.Get(User::shipNumber) == fight.number) {
      fight.pilotNumber = user;
      return;
    }
  }
  // Drops the owner's name read for the announcement and any record the loop read and turned down,
  // so neither passes for a pilot. pilotNumber isn't set either, and TargetLost goes by that.
  fight.pilot = User{};
}

// The whole strength of the target hits the commander.
void Combat::TargetStrikesBack(ShipFight& fight) {
  const std::int64_t damage = WholeStrength(ShipStrength(fight.target));
  // Must be saved before HitShip lowers them; AttackerLost takes these counts off a surviving
  // target.
  fight.fightersBefore = run_.ship.Get(Ship::fighters);
  fight.shieldsBefore = run_.ship.Get(Ship::shields);
  HitShip(damage);
  run_.Status(Lead(4) + " receives " + Amount(damage) + " damage from the attack...");
}

// Corbomite devices aboard: 20 strength each, then they are spent.
void Combat::CorbomiteTrap(ShipFight& fight) {
  Ship& target = fight.target;
  if (target.Get(Ship::corbomite) == 0) return;
  // Five devices cost 100 strength. Shields and fighters aren't touched, but this alone can bring
  // strength_ to 0 and lose the fight.
  strength_ -= 20 * static_cast<std::int64_t>(target.Get(Ship::corbomite));
  run_.StatusOf(Green(), "      \xAF Enemy ship booby-trapped with Corbomite devices... ");
  if (fight.owner > 0) {
    Report([&] { JournalRadiationDamage(run_, run_.user, fight.pilot.Get(User::name)); });
  } else if (fight.owner < -10) {
    const std::string text =
        fight.corp.Get(Corp::corpName) + "'s" + std::string(gamedb::ShipClassName(fight.targetClass));
    Report([&] { JournalRadiationDamage(run_, run_.user, text); });
  }
  // Cleared before the outcome is known, so a target that survives is written back by AttackerLost
  // without them.
  target.Set(Ship::corbomite, std::uint16_t{0});
}

// The commander does not survive it: the target keeps what his fighters
// and shields did not take from it.
Encounter Combat::AttackerLost(ShipFight& fight) {
  if (strength_ > 0) return Encounter::kGoesOn;
  Ship& target = fight.target;
  // Like is set against like: a target with 50 fighters and 20 shields, attacked by 30 and 25,
  // keeps 20 fighters and 0 shields.
  target.Set(Ship::fighters,
             std::max(0, Clamp32(static_cast<std::int64_t>(target.Get(Ship::fighters)) - fight.fightersBefore)));
  target.Set(Ship::shields,
             std::max(0, Clamp32(static_cast<std::int64_t>(target.Get(Ship::shields)) - fight.shieldsBefore)));
  run_.files.WriteShip(fight.number, target);
  const std::int16_t owner = fight.owner;
  if (owner > 0) {
    Report([&] {
      ReportAttackerDestroyed(run_, commander_, owner, run_.user, fight.pilot.Get(User::name), CommanderClass(),
                              fight.targetClass);
    });
  } else if (owner < -10) {
    Report([&] {
      ReportAttackerDestroyed(run_, commander_, owner, run_.user, fight.corp.Get(Corp::corpName), CommanderClass(),
                              fight.targetClass);
    });
  }
  CommanderDestroyed(owner);
  return Encounter::kEnds;
}

// The target is destroyed: its pilot pays (alignment and experience to the
// commander, the death delay to him), the commander counts a kill.
void Combat::TargetLost(ShipFight& fight) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  User& pilot = fight.pilot;
  const std::int16_t owner = fight.owner;
  if (fight.pilotNumber != 0) {
    const std::int32_t alignment = pilot.Get(User::alignment);
    // The commander moves away from the pilot's side: a pilot at -400 gives him 100 (a quarter),
    // one at 400 costs him 200 (a half).
    const std::int64_t change =
        alignment < 0 ? std::abs(static_cast<std::int64_t>(alignment / 4)) : -static_cast<std::int64_t>(alignment / 2);
    user.Set(User::alignment, AddClamped32(user.Get(User::alignment), change));
    user.Set(User::experience, AddClamped32(user.Get(User::experience), pilot.Get(User::experience) / 2));
    // With the delay the pilot leaves the map and has no turns; without it he is put in sector 1
    // and keeps his turns. The death and the killer are recorded in both cases.
    if (run_.settings.UseDeathDelay) {
      pilot.Set(User::sector, std::int16_t{0});
      pilot.Set(User::lastOn, DayAfter(config.Get(GameConfig::currentDay), config.Get(GameConfig::deathDelay)));
      pilot.Set(User::turns, std::int16_t{0});
    } else {
      pilot.Set(User::sector, std::int16_t{1});
    }
    pilot.Set(User::status, commander_);
    pilot.Set(User::deaths, Plus1Byte(pilot.Get(User::deaths)));
    run_.files.WriteUser(fight.pilotNumber, pilot);
  } else if (owner > 0 || owner < -10) {
    std::string ownerName;
    if (owner > 0) {
      // Only his name is used from here on (nobody was aboard to pay).
      if (owner <= config.Get(GameConfig::userCount))
        run_.files.ReadUserPart(owner, pilot, User::name.info(), User::name.info());
      ownerName = pilot.Get(User::name);
    } else {
      ownerName = fight.corp.Get(Corp::corpName);
    }
    run_.Status(Lead(3) + LightRed() + " DESTROYS " + LightCyan() + ShownText(TrimRight(ownerName)) + Green() +
                "'s, [" + InYellow{owner} + "]" + Yellow() + fight.className + Green() + ", [" +
                InYellow{fight.number} + "]...");
  }

  Ship& ship = run_.ship;
  // The count stops at 65535 instead of wrapping to 0. The write below also saves the shields and
  // fighters the fight has cost.
  ship.Set(Ship::kills, static_cast<std::uint16_t>(std::min(65535, ship.Get(Ship::kills) + 1)));
  WriteOwnShip();
  if (owner > 0) {
    Report([&] { ReportShipDestroyed(run_, commander_, owner, user, pilot.Get(User::name), fight.targetClass); });
  } else if (owner < -10) {
    Report(
        [&] { ReportShipDestroyed(run_, commander_, owner, user, fight.corp.Get(Corp::corpName), fight.targetClass); });
  }
}

// A photon missile aboard the wreck goes off: the commander's turns are
// gone. kEnds when it did.
Encounter Combat::PhotonAboard(ShipFight& fight) {
  // The commander is alive here: kEnds means that he can do nothing more in this encounter. His
  // turns are written at once, because the steps that would follow are skipped.
  if (fight.target.Get(Ship::photonMissiles) <= 0) return Encounter::kGoesOn;
  run_.StatusOf(Green(), "      \xAF Photon Detonation on Enemy Ship! ", CommanderName(run_),
                " looses remaining turns...");
  run_.user.Set(User::turns, std::int16_t{0});
  WriteOwnUser();
  return Encounter::kEnds;
}

// Destroys the sector's port if the settings and the odds allow it, outside empire sectors. The
// port is marked inactive, the sector becomes more hazardous, and the commander pays 50 alignment
// for 25 experience. This step returns nothing, so the planets are met next either way.
void Combat::DestroyStarport() {
  const GameConfig& config = run_.files.config();
  Sector& sector = run_.sector;
  const std::int16_t port = sector.Get(Sector::portNumber);
  if (port <= 0 || port > config.Get(GameConfig::portCount) || IsEmpireSector(sector) ||
      !run_.settings.AllowPortDestruction)
    return;
  run_.files.ReadPort(port, run_.port);
  // The draw comes before the check that the port exists, so a random number is used up even when
  // there is no port to destroy.
  if (!run_.random.Odds(run_.settings.DestroyPortOdds) || !gamedb::PortExists(run_.port)) return;
  run_.EncounterSound(1, 4);
  run_.Status(Lead(3) + console::BlinkLightRed() + " DESTROYS" + Green() + " Starport " + Yellow() +
              ShownText(TrimRight(run_.port.Get(gamedb::Port::portName))) + Green() + ", [" + InYellow{port} + "]...");
  run_.port.Set(gamedb::Port::portActive, std::uint8_t{0});
  run_.files.WritePort(port, run_.port);
  empire::AddNavHazard(sector, 25);
  // A value below 1 fails the range test at the top, so the sector no longer leads to the port
  // record.
  sector.Set(Sector::portNumber, std::int16_t{-2});
  run_.files.WriteSector(sector_, sector);
  User& user = run_.user;
  user.Set(User::alignment, AddClamped32(user.Get(User::alignment), -50));
  user.Set(User::experience, AddClamped32(user.Get(User::experience), 25));
  Report([&] { JournalPortDestroyed(run_, sector_, user); });
}

// Reads each planet into run_.planet, which the attack then works on. AttackPlanet returns kGoesOn
// even after a planet has fallen, so the loop moves on to the next one, with the fighters already
// set to 0 by ReturnHome.
Encounter Combat::ForeignPlanets() {
  const std::vector<std::int16_t>& candidates = Candidates(index_.PlanetsIn(sector_));
  for (std::int16_t p : candidates) {
    run_.ReleaseTimeSlice();
    run_.files.ReadPlanet(p, run_.planet);
    const Planet& planet = run_.planet;
    if (planet.Get(Planet::sector) != sector_ || !Foreign(planet.Get(Planet::owner)) || !gamedb::PlanetInUse(planet))
      continue;
    if (AttackPlanet(p) == Encounter::kEnds) return Encounter::kEnds;
  }
  return Encounter::kGoesOn;
}

// With a cannon of 1 and 100 ore the blast is 50 and burns 25; a second shot from the 75 left
// makes 37 and leaves 57. Fuel is burned by the full blast, before the cap to the ship's strength.
// The first message shows the full figure, the second what the ship took.
Encounter Combat::AtmosphereBlast(Planet& planet, std::int16_t p) {
  std::int64_t damage = AtmosphereQuasarDamage(planet);
  run_.EncounterSound(1, 4);
  run_.Status(Lead(3) + " receives " + Amount(damage) + " damage from " + PlanetName(planet) + "'s, [" + InYellow{p} +
              "] Atmosphere Level Quasar Blast...");
  BurnQuasarFuel(static_cast<std::int32_t>(damage), planet, p);
  damage = std::max<std::int64_t>(0, std::min(damage, strength_));
  const std::int16_t owner = planet.Get(Planet::owner);
  Report(
      [&] { ReportQuasarBlast(run_, commander_, owner, planet, run_.user, static_cast<std::int32_t>(damage), false); });
  run_.Status(Lead(3) + " Received " + Amount(damage) + " damage from Quasar Cannon...");
  HitShip(damage);
  if (strength_ > 0) return Encounter::kGoesOn;
  Report([&] { ReportShipDestroyedByQuasar(run_, commander_, owner, planet, run_.user, CommanderClass()); });
  CommanderDestroyed(owner);
  return Encounter::kEnds;
}

// Works through the planet's defences from outside in: cannon, shields, cannon again, reacting
// fighters, remaining fighters. A planet with a citadel of 5 or more and enough ore can thus fire
// twice. Steps write the planet as they change it, so an attack that breaks off keeps the damage
// done so far.
Encounter Combat::AttackPlanet(std::int16_t p) {
  Planet& planet = run_.planet;
  run_.Status(Lead(3) + LightRed() + " attacks " + Green() + "planet " + PlanetName(planet) + ", [" + InYellow{p} +
              "]... ");
  Report([&] { ReportPlanetInvaded(run_, commander_, planet.Get(Planet::owner), run_.user, planet); });
  if (CannonBehindShields(planet) && AtmosphereBlast(planet, p) == Encounter::kEnds) return Encounter::kEnds;
  if (BreakShields(planet, p) == Encounter::kEnds) return Encounter::kEnds;
  if (CannonInOpenAir(planet) && AtmosphereBlast(planet, p) == Encounter::kEnds) return Encounter::kEnds;
  if (MilitaryReaction(planet, p) == Encounter::kEnds) return Encounter::kEnds;
  ThinOutFighters(planet, p, 2);
  if (RemainingFighters(planet, p) == Encounter::kEnds) return Encounter::kEnds;
  ThinOutFighters(planet, p, 3);
  TakeOrDestroy(planet, p);
  ReturnHome();
  return Encounter::kGoesOn;
}

// The atmosphere cannon fires while the shields stand (citadel 5), and
// again once they are down (citadel 3); not after a photon missile.
bool Combat::CannonBehindShields(const Planet& planet) const {
  return !photon_ && planet.Get(Planet::citadelLevel) >= 5 && planet.Get(Planet::atmosphereCannon) > 0 &&
         planet.Get(Planet::shields) > 0 && planet.Get(Planet::fuelOre) > 0;
}

bool Combat::CannonInOpenAir(const Planet& planet) const {
  return !photon_ && planet.Get(Planet::citadelLevel) >= 3 && planet.Get(Planet::atmosphereCannon) > 0 &&
         planet.Get(Planet::fuelOre) > 0;
}

// Ten fighters take down one shield. kEnds when some stand: the commander
// retreats home.
Encounter Combat::BreakShields(Planet& planet, std::int16_t p) {
  if (planet.Get(Planet::shields) == 0) return Encounter::kGoesOn;
  Ship& ship = run_.ship;
  run_.EncounterSound(1, 4);
  run_.Status(Lead(3) + LightRed() + " attacks " + PlanetName(planet) + "'s, [" + InYellow{p} +
              "] planetary shielding...");
  const std::int64_t fighters = ship.Get(Ship::fighters);
  const std::int64_t shields = planet.Get(Planet::shields);
  const std::int64_t need = 10 * shields;
  std::int64_t destroyed;
  // With 500 fighters against 80 shields, 800 are needed: 50 shields fall, 30 stand and no
  // fighters are left. With 1000, all 80 fall and 200 fighters remain. In the first branch at
  // least one shield is left standing, as 10 times the shields is more than the fighters.
  if (need > fighters) {
    destroyed = std::max<std::int64_t>(0, fighters / 10);
    planet.Set(Planet::shields, static_cast<std::uint16_t>(std::max<std::int64_t>(0, shields - destroyed)));
    ship.Set(Ship::fighters, 0);
  } else {
    destroyed = shields;
    planet.Set(Planet::shields, std::uint16_t{0});
    ship.Set(Ship::fighters, Clamp32(fighters - need));
  }
  run_.files.WritePlanet(p, planet);
  if (planet.Get(Planet::shields) > 0) {
    run_.StatusOf(LightRed(), "      \xAF Insufficient Fighters to destroy all shields; returning to home sector...");
    ReturnHome();
    Report([&] { JournalInvasionRetreat(run_, run_.user, planet); });
    return Encounter::kEnds;
  }
  Report([&] {
    ReportShieldsDestroyed(run_, commander_, planet.Get(Planet::owner), run_.user, planet,
                           static_cast<std::int32_t>(destroyed));
  });
  return Encounter::kGoesOn;
}

// The military reaction (citadel 2, not after a photon missile): a multiple
// of the planet's fighters, twice over. kEnds when the commander is lost.
Encounter Combat::MilitaryReaction(Planet& planet, std::int16_t p) {
  if (photon_ || planet.Get(Planet::citadelLevel) < 2 || planet.Get(Planet::fighters) <= 0) return Encounter::kGoesOn;
  // Multiplied in 64 bits, since both factors come from the record. A reaction of 1 with 200
  // fighters gives 200 reacting and 400 damage, and leaves the planet none for the later strike.
  const std::int64_t reacting =
      static_cast<std::int64_t>(planet.Get(Planet::militaryReaction)) * planet.Get(Planet::fighters);
  if (PlanetFightersStrike(planet, p, Clamp32(2 * reacting), Clamp32(reacting), "Military Reaction Fighters") ==
      Encounter::kEnds)
    return Encounter::kEnds;
  planet.Set(Planet::fighters, Clamp32(std::max<std::int64_t>(0, planet.Get(Planet::fighters) - reacting)));
  run_.files.WritePlanet(p, planet);
  return Encounter::kGoesOn;
}

// The planet's fighters hit the commander; kEnds when he is lost (only
// below 0 here). The report names the fighters he destroyed.
Encounter Combat::PlanetFightersStrike(Planet& planet, std::int16_t p, std::int64_t damage, std::int32_t destroyed,
                                       std::string_view which) {
  const std::int16_t owner = planet.Get(Planet::owner);
  run_.EncounterSound(1, 4);
  run_.Status(Lead(3) + " receives " + Amount(damage) + " damage from " + PlanetName(planet) + "'s, [" + InYellow{p} +
              "] " + std::string(which) + "...");
  // The damage isn't capped to the strength left, unlike a cannon blast, so strength_ can fall
  // below 0. A ship brought to exactly 0 gets through.
  HitShip(damage);
  if (strength_ < 0) {
    Report([&] { ReportShipDestroyedByPlanetFighters(run_, commander_, owner, run_.user, planet, CommanderClass()); });
    CommanderDestroyed(owner);
    return Encounter::kEnds;
  }
  Report([&] { ReportPlanetFightersDestroyed(run_, commander_, owner, run_.user, planet, destroyed); });
  return Encounter::kGoesOn;
}

// The commander's fighters take a share of the planet's (a half, then a
// third).
void Combat::ThinOutFighters(Planet& planet, std::int16_t p, int share) {
  // With 400 fighters aboard, a planet's 1000 become 800 at a share of 2. The ship's own count
  // isn't reduced. The later call with 3 makes a difference just for citadels below 2, since at 2
  // or more RemainingFighters has already brought the planet's fighters to 0.
  planet.Set(Planet::fighters,
             LessNotBelowZero(planet.Get(Planet::fighters), std::max(0, run_.ship.Get(Ship::fighters)) / share));
  run_.files.WritePlanet(p, planet);
}

// What fighters are left (citadel 2) strike three times over. kEnds when
// the commander is lost.
Encounter Combat::RemainingFighters(Planet& planet, std::int16_t p) {
  if (planet.Get(Planet::citadelLevel) < 2 || planet.Get(Planet::fighters) <= 0) return Encounter::kGoesOn;
  // Kept before the strike, as the same count sets the damage and goes into the report: 50
  // fighters do 150 damage. A photon missile doesn't hold this strike back.
  const std::int64_t all = planet.Get(Planet::fighters);
  if (PlanetFightersStrike(planet, p, Clamp32(3 * all), static_cast<std::int32_t>(all), "remaining Fighters") ==
      Encounter::kEnds)
    return Encounter::kEnds;
  planet.Set(Planet::fighters, 0);
  run_.files.WritePlanet(p, planet);
  return Encounter::kGoesOn;
}

// The planet falls: claimed or destroyed as the settings allow (an even
// draw when both are), or left as it is.
void Combat::TakeOrDestroy(Planet& planet, std::int16_t p) {
  const bool claim = run_.settings.AllowClaimPlanets;
  const bool destroy = run_.settings.AllowDestroyPlanets;
  if (claim && destroy) {
    // The draw runs from 1 to 100, so 51 to 100 claims the planet and 1 to 50 destroys it.
    if (static_cast<int>(run_.random.Below(100)) + 1 > 50) {
      ClaimPlanet(planet, p);
    } else {
      DestroyPlanet(planet, p);
    }
  } else if (claim) {
    ClaimPlanet(planet, p);
  } else if (destroy) {
    DestroyPlanet(planet, p);
  } else {
    run_.files.WritePlanet(p, planet);
    run_.Status(Lead(1) + " has done enough destruction for one day; returning to home sector...");
  }
}

// Back to the home sector with no fighters left.
void Combat::ReturnHome() {
  // Moves the user and ship records only; sector_ and run_.sector still mean the sector that was
  // entered, and later steps go on working with it. Writing the user here also saves the alignment
  // and experience that DestroyPlanet changed.
  run_.user.Set(User::sector, run_.HomeSector);
  WriteOwnUser();
  run_.ship.Set(Ship::sector, run_.HomeSector);
  run_.ship.Set(Ship::fighters, 0);
  WriteOwnShip();
}

// The planet's record stays, but it is marked as not in use, which makes later passes skip it. The
// report runs first, while the planet is still whole. Alignment and experience change after it and
// are saved by ReturnHome.
void Combat::DestroyPlanet(Planet& planet, std::int32_t p) {
  const std::int16_t owner = planet.Get(Planet::owner);
  run_.Status(Lead(3) + LightRed() + " Destroys " + Green() + "planet " + PlanetName(planet) + ", [" + InYellow{p} +
              "]...");
  Report([&] { ReportPlanetDestroyed(run_, commander_, owner, planet, run_.user); });
  empire::AddNavHazard(run_.sector, 20);
  run_.files.WriteSector(sector_, run_.sector);
  planet.Set(Planet::inUse, std::uint8_t{0});
  run_.files.WritePlanet(p, planet);
  User& user = run_.user;
  user.Set(User::alignment, AddClamped32(user.Get(User::alignment), -50));
  user.Set(User::experience, AddClamped32(user.Get(User::experience), 25));
  run_.Status(Lead(3) + LightRed() + " Destroyed " + Green() + " planet " + PlanetName(planet) + ", [" + InYellow{p} +
              "]; returning to home Sector...");
}

// The planet goes to the corporation's code, not to the commander's own number, so Foreign no
// longer picks it out for him. The old owner is saved first, because the report has to name him.
void Combat::ClaimPlanet(Planet& planet, std::int32_t p) {
  const std::int16_t owner = planet.Get(Planet::owner);
  run_.Status(Lead(3) + LightRed() + " Claims " + Green() + "ownership of planet " + PlanetName(planet) + ", [" +
              InYellow{p} + "]...");
  Report([&] { ReportPlanetCaptured(run_, commander_, owner, planet, run_.user); });
  planet.Set(Planet::owner, OwnCode());
  run_.files.WritePlanet(p, planet);
  run_.Status(Lead(3) + LightRed() + " Captured " + Green() + " planet " + PlanetName(planet) + ", [" + InYellow{p} +
              "]; returning to home sector...");
}

// Fighters and mines have separate odds, so either, both or neither may be left. What is dropped
// belongs to the corporation's code. The sector is written once at the end for both.
void Combat::DropFightersAndMines() {
  Sector& sector = run_.sector;
  if (IsEmpireSector(sector)) return;
  const Ship& ship = run_.ship;
  const config::Settings& settings = run_.settings;
  const std::int16_t own = OwnCode();
  if (run_.random.Odds(settings.FighterDropOdds)) {
    // The setting and the fighters aboard both limit the drop: with a setting of 100 and 40
    // aboard, 1 to 40 are left. The floor of 0 keeps a negative count from becoming a huge
    // unsigned bound.
    const std::int32_t most = std::max(0, std::min(settings.MaxFightersToDrop, ship.Get(Ship::fighters)));
    const std::int32_t dropped = static_cast<std::int32_t>(run_.random.Below(static_cast<std::uint32_t>(most))) + 1;
    run_.Status(Lead(3) + " drops " + InYellow{dropped} + " Fighters in this sector...");
    sector.Set(Sector::fighters, dropped);
    sector.Set(Sector::fighterOwner, own);
    sector.Set(Sector::fighterMode, settings.DroppedFighterMode);
  }
  if (run_.random.Odds(settings.MineDropOdds)) {
    const int most = std::min<int>(settings.MaxMinesToDrop, ship.Get(Ship::shipArmids));
    const int dropped = static_cast<int>(run_.random.Below(static_cast<std::uint32_t>(most))) + 1;
    run_.Status(Lead(3) + " drops " + InYellow{dropped} + " Armid Mines in this sector...");
    // The sector keeps its armid mines in a single byte, so the number is held to 255 before the
    // cast.
    sector.Set(Sector::armids, static_cast<std::uint8_t>(std::min(dropped, 255)));
    sector.Set(Sector::mineOwner, own);
  }
  run_.files.WriteSector(sector_, sector);
}

}  // namespace engine
