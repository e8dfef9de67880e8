#include "empire/played_day.h"

#include <charconv>

namespace empire {

LastPlayedDay ReadLastPlayedDay(io::FileIo& io) {
  LastPlayedDay last;
  std::string content;
  last.result = io::ReadWholeFile(io, kDayFileName, content);
  if (io::Failed(last.result)) return last;
  const auto lines = io::SplitLines(content);
  if (lines.empty()) return last;
  const std::string& text = lines.front();
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < INT16_MIN || value > INT16_MAX) return last;
  last.day = static_cast<std::int16_t>(value);
  return last;
}

std::string DayFileText(std::int16_t day) { return std::to_string(day) + "\r\n"; }

io::Result WriteLastPlayedDay(io::FileIo& io, std::int16_t day) {
  return io::WriteFileAtomic(io, kDayFileName, DayFileText(day));
}

}  // namespace empire
