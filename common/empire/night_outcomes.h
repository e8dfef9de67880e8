// What the commanders' nights did to each player: KALDOUTC.CSV in the
// working directory, written by the daily engine with every night it
// commits (in the night's own transaction) from the outcomes its reports
// deliver. A CSV text (lines end in CR LF), the header line first:
//   game_day,date,commander,commander_name,owner,owner_name,ships_lost,
//   planets_taken,planets_destroyed,fighters_lost,mines_lost,shields_lost,
//   commander_ships_destroyed,damage_dealt
// One line per commander and owner that met in the night, in the order they
// first met; the game day as the game stores it (16 bits, signed, as in
// KALDHIST.CSV). commander is the commander's user number, owner the owner code
// of what he met (a user number, or -10 - n for corporation n); the names
// are as the records held them that night (CP437; a control byte as '?',
// quoted when they hold a comma or a quote). The first six counts are the
// owner's losses, the last two what the owner's defences did to the
// commander: his ships destroyed and the points of damage dealt. A night in
// which no commander met anyone is one line with commander and owner 0, so
// that every night the engine played has its lines. Only the nights of the
// last kOutcomeNightsKept are kept: the oldest go as a new night comes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "empire/own_files.h"

namespace empire {

inline constexpr int kOutcomeNightsKept = 60;

struct OwnerOutcome {
  int gameDay = 0;
  std::string date;  // YYYY-MM-DD
  int commander = 0;
  std::string commanderName;
  int owner = 0;
  std::string ownerName;
  std::int64_t shipsLost = 0;
  std::int64_t planetsTaken = 0;
  std::int64_t planetsDestroyed = 0;
  std::int64_t fightersLost = 0;
  std::int64_t minesLost = 0;
  std::int64_t shieldsLost = 0;
  std::int64_t commanderShipsDestroyed = 0;
  std::int64_t damageDealt = 0;

  // The quiet night's line: no one met.
  bool Quiet() const { return commander == 0 && owner == 0; }
  bool operator==(const OwnerOutcome&) const = default;
};

std::string OutcomesHeader();
std::string OutcomeLine(const OwnerOutcome& outcome);

struct Outcomes {
  std::vector<OwnerOutcome> lines;    // in file order, quiet nights included
  std::vector<std::string> problems;  // "line 7: ..." for lines left out
};

Outcomes ParseOutcomes(std::string_view text);

// The file's new text: the night's lines after those of the nights kept of
// the old text (a night is the run of lines of one game day and date). An
// empty night gives its quiet line.
std::string OutcomesWithNight(std::string_view oldText, const std::vector<OwnerOutcome>& night, int gameDay,
                              const std::string& date);

}  // namespace empire
