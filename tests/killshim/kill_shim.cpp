// A preloaded library for the kill sweep (tests only): counts the calls that
// change a file (write and pwrite except to standard output and error,
// ftruncate, rename, unlink, fsync, fdatasync, and open with O_CREAT or
// O_TRUNC) and stops the process with SIGKILL just before call number
// KALDORNS_KILL_AT. With KALDORNS_KILL_TRACE set to a file, every counted
// call is appended to it as "N CALL PATH-OR-FD", so a sweep knows how many
// calls a run makes and which of them belong to its commit.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace {

// Atomic: the commit syncs its files on several threads at once.
std::atomic<unsigned long> g_count{0};

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Trace(unsigned long n, const char* call, const char* what) {
  const char* path = getenv("KALDORNS_KILL_TRACE");
  if (!path || !*path) return;
  using OpenFn = int (*)(const char*, int, ...);
  using WriteFn = ssize_t (*)(int, const void*, size_t);
  static OpenFn realOpen = Next<OpenFn>("open");
  static WriteFn realWrite = Next<WriteFn>("write");
  const int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[600];
  const int len = snprintf(line, sizeof line, "%lu %s %s\n", n, call, what);
  if (len > 0) realWrite(fd, line, static_cast<size_t>(len) < sizeof line ? static_cast<size_t>(len) : sizeof line - 1);
  close(fd);
}

void Count(const char* call, const char* what) {
  const unsigned long n = ++g_count;
  const char* at = getenv("KALDORNS_KILL_AT");
  if (at && *at && strtoul(at, nullptr, 10) == n) raise(SIGKILL);
  Trace(n, call, what);
}

void CountFd(const char* call, int fd) {
  if (fd == 1 || fd == 2) return;
  char path[64];
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[512] = "?";
  // Only for the trace: the name of the file the descriptor writes.
  if (getenv("KALDORNS_KILL_TRACE")) {
    const ssize_t n = readlink(link, target, sizeof target - 1);
    target[n > 0 ? n : 0] = '\0';
  }
  snprintf(path, sizeof path, "%d", fd);
  Count(call, target[0] ? target : path);
}

bool Changes(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; }

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t len) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  CountFd("write", fd);
  return real(fd, buffer, len);
}

ssize_t pwrite(int fd, const void* buffer, size_t len, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  CountFd("pwrite", fd);
  return real(fd, buffer, len, offset);
}

int ftruncate(int fd, off_t size) {
  static auto real = Next<int (*)(int, off_t)>("ftruncate");
  CountFd("ftruncate", fd);
  return real(fd, size);
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  CountFd("fsync", fd);
  return real(fd);
}

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  CountFd("fdatasync", fd);
  return real(fd);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  Count("rename", to);
  return real(from, to);
}

int unlink(const char* path) {
  static auto real = Next<int (*)(const char*)>("unlink");
  Count("unlink", path);
  return real(path);
}

int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (Changes(flags)) Count("open", path);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (Changes(flags)) Count("open", path);
  return real(path, flags, mode);
}

}  // extern "C"
