/*
 * Converts dates to a running day number and back, and builds the time and date texts for stamps.
 * DayNumber and DateOfDay rest on the same 365.25 and 30.57 terms and the same February
 * correction, so a change to one must be matched in the other. Time texts start as eight clock
 * digits, which FormatTime cuts into fields by position. The latest time and date stamps are kept
 * per thread.
 */
#include "console/calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "console/text.h"

namespace console {

namespace {

constexpr char kTimeSeparator = ':';
constexpr char kDecimalSeparator = '.';

// The formulas' int(): drops the fraction, saturating far outside any date.
std::int64_t Int(double x) {
  constexpr double kLimit = 9.0e15;
  // Written as a negated test so that NaN is caught here too and never reaches the cast.
  if (!(x > -kLimit)) return static_cast<std::int64_t>(-kLimit);
  if (x > kLimit) return static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(std::trunc(x));
}

std::int32_t ToDay(std::int64_t n) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string TwoDigits(const std::string& clockText, std::size_t at) {
  std::string s;
  for (std::size_t i = at; i < at + 2; ++i) s += i < clockText.size() ? clockText[i] : '0';
  return s;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t DayNumber(int day, int month, int year) {
  if (day == 0) day = 1;
  std::int64_t n = static_cast<std::int64_t>(day) + Int(365.25 * year - 395.25) + Int(30.57 * month);
  // The month term counts February as 30 days, so from March on 1 or 2 days come off again.
  if (month > 2) n -= IsLeapYear(year) ? 1 : 2;
  return ToDay(n);
}

std::int32_t DayNumber(std::string_view dateText, const Clock& clock) {
  // Month, day, year: the runs of digits in order, blanks read as zeros.
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int index = -1;
  bool inNumber = false;
  for (char c : dateText) {
    if (c == ' ') c = '0';
    if (c < '0' || c > '9') {
      inNumber = false;
      continue;
    }
    if (!inNumber) {
      if (index == 2) break;
      ++index;
      inNumber = true;
    }
    // Digits past the sixth are dropped, which keeps a long run from overflowing.
    if (parts[index] < 100000) parts[index] = parts[index] * 10 + (c - '0');
    ++digits[index];
  }
  int year = parts[2];
  // The digit count decides, not the value: "89" becomes 2089 when the clock says 2027, while
  // "0089" stays year 89.
  if (digits[2] <= 2) year += clock.Now().year / 100 * 100;
  return DayNumber(parts[1], parts[0], year);
}

Date DateOfDay(std::int32_t n) {
  std::int64_t y = Int(n / 365.26) + 1;
  std::int64_t r = n - Int(365.25 * static_cast<double>(y) - 395.25);
  int year = static_cast<int>(std::clamp<std::int64_t>(y, -10000000, 10000000));
  std::int64_t a = IsLeapYear(year) ? 1 : 2;
  // Puts back the days DayNumber took off after February, so that dividing by 30.57 gives the
  // month.
  if (r > 91 - a) r += a;
  std::int64_t m = Int(static_cast<double>(r) / 30.57);
  std::int64_t d = r - Int(30.57 * static_cast<double>(m));
  // Early January can come out as month 13 of the year before: day 728309 gives y 1994, r 398,
  // month 13, day 1, which is 1 January 1995.
  if (m > 12) {
    m = 1;
    ++year;
  }
  return Date{static_cast<int>(d), static_cast<int>(m), year};
}

int WeekDay(std::int32_t n) {
  // Floor modulo, so days before day 1 still name a weekday.
  std::int64_t r = (static_cast<std::int64_t>(n) - 1) % 7;
  // The remainder takes the sign of n - 1: day 0 gives -1, then 6, so Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

int TodayWeekDay(const Clock& clock) {
  LocalTime now = clock.Now();
  return WeekDay(DayNumber(now.day, now.month, now.year));
}

namespace {

// The clamps hold each field to two digits, so the offsets 0, 2, 4 and 6 in FormatTime stay right.
std::string ClockTextOf(const LocalTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d%02d", std::clamp(t.hour, 0, 99), std::clamp(t.minute, 0, 99),
                std::clamp(t.second, 0, 99), std::clamp(t.hundredths, 0, 99));
  return buffer;
}

}  // namespace

std::string ClockText(const Clock& clock) { return ClockTextOf(clock.Now()); }

// The flags add up: 1 hours, 2 minutes, 4 seconds, 8 hundredths, 16 am/pm, 32 twelve-hour form.
std::string FormatTime(int flags, const std::string& clockText) {
  int hours = TextToInt(TwoDigits(clockText, 0));
  std::string suffix = hours < 12 ? " am" : " pm";
  // 13 gives 1 and 21 gives 9; hours 0 to 12 stay as they are.
  if ((flags & 32) && hours > 12) hours = hours % 13 + 1;
  std::string result;
  if (flags & 1) result += PadText(std::to_string(hours), 2, false);
  if (flags & 2) result += kTimeSeparator + TwoDigits(clockText, 2);
  if (flags & 4) result += kTimeSeparator + TwoDigits(clockText, 4);
  if (flags & 8) result += kDecimalSeparator + TwoDigits(clockText, 6);
  if (flags & 16) result += suffix;
  // Without hours the text would begin with a separator: flags 2 + 4 give "05:07", not ":05:07".
  if (!(flags & 1) && !result.empty() && (result[0] == kTimeSeparator || result[0] == kDecimalSeparator))
    result.erase(0, 1);
  return result;
}

std::string MakeTimeText(const Clock& clock) {
  // A night stamps its messages by the thousand, most of them within the
  // same hundredth of a second: the text of the last moment is kept.
  thread_local LocalTime lastTime;
  thread_local std::string last;
  const LocalTime now = clock.Now();
  if (!last.empty() && now.hour == lastTime.hour && now.minute == lastTime.minute && now.second == lastTime.second &&
      now.hundredths == lastTime.hundredths)
    return last;
  std::string t = FormatTime(1 + 2 + 4 + 16 + 32, ClockTextOf(now));
  // Stops after the eight characters of the time, so the blank before AM or PM survives.
  for (std::size_t i = 0; i < t.size() && i < 8; ++i) {
    if (t[i] == ' ') t[i] = '0';
    if (t[i] < '0' || t[i] > '9') t[i] = ':';
  }
  lastTime = now;
  last = UpperText(t);
  return last;
}

std::string LocalDateText(const Clock& clock) {
  const LocalTime t = clock.Now();
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", std::clamp(t.year, 0, 9999), std::clamp(t.month, 0, 99),
                std::clamp(t.day, 0, 99));
  return text;
}

// Checks the form only, not the ranges: "2027-99-99" passes.
bool IsLocalDateText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

namespace {

std::string DateTextOfDay(std::int16_t currentDay) {
  // Day counter 366 is day number 1, so 01/01/01. The result is held to 16 bits and wraps at the
  // low end.
  auto n = static_cast<std::int16_t>(static_cast<std::uint16_t>(currentDay) - 365);
  Date date = DateOfDay(n);
  std::string year = IntText(date.year, 4);
  std::string text = IntText(date.month, 2) + "/" + IntText(date.day, 2) + "/" + year.substr(2, 2);
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

}  // namespace

std::string MakeDateText(std::int16_t currentDay) {
  // Kept likewise: a night has one game day.
  thread_local std::int16_t lastDay = 0;
  thread_local std::string last;
  // The empty test is what keeps a first call with day 0 from matching the initial lastDay.
  if (!last.empty() && currentDay == lastDay) return last;
  lastDay = currentDay;
  last = DateTextOfDay(currentDay);
  return last;
}

}  // namespace console
