#include "engine/turns.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/text.h"
#include "empire/colour_codes.h"
#include "empire/empire_texts.h"
#include "empire/ship_builder.h"
#include "empire/territory.h"
#include "engine/helpers.h"
#include "engine/reports.h"
#include "gamedb/owner_code.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"

namespace engine {

using console::Green;
using console::LightBlue;
using console::LightCyan;
using console::LightRed;
using console::TrimRight;
using console::Yellow;
using gamedb::GameConfig;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

namespace {

bool InUniverse(int sector, std::uint16_t sectors) { return sector >= 1 && sector <= static_cast<int>(sectors); }

constexpr std::string_view kLimpetLine1 = "Nice try human, but did you really think that with all of our technological";
constexpr std::string_view kLimpetLine2 = "superiorities, we could not detect one of your lousy Limpet tracking mines?";

}  // namespace

Commanders::Commanders(Run& run) : run_(run), index_(run.files), combat_(run, index_) { run_.index = &index_; }

Commanders::~Commanders() { run_.index = nullptr; }

int Commanders::TurnsPerWarp() const {
  // The commander's class is checked when his turn starts; a class that is
  // not in the table moves like an escape pod.
  const gamedb::ShipClass* row = gamedb::FindShipClass(run_.ship.Get(Ship::shipClass));
  return row ? row->turnsPerWarp : gamedb::kShipClasses[0].turnsPerWarp;
}

void Commanders::SpendWarp() {
  // The count of used turns grows by what was really taken: with 5 turns left and a warp costing
  // 8, turnsUsed gains 5 and the turns end at 0, not below.
  const int left = run_.user.Get(User::turns) - TurnsPerWarp();
  run_.turnsUsed += run_.user.Get(User::turns) - std::max(left, 0);
  run_.user.Set(User::turns, static_cast<std::int16_t>(std::max(left, 0)));
}

bool Commanders::PlotCourse(int from, int to) {
  return run_.navigator->PlotCourse(from, to, run_.ship.Get(Ship::shipClass));
}

// Follows the plotted course from entry 2 on, so 3 hops visit entries 2, 3 and 4. The stop test
// runs before each hop and gets the cost of a warp, the turns left now and the length of the whole
// course, not of what remains. A course that was not found stops at the first pass with stopLine;
// with 0 hops the loop is not entered and nothing is printed.
template <class StopTest>
void Commanders::Walk(std::int16_t u, StopTest stop, std::string_view stopLine) {
  const nav::Navigator& nav = *run_.navigator;
  const bool found = nav.CourseFound();
  const int hops = nav.CourseLength();
  const nav::CourseArray course = nav.Course();
  for (int i = 2; i <= hops + 1 && i <= nav::kMaxCourse; ++i) {
    run_.ReleaseTimeSlice();
    if (!found || stop(TurnsPerWarp(), run_.user.Get(User::turns), hops)) {
      run_.Status(std::string(stopLine));
      return;
    }
    WarpTo(u, course[static_cast<std::size_t>(i)]);
  }
}

// --- the loop -------------------------------------------------------------------

void Commanders::CommanderTurns() {
  const std::int16_t users = run_.files.config().Get(GameConfig::userCount);
  // Only a commander's record is read whole; the loop still leaves the last
  // user's record in run.user, as a loop reading every record would.
  User names;
  int lastWhole = 0;
  for (int u = 1; u <= users; ++u) {
    run_.ReleaseTimeSlice();
    run_.files.ReadUserPart(u, names, User::secondName.info(), User::secondName.info());
    if (!empire::IsCommander(names)) continue;
    run_.files.ReadUser(u, run_.user);
    lastWhole = u;
    run_.Status("");
    CommanderTurn(static_cast<std::int16_t>(u));
  }
  if (users >= 1 && lastWhole != users) run_.files.ReadUser(users, run_.user);
}

// The ship he flies, or a new one. False when the turn ends here.
bool Commanders::SettleShip(std::int16_t u, bool& newShip) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  Ship& ship = run_.ship;
  const std::int16_t today = config.Get(GameConfig::currentDay);
  newShip = false;

  const std::int16_t sector = user.Get(User::sector);
  if (sector < 0 || sector > static_cast<int>(config.Get(GameConfig::sectorCount))) {
    run_.Status(CommanderLead(run_, 1) + " is in no known sector, [" + InYellow{sector} +
                "]; he returns to his home sector...");
    user.Set(User::sector, run_.HomeSector);
  }

  const bool hasShip = ShipNumberValid(run_);
  const std::int16_t shipNumber = user.Get(User::shipNumber);
  if (hasShip) run_.files.ReadShip(shipNumber, ship);
  const int shipClass = ship.Get(Ship::shipClass);
  const bool knownClass = gamedb::FindShipClass(shipClass) != nullptr;
  if (hasShip && knownClass && ship.Get(Ship::inUse) != 0 && shipClass != 0 && ship.Get(Ship::sector) != 0 &&
      user.Get(User::sector) != 0)
    return true;

  if (hasShip && shipClass == 0 && ship.Get(Ship::inUse) == 1) {
    run_.Status(CommanderLead(run_, 0) + "'s in an Escape Pod, [" + InYellow{shipNumber} +
                "], Initiating Self Destruct Sequence... ");
    JournalSelfDestruct(run_, user);
    gamedb::ClearShip(run_.files, shipNumber, ship);
    user.Set(User::shipNumber, std::int16_t{0});
    user.Set(User::status, std::int16_t{-2});
    user.Set(User::lastOn, DayAfter(today, config.Get(GameConfig::deathDelay)));
    user.Set(User::turns, std::int16_t{0});
    user.Set(User::deaths, Plus1Byte(user.Get(User::deaths)));
    user.Set(User::sector, run_.HomeSector);
    run_.files.WriteUser(u, user);
    return false;
  }

  run_.Status(CommanderLead(run_, 0) + "'s Ship was " + LightRed() + "destroyed" + Green() + "...");
  if (hasShip && !knownClass) {
    run_.StatusOf(Green(), "  \xAF Ship [", Num(shipNumber), "] has an unknown class, ", Num(shipClass),
                  "; it is left as it is...");
  }
  const std::int16_t freeShip = gamedb::FindEmptyShip(run_.files);
  if (freeShip == 0) {
    run_.StatusOf(Green(), "  \xAF No Ship records currently available...");
    return false;
  }
  run_.Status(
      console::Concat(Green(), "  \xAF Creating a new ship, [", Num(freeShip), "] for ", CommanderName(run_), "..."));
  // Built on the free record itself, so bytes no field names come from it.
  run_.files.ReadShip(freeShip, ship);
  const empire::ShipYard yard{run_.settings, today, run_.clock, run_.random};
  if (!empire::InitNewShip(ship, run_.settings.InitialShipClass, yard)) {
    run_.StatusOf(LightRed(), "  \xAF Ship class ", console::IntText(run_.settings.InitialShipClass),
                  " cannot be built...");
    return false;
  }
  ship.Set(Ship::name, gamedb::EmpireShipName(1, freeShip));
  ship.Set(Ship::owner, gamedb::CorpOwnerCode(user.Get(User::corpNumber)));
  ship.Set(Ship::sector, run_.HomeSector);
  run_.files.WriteShip(freeShip, ship);
  user.Set(User::status, std::int16_t{0});
  user.Set(User::shipNumber, freeShip);
  user.Set(User::sector, run_.HomeSector);
  run_.files.WriteUser(u, user);
  newShip = true;
  return true;
}

// One turn, step by step; a step that ends the turn says so.
void Commanders::CommanderTurn(std::int16_t u) {
  if (!MayPlay()) return;
  bool newShip = false;
  if (!SettleShip(u, newShip)) return;
  GiveDaysTurns();
  ReturnHome(u);
  DeleteMessages(u);
  UpgradeShip(newShip);
  const std::int16_t limpetOwner = RefitShip();
  ScanHullForLimpets(u, limpetOwner);
  ChaseLimpets(u);
  const bool hunted = Hunt(u);
  EndTurn(u, hunted);
}

// Out of turns, or in his death delay: the turn ends before it starts.
bool Commanders::MayPlay() {
  const std::int16_t today = run_.files.config().Get(GameConfig::currentDay);
  const User& user = run_.user;
  const int daysOut = gamedb::DaysFrom(today, user.Get(User::lastOn));
  if (user.Get(User::turns) > 0 && daysOut <= 0) return true;
  if (daysOut > 0) {
    run_.Status(CommanderLead(run_, 0) + " cannot play for " + InYellow{daysOut} + " days...");
  } else {
    run_.Status(CommanderLead(run_, 0) + " is out of turns for today...");
  }
  return false;
}

// The day's turns, on his first turn of the day.
void Commanders::GiveDaysTurns() {
  User& user = run_.user;
  if (user.Get(User::lastOn) != run_.files.config().Get(GameConfig::currentDay)) {
    user.Set(User::turns, static_cast<std::int16_t>(std::min<int>(run_.settings.TurnsPerDay, 32767)));
  }
  run_.Status(CommanderLead(run_, 0) + " begins his rounds with " + InYellow{user.Get(User::turns)} + " turns...");
}

// Back to the home sector; the whole route must be paid for at every hop.
void Commanders::ReturnHome(std::int16_t u) {
  const User& user = run_.user;
  if (user.Get(User::sector) == run_.HomeSector) return;
  run_.Status(CommanderLead(run_, 1) + " returns to his home sector...");
  PlotCourse(user.Get(User::sector), run_.HomeSector);
  Walk(
      u, [](int w, int turns, int hops) { return turns < w * (hops + 1); },
      CommanderLead(run_, 1) + " did not have enough turns to get home...");
}

void Commanders::DeleteMessages(std::int16_t u) {
  if (!run_.settings.KillMessages) return;
  run_.StatusOf(Green(), "\xAF Deleting ", CommanderName(run_), "'s Messages...");
  run_.files.PurgeMessages(u);
}

// The initial class becomes the best one; a ship issued today waits for
// tomorrow.
void Commanders::UpgradeShip(bool newShip) {
  const config::Settings& settings = run_.settings;
  Ship& ship = run_.ship;
  if (ship.Get(Ship::shipClass) != settings.InitialShipClass || newShip) return;
  run_.StatusOf(Green(), "\xAF Upgrading ", CommanderName(run_), "'s Ship...");
  if (gamedb::FindShipClass(settings.BestShipClass)) ship.Set(Ship::shipClass, settings.BestShipClass);
  if (ShipNumberValid(run_)) run_.files.WriteShip(run_.user.Get(User::shipNumber), run_.ship);
}

// Refills the ship from its class; the owner of a limpet on the hull
// before the refit (0: none), which the refit clears.
std::int16_t Commanders::RefitShip() {
  Ship& ship = run_.ship;
  const std::int16_t limpetOwner = ship.Get(Ship::limpetOwner);
  run_.StatusOf(Green(), "\xAF Restocking ", CommanderName(run_), "'s Ship...");
  empire::OutfitShip(ship, ship.Get(Ship::shipClass), run_.random);
  if (ShipNumberValid(run_)) run_.files.WriteShip(run_.user.Get(User::shipNumber), ship);
  return limpetOwner;
}

// An enemy limpet on his own hull.
void Commanders::ScanHullForLimpets(std::int16_t u, std::int16_t limpetOwner) {
  run_.StatusOf(Green(), "\xAF Scanning ", CommanderName(run_), "'s Ship for ", LightRed(), "ENEMY ", Green(),
                "Limpet Mines...");
  if (limpetOwner != 0) RemoveHullLimpet(u, limpetOwner);
}

// Hunting, with the turns left; whether he went.
bool Commanders::Hunt(std::int16_t u) {
  const User& user = run_.user;
  if (user.Get(User::turns) <= 0) return false;
  if (ShipNumberValid(run_)) run_.files.ReadShip(user.Get(User::shipNumber), run_.ship);
  GoHunting(u);
  return true;
}

// The end of the turn: the day he played, his record and his ship where he
// is. A commander destroyed today keeps the death delay (his ship number is
// then 0).
void Commanders::EndTurn(std::int16_t u, bool hunted) {
  User& user = run_.user;
  Ship& ship = run_.ship;
  if (user.Get(User::shipNumber) != 0) user.Set(User::lastOn, run_.files.config().Get(GameConfig::currentDay));
  run_.files.WriteUser(u, user);
  if (ShipNumberValid(run_)) {
    if (!hunted) run_.files.ReadShip(user.Get(User::shipNumber), ship);
    ship.Set(Ship::sector, user.Get(User::sector));
    run_.files.WriteShip(user.Get(User::shipNumber), ship);
  }
}

void Commanders::RemoveHullLimpet(std::int16_t u, std::int16_t limpetOwner) {
  run_.StatusOf(Green(), "  \xAF Removing Limpet Mine from ", CommanderName(run_), "'s Ship...");
  run_.StatusOf(Green(), "  \xAF Sending Message to Limpet Owner... ");
  const std::string text = empire::TildeColour(9, 0) + console::PadText(kLimpetLine1, 80, true) +
                           empire::TildeColour(9, 0) + console::PadText(kLimpetLine2, 80, true);
  // A corporation's limpet: its members are told. His record is not read
  // back (the day's turns are not written yet).
  if (limpetOwner > 0)
    SendMessageToPlayer(run_, u, limpetOwner, text);
  else
    SendMessageToMembers(run_, u, limpetOwner, text);
  run_.ship.Set(Ship::limpetOwner, std::int16_t{0});
  if (ShipNumberValid(run_)) run_.files.WriteShip(run_.user.Get(User::shipNumber), run_.ship);
}

void Commanders::ChaseLimpets(std::int16_t u) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  Ship& ship = run_.ship;
  run_.StatusOf(Green(), "\xAF Scanning for Activated Limpets belonging to ", LightCyan(),
                std::string(empire::kEmpireTitle));
  const auto own = gamedb::CorpOwnerCode(user.Get(User::corpNumber));
  // His ship while run.ship holds the others (a commander destroyed on the
  // way has no ship record to read it back from).
  Ship commanderShip = ship;
  const auto reloadCommander = [&] {
    if (ShipNumberValid(run_)) {
      run_.files.ReadShip(user.Get(User::shipNumber), ship);
    } else {
      ship = commanderShip;
    }
  };
  const std::int16_t ships = config.Get(GameConfig::shipCount);
  // Only a ship with a limpet on its hull can be quarry: the scan reads those
  // (the index follows the ships written on the way), and last the final
  // record into run.ship as a scan of every record would have.
  const auto nextWithLimpet = [&](int from) {
    const auto list = index_.ShipsWithLimpets();
    const auto it = std::lower_bound(list.begin(), list.end(), from);
    return it == list.end() ? ships + 1 : static_cast<int>(*it);
  };
  bool readLast = false;
  for (int record = nextWithLimpet(1); record <= ships; record = nextWithLimpet(record + 1)) {
    const auto quarryShip = static_cast<std::int16_t>(record);
    run_.ReleaseTimeSlice();
    run_.files.ReadShip(quarryShip, ship);
    readLast = record == ships;
    const std::int16_t limpet = ship.Get(Ship::limpetOwner);
    const std::int16_t owner = ship.Get(Ship::owner);
    const bool quarry = (limpet == u || limpet == own) && owner != u && owner != own && ship.Get(Ship::inUse) == 1;
    if (!quarry) continue;
    const std::int16_t quarrySector = ship.Get(Ship::sector);
    run_.StatusOf(Green(), "  \xAF Activated Limpet found in Sector ", Num(quarrySector), ", on Ship [",
                  Num(quarryShip), "]...");
    if (gamedb::IsFedSpace(config, quarrySector) && !run_.settings.AllowFedSpace) {
      run_.StatusOf(Green(), "    \xAF Lucky for him he's hiding in Fedspace, ", CommanderName(run_),
                    "~c thinks to himself...");
      continue;
    }
    // A direct hop (course plotting off) would take him out of the universe.
    if (quarrySector < 1 || quarrySector > static_cast<int>(config.Get(GameConfig::sectorCount))) {
      run_.StatusOf(Green(), "    \xAF Sector ", Num(quarrySector), " is outside the universe; ", CommanderName(run_),
                    " lets that ship go...");
      continue;
    }
    run_.Status(CommanderLead(run_, 2) + " plots a course to sector " + InYellow{quarrySector} + "...");
    run_.navigator->PlotCourse(user.Get(User::sector), quarrySector, commanderShip.Get(Ship::shipClass));
    reloadCommander();
    const int hops = run_.navigator->CourseLength();
    if (user.Get(User::turns) < TurnsPerWarp() * (hops + 1) || !run_.navigator->CourseFound()) {
      run_.Status(CommanderLead(run_, 1) + " does not have enough turns left to reach sector " +
                  InYellow{quarrySector} + "...");
      continue;
    }
    Walk(
        u, [](int w, int turns, int) { return turns < w; },
        Green() + "    \xAF not enough turns to complete this warp...");
    commanderShip = ship;
    if (user.Get(User::turns) == 0) return;
    run_.Status(CommanderLead(run_, 0) + " has " + InYellow{user.Get(User::turns)} +
                " turns left;  Attempting to get home...");
    PlotCourse(user.Get(User::sector), run_.HomeSector);
    Walk(
        u, [](int w, int turns, int) { return turns < w; },
        CommanderLead(run_, 1) + " did not have enough turns to get home...");
    commanderShip = ship;
  }
  if (ships >= 1 && !readLast) {
    run_.ReleaseTimeSlice();
    run_.files.ReadShip(ships, ship);
  }
}

void Commanders::WarpTo(std::int16_t u, std::int16_t to) {
  User& user = run_.user;
  user.Set(User::sector, to);
  gamedb::MarkExplored(user, to, run_.files.config().Get(GameConfig::sectorCount));
  if (ShipNumberValid(run_)) {
    const std::int16_t shipNumber = user.Get(User::shipNumber);
    run_.files.ReadShip(shipNumber, run_.ship);
    run_.ship.Set(Ship::sector, to);
    run_.files.WriteShip(shipNumber, run_.ship);
  }
  SpendWarp();
  run_.files.WriteUser(u, user);
  run_.Status(CommanderLead(run_, 2) + " warps to sector " + InYellow{to} + ", " + LightBlue() +
              console::IntText(user.Get(User::turns)) + Green() + " turns left...");
  combat_.EnterSector(u, to);
}

void Commanders::GoHunting(std::int16_t u) {
  User& user = run_.user;
  run_.Status(CommanderLead(run_, 0) + " goes hunting...");
  const int n = user.Get(User::turns) / TurnsPerWarp() - 6;
  // Each warp writes his ship, and each encounter leaves run.sector as its
  // record is: neither is read again by the next step.
  std::int16_t sectorHeld = 0;
  for (int i = 1; i <= n; ++i) {
    if (TurnsPerWarp() > user.Get(User::turns)) continue;
    run_.ReleaseTimeSlice();
    if (!SelectWarp(u, sectorHeld)) break;
    combat_.EnterSector(u, user.Get(User::sector), true);
    sectorHeld = combat_.SectorHeld();
  }
  if (user.Get(User::turns) == 0 || user.Get(User::sector) == run_.HomeSector) return;
  run_.Status(CommanderLead(run_, 1) + " has " + InYellow{user.Get(User::turns)} +
              " turns left;  Attempting to get home...");
  PlotCourse(user.Get(User::sector), run_.HomeSector);
  Walk(
      u, [](int w, int turns, int) { return w > turns; },
      CommanderLead(run_, 1) + " did not have enough turns to get home...");
}

bool Commanders::SelectWarp(std::int16_t u, std::int16_t sectorHeld) {
  const GameConfig& config = run_.files.config();
  User& user = run_.user;
  const std::uint16_t sectors = config.Get(GameConfig::sectorCount);
  const std::int16_t here = user.Get(User::sector);
  const auto nowhere = [&] {
    run_.Status(CommanderLead(run_, 1) + " finds no sector left to hunt in; he stops hunting for today...");
    return false;
  };
  if (here < 1 || here > static_cast<int>(sectors)) return nowhere();
  if (here != sectorHeld) run_.files.ReadSector(here, run_.sector);

  // One line: the lead and six warps at most stay far below the cut of a
  // status text, so the line is the same as written piece by piece.
  std::string line = CommanderLead(run_, 1) + " selects a warp: ";
  for (int k = 0; k < 6; ++k) {
    const std::int16_t warp = run_.sector.Get(Sector::warps, k);
    if (!InUniverse(warp, sectors)) continue;
    if (gamedb::IsExplored(user, warp, sectors)) {
      line += Yellow();
      line += ' ';
      console::AppendInt(line, warp);
    } else {
      line += LightRed();
      line += " (";
      console::AppendInt(line, warp);
      line += ')';
    }
  }
  run_.Status(std::move(line));

  std::int16_t to = 0;
  for (int choice = 0; choice < kWarpChoices; ++choice) {
    to = ChooseWarp(u);
    if (to == 0) return nowhere();
    if (InUniverse(to, sectors) && to != here) break;
    to = 0;
  }
  if (to == 0) return nowhere();

  user.Set(User::sector, to);
  gamedb::MarkExplored(user, to, sectors);
  SpendWarp();
  run_.files.WriteUser(u, user);
  run_.ship.Set(Ship::sector, to);
  if (ShipNumberValid(run_)) run_.files.WriteShip(user.Get(User::shipNumber), run_.ship);
  run_.Status(CommanderLead(run_, 2) + " warps to sector " + InYellow{to} + ", " + LightBlue() +
              console::IntText(user.Get(User::turns)) + Green() + " turns left...");
  return true;
}

std::int16_t Commanders::ChooseWarp(std::int16_t /*u*/) {
  const GameConfig& config = run_.files.config();
  const User& user = run_.user;
  const Sector& sector = run_.sector;
  const std::uint16_t sectors = config.Get(GameConfig::sectorCount);
  const bool allowFedSpace = run_.settings.AllowFedSpace;
  const auto barred = [&](int x) {
    return !allowFedSpace && (gamedb::IsFedSpace(config, static_cast<std::int16_t>(x)) || run_.InSpaceLane(x));
  };

  // The sector and his explored map stay as they are while he chooses, so
  // each slot is looked at once: a slot whose warp names no sector of the
  // universe counts as empty, and a warp he may not take (explored, or
  // barred) is never the choice. Only the draws repeat.
  std::array<std::int16_t, 6> warps{};
  std::array<bool, 6> mayTake{};
  int warpsHere = 0;
  for (std::size_t k = 0; k < warps.size(); ++k) {
    const std::int16_t x = sector.Get(Sector::warps, static_cast<int>(k));
    warps[k] = InUniverse(x, sectors) ? x : std::int16_t{0};
    if (warps[k] != 0) ++warpsHere;
    mayTake[k] = !gamedb::IsExplored(user, warps[k], sectors) && !barred(warps[k]);
  }
  int attempts = 0;
  std::int16_t candidate = 0;
  do {
    run_.ReleaseTimeSlice();
    if (warpsHere == 1) {
      candidate = warps[0];
      ++attempts;
    } else {
      const auto k = static_cast<std::size_t>(run_.random.Below(static_cast<std::uint32_t>(warpsHere)));
      candidate = mayTake[k] ? warps[k] : std::int16_t{0};
      ++attempts;
    }
  } while (candidate == 0 && attempts <= kWarpDraws);
  if (attempts <= kWarpDraws) return candidate;

  // Nothing new next door: jump anywhere in the universe that may be hunted.
  if (sectors == 0) return 0;
  for (int draw = 0; draw < kJumpDraws; ++draw) {
    const int jump = static_cast<int>(run_.random.Below(sectors)) + 1;
    if (!barred(jump)) return static_cast<std::int16_t>(jump);
  }
  std::vector<std::int16_t> open;
  for (int jump = 1; jump <= static_cast<int>(sectors); ++jump)
    if (!barred(jump)) open.push_back(static_cast<std::int16_t>(jump));
  if (open.empty()) return 0;
  return open[run_.random.Below(static_cast<std::uint32_t>(open.size()))];
}

void RunCommanderTurns(Run& run) {
  Commanders commanders(run);
  commanders.CommanderTurns();
}

}  // namespace engine
