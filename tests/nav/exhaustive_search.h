// The course search written as a plain exhaustive search, kept as the
// oracle the fast search is checked against: an iterative depth-first
// search over simple paths from the start, warp slots tried from 6 down to
// 1, cut at the best length found so far, the last course of the shortest
// length winning. Warp numbers outside 1..sector count are empty slots, and
// only the course part of the path is kept: what lies after the target on
// abandoned branches is of no use to any caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/text.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"

namespace navtest {

struct ExhaustiveResult {
  bool found = false;
  bool aborted = false;  // the step budget ran out
  std::uint16_t courseLength = 0;
  nav::CourseArray course{};
  std::string courseText;
  std::uint64_t steps = 0;  // passes through the search loop
};

// stepBudget 0 = no limit.
inline ExhaustiveResult ExhaustiveCourse(const nav::WarpArray& warps, int sectorCount, int maxHops, int start,
                                         int target, std::uint64_t stepBudget = 0) {
  ExhaustiveResult r;
  // Out-of-range warps count as empty (difference 1).
  auto usable = [&](int s) { return s >= 1 && s <= sectorCount; };
  static const nav::WarpArray::Slots kEmpty{};
  auto slotsOf = [&](int s) -> const nav::WarpArray::Slots& { return usable(s) ? warps[s] : kEmpty; };

  // Visited set: sector s is bit 7 - ((s - 1) mod 8) of byte ceil(s / 8).
  std::array<std::uint8_t, 626> visited{};
  auto isVisited = [&](int s) {
    if (s < 1 || s > 5000) return false;
    return ((visited[static_cast<std::size_t>((s + 7) / 8)] >> (7 - (s - 1) % 8)) & 1) != 0;
  };
  auto mark = [&](int s, bool on) {
    if (s < 1 || s > 5000) return;
    auto& byte = visited[static_cast<std::size_t>((s + 7) / 8)];
    const auto bit = static_cast<std::uint8_t>(1u << (7 - (s - 1) % 8));
    byte = static_cast<std::uint8_t>(on ? (byte | bit) : (byte & ~bit));
  };

  std::array<std::int16_t, 258> path{};
  std::array<std::uint8_t, 258> cursor{};
  int current = start, depth = 1, slot = 6, best = maxHops;
  path[1] = static_cast<std::int16_t>(start);
  mark(start, true);
  while (depth > 0) {
    if (stepBudget != 0 && r.steps >= stepBudget) {
      r.aborted = true;
      break;
    }
    ++r.steps;
    const nav::WarpArray::Slots& w = slotsOf(current);
    // 1. The target among the warps of current: a course of depth hops.
    for (int k = 0; k < 6; ++k)
      if (usable(w[static_cast<std::size_t>(k)]) && w[static_cast<std::size_t>(k)] == target) {
        path[static_cast<std::size_t>(depth + 1)] = static_cast<std::int16_t>(target);
        best = depth;
        r.course.fill(0);  // only the course part is copied (difference 2)
        for (int i = 1; i <= depth + 1; ++i) r.course[static_cast<std::size_t>(i)] = path[static_cast<std::size_t>(i)];
        r.courseLength = static_cast<std::uint16_t>(depth);
        r.found = true;
        break;
      }
    // 2. Deeper through the next slot, counting down from the cursor.
    int s = slot;
    while (s > 0 && !(usable(w[static_cast<std::size_t>(s - 1)]) && !isVisited(w[static_cast<std::size_t>(s - 1)])))
      --s;
    if (depth < best && s > 0) {
      cursor[static_cast<std::size_t>(depth)] = static_cast<std::uint8_t>(s);
      current = w[static_cast<std::size_t>(s - 1)];
      ++depth;
      path[static_cast<std::size_t>(depth)] = static_cast<std::int16_t>(current);
      slot = 6;
      mark(current, true);
    } else {
      // 3. Back to the sector before.
      mark(current, false);
      --depth;
      if (depth > 0) {
        current = path[static_cast<std::size_t>(depth)];
        slot = cursor[static_cast<std::size_t>(depth)] - 1;
      }
    }
  }

  if (r.found) {
    for (int i = 1; i <= r.courseLength; ++i) {
      r.courseText += console::IntText(r.course[static_cast<std::size_t>(i)]);
      r.courseText += console::kChevron;
    }
    r.courseText += console::IntText(target);
  } else {
    r.courseLength = static_cast<std::uint16_t>(maxHops);
    r.courseText = "No path available within " + console::IntText(maxHops) + " hops.";
  }
  return r;
}

}  // namespace navtest
