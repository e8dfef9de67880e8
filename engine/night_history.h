// The night's line of the empire's history (KALDHIST.CSV, format in
// empire/night_history.h). The engine takes a census of the game files
// before the night's work and after it; the line holds the state after the
// night and what changed between the two, with the turns the commanders
// spent (counted as they spend them). The line is written through the run's
// file door at the end of the night's work, so it belongs to the night.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "empire/night_history.h"
#include "engine/run.h"

namespace engine {

struct NightCensus {
  std::vector<bool> shipInUse;    // by ship record number
  std::vector<bool> planetInUse;  // by planet record number
  std::vector<bool> empirePlanet;
  std::vector<bool> portActive;  // by port record number
  int messages = 0;              // message records addressed to someone
  empire::NightFigures state;    // territory, planets, commanders
  // What the counts of state are made of, for a census taken again from
  // the records written since: by sector kSectorEmpire and kSectorNeutral,
  // by planet the citadel level an empire planet counts at, by user
  // whether he is a commander alive today (the day of the census).
  static constexpr std::uint8_t kSectorEmpire = 1, kSectorNeutral = 2;
  std::vector<std::uint8_t> sectorKind;
  std::vector<std::uint8_t> citadel;
  std::vector<bool> commanderAlive;
  std::int16_t day = 0;
};

// Every record of the sector, planet, ship, port, user and message files.
NightCensus TakeNightCensus(Run& run);
// The same census, from `before` and the records written since it (the
// game files' write tracking, started right after it); the whole census
// when the files do not track their writes.
NightCensus TakeNightCensusAgain(Run& run, const NightCensus& before);
// The figures of the night from the census before it and the one after.
// date is the night's date on the computer's clock, YYYY-MM-DD.
empire::NightFigures NightFiguresOf(const NightCensus& before, const NightCensus& after, std::int64_t turnsUsed,
                                    int gameDay, const std::string& date);
// Appends the night's line to the history in the working directory (the
// header too when the file is new): kOk or the failing step's result.
io::Result AppendNightHistory(Run& run, const NightCensus& before);
// Writes the night's outcomes by commander and owner (run.outcomes, their
// names read from the records now) into the outcome file of the working
// directory, after the nights it keeps: kOk or the failing step's result.
io::Result WriteNightOutcomes(Run& run, const std::string& date);
// What the night did, for a dry run's summary: its figures, and what the
// census before it knew.
struct NightOutcome {
  empire::NightFigures figures;
  int territoryBefore = 0;
  int neutralZoneBefore = 0;
  int planetsCreated = 0;  // records taken into use
};
// The summary lines of a dry run's night.
std::vector<std::string> DescribeNight(const NightOutcome& night, bool restocked);

// The night's work between the two censuses, then its line; a line that
// cannot be written is reported and the night stands. outcome, when given,
// receives what the night did.
void RecordNightHistory(Run& run, const std::function<void()>& night, NightOutcome* outcome = nullptr);

}  // namespace engine
