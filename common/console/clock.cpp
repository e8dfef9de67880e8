#include "console/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace console {

namespace {

class SystemClock : public Clock {
 public:
  LocalTime Now() const override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // The local time of a second is worked out once: a night stamps
    // thousands of messages, most within the same second, and each
    // conversion takes the C library's time zone lock and rules.
    if (!converted_ || ts.tv_sec != second_) {
      tm_ = std::tm{};
      ::localtime_r(&ts.tv_sec, &tm_);
      second_ = ts.tv_sec;
      converted_ = true;
    }
    const std::tm& tm = tm_;
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second still reads as a valid time
    t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
  }
  std::int64_t SteadyMicroseconds() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  mutable bool converted_ = false;
  mutable std::time_t second_ = 0;  // the second tm_ is the local time of
  mutable std::tm tm_{};
};

// Advances x in place, so repeated calls on one variable give successive values; the Random
// constructor uses its own copy of the seed this way.
std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must be 1 to 63, because a shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

// Leaves out untouched on failure. The length test comes first because the fixed positions below
// are read without further bounds checks.
bool ParseClockText(const std::string& text, LocalTime& out) {
  // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD HH:MM:SS.hh"
  if (text.size() != 19 && text.size() != 22) return false;
  // Accepts digits only, so signs and blanks are refused and no field can be negative.
  auto digits = [&](std::size_t at, std::size_t n, int& value) {
    value = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
      value = value * 10 + (text[k] - '0');
    }
    return true;
  };
  LocalTime t;
  if (!digits(0, 4, t.year) || text[4] != '-' || !digits(5, 2, t.month) || text[7] != '-' || !digits(8, 2, t.day) ||
      text[10] != ' ' || !digits(11, 2, t.hour) || text[13] != ':' || !digits(14, 2, t.minute) || text[16] != ':' ||
      !digits(17, 2, t.second))
    return false;
  if (text.size() == 22 && (text[19] != '.' || !digits(20, 2, t.hundredths))) return false;
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 59)
    return false;
  out = t;
  return true;
}

std::unique_ptr<Clock> MakeRunClock() {
  if (const char* env = std::getenv("KALDORNS_CLOCK"); env && *env) {
    LocalTime t;
    if (ParseClockText(env, t)) return std::make_unique<FixedClock>(t);
  }
  return MakeSystemClock();
}

// xoshiro256**, its state filled from the seed by splitmix64 (never all zero).
Random::Random(std::uint64_t seed) {
  for (auto& s : state_) s = SplitMix64(seed);
}

std::uint32_t Random::Below(std::uint32_t n) {
  if (n == 0) return 0;
  // Lemire's multiply-and-reject: unbiased for every n. The rejection
  // threshold (2^32 mod n) is below n, so its division is needed only for a
  // draw whose low part falls below n.
  std::uint32_t threshold = 0;
  bool thresholdKnown = false;
  for (;;) {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    const std::uint64_t m = (result >> 32) * static_cast<std::uint64_t>(n);
    const auto low = static_cast<std::uint32_t>(m);
    if (low < n && !thresholdKnown) {
      threshold = static_cast<std::uint32_t>(-n) % n;
      thresholdKnown = true;
    }
    if (low >= threshold) return static_cast<std::uint32_t>(m >> 32);
  }
}

bool Random::Odds(int setting) {
  // Draws even when the setting is 0 or 100, so the setting does not shift the sequence for later
  // callers.
  const int r = static_cast<int>(Below(100)) + 1;
  return setting >= r;
}

std::uint64_t RunSeed(const Clock& clock) {
  if (const char* env = std::getenv("KALDORNS_SEED"); env && *env) {
    char* end = nullptr;
    errno = 0;
    // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8. A leading minus is
    // refused below because strtoull would wrap it to a huge value.
    unsigned long long v = std::strtoull(env, &end, 0);
    if (errno == 0 && end && *end == '\0' && env[0] != '-') return v;
  }
  LocalTime t = clock.Now();
  // Hundredths of a second since midnight: 09:05:07.12 gives 3270712.
  return ((static_cast<std::uint64_t>(t.hour) * 60 + static_cast<std::uint64_t>(t.minute)) * 60 +
          static_cast<std::uint64_t>(t.second)) *
             100 +
         static_cast<std::uint64_t>(t.hundredths);
}

}  // namespace console
