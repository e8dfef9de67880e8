// One night per game day and date. KALDORNS.DAY in the working directory
// names the last night that played: its game day (currentDay of TWCFIG.DAT)
// in decimal digits, then the computer's date of that night as YYYY-MM-DD,
// each line ending in CR LF:
//   32600
//   2027-01-03
// It is written with the run's other files, so it names a night only when
// that night's run went through. A night counts as played, and a run that
// finds it plays nothing unless told to play again, when both the game day
// and the date are today's. A game that does not move its day on a quiet
// day still gets a night a day, and a run after the game's new day a night
// on the same date. A file of one line (written before the date was kept)
// counts as played on its game day whatever the date, so that the day of
// an upgrade is not played twice; a second line that is not a date counts
// as such a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "empire/own_files.h"
#include "io/file_io.h"

namespace empire {

struct LastPlayedDay {
  io::Result result = io::Result::kOk;  // or the failing read's (kFileNotFound: no file)
  std::optional<std::int16_t> day;      // empty: no file, or not a day number
  std::optional<std::string> date;      // YYYY-MM-DD; empty: no date line
};

LastPlayedDay ReadLastPlayedDay(io::FileIo& io);
// The file's text for a night.
std::string DayFileText(std::int16_t day, const std::string& date);
io::Result WriteLastPlayedDay(io::FileIo& io, std::int16_t day, const std::string& date);
// Whether the night of game day `today` on the computer's `date` has been
// played already by what the file says.
bool PlayedAlready(const LastPlayedDay& last, std::int16_t today, const std::string& date);

}  // namespace empire
