// The real programs on a disk where the commit cannot write its journal (a
// directory stands where KALDORNS.JNL would be made): each run does its
// work, cannot write it, ends with 74 and says that nothing was changed;
// every file but the run log is as it was, to the byte and the nanosecond.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "console/program_exit.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "io/journal.h"
#include "support/board_fixture.h"
#include "support/e2e.h"

namespace {

const std::map<std::string, std::string> kFixedRun = {{"KALDORNS_SEED", "8"},
                                                      {"KALDORNS_CLOCK", "1989-03-07 23:45:10.20"}};

// The differences of two listings but the run log's, which tells of every
// attempt.
std::string ChangedBesidesTheLog(const std::map<std::string, std::string>& a,
                                 const std::map<std::string, std::string>& b) {
  std::istringstream lines(e2e::Differences(a, b));
  std::string out, line;
  while (std::getline(lines, line))
    if (line.find("KALDORNS.LOG") == std::string::npos) out += line + "\n";
  return out;
}

class CommitFailureE2E : public e2e::SmallBoardTest {
 protected:
  void BlockTheJournal() { ASSERT_EQ(::mkdir((dir / empire::kJournalFileName).c_str(), 0755), 0); }
  void FreeTheJournal() { ASSERT_EQ(::rmdir((dir / empire::kJournalFileName).c_str()), 0); }

  // Runs program and expects the failed commit's end.
  void ExpectNothingWritten(const char* program) {
    SCOPED_TRACE(program);
    const auto before = e2e::Listing(dir.path());
    const e2e::Result r = e2e::Run(dir.path(), program, {}, "", kFixedRun);
    EXPECT_EQ(r.code, console::kExitCommitFailed) << r.out << r.err;
    EXPECT_NE(r.err.find("The run's changes could not be written (5, File access denied.)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Nothing was changed: the files are as they were before the run."), std::string::npos)
        << r.err;
    EXPECT_EQ(ChangedBesidesTheLog(e2e::Listing(dir.path()), before), "");
    // The run log, read after a cron run, tells it as its last part's lines.
    const std::string log = console::StripAnsi(e2e::ReadFile(dir / "KALDORNS.LOG"));
    const std::string end = "\xAF The run's changes could not be written (5, File access denied.).\r\n"
                            "\xAF Nothing was changed: the files are as they were before the run.\r\n" +
                            console::SeparatorLine() + "\r\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end);
  }
};

TEST_F(CommitFailureE2E, EachProgramEndsWith74AndChangesNothing) {
  BlockTheJournal();
  ExpectNothingWritten("kaldinst");
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.UI")) << "a failed installation left its uninstall file";
  FreeTheJournal();
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;

  BlockTheJournal();
  for (const char* program : {"kaldrset", "kaldorns", "kaldunin"}) ExpectNothingWritten(program);
  FreeTheJournal();
  // With the disk mended, the night is played.
  const e2e::Result night = e2e::Run(dir.path(), "kaldorns", {}, "", kFixedRun);
  EXPECT_EQ(night.code, 0) << night.out << night.err;
}

}  // namespace
