// --dry-run with the real programs: the run is played on the in-memory
// files, every file of the game and of the working directory stays as it
// was to the byte and the nanosecond, the summary tells what would change,
// and its status lines are the ones of the real run that follows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <unistd.h>

#include "frame/file_set.h"
#include "io/file_io.h"
#include "io/undo_file.h"
#include "support/board_fixture.h"
#include "support/e2e.h"

namespace {

const std::map<std::string, std::string> kFixedRun = {{"KALDORNS_SEED", "8"},
                                                      {"KALDORNS_CLOCK", "1989-03-07 23:45:10.20"}};
constexpr const char* kSummaryHead = "Dry run: nothing was written.";

class DryRunE2E : public e2e::SmallBoardTest {};

TEST_F(DryRunE2E, TheNightIsToldAndNothingIsWrittenThenTheRealRunSaysTheSame) {
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  const auto before = e2e::Listing(dir.path());

  const e2e::Result dry = e2e::Run(dir.path(), "kaldorns", {"--dry-run"}, "", kFixedRun);
  ASSERT_EQ(dry.code, 0) << dry.out << dry.err;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), before), "") << "a dry run wrote something";
  const std::size_t summary = dry.out.find(kSummaryHead);
  ASSERT_NE(summary, std::string::npos) << dry.out;
  const std::string told = dry.out.substr(summary);
  for (const char* line : {"TWPLAN.DAT: ", "KALDHIST.CSV: ", "KALDORNS.DAY: created",
                           "Planets created: ", "Ships destroyed: ", "messages sent: ", "annexed", "routes"})
    EXPECT_NE(told.find(line), std::string::npos) << line << "\n" << told;

  const e2e::Result real = e2e::Run(dir.path(), "kaldorns", {}, "", kFixedRun);
  ASSERT_EQ(real.code, 0) << real.out << real.err;
  EXPECT_NE(e2e::Differences(e2e::Listing(dir.path()), before), "");
  EXPECT_EQ(real.out.find(kSummaryHead), std::string::npos);
  // The status lines up to the summary are the real run's.
  const std::size_t lastLine = dry.out.rfind('\n', summary);
  ASSERT_NE(lastLine, std::string::npos);
  EXPECT_EQ(real.out.substr(0, lastLine), dry.out.substr(0, lastLine));
}

// The installer and the uninstaller preview too: nothing written, the
// files they would make or remove named.
TEST_F(DryRunE2E, InstallAndRemovalArePreviewed) {
  const auto before = e2e::Listing(dir.path());
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {"--dry-run"}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), before), "");
  EXPECT_NE(install.out.find("KALDORNS.DAT: created"), std::string::npos) << install.out;

  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  const auto installed = e2e::Listing(dir.path());
  const e2e::Result removal = e2e::Run(dir.path(), "kaldunin", {"--dry-run"}, "", {});
  ASSERT_EQ(removal.code, 0) << removal.out << removal.err;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), installed), "");
  EXPECT_NE(removal.out.find("KALDORNS.DAT: removed"), std::string::npos) << removal.out;
}

// A stopped run's journal is the real run's to recover: the preview
// refuses and leaves it.
TEST_F(DryRunE2E, AWaitingJournalIsLeftToTheRealRun) {
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  e2e::WriteFile(dir / "KALDORNS.JNL", "not a journal");
  const auto before = e2e::Listing(dir.path());
  const e2e::Result dry = e2e::Run(dir.path(), "kaldorns", {"--dry-run"}, "", kFixedRun);
  EXPECT_EQ(dry.code, 1) << dry.out << dry.err;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), before), "");
  EXPECT_NE(dry.out.find("--dry-run"), std::string::npos) << dry.out;
}

}  // namespace

namespace {

// Every committed run leaves its undo file, and the file takes the night
// back to the byte: the game files, KALDORNS.UI, KALDORNS.DAT, the caches.
TEST_F(DryRunE2E, ANightsUndoFileTakesItBackByteForByte) {
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  EXPECT_TRUE(e2e::FileExists(dir / "KALDUNDO.001"));
  const auto before = e2e::Snapshot(dir.path());
  const auto gameBefore = e2e::Snapshot(dir / "tw");
  const e2e::Result night = e2e::Run(dir.path(), "kaldorns", {}, "", kFixedRun);
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  ASSERT_TRUE(e2e::FileExists(dir / "KALDUNDO.002"));
  const auto disk = io::MakePosixFileIo();
  io::UndoRecord record;
  std::string error;
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  ASSERT_TRUE(io::DecodeUndo(e2e::ReadFile(dir / "KALDUNDO.002"), record, error)) << error;
  ASSERT_TRUE(io::AdmitUndo(*disk, record, frame::BoardFiles(frame::SettingsGameDirectory(*disk)), error)) << error;
  EXPECT_EQ(record.program, "kaldorns");
  ASSERT_FALSE(record.changes.empty());
  std::vector<io::UndoConflict> conflicts;
  ASSERT_EQ(io::FindUndoConflicts(*disk, record, conflicts), io::Result::kOk);
  EXPECT_TRUE(conflicts.empty());
  ASSERT_EQ(io::ApplyUndo(*disk, record, {}), io::Result::kOk);
  e2e::RemoveFile(dir / "KALDUNDO.002");
  // The run log is the record of every attempt and stays.
  auto after = e2e::Snapshot(dir.path());
  after.erase("KALDORNS.LOG");
  auto expected = before;
  expected.erase("KALDORNS.LOG");
  for (const auto& [name, bytes] : expected) EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
  EXPECT_EQ(after.size(), expected.size());
  const auto game = e2e::Snapshot(dir / "tw");
  for (const auto& [name, bytes] : gameBefore) EXPECT_TRUE(game.count(name) && game.at(name) == bytes) << name;
}

// --keep-undo: the oldest go in the commit of the run that passes the count.
TEST_F(DryRunE2E, OnlyTheLastRunsKeepTheirUndoFiles) {
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  for (int n = 0; n < 3; ++n)
    ASSERT_EQ(e2e::Run(dir.path(), "kaldorns", {"--again", "--keep-undo", "2"}, "", kFixedRun).code, 0);
  EXPECT_FALSE(e2e::FileExists(dir / "KALDUNDO.001"));
  EXPECT_FALSE(e2e::FileExists(dir / "KALDUNDO.002"));
  EXPECT_TRUE(e2e::FileExists(dir / "KALDUNDO.003"));
  EXPECT_TRUE(e2e::FileExists(dir / "KALDUNDO.004"));
  EXPECT_EQ(e2e::Run(dir.path(), "kaldorns", {"--keep-undo", "x"}, "", kFixedRun).code, 64);
  e2e::WriteFile(dir / "KALDUNDO.003", "damaged");
  const auto before = e2e::Listing(dir.path());
  const e2e::Result list = e2e::Run(dir.path(), "kaldorns", {"--list-undo"}, "", kFixedRun);
  EXPECT_EQ(list.code, 0) << list.out << list.err;
  EXPECT_NE(list.out.find("KALDUNDO.003  cannot be used"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("KALDUNDO.004  kaldorns  day "), std::string::npos) << list.out;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), before), "");
}

}  // namespace
