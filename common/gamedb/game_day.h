// The game's day counter: a signed 16-bit number (currentDay, startDay,
// lastOn, a planet's day stamps) that runs on from 32767 to -32768 as any
// 16-bit counter does. Days are stored as the game stores them; they are
// compared only as serial numbers (RFC 1982): a day lies after another when
// it is 1 to 32767 days on from it, counted in 16 bits, and before it when
// it is 1 to 32768 days back. Away from the wrap this is the plain order of
// the numbers. Computed here and nowhere else.
#pragma once

#include <cstdint>

namespace gamedb {

// The days from `from` on to `to`, -32768..32767: negative when `to` lies
// before `from`.
constexpr int DaysFrom(std::int16_t from, std::int16_t to) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(to) -
                                                              static_cast<std::uint16_t>(from)));
}

// Whether `day` lies after `other` (1 to 32767 days on).
constexpr bool DayIsAfter(std::int16_t day, std::int16_t other) { return DaysFrom(other, day) > 0; }

// The day `days` on from `day` (back when negative), in the counter's 16 bits.
constexpr std::int16_t DayAfter(std::int16_t day, std::int32_t days) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(day) +
                                                              static_cast<std::uint32_t>(days)));
}

}  // namespace gamedb
