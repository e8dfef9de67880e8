// A run whose work is done but whose changes cannot be written (a full
// disk, an I/O error while the commit writes the journal or the files) ends
// with its own exit code, 74, and says what it left: nothing changed, or
// (the rollback failed too) a journal that the next start rolls back, after
// which the program's run gives the files of one clean run.
#include <gtest/gtest.h>

#include <string>

#include "console/program_exit.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "fault/fault_harness.h"
#include "gamedb/game_files.h"
#include "io/journal.h"

namespace faulttest {
namespace {

using io::MemoryFileIo;

// The number (from 1) of the first disk operation of a clean run at or
// after the commit's start that matches, or 0.
std::uint64_t FirstInCommit(const RunResult& clean, OpKind kind, bool onJournal) {
  for (std::size_t i = clean.commitAt ? clean.commitAt - 1 : clean.operations.size(); i < clean.operations.size(); ++i)
    if (clean.operations[i].kind == kind && (clean.operations[i].path == empire::kJournalFileName) == onJournal)
      return i + 1;
  return 0;
}

// The files apart from the run log, which tells of every attempt.
Files WithoutLog(Files files) {
  files.erase("KALDORNS.LOG");
  return files;
}

struct CommitCase {
  const char* what;
  OpKind kind;
  bool onJournal;  // the operation is on the journal, else on a file of the night
  MemoryFileIo::Fault fault;
  int code;
  bool journalLeft;  // the rollback fails too
};

const CommitCase kCases[] = {
    {"the journal cannot be written (disk full)", OpKind::kWrite, true, MemoryFileIo::Fault::kOnce, 101, false},
    {"the journal cannot be synced", OpKind::kSync, true, MemoryFileIo::Fault::kOnce, 101, false},
    {"a piece of a file cannot be written (disk full)", OpKind::kWrite, false, MemoryFileIo::Fault::kOnce, 101, false},
    {"a piece is written half (EIO)", OpKind::kWrite, false, MemoryFileIo::Fault::kShort, 101, false},
    {"a file made by the night cannot be synced", OpKind::kSync, false, MemoryFileIo::Fault::kOnce, 101, false},
    {"a file rewritten in place cannot be synced", OpKind::kDataSync, false, MemoryFileIo::Fault::kOnce, 101, false},
    {"a directory cannot be synced", OpKind::kSyncDirectory, false, MemoryFileIo::Fault::kOnce, 101, false},
    {"the journal cannot be removed", OpKind::kRemove, true, MemoryFileIo::Fault::kOnce, 5, false},
    {"the disk fails from a piece's write on", OpKind::kWrite, false, MemoryFileIo::Fault::kFromThenOn, 101, true},
};

TEST(CommitFailure, EndsWith74AndLeavesTheFilesAsBefore) {
  for (Program program : {Program::kKaldorns, Program::kKaldinst, Program::kKaldunin, Program::kKaldrset}) {
    const Files& fixture = FixtureFor(program);
    const RunResult clean = RunProgram(program, fixture);
    ASSERT_EQ(clean.exitCode, 0) << clean.transcript;
    for (const CommitCase& c : kCases) {
      SCOPED_TRACE(std::string(ProgramName(program)) + ": " + c.what);
      const std::uint64_t at = FirstInCommit(clean, c.kind, c.onJournal);
      ASSERT_NE(at, 0u);
      const RunResult r = RunProgram(program, fixture, {at, c.fault, c.code});
      EXPECT_EQ(r.exitCode, console::kExitCommitFailed) << r.transcript;
      const std::string code = std::to_string(c.code);
      EXPECT_NE(r.transcript.find("\xAF The run's changes could not be written (" + code + ", "), std::string::npos)
          << r.transcript;
      // The log tells it too, in whole lines of a part of the run's own,
      // where the disk still takes writes.
      const std::string told = "\xAF The run's changes could not be written (" + code + ", " +
                               std::string(gamedb::IoErrorText(c.code)) + ").\r\n";
      const std::string appended = AppendedAfterTheRun(fixture, r.files);
      if (c.fault != MemoryFileIo::Fault::kFromThenOn) {
        const std::string header = appended.substr(0, appended.find("\r\n", appended.find("\r\n") + 2) + 2);
        EXPECT_EQ(appended, header + console::SeparatorLine() + "\r\n" + told +
                                "\xAF Nothing was changed: the files are as they were before the run.\r\n" +
                                console::SeparatorLine() + "\r\n");
      } else {
        EXPECT_EQ(appended, "");
      }
      if (!c.journalLeft) {
        EXPECT_NE(r.transcript.find("\xAF Nothing was changed: the files are as they were before the run."),
                  std::string::npos)
            << r.transcript;
        EXPECT_EQ(WithoutLog(r.files), WithoutLog(fixture));
        continue;
      }
      EXPECT_NE(r.transcript.find("\xAF Nor could they be taken back: the next start of a batch program rolls them "
                                  "back from KALDORNS.JNL."),
                std::string::npos)
          << r.transcript;
      ASSERT_TRUE(r.files.count(empire::kJournalFileName));
      EXPECT_NE(WithoutLog(r.files), WithoutLog(fixture)) << "no file part written";
      // The next start rolls the night back, says so, and plays it whole.
      const RunResult next = RunProgram(program, r.files);
      EXPECT_EQ(next.exitCode, 0) << next.transcript;
      EXPECT_NE(next.transcript.find("A run stopped while it wrote its changes: "), std::string::npos)
          << next.transcript;
      EXPECT_EQ(WithoutLog(next.files), WithoutLog(clean.files));
    }
  }
}

}  // namespace
}  // namespace faulttest
