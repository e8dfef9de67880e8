// The system's own files in another letter case, as a copy from a DOS disk
// leaves them: every program takes kaldorns.ui for KALDORNS.UI (and so on),
// makes no second file beside it, and refuses to start when one file is
// there under two names.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/text.h"
#include "gamedb/records.h"
#include "support/board_fixture.h"
#include "support/e2e.h"

namespace {

using gamedb::Ship;
using gamedb::User;

const char* const kOwn[] = {"KALDORNS.INI", "KALDORNS.DAT", "KALDORNS.UI", "KALDORNS.LOG",
                            "KALDORNS.DAY", "FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT"};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Renames every own file of dir to lower case.
void LowerOwnFiles(const std::string& dir) {
  for (const char* name : kOwn) {
    const std::string from = dir + "/" + name;
    if (e2e::FileExists(from)) ASSERT_EQ(std::rename(from.c_str(), (dir + "/" + Lower(name)).c_str()), 0) << name;
  }
}

// The names of the working directory's files (the game directory left out).
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& [path, content] : e2e::Snapshot(dir)) {
    if (path.find('/') == std::string::npos) names.insert(path);
  }
  return names;
}

// No file is there twice, under names differing only in case.
void ExpectNoTwins(const std::set<std::string>& names) {
  std::set<std::string> seen;
  for (const std::string& name : names) EXPECT_TRUE(seen.insert(Lower(name)).second) << name;
}

TEST(OwnFilesE2E, LowerCaseNamesAreTheSystemsFiles) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 300, 7);
  e2e::WriteSettings(dir.path(), {{"EnableLogging", "Y"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  LowerOwnFiles(dir.path());
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  EXPECT_FALSE(e2e::FileExists(dir / "MAXHOPS.DAT")) << "maxhops.dat was found";
  EXPECT_TRUE(e2e::FileExists(dir / "KALDORNS.UI")) << "a new file is made in upper case";

  LowerOwnFiles(dir.path());
  const std::set<std::string> names = Names(dir.path());
  const auto game = e2e::Snapshot(dir / "tw");

  // A second installation sees the first one's kaldorns.ui.
  const e2e::Result again = e2e::Run(dir.path(), "kaldinst", {});
  EXPECT_EQ(again.code, 1) << again.out;
  EXPECT_NE(again.out.find("Uninstall file: KALDORNS.UI found."), std::string::npos) << again.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);

  // A night keeps to the lower-case files.
  ASSERT_EQ(e2e::Run(dir.path(), "kaldrset", {}).code, 0);
  const e2e::Result night = e2e::Run(dir.path(), "kaldorns", {}, "", {{"KALDORNS_SEED", "5"}});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  const std::set<std::string> after = Names(dir.path());
  for (const std::string& name : names) EXPECT_TRUE(after.count(name)) << name;
  ExpectNoTwins(after);
  EXPECT_TRUE(after.count("KALDORNS.DAY")) << "a new file, in upper case";
  LowerOwnFiles(dir.path());

  // The uninstaller finds them all and takes the whole empire out.
  const e2e::Result removal = e2e::Run(dir.path(), "kaldunin", {});
  ASSERT_EQ(removal.code, 0) << removal.out << removal.err;
  const std::set<std::string> left = Names(dir.path());
  for (const char* gone :
       {"kaldorns.dat", "kaldorns.ui", "kaldorns.day", "fedspace.dat", "maxhops.dat", "0&9ports.dat"})
    EXPECT_FALSE(left.count(gone)) << gone;
  EXPECT_TRUE(left.count("kaldorns.ini") && left.count("kaldorns.log"));
  ExpectNoTwins(left);
  for (const User& user : e2e::Records<User>(dir / "tw/TWUSER.DAT"))
    EXPECT_EQ(console::UpperText(user.Get(User::secondName)).find("KALDORN"), std::string::npos);
  for (const Ship& ship : e2e::Records<Ship>(dir / "tw/TWSHIP.DAT"))
    EXPECT_EQ(ship.Get(Ship::name).find("K'"), std::string::npos) << ship.Get(Ship::name);
}

// The game's files renamed to lower case between two runs: each run looks
// at the directory afresh, works on the lower-case files and makes no
// upper-case twin of any.
class OwnFilesOnABoard : public e2e::SmallBoardTest {};

TEST_F(OwnFilesOnABoard, GameFilesRenamedBetweenRunsAreFound) {
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  ASSERT_EQ(e2e::Run(dir.path(), "kaldrset", {}).code, 0);
  std::set<std::string> lowered;
  for (const auto& [name, content] : e2e::Snapshot(dir / "tw")) {
    ASSERT_EQ(std::rename((dir / "tw/" + name).c_str(), (dir / "tw/" + Lower(name)).c_str()), 0) << name;
    lowered.insert(Lower(name));
  }
  const std::string users = e2e::ReadFile(dir / "tw/twuser.dat");
  const e2e::Result night = e2e::Run(dir.path(), "kaldorns", {}, "", {{"KALDORNS_SEED", "5"}});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  const e2e::Result reset = e2e::Run(dir.path(), "kaldrset", {});
  ASSERT_EQ(reset.code, 0) << reset.out << reset.err;
  EXPECT_NE(reset.out.find("have been reset to 200 for today"), std::string::npos) << reset.out;
  std::set<std::string> after;
  for (const auto& [name, content] : e2e::Snapshot(dir / "tw")) after.insert(name);
  EXPECT_EQ(after, lowered);
  EXPECT_NE(e2e::ReadFile(dir / "tw/twuser.dat"), users) << "the night and the reset wrote the users";
}

TEST(OwnFilesE2E, OneFileUnderTwoNamesIsRefused) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 300, 7);
  e2e::WriteSettings(dir.path(), {});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  e2e::WriteFile(dir / "kaldorns.ui", e2e::ReadFile(dir / "KALDORNS.UI"));
  const auto before = e2e::Snapshot(dir.path());
  for (const char* program : {"kaldinst", "kaldorns", "kaldrset", "kaldunin"}) {
    SCOPED_TRACE(program);
    const e2e::Result r = e2e::Run(dir.path(), program, {});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("\xC2\xBB KALDORNS.UI and kaldorns.ui are one file in two cases: keep one.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(e2e::Snapshot(dir.path()), before);
  }
}

}  // namespace
