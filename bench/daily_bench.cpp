// A whole daily run of the engine (upkeep, then six commanders with 1000
// turns each) on an installed empire at the format's limit: 5000 sectors,
// 3000 planets, 4000 ships, 2000 users; and at half that size, to see how
// the cost grows. Once on the real file system in a temporary directory,
// once in memory (the share of the work that is not system calls), and on
// the real file system through the run's transaction as the programs do it:
// the files read whole at first open, the day in memory, then the commit
// through the rollback journal with its syncs. The commit alone is timed
// separately, with its syncs issued all at once as the programs do, and
// (CommitSyncsInTurn) one after another, for comparison. "plain disk" is
// every record a system call, the path before the transaction, kept to show
// what it saves. Figures, and how the real kaldorns is measured on the same
// day: bench/README.md.
//
// Arguments and variants below. "as made": the universe as twverse makes it, where commanders meet ships
// and planets that may destroy them early in the day. "tame": every foreign
// ship, sector defence and planet disarmed, so each commander makes all his warps (the most
// encounters a day can hold). Counters: warps made, messages and journal
// entries written; on disk, the files and directories synced and the wall
// time spent waiting for them (sync_ms), per iteration. Each iteration
// starts from a fresh copy of the installed universe; the copying is not
// timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/clock.h"
#include "console/screen.h"
#include "empire/own_files.h"
#include "engine/kaldorns.h"
#include "frame/batch.h"
#include "gamedb/records.h"
#include "install/kaldinst.h"
#include "frame/file_set.h"
#include "io/file_io.h"
#include "io/journal.h"
#include "io/transaction.h"
#include "support/memory_file_io.h"
#include "tools/twverse/twverse.h"
#include "bench/support/universes.h"

namespace {

using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;

using bench::Files;
using bench::Installed;
using bench::NewContext;

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void Count(benchmark::State& state, const std::string& log, std::size_t messages, std::size_t journal) {
  state.counters["warps"] = static_cast<double>(Occurrences(log, " warps to sector "));
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["journal"] = static_cast<double>(journal);
}

void RunDay(io::FileIo& io, benchmark::State& state) {
  console::FixedClock clock;
  std::unique_ptr<console::Screen> screen;
  std::unique_ptr<frame::BatchContext> ctx(NewContext(io, screen, clock));
  if (frame::RunProgram(*ctx, engine::KaldornsWork) != 0) state.SkipWithError("the daily run did not succeed");
}

// Counts the record reads per file, to show where the work goes, and times
// the syncs. sequentialSyncs: SyncAll as the plain one-after-another default
// does it, for comparison with the real file system's syncs all at once.
class WatchingFileIo : public io::ForwardingFileIo {
 public:
  explicit WatchingFileIo(io::FileIo& inner, bool sequentialSyncs = false)
      : ForwardingFileIo(inner), sequentialSyncs_(sequentialSyncs) {}
  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
    const io::Result rc = inner_.Open(path, mode, handle);
    if (!io::Failed(rc)) names_[handle] = path.substr(path.rfind('/') + 1);
    return rc;
  }
  io::Result Read(io::FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override {
    ++reads[names_[handle]];
    return inner_.Read(handle, buffer, len, got);
  }
  io::Result Sync(io::FileHandle handle) override {
    return Timed(1, [&] { return inner_.Sync(handle); });
  }
  io::Result DataSync(io::FileHandle handle) override {
    return Timed(1, [&] { return inner_.DataSync(handle); });
  }
  io::Result SyncDirectory(const std::string& dir) override {
    return Timed(1, [&] { return inner_.SyncDirectory(dir); });
  }
  io::Result SyncAll(const io::SyncSet& set) override {
    if (sequentialSyncs_) return FileIo::SyncAll(set);  // through the three above, timed there
    return Timed(set.files.size() + set.data.size() + set.directories.size(), [&] { return inner_.SyncAll(set); });
  }

  std::map<std::string, std::size_t> reads;
  std::size_t syncs = 0;   // files and directories synced
  double syncSeconds = 0;  // wall time spent waiting for them

 private:
  template <class F>
  io::Result Timed(std::size_t count, F sync) {
    const auto start = std::chrono::steady_clock::now();
    const io::Result rc = sync();
    syncSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    syncs += count;
    return rc;
  }

  bool sequentialSyncs_;
  std::map<io::FileHandle, std::string> names_;
};

// One in-memory run with the reads counted (not timed).
void BM_DailyRunReads(benchmark::State& state) {
  const Files& files =
      Installed(static_cast<int>(state.range(0)), state.range(1) != 0, static_cast<int>(state.range(2)));
  std::map<std::string, std::size_t> reads;
  for (auto _ : state) {
    io::MemoryFileIo memory;
    for (const auto& [path, bytes] : files) memory.SetFile(path, bytes);
    WatchingFileIo io(memory);
    RunDay(io, state);
    reads = io.reads;
  }
  for (const auto& [name, n] : reads)
    if (name.rfind("TW", 0) == 0) state.counters[name.substr(2, name.find('.') - 2)] = static_cast<double>(n);
}

void BM_DailyRunInMemory(benchmark::State& state) {
  const Files& files =
      Installed(static_cast<int>(state.range(0)), state.range(1) != 0, static_cast<int>(state.range(2)));
  std::string log;
  std::size_t messages = 0, journal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    io::MemoryFileIo io;
    for (const auto& [path, bytes] : files) io.SetFile(path, bytes);
    state.ResumeTiming();
    RunDay(io, state);
    state.PauseTiming();
    log = io.FileText("KALDORNS.LOG");
    messages = io.files()["tw/TWSMF.DAT"].size() / gamedb::Message::kSize;
    journal = io.files()["tw/TWOPENG.DAT"].size() / gamedb::JournalEntry::kSize;
    state.ResumeTiming();
  }
  Count(state, log, messages, journal);
}

// How the on-disk cases run the day: every record a system call, through
// the transaction with its commit timed, or with only the commit timed
// (its syncs all at once, or one after another).
enum class DiskWay { kPlain, kTransaction, kCommitOnly, kCommitSyncsInTurn };

void RunDayOnDisk(io::FileIo& disk, DiskWay way, benchmark::State& state) {
  if (way == DiskWay::kPlain) {
    RunDay(disk, state);
    return;
  }
  io::TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
  const bool commitOnly = way == DiskWay::kCommitOnly || way == DiskWay::kCommitSyncsInTurn;
  if (commitOnly) state.PauseTiming();
  RunDay(night, state);
  if (commitOnly) state.ResumeTiming();
  if (io::Failed(night.Commit(empire::kJournalFileName, frame::BoardFiles(frame::SettingsGameDirectory(disk))))) state.SkipWithError("the commit failed");
}

void DailyRunOnDisk(benchmark::State& state, DiskWay way) {
  const Files& files =
      Installed(static_cast<int>(state.range(0)), state.range(1) != 0, static_cast<int>(state.range(2)));
  char pattern[] = "/tmp/kaldorns-bench-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (!dir) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string base = dir;
  auto posix = io::MakePosixFileIo();
  WatchingFileIo watched(*posix, way == DiskWay::kCommitSyncsInTurn);
  io::FileIo* io = posix.get();  // the copying in and out: not watched
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::string log;
  for (auto _ : state) {
    state.PauseTiming();
    if (std::system(("rm -rf '" + base + "'/* && mkdir -p '" + base + "/tw'").c_str()) != 0)
      state.SkipWithError("cannot clear the directory");
    for (const auto& [path, bytes] : files) io::Ignore(io::WriteFileAtomic(*io, base + "/" + path, bytes));
    if (::chdir(base.c_str()) != 0) state.SkipWithError("chdir");
    state.ResumeTiming();
    RunDayOnDisk(watched, way, state);
    state.PauseTiming();
    io::Ignore(io::ReadWholeFile(*io, "KALDORNS.LOG", log));
    state.ResumeTiming();
  }
  std::string smf, journal;
  io::Ignore(io::ReadWholeFile(*io, "tw/TWSMF.DAT", smf));
  io::Ignore(io::ReadWholeFile(*io, "tw/TWOPENG.DAT", journal));
  Count(state, log, smf.size() / gamedb::Message::kSize, journal.size() / gamedb::JournalEntry::kSize);
  // Per iteration: how many files and directories the commit syncs, and the
  // wall time it waits for them.
  const double n = static_cast<double>(state.iterations());
  state.counters["syncs"] = static_cast<double>(watched.syncs) / n;
  state.counters["sync_ms"] = watched.syncSeconds * 1000 / n;
  if (cwd[0] && ::chdir(cwd) != 0) state.SkipWithError("chdir back");
  if (std::system(("rm -rf '" + base + "'").c_str()) != 0) state.SkipWithError("cannot remove");
}

void BM_DailyRunPlainDisk(benchmark::State& state) { DailyRunOnDisk(state, DiskWay::kPlain); }
void BM_DailyRunOnDiskTransaction(benchmark::State& state) { DailyRunOnDisk(state, DiskWay::kTransaction); }
void BM_DailyCommit(benchmark::State& state) { DailyRunOnDisk(state, DiskWay::kCommitOnly); }
void BM_DailyCommitSyncsInTurn(benchmark::State& state) { DailyRunOnDisk(state, DiskWay::kCommitSyncsInTurn); }

}  // namespace

// Arguments: size divisor (1 = the format's limit, 2 = half), tame (1) or
// as made (0), the class commanders are upgraded to (0: BestShipClass's
// default, the Interdictor at 15 turns a warp; 2: the Scout Marauder at 2,
// about 500 warps per commander, the busiest day there is).
#define DAILY_ARGS                    \
  ->Args({1, 0, 0})                   \
      ->Args({2, 1, 0})               \
      ->Args({1, 1, 0})               \
      ->Args({2, 1, 2})               \
      ->Args({1, 1, 2})               \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(3)
BENCHMARK(BM_DailyRunInMemory) DAILY_ARGS;
BENCHMARK(BM_DailyRunOnDiskTransaction) DAILY_ARGS;
BENCHMARK(BM_DailyCommit) DAILY_ARGS;
BENCHMARK(BM_DailyCommitSyncsInTurn) DAILY_ARGS;
BENCHMARK(BM_DailyRunPlainDisk) DAILY_ARGS;
BENCHMARK(BM_DailyRunReads) DAILY_ARGS;
// --write-day DIR writes the universe of the busiest day, installed and
// tame, into DIR (DIR/tw the game, DIR the working directory), so that the
// real kaldorns can be measured on it (strace -c, time); else the
// benchmarks run.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-day") {
    return bench::WriteFiles(Installed(1, true, 2), argv[2]) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
