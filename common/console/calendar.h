// The day-number calendar and the stamp texts of messages, journal entries,
// ships and the run log. The date text is always the game's date (its day
// counter), the time text always the computer's clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock.h"

namespace console {

struct Date {
  int day, month, year;
};

bool IsLeapYear(int year);
std::int32_t DayNumber(int day, int month, int year);
// A date text in our country's order, MM/DD/YY or MM/DD/YYYY (any non-digit
// separates; blanks count as zeros); a two-digit year takes the century of
// the clock's date.
std::int32_t DayNumber(std::string_view dateText, const Clock& clock);
Date DateOfDay(std::int32_t n);
int WeekDay(std::int32_t n);  // 1 Sunday .. 7 Saturday
int TodayWeekDay(const Clock& clock);
std::string ClockText(const Clock& clock);  // HHMMSShh
std::string FormatTime(int flags, const std::string& clockText);
std::string MakeTimeText(const Clock& clock);       // "09:05:07 PM"
std::string MakeDateText(std::int16_t currentDay);  // "03/07/89"
// The computer's date as YYYY-MM-DD ("2027-01-03"): the date of a night in
// the history and in KALDORNS.DAY, never the game's.
std::string LocalDateText(const Clock& clock);
// Whether text has that form: four digits, "-", two, "-", two.
bool IsLocalDateText(std::string_view text);

}  // namespace console
