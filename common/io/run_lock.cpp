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

std::string HolderLine(int fd) {
  char buffer[160];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return "another program";
  std::string line(buffer, static_cast<std::size_t>(n));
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

// Opens the lock file of dir, or dir itself when no lock file can be made
// there (a read-only directory); -1 with errno set otherwise.
int OpenLockFile(const std::string& path, const std::string& dir, bool& writable) {
  writable = true;
  int fd = OpenNoIntr(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0664);
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != EISDIR)) return fd;
  writable = false;
  fd = OpenNoIntr(path, O_RDONLY | O_NOFOLLOW);
  if (fd >= 0 || errno != ENOENT) return fd;
  // No lock file and none can be made: the directory itself serves.
  return OpenNoIntr(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
}

}  // namespace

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
  const std::string path = LockFilePath(dir);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  bool waited = false;
  for (;;) {
    bool writable = false;
    const int fd = OpenLockFile(path, dir, writable);
    if (fd < 0) {
      const int err = errno;
      if (err == ENOENT || err == ENOTDIR) return Outcome::kNoDirectory;
      holder = path + ": " + (err == ELOOP ? "is a symbolic link" : std::strerror(err));
      return Outcome::kFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
      ::close(fd);
      holder = path + ": not a regular file";
      return Outcome::kFailed;
    }
    const bool isFile = S_ISREG(st.st_mode);
    for (const Held& h : held_) {
      if (h.device == static_cast<unsigned long long>(st.st_dev) &&
          h.inode == static_cast<unsigned long long>(st.st_ino)) {
        ::close(fd);  // the same file: held already, and a second flock would wait on ourselves
        return Outcome::kTaken;
      }
    }

    bool locked = false;
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
        break;
      }
      const int err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK) {
        ::close(fd);
        holder = path + ": " + std::strerror(err);
        return Outcome::kFailed;
      }
      if (!waited) {
        waited = true;
        if (onWait) onWait(HolderLine(fd));
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        holder = HolderLine(fd);
        ::close(fd);
        return Outcome::kBusy;
      }
      std::this_thread::sleep_for(kRetryInterval);
    }
    // The holder before us removes the file as it lets go; a lock on a file
    // that no longer has this name protects nothing, so start over on the
    // name's present file.
    struct stat now {};
    if (isFile && (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
      ::close(fd);
      if (std::chrono::steady_clock::now() >= deadline) {
        holder = "another program";
        return Outcome::kBusy;
      }
      continue;
    }
    if (locked && writable && isFile && ::ftruncate(fd, 0) == 0) {
      // Only a note for whoever waits; the lock does not depend on it.
      const std::string line = std::to_string(::getpid()) + " " + program + "\n";
      [[maybe_unused]] const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
    }
    held_.push_back({fd, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                     isFile ? path : std::string()});
    return Outcome::kTaken;
  }
}

void RunLock::Release() {
  // The file goes while it is still locked, so no directory keeps a trace
  // of a run; whoever waits on it notices and locks the name anew.
  for (const Held& h : held_) {
    if (!h.path.empty()) ::unlink(h.path.c_str());
    ::close(h.fd);
  }
  held_.clear();
}

}  // namespace io
