/*
 * Checks date arithmetic and time texts against fixed values. A date becomes a running day number
 * through DayNumber and comes back through DateOfDay, while WeekDay works from that number alone.
 * The text functions take clock digits, a 16-bit game date or a Clock; FixedClock supplies the
 * last, so no result depends on when the tests run. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "console/calendar.h"
#include "console/clock.h"

namespace console {
namespace {

TEST(Calendar, DayNumberAndWeekDayOfKnownDates) {
  // Arguments go day, month, year. The number counts from 1 January of year 1 as day 1: 1994 * 365
  // + 498 leap days + 1 = 728309.
  EXPECT_EQ(DayNumber(1, 1, 1995), 728309);
  EXPECT_EQ(WeekDay(DayNumber(1, 1, 1995)), 1);  // Sunday
  EXPECT_EQ(WeekDay(DayNumber(6, 1, 1995)), 6);  // Friday
  EXPECT_EQ(WeekDay(DayNumber(7, 1, 1995)), 7);  // Saturday
  EXPECT_EQ(WeekDay(DayNumber(8, 1, 1995)), 1);
  EXPECT_EQ(DayNumber(0, 1, 1995), DayNumber(1, 1, 1995));  // day 0 counts as 1
}

TEST(Calendar, WeekDayIsInRangeForEveryDay) {
  // In C++ the remainder of a negative number is negative or zero, so a bare n % 7 would leave the
  // range for -8 or -1. The two extremes also catch an overflow in any correction added to n.
  for (std::int32_t n : {-8, -7, -1, 0, 1, 7, 8, INT32_MIN, INT32_MAX}) {
    const int w = WeekDay(n);
    EXPECT_GE(w, 1) << n;
    EXPECT_LE(w, 7) << n;
  }
  // The week runs on backwards through zero: day 1 is a Sunday, so day 0 is a Saturday and day -6
  // a Sunday again.
  EXPECT_EQ(WeekDay(0), 7);
  EXPECT_EQ(WeekDay(-6), 1);
}

TEST(Calendar, RoundTripsOfEdgeDates) {
  // Years such as 89 and 1 are taken literally, as the game counts them, and must not come back as
  // 1989 or 2001.
  const Date cases[] = {
      {28, 2, 1995}, {1, 3, 1995}, {29, 2, 1996}, {1, 3, 1996}, {31, 12, 1999}, {1, 1, 2000},
      {29, 2, 2000}, {1, 3, 2000}, {7, 3, 89},    {1, 1, 1},    {31, 12, 89},   {29, 2, 88},
  };
  for (const auto& d : cases) {
    const Date back = DateOfDay(DayNumber(d.day, d.month, d.year));
    EXPECT_EQ(back.day, d.day) << d.day << "/" << d.month << "/" << d.year;
    EXPECT_EQ(back.month, d.month) << d.day << "/" << d.month << "/" << d.year;
    EXPECT_EQ(back.year, d.year) << d.day << "/" << d.month << "/" << d.year;
  }
  EXPECT_EQ(DayNumber(1, 3, 1996) - DayNumber(28, 2, 1996), 2);  // across the leap day
  EXPECT_EQ(DayNumber(1, 3, 1995) - DayNumber(28, 2, 1995), 1);
}

TEST(Calendar, EveryDayOfTwoCenturiesIsConsecutiveAndRoundTrips) {
  static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  auto check = [](int from, int to) {
    // Zero means no day seen yet. It starts afresh for each range, so the jump from year 99 to
    // 1902 is not taken for a gap.
    std::int32_t previous = 0;
    for (int y = from; y <= to; ++y)
      for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= kLength[m - 1] + (m == 2 && IsLeapYear(y)); ++d) {
          const std::int32_t n = DayNumber(d, m, y);
          if (previous) {
            // ASSERT leaves only the lambda, so a break in one range is reported once and the
            // other range is still checked.
            ASSERT_EQ(n, previous + 1) << d << "/" << m << "/" << y;
          }
          previous = n;
          const Date back = DateOfDay(n);
          ASSERT_TRUE(back.day == d && back.month == m && back.year == y)
              << d << "/" << m << "/" << y << " -> " << back.day << "/" << back.month << "/" << back.year;
        }
  };
  check(1, 99);       // the game's years
  check(1902, 2099);  // the computer's
}

TEST(Calendar, LeapYears) {
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1995));
}

// The text has the month first, so 03/07 is 7 March. With the clock in 1989 a two-digit 89 means
// 1989, unlike the number 89 given to DayNumber directly. Blanks may stand in for leading zeros.
TEST(Calendar, DayNumberOfADateText) {
  FixedClock clock(LocalTime{1989, 6, 1, 0, 0, 0, 0});
  EXPECT_EQ(DayNumber("03/07/89", clock), DayNumber(7, 3, 1989));
  EXPECT_EQ(DayNumber(" 3/ 7/89", clock), DayNumber(7, 3, 1989));
  EXPECT_EQ(DayNumber("03/07/1995", clock), DayNumber(7, 3, 1995));
}

TEST(Calendar, TodayWeekDayAndClockTextFollowTheClock) {
  FixedClock clock(LocalTime{1995, 1, 6, 9, 5, 7, 3});
  EXPECT_EQ(TodayWeekDay(clock), 6);
  // Two digits each for hour, minute, second and hundredths, the same form FormatTime takes as its
  // input.
  EXPECT_EQ(ClockText(clock), "09050703");
}

TEST(Calendar, FormatTime) {
  struct Case {
    int flags;
    const char* clockText;
    const char* text;
  };
  // As the cases show, 1 gives the hour, 2 and 4 minutes and seconds, 8 the hundredths after a
  // point, and 16 the am or pm. The hour is padded with a blank, and half past midnight stays
  // 0:30, not 12:30.
  const int k12 = 1 + 2 + 4 + 16 + 32;
  const Case cases[] = {
      {k12, "13050900", " 1:05:09 pm"},    {k12, "00300000", " 0:30:00 am"},    {k12, "12000000", "12:00:00 pm"},
      {k12, "23595900", "11:59:59 pm"},    {1 + 2 + 4, "23595900", "23:59:59"}, {2 + 4, "13050900", "05:09"},
      {2 + 4 + 8, "13050912", "05:09.12"}, {1 + 8, "09000042", " 9.42"},        {16, "11000000", " am"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTime(c.flags, c.clockText), c.text) << c.clockText;
}

TEST(Calendar, MakeTimeText) {
  struct Case {
    int hour, minute, second;
    const char* text;
  };
  const Case cases[] = {
      {9, 5, 7, "09:05:07 AM"},  {12, 30, 0, "12:30:00 PM"},  {0, 15, 0, "00:15:00 AM"},
      {13, 7, 9, "01:07:09 PM"}, {23, 59, 59, "11:59:59 PM"}, {21, 5, 7, "09:05:07 PM"},
  };
  for (const auto& c : cases) {
    // The 99 hundredths must be dropped, not rounded: 23:59:59.99 is still 11:59:59 PM. Midnight
    // shows as 00 here too, but with a leading zero.
    FixedClock clock(LocalTime{1995, 1, 1, c.hour, c.minute, c.second, 99});
    EXPECT_EQ(MakeTimeText(clock), c.text);
  }
}

TEST(Calendar, MakeDateTextIsTheGameDateIn16Bits) {
  // The game date runs 365 ahead of the day number: 32573 - 365 = 32208, which is 88 * 365 + 22
  // leap days + 66, the 66th day of year 89.
  EXPECT_EQ(MakeDateText(32573), "03/07/89");
  EXPECT_EQ(MakeDateText(366), "01/01/01");
  // A counter above 32767 still works from its 16 bits: 33000 - 365 = 32635.
  EXPECT_EQ(MakeDateText(static_cast<std::int16_t>(33000)), "05/08/90");
}

}  // namespace
}  // namespace console
