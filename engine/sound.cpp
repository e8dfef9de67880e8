/*
 * Drives the PC speaker through the Linux console and plays a rising and falling sweep on it.
 * OpenConsoleSpeaker starts from the process's own stat line: the terminal number found there must
 * be a virtual console before /dev/tty is opened and wrapped as a device. Speaker opens whatever
 * device its opener gives on first use and turns hertz into timer counts, and PlaySweep steps it
 * through the frequencies with pauses in between. Without a device PlaySweep returns before its
 * loops.
 */
#include "engine/sound.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#if defined(__linux__)
#include <linux/kd.h>
#endif

namespace engine {

bool IsVirtualConsole(std::uint64_t device) {
  // tty1..tty63: major 4, minors 1..63 (64 and up are serial lines, 0 the
  // "current console" alias). /dev/console (5, 1) is not one.
  const auto dev = static_cast<dev_t>(device);
  return device != 0 && major(dev) == 4 && minor(dev) >= 1 && minor(dev) <= 63;
}

std::uint64_t ControllingTerminalOf(std::string_view stat) {
  // "pid (comm) state ppid pgrp session tty_nr ...": the name may hold
  // blanks and parentheses, so the fields are counted after the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return 0;
  std::string_view rest = stat.substr(close + 1);
  // Counted from 0 the fields are state, ppid, pgrp, session and tty_nr, so the fifth word is
  // read: "7 (a) b) S 1 7 7 1025" gives 1025, which is major 4, minor 1, or tty1.
  for (int field = 0; field < 5; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0;
    const std::size_t end = rest.find(' ', start);
    const std::string_view word = rest.substr(start, end == std::string_view::npos ? rest.size() - start : end - start);
    if (field == 4) {
      long long n = 0;
      for (char ch : word) {
        // The limit is tested before the multiplication, so n stays far below overflow; a minus
        // sign also ends here and gives 0.
        if (ch < '0' || ch > '9' || n > (1LL << 40)) return 0;
        n = n * 10 + (ch - '0');
      }
      return word.empty() ? 0 : static_cast<std::uint64_t>(n);
    }
    if (end == std::string_view::npos) return 0;
    rest = rest.substr(end);
  }
  return 0;
}

namespace {

#if defined(KIOCSOUND)
class ConsoleSpeaker : public SpeakerDevice {
 public:
  explicit ConsoleSpeaker(int fd) : fd_(fd) {}
  ~ConsoleSpeaker() override {
    ::ioctl(fd_, KIOCSOUND, 0);
    ::close(fd_);
  }
  void Sound(std::uint32_t count) override { ::ioctl(fd_, KIOCSOUND, static_cast<unsigned long>(count)); }

 private:
  int fd_;
};

// The controlling terminal's device number from /proc (0: none).
std::uint64_t ControllingTerminal() {
  std::ifstream in("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ControllingTerminalOf(stat);
}
#endif

}  // namespace

std::unique_ptr<SpeakerDevice> OpenConsoleSpeaker() {
#if defined(KIOCSOUND)
  // Only the terminal the sysop sits at, when it is a virtual console: never
  // /dev/console, which a cron job run as root could reach as well.
  if (!IsVirtualConsole(ControllingTerminal())) return nullptr;
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Silencing the speaker serves as the probe: a descriptor that refuses the request is closed
  // here, since no ConsoleSpeaker owns it yet.
  if (::ioctl(fd, KIOCSOUND, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<ConsoleSpeaker>(fd);
#else
  return nullptr;
#endif
}

Speaker::Speaker(Opener open, Wait wait) : open_(std::move(open)), wait_(std::move(wait)) {}

Speaker::~Speaker() {
  if (device_ && on_) device_->Sound(0);
}

void Speaker::Attach(Opener open, Wait wait) {
  if (device_ && on_) device_->Sound(0);
  device_.reset();
  open_ = std::move(open);
  wait_ = std::move(wait);
  opened_ = false;
  on_ = false;
}

bool Speaker::Available() {
  if (!opened_) {
    // Set before the opener runs, so a failed open is not tried again on every tone.
    opened_ = true;
    if (open_) device_ = open_();
  }
  return device_ != nullptr;
}

void Speaker::SetTone(int hz) {
  if (hz <= 18 || !Available()) return;
  // 19 Hz gives 1193181 / 19 = 62799, which fits 16 bits; 18 Hz would give 66287.
  device_->Sound(kTimerHz / static_cast<std::uint32_t>(hz));
  on_ = true;
}

void Speaker::Silence() {
  if (!Available()) return;
  device_->Sound(0);
  on_ = false;
}

void Speaker::Pause(std::chrono::microseconds d) {
  if (wait_)
    wait_(d);
  else
    std::this_thread::sleep_for(d);
}

void PlaySweep(Speaker& speaker, int pitch, int repetitions) {
  if (!speaker.Available()) return;
  const int factor = pitch == 0 ? 1 : 2;
  // With pitch 0, x = 37 becomes 18 Hz, which SetTone ignores, so the lowest 37 steps each way
  // change nothing but still count towards the pauses.
  const auto tone = [&](int x) { speaker.SetTone(static_cast<std::uint16_t>(x * factor) / 2); };
  int changes = 0;
  const auto pace = [&] {
    if (++changes % kTonesPerPause == 0) speaker.Pause(kSweepPause);
  };
  for (int n = 0; n < (repetitions < 1 ? 1 : repetitions); ++n) {
    for (int x = 1; x <= 7000; ++x) {
      tone(x);
      pace();
    }
    for (int x = 7000; x >= 1; --x) {
      tone(x);
      pace();
    }
    speaker.Silence();
  }
}

}  // namespace engine
