// The fast search against the exhaustive one on many small random graphs
// with gaps, duplicate warps, self-warps and numbers outside the universe.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "exhaustive_search.h"
#include "nav_fixture.h"
#include "tools/twverse/twverse.h"

namespace navtest {
namespace {

// Turns a failing case into text that can be rebuilt by hand: the bounds, the pair and each
// sector's six slots in order. It runs to count + 2 because the first test also fills two rows
// beyond the universe.
std::string Describe(const nav::WarpArray& warps, int count, int maxHops, int start, int target) {
  std::ostringstream o;
  o << "sectors " << count << ", MaxHops " << maxHops << ", " << start << " -> " << target << ":";
  for (int s = 1; s <= count + 2; ++s) {
    o << " " << s << "[";
    for (int k = 0; k < 6; ++k) o << (k ? "," : "") << warps[s][static_cast<std::size_t>(k)];
    o << "]";
  }
  return o.str();
}

// One draw out of 20 picks the kind of warp: 0-2 a gap, 3-4 the sector itself, 5-6 a copy of an
// earlier slot, 7 and 8 a number outside, 9-19 an ordinary sector. Slots below k must be settled
// before the call, since a duplicate is copied from them and may itself be a gap. For k = 0 there
// is nothing to copy, so 5 and 6 fall through to an ordinary sector.
std::int16_t RandomWarp(std::mt19937& rng, int count, int self, const Slots& slots, int k) {
  static constexpr std::int16_t kOutside[] = {-32768, -7, -1, 5001, 32767};
  const unsigned kind = rng() % 20;
  if (kind < 3) return 0;                                                                    // a gap
  if (kind < 5) return static_cast<std::int16_t>(self);                                      // back to itself
  if (kind < 7 && k > 0) return slots[rng() % static_cast<unsigned>(k)];                     // a duplicate
  if (kind == 7) return static_cast<std::int16_t>(count + 1 + static_cast<int>(rng() % 3));  // just outside
  if (kind == 8) return kOutside[rng() % 5];
  return static_cast<std::int16_t>(1 + rng() % static_cast<unsigned>(count));
}

TEST(FastSearch, EqualsExhaustiveSearchOnRandomGraphs) {
  NavFixture f;
  std::mt19937 rng(20240611);
  int failures = 0;
  long compared = 0;
  // The limit of five failures is tested only between graphs, so the graph in hand is finished and
  // may report more.
  for (int graph = 0; graph < 10000 && failures < 5; ++graph) {
    const int count = 1 + static_cast<int>(rng() % 14);
    // The previous graph may have had more sectors; without clearing, its rows would survive
    // beyond count + 2.
    f.warps->Clear();
    f.SetSectorCount(count);
    const unsigned fill = 2 + rng() % 7;  // how many slots are filled, of 8
    // Junk beyond the universe too: it must never be reached.
    for (int s = 1; s <= count + 2; ++s) {
      Slots slots{};
      for (int k = 0; k < 6; ++k)
        if (rng() % 8 < fill) slots[static_cast<std::size_t>(k)] = RandomWarp(rng, count, s, slots, k);
      f.warps->Set(s, slots);
    }
    for (int pair = 0; pair < 6; ++pair) {
      // Pair 0 asks for a course from a sector to itself. Afterwards about one pair in 40 gets a
      // target of 0 or count + 1, and independently one in 40 a start of -1 or count + 1.
      int start = 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
      int target = pair == 0 ? start : 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
      if (rng() % 40 == 0) target = static_cast<int>(rng() % 3) == 0 ? 0 : count + 1;
      if (rng() % 40 == 0) start = static_cast<int>(rng() % 3) == 0 ? -1 : count + 1;
      // The same pair is searched under each bound from 1 to 8 on one navigator, so results left
      // over from the preceding search would show up as a difference.
      for (int maxHops = 1; maxHops <= 8; ++maxHops) {
        f.nav.SetMaxHops(maxHops);
        f.nav.FindCourse(start, target);
        const ExhaustiveResult oracle = ExhaustiveCourse(*f.warps, count, maxHops, start, target);
        ++compared;
        if (oracle.courseLength != f.nav.CourseLength() || oracle.course != f.nav.Course() ||
            oracle.courseText != f.nav.CourseText()) {
          ++failures;
          ADD_FAILURE() << Describe(*f.warps, count, maxHops, start, target)
                        << "\n  exhaustive: " << console::StripAnsi(oracle.courseText)
                        << "\n  fast:       " << f.nav.CourseText();
        }
      }
    }
  }
  // 480000 comparisons are due; a smaller number means that the failure limit ended the loop
  // early.
  EXPECT_EQ(compared, 10000L * 6 * 8);
}

// Bigger graphs, bigger bounds, fewer of them: the greedy walk over longer
// courses with many ties.
TEST(FastSearch, EqualsExhaustiveSearchOnLargerSparseGraphs) {
  NavFixture f;
  std::mt19937 rng(7);
  for (int graph = 0; graph < 300; ++graph) {
    const int count = 20 + static_cast<int>(rng() % 30);
    f.warps->Clear();
    f.SetSectorCount(count);
    for (int s = 1; s <= count; ++s) {
      Slots slots{};
      // One to three draws go into random slots. Two draws may hit the same slot, the later one
      // winning, so a sector can end up with fewer warps and with gaps before them.
      const int used = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < used; ++k)
        slots[rng() % 6] = static_cast<std::int16_t>(1 + rng() % static_cast<unsigned>(count));
      f.warps->Set(s, slots);
    }
    for (int pair = 0; pair < 4; ++pair) {
      const int start = 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
      const int target = 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
      const int maxHops = 6 + static_cast<int>(rng() % 7);
      f.nav.SetMaxHops(maxHops);
      f.nav.FindCourse(start, target);
      const ExhaustiveResult oracle = ExhaustiveCourse(*f.warps, count, maxHops, start, target);
      ASSERT_EQ(oracle.courseText, f.nav.CourseText()) << Describe(*f.warps, count, maxHops, start, target);
      ASSERT_EQ(oracle.course, f.nav.Course());
      ASSERT_EQ(oracle.courseLength, f.nav.CourseLength());
    }
  }
}

// A generated universe with the generator's default bound.
TEST(FastSearch, EqualsExhaustiveSearchOnASampleUniverse) {
  NavFixture f;
  twverse::MakeOptions options;
  options.sectors = 1000;
  options.seed = 3;
  const twverse::Universe u = twverse::MakeUniverse(options);
  f.SetSectorCount(1000);
  for (int s = 1; s <= 1000; ++s) {
    // The slots start uninitialised, so the loop has to fill all six.
    Slots slots;
    for (int k = 0; k < 6; ++k)
      slots[static_cast<std::size_t>(k)] = u.sectors[static_cast<std::size_t>(s)].Get(gamedb::Sector::warps, k);
    f.warps->Set(s, slots);
  }
  std::mt19937 rng(11);
  f.nav.SetMaxHops(45);
  for (int pair = 0; pair < 60; ++pair) {
    const int start = 1 + static_cast<int>(rng() % 1000);
    // Every tenth pair, six of the 60, starts at its own target.
    const int target = pair % 10 == 0 ? start : 1 + static_cast<int>(rng() % 1000);
    f.nav.FindCourse(start, target);
    const ExhaustiveResult oracle = ExhaustiveCourse(*f.warps, 1000, 45, start, target);
    ASSERT_EQ(oracle.courseText, f.nav.CourseText()) << start << " -> " << target;
    ASSERT_EQ(oracle.course, f.nav.Course());
  }
}

}  // namespace
}  // namespace navtest
