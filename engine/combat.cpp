#include "engine/combat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console/text.h"
#include "empire/empire_texts.h"
#include "empire/nav_hazard.h"
#include "engine/reports.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"

namespace engine {

using console::Green;
using console::LightCyan;
using console::LightRed;
using console::Magenta;
using console::Red;
using console::TrimRight;
using console::Yellow;
using gamedb::Corp;
using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, kMin32, kMax32)); }

// A real strength as a 64-bit whole number, held to the 32-bit range.
std::int64_t WholeStrength(double v) {
  if (!(v == v)) return 0;
  return std::clamp(static_cast<std::int64_t>(std::clamp(v, -4e18, 4e18)), kMin32, kMax32);
}

std::string Num(std::int64_t n) { return Yellow() + console::IntText(n) + Green(); }
std::string Amount(std::int64_t n) { return Yellow() + AmountText(n) + Green(); }
std::string PlanetName(const Planet& planet) { return Magenta() + TrimRight(planet.Get(Planet::name)) + Green(); }

bool IsEmpireSector(const Sector& sector) { return sector.Get(Sector::regionName) == empire::kEmpireRegion; }

// A 16-bit day a number of days on, held to the field's range.
std::int16_t DayAfter(std::int16_t day, std::int32_t days) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(day + days, -32768, 32767));
}

// a - b, 0 when that is below 0 (in 64 bits: a count from the file may be
// anything).
std::int32_t LessNotBelowZero(std::int32_t a, std::int64_t b) {
  return Clamp32(std::max<std::int64_t>(0, static_cast<std::int64_t>(a) - b));
}

std::uint8_t Plus1Byte(std::uint8_t v) { return v == 255 ? v : static_cast<std::uint8_t>(v + 1); }

}  // namespace

double ShipStrength(const Ship& ship) {
  const gamedb::ShipClass* row = gamedb::FindShipClass(ship.Get(Ship::shipClass));
  if (!row) return 0.0;
  const double pools = static_cast<double>(static_cast<std::int64_t>(ship.Get(Ship::fighters)) +
                                           ship.Get(Ship::shields));
  return pools * row->offensiveFactor;
}

std::int32_t SectorQuasarDamage(const Planet& planet) {
  return Clamp32(static_cast<std::int64_t>(planet.Get(Planet::sectorCannon)) * planet.Get(Planet::fuelOre) / 3);
}

std::int32_t AtmosphereQuasarDamage(const Planet& planet) {
  return Clamp32(static_cast<std::int64_t>(planet.Get(Planet::atmosphereCannon)) * planet.Get(Planet::fuelOre) /
                 2);
}

std::int32_t AlignmentChange(std::int32_t mine, std::int32_t victims, std::int64_t n) {
  const std::int64_t magnitude = victims < 0 ? -static_cast<std::int64_t>(victims) : victims;
  // |victims| < 2^32 and n is a count held to 32 bits, so v fits 64 bits.
  const std::int64_t v = magnitude * std::clamp<std::int64_t>(n, -kMax32, kMax32);
  if (victims > 0) return Clamp32(mine > 0 ? -(v / 10000) : -(v / 5000));
  return Clamp32(mine > 0 ? v / 5000 : v / 10000);
}

std::int32_t AddClamped32(std::int32_t a, std::int64_t b) { return Clamp32(static_cast<std::int64_t>(a) + b); }

// --- helpers ----------------------------------------------------------------

std::int16_t Combat::OwnCode() const {
  return static_cast<std::int16_t>(-10 - run_.user.Get(User::corpNumber));
}

bool Combat::Foreign(std::int16_t owner) const { return owner != u_ && owner != OwnCode(); }

bool Combat::ShipNumberValid() const {
  const std::int16_t n = run_.user.Get(User::shipNumber);
  return n > 0 && n <= run_.files.config().Get(GameConfig::shipCount);
}

int Combat::CommanderClass() const { return run_.ship.Get(Ship::shipClass); }

std::string Combat::Name() const { return LightCyan() + TrimRight(run_.user.Get(User::name)) + Green(); }

void Combat::WriteOwnShip() {
  if (ShipNumberValid()) index_.WriteShip(run_.user.Get(User::shipNumber), run_.ship);
}

void Combat::WriteOwnUser() { index_.WriteUser(u_, run_.user); }

template <class F>
void Combat::Report(F&& report) {
  const std::int32_t alignment = run_.user.Get(User::alignment);
  const std::int32_t experience = run_.user.Get(User::experience);
  report();
  run_.user.Set(User::alignment, alignment);
  run_.user.Set(User::experience, experience);
}

void Combat::HitShip(std::int64_t d) {
  Ship& ship = run_.ship;
  ship.Set(Ship::shields, Clamp32(std::max<std::int64_t>(0, ship.Get(Ship::shields) - d)));
  ship.Set(Ship::fighters, Clamp32(std::max<std::int64_t>(0, ship.Get(Ship::fighters) - d)));
  strength_ -= d;
}

void Combat::CommanderDestroyed(std::int16_t killer) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  const bool hadShip = ShipNumberValid();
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
  if (hadShip) index_.WriteShip(shipNumber, run_.ship);
  empire::AddNavHazard(run_.sector, 1);
  run_.files.WriteSector(s_, run_.sector);
  run_.Status(Red() + "  \xAF Damage exceeded strength; " + LightCyan() + TrimRight(user.Get(User::name)) + Red() +
              " is out of the game for " + LightRed() + console::IntText(delay) + Red() + " days...");
}

void Combat::BurnQuasarFuel(std::int32_t d, Planet& planet, std::int32_t p) {
  const std::int64_t left = static_cast<std::int64_t>(planet.Get(Planet::fuelOre)) - d / 2;
  planet.Set(Planet::fuelOre, left > 0 ? Clamp32(left) : 0);
  index_.WritePlanet(p, planet);
}

// --- the encounter ------------------------------------------------------------

void Combat::EnterSector(std::int16_t u, std::int16_t s) {
  u_ = u;
  s_ = s;
  photon_ = false;
  strength_ = 0;
  const GameConfig& config = run_.files.config();
  if (s < 1 || s > config.Get(GameConfig::sectorCount)) return;

  // Load.
  if (ShipNumberValid()) run_.files.ReadShip(run_.user.Get(User::shipNumber), run_.ship);
  run_.files.ReadSector(s, run_.sector);

  // Photon: a sector crowded with foreign planets gets a missile first.
  if (run_.settings.AllowPhotons && !IsEmpireSector(run_.sector)) {
    int crowd = 0;
    Planet planet;
    for (std::int16_t p : index_.PlanetsIn(s)) {
      run_.files.ReadPlanet(p, planet);
      if (planet.Get(Planet::sector) == s && planet.Get(Planet::inUse) == 1 &&
          planet.Get(Planet::owner) != OwnCode() && planet.Get(Planet::creatorName) != empire::kEmpireTitle)
        ++crowd;
    }
    if (crowd > 2) {
      photon_ = true;
      Report([&] { JournalPhotonLaunched(run_, run_.user); });
    }
  }

  strength_ = static_cast<std::int64_t>(std::llround(std::clamp(ShipStrength(run_.ship), -4e18, 4e18)));
  strength_ = std::clamp(strength_, kMin32, kMax32);

  if (!NavigationHazard()) return;
  LimpetMines();
  if (!photon_) {
    if (!ArmidMines()) return;
    if (!SectorQuasarPass(false)) return;
    if (!SectorFighters()) return;
    if (!SectorQuasarPass(true)) return;
  }
  if (!ForeignShips()) return;
  DestroyStarport();
  if (!ForeignPlanets()) return;
  if (run_.settings.AllowFighterMineDrop) DropFightersAndMines();
}

bool Combat::NavigationHazard() {
  const int h = run_.sector.Get(Sector::navHazard);
  if (h <= 0) return true;
  if (static_cast<int>(run_.random.Below(100)) + 1 > h) return true;
  run_.EncounterSound(0, 2);
  const std::int64_t d = 10 * h;
  strength_ -= d;
  run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(d) + " damage from Navigational Hazards...");
  if (strength_ > 0) return true;
  Report([&] { JournalHazardDestroyedShip(run_, run_.user, CommanderClass()); });
  CommanderDestroyed(0);
  return false;
}

void Combat::LimpetMines() {
  Sector& sector = run_.sector;
  const std::int16_t owner = sector.Get(Sector::mineOwner);
  if (sector.Get(Sector::limpets) == 0 || !Foreign(owner)) return;
  run_.Status(Green() + "      \xAF " + Name() + " hears a faint click on the hull of his ship...");
  run_.ship.Set(Ship::limpetOwner, owner);
  WriteOwnShip();
  sector.Set(Sector::limpets, static_cast<std::uint8_t>(sector.Get(Sector::limpets) - 1));
  run_.files.WriteSector(s_, sector);
  Report([&] { ReportLimpetActivated(run_, u_, owner, s_); });
}

bool Combat::ArmidMines() {
  Sector& sector = run_.sector;
  Ship& ship = run_.ship;
  const std::int16_t owner = sector.Get(Sector::mineOwner);
  if (sector.Get(Sector::armids) == 0 || !Foreign(owner)) return true;
  if (run_.settings.AllowMineDisruptors) {
    while (ship.Get(Ship::mineDisruptors) > 0 && sector.Get(Sector::armids) > 0) {
      const int armids = sector.Get(Sector::armids);
      const int k = static_cast<int>(run_.random.Below(static_cast<std::uint32_t>(std::min(armids, 12)))) + 1;
      sector.Set(Sector::armids, static_cast<std::uint8_t>(std::max(armids - k, 0)));
      ship.Set(Ship::mineDisruptors, static_cast<std::uint16_t>(ship.Get(Ship::mineDisruptors) - 1));
      Report([&] { ReportMinesDisrupted(run_, u_, owner, k, s_, run_.user); });
    }
  }
  const int armids = sector.Get(Sector::armids);
  const int k = (static_cast<int>(run_.random.Below(static_cast<std::uint32_t>(armids))) + 1) / 2;
  sector.Set(Sector::armids, static_cast<std::uint8_t>(std::max(armids - k, 0)));
  empire::AddNavHazard(sector, 1);
  run_.files.WriteSector(s_, sector);
  const std::int64_t d = std::max<std::int64_t>(0, std::min<std::int64_t>(11 * k, strength_));
  run_.EncounterSound(1, 4);
  run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(d) + " damage from Enemy Armid Mines...");
  Report([&] { ReportMineDamage(run_, u_, owner, s_, static_cast<std::int32_t>(d), run_.user, CommanderClass()); });
  HitShip(d);
  if (strength_ > 0) return true;
  Report([&] { ReportShipDestroyedByMines(run_, u_, owner, s_, run_.user, CommanderClass()); });
  CommanderDestroyed(owner);
  return false;
}

bool Combat::SectorQuasarPass(bool second) {
  Planet& planet = run_.planet;
  const std::vector<std::int16_t> candidates(index_.PlanetsIn(s_).begin(), index_.PlanetsIn(s_).end());
  for (std::int16_t p : candidates) {
    run_.ReleaseTimeSlice();
    run_.files.ReadPlanet(p, planet);
    const bool inUse = second ? gamedb::PlanetInUse(planet) : planet.Get(Planet::inUse) == 1;
    if (planet.Get(Planet::sector) != s_ || !Foreign(planet.Get(Planet::owner)) || !inUse ||
        planet.Get(Planet::citadelLevel) < 4 || planet.Get(Planet::sectorCannon) == 0 ||
        planet.Get(Planet::fuelOre) <= 0)
      continue;
    std::int64_t d = SectorQuasarDamage(planet);
    const auto line = [&] {
      run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(d) + " damage from " + PlanetName(planet) +
                  "'s, [" + Num(p) + "] Sector Level Quasar Blast...");
    };
    if (second) {
      run_.EncounterSound(1, 4);
      line();
      BurnQuasarFuel(static_cast<std::int32_t>(d), planet, p);
      d = std::max<std::int64_t>(0, std::min(d, strength_));
    } else {
      BurnQuasarFuel(static_cast<std::int32_t>(d), planet, p);
      d = std::max<std::int64_t>(0, std::min(d, strength_));
      run_.EncounterSound(1, 4);
      line();
    }
    const std::int16_t owner = planet.Get(Planet::owner);
    Report([&] { ReportQuasarBlast(run_, u_, owner, planet, run_.user, static_cast<std::int32_t>(d), true); });
    HitShip(d);
    if (strength_ <= 0) {
      Report([&] { ReportShipDestroyedByQuasar(run_, u_, owner, planet, run_.user, CommanderClass()); });
      CommanderDestroyed(owner);
      return false;
    }
  }
  return true;
}

bool Combat::SectorFighters() {
  Sector& sector = run_.sector;
  Ship& ship = run_.ship;
  const std::int32_t f = sector.Get(Sector::fighters);
  const std::int16_t owner = sector.Get(Sector::fighterOwner);
  if (f <= 0 || !Foreign(owner)) return true;
  User owningUser;
  if (owner > 0 && owner <= run_.files.config().Get(GameConfig::userCount)) run_.files.ReadUser(owner, owningUser);
  const std::int32_t f0 = ship.Get(Ship::fighters);
  if (f0 >= f) {
    sector.Set(Sector::fighters, 0);
    sector.Set(Sector::fighterOwner, std::int16_t{0});
    ship.Set(Ship::fighters, f0 - f);
  } else {
    sector.Set(Sector::fighters, Clamp32(static_cast<std::int64_t>(f) - std::max(f0, 0)));
    ship.Set(Ship::fighters, 0);
  }
  run_.files.WriteSector(s_, sector);
  const std::int16_t survivor = sector.Get(Sector::fighterOwner);
  if (survivor > 0) {
    const std::int64_t lost = static_cast<std::int64_t>(f0) - ship.Get(Ship::fighters);
    User& user = run_.user;
    user.Set(User::alignment,
             AddClamped32(user.Get(User::alignment),
                          AlignmentChange(user.Get(User::alignment), owningUser.Get(User::alignment), lost)));
  }
  run_.EncounterSound(1, 4);
  run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(f) + " damage from Enemy Fighters...");
  strength_ -= f;
  if (strength_ <= 0) {
    Report([&] { ReportFighterDamage(run_, u_, owner, s_, f, run_.user, CommanderClass()); });
    Report([&] { ReportShipDestroyedByFighters(run_, u_, owner, s_, run_.user, CommanderClass()); });
    CommanderDestroyed(survivor);
    return false;
  }
  Report([&] { ReportFightersDestroyed(run_, u_, owner, run_.user, f); });
  run_.Status(Green() + "      \xAF " + Name() + LightRed() + " Destroyed " + Num(f) + " Enemy Fighters...");
  return true;
}

bool Combat::ForeignShips() {
  const std::int16_t own = ShipNumberValid() ? run_.user.Get(User::shipNumber) : 0;
  const std::vector<std::int16_t> candidates(index_.ShipsIn(s_).begin(), index_.ShipsIn(s_).end());
  Ship target;
  for (std::int16_t t : candidates) {
    if (t == own) continue;
    run_.files.ReadShip(t, target);
    if (target.Get(Ship::sector) != s_ || target.Get(Ship::inUse) != 1 || target.Get(Ship::notAttackable) != 0 ||
        !Foreign(target.Get(Ship::owner)))
      continue;
    // The number is drawn for every ship that gets this far, seen or not.
    const bool found = run_.random.Odds(run_.settings.FindCloakedPlayerOdds);
    const int cloak = target.Get(Ship::cloaked);
    if (cloak >= 2 || (cloak == 1 && !found)) continue;
    if (!gamedb::FindShipClass(target.Get(Ship::shipClass))) continue;
    if (!AttackShip(t, target)) return false;
  }
  return true;
}

bool Combat::AttackShip(std::int16_t t, Ship& target) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  Ship& ship = run_.ship;
  const std::int16_t owner = target.Get(Ship::owner);
  const int targetClass = target.Get(Ship::shipClass);
  const std::string className = TrimRight(gamedb::ShipClassName(targetClass));
  const std::int16_t userCount = config.Get(GameConfig::userCount);
  const bool ownerIsUser = owner > 0 && owner <= userCount;
  const int corpNumber = owner < -10 ? -10 - owner : 0;
  const bool ownerIsCorp = corpNumber >= 1 && corpNumber <= gamedb::kCorpCount;

  // 1-2: who is attacked.
  Corp corp;
  User pilot;
  bool found = false;
  run_.EncounterSound(1, 4);
  if (owner > 0) {
    if (ownerIsUser) run_.files.ReadUser(owner, pilot);
    run_.Status(Green() + "      \xAF " + Name() + LightRed() + " attacks " + LightCyan() +
                TrimRight(pilot.Get(User::name)) + Green() + "'s, [" + Num(owner) + "] " + Yellow() + className +
                Green() + ", [" + Num(t) + "]...");
  } else if (owner < -10) {
    if (ownerIsCorp) run_.files.ReadCorp(corpNumber, corp);
    run_.Status(Green() + "      \xAF " + Name() + LightRed() + " attacks " + LightCyan() +
                TrimRight(corp.Get(Corp::corpName)) + Green() + "'s, [" + Num(owner) + "] " + Yellow() + className +
                Green() + ", [" + Num(t) + "]...");
  }
  Report([&] { JournalShipAttack(run_, user); });

  // 4: the target's pilot, the first other user flying it.
  std::int16_t pilotNumber = 0;
  for (std::int16_t v : index_.UsersFlying(t)) {
    if (v == u_) continue;
    run_.files.ReadUser(v, pilot);
    if (pilot.Get(User::shipNumber) == t) {
      found = true;
      pilotNumber = v;
      break;
    }
  }
  if (!found) pilot = User{};

  // 5-6: the target strikes back.
  std::int64_t d2 = WholeStrength(ShipStrength(target));
  const std::int32_t fightersBefore = ship.Get(Ship::fighters);
  const std::int32_t shieldsBefore = ship.Get(Ship::shields);
  HitShip(d2);
  run_.Status(Green() + "        \xAF " + Name() + " receives " + Amount(d2) + " damage from the attack...");
  if (target.Get(Ship::corbomite) > 0) {
    const std::int64_t x = 20 * static_cast<std::int64_t>(target.Get(Ship::corbomite));
    d2 += x;
    strength_ -= x;
    run_.Status(Green() + "      \xAF Enemy ship booby-trapped with Corbomite devices... ");
    if (owner > 0) {
      Report([&] { JournalRadiationDamage(run_, user, pilot.Get(User::name)); });
    } else if (owner < -10) {
      const std::string text =
          corp.Get(Corp::corpName) + "'s" + std::string(gamedb::ShipClassName(targetClass));
      Report([&] { JournalRadiationDamage(run_, user, text); });
    }
    target.Set(Ship::corbomite, std::uint16_t{0});
  }

  // 7: the commander does not survive it.
  if (strength_ <= 0) {
    target.Set(Ship::fighters, std::max(0, Clamp32(static_cast<std::int64_t>(target.Get(Ship::fighters)) -
                                                   fightersBefore)));
    target.Set(Ship::shields, std::max(0, Clamp32(static_cast<std::int64_t>(target.Get(Ship::shields)) -
                                                  shieldsBefore)));
    index_.WriteShip(t, target);
    if (owner > 0) {
      Report([&] {
        ReportAttackerDestroyed(run_, u_, owner, user, pilot.Get(User::name), CommanderClass(), targetClass);
      });
    } else if (owner < -10) {
      Report([&] {
        ReportAttackerDestroyed(run_, u_, owner, user, corp.Get(Corp::corpName), CommanderClass(), targetClass);
      });
    }
    CommanderDestroyed(owner);
    return false;
  }

  // 8: the target is destroyed; its pilot pays.
  const std::int16_t today = config.Get(GameConfig::currentDay);
  if (found) {
    const std::int32_t a = pilot.Get(User::alignment);
    const std::int64_t change = a < 0 ? std::abs(static_cast<std::int64_t>(a / 4)) : -static_cast<std::int64_t>(a / 2);
    user.Set(User::alignment, AddClamped32(user.Get(User::alignment), change));
    user.Set(User::experience, AddClamped32(user.Get(User::experience), pilot.Get(User::experience) / 2));
    if (run_.settings.UseDeathDelay) {
      pilot.Set(User::sector, std::int16_t{0});
      pilot.Set(User::lastOn, DayAfter(today, config.Get(GameConfig::deathDelay)));
      pilot.Set(User::turns, std::int16_t{0});
    } else {
      pilot.Set(User::sector, std::int16_t{1});
    }
    pilot.Set(User::status, u_);
    pilot.Set(User::deaths, Plus1Byte(pilot.Get(User::deaths)));
    index_.WriteUser(pilotNumber, pilot);
  } else if (owner > 0 || owner < -10) {
    std::string ownerName;
    if (owner > 0) {
      if (ownerIsUser) run_.files.ReadUser(owner, pilot);
      ownerName = pilot.Get(User::name);
    } else {
      ownerName = corp.Get(Corp::corpName);
    }
    run_.Status(Green() + "      \xAF " + Name() + LightRed() + " DESTROYS " + LightCyan() + TrimRight(ownerName) +
                Green() + "'s, [" + Num(owner) + "]" + Yellow() + className + Green() + ", [" + Num(t) + "]...");
  }

  // 9: the kill.
  ship.Set(Ship::kills, static_cast<std::uint16_t>(std::min(65535, ship.Get(Ship::kills) + 1)));
  WriteOwnShip();
  if (owner > 0) {
    Report([&] { ReportShipDestroyed(run_, u_, owner, user, pilot.Get(User::name), targetClass); });
  } else if (owner < -10) {
    Report([&] { ReportShipDestroyed(run_, u_, owner, user, corp.Get(Corp::corpName), targetClass); });
  }

  // 10: a photon missile aboard goes off.
  const bool photon = target.Get(Ship::photonMissiles) > 0;
  if (photon) {
    run_.Status(Green() + "      \xAF Photon Detonation on Enemy Ship! " + Name() + " looses remaining turns...");
    user.Set(User::turns, std::int16_t{0});
    WriteOwnUser();
  }
  gamedb::ClearShip(run_.files, t, target);
  index_.NoteShip(t, target);
  return !photon;
}

void Combat::DestroyStarport() {
  const GameConfig& config = run_.files.config();
  Sector& sector = run_.sector;
  const std::int16_t q = sector.Get(Sector::portNumber);
  if (q <= 0 || q > config.Get(GameConfig::portCount) || IsEmpireSector(sector) ||
      !run_.settings.AllowPortDestruction)
    return;
  run_.files.ReadPort(q, run_.port);
  if (!run_.random.Odds(run_.settings.DestroyPortOdds) || !gamedb::PortExists(run_.port)) return;
  run_.EncounterSound(1, 4);
  run_.Status(Green() + "      \xAF " + Name() + console::BlinkLightRed() + " DESTROYS" + Green() + " Starport " +
              Yellow() + TrimRight(run_.port.Get(gamedb::Port::portName)) + Green() + ", [" + Num(q) + "]...");
  run_.port.Set(gamedb::Port::portActive, std::uint8_t{0});
  run_.files.WritePort(q, run_.port);
  empire::AddNavHazard(sector, 25);
  sector.Set(Sector::portNumber, std::int16_t{-2});
  run_.files.WriteSector(s_, sector);
  User& user = run_.user;
  user.Set(User::alignment, AddClamped32(user.Get(User::alignment), -50));
  user.Set(User::experience, AddClamped32(user.Get(User::experience), 25));
  Report([&] { JournalPortDestroyed(run_, s_, user); });
}

bool Combat::ForeignPlanets() {
  const std::vector<std::int16_t> candidates(index_.PlanetsIn(s_).begin(), index_.PlanetsIn(s_).end());
  for (std::int16_t p : candidates) {
    run_.ReleaseTimeSlice();
    run_.files.ReadPlanet(p, run_.planet);
    const Planet& planet = run_.planet;
    if (planet.Get(Planet::sector) != s_ || !Foreign(planet.Get(Planet::owner)) || !gamedb::PlanetInUse(planet))
      continue;
    if (!AttackPlanet(p)) return false;
  }
  return true;
}

bool Combat::AtmosphereBlast(Planet& planet, std::int16_t p) {
  std::int64_t d = AtmosphereQuasarDamage(planet);
  run_.EncounterSound(1, 4);
  run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(d) + " damage from " + PlanetName(planet) +
              "'s, [" + Num(p) + "] Atmosphere Level Quasar Blast...");
  BurnQuasarFuel(static_cast<std::int32_t>(d), planet, p);
  d = std::max<std::int64_t>(0, std::min(d, strength_));
  const std::int16_t owner = planet.Get(Planet::owner);
  Report([&] { ReportQuasarBlast(run_, u_, owner, planet, run_.user, static_cast<std::int32_t>(d), false); });
  run_.Status(Green() + "      \xAF " + Name() + " Received " + Amount(d) + " damage from Quasar Cannon...");
  HitShip(d);
  if (strength_ > 0) return true;
  Report([&] { ReportShipDestroyedByQuasar(run_, u_, owner, planet, run_.user, CommanderClass()); });
  CommanderDestroyed(owner);
  return false;
}

bool Combat::AttackPlanet(std::int16_t p) {
  Planet& planet = run_.planet;
  Ship& ship = run_.ship;
  User& user = run_.user;
  const std::int16_t owner = planet.Get(Planet::owner);
  const int citadel = planet.Get(Planet::citadelLevel);

  run_.Status(Green() + "      \xAF " + Name() + LightRed() + " attacks " + Green() + "planet " + PlanetName(planet) +
              ", [" + Num(p) + "]... ");
  Report([&] { ReportPlanetInvaded(run_, u_, owner, user, planet); });

  // The atmosphere cannon fires while the shields stand.
  if (!photon_ && citadel >= 5 && planet.Get(Planet::atmosphereCannon) > 0 && planet.Get(Planet::shields) > 0 &&
      planet.Get(Planet::fuelOre) > 0) {
    if (!AtmosphereBlast(planet, p)) return false;
  }

  // Ten fighters take down one shield.
  if (planet.Get(Planet::shields) > 0) {
    run_.EncounterSound(1, 4);
    run_.Status(Green() + "      \xAF " + Name() + LightRed() + " attacks " + PlanetName(planet) + "'s, [" + Num(p) +
                "] planetary shielding...");
    const std::int64_t f = ship.Get(Ship::fighters);
    const std::int64_t shields = planet.Get(Planet::shields);
    const std::int64_t need = 10 * shields;
    std::int64_t destroyed;
    if (need > f) {
      destroyed = std::max<std::int64_t>(0, f / 10);
      planet.Set(Planet::shields, static_cast<std::uint16_t>(std::max<std::int64_t>(0, shields - destroyed)));
      ship.Set(Ship::fighters, 0);
    } else {
      destroyed = shields;
      planet.Set(Planet::shields, std::uint16_t{0});
      ship.Set(Ship::fighters, Clamp32(f - need));
    }
    index_.WritePlanet(p, planet);
    if (planet.Get(Planet::shields) > 0) {
      run_.Status(LightRed() + "      \xAF Insufficient Fighters to destroy all shields; returning to home sector...");
      user.Set(User::sector, run_.HomeSector);
      WriteOwnUser();
      ship.Set(Ship::sector, run_.HomeSector);
      ship.Set(Ship::fighters, 0);
      WriteOwnShip();
      Report([&] { JournalInvasionRetreat(run_, user, planet); });
      return false;
    }
    Report([&] { ReportShieldsDestroyed(run_, u_, owner, user, planet, static_cast<std::int32_t>(destroyed)); });
  }

  if (!photon_ && citadel >= 3 && planet.Get(Planet::atmosphereCannon) > 0 && planet.Get(Planet::fuelOre) > 0) {
    if (!AtmosphereBlast(planet, p)) return false;
  }

  // The military reaction: a multiple of the planet's fighters.
  if (!photon_ && citadel >= 2 && planet.Get(Planet::fighters) > 0) {
    const std::int64_t reacting = static_cast<std::int64_t>(planet.Get(Planet::militaryReaction)) *
                                  planet.Get(Planet::fighters);
    const std::int64_t d = Clamp32(2 * reacting);
    run_.EncounterSound(1, 4);
    run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(d) + " damage from " + PlanetName(planet) +
                "'s, [" + Num(p) + "] Military Reaction Fighters...");
    HitShip(d);
    if (strength_ < 0) {
      Report([&] { ReportShipDestroyedByPlanetFighters(run_, u_, owner, user, planet, CommanderClass()); });
      CommanderDestroyed(owner);
      return false;
    }
    Report([&] { ReportPlanetFightersDestroyed(run_, u_, owner, user, planet, Clamp32(reacting)); });
    planet.Set(Planet::fighters, Clamp32(std::max<std::int64_t>(0, planet.Get(Planet::fighters) - reacting)));
    index_.WritePlanet(p, planet);
  }

  planet.Set(Planet::fighters,
             LessNotBelowZero(planet.Get(Planet::fighters), std::max(0, ship.Get(Ship::fighters)) / 2));
  index_.WritePlanet(p, planet);

  if (citadel >= 2 && planet.Get(Planet::fighters) > 0) {
    const std::int64_t all = planet.Get(Planet::fighters);
    const std::int64_t d = Clamp32(3 * all);
    run_.EncounterSound(1, 4);
    run_.Status(Green() + "      \xAF " + Name() + " receives " + Amount(d) + " damage from " + PlanetName(planet) +
                "'s, [" + Num(p) + "] remaining Fighters...");
    HitShip(d);
    if (strength_ < 0) {
      Report([&] { ReportShipDestroyedByPlanetFighters(run_, u_, owner, user, planet, CommanderClass()); });
      CommanderDestroyed(owner);
      return false;
    }
    Report([&] { ReportPlanetFightersDestroyed(run_, u_, owner, user, planet, static_cast<std::int32_t>(all)); });
    planet.Set(Planet::fighters, 0);
    index_.WritePlanet(p, planet);
  }

  planet.Set(Planet::fighters,
             LessNotBelowZero(planet.Get(Planet::fighters), std::max(0, ship.Get(Ship::fighters)) / 3));
  index_.WritePlanet(p, planet);

  const bool claim = run_.settings.AllowClaimPlanets;
  const bool destroy = run_.settings.AllowDestroyPlanets;
  if (claim && destroy) {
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
    index_.WritePlanet(p, planet);
    run_.Status(Green() + "  \xAF " + Name() + " has done enough destruction for one day; returning to home sector...");
  }
  user.Set(User::sector, run_.HomeSector);
  WriteOwnUser();
  ship.Set(Ship::sector, run_.HomeSector);
  ship.Set(Ship::fighters, 0);
  WriteOwnShip();
  return true;
}

void Combat::DestroyPlanet(Planet& planet, std::int32_t p) {
  const std::int16_t owner = planet.Get(Planet::owner);
  run_.Status(Green() + "      \xAF " + Name() + LightRed() + " Destroys " + Green() + "planet " + PlanetName(planet) +
              ", [" + Num(p) + "]...");
  Report([&] { ReportPlanetDestroyed(run_, u_, owner, planet, run_.user); });
  empire::AddNavHazard(run_.sector, 20);
  run_.files.WriteSector(s_, run_.sector);
  planet.Set(Planet::inUse, std::uint8_t{0});
  index_.WritePlanet(p, planet);
  User& user = run_.user;
  user.Set(User::alignment, AddClamped32(user.Get(User::alignment), -50));
  user.Set(User::experience, AddClamped32(user.Get(User::experience), 25));
  run_.Status(Green() + "      \xAF " + Name() + LightRed() + " Destroyed " + Green() + " planet " + PlanetName(planet) +
              ", [" + Num(p) + "]; returning to home Sector...");
}

void Combat::ClaimPlanet(Planet& planet, std::int32_t p) {
  const std::int16_t owner = planet.Get(Planet::owner);
  run_.Status(Green() + "      \xAF " + Name() + LightRed() + " Claims " + Green() + "ownership of planet " +
              PlanetName(planet) + ", [" + Num(p) + "]...");
  Report([&] { ReportPlanetCaptured(run_, u_, owner, planet, run_.user); });
  planet.Set(Planet::owner, OwnCode());
  index_.WritePlanet(p, planet);
  run_.Status(Green() + "      \xAF " + Name() + LightRed() + " Captured " + Green() + " planet " + PlanetName(planet) +
              ", [" + Num(p) + "]; returning to home sector...");
}

void Combat::DropFightersAndMines() {
  Sector& sector = run_.sector;
  if (IsEmpireSector(sector)) return;
  const Ship& ship = run_.ship;
  const config::Settings& settings = run_.settings;
  const std::int16_t own = OwnCode();
  if (run_.random.Odds(settings.FighterDropOdds)) {
    const std::int32_t c = std::max(0, std::min(settings.MaxFightersToDrop, ship.Get(Ship::fighters)));
    const std::int32_t n = static_cast<std::int32_t>(run_.random.Below(static_cast<std::uint32_t>(c))) + 1;
    run_.Status(Green() + "      \xAF " + Name() + " drops " + Num(n) + " Fighters in this sector...");
    sector.Set(Sector::fighters, n);
    sector.Set(Sector::fighterOwner, own);
    sector.Set(Sector::fighterMode, settings.DroppedFighterMode);
  }
  if (run_.random.Odds(settings.MineDropOdds)) {
    const int c = std::min<int>(settings.MaxMinesToDrop, ship.Get(Ship::shipArmids));
    const int n = static_cast<int>(run_.random.Below(static_cast<std::uint32_t>(c))) + 1;
    run_.Status(Green() + "      \xAF " + Name() + " drops " + Num(n) + " Armid Mines in this sector...");
    sector.Set(Sector::armids, static_cast<std::uint8_t>(std::min(n, 255)));
    sector.Set(Sector::mineOwner, own);
  }
  run_.files.WriteSector(s_, sector);
}

}  // namespace engine
