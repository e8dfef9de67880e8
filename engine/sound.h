// The engine's one sound effect: a sweep of the console speaker up and down
// when a commander is hit or strikes in an encounter.
//
// What the PC speaker was is a SpeakerDevice here: on Linux the console's
// KIOCSOUND (a timer count, 0 for silence) on the controlling terminal, and
// only when that is a virtual console (tty1..tty63). Anywhere else (a
// pseudo-terminal, cron, ssh, a BBS door, a serial line, /dev/console, no
// permission) there is no device, and a sweep returns at once without doing
// anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace engine {

// The clock rate of the PC timer that drives the speaker.
inline constexpr std::uint32_t kTimerHz = 1193181;

class SpeakerDevice {
 public:
  virtual ~SpeakerDevice() = default;
  // Sounds the tone of timer count `count` (kTimerHz / frequency); 0 silences.
  virtual void Sound(std::uint32_t count) = 0;
};

// The console speaker, or nullptr when this process cannot use one.
std::unique_ptr<SpeakerDevice> OpenConsoleSpeaker();
// Whether a device number (as the kernel encodes it) is a virtual console.
bool IsVirtualConsole(std::uint64_t device);
// The controlling terminal's device number from a /proc/<pid>/stat line;
// 0 for none or a line that cannot be read.
std::uint64_t ControllingTerminalOf(std::string_view stat);

// The tone arithmetic over a device, opened on first use. A device that
// cannot be opened makes the speaker silent for the rest of the run.
class Speaker {
 public:
  using Opener = std::function<std::unique_ptr<SpeakerDevice>()>;
  using Wait = std::function<void(std::chrono::microseconds)>;

  // No opener: always silent. The wait paces a sweep (a modern machine
  // makes 14,000 tone changes in far less time than the sweep should last);
  // none given: the thread sleeps.
  explicit Speaker(Opener open = {}, Wait wait = {});
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Replaces the opener and the wait (the current device, if open, is
  // silenced and closed; the new one is opened on next use).
  void Attach(Opener open, Wait wait = {});

  // Whether a device is there (opens it on the first call).
  bool Available();
  // Frequencies of 18 Hz or less leave the tone unchanged (the timer count
  // would not fit its 16 bits).
  void SetTone(int hz);
  void Silence();
  void Pause(std::chrono::microseconds d);

 private:
  Opener open_;
  Wait wait_;
  std::unique_ptr<SpeakerDevice> device_;
  bool opened_ = false;
  bool on_ = false;
};

// Tone changes between two pauses of a sweep, and the pause: 140 pauses of
// 2 ms make one sweep last about 0.3 seconds.
inline constexpr int kTonesPerPause = 100;
inline constexpr std::chrono::microseconds kSweepPause{2000};

// The sweep, `repetitions` times (at least once): every frequency x of
// 1..7000 and back down to 1, played as (x * (pitch + 1)) div 2 in 16 bits,
// then silence. Pitch 0 plays half the frequencies, pitch 1 (and any other
// value but 0) the frequencies as they are.
void PlaySweep(Speaker& speaker, int pitch, int repetitions);

}  // namespace engine
