// The one lock of a run. A program that changes the game's files or the
// working directory's holds an exclusive flock(2) on its lock file in each
// directory it works in (the working directory, and the game directory named
// by PathToTW), from before it reads the first file to its end. Two working
// directories that name one game directory therefore exclude each other.
//
// The lock file holds one line, "PID PROGRAM", of the program that holds it
// (for the report of the one that waits); the lock itself is the flock, which
// the kernel releases when the holder ends in any way, so a stale file left
// by a killed program never blocks anyone. The holder removes the file as it
// lets go (a waiter that then finds the name gone or holding another file
// starts over), so a directory keeps no trace of a finished run. Where no
// lock file can be made (a read-only directory), the directory itself is
// locked.
//
// flock(2) locks belong to an open file description: a second descriptor of
// the same file in the same process would conflict with the first, so a lock
// file that is one already held (the working directory is the game
// directory, or a link to it) is recognised by device and inode and counts
// as taken.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace io {

// The exit code of a program that gave up waiting for another one working
// on the same files (EX_TEMPFAIL of sysexits.h: try again later).
inline constexpr int kLockBusyExit = 75;

// How long a program waits for the lock, in milliseconds: the environment
// variable KALDORNS_LOCK_WAIT in whole seconds (0 to 3600), else 10 seconds.
int LockWaitMilliseconds();
// The wait in words: "at most 1 second", "at most 10 seconds".
std::string LockWaitText(int waitMilliseconds);

class RunLock {
 public:
  enum class Outcome {
    kTaken,        // held now (or already held through the same file)
    kBusy,         // another process held it for the whole wait
    kNoDirectory,  // the directory does not exist: nothing there to protect
    kFailed,       // the lock file could be neither made nor opened
  };

  // fileName: the lock file's name in each directory (SystemFiles::lock).
  explicit RunLock(std::string fileName) : fileName_(std::move(fileName)) {}
  ~RunLock() { Release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Locks dir/fileName (dir "" = the working directory) for program,
  // trying every 50 ms for up to waitMilliseconds. onWait is called once,
  // with the holder's line, when the lock is busy at the first try. After
  // kBusy, holder names the process that kept it; after kFailed, holder is
  // the reason.
  Outcome Take(const std::string& dir, const std::string& program, int waitMilliseconds,
               const std::function<void(const std::string& holder)>& onWait, std::string& holder);

  // Releases every lock this object holds.
  void Release();
  bool Holds() const { return !held_.empty(); }
  // The lock file's path in dir ("" = the working directory; a trailing "/"
  // may or may not be there).
  std::string LockFilePath(const std::string& dir) const;

 private:
  struct Held {
    int fd;
    unsigned long long device;
    unsigned long long inode;
    std::string path;  // the lock file, removed on release ("" for a directory)
  };
  std::string fileName_;
  std::vector<Held> held_;
};

}  // namespace io
