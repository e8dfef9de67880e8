// KALDORNS.DAY as the daily engine reads it: any bytes give a day or none,
// and a day read, written back, reads as the same day.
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
  disk.SetFile(empire::kDayFileName, empire::DayFileText(*read.day));
  const empire::LastPlayedDay again = empire::ReadLastPlayedDay(disk);
  if (!again.day || *again.day != *read.day) std::abort();
  return 0;
}
