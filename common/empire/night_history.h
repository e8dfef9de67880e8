// The history of the empire's nights: KALDHIST.CSV in the working
// directory, one line of figures for every night the daily engine ran and
// committed, oldest first. A CSV text (lines end in CR LF): the header line
// below when the file is new, then one line per night, every field a
// whole number but the date (the night's date on the computer's clock,
// YYYY-MM-DD):
//   game_day,date,territory,neutral_zone,planets_c0,...,planets_c6,
//   commanders_alive,ships_destroyed,planets_claimed,planets_destroyed,
//   ports_destroyed,messages_sent,turns_used
// planets_cN counts the empire's planets with a citadel of level N. The
// uninstaller leaves the file in place: it is the sysop's record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "empire/own_files.h"

namespace empire {

inline constexpr int kHistoryCitadelLevels = 7;  // 0 (none) .. 6

struct NightFigures {
  int gameDay = 0;
  std::string date;   // YYYY-MM-DD
  int territory = 0;  // sectors, the home sector included
  int neutralZone = 0;
  std::array<int, kHistoryCitadelLevels> planetsByCitadel{};
  int commandersAlive = 0;
  int shipsDestroyed = 0;
  int planetsClaimed = 0;
  int planetsDestroyed = 0;
  int portsDestroyed = 0;
  int messagesSent = 0;
  std::int64_t turnsUsed = 0;

  int Planets() const;
  bool operator==(const NightFigures&) const = default;
};

// The header line and one night's line, each with its CR LF.
std::string HistoryHeader();
std::string HistoryLine(const NightFigures& night);
// What to append to a history file whose present size is existingSize:
// the header first when the file is new or empty.
std::string HistoryAppendText(const NightFigures& night, std::uint64_t existingSize);

struct History {
  std::vector<NightFigures> nights;
  std::vector<std::string> problems;  // "line 7: ..." for lines left out
};

// Reads a history text. The header names the columns, so a file with
// columns added later (or reordered) still reads; a line that does not
// parse is left out with a problem named.
History ParseHistory(std::string_view text);

}  // namespace empire
