// The kill sweep: each batch program, a real process on disk, is stopped
// with SIGKILL just before its Nth file-changing system call (a preloaded
// library, tests/killshim, counts them), for every N of its run on a small
// universe and a spread of N on a larger one. What the kill leaves must be
// the files as they were before the run, or, for a kill inside the commit, a
// journal that the next start rolls back, or the whole night once the
// journal is gone. The next start then recovers and completes, and the files
// equal those of one clean run. kaldorns --undo is swept the same way, after
// the others, taking back their runs.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "empire/own_files.h"
#include "io/journal.h"
#include "support/e2e.h"

namespace {

using Snapshot = std::map<std::string, std::string>;

std::string ShimPath() { return std::string(KALDORNS_BIN_DIR) + "/../lib/libkaldorns_kill_shim.so"; }

// The files of the working and game directories, without the run log (an
// append-only record of every attempt, outside the night), the journal and
// the lock files (a killed holder's stays behind, and blocks no one).
Snapshot Files(const std::string& dir) {
  Snapshot out;
  for (auto& [name, bytes] : e2e::Snapshot(dir))
    if (name != "KALDORNS.LOG" && name != empire::kJournalFileName && name != "KALDORNS.LCK") out[name] = bytes;
  for (auto& [name, bytes] : e2e::Snapshot(dir + "/tw"))
    if (name != "KALDORNS.LCK") out["tw/" + name] = bytes;
  return out;
}

void Restore(const std::string& dir, const Snapshot& files) {
  for (const std::string& sub : {std::string(), std::string("/tw")})
    for (const auto& [name, bytes] : e2e::Snapshot(dir + sub)) e2e::RemoveFile(dir + sub + "/" + name);
  for (const auto& [name, bytes] : files) e2e::WriteFile(dir + "/" + name, bytes);
}

std::map<std::string, std::string> Env(int seed, const std::map<std::string, std::string>& extra = {}) {
  std::map<std::string, std::string> env{{"KALDORNS_SEED", std::to_string(seed)},
                                         {"KALDORNS_CLOCK", "1989-03-07 23:45:10.20"},
                                         {"LD_PRELOAD", ShimPath()}};
  env.insert(extra.begin(), extra.end());
  return env;
}

struct Trace {
  int calls = 0;
  int commitFrom = 0;  // the first call of the commit (the journal's creation)
};

Trace ReadTrace(const std::string& path) {
  Trace t;
  std::istringstream in(e2e::ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    ++t.calls;
    if (t.commitFrom == 0 && line.find(empire::kJournalFileName) != std::string::npos) t.commitFrom = t.calls;
  }
  return t;
}

struct Step {
  const char* program;
  int seed;
  std::vector<std::string> args = {};
  // Whether running the step again would do its work once more (an undo
  // takes back the next run): after a kill that left the work done, the
  // next start is then one that only recovers.
  bool repeats = false;
};

struct Tally {
  int untouched = 0, rolledBack = 0, done = 0;
};

// Sweeps one program's run from the files in dir (which end as after one
// clean run). every: 1 for all N, else the stride outside the commit.
void Sweep(const std::string& dir, const Step& step, int every, Tally& tally) {
  std::string shown = step.program;
  for (const std::string& a : step.args) shown += " " + a;
  SCOPED_TRACE(shown);
  const Snapshot before = Files(dir);
  e2e::TempDir traceDir;
  const e2e::Result clean =
      e2e::Run(dir, step.program, step.args, "", Env(step.seed, {{"KALDORNS_KILL_TRACE", traceDir / "t"}}));
  ASSERT_EQ(clean.code, 0) << clean.out << clean.err;
  const Snapshot after = Files(dir);
  const Trace trace = ReadTrace(traceDir / "t");
  ASSERT_GT(trace.calls, 0);
  ASSERT_GT(trace.commitFrom, 0) << "the run committed through a journal";

  for (int n = 1; n <= trace.calls; ++n) {
    const bool inCommit = n >= trace.commitFrom;
    if (every > 1 && n % (inCommit ? every / 4 : every) != 1) continue;
    SCOPED_TRACE("killed before call " + std::to_string(n) + " of " + std::to_string(trace.calls));
    Restore(dir, before);
    const e2e::Result killed =
        e2e::Run(dir, step.program, step.args, "", Env(step.seed, {{"KALDORNS_KILL_AT", std::to_string(n)}}));
    ASSERT_EQ(killed.code, 128 + 9) << killed.out << killed.err;
    const Snapshot left = Files(dir);
    // The log of the attempts so far holds whole lines: a killed run loses
    // the lines it had gathered, never a part of one.
    if (e2e::FileExists(dir + "/KALDORNS.LOG")) {
      const std::string log = e2e::ReadFile(dir + "/KALDORNS.LOG");
      ASSERT_TRUE(log.empty() || log.ends_with("\r\n")) << "the log ends in part of a line";
    }
    const bool journal = e2e::FileExists(dir + "/" + empire::kJournalFileName);
    if (!inCommit) {
      ASSERT_FALSE(journal);
      ASSERT_TRUE(left == before) << "a kill outside the commit leaves the files as they were";
      ++tally.untouched;
    } else if (journal) {
      ++tally.rolledBack;
    } else {
      ASSERT_TRUE(left == before || left == after) << "without a journal: all of the night or none";
      ++tally.done;
    }
    const bool recoverOnly = step.repeats && !journal && left == after;
    const e2e::Result again = e2e::Run(
        dir, step.program, recoverOnly ? std::vector<std::string>{"--list-undo"} : step.args, "", Env(step.seed));
    if (left != after) ASSERT_EQ(again.code, 0) << again.out << again.err;
    ASSERT_FALSE(e2e::FileExists(dir + "/" + empire::kJournalFileName));
    ASSERT_TRUE(Files(dir) == after) << "the next start recovers and completes: one clean run's files\n" << again.out;
  }
  Restore(dir, after);
}

void Life(int sectors, int every) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the kill sweep preloads a library, which the sanitizers' runtime does not allow";
#endif
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), sectors, 5, {"--users", "40", "--ships", "80", "--planets", "60"});
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "200"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  Tally tally;
  // The undos last: the uninstallation taken back, then the night and its
  // turn reset together.
  const Step steps[] = {{"kaldinst", 3},
                        {"kaldrset", 4},
                        {"kaldorns", 5},
                        {"kaldunin", 6},
                        {"kaldorns", 7, {"--undo"}, true},
                        {"kaldorns", 8, {"--undo", "2"}, true}};
  for (const Step& step : steps) {
    Sweep(dir.path(), step, every, tally);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(tally.untouched, 0);
  EXPECT_GT(tally.rolledBack, 0);
  std::cout << "[ kills    ] " << sectors << " sectors: " << tally.untouched << " before the commit, "
            << tally.rolledBack << " rolled back, " << tally.done << " after it\n";
}

TEST(KillSweep, EveryCallOfASmallUniverse) { Life(60, 1); }
TEST(KillSweep, ASpreadOfCallsOfALargerUniverse) { Life(1500, 40); }

}  // namespace
