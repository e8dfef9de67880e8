// The note in KALDORNS.LCK as a waiting program shows it: any bytes give
// one line of printable characters, never more than the note's first line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/run_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string shown = io::HolderText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (shown.empty() || shown.size() > 159 + 12) std::abort();
  for (char c : shown)
    if (c < ' ' || c > '~') std::abort();
  return 0;
}
