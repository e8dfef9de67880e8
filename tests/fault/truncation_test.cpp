// Each game file cut at every byte of its first and its last record and at
// every record boundary, under each batch program. A record the program
// reads that is not all there ends the run with the report of a read error
// ("READING Record #n" and the file's name, or "Reading" for TWCFIG.DAT)
// and the file's exit code; a run that never reads past the cut ends as a
// clean one does, with 0.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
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

// What is wrong with the run of program on files with one file cut, or "".
std::string CheckCut(Program program, const Files& files, const CutFile& f, std::size_t cut) {
  const std::string path = GamePath(f.name);
  const RunResult r = RunProgram(program, files, {}, 100000);
  std::ostringstream out;
  out << ProgramName(program) << ", " << f.name << " cut to " << cut << " bytes: ";
  if (r.hung) return out.str() + "the run did not end";
  // The first read of the file that came up short.
  const Operation* shortRead = nullptr;
  for (const Operation& op : r.operations)
    if (op.kind == OpKind::kRead && op.path == path && op.result == 0 && op.got < op.asked) {
      shortRead = &op;
      break;
    }
  if (shortRead == nullptr) {
    if (r.exitCode != 0) out << "exit " << r.exitCode << " without reading past the cut\n" << r.transcript;
    return r.exitCode != 0 ? out.str() : "";
  }
  if (r.exitCode != f.code) out << "exit " << r.exitCode << ", not " << f.code << "; ";
  const std::string context =
      f.code == 1 ? "Reading " + path
                  : "READING Record #" + std::to_string(shortRead->position / f.recordSize) + ", " + path;
  const std::string report = "**ERROR** [100] - Disk read error.\r\nThis error occurred: " + context + "\r\n";
  if (r.transcript.find(report, shortRead->screenAt) == std::string::npos)
    out << "no report " << report << " in:\n" << r.transcript.substr(shortRead->screenAt);
  return r.exitCode != f.code || r.transcript.find(report, shortRead->screenAt) == std::string::npos ? out.str() : "";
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
