// Each game file cut at every byte of its first and its last record and at
// every record boundary, under each batch program. A record file the
// program reads or writes that ends in part of a record (but for the
// message file and the journal, which are only appended to and may), or
// holds fewer records than its count in TWCFIG.DAT names, is refused before
// the run changes anything: the report of a read error for the first record
// that is not all there ("READING Record #n" and the file's name) and the
// file's exit code, and every file as it was. A file the program never
// touches does not stop it. A TWCFIG.DAT cut short is a read error too
// ("Reading" and its name, exit 1). Otherwise a record the program reads
// that is not all there ends the run with that report, and a run that never
// reads past the cut ends as a clean one does, with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "fault/fault_harness.h"
#include "gamedb/records.h"

namespace faulttest {
namespace {

struct CutFile {
  const char* name;
  std::size_t recordSize;
  int code;
};

constexpr CutFile kCutFiles[] = {
    {"TWCFIG.DAT", 354, 1}, {"TWSECT.DAT", 128, 7}, {"TWPORT.DAT", 120, 6},
    {"TWPLAN.DAT", 172, 5}, {"TWSHIP.DAT", 156, 8}, {"TWUSER.DAT", 1426, 9},
    {"TWCORP.DAT", 110, 2}, {"TWSMF.DAT", 186, 4},  {"TWOPENG.DAT", 182, 11},
};

std::set<std::size_t> CutPoints(std::size_t size, std::size_t record) {
  std::set<std::size_t> cuts;
  for (std::size_t k = 0; k <= std::min(record, size); ++k) cuts.insert(k);
  for (std::size_t k = size >= record ? size - record : 0; k < size; ++k) cuts.insert(k);
  for (std::size_t k = 0; k < size; k += record) cuts.insert(k);
  return cuts;
}

class Truncation : public ::testing::TestWithParam<Program> {};

// The count of TWCFIG.DAT that the file's records must cover, or -1.
std::int64_t CountOf(const Files& files, const CutFile& f) {
  gamedb::GameConfig c;
  const auto& bytes = files.at(GamePath("TWCFIG.DAT"));
  std::copy_n(bytes.begin(), gamedb::GameConfig::kSize, c.bytes.begin());
  const std::string name = f.name;
  if (name == "TWSECT.DAT") return c.Get(gamedb::GameConfig::sectorCount);
  if (name == "TWPORT.DAT") return c.Get(gamedb::GameConfig::portCount);
  if (name == "TWPLAN.DAT") return c.Get(gamedb::GameConfig::planetCount);
  if (name == "TWSHIP.DAT") return c.Get(gamedb::GameConfig::shipCount);
  if (name == "TWUSER.DAT") return c.Get(gamedb::GameConfig::userCount);
  return -1;
}

// The files other than the run log that differ.
std::string Changed(const Files& before, const Files& after) {
  std::string out;
  for (const auto& [path, bytes] : after)
    if (path != "KALDORNS.LOG" && (!before.count(path) || before.at(path) != bytes)) out += path + " ";
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) out += path + " (removed) ";
  return out;
}

// What is wrong with the run of program on files with one file cut, or "".
std::string CheckCut(Program program, const Files& files, const CutFile& f, std::size_t cut) {
  const std::string path = GamePath(f.name);
  const RunResult r = RunProgram(program, files, {}, 100000);
  std::ostringstream out;
  out << ProgramName(program) << ", " << f.name << " cut to " << cut << " bytes: ";
  if (r.hung) return out.str() + "the run did not end";
  const std::int64_t count = CountOf(files, f);
  const std::size_t whole = cut / f.recordSize;
  if (f.code != 1 && ProgramUses(program, f.name) &&
      ((cut % f.recordSize != 0 && !AppendOnly(f.name)) || (count >= 0 && static_cast<std::int64_t>(whole) <= count))) {
    // Refused before any change, the report naming the first record that
    // is not all there.
    const std::string report = "**ERROR** [100] - Disk read error.\r\nThis error occurred: READING Record #" +
                               std::to_string(whole) + ", " + path + "\r\n";
    if (r.exitCode != f.code) out << "exit " << r.exitCode << ", not " << f.code << "; ";
    if (r.transcript.find(report) == std::string::npos) out << "no report " << report << " in:\n" << r.transcript;
    if (const std::string changed = Changed(files, r.files); !changed.empty()) out << "changed: " << changed;
    return r.exitCode != f.code || r.transcript.find(report) == std::string::npos || !Changed(files, r.files).empty()
               ? out.str()
               : "";
  }
  // The first read of the file that came up short.
  const Operation* shortRead = nullptr;
  for (const Operation& op : r.programOperations)
    if (op.kind == OpKind::kRead && op.path == path && op.result == 0 && op.got < op.asked) {
      shortRead = &op;
      break;
    }
  if (shortRead == nullptr) {
    if (r.exitCode != 0) out << "exit " << r.exitCode << " without reading past the cut\n" << r.transcript;
    return r.exitCode != 0 ? out.str() : "";
  }
  if (r.exitCode != f.code) out << "exit " << r.exitCode << ", not " << f.code << "; ";
  if (const std::string changed = Changed(files, r.files); !changed.empty()) out << "changed: " << changed << "; ";
  const std::string context =
      f.code == 1 ? "Reading " + path
                  : "READING Record #" + std::to_string(shortRead->position / f.recordSize) + ", " + path;
  const std::string report = "**ERROR** [100] - Disk read error.\r\nThis error occurred: " + context + "\r\n";
  if (r.transcript.find(report, shortRead->screenAt) == std::string::npos)
    out << "no report " << report << " in:\n" << r.transcript.substr(shortRead->screenAt);
  return r.exitCode != f.code || r.transcript.find(report, shortRead->screenAt) == std::string::npos ||
                 !Changed(files, r.files).empty()
             ? out.str()
             : "";
}

TEST_P(Truncation, EveryCutOfEveryGameFile) {
  const Program program = GetParam();
  const Files& fixture = FixtureFor(program);
  struct Cut {
    const CutFile* file;
    std::size_t at;
  };
  std::vector<Cut> cuts;
  for (const CutFile& f : kCutFiles) {
    const std::string path = GamePath(f.name);
    ASSERT_TRUE(fixture.count(path)) << path;
    for (std::size_t cut : CutPoints(fixture.at(path).size(), f.recordSize)) cuts.push_back({&f, cut});
  }
  const std::vector<std::string> found = InParallel(cuts.size(), [&](std::size_t i) {
    Files files = fixture;
    files[GamePath(cuts[i].file->name)].resize(cuts[i].at);
    return CheckCut(program, files, *cuts[i].file, cuts[i].at);
  });
  for (const std::string& f : found) EXPECT_EQ(f, "");
  EXPECT_GT(cuts.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, Truncation,
                         ::testing::Values(Program::kKaldorns, Program::kKaldinst, Program::kKaldunin,
                                           Program::kKaldrset),
                         [](const ::testing::TestParamInfo<Program>& p) { return ProgramName(p.param); });

}  // namespace
}  // namespace faulttest
