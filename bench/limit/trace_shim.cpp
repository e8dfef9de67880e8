// A preloaded library for the benchmarks only: writes every file system call
// a program makes (opens, reads, writes, seeks, syncs, truncations, renames,
// removals, closes) to the file named by KALDORNS_TRACE, one line each, so
// that the limit program (limit_replay) can make the same calls on a copy
// of the same files with no computing in between. Lines:
//   O fd dirfd flags mode path     open or openat (fd -1: it failed)
//   R fd len | W fd len            read, write
//   P fd len off | Q fd len off    pread, pwrite
//   L fd off whence | T fd len     lseek, ftruncate
//   S fd | D fd | C fd | F fd      fsync, fdatasync, close, fstat
//   N old new | U path | M path    rename, unlink, mkdir
//   n dirfd old dirfd new          renameat
//   u dirfd flags path             unlinkat
// The line of a sync names its thread after the call ("S fd tid"), so the
// replay can issue at once the syncs the program issued at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
char g_buffer[1 << 20];
size_t g_used = 0;
int g_fd = -2;  // -2: not opened yet; -1: no trace

void FlushLocked() {
  static WriteFn realWrite = Next<WriteFn>("write");
  if (g_fd >= 0 && g_used > 0) {
    size_t at = 0;
    while (at < g_used) {
      const ssize_t n = realWrite(g_fd, g_buffer + at, g_used - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
  }
  g_used = 0;
}

void Line(const char* format, ...) {
  pthread_mutex_lock(&g_lock);
  if (g_fd == -2) {
    using OpenFn = int (*)(const char*, int, ...);
    const char* path = getenv("KALDORNS_TRACE");
    g_fd = path && *path ? Next<OpenFn>("open")(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (g_fd >= 0) {
    if (g_used + 1200 > sizeof g_buffer) FlushLocked();
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(g_buffer + g_used, 1200, format, args);
    va_end(args);
    if (n > 0) g_used += static_cast<size_t>(n) < 1200 ? static_cast<size_t>(n) : 1199;
  }
  pthread_mutex_unlock(&g_lock);
}

struct FlushAtExit {
  ~FlushAtExit() {
    pthread_mutex_lock(&g_lock);
    FlushLocked();
    pthread_mutex_unlock(&g_lock);
  }
} g_flushAtExit;

long Tid() { return syscall(SYS_gettid); }

int OpenAt(const char* name, int dirfd, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) mode = static_cast<mode_t>(va_arg(args, int));
  int fd;
  if (dirfd == -1000) {
    using OpenFn = int (*)(const char*, int, ...);
    static OpenFn real = Next<OpenFn>(name);
    fd = real(path, flags, mode);
    dirfd = AT_FDCWD;
  } else {
    using OpenAtFn = int (*)(int, const char*, int, ...);
    static OpenAtFn real = Next<OpenAtFn>(name);
    fd = real(dirfd, path, flags, mode);
  }
  Line("O %d %d %d %o %s\n", fd, dirfd, flags, static_cast<unsigned>(mode), path);
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt("open", -1000, path, flags, args);
  va_end(args);
  return fd;
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt("open64", -1000, path, flags, args);
  va_end(args);
  return fd;
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt("openat", dirfd, path, flags, args);
  va_end(args);
  return fd;
}
int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAt("openat64", dirfd, path, flags, args);
  va_end(args);
  return fd;
}

ssize_t read(int fd, void* buf, size_t len) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t n = real(fd, buf, len);
  Line("R %d %zu\n", fd, len);
  return n;
}
ssize_t write(int fd, const void* buf, size_t len) {
  static auto real = Next<WriteFn>("write");
  const ssize_t n = real(fd, buf, len);
  Line("W %d %zu\n", fd, len);
  return n;
}
ssize_t pread(int fd, void* buf, size_t len, off_t off) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  const ssize_t n = real(fd, buf, len, off);
  Line("P %d %zu %lld\n", fd, len, static_cast<long long>(off));
  return n;
}
ssize_t pread64(int fd, void* buf, size_t len, off_t off) { return pread(fd, buf, len, off); }
ssize_t pwrite(int fd, const void* buf, size_t len, off_t off) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t n = real(fd, buf, len, off);
  Line("Q %d %zu %lld\n", fd, len, static_cast<long long>(off));
  return n;
}
ssize_t pwrite64(int fd, const void* buf, size_t len, off_t off) { return pwrite(fd, buf, len, off); }
off_t lseek(int fd, off_t off, int whence) {
  static auto real = Next<off_t (*)(int, off_t, int)>("lseek");
  const off_t r = real(fd, off, whence);
  Line("L %d %lld %d\n", fd, static_cast<long long>(off), whence);
  return r;
}
off_t lseek64(int fd, off_t off, int whence) { return lseek(fd, off, whence); }
int ftruncate(int fd, off_t len) {
  static auto real = Next<int (*)(int, off_t)>("ftruncate");
  const int r = real(fd, len);
  Line("T %d %lld\n", fd, static_cast<long long>(len));
  return r;
}
int ftruncate64(int fd, off_t len) { return ftruncate(fd, len); }
int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  const int r = real(fd);
  Line("S %d %ld\n", fd, Tid());
  return r;
}
int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  const int r = real(fd);
  Line("D %d %ld\n", fd, Tid());
  return r;
}
int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  Line("C %d\n", fd);
  return real(fd);
}
int fstat(int fd, struct stat* st) {
  static auto real = Next<int (*)(int, struct stat*)>("fstat");
  Line("F %d\n", fd);
  return real(fd, st);
}
int fstat64(int fd, struct stat64* st) {
  static auto real = Next<int (*)(int, struct stat64*)>("fstat64");
  Line("F %d\n", fd);
  return real(fd, st);
}
int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  const int r = real(from, to);
  Line("N %s %s\n", from, to);
  return r;
}
int unlink(const char* path) {
  static auto real = Next<int (*)(const char*)>("unlink");
  const int r = real(path);
  Line("U %s\n", path);
  return r;
}
int mkdir(const char* path, mode_t mode) {
  static auto real = Next<int (*)(const char*, mode_t)>("mkdir");
  const int r = real(path, mode);
  Line("M %s\n", path);
  return r;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  const int r = real(fromDir, from, toDir, to);
  Line("n %d %s %d %s\n", fromDir, from, toDir, to);
  return r;
}
int unlinkat(int dirfd, const char* path, int flags) {
  static auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  const int r = real(dirfd, path, flags);
  Line("u %d %d %s\n", dirfd, flags, path);
  return r;
}

}  // extern "C"
