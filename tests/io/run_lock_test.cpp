// The run lock on the real file system. flock(2) locks belong to an open
// file description, so two RunLock objects of this one process exclude each
// other exactly as two programs do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "empire/own_files.h"
#include "io/run_lock.h"

namespace io {
namespace {

namespace fs = std::filesystem;
using Outcome = RunLock::Outcome;

class LockDir {
 public:
  LockDir() {
    char pattern[] = "/tmp/kal_lock_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~LockDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Outcome Take(RunLock& lock, const std::string& dir, int waitMs = 0, std::string* holder = nullptr) {
  std::string who;
  const Outcome o = lock.Take(dir, "tester", waitMs, nullptr, who);
  if (holder) *holder = who;
  return o;
}

TEST(RunLock, ASecondHolderWaitsAndIsToldWhoHoldsIt) {
  LockDir d;
  RunLock first(empire::kLockFileName), second(empire::kLockFileName);
  ASSERT_EQ(Take(first, d.path()), Outcome::kTaken);
  std::string waitedFor;
  std::string holder;
  const auto start = std::chrono::steady_clock::now();
  const Outcome o = second.Take(
      d.path(), "other", 300, [&](const std::string& who) { waitedFor = who; }, holder);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(o, Outcome::kBusy);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  const std::string expected = "tester (process " + std::to_string(::getpid()) + ")";
  EXPECT_EQ(waitedFor, expected);
  EXPECT_EQ(holder, expected);
  EXPECT_FALSE(second.Holds());
}

TEST(RunLock, ReleaseLetsTheNextOneInAndLeavesNoFile) {
  LockDir d;
  RunLock first(empire::kLockFileName), second(empire::kLockFileName);
  ASSERT_EQ(Take(first, d.path()), Outcome::kTaken);
  EXPECT_TRUE(fs::exists(d / empire::kLockFileName));
  first.Release();
  EXPECT_FALSE(fs::exists(d / empire::kLockFileName));
  EXPECT_EQ(Take(second, d.path()), Outcome::kTaken);
}

// A waiter gets the lock as soon as its holder lets go (and removes its
// note), before any newcomer.
TEST(RunLock, AWaiterTakesTheLockItsHolderLetGo) {
  LockDir d;
  RunLock first(empire::kLockFileName);
  ASSERT_EQ(Take(first, d.path()), Outcome::kTaken);
  RunLock waiter(empire::kLockFileName);
  std::string holder;
  Outcome waited = Outcome::kFailed;
  bool released = false;
  waited = waiter.Take(
      d.path(), "waiter", 2000,
      [&](const std::string&) {
        // Called on the first busy try, with the waiter's descriptor open on
        // the old file: let go, and let a newcomer take the name first.
        first.Release();
        released = true;
      },
      holder);
  ASSERT_TRUE(released);
  EXPECT_EQ(waited, Outcome::kTaken);
  RunLock newcomer(empire::kLockFileName);
  EXPECT_EQ(Take(newcomer, d.path()), Outcome::kBusy) << "the waiter holds the file the name points at";
}

// The working directory being the game directory (or a link to it) names
// one file twice; a second flock on it would wait on ourselves.
TEST(RunLock, TheSameFileTwiceInOneLockIsHeldOnce) {
  LockDir d;
  fs::create_directory(d / "game");
  fs::create_directory_symlink(d / "game", d / "alias");
  RunLock lock(empire::kLockFileName);
  for (const std::string& dir : {d / "game", d / "game/", d / "alias", d / "game/../game"})
    EXPECT_EQ(Take(lock, dir), Outcome::kTaken) << dir;
  RunLock other(empire::kLockFileName);
  EXPECT_EQ(Take(other, d / "alias"), Outcome::kBusy);
}

TEST(RunLock, TwoDirectoriesAreTwoLocks) {
  LockDir d;
  fs::create_directory(d / "work");
  fs::create_directory(d / "game");
  RunLock a(empire::kLockFileName), b(empire::kLockFileName);
  ASSERT_EQ(Take(a, d / "work"), Outcome::kTaken);
  EXPECT_EQ(Take(b, d / "game"), Outcome::kTaken);
  RunLock c(empire::kLockFileName);
  EXPECT_EQ(Take(c, d / "game"), Outcome::kBusy);
}

// The lock is the directory's; its note is never written through a link.
TEST(RunLock, ALinkPlantedAtTheNoteIsNotFollowed) {
  LockDir d;
  { std::ofstream(d / "precious") << "keep me"; }
  fs::create_symlink(d / "precious", d / empire::kLockFileName);
  RunLock lock(empire::kLockFileName), other(empire::kLockFileName);
  EXPECT_EQ(Take(lock, d.path()), Outcome::kTaken);
  EXPECT_EQ(Take(other, d.path()), Outcome::kBusy);
  lock.Release();
  std::ifstream in(d / "precious");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep me");
  EXPECT_TRUE(fs::is_symlink(d / empire::kLockFileName)) << "the link is not ours to remove";
}

TEST(RunLock, AMissingDirectoryHasNothingToLock) {
  LockDir d;
  RunLock lock(empire::kLockFileName);
  EXPECT_EQ(Take(lock, d / "nowhere"), Outcome::kNoDirectory);
  EXPECT_FALSE(lock.Holds());
}

// Where no lock file can be made, the directory itself is locked.
TEST(RunLock, AReadOnlyDirectoryIsLockedItself) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any directory";
  LockDir d;
  fs::create_directory(d / "ro");
  fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  RunLock a(empire::kLockFileName), b(empire::kLockFileName);
  EXPECT_EQ(Take(a, d / "ro"), Outcome::kTaken);
  EXPECT_EQ(Take(b, d / "ro"), Outcome::kBusy);
  a.Release();
  b.Release();
  fs::permissions(d / "ro", fs::perms::owner_all);
}

// A user who may not make the note in a directory (cron's root made it, the
// BBS user runs kaldcfg) and one who may meet on the same lock: whoever
// comes second waits, both ways round. Needs root to be two users.
TEST(RunLock, TwoUsersOfDifferentPermissionsMeetOnOneLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second, unprivileged user";
  LockDir d;
  fs::create_directory(d / "board");
  fs::permissions(d.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(d / "board", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const bool rootFirst : {false, true}) {
    SCOPED_TRACE(rootFirst ? "root holds, the user waits" : "the user holds, root waits");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    RunLock root(empire::kLockFileName);
    if (rootFirst) ASSERT_EQ(Take(root, d / "board"), Outcome::kTaken);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // nobody: may read the directory, may not write it.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
      RunLock mine(empire::kLockFileName);
      std::string why;
      const Outcome o = mine.Take(d / "board", "kaldcfg", 0, nullptr, why);
      char c = static_cast<char>(o);
      if (::write(ready[1], &c, 1) != 1) ::_exit(91);
      if (::read(done[0], &c, 1) != 1) ::_exit(92);
      ::_exit(static_cast<int>(o));
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    if (rootFirst) {
      EXPECT_EQ(static_cast<Outcome>(got), Outcome::kBusy) << "the user did not wait for root";
    } else {
      EXPECT_EQ(static_cast<Outcome>(got), Outcome::kTaken);
      EXPECT_EQ(Take(root, d / "board"), Outcome::kBusy) << "root did not wait for the user";
    }
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_LT(WEXITSTATUS(status), 90);
    root.Release();
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  }
}

TEST(RunLock, TheWaitComesFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    int ms;
  };
  const Case cases[] = {{nullptr, 10000},  {"", 10000},     {"0", 0},      {"3", 3000},
                        {"3600", 3600000}, {"3601", 10000}, {"-1", 10000}, {"2s", 10000}};
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("KALDORNS_LOCK_WAIT", c.value, 1);
    else
      ::unsetenv("KALDORNS_LOCK_WAIT");
    EXPECT_EQ(LockWaitMilliseconds(), c.ms) << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("KALDORNS_LOCK_WAIT");
}

}  // namespace
}  // namespace io
