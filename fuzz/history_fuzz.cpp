// KALDHIST.CSV as twverse history reads it: any text gives nights and named
// problems, and the nights read, written again under the header, read back
// the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "empire/night_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const empire::History history = empire::ParseHistory(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text = empire::HistoryHeader();
  for (const empire::NightFigures& night : history.nights) text += empire::HistoryLine(night);
  const empire::History again = empire::ParseHistory(text);
  if (!again.problems.empty() || again.nights != history.nights) std::abort();
  return 0;
}
