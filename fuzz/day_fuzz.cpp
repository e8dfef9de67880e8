// KALDORNS.DAY as the daily engine reads it: any bytes give a day or none
// (and a date or none), and a night read, written back, reads as the same
// night.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "empire/played_day.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  io::MemoryFileIo disk;
  disk.SetFile(empire::kDayFileName, std::string(reinterpret_cast<const char*>(data), size));
  const empire::LastPlayedDay read = empire::ReadLastPlayedDay(disk);
  if (!read.day) return 0;
  const std::string date = read.date.value_or("2027-01-03");
  disk.SetFile(empire::kDayFileName, empire::DayFileText(*read.day, date));
  const empire::LastPlayedDay again = empire::ReadLastPlayedDay(disk);
  if (!again.day || *again.day != *read.day || again.date != date) std::abort();
  return 0;
}
