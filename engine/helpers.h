// Small pieces the commanders' turns and the encounters share: the texts of
// their status lines, the commander's name and ship number, and the field
// arithmetic that stays inside a field's range. Private to the engine.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "console/text.h"
#include "engine/run.h"
#include "gamedb/game_day.h"
#include "gamedb/records.h"

namespace engine {

using gamedb::DayAfter;

// A number in yellow, back to green after it.
inline std::string Num(std::int64_t n) { return console::Concat(console::Yellow(), n, console::Green()); }
// The same appended in place to the line being made before it, with no
// string of its own: Lead(3) + " in sector " + InYellow{s} + ...
struct InYellow {
  std::int64_t n;
};
inline std::string operator+(std::string&& line, InYellow number) {
  line += console::Yellow();
  console::AppendInt(line, number.n);
  line += console::Green();
  return std::move(line);
}

// A byte counter one up, staying at 255.
inline std::uint8_t Plus1Byte(std::uint8_t v) { return v == 255 ? v : static_cast<std::uint8_t>(v + 1); }

// Whether the commander in run.user has a ship record: a number in
// 1..shipCount.
inline bool ShipNumberValid(const Run& run) {
  const std::int16_t n = run.user.Get(gamedb::User::shipNumber);
  return n > 0 && n <= run.files.config().Get(gamedb::GameConfig::shipCount);
}

// The commander's name as the status lines show it: light cyan, trailing
// blanks removed, controls shown as "?", then green again.
inline const std::string& CommanderName(const Run& run) { return run.ShownUserName(); }

// The start of a status line about the commander at a depth of the steps:
// green, two blanks a level, the chevron and his name. Made in the run's
// kept line buffer: hand the line to run.Status as a temporary.
inline std::string CommanderLead(const Run& run, int depth) {
  // The part before the name, made once for the depths the lines use.
  static const std::array<std::string, 5> kLeads = [] {
    std::array<std::string, 5> leads;
    for (std::size_t d = 0; d < leads.size(); ++d) leads[d] = console::Green() + std::string(2 * d, ' ') + "\xAF ";
    return leads;
  }();
  std::string lead = run.TakeLineRoom();
  if (depth >= 0 && static_cast<std::size_t>(depth) < kLeads.size()) {
    lead += kLeads[static_cast<std::size_t>(depth)];
  } else {
    lead += console::Green();
    lead.append(static_cast<std::size_t>(std::max(0, 2 * depth)), ' ');
    lead += "\xAF ";
  }
  lead += CommanderName(run);
  return lead;
}

}  // namespace engine
