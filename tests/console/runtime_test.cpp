#include <gtest/gtest.h>
#include <unistd.h>

#include <tuple>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "console/clock.h"
#include "console/program_exit.h"
#include "console/runtime.h"
#include "console/signals.h"

namespace console {
namespace {

// Both features start enabled and a switch turns one off. It counts only with "-" or "/" in front
// and as a whole word in either case, so "--k" and "-KK" change nothing.
TEST(Switches, PrefixAndCase) {
  struct Case {
    std::vector<std::string> args;
    bool enhancedKeyboard, idleCall;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"-k"}, false, true},
      {{"/K"}, false, true},
      {{"/NoIdle"}, true, false},
      {{"-noidle", "/k"}, false, false},
      {{"NOIDLE", "K"}, true, true},  // without a prefix: ignored
      {{"--k", "-KK", "@params"}, true, true},
  };
  for (const auto& c : cases) {
    // The first argument is the program name, so the case without switches has argc 1.
    std::vector<std::string> storage = {"prog"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers refer into storage, which must not change after this loop. The array has no
    // closing null pointer, so the parser has to rely on argc.
    for (auto& s : storage) argv.push_back(s.data());
    const Switches s = ParseSwitches(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(s.enhancedKeyboard, c.enhancedKeyboard) << storage.size();
    EXPECT_EQ(s.idleCall, c.idleCall) << storage.size();
  }
}

TEST(Elapsed, Milliseconds) {
  // The arguments are microseconds: 2500 - 1000 = 1500, which is 1.5 ms. A start later than the
  // end gives 0, not a negative time.
  EXPECT_DOUBLE_EQ(ElapsedMilliseconds(1000, 2500), 1.5);
  EXPECT_DOUBLE_EQ(ElapsedMilliseconds(5000, 1000), 0.0);
  // Nothing is measured here; the two calls only have to return.
  ReleaseTimeSlice(true);
  ReleaseTimeSlice(false);
}

TEST(RandomTest, ReproducibleAndInRange) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.Below(1000);
    EXPECT_EQ(x, b.Below(1000));
    // Two different seeds may agree on single draws, so one difference in a hundred is enough.
    differs |= x != c.Below(1000);
  }
  EXPECT_TRUE(differs);
  // No number is below 0, so an empty range is defined to give 0.
  EXPECT_EQ(a.Below(0), 0u);
  EXPECT_EQ(a.Below(1), 0u);
  // The last two bounds lie just above half of the 32-bit range and at its top, where a reduction
  // done in too few bits would go out of range.
  for (std::uint32_t n : {2u, 3u, 7u, 100u, 0x80000001u, 0xFFFFFFFFu})
    for (int i = 0; i < 200; ++i) EXPECT_LT(a.Below(n), n);
}

// The draws of seed 42 are pinned: a night replayed from its seed must draw
// the same numbers whatever shortcut the generator takes. The large ranges
// reject a quarter to a half of their raw draws (ten of these do), so the
// sequence also pins when a draw is thrown away.
TEST(RandomTest, PinnedDrawsWithRejections) {
  Random r(42);
  const std::uint32_t ranges[] = {0xC0000001u, 3u, 0xFFFFFFFFu, 0x80000001u, 5000u, 0xAAAAAAABu};
  const std::uint32_t expected[] = {270141538u,  1u, 2920764209u, 1635039033u, 2916u, 1954075170u,
                                    936338610u,  2u, 1380452452u, 1884990772u, 3083u, 2437795042u,
                                    2279147378u, 2u, 398830930u,  1292816682u, 1569u, 1400708394u,
                                    1285242515u, 2u, 2727547982u, 496787131u,  2071u, 2705139582u};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.Below(ranges[i % 6]), expected[i]) << i;
}

TEST(RandomTest, UniformEnough) {
  Random r(7);
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < 30000; ++i) ++counts[r.Below(3)];
  for (int count : counts) {
    // Each value is expected 30000 / 3 = 10000 times and may be off by 5 percent. The fixed seed
    // makes the counts the same on every run.
    EXPECT_GT(count, 9500);
    EXPECT_LT(count, 10500);
  }
}

// The odds are a percentage: 0 never hits, 100 and more always do, and 50 should hit about 1000
// times in 2000.
TEST(RandomTest, OddsRule) {
  Random r(1);
  int hits50 = 0;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_FALSE(r.Odds(0));
    EXPECT_TRUE(r.Odds(100));
    EXPECT_TRUE(r.Odds(150));
    hits50 += r.Odds(50);
  }
  EXPECT_GT(hits50, 850);
  EXPECT_LT(hits50, 1150);
}

TEST(RunSeedTest, EnvironmentOrTimeOfDay) {
  FixedClock clock(LocalTime{1995, 1, 1, 1, 2, 3, 4});
  // Hundredths of a second since midnight for 01:02:03.04: 3723 seconds * 100 + 4 = 372304.
  const std::uint64_t timeSeed = ((1 * 60 + 2) * 60 + 3) * 100 + 4;
  ::setenv("KALDORNS_SEED", "12345", 1);
  EXPECT_EQ(RunSeed(clock), 12345u);
  ::setenv("KALDORNS_SEED", "12x", 1);
  // Trailing characters void the whole value; it is not read as 12. An empty value counts as
  // unset.
  EXPECT_EQ(RunSeed(clock), timeSeed);
  ::setenv("KALDORNS_SEED", "", 1);
  EXPECT_EQ(RunSeed(clock), timeSeed);
  ::unsetenv("KALDORNS_SEED");
  EXPECT_EQ(RunSeed(clock), timeSeed);
}

TEST(RunClock, FixedMomentFromTheEnvironment) {
  struct Case {
    const char* text;
    bool valid;
    LocalTime t;
  } cases[] = {
      {"1989-03-07 23:45:10", true, {1989, 3, 7, 23, 45, 10, 0}},
      {"1989-03-07 23:45:10.42", true, {1989, 3, 7, 23, 45, 10, 42}},
      {"1989-13-07 23:45:10", false, {}},
      {"1989-03-07 24:00:00", false, {}},
      {"1989-03-07T23:45:10", false, {}},
      {"1989-03-07 23:45", false, {}},
      {"1989-03-07 23:45:10.4", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LocalTime t;
    // The verdict is checked first, since t is compared only for a text that parses. A fraction
    // needs two digits: ".42" is taken, ".4" is refused.
    ASSERT_EQ(ParseClockText(c.text, t), c.valid);
    if (c.valid) {
      EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths),
                std::tie(c.t.year, c.t.month, c.t.day, c.t.hour, c.t.minute, c.t.second, c.t.hundredths));
    }
  }
  ::setenv("KALDORNS_CLOCK", "2001-02-03 04:05:06.07", 1);
  auto fixed = MakeRunClock();
  EXPECT_EQ(fixed->Now().minute, 5);
  EXPECT_EQ(fixed->Now().hundredths, 7);
  // On a fixed clock the steady counter stands still as well, so two readings are equal.
  EXPECT_EQ(fixed->SteadyMicroseconds(), fixed->SteadyMicroseconds());
  ::setenv("KALDORNS_CLOCK", "soon", 1);
  EXPECT_GE(MakeRunClock()->Now().year, 2000) << "an invalid value leaves the system clock";
  ::unsetenv("KALDORNS_CLOCK");
}

TEST(SystemClock, GivesAPlausibleTime) {
  auto clock = MakeSystemClock();
  const LocalTime t = clock->Now();
  EXPECT_GE(t.year, 2000);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LE(t.hundredths, 99);
  const auto a = clock->SteadyMicroseconds();
  EXPECT_GE(clock->SteadyMicroseconds(), a);
}

// The clock works a second's local time out once, and the next second's
// anew: read across a turn of the second it agrees with the C library.
TEST(SystemClock, FollowsTheSecondsAsTheyTurn) {
  auto clock = MakeSystemClock();
  const auto local = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);  // time() lags it by up to a tick
    std::tm tm{};
    ::localtime_r(&now.tv_sec, &tm);
    return tm;
  };
  const int first = clock->Now().second;
  for (int i = 0; i < 150 && clock->Now().second == first; ++i) ::usleep(10000);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::tm before = local();
    const LocalTime t = clock->Now();
    const std::tm after = local();
    if (before.tm_sec != after.tm_sec) continue;  // the second turned meanwhile
    EXPECT_EQ(t.second, std::min(after.tm_sec, 59));
    EXPECT_EQ(t.minute, after.tm_min);
    EXPECT_EQ(t.hour, after.tm_hour);
    EXPECT_EQ(t.day, after.tm_mday);
    return;
  }
  ADD_FAILURE() << "the second kept turning";
}

TEST(Interrupts, ASignalBecomesOneProgramExit) {
  InstallInterruptHandlers();
  // Clears a request that an earlier test in the same process may have left, or the next check
  // could fail.
  ResetInterruptForTests();
  EXPECT_FALSE(InterruptRequested());
  EXPECT_NO_THROW(ThrowIfInterrupted());
  // raise returns only after the handler has run on this thread, so the request can be checked at
  // once.
  std::raise(SIGTERM);
  EXPECT_TRUE(InterruptRequested());
  try {
    ThrowIfInterrupted();
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& e) {
    // The usual shell convention for a death by signal; SIGTERM is 15, so the code is 143.
    EXPECT_EQ(e.code, 128 + SIGTERM);
  }
  EXPECT_NO_THROW(ThrowIfInterrupted());  // clean-up on the way out is not interrupted again
  ResetInterruptForTests();
  EXPECT_FALSE(InterruptRequested());
  // With the default actions back, a later signal ends the test program in the normal way.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

// A supervisor that stops a run often signals the process and then its whole
// group (timeout does), so one request arrives twice within microseconds;
// and once the run has reached a safe point its clean-up (the log's trailer,
// the terminal) must be allowed to finish. Only a second request that comes
// later, to a run that has not reached a safe point, ends it at once.
TEST(Interrupts, ARepeatedRequestEndsTheRunOnlyWhenItComesLater) {
  auto twiceAtOnce = [] {
    InstallInterruptHandlers();
    std::raise(SIGINT);
    std::raise(SIGINT);
    // The exit code carries the result out of the child: 0 when the recorded signal is SIGINT, 3
    // otherwise. Had the second raise ended the process, this line would not be reached.
    std::_Exit(InterruptSignal() == SIGINT ? 0 : 3);
  };
  EXPECT_EXIT(twiceAtOnce(), ::testing::ExitedWithCode(0), "");

  auto againDuringCleanUp = [] {
    InstallInterruptHandlers();
    std::raise(SIGTERM);
    try {
      ThrowIfInterrupted();
    } catch (const ProgramExit&) {
    }
    // The pause rules out that the next signals pass as part of the first request; they must be
    // ignored because ThrowIfInterrupted has already thrown.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::raise(SIGTERM);
    std::raise(SIGINT);
    std::_Exit(0);
  };
  EXPECT_EXIT(againDuringCleanUp(), ::testing::ExitedWithCode(0), "");

  auto againLater = [] {
    InstallInterruptHandlers();
    std::raise(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::raise(SIGINT);
    std::_Exit(0);
  };
  // The child has to die of SIGINT itself. An exit with a code, even 130, would not match.
  EXPECT_EXIT(againLater(), ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace console
