// A damaged universe is refused before the run changes anything: a count of
// TWCFIG.DAT larger than its file, or a record file that ends in part of a
// record. Each batch program stops, when it reads or writes the damaged
// file, with the read error's report for the first record that is not all
// there and the file's exit code, and leaves every file as it was: no game
// record, no uninstall line, no cache file, no day file, no undo file (only
// the run log tells of the attempt). A damaged file a program never touches
// does not stop it; and the message file and the journal, which are only
// appended to, may end in part of a record, which the next append writes
// over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fault/fault_harness.h"
#include "gamedb/records.h"

namespace faulttest {
namespace {

using gamedb::GameConfig;

struct Damage {
  const char* what;
  const char* file;
  std::size_t recordSize;
  int code;
  // Sets the count of the file to one past its records; empty: the file
  // is given half a record more instead.
  std::function<void(GameConfig&, std::int16_t)> count;
};

const Damage kDamages[] = {
    {"sectorCount one past TWSECT.DAT", "TWSECT.DAT", 128, 7,
     [](GameConfig& c, std::int16_t n) { c.Set(GameConfig::sectorCount, static_cast<std::uint16_t>(n)); }},
    {"portCount one past TWPORT.DAT", "TWPORT.DAT", 120, 6,
     [](GameConfig& c, std::int16_t n) { c.Set(GameConfig::portCount, n); }},
    {"planetCount one past TWPLAN.DAT", "TWPLAN.DAT", 172, 5,
     [](GameConfig& c, std::int16_t n) { c.Set(GameConfig::planetCount, n); }},
    {"shipCount one past TWSHIP.DAT", "TWSHIP.DAT", 156, 8,
     [](GameConfig& c, std::int16_t n) { c.Set(GameConfig::shipCount, n); }},
    {"userCount one past TWUSER.DAT", "TWUSER.DAT", 1426, 9,
     [](GameConfig& c, std::int16_t n) { c.Set(GameConfig::userCount, n); }},
    {"half a record at the end of TWUSER.DAT", "TWUSER.DAT", 1426, 9, {}},
    {"half a record at the end of TWSHIP.DAT", "TWSHIP.DAT", 156, 8, {}},
    {"half a record at the end of TWSMF.DAT", "TWSMF.DAT", 186, 4, {}},
    {"half a record at the end of TWPLAN.DAT", "TWPLAN.DAT", 172, 5, {}},
    {"half a record at the end of TWCORP.DAT", "TWCORP.DAT", 110, 2, {}},
    {"half a record at the end of TWPORT.DAT", "TWPORT.DAT", 120, 6, {}},
    {"half a record at the end of TWSECT.DAT", "TWSECT.DAT", 128, 7, {}},
    {"half a record at the end of TWOPENG.DAT", "TWOPENG.DAT", 182, 11, {}},
};

// The universe a program is refused on: its sweep fixture; for the engine
// without its cache files, which a run that went on would write.
Files Undamaged(Program program) {
  Files files = FixtureFor(program);
  if (program == Program::kKaldorns)
    for (const char* f : {"FEDSPACE.DAT", "0&9PORTS.DAT", "MAXHOPS.DAT"}) files.erase(f);
  return files;
}

void Apply(const Damage& d, Files& files) {
  auto& bytes = files[GamePath(d.file)];
  if (!d.count) {
    bytes.insert(bytes.end(), d.recordSize / 2, 0x41);
    return;
  }
  auto& config = files[GamePath("TWCFIG.DAT")];
  GameConfig c;
  std::copy_n(config.begin(), GameConfig::kSize, c.bytes.begin());
  d.count(c, static_cast<std::int16_t>(bytes.size() / d.recordSize));
  std::copy_n(c.bytes.begin(), GameConfig::kSize, config.begin());
}

TEST(DamagedUniverse, IsRefusedBeforeAnyChange) {
  for (Program program : {Program::kKaldorns, Program::kKaldinst, Program::kKaldunin, Program::kKaldrset}) {
    const Files undamaged = Undamaged(program);
    // Undamaged, the run goes on and writes.
    const RunResult clean = RunProgram(program, undamaged);
    ASSERT_EQ(clean.exitCode, 0) << ProgramName(program) << "\n" << clean.transcript;
    ASSERT_NE(clean.commitAt, 0u);
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(ProgramName(program)) + ": " + d.what);
      Files files = undamaged;
      Apply(d, files);
      const std::size_t whole = files.at(GamePath(d.file)).size() / d.recordSize;
      const RunResult r = RunProgram(program, files, {}, 100000);
      ASSERT_FALSE(r.hung);
      if (!ProgramUses(program, d.file) || (AppendOnly(d.file) && !d.count)) {
        // The run goes on, and writes what it writes on undamaged files; an
        // append to the file writes over the part of a record.
        EXPECT_EQ(r.exitCode, 0) << r.transcript;
        EXPECT_NE(r.commitAt, 0u);
        const auto& after = r.files.at(GamePath(d.file));
        EXPECT_TRUE(after == files.at(GamePath(d.file)) || after.size() % d.recordSize == 0)
            << "size " << after.size();
        continue;
      }
      EXPECT_EQ(r.exitCode, d.code) << r.transcript;
      const std::string report = "**ERROR** [100] - Disk read error.\r\nThis error occurred: READING Record #" +
                                 std::to_string(whole) + ", " + GamePath(d.file) + "\r\n";
      EXPECT_NE(r.transcript.find(report), std::string::npos) << "no report " << report << " in:\n" << r.transcript;
      EXPECT_EQ(r.commitAt, 0u) << "a commit began";
      for (const auto& [path, bytes] : r.files) {
        if (path == "KALDORNS.LOG") continue;
        EXPECT_TRUE(files.count(path) && files.at(path) == bytes) << path << " was written";
      }
      for (const auto& [path, bytes] : files) EXPECT_TRUE(r.files.count(path)) << path << " was removed";
      // The refusal comes before the program's work: not one record read.
      for (const Operation& op : r.programOperations)
        if (op.kind == OpKind::kRead && RecordSizeOf(op.path) != 0) {
          ADD_FAILURE() << "a record of " << op.path << " was read first";
          break;
        }
    }
  }
}

// Each program opens (and so reads) only the record files it reads or
// writes; without the others at all, it makes the same changes as with them.
TEST(DamagedUniverse, AProgramOpensOnlyTheRecordFilesItUses) {
  for (Program program : {Program::kKaldorns, Program::kKaldinst, Program::kKaldunin, Program::kKaldrset}) {
    SCOPED_TRACE(ProgramName(program));
    const Files& files = Undamaged(program);
    const RunResult clean = RunProgram(program, files);
    ASSERT_EQ(clean.exitCode, 0) << clean.transcript;
    std::vector<std::string> opened, uses;
    for (const Operation& op : clean.operations)
      if (op.kind == OpKind::kOpen && RecordSizeOf(op.path) != 0) opened.push_back(BaseName(op.path));
    Files without = files;
    for (const auto& [path, bytes] : files) {
      if (RecordSizeOf(path) == 0) continue;
      if (ProgramUses(program, BaseName(path)))
        uses.push_back(BaseName(path));
      else
        without.erase(path);
    }
    std::sort(opened.begin(), opened.end());
    opened.erase(std::unique(opened.begin(), opened.end()), opened.end());
    EXPECT_EQ(opened, uses);
    const RunResult r = RunProgram(program, without);
    EXPECT_EQ(r.exitCode, 0) << r.transcript;
    for (const auto& [path, bytes] : clean.files)
      if (without.count(path) || !files.count(path)) {
        EXPECT_TRUE(r.files.count(path) && r.files.at(path) == bytes) << path;
      }
  }
}

}  // namespace
}  // namespace faulttest
