// Course searches on sample universes: the fast search against the
// exhaustive depth-first search it replaces, and the eight-course lane build.
//
// The exhaustive search grows exponentially with MaxHops, so its runs carry
// a step budget (passes through the search loop); a run that hits it stops
// there and counts as "capped". The time of a capped run is a lower bound.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/screen.h"
#include "gamedb/game_files.h"
#include "nav/exhaustive_search.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "support/memory_file_io.h"
#include "tools/twverse/twverse.h"

namespace {

// A search stops after 20 million passes, so the cost of one iteration has a ceiling even at 255
// hops.
constexpr std::uint64_t kStepBudget = 20'000'000;

// The members are initialised in the order they stand here, and later ones take references to
// earlier ones: out needs screen and io, files needs io, out and clock, and nav needs warps, files
// and the flag. Moving one above what it refers to would hand over an object not yet built.
struct World {
  io::MemoryFileIo io;
  console::VirtualScreen screen;
  console::Console out{screen, io};
  console::FixedClock clock;
  gamedb::GameFiles files{io, out, clock};
  std::unique_ptr<nav::WarpArray> warps = nav::AllocateWarpArray(out);
  bool enablePathCalculations = true;
  nav::Navigator nav{*warps, files, enablePathCalculations};
  std::vector<std::pair<int, int>> pairs;
  int sectors = 0;

  explicit World(int n, bool openFiles = false) : sectors(n) {
    twverse::MakeOptions options;
    options.sectors = n;
    options.seed = 1;
    const twverse::Universe u = twverse::MakeUniverse(options);
    if (openFiles) {
      io::Ignore(twverse::WriteUniverse(io, "tw", u));
      files.OpenGameConfig("tw");
      files.OpenGameFiles();
    } else {
      files.config() = u.config;
    }
    // Sectors are numbered from 1, so element 0 of u.sectors is passed over and sector s keeps its
    // own number in the warp array.
    for (int s = 1; s <= n; ++s) {
      nav::WarpArray::Slots slots;
      for (int k = 0; k < nav::kSlots; ++k)
        slots[static_cast<std::size_t>(k)] = u.sectors[static_cast<std::size_t>(s)].Get(gamedb::Sector::warps, k);
      warps->Set(s, slots);
    }
    // The fixed seed gives the same 64 pairs for a given n in each run, with both ends in 1..n. A
    // pair may have the same sector at both ends.
    std::mt19937 rng(42);
    for (int i = 0; i < 64; ++i)
      pairs.emplace_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n)),
                         1 + static_cast<int>(rng() % static_cast<unsigned>(n)));
  }
};

World& WorldOf(int n) {
  // Both worlds are built at the first call, whichever is asked for, and then shared by the
  // benchmarks. Any n other than 1000 gets the one of 5000 sectors.
  static World w1000(1000), w5000(5000);
  return n == 1000 ? w1000 : w5000;
}

void BM_FastCourse(benchmark::State& state) {
  World& w = WorldOf(static_cast<int>(state.range(0)));
  // The navigator is shared and BM_ExhaustiveCourse changes its limit too, so it is set again
  // before the loop.
  w.nav.SetMaxHops(static_cast<int>(state.range(1)));
  std::size_t i = 0;
  long hops = 0;
  for (auto _ : state) {
    const auto [from, to] = w.pairs[i++ % w.pairs.size()];
    w.nav.FindCourse(from, to);
    hops += w.nav.CourseLength();
    benchmark::DoNotOptimize(w.nav.Course().data());
  }
  state.counters["hops"] = benchmark::Counter(static_cast<double>(hops), benchmark::Counter::kAvgIterations);
}

void BM_ExhaustiveCourse(benchmark::State& state) {
  World& w = WorldOf(static_cast<int>(state.range(0)));
  const int maxHops = static_cast<int>(state.range(1));
  std::size_t i = 0;
  long capped = 0, mismatched = 0;
  double steps = 0;
  for (auto _ : state) {
    const auto [from, to] = w.pairs[i++ % w.pairs.size()];
    const navtest::ExhaustiveResult r = navtest::ExhaustiveCourse(*w.warps, w.sectors, maxHops, from, to, kStepBudget);
    steps += static_cast<double>(r.steps);
    if (r.aborted) {
      ++capped;
    } else {
      // Only a search that ended by itself has a result to compare. The fast search that checks it
      // runs with the clock stopped, so it adds nothing to the exhaustive time.
      state.PauseTiming();
      w.nav.SetMaxHops(maxHops);
      w.nav.FindCourse(from, to);
      if (w.nav.CourseText() != r.courseText) ++mismatched;
      state.ResumeTiming();
    }
  }
  // An average per iteration, so 8 capped runs of 32 show as 0.25; mismatched below is a plain
  // total.
  state.counters["capped"] = benchmark::Counter(static_cast<double>(capped), benchmark::Counter::kAvgIterations);
  state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
  state.counters["mismatched"] = static_cast<double>(mismatched);
}

void BM_LaneBuild(benchmark::State& state) {
  static World w(5000, true);
  w.io.SetFile("MAXHOPS.DAT", std::string("255\r\n"));
  bool all = true;
  // The build stands left of && so that it runs in each iteration; with all first, one failure
  // would skip the later builds and the loop would time nothing.
  for (auto _ : state) all = w.nav.BuildSpaceLanes() && all;
  state.counters["lanes"] = w.nav.LaneCount();
  state.counters["allFound"] = all ? 1 : 0;
}

BENCHMARK(BM_FastCourse)->ArgsProduct({{1000, 5000}, {45, 255}})->Unit(benchmark::kMicrosecond);
// With the iterations fixed at 32 and i starting at 0, each setting searches the same first 32 of
// the 64 pairs, which makes their capped and steps figures comparable.
BENCHMARK(BM_ExhaustiveCourse)
    ->ArgsProduct({{1000, 5000}, {6, 8, 10, 12, 45, 255}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(32);
BENCHMARK(BM_LaneBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
