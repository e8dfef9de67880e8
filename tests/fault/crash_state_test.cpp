// Power cuts during a commit and during the rollback that follows it. Each
// program's clean run is recorded at the file door below its transaction;
// the recorded operations are replayed on a model of a disk that keeps what
// was synced and, of what was not, any subset of the 512-byte sectors
// written, any of the sizes the file went through and, for names made or
// removed since their directory was last synced, either state. At every sync
// point of the commit (and a few points between) sampled crash states are
// built; the next start's recovery must leave the files of before the run
// or those of the clean run. Some of those recoveries are cut in turn, at
// their own sync points, and recovered once more.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "empire/own_files.h"
#include "fault/fault_harness.h"
#include "frame/file_set.h"
#include "io/journal.h"

namespace faulttest {
namespace {

constexpr std::size_t kSector = 512;

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// One file of the model disk: what reading it shows now, and what a power
// cut keeps for certain; the writes and size changes since its last sync;
// whether its name is there now and for certain.
struct ModelFile {
  bool exists = false;
  std::string now;
  bool durableExists = false;
  std::string durable;
  struct Change {
    std::uint64_t at = 0;
    std::string bytes;  // a write; empty with resize: a size change
    bool resize = false;
    std::uint64_t size = 0;
  };
  std::vector<Change> pending;
};

class ModelDisk {
 public:
  explicit ModelDisk(const Files& files) {
    for (const auto& [path, bytes] : files) {
      ModelFile& f = files_[path];
      f.exists = f.durableExists = true;
      f.now = f.durable = Text(bytes);
    }
  }

  void Apply(const Operation& op) {
    if (op.result != 0) return;
    ModelFile& f = files_[op.path];
    switch (op.kind) {
      case OpKind::kOpen:
        if (op.mode == io::OpenMode::kCreate) {
          if (!f.exists) {
            f.exists = true;
            f.now.clear();
            f.pending.push_back({0, "", true, 0});
          } else if (!f.now.empty()) {
            f.now.clear();
            f.pending.push_back({0, "", true, 0});
          }
        }
        break;
      case OpKind::kWrite: {
        const std::string bytes = Text(op.bytes);
        const std::size_t at = static_cast<std::size_t>(op.position);
        if (f.now.size() < at + bytes.size()) f.now.resize(at + bytes.size(), '\0');
        f.now.replace(at, bytes.size(), bytes);
        f.pending.push_back({op.position, bytes, false, 0});
        break;
      }
      case OpKind::kTruncate:
        f.now.resize(static_cast<std::size_t>(op.position), '\0');
        f.pending.push_back({0, "", true, op.position});
        break;
      case OpKind::kSync:
      case OpKind::kDataSync:
        f.durable = f.now;
        f.pending.clear();
        break;
      case OpKind::kRemove:
        f.exists = false;
        break;
      case OpKind::kSyncDirectory:
        for (auto& [path, g] : files_)
          if (DirOf(path) == op.path) g.durableExists = g.exists;
        break;
      case OpKind::kRename: ADD_FAILURE() << "a rename in the commit: " << op.path; break;
      default: break;
    }
  }

  // A state a power cut may leave now.
  Files Crash(std::mt19937& random) const {
    Files out;
    for (const auto& [path, f] : files_) {
      const bool exists = f.exists == f.durableExists ? f.exists : random() % 2 == 0;
      if (!exists) continue;
      // The sizes the file went through since its sync, one of which stays.
      std::vector<std::uint64_t> sizes{f.durable.size()};
      std::uint64_t size = f.durable.size();
      for (const ModelFile::Change& c : f.pending) {
        size = c.resize ? c.size : std::max<std::uint64_t>(size, c.at + c.bytes.size());
        sizes.push_back(size);
      }
      const std::uint64_t kept = sizes[random() % sizes.size()];
      // Each sector: as synced, or as one of the writes since left it.
      std::map<std::uint64_t, std::vector<std::string>> versions;
      std::string image = f.durable;
      for (const ModelFile::Change& c : f.pending) {
        if (c.resize) {
          image.resize(static_cast<std::size_t>(c.size), '\0');
          continue;
        }
        const std::size_t at = static_cast<std::size_t>(c.at);
        if (image.size() < at + c.bytes.size()) image.resize(at + c.bytes.size(), '\0');
        image.replace(at, c.bytes.size(), c.bytes);
        for (std::uint64_t k = c.at / kSector; k * kSector < c.at + c.bytes.size(); ++k) {
          std::string sector = image.substr(static_cast<std::size_t>(k * kSector), kSector);
          sector.resize(kSector, '\0');
          versions[k].push_back(sector);
        }
      }
      std::string bytes = f.durable;
      bytes.resize(static_cast<std::size_t>(kept), '\0');
      for (const auto& [k, list] : versions) {
        const std::size_t pick = random() % (list.size() + 1);
        if (pick == list.size() || k * kSector >= kept) continue;  // as synced
        const std::size_t from = static_cast<std::size_t>(k * kSector);
        bytes.replace(from, std::min(kSector, bytes.size() - from), list[pick].substr(0, bytes.size() - from));
      }
      out[path] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    return out;
  }

 private:
  std::map<std::string, ModelFile> files_;
};

bool IsSync(OpKind k) { return k == OpKind::kSync || k == OpKind::kDataSync || k == OpKind::kSyncDirectory; }

// The files that must be as before or as the clean run left them.
Files Compared(Files files) {
  files.erase(empire::kLogFileName);
  files.erase(empire::kLockFileName);
  return files;
}

struct Tally {
  int states = 0;
  int rolledBack = 0;
  int cutRecoveries = 0;
};

// The next start's recovery on a crash state; "" when it left before or
// after. With cut, the recovery itself is cut at one of its sync points and
// recovered again.
std::string Recover(const Files& crashed, const Files& before, const Files& after, std::mt19937& random, bool cut,
                    Tally& tally) {
  io::MemoryFileIo disk;
  disk.files() = crashed;
  const io::RunFiles board = frame::BoardFiles(frame::SettingsGameDirectory(disk));
  TranscriptScreen screen;
  RecordingIo recorder(disk, screen, 0, {});
  const io::Recovery r = io::RecoverJournal(recorder, empire::kJournalFileName, board);
  if (r.outcome == io::Recovery::Outcome::kRefused || r.outcome == io::Recovery::Outcome::kForeign ||
      r.outcome == io::Recovery::Outcome::kFailed)
    return "recovery refused or failed: " + r.detail;
  if (r.outcome == io::Recovery::Outcome::kRolledBack) ++tally.rolledBack;
  const Files now = Compared(disk.files());
  if (now != before && now != after) return "the files are neither as before nor as after the run";
  if (!cut || r.outcome != io::Recovery::Outcome::kRolledBack) return "";
  std::vector<std::size_t> syncs;
  for (std::size_t k = 0; k < recorder.operations().size(); ++k)
    if (IsSync(recorder.operations()[k].kind)) syncs.push_back(k);
  if (syncs.empty()) return "";
  ModelDisk model(crashed);
  const std::size_t stop = syncs[random() % syncs.size()];
  for (std::size_t k = 0; k < stop; ++k) model.Apply(recorder.operations()[k]);
  ++tally.cutRecoveries;
  const std::string again = Recover(model.Crash(random), before, after, random, false, tally);
  return again.empty() ? "" : "after a cut rollback: " + again;
}

class CrashStates : public ::testing::TestWithParam<Program> {};

TEST_P(CrashStates, EveryTornCommitRecoversToBeforeOrAfter) {
  const Program program = GetParam();
  const Files& fixture = FixtureFor(program);
  const RunResult clean = RunProgram(program, fixture);
  ASSERT_EQ(clean.exitCode, 0) << clean.transcript;
  ASSERT_NE(clean.commitAt, 0u);
  const Files before = Compared(fixture), after = Compared(clean.files);
  ASSERT_NE(before, after);

  // Crash points: each sync of the commit and, between them, the op before.
  std::set<std::size_t> points;
  for (std::size_t k = clean.commitAt - 1; k < clean.operations.size(); ++k)
    if (IsSync(clean.operations[k].kind)) {
      points.insert(k);
      points.insert(k + 1);
    }
  points.insert(clean.operations.size());
  std::mt19937 random(static_cast<unsigned>(program) * 7919 + 17);
  constexpr int kSamplesPerPoint = 50;
  Tally tally;
  ModelDisk model(fixture);
  std::size_t replayed = 0;
  for (const std::size_t point : points) {
    for (; replayed < point; ++replayed) model.Apply(clean.operations[replayed]);
    for (int s = 0; s < kSamplesPerPoint; ++s) {
      ++tally.states;
      const std::string problem = Recover(model.Crash(random), before, after, random, s % 2 == 1, tally);
      ASSERT_EQ(problem, "") << ProgramName(program) << ": cut after operation " << point << " ("
                             << OpKindName(clean.operations[point - 1].kind) << " "
                             << clean.operations[point - 1].path << "), sample " << s;
    }
  }
  std::printf("[ CRASH    ] %s: %d crash states at %zu points, all recovered (%d rolled back, %d of them cut "
              "and recovered again)\n",
              ProgramName(program), tally.states + tally.cutRecoveries, points.size(), tally.rolledBack,
              tally.cutRecoveries);
  EXPECT_GT(tally.rolledBack, 0) << "no state needed a rollback: the sampling misses the commit";
}

INSTANTIATE_TEST_SUITE_P(Programs, CrashStates,
                         ::testing::Values(Program::kKaldinst, Program::kKaldorns, Program::kKaldrset,
                                           Program::kKaldunin),
                         [](const auto& param) { return std::string(ProgramName(param.param)); });

}  // namespace
}  // namespace faulttest
