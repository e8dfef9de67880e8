// One night per game day. KALDORNS.DAY in the working directory holds the
// game day (currentDay of TWCFIG.DAT) of the last daily run that played,
// as one line of decimal digits and CR LF. It is written with the run's
// other files, so it names a day only when that day's run went through; a
// run that finds today's day in it plays nothing unless told to play again.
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
};

LastPlayedDay ReadLastPlayedDay(io::FileIo& io);
// The file's text for day.
std::string DayFileText(std::int16_t day);
io::Result WriteLastPlayedDay(io::FileIo& io, std::int16_t day);

}  // namespace empire
