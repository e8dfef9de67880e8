// Time and chance are injected: every program gets one Clock and one Random,
// and tests pass fixed ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace console {

struct LocalTime {
  int year = 1995;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The computer's local date and time.
  virtual LocalTime Now() const = 0;
  // A steady count in microseconds, for elapsed times only.
  virtual std::int64_t SteadyMicroseconds() const = 0;
};

// The system clock (localtime and std::chrono::steady_clock).
std::unique_ptr<Clock> MakeSystemClock();

// The clock of a program run: the system clock, or, when KALDORNS_CLOCK is
// set to "YYYY-MM-DD HH:MM:SS" (optionally ".hh" hundredths), a clock that
// stands still at that moment. Together with KALDORNS_SEED it replays a run
// byte for byte; the tests use it. Any other value is ignored.
std::unique_ptr<Clock> MakeRunClock();

// Parses the KALDORNS_CLOCK form; false when text is not a valid moment.
bool ParseClockText(const std::string& text, LocalTime& out);

// A clock that stands still until told otherwise.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime now = {}) : now_(now) {}
  LocalTime Now() const override { return now_; }
  std::int64_t SteadyMicroseconds() const override { return steady_; }
  void Set(LocalTime now) { now_ = now; }
  void Advance(std::int64_t microseconds) { steady_ += microseconds; }

 private:
  LocalTime now_;
  std::int64_t steady_ = 0;
};

// One uniform generator per program.
class Random {
 public:
  explicit Random(std::uint64_t seed);
  // A uniformly drawn integer in 0..n-1; 0 when n is 0.
  std::uint32_t Below(std::uint32_t n);
  // The odds rule: r = Below(100) + 1, and the event happens when
  // setting >= r (0 never, 100 or more always).
  bool Odds(int setting);

 private:
  std::uint64_t state_[4];
};

// The seed of a program run: KALDORNS_SEED when it is set to a number,
// otherwise the time of day.
std::uint64_t RunSeed(const Clock& clock);

}  // namespace console
