// Each game file cut at every byte of its first and its last record and at
// every record boundary, under each batch program. A record the program
// reads that is not all there ends the run with the report of a read error
// ("READING Record #n" and the file's name, or "Reading" for TWCFIG.DAT)
// and the file's exit code; a run that never reads past the cut ends as a
// clean one does, with 0.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fault/fault_harness.h"

namespace faulttest {
namespace {

struct CutFile {
  const char* name;
  std::size_t recordSize;
  int code;
};

constexpr CutFile kCutFiles[] = {
    {"TWCFIG.DAT", 354, 1}, {"TWSECT.DAT", 128, 7},  {"TWPORT.DAT", 120, 6},   {"TWPLAN.DAT", 172, 5},
    {"TWSHIP.DAT", 156, 8}, {"TWUSER.DAT", 1426, 9}, {"TWCORP.DAT", 110, 2},   {"TWSMF.DAT", 186, 4},
    {"TWOPENG.DAT", 182, 11},
};

std::set<std::size_t> CutPoints(std::size_t size, std::size_t record) {
  std::set<std::size_t> cuts;
  for (std::size_t k = 0; k <= std::min(record, size); ++k) cuts.insert(k);
  for (std::size_t k = size >= record ? size - record : 0; k < size; ++k) cuts.insert(k);
  for (std::size_t k = 0; k < size; k += record) cuts.insert(k);
  return cuts;
}

class Truncation : public ::testing::TestWithParam<Program> {};

TEST_P(Truncation, EveryCutOfEveryGameFile) {
  const Program program = GetParam();
  const Files& fixture = FixtureFor(program);
  int runs = 0;
  for (const CutFile& f : kCutFiles) {
    const std::string path = GamePath(f.name);
    ASSERT_TRUE(fixture.count(path)) << path;
    const std::size_t size = fixture.at(path).size();
    for (std::size_t cut : CutPoints(size, f.recordSize)) {
      Files files = fixture;
      files[path].resize(cut);
      const RunResult r = RunProgram(program, files, {}, 100000);
      ++runs;
      SCOPED_TRACE(std::string(ProgramName(program)) + ", " + f.name + " cut to " + std::to_string(cut) + " bytes");
      ASSERT_FALSE(r.hung);
      // The first read of the file that came up short.
      const Operation* shortRead = nullptr;
      for (const Operation& op : r.operations)
        if (op.kind == OpKind::kRead && op.path == path && op.result == 0 && op.got < op.asked) {
          shortRead = &op;
          break;
        }
      if (shortRead == nullptr) {
        EXPECT_EQ(r.exitCode, 0) << r.transcript;
        continue;
      }
      EXPECT_EQ(r.exitCode, f.code) << r.transcript;
      const std::string context = f.code == 1 ? "Reading " + path
                                              : "READING Record #" +
                                                    std::to_string(shortRead->position / f.recordSize) + ", " + path;
      const std::string report =
          "**ERROR** [100] - Disk read error.\r\nThis error occurred: " + context + "\r\n";
      EXPECT_NE(r.transcript.find(report, shortRead->screenAt), std::string::npos)
          << "no report " << report << " in:\n" << r.transcript.substr(shortRead->screenAt);
    }
  }
  EXPECT_GT(runs, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, Truncation,
                         ::testing::Values(Program::kKaldorns, Program::kKaldinst, Program::kKaldunin,
                                           Program::kKaldrset),
                         [](const ::testing::TestParamInfo<Program>& info) { return ProgramName(info.param); });

}  // namespace
}  // namespace faulttest
