// Every operation on the disk of a clean run of each batch program made to
// fail, in turn: once, from then on, and cut short. The programs run as they
// ship, on the run's transaction, so the faults fall on what reaches the
// disk: each file read whole when first opened, the run log, the journal and
// the writes and syncs of the commit. Whatever fails, the run must end; a
// failure that reaches the program ends it with the exit code and the
// two-line report the file layer gives for that file and operation, and a
// failure the program passes over changes nothing else; a failed commit
// ends with its own code. A run that fails changes nothing: the files are
// byte for byte as before, or (a commit that could not take itself back)
// the journal it leaves gives them back at the next start. The run log
// never loses what it held; the uninstall file holds whole lines only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "console/program_exit.h"
#include "empire/own_files.h"
#include "fault/expectations.h"
#include "fault/fault_harness.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "frame/file_set.h"
#include "io/journal.h"
#include "io/temporary.h"
#include "io/undo_file.h"

namespace faulttest {
namespace {

using io::MemoryFileIo;

// One shard of a program's sweep: the operations from the shard's share of
// the clean run, so that ctest runs the long sweeps side by side.
struct SweepCase {
  Program program;
  MemoryFileIo::Fault fault;
  int shard = 0;
  int shards = 1;
};

std::string FaultName(MemoryFileIo::Fault f) {
  switch (f) {
    case MemoryFileIo::Fault::kOnce: return "Once";
    case MemoryFileIo::Fault::kFromThenOn: return "FromThenOn";
    case MemoryFileIo::Fault::kShort: return "Short";
    default: return "None";
  }
}

// As ctest names the cases: "kaldorns Once 2/4".
void PrintTo(const SweepCase& c, std::ostream* out) {
  *out << ProgramName(c.program) << " " << FaultName(c.fault) << " " << c.shard + 1 << "/" << c.shards;
}

bool Failed(const Operation& op) { return op.faulted; }

// The result code the report names for a failed operation.
int ReportedCode(const Operation& op, int injected) {
  if (op.kind == OpKind::kRead && op.result == 0) return 100;  // a short read is a read error
  return op.result != 0 ? op.result : injected;
}

bool Persistent(const std::string& path) { return path != "KALDORNS.LOG" && !io::IsTemporaryName(path); }

bool IsUndoFile(const std::string& path) { return path.rfind(empire::kUndoFilePrefix, 0) == 0; }

// The files that differ between two disks, the run log aside.
std::string Differences(const Files& expected, const Files& actual) {
  std::set<std::string> paths;
  for (const auto& f : expected) paths.insert(f.first);
  for (const auto& f : actual) paths.insert(f.first);
  std::string out;
  for (const std::string& p : paths) {
    if (p == "KALDORNS.LOG") continue;
    const auto a = expected.find(p);
    const auto b = actual.find(p);
    if (a == expected.end() || b == actual.end() || a->second != b->second) out += p + " ";
  }
  return out;
}

// A run that failed changed nothing: the files as before, or a journal the
// next start rolls back to just that. "" when so.
std::string NothingChanged(const Files& before, const RunResult& r) {
  if (!r.files.count(empire::kJournalFileName)) {
    const std::string changed = Differences(before, r.files);
    return changed.empty() ? "" : "changed: " + changed;
  }
  MemoryFileIo next;
  next.files() = r.files;
  // Rolled back; or deleted, a journal cut short before any file was
  // touched.
  const io::Recovery recovery = io::RecoverJournal(next, empire::kJournalFileName, frame::BoardFiles(frame::SettingsGameDirectory(next)));
  if (recovery.outcome != io::Recovery::Outcome::kRolledBack && recovery.outcome != io::Recovery::Outcome::kDeleted)
    return "the journal left is not rolled back";
  const std::string changed = Differences(before, next.files());
  return changed.empty() ? "" : "changed after the journal's rollback: " + changed;
}

// Whether disk operation i (from 0) of r belongs to its commit: from the
// journal's creation on, the run log aside (it stays outside the night).
bool InCommit(const RunResult& r, std::size_t i) {
  return r.commitAt != 0 && i + 1 >= r.commitAt && BaseName(r.operations[i].path) != "KALDORNS.LOG";
}

// The last directory sync after the journal's removal: the night is in
// the files, and a crash that took the removal back would roll it back
// whole at the next start.
bool AfterTheJournalWent(const RunResult& r, std::size_t i) {
  if (r.operations[i].kind != OpKind::kSyncDirectory) return false;
  for (std::size_t k = i; k-- > 0;)
    if (r.operations[k].kind == OpKind::kRemove && r.operations[k].path == empire::kJournalFileName)
      return r.operations[k].result == 0;
  return false;
}

// What the sweeps counted, for the figures the closing test prints.
struct Tally {
  int injected = 0;
  int failing = 0;   // runs that failed, each checked for nothing changed
  int inCommit = 0;  // faults that fell into the commit
  int journals = 0;  // of those, commits that left their journal to the next start
};

// Records of the game files are whole: each is as it was before the run or
// as one write asked it to be, and no file ends in a piece of a record.
void ExpectWholeRecords(const Files& before, const RunResult& r, std::ostringstream& problems) {
  for (const auto& [path, bytes] : r.files) {
    const std::size_t size = RecordSizeOf(path);
    if (size == 0) continue;
    const auto old = before.find(path);
    const std::size_t oldSize = old == before.end() ? 0 : old->second.size();
    if (bytes.size() % size != 0 && bytes.size() != oldSize)
      problems << path << " ends in part of a record (" << bytes.size() << " bytes); ";
    std::map<std::size_t, std::set<std::vector<std::uint8_t>>> versions;
    for (const Operation& op : r.programOperations)
      if (op.kind == OpKind::kWrite && op.path == path && op.bytes.size() == size && op.position % size == 0)
        versions[op.position / size].insert(op.bytes);
    for (std::size_t n = 0; (n + 1) * size <= bytes.size(); ++n) {
      const std::vector<std::uint8_t> record(bytes.begin() + n * size, bytes.begin() + (n + 1) * size);
      if (old != before.end() && (n + 1) * size <= old->second.size() &&
          std::equal(record.begin(), record.end(), old->second.begin() + n * size))
        continue;
      if (versions[n].count(record)) continue;
      problems << path << " record " << n << " is neither its old nor a written form; ";
    }
  }
}

std::string UninstallFileOf(const Files& files) {
  const auto it = files.find("KALDORNS.UI");
  return it == files.end() ? std::string() : std::string(it->second.begin(), it->second.end());
}

// The sector the clean run annexed is annexed in run r exactly when its
// uninstall line reached KALDORNS.UI; the file holds its old lines, with or
// without that one.
void ExpectAnnexedWithItsLine(const Files& fixture, const RunResult& clean, const RunResult& r) {
  const std::string before = UninstallFileOf(fixture);
  const std::string after = UninstallFileOf(clean.files);
  ASSERT_GT(after.size(), before.size() + 4) << "the clean run annexes no sector";
  const int sector = std::atoi(after.substr(before.size(), 4).c_str());
  const std::string now = UninstallFileOf(r.files);
  EXPECT_TRUE(now == before || now == after) << "KALDORNS.UI:\n" << now;
  const auto& sectors = r.files.at(GamePath("TWSECT.DAT"));
  const auto at = static_cast<std::size_t>(sector) * gamedb::Sector::kSize;
  ASSERT_LE(at + gamedb::Sector::kSize, sectors.size());
  gamedb::Sector record;
  std::copy(sectors.begin() + static_cast<std::ptrdiff_t>(at),
            sectors.begin() + static_cast<std::ptrdiff_t>(at + gamedb::Sector::kSize), record.bytes.begin());
  const bool annexed = record.Get(gamedb::Sector::regionName) == "Kaldorn Star Empire";
  EXPECT_EQ(annexed, now == after) << "sector " << sector << (annexed ? " annexed without" : " kept with")
                                   << " its uninstall line";
}

class IoFaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(IoFaultSweep, EveryOperationFailing) {
  const SweepCase c = GetParam();
  const Files& fixture = FixtureFor(c.program);
  const RunResult clean = RunProgram(c.program, fixture);
  ASSERT_EQ(clean.exitCode, 0) << clean.transcript;
  ASSERT_FALSE(clean.operations.empty());
  ASSERT_NE(clean.commitAt, 0u) << "the clean run commits nothing";

  // The settings file failing: as a run without it.
  Files withoutSettings = fixture;
  withoutSettings.erase("KALDORNS.INI");
  const RunResult unset = RunProgram(c.program, withoutSettings);

  const std::uint64_t count = clean.operations.size();
  const std::uint64_t limit = 4 * clean.programOperations.size() + 1000;
  const std::uint64_t first = count * static_cast<std::uint64_t>(c.shard) / static_cast<std::uint64_t>(c.shards) + 1;
  const std::uint64_t last = count * static_cast<std::uint64_t>(c.shard + 1) / static_cast<std::uint64_t>(c.shards);
  Tally tally;
  for (std::uint64_t n = first; n <= last; ++n) {
    const Operation& target = clean.operations[n - 1];
    // A short transfer only changes reads and writes.
    const bool transfer = target.kind == OpKind::kRead || target.kind == OpKind::kWrite;
    if (c.fault == MemoryFileIo::Fault::kShort && !transfer) continue;
    if (const KnownFinding* known = FindKnown(c.program, clean.operations, n, c.fault == MemoryFileIo::Fault::kShort)) {
      std::printf("[ KNOWN    ] %s, operation %llu (%s %s): %s\n", ProgramName(c.program),
                  static_cast<unsigned long long>(n), OpKindName(target.kind), target.path.c_str(), known->what);
      continue;
    }
    const int injected = ResultFor(target.kind);
    const RunResult r = RunProgram(c.program, fixture, {n, c.fault, injected}, limit);
    ++tally.injected;
    std::ostringstream where;
    where << ProgramName(c.program) << ", operation " << n << " (" << OpKindName(target.kind) << " " << target.path
          << ") failing " << FaultName(c.fault);
    SCOPED_TRACE(where.str());
    // FAULT_SHOW=N prints the screens of the clean run and of run N.
    if (const char* show = std::getenv("FAULT_SHOW"); show && std::strtoull(show, nullptr, 10) == n)
      std::printf("--- clean run:\n%s\n--- %s:\n%s\n", clean.transcript.c_str(), where.str().c_str(),
                  r.transcript.c_str());
    ASSERT_FALSE(r.hung) << "the run did not end";

    // The rule of the first failure that reached the program and decides
    // the run's end.
    Expectation decided;
    const Operation* decider = nullptr;
    bool asWithoutSettings = false;
    for (const Operation& op : r.programOperations) {
      if (!Failed(op)) continue;
      const Expectation e = Expect(c.program, op);
      if (e.kind == Expectation::kAsWithoutFile) asWithoutSettings = true;
      if (e.kind == Expectation::kFatal || e.kind == Expectation::kStopped) {
        decided = e;
        decider = &op;
        break;
      }
      if (decider == nullptr && e.kind == Expectation::kIgnored) {
        decided.mayDiffer.insert(decided.mayDiffer.end(), e.mayDiffer.begin(), e.mayDiffer.end());
        decided.annexation = decided.annexation || e.annexation;
      }
      if (c.fault != MemoryFileIo::Fault::kFromThenOn) break;
    }
    // A fault in the commit: the first that fell there, unless the program
    // ended before it.
    std::size_t commitFault = r.operations.size();
    for (std::size_t i = 0; i < r.operations.size() && commitFault == r.operations.size(); ++i)
      if (r.operations[i].faulted && InCommit(r, i)) commitFault = i;
    const bool commitFailed =
        decider == nullptr && commitFault < r.operations.size() && !AfterTheJournalWent(r, commitFault);

    if (decider != nullptr) {
      if (c.fault == MemoryFileIo::Fault::kFromThenOn) {
        // Every later step fails too: the run may end on a later one, a
        // failure while it closes the game files, with that one's code.
        std::set<int> codes;
        for (std::size_t i = static_cast<std::size_t>(decider - r.programOperations.data());
             i < r.programOperations.size(); ++i)
          if (r.programOperations[i].faulted)
            if (const Expectation e = Expect(c.program, r.programOperations[i]);
                e.kind == Expectation::kFatal || e.kind == Expectation::kStopped)
              codes.insert(e.code);
        EXPECT_TRUE(codes.count(r.exitCode)) << "exit " << r.exitCode << "\n" << r.transcript.substr(decider->screenAt);
      } else {
        EXPECT_EQ(r.exitCode, decided.code) << r.transcript.substr(decider->screenAt);
      }
      if (decided.kind == Expectation::kStopped) {
        EXPECT_NE(r.transcript.find(decided.context, decider->screenAt), std::string::npos)
            << "no line " << decided.context << " in:\n"
            << r.transcript.substr(decider->screenAt);
        // Told after the program closed its log: the log gets a part of the
        // run's own with the line, where the disk still takes writes.
        if (c.fault != MemoryFileIo::Fault::kFromThenOn) {
          const std::string appended = AppendedAfterTheRun(fixture, r.files);
          EXPECT_NE(appended.find(decided.context), std::string::npos) << "not in the log's end:\n" << appended;
        }
        continue;
      }
      const int code = ReportedCode(*decider, injected);
      const std::string line1 =
          "**ERROR** [" + std::to_string(code) + "] - " + std::string(gamedb::IoErrorText(code)) + "\r\n";
      const std::string shown = r.transcript.substr(decider->screenAt);
      const auto at = shown.find(line1);
      ASSERT_NE(at, std::string::npos) << "no report " << line1 << " in:\n" << shown;
      const std::string rest = shown.substr(at + line1.size());
      ASSERT_EQ(rest.rfind("This error occurred: ", 0), 0u) << rest;
      const std::string line2 = rest.substr(0, rest.find("\r\n"));
      EXPECT_NE(line2.find(decided.context), std::string::npos) << line2;
    } else if (commitFailed) {
      ++tally.inCommit;
      // The work was done; writing it failed, and the run says which way
      // the files were left.
      EXPECT_EQ(r.exitCode, console::kExitCommitFailed) << r.transcript;
      const bool toldLeft =
          r.transcript.find("Nor could they be taken back: the next start of a batch program rolls them back") !=
          std::string::npos;
      const bool toldNothing =
          r.transcript.find("Nothing was changed: the files are as they were before the run.") != std::string::npos;
      EXPECT_NE(r.transcript.find("The run's changes could not be written ("), std::string::npos) << r.transcript;
      EXPECT_NE(toldLeft, toldNothing) << r.transcript;
      if (toldLeft) {
        ++tally.journals;
        EXPECT_TRUE(r.files.count(empire::kJournalFileName)) << "no journal left to roll back";
      } else {
        // The files as before; a journal that could not be removed may stay.
        Files files = r.files;
        files.erase(empire::kJournalFileName);
        EXPECT_EQ(Differences(fixture, files), "");
      }
    } else if (asWithoutSettings && c.fault != MemoryFileIo::Fault::kFromThenOn) {
      EXPECT_EQ(r.exitCode, unset.exitCode);
    } else if (!asWithoutSettings) {
      EXPECT_EQ(r.exitCode, 0) << r.transcript;
      // Passed over (every failure, when they go on): everything as after
      // the clean run.
      std::set<std::string> mayDiffer(decided.mayDiffer.begin(), decided.mayDiffer.end());
      std::set<std::string> paths;
      for (const auto& f : r.files) paths.insert(f.first);
      for (const auto& f : clean.files) paths.insert(f.first);
      for (const std::string& p : paths) {
        // The run's undo file holds its changes: it differs with them.
        if (!Persistent(p) || mayDiffer.count(p) || (!mayDiffer.empty() && IsUndoFile(p))) continue;
        const auto a = r.files.find(p);
        const auto b = clean.files.find(p);
        EXPECT_TRUE(a != r.files.end() && b != clean.files.end() && a->second == b->second)
            << p << " differs from the clean run's";
      }
      if (decided.annexation) ExpectAnnexedWithItsLine(fixture, clean, r);
    }

    std::ostringstream problems;
    if (r.exitCode != 0) {
      ++tally.failing;
      if (const std::string wrong = NothingChanged(fixture, r); !wrong.empty())
        problems << "a failed run (exit " << r.exitCode << ") " << wrong << "; ";
    } else if (r.files.count(empire::kJournalFileName)) {
      problems << "a run that ended with 0 left its journal; ";
    }
    // A commit stopped part way leaves pieces as the journal knows them.
    if (!r.files.count(empire::kJournalFileName)) ExpectWholeRecords(fixture, r, problems);
    // The log keeps what it held (the installer starts a new one).
    if (c.program != Program::kKaldinst && fixture.count("KALDORNS.LOG")) {
      const auto& old = fixture.at("KALDORNS.LOG");
      const auto now = r.files.find("KALDORNS.LOG");
      if (now == r.files.end() || now->second.size() < old.size() ||
          !std::equal(old.begin(), old.end(), now->second.begin()))
        problems << "KALDORNS.LOG lost what it held; ";
    }
    if (auto ui = r.files.find("KALDORNS.UI"); ui != r.files.end() && !ui->second.empty()) {
      const auto& b = ui->second;
      if (b.size() < 2 || b[b.size() - 2] != '\r' || b.back() != '\n')
        problems << "KALDORNS.UI ends in part of a line; ";
    }
    EXPECT_EQ(problems.str(), "");
  }
  std::printf(
      "[ FIGURES  ] %s %s, operations %llu-%llu of %llu: %d faults injected, %d failing runs checked for "
      "nothing changed, %d faults in the commit (%d left the journal to the next start)\n",
      ProgramName(c.program), FaultName(c.fault).c_str(), static_cast<unsigned long long>(first),
      static_cast<unsigned long long>(last), static_cast<unsigned long long>(count), tally.injected, tally.failing,
      tally.inCommit, tally.journals);
  if (c.fault != MemoryFileIo::Fault::kShort) EXPECT_GT(tally.injected, 0);
}

// The settings, state and cache files are written beside themselves and
// renamed into place; the uninstall file and the log are only appended to
// (the installer starts both anew, and creates KALDORNS.DAT empty before
// it writes it whole), and so is the history of the nights.
TEST(TextFiles, ReplacedWholeOrAppended) {
  for (Program p : {Program::kKaldinst, Program::kKaldorns, Program::kKaldunin, Program::kKaldrset}) {
    Files fixture = FixtureFor(p);
    // Without caches, so that they are written too.
    if (p == Program::kKaldorns)
      for (const char* f : {"FEDSPACE.DAT", "0&9PORTS.DAT", "MAXHOPS.DAT"}) fixture.erase(f);
    const RunResult r = RunProgram(p, fixture);
    ASSERT_EQ(r.exitCode, 0) << ProgramName(p) << "\n" << r.transcript;
    // What the program does; the commit below writes the changes in place.
    for (const Operation& op : r.programOperations) {
      SCOPED_TRACE(std::string(ProgramName(p)) + ": " + OpKindName(op.kind) + " " + op.path);
      const std::string name = BaseName(op.path);
      const bool temp = io::IsTemporaryName(op.path);
      if (op.kind == OpKind::kOpen && op.mode == io::OpenMode::kCreate) {
        const bool installerStart =
            p == Program::kKaldinst && (name == "KALDORNS.UI" || name == "KALDORNS.LOG" || name == "KALDORNS.DAT");
        // The history is only appended to; its first night creates it.
        const bool newHistory = p == Program::kKaldorns && name == "KALDHIST.CSV";
        EXPECT_TRUE(temp || installerStart || newHistory) << "a file made anew in place";
      }
      if (op.kind == OpKind::kRename) {
        EXPECT_TRUE(io::IsTemporaryName(op.path)) << op.path;
        EXPECT_EQ(io::TemporaryTarget(op.path), op.target);
      }
      if (op.kind == OpKind::kWrite && !temp && RecordSizeOf(op.path) == 0 && name != "TWCFIG.DAT") {
        const bool appended = name == "KALDORNS.LOG" || name == "KALDORNS.UI" || name == "KALDHIST.CSV";
        EXPECT_TRUE(appended) << "written in place";
      }
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name = std::string(ProgramName(info.param.program)) + "_" + FaultName(info.param.fault);
  if (info.param.shards > 1) name += "_part" + std::to_string(info.param.shard + 1);
  return name;
}

// The engine's night is the longest sweep by far (under the sanitizers
// most of all): its cases are cut into shards of the operations.
int ShardsOf(Program p, MemoryFileIo::Fault f) {
  if (p != Program::kKaldorns) return 1;
  return f == MemoryFileIo::Fault::kShort ? 2 : 4;
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> cases;
  for (Program p : {Program::kKaldorns, Program::kKaldinst, Program::kKaldunin, Program::kKaldrset})
    for (auto f : {MemoryFileIo::Fault::kOnce, MemoryFileIo::Fault::kFromThenOn, MemoryFileIo::Fault::kShort})
      for (int k = 0, shards = ShardsOf(p, f); k < shards; ++k) cases.push_back({p, f, k, shards});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, IoFaultSweep, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace faulttest
