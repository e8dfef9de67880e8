// A small universe with one commander for the turn and encounter tests.
//
// Sectors 1..20: 1-10 FedSpace; 11..20 a chain (11-12-...-20, both ways);
// sector 12 is the empire's home (region "Kaldorn Star Empire"). User 1 is
// the commander Vemar (corporation 3, owner code -13) flying ship 1, a
// BattleShip (factor 1.6) with 1000 fighters and 1000 shields in sector 15:
// strength 3200. User 2 is the player Zed (no corporation) flying ship 2;
// user 3 is Ann of corporation 5 ("Raiders", owner code -15). Death delay 2.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/text.h"
#include "engine/combat.h"
#include "engine/turns.h"
#include "gamedb/record_ops.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "run_fixture.h"

namespace enginetest {

inline constexpr std::int16_t kHome = 12;
inline constexpr std::int16_t kToday = 32573;
inline constexpr std::int16_t kDelay = 2;

// Record 1 of ships is written here, so ships must leave room for it. Zed's record names ship 2,
// but that ship's own record stays as MakeUniverse made it. Ann gets no ship number or sector.
inline fixture::Universe CommanderUniverse(std::int16_t ships = 6, std::int16_t planets = 6) {
  using gamedb::Sector;
  using gamedb::Ship;
  using gamedb::User;
  fixture::Universe u = fixture::MakeUniverse(
      {.sectors = 20, .users = 4, .ships = ships, .ports = 2, .planets = planets, .currentDay = kToday});
  u.config.Set(gamedb::GameConfig::deathDelay, kDelay);
  for (int s = 1; s <= 10; ++s) {
    // FedSpace is a one-way ring: sector 9 leads to 10, and 10 % 10 + 1 leads sector 10 back to 1.
    u.sectors[s].Set(Sector::warps, 0, static_cast<std::int16_t>(s % 10 + 1));
  }
  // Slot 0 of sector 10 already leads to 1, so the way out takes slot 1. Sector 11 has no warp
  // back, so a path from the chain into FedSpace does not exist.
  u.sectors[10].Set(Sector::warps, 1, std::int16_t{11});
  for (int s = 11; s <= 20; ++s) {
    // k fills the slots from 0 without a gap: sector 15 gets 14 and 16, while the ends get one
    // warp each, 11 to 12 and 20 to 19.
    int k = 0;
    if (s > 11) u.sectors[s].Set(Sector::warps, k++, static_cast<std::int16_t>(s - 1));
    if (s < 20) u.sectors[s].Set(Sector::warps, k++, static_cast<std::int16_t>(s + 1));
  }
  u.sectors[kHome].Set(Sector::regionName, "Kaldorn Star Empire");

  User& vemar = u.users[1];
  // The stored name carries trailing blanks, so a text that shows plain "Vemar" depends on
  // trimming.
  vemar.Set(User::name, "Vemar           ");
  vemar.Set(User::secondName, "KALDORN COMMANDER");
  vemar.Set(User::inUse, 1);
  vemar.Set(User::corpNumber, 3);
  vemar.Set(User::shipNumber, std::int16_t{1});
  vemar.Set(User::sector, std::int16_t{15});
  vemar.Set(User::turns, std::int16_t{100});
  vemar.Set(User::lastOn, static_cast<std::int16_t>(kToday - 1));
  vemar.Set(User::alignment, 0);
  vemar.Set(User::experience, 0);

  Ship& flagship = u.ships[1];
  flagship.Set(Ship::name, "K'vastor-1");
  flagship.Set(Ship::inUse, 1);
  flagship.Set(Ship::shipClass, 4);
  flagship.Set(Ship::fighters, 1000);
  flagship.Set(Ship::shields, 1000);
  flagship.Set(Ship::sector, std::int16_t{15});
  // An owner code for a corporation is -10 minus its number, so corporation 3 gives -13. It must
  // agree with corpNumber above, as the ship's sector must agree with the commander's.
  flagship.Set(Ship::owner, std::int16_t{-13});

  User& zed = u.users[2];
  zed.Set(User::name, "Zed");
  zed.Set(User::secondName, "Zed Trader");
  zed.Set(User::inUse, 1);
  zed.Set(User::shipNumber, std::int16_t{2});
  zed.Set(User::sector, std::int16_t{3});
  zed.Set(User::alignment, 1000);
  zed.Set(User::experience, 400);

  User& ann = u.users[3];
  ann.Set(User::name, "Ann");
  ann.Set(User::secondName, "Ann Raider");
  ann.Set(User::inUse, 1);
  ann.Set(User::corpNumber, 5);
  // Ann's alignment is negative and Zed's positive, so both signs are at hand.
  ann.Set(User::alignment, -800);
  ann.Set(User::experience, 1000);
  u.corps[5].Set(gamedb::Corp::corpName, "Raiders");
  u.corps[5].Set(gamedb::Corp::founderName, "Ann");
  return u;
}

// A ship of a class in a sector, with an owner.
inline gamedb::Ship MakeShip(int shipClass, std::int16_t sector, std::int16_t owner, std::int32_t fighters,
                             std::int32_t shields) {
  using gamedb::Ship;
  // The record belongs to no universe until the caller stores it in one, which must happen before
  // Begin writes the universe out.
  Ship ship;
  ship.Set(Ship::name, "Target");
  ship.Set(Ship::inUse, 1);
  ship.Set(Ship::shipClass, static_cast<std::uint8_t>(shipClass));
  ship.Set(Ship::sector, sector);
  ship.Set(Ship::owner, owner);
  ship.Set(Ship::fighters, fighters);
  ship.Set(Ship::shields, shields);
  return ship;
}

inline gamedb::Planet MakePlanet(const char* name, std::int16_t sector, std::int16_t owner, int citadel) {
  using gamedb::Planet;
  Planet p;
  p.Set(Planet::name, name);
  // The creator is Zed whoever the owner is, so owner and creator can differ.
  p.Set(Planet::creatorName, "Zed");
  p.Set(Planet::owner, owner);
  p.Set(Planet::inUse, 1);
  p.Set(Planet::sector, sector);
  p.Set(Planet::citadelLevel, static_cast<std::uint8_t>(citadel));
  return p;
}

// The run with the warp graph loaded and the commanders' phase made; the
// commander's records in the working records, as a turn has them.
struct CommanderHarness : RunHarness {
  // Declared before navigator, which is built over *warps, so that it is destroyed after it. The
  // two pointers below stay null until Begin.
  std::unique_ptr<nav::WarpArray> warps = std::make_unique<nav::WarpArray>();
  std::unique_ptr<nav::Navigator> navigator;
  std::unique_ptr<engine::Commanders> commanders;

  // Call this before combat() or Enter(), which use commanders unchecked. The steps depend on each
  // other: Start makes the run, the navigator needs the files and must be in the run before
  // Commanders is built from it.
  void Begin(const fixture::Universe& u) {
    settings.EnableSound = false;
    settings.AllowFighterMineDrop = false;
    Start(u, kHome);
    navigator = std::make_unique<nav::Navigator>(*warps, h.files, settings.EnablePathCalculations);
    navigator->LoadWarpGraph();
    // The run gets a bare pointer; the harness keeps ownership.
    run->navigator = navigator.get();
    commanders = std::make_unique<engine::Commanders>(*run);
    LoadCommander();
    h.console.log().Close();
    h.console.log().Open(kLogPath, true, "03/07/95", "09:05:07 PM");
  }
  void LoadCommander(std::int16_t u = 1) {
    h.files.ReadUser(u, run->user);
    const std::int16_t ship = run->user.Get(gamedb::User::shipNumber);
    // A ship number of 0 or beyond shipCount reads nothing, so run->ship then keeps the ship
    // loaded before. With the default 6 ships, numbers 1 to 6 are read.
    if (ship > 0 && ship <= h.files.config().Get(gamedb::GameConfig::shipCount)) h.files.ReadShip(ship, run->ship);
  }
  engine::Combat& combat() { return commanders->combat(); }
  // Passes number 1 whichever user LoadCommander read last.
  void Enter(std::int16_t s) { combat().EnterSector(1, s); }

  // These read the data files, not run->user or run->ship, so a change still held in the working
  // records does not show. The method names hide the record types inside this struct, hence the
  // gamedb:: prefixes.
  gamedb::User User(std::int32_t n) const { return Load<gamedb::User>("TWUSER.DAT", n); }
  gamedb::Ship Ship(std::int32_t n) const { return Load<gamedb::Ship>("TWSHIP.DAT", n); }
  gamedb::Port Port(std::int32_t n) const { return Load<gamedb::Port>("TWPORT.DAT", n); }

  // The status lines without their colour sequences.
  std::vector<std::string> Plain() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) out.push_back(console::StripAnsi(line));
    // Just the last line is tested for a drawn rule; one further up stays. Printed, Count and Log
    // build on this list and so never see the dropped line.
    if (!out.empty() && out.back().find("\xC4\xC4\xC4") != std::string::npos) out.pop_back();
    return out;
  }
  bool Printed(const std::string& text) const {
    for (const std::string& line : Plain())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Counts lines, not occurrences: a line that holds the text twice adds 1.
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : Plain())
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  std::string Log() const {
    std::string all;
    for (const std::string& line : Plain()) all += line + "\n";
    return all;
  }
  // Messages now stored for a recipient (record 0 is not a message).
  std::vector<gamedb::Message> MessagesTo(std::int16_t to) const {
    std::vector<gamedb::Message> out;
    for (std::size_t n = 1; n < Messages(); ++n) {
      gamedb::Message m = Message(static_cast<std::int32_t>(n));
      // The recipient is compared as stored, so a corporation's owner code does not find messages
      // to its members.
      if (m.Get(gamedb::Message::to) == to) out.push_back(m);
    }
    return out;
  }
  std::vector<std::string> JournalTexts() const {
    std::vector<std::string> out;
    // The journal is read from record 0, unlike the messages.
    for (std::size_t n = 0; n < JournalEntries(); ++n)
      out.push_back(Journal(static_cast<std::int32_t>(n)).Get(gamedb::JournalEntry::text));
    return out;
  }
};

}  // namespace enginetest
