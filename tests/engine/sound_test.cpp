#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/sound.h"
#include "run_fixture.h"

namespace {

using engine::PlaySweep;
using engine::Speaker;

// A speaker that keeps every count it was given (0: silence).
struct Recorder {
  std::vector<std::uint32_t> counts;
  std::vector<std::chrono::microseconds> waits;
  int opens = 0;

  Speaker::Opener Opener() {
    return [this] {
      struct Device : engine::SpeakerDevice {
        explicit Device(Recorder& recorder) : r(recorder) {}
        void Sound(std::uint32_t count) override { r.counts.push_back(count); }
        Recorder& r;
      };
      ++opens;
      return std::unique_ptr<engine::SpeakerDevice>(new Device(*this));
    };
  }
  Speaker::Wait Wait() {
    return [this](std::chrono::microseconds d) { waits.push_back(d); };
  }
};

// The counts one sweep gives: up from 1 to 7000 and down, each frequency
// (x * factor) div 2 above 18 Hz, then silence.
std::vector<std::uint32_t> OneSweep(int factor) {
  std::vector<std::uint32_t> out;
  auto tone = [&](int x) {
    const int hz = x * factor / 2;
    if (hz > 18) out.push_back(engine::kTimerHz / static_cast<std::uint32_t>(hz));
  };
  for (int x = 1; x <= 7000; ++x) tone(x);
  for (int x = 7000; x >= 1; --x) tone(x);
  out.push_back(0);
  return out;
}

TEST(PlaySweep, LowPitchSkipsTheTonesOf18HzOrLess) {
  Recorder rec;
  Speaker speaker(rec.Opener(), rec.Wait());
  PlaySweep(speaker, 0, 2);
  std::vector<std::uint32_t> expected = OneSweep(1);
  ASSERT_EQ(expected.size(), 2u * 6963 + 1);  // x = 1..37 leave the tone unchanged
  EXPECT_EQ(expected.front(), 1193181u / 19);
  const std::vector<std::uint32_t> once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(rec.counts, expected);
  // Paced by the injected wait, never by real time: 140 pauses a sweep.
  EXPECT_EQ(rec.waits.size(), 280u);
  EXPECT_EQ(rec.waits.front(), engine::kSweepPause);
}

TEST(PlaySweep, FullPitchAndAtLeastOneRepetition) {
  for (int repetitions : {0, -3, 1}) {
    Recorder rec;
    Speaker speaker(rec.Opener(), rec.Wait());
    PlaySweep(speaker, 1, repetitions);
    const std::vector<std::uint32_t> expected = OneSweep(2);
    EXPECT_EQ(expected.size(), 2u * 6982 + 1);
    EXPECT_EQ(rec.counts, expected) << repetitions;
    EXPECT_EQ(rec.counts.back(), 0u);
  }
  Recorder rec;
  Speaker speaker(rec.Opener(), rec.Wait());
  PlaySweep(speaker, 1, 4);
  EXPECT_EQ(rec.counts.size(), 4 * OneSweep(2).size());
  EXPECT_EQ(rec.opens, 1);  // the device is opened once
}

TEST(PlaySweep, NoDeviceIsSilentAndWaitsForNothing) {
  Recorder rec;
  int opens = 0;
  Speaker none(
      [&] {
        ++opens;
        return std::unique_ptr<engine::SpeakerDevice>();
      },
      rec.Wait());
  PlaySweep(none, 1, 4);
  PlaySweep(none, 0, 2);
  EXPECT_TRUE(rec.waits.empty());
  EXPECT_EQ(opens, 1);  // tried once, then silent for the run
  Speaker silent;
  PlaySweep(silent, 1, 4);
  EXPECT_FALSE(silent.Available());
}

TEST(Speaker, ToneArithmetic) {
  Recorder rec;
  Speaker speaker(rec.Opener(), rec.Wait());
  speaker.SetTone(18);  // too low for the timer: unchanged
  speaker.SetTone(0);
  speaker.SetTone(-5);
  speaker.SetTone(19);
  speaker.SetTone(1000);
  speaker.Silence();
  EXPECT_EQ(rec.counts, (std::vector<std::uint32_t>{62799, 1193, 0}));
}

TEST(EncounterSound, FollowsEnableSound) {
  for (bool enabled : {false, true}) {
    enginetest::RunHarness r;
    r.settings.EnableSound = enabled;
    r.Start(fixture::MakeUniverse());
    Recorder rec;
    r.run->speaker.Attach(rec.Opener(), rec.Wait());
    r.run->EncounterSound(0, 2);
    EXPECT_EQ(rec.counts.empty(), !enabled);
    EXPECT_EQ(rec.opens, enabled ? 1 : 0);  // off: the device is never even opened
  }
}

// The speaker belongs to the sysop's own virtual console only: not to
// /dev/console (a root cron job reaches it too), a serial line or a
// pseudo-terminal.
TEST(ConsoleSpeaker, OnlyOnAVirtualConsole) {
  struct Case {
    unsigned major, minor;
    bool speaker;
  } cases[] = {{4, 1, true},  {4, 63, true}, {4, 0, false},   {4, 64, false},
               {5, 1, false}, {5, 0, false}, {136, 3, false}, {0, 0, false}};
  for (const Case& c : cases) {
    const std::uint64_t device = makedev(c.major, c.minor);
    EXPECT_EQ(engine::IsVirtualConsole(device), c.speaker) << c.major << "," << c.minor;
  }
}

TEST(ConsoleSpeaker, ControllingTerminalFromTheProcessStatus) {
  struct Case {
    const char* stat;
    std::uint64_t tty;
  } cases[] = {
      {"4242 (kaldorns) S 1 4242 4242 1025 4242 4194560 120", 1025},  // tty1
      {"7 (a) b) (c) R 1 7 7 34816 7 0", 34816},                      // pts/0, odd name
      {"99 (cron job) S 1 99 99 0 -1 4194624", 0},                    // none
      {"99 (x) S 1 99 99 12x 0", 0},
      {"no fields", 0},
      {"5 (x) S 1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::ControllingTerminalOf(c.stat), c.tty) << c.stat;
}

}  // namespace
