#include "engine/sound.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>

#if defined(__linux__)
#include <linux/kd.h>
#endif

namespace engine {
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

// A terminal that takes KIOCSOUND: a virtual console we may drive.
int OpenSpeakerTerminal(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::ioctl(fd, KIOCSOUND, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
#endif

}  // namespace

std::unique_ptr<SpeakerDevice> OpenConsoleSpeaker() {
#if defined(KIOCSOUND)
  for (const char* path : {"/dev/tty", "/dev/console"}) {
    const int fd = OpenSpeakerTerminal(path);
    if (fd >= 0) return std::make_unique<ConsoleSpeaker>(fd);
  }
#endif
  return nullptr;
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
    opened_ = true;
    if (open_) device_ = open_();
  }
  return device_ != nullptr;
}

void Speaker::SetTone(int hz) {
  if (hz <= 18 || !Available()) return;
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
  const auto tone = [&](int x) {
    speaker.SetTone(static_cast<std::uint16_t>(x * factor) / 2);
  };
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
