// The commanders' turns: every user record whose second name holds
// "KALDORN" takes one turn a day, in record order. A turn settles his state
// (banned, out of turns, in an escape pod, without a ship), refreshes his
// turns, brings him home, purges his messages, upgrades and refits his ship,
// removes an enemy limpet from his hull, chases the ships that carry the
// empire's limpets, and sends him hunting through unexplored space. Every
// warp ends in the encounter of combat.h.
//
// During a turn run.user holds the commander's user record and run.ship his
// ship (the limpet scan borrows run.ship for the ships it looks at). Moves
// write the user record at once; the ship record is read again by every
// WarpTo, while a hunting warp and the end of the turn write run.ship as it
// stands.
//
// Guards on what the files say:
//   - a ship number outside 1..shipCount is no ship: nothing is read or
//     written through it, and the commander is issued a new ship;
//   - his ship's class outside 0..19 counts as a lost ship (the record is
//     left as it is, a new ship is issued);
//   - a sector outside 0..sectorCount sends him home first;
//   - a limpeted ship in a sector outside 1..sectorCount is not chased;
//   - a warp outside 1..sectorCount is an empty slot to the hunt;
//   - a hunting warp that finds no sector to go to (everything explored,
//     FedSpace or lane with AllowFedSpace off, a sector whose warps only
//     lead back to it) ends the hunt for the day with a status line;
//   - TurnsPerDay above 32767 gives 32767 turns (the field is 16-bit).
#pragma once

#include <cstdint>

#include "engine/combat.h"
#include "engine/record_index.h"
#include "engine/run.h"
#include "gamedb/records.h"

namespace engine {

// Draws of one ChooseWarp over the warps of the sector before it jumps to a
// random sector, draws of that random jump before it looks at every sector,
// and ChooseWarp calls of one SelectWarp before the hunt ends.
inline constexpr int kWarpDraws = 50;
inline constexpr int kJumpDraws = 1000;
inline constexpr int kWarpChoices = 100;

class Commanders {
 public:
  // run.navigator must be set (the warp graph loaded).
  explicit Commanders(Run& run);
  ~Commanders();
  Commanders(const Commanders&) = delete;
  Commanders& operator=(const Commanders&) = delete;

  // The loop over user records 1..userCount.
  void CommanderTurns();
  // One turn; user u is in run.user.
  void CommanderTurn(std::int16_t u);
  void WarpTo(std::int16_t u, std::int16_t to);
  // The next hunting target from the user's sector (in run.sector); 0 when
  // no sector qualifies anywhere.
  std::int16_t ChooseWarp(std::int16_t u);
  // Prints the warp list and makes one hunting warp; false (after a status
  // line) when there is nowhere to go. sectorHeld: the sector run.sector
  // holds as its record is (0: none), not read again when he is there.
  bool SelectWarp(std::int16_t u, std::int16_t sectorHeld = 0);
  void GoHunting(std::int16_t u);

  Combat& combat() { return combat_; }
  RecordIndex& index() { return index_; }

 private:
  int TurnsPerWarp() const;
  // Spend w turns (0 when fewer are left).
  void SpendWarp();
  // Walks a course already plotted; the test for each hop, true to stop.
  template <class StopTest>
  void Walk(std::int16_t u, StopTest stop, std::string_view stopLine);
  bool PlotCourse(int from, int to);
  void ChaseLimpets(std::int16_t u);
  void RemoveHullLimpet(std::int16_t u, std::int16_t limpetOwner);
  // The steps of CommanderTurn, in their order.
  bool MayPlay();
  bool SettleShip(std::int16_t u, bool& newShip);
  void GiveDaysTurns();
  void ReturnHome(std::int16_t u);
  void DeleteMessages(std::int16_t u);
  void UpgradeShip(bool newShip);
  std::int16_t RefitShip();
  void ScanHullForLimpets(std::int16_t u, std::int16_t limpetOwner);
  bool Hunt(std::int16_t u);
  void EndTurn(std::int16_t u, bool hunted);

  Run& run_;
  RecordIndex index_;
  Combat combat_;
};

// The commanders' phase of the daily run.
void RunCommanderTurns(Run& run);

}  // namespace engine
