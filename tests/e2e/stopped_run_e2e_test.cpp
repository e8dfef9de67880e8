// A journal a stopped batch run left behind, met by the programs that are not
// batch programs: twverse set, twverse make --force and kaldcfg roll it back
// (or refuse, when the files changed since) before they change anything.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "empire/own_files.h"
#include "frame/file_set.h"
#include "io/change_set.h"
#include "io/journal.h"
#include "support/e2e.h"
#include "support/journal_fixture.h"

namespace {

// Leaves dir as a commit stopped after writing its pieces leaves it: the
// journal of a change of the file's first bytes, and the file changed.
// With changedSince, those bytes hold neither image (the game wrote there).
void LeaveStoppedCommit(const std::string& dir, const std::string& file, bool changedSince) {
  const std::string before = e2e::ReadFile(dir + "/" + file);
  ASSERT_GE(before.size(), 8u);
  std::string after = before;
  for (std::size_t i = 0; i < 8; ++i) after[i] = static_cast<char>(after[i] ^ 0x5A);
  io::FileChange change;
  change.path = file;
  change.existedBefore = change.existsAfter = true;
  change.sizeBefore = change.sizeAfter = before.size();
  change.regions.push_back({0, before.substr(0, 8), after.substr(0, 8)});
  e2e::WriteFile(dir + "/" + empire::kJournalFileName, e2e::JournalFor(dir, {change}));
  if (changedSince) after[3] = static_cast<char>(after[3] ^ 0x01);
  e2e::WriteFile(dir + "/" + file, after);
}

struct Case {
  const char* name;
  const char* file;               // the file the journal names, under the working directory
  std::vector<std::string> args;  // "@" stands for the game directory
  const char* program;
};

const Case kCases[] = {
    {"TwverseSet", "tw/TWCFIG.DAT", {"set", "@", "TWCFIG.DAT", "0", "currentDay=7"}, "twverse"},
    {"TwverseMakeForce", "tw/TWSHIP.DAT", {"make", "@", "--sectors", "60", "--seed", "3", "--force"}, "twverse"},
    // Not on a terminal, kaldcfg stops after its start: the recovery is done.
    {"Kaldcfg", "KALDORNS.INI", {}, "kaldcfg"},
};

std::vector<std::string> Args(const Case& c, const std::string& gameDir) {
  std::vector<std::string> args = c.args;
  for (std::string& a : args)
    if (a == "@") a = gameDir;
  return args;
}

class StoppedRun : public ::testing::TestWithParam<Case> {};

TEST_P(StoppedRun, IsRolledBackBeforeTheProgramChangesAnything) {
  const Case& c = GetParam();
  // What the program does with no journal about, from the same start.
  e2e::TempDir clean;
  e2e::TempDir dir;
  for (const e2e::TempDir* d : {&clean, &dir}) {
    e2e::MakeUniverse(d->path(), 60, 1);
    e2e::WriteSettings(d->path(), {});
  }
  const e2e::Result expected = e2e::Run(clean.path(), c.program, Args(c, clean / "tw"));

  LeaveStoppedCommit(dir.path(), c.file, false);
  const e2e::Result r = e2e::Run(dir.path(), c.program, Args(c, dir / "tw"));
  EXPECT_EQ(r.code, expected.code) << r.err;
  EXPECT_NE(r.err.find(std::string(c.file) + " are back as they were before it"), std::string::npos) << r.err;
  EXPECT_FALSE(e2e::FileExists(dir / empire::kJournalFileName));
  auto got = e2e::Snapshot(dir / "tw");
  EXPECT_TRUE(got == e2e::Snapshot(clean / "tw")) << "the game files equal a run without the journal";
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.INI"), e2e::ReadFile(clean / "KALDORNS.INI"));
}

TEST_P(StoppedRun, ChangedSinceIsRefusedWithNothingWritten) {
  const Case& c = GetParam();
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 60, 1);
  e2e::WriteSettings(dir.path(), {});
  LeaveStoppedCommit(dir.path(), c.file, true);
  const auto game = e2e::Snapshot(dir / "tw");
  const std::string journal = e2e::ReadFile(dir / empire::kJournalFileName);
  const std::string ini = e2e::ReadFile(dir / "KALDORNS.INI");

  const e2e::Result r = e2e::Run(dir.path(), c.program, Args(c, dir / "tw"));
  EXPECT_EQ(r.code, console::kExitChangedSince) << r.err;
  EXPECT_NE(r.err.find(io::kDiscardJournalOption), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("has been changed since"), std::string::npos) << r.err;
  EXPECT_EQ(e2e::ReadFile(dir / empire::kJournalFileName), journal);
  EXPECT_TRUE(e2e::Snapshot(dir / "tw") == game);
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.INI"), ini);
}

INSTANTIATE_TEST_SUITE_P(Programs, StoppedRun, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
