#include "io/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace io {

namespace {

constexpr int kDefaultWaitSeconds = 10;
constexpr int kMaxWaitSeconds = 3600;
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

int OpenNoIntr(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The holder's note in the directory of dirFd, as it is shown to a waiter.
std::string HolderLine(int dirFd, const std::string& name) {
  int fd;
  do {
    fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "another program";
  struct stat st {};
  char buffer[160];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  ::close(fd);
  if (n <= 0) return "another program";
  return HolderText(std::string_view(buffer, static_cast<std::size_t>(n)));
}

// Writes the holder's note; false where none can be written (a read-only
// directory, a link or something else than a file at the name).
bool WriteNote(int dirFd, const std::string& name, const std::string& program) {
  int fd;
  do {
    fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  bool noted = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0) {
    const std::string line = std::to_string(::getpid()) + " " + program + "\n";
    noted = ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
  }
  ::close(fd);
  return noted;
}

}  // namespace

std::string HolderText(std::string_view bytes) {
  std::string line(bytes.substr(0, 159));
  if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  // "PID PROGRAM" as written below; anything else is shown as it is, cut to
  // printable characters.
  std::string shown;
  for (char c : line)
    if (c >= ' ' && c <= '~') shown += c;
  if (const auto blank = shown.find(' '); blank != std::string::npos && blank > 0)
    return shown.substr(blank + 1) + " (process " + shown.substr(0, blank) + ")";
  return shown.empty() ? "another program" : shown;
}

std::string RunLock::LockFilePath(const std::string& dir) const {
  if (dir.empty()) return fileName_;
  return dir.back() == '/' ? dir + fileName_ : dir + "/" + fileName_;
}

int LockWaitMilliseconds() {
  const char* text = std::getenv("KALDORNS_LOCK_WAIT");
  if (!text || !*text) return kDefaultWaitSeconds * 1000;
  char* end = nullptr;
  errno = 0;
  const long seconds = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0 || seconds > kMaxWaitSeconds) return kDefaultWaitSeconds * 1000;
  return static_cast<int>(seconds) * 1000;
}

std::string LockWaitText(int waitMilliseconds) {
  const int seconds = waitMilliseconds / 1000;
  return "at most " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

RunLock::Outcome RunLock::Take(const std::string& dir, const std::string& program, int waitMilliseconds,
                               const std::function<void(const std::string&)>& onWait, std::string& holder) {
  holder.clear();
  const std::string where = dir.empty() ? std::string(".") : dir;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  const int fd = OpenNoIntr(where, O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return Outcome::kNoDirectory;
    holder = where + ": " + std::strerror(err);
    return Outcome::kFailed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    holder = where + ": " + std::strerror(errno);
    ::close(fd);
    return Outcome::kFailed;
  }
  for (const Held& h : held_) {
    if (h.device == static_cast<unsigned long long>(st.st_dev) &&
        h.inode == static_cast<unsigned long long>(st.st_ino)) {
      ::close(fd);  // the same directory: held already, and a second flock would wait on ourselves
      return Outcome::kTaken;
    }
  }
  bool waited = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd);
      holder = where + ": " + std::strerror(err);
      return Outcome::kFailed;
    }
    if (!waited) {
      waited = true;
      if (onWait) onWait(HolderLine(fd, fileName_));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      holder = HolderLine(fd, fileName_);
      ::close(fd);
      return Outcome::kBusy;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
  // Only a note for whoever waits; the lock does not depend on it.
  const bool noted = WriteNote(fd, fileName_, program);
  held_.push_back({fd, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), noted});
  return Outcome::kTaken;
}

void RunLock::Release() {
  // The note goes while the lock is still held, so no directory keeps a
  // trace of a run.
  for (const Held& h : held_) {
    if (h.noted) ::unlinkat(h.fd, fileName_.c_str(), 0);
    ::close(h.fd);
  }
  held_.clear();
}

}  // namespace io
