// The failure rules the sweeps showed unsound, each in its smallest form.
#include <gtest/gtest.h>

#include "console/program_exit.h"
#include "empire/empire_state.h"
#include "fault/fault_harness.h"
#include "gamedb/records.h"
#include "support/game_fixture.h"
#include "support/memory_file_io.h"

namespace faulttest {
namespace {

using io::MemoryFileIo;

// An existing run log whose opening fails is skipped for the run, never
// created anew in its place: the installed empire's history stays.
TEST(Mends, RunLogThatCannotBeOpenedKeepsItsHistory) {
  MemoryFileIo io;
  io.SetFile("KALDORNS.LOG", "old history\r\n");
  console::VirtualScreen screen;
  console::Console out(screen, io);
  io.InjectFault(io.OperationCount() + 1, MemoryFileIo::Fault::kOnce, 5);
  out.log().Open("KALDORNS.LOG", false, "03/08/95", "09:05:07 PM");
  EXPECT_FALSE(out.log().IsOpen());
  EXPECT_EQ(io.FileText("KALDORNS.LOG"), "old history\r\n");
  // A missing log is still created.
  io.ClearFault();
  out.log().Open("NEW.LOG", false, "03/08/95", "09:05:07 PM");
  EXPECT_TRUE(out.log().IsOpen());
}

// KALDORNS.DAT that opens but cannot be read stops the run as a missing one
// does, instead of running the empire under home sector 0 and corporation 0.
// (On the disk the run's transaction reads each file whole at its opening;
// the read fails here on the program's side of it.)
TEST(Mends, StateFileThatCannotBeReadStopsTheRun) {
  const Files& fixture = Installed();
  const RunResult clean = RunProgram(Program::kKaldorns, fixture);
  std::uint64_t readOp = 0;
  for (std::size_t i = 0; i < clean.programOperations.size() && !readOp; ++i)
    if (clean.programOperations[i].kind == OpKind::kRead && clean.programOperations[i].path == "KALDORNS.DAT")
      readOp = i + 1;
  ASSERT_NE(readOp, 0u);
  const RunResult r =
      RunProgram(Program::kKaldorns, fixture, {readOp, MemoryFileIo::Fault::kOnce, 100, Fault::Layer::kProgram});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.transcript.find("**ERROR** [100] - Disk read error.\r\nThis error occurred: reading: KALDORNS.DAT"),
            std::string::npos)
      << r.transcript;
  for (const auto& [path, bytes] : fixture)
    if (RecordSizeOf(path) != 0) {
      EXPECT_EQ(r.files.at(path), bytes) << path;
    }
}

// A record write cut short leaves no part of a record: an appended record
// is cut off again, a record rewritten in place is whole.
TEST(Mends, RecordWriteCutShortLeavesWholeRecords) {
  fixture::Universe u = fixture::MakeUniverse({.sectors = 5});
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  const std::string journal = fixture::GamePath("TWOPENG.DAT");
  const std::size_t before = h.io.files().at(journal).size();
  h.io.InjectFault(h.io.OperationCount() + 3, MemoryFileIo::Fault::kShort);  // size, seek, write
  EXPECT_EQ(fixture::ExitCode([&] { h.files.AppendJournal("Traders Beware..."); }), 1);
  EXPECT_EQ(h.io.files().at(journal).size(), before);

  gamedb::Sector s;
  s.Set(gamedb::Sector::regionName, "Orion System");
  s.Set(gamedb::Sector::fighters, 1234);
  h.io.InjectFault(h.io.OperationCount() + 2, MemoryFileIo::Fault::kShort);  // seek, write
  EXPECT_EQ(fixture::ExitCode([&] { h.files.WriteSector(3, s); }), 7);
  EXPECT_EQ(fixture::LoadRecord<gamedb::Sector>(h.io, fixture::GamePath("TWSECT.DAT"), 3).bytes, s.bytes);
}

}  // namespace
}  // namespace faulttest
