/*
 * Reads and writes the record of the last night played and decides from it whether a night is
 * already done. A first line that is no day number leaves the day empty, which equals no game day,
 * so that night counts as unplayed.
 */
#include "empire/played_day.h"

#include <charconv>

#include "console/calendar.h"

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
  // The whole line must be a number of 16 bits: "32600 " with its blank, or 40000, leaves the day
  // empty while the result still reports success.
  if (ec != std::errc() || end != text.data() + text.size() || value < INT16_MIN || value > INT16_MAX) return last;
  last.day = static_cast<std::int16_t>(value);
  if (lines.size() > 1 && console::IsLocalDateText(lines[1])) last.date = lines[1];
  return last;
}

std::string DayFileText(std::int16_t day, const std::string& date) {
  return std::to_string(day) + "\r\n" + date + "\r\n";
}

io::Result WriteLastPlayedDay(io::FileIo& io, std::int16_t day, const std::string& date) {
  return io::WriteFileAtomic(io, kDayFileName, DayFileText(day, date));
}

bool PlayedAlready(const LastPlayedDay& last, std::int16_t today, const std::string& date) {
  return last.day == today && (!last.date || *last.date == date);
}

}  // namespace empire
