// One night at a time, and one night per game day and date, with the real
// programs: two programs started together on one game are run one after the
// other or refused, never interleaved; a second kaldorns on the same game
// day and date changes nothing but the log unless --again is given, and a
// night is played when the game's day or the computer's date has moved on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "empire/own_files.h"
#include "gamedb/records.h"
#include "io/run_lock.h"
#include "support/e2e.h"

// POSIX leaves this declaration to the program. RunTogether reads it to pass this process's own
// environment on to the children.
extern char** environ;

namespace {

// The tail of the message, so that a search for it does not depend on what the line names before
// it.
constexpr const char* kPlayedAlready = " has been played already; nothing was changed";

// Runs several programs at once (each in its own directory), all started
// before any is waited for.
std::vector<e2e::Result> RunTogether(const std::vector<std::pair<std::string, std::vector<std::string>>>& runs,
                                     const std::map<std::string, std::string>& env) {
  // Holds the children's output outside the directories they run in, so that it cannot show up
  // when a test compares those. It has to live until the results have been read back.
  e2e::TempDir out;
  std::vector<std::string> envText;
  // An inherited entry that env sets too is left out, or its name would stand twice in the child's
  // environment. With KALDORNS_SEED=3 inherited and 21 in env, the child gets the 21 alone.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "NO_COLOR" && !env.count(name)) envText.push_back(entry);
  }
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers lead into the strings of envText, so envText must not grow or change once they
  // are taken. The null pointer at the end closes the list.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<pid_t> pids;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& [dir, args] = runs[i];
    // args holds the program first and its arguments after it. An empty list throws here, before
    // begin() + 1 could step past its end.
    std::vector<std::string> argText{e2e::BinPath(args.at(0))};
    argText.insert(argText.end(), args.begin() + 1, args.end());
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that asks a question gets end of file at once instead of waiting at a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: no child can stall on a full pipe while the parent waits for
    // another one. The index keeps two runs of the same program apart.
    const std::string o = out / ("out" + std::to_string(i)), e = out / ("err" + std::to_string(i));
    posix_spawn_file_actions_addopen(&actions, 1, o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The change of directory happens in the child, so the test's own working directory stays as
    // it is for the next start.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    // The ASSERT macros need a function returning void, so a failed start is recorded here and the
    // loop goes on.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    pids.push_back(pid);
  }
  std::vector<e2e::Result> results(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    int status = 0;
    // A wait cut short by a signal returns a negative value and is simply repeated.
    while (::waitpid(pids[i], &status, 0) < 0) {
    }
    // A child ended by a signal gets the shell's number for it: SIGKILL, signal 9, becomes 137.
    results[i].code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    results[i].out = e2e::ReadFile(out / ("out" + std::to_string(i)));
    results[i].err = e2e::ReadFile(out / ("err" + std::to_string(i)));
  }
  return results;
}

// The length is tested before the character is read, so offsets beyond the end of the text give
// false.
bool Digits(const std::string& s, std::size_t at, std::initializer_list<std::size_t> offsets) {
  for (std::size_t o : offsets)
    if (at + o >= s.size() || s[at + o] < '0' || s[at + o] > '9') return false;
  return true;
}

// The clock's texts in messages and journal entries ("09:41:07 PM",
// "12/22/26") masked: runs a few seconds apart write the same records
// otherwise.
std::string WithoutClock(std::string s) {
  // Eight characters are the shorter of the two patterns, the date; the time needs eleven and
  // tests for them itself. Characters are replaced one for one, so the length of a file and the
  // place of its records stay the same.
  for (std::size_t i = 0; i + 8 <= s.size(); ++i) {
    if (i + 11 <= s.size() && s[i + 2] == ':' && s[i + 5] == ':' && s[i + 8] == ' ' && s[i + 10] == 'M' &&
        Digits(s, i, {0, 1, 3, 4, 6, 7})) {
      // "09:41:07 PM" becomes "##:##:## #M". Offset 9 masks the A or P as well, since two runs may
      // lie on either side of noon or midnight.
      for (std::size_t o : {0, 1, 3, 4, 6, 7, 9}) s[i + o] = '#';
    } else if (s[i + 2] == '/' && s[i + 5] == '/' && Digits(s, i, {0, 1, 3, 4, 6, 7})) {
      for (std::size_t o : {0, 1, 3, 4, 6, 7}) s[i + o] = '#';
    }
  }
  return s;
}

// The contents are masked in place, through the reference into the map. Files of the working
// directory are not part of the result.
std::map<std::string, std::string> GameFiles(const std::string& dir) {
  auto files = e2e::Snapshot(dir + "/tw");
  for (auto& [name, content] : files) content = WithoutClock(content);
  return files;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class NightE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 400, 9, {"--users", "60", "--ships", "120", "--planets", "150"});
    e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "400"}});
    const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "4"}});
    ASSERT_EQ(install.code, 0) << install.out << install.err;
  }
  e2e::Result Kaldorns(const std::string& where, std::vector<std::string> args = {},
                       const std::string& clock = "2027-01-03 04:30:00.00") {
    return e2e::Run(where, "kaldorns", args, "", {{"KALDORNS_SEED", "21"}, {"KALDORNS_CLOCK", clock}});
  }
  int Today() const {
    return e2e::Records<gamedb::GameConfig>(dir / "tw/TWCFIG.DAT").at(0).Get(gamedb::GameConfig::currentDay);
  }
  e2e::TempDir dir;
};

TEST_F(NightE2E, ASecondRunOnTheSameGameDayChangesNothingUnlessAskedAgain) {
  const e2e::Result first = Kaldorns(dir.path());
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("\xC2\xBB Finished... "), std::string::npos);
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAY"), std::to_string(Today()) + "\r\n2027-01-03\r\n");

  const auto game = e2e::Snapshot(dir / "tw");
  auto work = e2e::Snapshot(dir.path());
  const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");
  const e2e::Result second = Kaldorns(dir.path(), {}, "2027-01-03 23:59:00.00");
  EXPECT_EQ(second.code, 0) << second.out << second.err;
  EXPECT_EQ(Count(second.out, kPlayedAlready), 1u) << second.out;
  EXPECT_EQ(second.out.find("Checking Day"), std::string::npos) << second.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);
  // The log tells of the refusal as of any run: its header, the line, its
  // trailer; nothing else is written.
  const std::string logged = e2e::ReadFile(dir / "KALDORNS.LOG").substr(log.size());
  EXPECT_EQ(Count(logged, kPlayedAlready), 1u) << logged;
  EXPECT_NE(logged.find("--again"), std::string::npos) << logged;
  EXPECT_EQ(Count(logged, "\r\n"), 5u) << "header (3 lines), the line, the trailer:\n" << logged;
  auto workNow = e2e::Snapshot(dir.path());
  workNow.erase("KALDORNS.LOG");
  work.erase("KALDORNS.LOG");
  EXPECT_EQ(workNow, work);

  const e2e::Result again = Kaldorns(dir.path(), {"--again"});
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("\xC2\xBB Finished... "), std::string::npos) << again.out;
  EXPECT_NE(e2e::Snapshot(dir / "tw"), game) << "a second night was played";

  // The next game day is played without being asked.
  const int day = e2e::Records<gamedb::GameConfig>(dir / "tw/TWCFIG.DAT").at(0).Get(gamedb::GameConfig::currentDay);
  const e2e::Result set =
      e2e::Run(dir.path(), "twverse", {"set", dir / "tw", "TWCFIG.DAT", "0", "currentDay=" + std::to_string(day + 1)});
  ASSERT_EQ(set.code, 0) << set.err;
  const e2e::Result next = Kaldorns(dir.path());
  EXPECT_EQ(next.code, 0);
  EXPECT_EQ(Count(next.out, kPlayedAlready), 0u) << next.out;
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAY"), std::to_string(day + 1) + "\r\n2027-01-03\r\n");
}

// A game that does not move its day on a quiet day (or whose maintenance
// runs after the night) still gets a night a day: the computer's date moved
// on. A file of one line, as an older version wrote it, counts as played on
// its game day whatever the date, so the day of the upgrade is not played
// twice.
TEST_F(NightE2E, ANewDateOnTheSameGameDayIsPlayedAndTheSameDateIsNot) {
  ASSERT_EQ(Kaldorns(dir.path()).code, 0);
  const int day = Today();
  const std::size_t nights = Count(e2e::ReadFile(dir / "KALDHIST.CSV"), "\r\n");

  const e2e::Result nextDate = Kaldorns(dir.path(), {}, "2027-01-04 04:30:00.00");
  EXPECT_EQ(nextDate.code, 0) << nextDate.out << nextDate.err;
  EXPECT_EQ(Count(nextDate.out, kPlayedAlready), 0u) << nextDate.out;
  EXPECT_NE(nextDate.out.find("Finished... "), std::string::npos) << nextDate.out;
  EXPECT_EQ(Today(), day) << "the game's day is the game's";
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAY"), std::to_string(day) + "\r\n2027-01-04\r\n");
  // Two nights on one game day: two history rows, two undo files.
  EXPECT_EQ(Count(e2e::ReadFile(dir / "KALDHIST.CSV"), "\r\n"), nights + 1);
  const e2e::Result list = Kaldorns(dir.path(), {"--list-undo"});
  EXPECT_EQ(Count(list.out, "kaldorns  day " + std::to_string(day)), 2u) << list.out;

  const auto game = e2e::Snapshot(dir / "tw");
  const e2e::Result sameDate = Kaldorns(dir.path(), {}, "2027-01-04 23:00:00.00");
  EXPECT_EQ(sameDate.code, 0);
  EXPECT_EQ(Count(sameDate.out, kPlayedAlready), 1u) << sameDate.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);

  // The file of an older version: its game day is played, on any date.
  e2e::WriteFile(dir / "KALDORNS.DAY", std::to_string(day) + "\r\n");
  const e2e::Result upgraded = Kaldorns(dir.path(), {}, "2027-01-09 04:30:00.00");
  EXPECT_EQ(upgraded.code, 0);
  EXPECT_EQ(Count(upgraded.out, kPlayedAlready), 1u) << upgraded.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAY"), std::to_string(day) + "\r\n") << "left as it was";
}

// 64 is the usual exit code for a usage error (EX_USAGE). The missing KALDORNS.DAY shows that no
// night was recorded.
TEST_F(NightE2E, ABadOptionIsAUsageErrorThatChangesNothing) {
  const auto game = e2e::Snapshot(dir / "tw");
  const e2e::Result r = Kaldorns(dir.path(), {"--agian"});
  EXPECT_EQ(r.code, 64);
  EXPECT_NE(r.err.find("--agian"), std::string::npos) << r.err;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.DAY"));
}

TEST_F(NightE2E, TwoEnginesAtOnceMakeOneNight) {
  e2e::TempDir ref;
  e2e::CopyDir(dir.path(), ref.path());
  e2e::CopyDir(dir / "tw", ref / "tw");
  ASSERT_EQ(Kaldorns(ref.path()).code, 0);

  const auto results = RunTogether({{dir.path(), {"kaldorns"}}, {dir.path(), {"kaldorns"}}}, {{"KALDORNS_SEED", "21"}});
  std::size_t played = 0, skipped = 0;
  for (const auto& r : results) {
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    played += Count(r.out, "\xC2\xBB Finished... ");
    skipped += Count(r.out, kPlayedAlready);
  }
  EXPECT_EQ(played, 1u);
  EXPECT_EQ(skipped, 1u);
  EXPECT_EQ(GameFiles(dir.path()), GameFiles(ref.path()));
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.UI"), e2e::ReadFile(ref / "KALDORNS.UI"));
  EXPECT_FALSE(e2e::FileExists(dir / empire::kLockFileName));
  EXPECT_FALSE(e2e::FileExists(dir / ("tw/" + std::string(empire::kLockFileName))));
}

// Two working directories on one game: each plays its night, one after the
// other, as two nights in a row in one directory would.
TEST_F(NightE2E, TwoWorkingDirectoriesOnOneGameTakeTurns) {
  // The settings of other point at the game in dir, while its KALDORNS.DAY is its own, so neither
  // night is refused as played. The reference has one directory for both nights and needs --again
  // for the second.
  e2e::TempDir other, ref;
  e2e::CopyDir(dir.path(), other.path());
  e2e::WriteSettings(other.path(), {{"TurnsPerDay", "400"}, {"PathToTW", dir / "tw"}});
  e2e::CopyDir(dir.path(), ref.path());
  e2e::CopyDir(dir / "tw", ref / "tw");
  ASSERT_EQ(Kaldorns(ref.path()).code, 0);
  ASSERT_EQ(Kaldorns(ref.path(), {"--again"}).code, 0);

  const auto results =
      RunTogether({{dir.path(), {"kaldorns"}}, {other.path(), {"kaldorns"}}}, {{"KALDORNS_SEED", "21"}});
  for (const auto& r : results) {
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "\xC2\xBB Finished... "), 1u) << r.out;
  }
  EXPECT_EQ(GameFiles(dir.path()), GameFiles(ref.path()));
}

struct Blocked {
  const char* name;
  const char* lockedDir;  // relative to the test's directory
  std::vector<std::string> args;
};

// A lock held for the whole wait: the program gives up with exit 75 and a
// report naming the holder, having read and written nothing.
TEST_F(NightE2E, ALockHeldForTheWholeWaitIsRefusedWith75) {
  const Blocked cases[] = {
      {"kaldorns, working directory", "", {"kaldorns"}},
      {"kaldorns, game directory", "tw", {"kaldorns"}},
      {"kaldorns --undo, working directory", "", {"kaldorns", "--undo"}},
      {"kaldorns --undo, game directory", "tw", {"kaldorns", "--undo"}},
      {"kaldrset", "", {"kaldrset"}},
      {"kaldunin", "tw", {"kaldunin"}},
      {"twverse set", "tw", {"twverse", "set", "tw", "TWUSER.DAT", "1", "turns=5"}},
  };
  for (const Blocked& c : cases) {
    SCOPED_TRACE(c.name);
    const auto game = e2e::Snapshot(dir / "tw");
    const auto work = e2e::Snapshot(dir.path());
    io::RunLock holder(empire::kLockFileName);
    std::string who;
    const std::string locked = *c.lockedDir ? dir / c.lockedDir : dir.path();
    ASSERT_EQ(holder.Take(locked, "kaldcfg", 0, nullptr, who), io::RunLock::Outcome::kTaken);
    std::vector<std::string> args(c.args.begin() + 1, c.args.end());
    const e2e::Result r = e2e::Run(dir.path(), c.args[0], args, "", {{"KALDORNS_LOCK_WAIT", "1"}});
    EXPECT_EQ(r.code, console::kExitLockBusy) << r.out << r.err;
    EXPECT_NE(r.err.find("kaldcfg (process " + std::to_string(::getpid()) + ")"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    // The wait in words, and a report that begins as a sentence does.
    EXPECT_NE((r.out + r.err).find("(at most 1 second)"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("1 seconds"), std::string::npos) << r.out << r.err;
    if (c.args[0] != "twverse")
      EXPECT_NE(r.err.find("\xC2\xBB Gave up waiting: kaldcfg (process "), std::string::npos) << r.err;
    holder.Release();
    EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);
    EXPECT_EQ(e2e::Snapshot(dir.path()), work);
  }
}

}  // namespace
