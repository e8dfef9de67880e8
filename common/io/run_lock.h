// The one lock of a run. A program that changes the game's files or the
// working directory's holds an exclusive flock(2) on each directory it works
// in (the working directory, and the game directory named by PathToTW), from
// before it reads the first file, a journal's recovery included, to its end.
// Two working directories that name one game directory therefore exclude
// each other.
//
// The lock is taken on the directory's own descriptor, which every user who
// can read the directory can open, whatever else its permissions allow: so
// a user who may not create a file there and one who may meet on the same
// lock. The lock file (SystemFiles::lock) only names the holder, one line "PID PROGRAM" for the
// report of the one that waits, written where it can be (never through a
// link) and removed as the holder lets go. The kernel releases the lock when
// the holder ends in any way, so nothing stale ever blocks anyone.
//
// flock(2) locks belong to an open file description: a second descriptor of
// the same directory in the same process would conflict with the first, so
// a directory already held (the working directory is the game directory, or
// a link to it) is recognised by device and inode and counts as taken.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace io {

// How a holder's note is shown to the one that waits: "kaldorns (process
// 123)" for "123 kaldorns", else its printable characters of the first line
// (at most 159 bytes are read), or "another program".
std::string HolderText(std::string_view bytes);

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
    kFailed,       // the directory could not be opened or locked
  };

  // fileName: the lock file's name in each directory (SystemFiles::lock).
  explicit RunLock(std::string fileName) : fileName_(std::move(fileName)) {}
  ~RunLock() { Release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Locks dir (dir "" = the working directory) for program,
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
    bool noted;  // the note written, removed on release
  };
  std::string fileName_;
  std::vector<Held> held_;
};

}  // namespace io
