// Files planted in the working directory by whoever can write it, met by the
// real programs (which cron may run as root): a journal or an undo file
// naming a file outside the board, a `..` path, a size of a terabyte, or
// copied from another board; links where the board's files belong. Each is
// refused with nothing written, and the file it aimed at stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "empire/own_files.h"
#include "frame/file_set.h"
#include "io/digest.h"
#include "io/journal.h"
#include "io/run_lock.h"
#include "io/undo_file.h"
#include "support/board_fixture.h"
#include "support/e2e.h"
#include "support/journal_fixture.h"

namespace {

namespace fs = std::filesystem;

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string Raw(const std::array<std::uint8_t, 32>& h) { return std::string(h.begin(), h.end()); }

// A whole journal of version 2 (files named by path), as any user can
// compute one: one file, one piece whose before-image is what a rollback
// writes and whose after-image is what the file holds now.
std::string JournalV2(const std::string& path, bool existed, std::uint64_t sizeBefore, std::uint64_t sizeAfter,
                      const std::string& before, const std::string& now) {
  std::string out = "KALDJRNL";
  PutU32(out, 2);
  PutU32(out, 1);
  PutU32(out, static_cast<std::uint32_t>(path.size()));
  out += path;
  out += static_cast<char>(existed ? 1 : 0);
  PutU64(out, sizeBefore);
  out += static_cast<char>(1);
  PutU64(out, sizeAfter);
  PutU32(out, 0755);
  PutU32(out, 1);
  PutU64(out, 0);
  PutU64(out, before.size());
  out += before;
  PutU64(out, now.size());
  out += Raw(io::Sha256Of(now));
  out += Raw(io::Sha256Of(out));
  return out + "KALDEND.";
}

// A journal of version 3 (SHA-256 digests) or 4 (XXH3-128) naming a base
// name that is not one of the set.
std::string JournalNaming(std::uint32_t version, const std::string& name, const std::string& now) {
  const auto digest = [&](const std::string& bytes) {
    if (version >= 4) {
      const auto d = io::Xxh128Of(bytes);
      return std::string(d.begin(), d.end());
    }
    return Raw(io::Sha256Of(bytes));
  };
  std::string out = "KALDJRNL";
  PutU32(out, version);
  PutU64(out, 0);
  PutU64(out, 0);
  PutU32(out, 1);
  out += static_cast<char>(0);
  PutU32(out, static_cast<std::uint32_t>(name.size()));
  out += name;
  out += static_cast<char>(1);
  PutU64(out, now.size());
  out += static_cast<char>(1);
  PutU64(out, now.size());
  PutU32(out, 0xFFFFFFFF);
  out += digest(std::string());
  PutU32(out, 1);
  PutU64(out, 0);
  PutU64(out, now.size());
  out += std::string(now.size(), 'X');
  PutU64(out, now.size());
  out += digest(now);
  out += Raw(io::Sha256Of(out));
  return out + "KALDEND.";
}

class HostileFilesE2E : public e2e::SmallBoardTest {
 protected:
  void SetUp() override {
    SmallBoardTest::SetUp();
    e2e::WriteFile(outside / "victim", kVictim);
    ::chmod((outside / "victim").c_str(), 0644);
  }
  // Runs program; the exit code, with the victim, the game files and the
  // planted file unchanged, and no lock note left anywhere.
  e2e::Result RunRefused(const std::string& program, const std::vector<std::string>& args, const std::string& planted) {
    const auto game = e2e::Snapshot(dir / "tw");
    const std::string bytes = e2e::ReadFile(dir / planted);
    const e2e::Result r = e2e::Run(dir.path(), program, args, "", {{"KALDORNS_LOCK_WAIT", "0"}});
    EXPECT_EQ(e2e::ReadFile(outside / "victim"), kVictim);
    EXPECT_TRUE(e2e::Snapshot(dir / "tw") == game) << "a game file was written";
    EXPECT_EQ(e2e::ReadFile(dir / planted), bytes) << planted << " is kept as it was";
    for (const std::string& d : {dir.path(), outside.path(), dir / "tw"})
      EXPECT_FALSE(e2e::FileExists(d + "/" + empire::kLockFileName)) << d;
    return r;
  }
  static constexpr const char* kVictim = "root:x:0:0:root:/root:/bin/sh\n";
  static constexpr const char* kState = "home 12\r\n";
  e2e::TempDir outside;
};

TEST_F(HostileFilesE2E, AForgedJournalIsRefusedAndWritesNothing) {
  const std::string victim = outside / "victim";
  const std::string relative = fs::relative(victim, dir.path()).string();
  const std::string dat = "home 12\r\n";
  struct Case {
    const char* name;
    std::string journal;
    const char* told;
  } cases[] = {
      {"an absolute path", JournalV2(victim, true, 5, sizeof kVictim - 1, "EVIL!", kVictim), "outside the board"},
      {"a .. path", JournalV2(relative, true, 5, sizeof kVictim - 1, "EVIL!", kVictim), "outside the board"},
      {"a .. path to a name of the set", JournalV2("../KALDORNS.DAT", true, 5, 9, "EVIL!", "home 12\r\n"),
       "is in neither"},
      {"a name outside the set", JournalNaming(3, "../victim", kVictim), "not a file of these programs"},
      {"a name outside the set, version 4", JournalNaming(4, "../victim", kVictim), "not a file of these programs"},
      {"a size of a terabyte", JournalV2("tw/TWUSER.DAT", true, std::uint64_t{1} << 40, 0, "", ""),
       "a size no such file can have"},
      // Says the run made KALDORNS.DAT, so that a rollback would delete it.
      {"an existing file as made by the run", JournalV2("KALDORNS.DAT", false, 0, 0, "", ""), "changed since"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::WriteFile(dir / "KALDORNS.DAT", dat);
    e2e::WriteFile(dir / "KALDORNS.JNL", c.journal);
    const e2e::Result r = RunRefused("kaldrset", {}, "KALDORNS.JNL");
    EXPECT_EQ(r.code, console::kExitChangedSince) << r.out;
    EXPECT_NE(r.out.find(c.told), std::string::npos) << r.out;
    EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAT"), dat);
  }
}

// A whole journal of a stopped night of another board, copied here: its
// files are named like ours, but it belongs to other directories.
TEST_F(HostileFilesE2E, AJournalOfAnotherBoardIsRefused) {
  e2e::TempDir other;
  e2e::MakeUniverse(other.path(), 300, 5);
  e2e::WriteSettings(other.path(), {{"TurnsPerDay", "200"}});
  const std::string users = e2e::ReadFile(dir / "tw/TWUSER.DAT");
  io::FileChange change{"tw/TWUSER.DAT", true, users.size(), true, users.size(), {}, {}};
  change.regions.push_back({0, users.substr(0, 4), "XXXX"});
  e2e::WriteFile(dir / "KALDORNS.JNL", e2e::JournalFor(other.path(), {change}));
  const e2e::Result r = RunRefused("kaldrset", {}, "KALDORNS.JNL");
  EXPECT_EQ(r.code, console::kExitChangedSince) << r.out;
  EXPECT_NE(r.out.find("written for the directories of inodes"), std::string::npos) << r.out;
  // Asked to, the journal goes, and the sysop is told what it held.
  const e2e::Result dropped = e2e::Run(dir.path(), "kaldrset", {"--drop-journal"});
  EXPECT_EQ(dropped.code, 0) << dropped.out;
  EXPECT_NE(dropped.out.find("it named tw/TWUSER.DAT"), std::string::npos) << dropped.out;
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.JNL"));
}

// An undo file as version 2 wrote them (paths), naming path.
// existed false: the run made the file, and taking it back deletes it;
// after empty and removed: the run removed the file. Version 1 has no mode.
std::string UndoV2(const std::string& path, std::uint64_t sizeBefore, const std::string& before,
                   const std::string& after, bool existed = true, int version = 2, bool removed = false) {
  std::string body = "KALDUNDO " + std::to_string(version) +
                     "\r\nprogram kaldorns\r\nday 7\r\ntime 2027-01-02 03:04:05\r\ndigest " +
                     io::Sha256Hex(after) + "\r\nfiles 1\r\nfile " + std::to_string(path.size()) + " " + path +
                     "\r\nexisted " + (existed ? "1 " : "0 ") + std::to_string(sizeBefore) +
                     (removed ? " exists 0 " : " exists 1 ") + std::to_string(after.size()) + " regions 1" +
                     (version >= 2 ? " mode -" : "") + "\r\nregion 0 " + std::to_string(before.size()) + " " +
                     std::to_string(after.size()) + "\r\n" + before + after + "\r\n";
  return body + "end " + io::Sha256Hex(body) + "\r\n";
}

TEST_F(HostileFilesE2E, AForgedUndoFileIsRefusedAndWritesNothing) {
  const std::string victim = outside / "victim";
  const std::string relative = fs::relative(victim, dir.path()).string();
  const std::string keys = "ssh-ed25519 AAAA attacker\n";
  struct Case {
    const char* name;
    std::string undo;
    const char* told;
  } cases[] = {
      {"an absolute path", UndoV2(victim, keys.size(), keys, kVictim), "outside the board"},
      {"a .. path", UndoV2(relative, keys.size(), keys, kVictim), "outside the board"},
      {"a .. path to a name of the set", UndoV2("tw/../../TWUSER.DAT", keys.size(), keys, kVictim), "is in neither"},
      {"a size of a terabyte", UndoV2("tw/TWUSER.DAT", std::uint64_t{1} << 40, "", ""), "no such file can have"},
      // Says the run made a file of a sibling board (its bytes as they are),
      // so that taking it back would delete it.
      {"an existing file of a sibling directory as made by the run",
       UndoV2(fs::relative(outside / "KALDORNS.DAT", dir.path()).string(), 0, "", kState, false), "is in neither"},
  };
  e2e::WriteFile(outside / "KALDORNS.DAT", kState);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::WriteFile(dir / "KALDUNDO.001", c.undo);
    const e2e::Result listed = RunRefused("kaldorns", {"--list-undo"}, "KALDUNDO.001");
    EXPECT_EQ(listed.code, 0);
    EXPECT_NE(listed.out.find("KALDUNDO.001  cannot be used: "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(c.told), std::string::npos) << listed.out;
    const e2e::Result r = RunRefused("kaldorns", {"--undo"}, "KALDUNDO.001");
    EXPECT_EQ(r.code, console::kExitChangedSince) << r.out;
    EXPECT_NE(r.out.find(c.told), std::string::npos) << r.out;
    EXPECT_EQ(e2e::ReadFile(outside / "KALDORNS.DAT"), kState) << "the sibling's file is kept";
  }
}

// Undo files as versions 1 and 2 wrote them (paths, no directories line)
// are still taken back when the files they name are the board's: a record
// of TWUSER.DAT changed, KALDORNS.DAT made, KALDORNS.DAT removed.
TEST_F(HostileFilesE2E, AnUndoFileOfAnEarlierVersionIsStillTakenBack) {
  const std::string users = e2e::ReadFile(dir / "tw/TWUSER.DAT");
  std::string night = users;
  night.replace(100, 6, "NIGHT!");
  struct Case {
    const char* name;
    const char* path;
    std::string undo;
    std::string now;     // the file as the run left it
    bool made;           // by the run: taken back, it goes
    std::string before;  // or what it held before
  } cases[] = {
      {"a game file the run changed", "tw/TWUSER.DAT", UndoV2("tw/TWUSER.DAT", users.size(), users, night), night,
       false, users},
      {"a file of ours the run made", "KALDORNS.DAT", UndoV2("KALDORNS.DAT", 0, "", kState, false), kState, true, ""},
      {"version 1: a game file the run changed", "tw/TWUSER.DAT",
       UndoV2("tw/TWUSER.DAT", users.size(), users, night, true, 1), night, false, users},
      {"version 1: a file of ours the run removed", "KALDORNS.DAT",
       UndoV2("KALDORNS.DAT", std::string(kState).size(), kState, "", true, 1, true), "", false, kState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.now.empty())
      e2e::RemoveFile(dir / c.path);
    else
      e2e::WriteFile(dir / c.path, c.now);
    e2e::WriteFile(dir / "KALDUNDO.001", c.undo);
    const e2e::Result listed = e2e::Run(dir.path(), "kaldorns", {"--list-undo"});
    EXPECT_EQ(listed.code, 0) << listed.out;
    EXPECT_EQ(listed.out.find("cannot be used"), std::string::npos) << listed.out;
    const e2e::Result r = e2e::Run(dir.path(), "kaldorns", {"--undo"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    if (c.made)
      EXPECT_FALSE(e2e::FileExists(dir / c.path));
    else
      EXPECT_TRUE(e2e::ReadFile(dir / c.path) == c.before) << "not as before";
    EXPECT_EQ(e2e::ReadFile(outside / "victim"), kVictim);
  }
}

// An undo file a night of another board wrote, copied here.
TEST_F(HostileFilesE2E, AnUndoFileOfAnotherBoardIsRefused) {
  e2e::TempDir other;
  e2e::MakeUniverse(other.path(), 300, 5);
  e2e::WriteSettings(other.path(), {{"TurnsPerDay", "200"}});
  e2e::WriteFile(other / "MAXHOPS.DAT", " 45\r\n");
  ASSERT_EQ(e2e::Run(other.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  ASSERT_TRUE(e2e::FileExists(other / "KALDUNDO.001"));
  e2e::WriteFile(dir / "KALDUNDO.001", e2e::ReadFile(other / "KALDUNDO.001"));
  const e2e::Result r = RunRefused("kaldorns", {"--undo"}, "KALDUNDO.001");
  EXPECT_EQ(r.code, console::kExitChangedSince) << r.out;
  EXPECT_NE(r.out.find("written for the directories of inodes"), std::string::npos) << r.out;
}

// A stopped night's journal as the version before wrote it (paths, 4096-byte
// pieces at any offset) is still rolled back when its files are the board's.
TEST_F(HostileFilesE2E, AJournalOfAnEarlierVersionIsStillRolledBack) {
  const std::string users = e2e::ReadFile(dir / "tw/TWUSER.DAT");
  std::string after = users;
  after.replace(100, 6, "NIGHT!");
  e2e::WriteFile(dir / "KALDORNS.JNL",
                 JournalV2("tw/TWUSER.DAT", true, users.size(), users.size(), users.substr(0, 106),
                           after.substr(0, 106)));
  e2e::WriteFile(dir / "tw/TWUSER.DAT", after);
  const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("tw/TWUSER.DAT are back as they were before it"), std::string::npos) << r.out;
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.JNL"));
}

TEST_F(HostileFilesE2E, ALinkWhereABoardFileBelongsEndsTheRunBeforeItsFirstWrite) {
  struct Case {
    const char* name;  // under the working directory
    int code;          // the file's own exit code
  } cases[] = {
      {"KALDORNS.DAY", 1}, {"0&9PORTS.DAT", 1}, {"FEDSPACE.DAT", 1},   {"KALDORNS.DAT", 1}, {"KALDORNS.JNL", 1},
      {"KALDORNS.UI", 1},  {"KALDHIST.CSV", 1}, {"tw/TWOPENG.DAT", 11}, {"tw/TWSECT.DAT", 7},
      {"tw/twuser.dat", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    const bool game = std::string(c.name).rfind("tw/", 0) == 0;
    std::string kept;
    if (game) {
      // The real file moves out of the board, a link takes its place.
      const std::string real = dir / ("tw/" + io::UpperAscii(std::string(c.name).substr(3)));
      kept = e2e::ReadFile(real);
      fs::rename(real, outside / "victim");
    }
    fs::create_symlink(outside / "victim", path);
    const std::string before = e2e::ReadFile(outside / "victim");
    const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(std::string(c.name) + " is a symbolic link"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("link its directory instead"), std::string::npos) << r.out;
    EXPECT_EQ(e2e::ReadFile(outside / "victim"), before);
    fs::remove(path);
    if (game) {
      fs::rename(outside / "victim", dir / ("tw/" + io::UpperAscii(std::string(c.name).substr(3))));
      e2e::WriteFile(outside / "victim", kVictim);
    }
  }
  // Not even a pipe where a file belongs.
  ASSERT_EQ(::mkfifo((dir / "KALDORNS.DAY").c_str(), 0644), 0);
  const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("KALDORNS.DAY is not a regular file"), std::string::npos) << r.out;
  fs::remove(dir / "KALDORNS.DAY");
  // The directories themselves may be links: boards are laid out so.
  fs::rename(dir / "tw", outside / "tw");
  fs::create_directory_symlink(outside / "tw", dir / "tw");
  EXPECT_EQ(e2e::Run(dir.path(), "kaldrset", {}).code, 0);
}

// The same before each batch program: a link at a file it reads or writes,
// planted before the run, ends it before its first write with that file's
// exit code, the link's target and every file of the board as they were. A
// link at the log, which kaldinst truncates, runs the night unlogged with
// one line on standard error. One board is prepared before and one after
// the installation (with a night played, so every file of ours is there);
// each row works on a copy.
TEST_F(HostileFilesE2E, ALinkAtAFileOfAnyBatchProgramEndsItBeforeItsFirstWrite) {
  const std::map<std::string, std::string> run = {{"KALDORNS_SEED", "3"}, {"KALDORNS_LOCK_WAIT", "0"}};
  e2e::TempDir fresh, installed;
  for (const std::string& to : {fresh.path(), installed.path()}) {
    e2e::CopyDir(dir.path(), to);
    e2e::CopyDir(dir / "tw", to + "/tw");
  }
  ASSERT_EQ(e2e::Run(installed.path(), "kaldinst", {}, "", run).code, 0);
  const e2e::Result night = e2e::Run(installed.path(), "kaldorns", {}, "", run);
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  struct Case {
    const char* program;
    const char* name;  // under the working directory
    int code;          // the file's own exit code
  } cases[] = {
      {"kaldinst", "KALDORNS.INI", 1},     {"kaldinst", "MAXHOPS.DAT", 1},   {"kaldinst", "FEDSPACE.DAT", 1},
      {"kaldinst", "0&9PORTS.DAT", 1},     {"kaldinst", "KALDOUTC.CSV", 1},  {"kaldinst", "KALDHIST.CSV", 1},
      {"kaldinst", "tw/TWSMF.DAT", 4},     {"kaldinst", "KALDORNS.LOG", 0},
      {"kaldorns", "KALDORNS.INI", 1},     {"kaldorns", "MAXHOPS.DAT", 1},   {"kaldorns", "FEDSPACE.DAT", 1},
      {"kaldorns", "0&9PORTS.DAT", 1},     {"kaldorns", "KALDOUTC.CSV", 1},  {"kaldorns", "KALDHIST.CSV", 1},
      {"kaldorns", "tw/TWSMF.DAT", 4},     {"kaldorns", "KALDORNS.LOG", 0},
      {"kaldunin", "KALDORNS.INI", 1},     {"kaldunin", "MAXHOPS.DAT", 1},   {"kaldunin", "FEDSPACE.DAT", 1},
      {"kaldunin", "0&9PORTS.DAT", 1},     {"kaldunin", "KALDOUTC.CSV", 1},  {"kaldunin", "KALDHIST.CSV", 1},
      {"kaldunin", "tw/TWSMF.DAT", 4},     {"kaldunin", "KALDORNS.LOG", 0},
      {"kaldrset", "KALDORNS.INI", 1},     {"kaldrset", "MAXHOPS.DAT", 1},   {"kaldrset", "FEDSPACE.DAT", 1},
      {"kaldrset", "0&9PORTS.DAT", 1},     {"kaldrset", "KALDOUTC.CSV", 1},  {"kaldrset", "KALDHIST.CSV", 1},
      {"kaldrset", "tw/TWSMF.DAT", 4},     {"kaldrset", "KALDORNS.LOG", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " with a link at " + c.name);
    e2e::TempDir board;
    const std::string& from = std::string(c.program) == "kaldinst" ? fresh.path() : installed.path();
    e2e::CopyDir(from, board.path());
    e2e::CopyDir(from + "/tw", board / "tw");
    fs::remove(board / c.name);
    fs::create_symlink(outside / "victim", board / c.name);
    const auto ours = e2e::Snapshot(board.path());
    const auto game = e2e::Snapshot(board / "tw");
    // The board's night is played already: the engine plays another.
    const std::vector<std::string> args =
        std::string(c.program) == "kaldorns" ? std::vector<std::string>{"--again"} : std::vector<std::string>{};
    const e2e::Result r = e2e::Run(board.path(), c.program, args, "", run);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_EQ(e2e::ReadFile(outside / "victim"), kVictim);
    EXPECT_TRUE(fs::is_symlink(board / c.name));
    if (c.code == 0) {
      // The log: skipped, said so once, the work done.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find(std::string(c.name) + " cannot be opened; this run is not logged"), std::string::npos)
          << r.err;
      if (std::string(c.program) != "kaldrset") EXPECT_FALSE(e2e::Snapshot(board / "tw") == game) << "no work done";
      continue;
    }
    EXPECT_NE(r.out.find(std::string(c.name) + " is a symbolic link"), std::string::npos) << r.out;
    EXPECT_TRUE(e2e::Snapshot(board / "tw") == game) << "a game file was written";
    auto now = e2e::Snapshot(board.path());
    now.erase(empire::kLogFileName);
    auto was = ours;
    was.erase(empire::kLogFileName);
    EXPECT_TRUE(now == was) << "a file of the board was written";
  }
}

// kaldcfg never reads or replaces its settings through a link.
TEST_F(HostileFilesE2E, KaldcfgRefusesALinkAtTheSettingsFile) {
  fs::rename(dir / "KALDORNS.INI", outside / "victim");
  const std::string settings = e2e::ReadFile(outside / "victim");
  fs::create_symlink(outside / "victim", dir / "kaldorns.ini");
  const e2e::Result r = e2e::Run(dir.path(), "kaldcfg", {});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("kaldorns.ini is a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(e2e::ReadFile(outside / "victim"), settings);
  EXPECT_TRUE(fs::is_symlink(dir / "kaldorns.ini"));
}

// A night stopped at its first data sync, its journal left; then the game
// appended a player's message to TWSMF.DAT before the next start.
TEST_F(HostileFilesE2E, RecoveryKeepsWhatTheGameWroteSince) {
  const std::string messages = e2e::ReadFile(dir / "tw/TWSMF.DAT");
  const std::string night = messages + std::string(186, 'n');
  io::FileChange change{"tw/TWSMF.DAT", true, messages.size(), true, night.size(), {}, {}};
  change.regions.push_back({messages.size(), "", std::string(186, 'n')});
  e2e::WriteFile(dir / "KALDORNS.JNL", e2e::JournalFor(dir.path(), {change}));
  struct Case {
    const char* name;
    std::string since;
  } cases[] = {
      {"a record appended after the night's", night + std::string(186, 'p')},
      {"the night's record overwritten", messages + std::string(186, 'p')},
      {"a record before the night's changed", "P" + night.substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::WriteFile(dir / "tw/TWSMF.DAT", c.since);
    const e2e::Result r = RunRefused("kaldrset", {}, "KALDORNS.JNL");
    EXPECT_EQ(r.code, console::kExitChangedSince) << r.out;
    EXPECT_NE(r.out.find("tw/TWSMF.DAT"), std::string::npos) << r.out;
    EXPECT_EQ(e2e::ReadFile(dir / "tw/TWSMF.DAT"), c.since) << "the player's message is kept";
  }
  // Left as the night left it, the journal rolls back.
  e2e::WriteFile(dir / "tw/TWSMF.DAT", night);
  const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("are back as they were before it"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadFile(dir / "tw/TWSMF.DAT"), messages);
}

// A night stopped while it wrote the settings file (a sysop's journal can
// name it): the settings are rolled back before the program reads them, so
// the run uses the settings as they were, not the half-written ones it
// glanced at for the game directory before the rollback.
TEST_F(HostileFilesE2E, SettingsRolledBackAreTheOnesTheRunUses) {
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}}).code, 0);
  const std::string ini = e2e::ReadFile(dir / "KALDORNS.INI");
  const std::string key = "TurnsPerDay=";
  const std::size_t at = ini.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::size_t value = at + key.size();
  const std::size_t end = ini.find('\r', value);
  const std::string turns = ini.substr(value, end - value);
  const std::string stopped = std::string(turns.size() - 1, '0') + "7";
  ASSERT_NE(stopped, turns);
  std::string after = ini;
  after.replace(value, turns.size(), stopped);
  io::FileChange change{"KALDORNS.INI", true, ini.size(), true, after.size(), {}, {}};
  change.regions.push_back({value, turns, stopped});
  e2e::WriteFile(dir / "KALDORNS.JNL", e2e::JournalFor(dir.path(), {change}));
  e2e::WriteFile(dir / "KALDORNS.INI", after);
  const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("KALDORNS.INI are back as they were before it"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.INI"), ini);
  EXPECT_NE(r.out.find("have been reset to " + turns + " for today"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("have been reset to 7 for today"), std::string::npos) << r.out;
}

// Another program holds the game directory (a second working directory's
// night): the rollback, which writes there, waits for it and, when it
// stays, changes nothing.
TEST_F(HostileFilesE2E, RecoveryWaitsForTheGameDirectorysLock) {
  const std::string users = e2e::ReadFile(dir / "tw/TWUSER.DAT");
  std::string after = users;
  after.replace(0, 4, "XXXX");
  io::FileChange change{"tw/TWUSER.DAT", true, users.size(), true, users.size(), {}, {}};
  change.regions.push_back({0, users.substr(0, 4), "XXXX"});
  e2e::WriteFile(dir / "KALDORNS.JNL", e2e::JournalFor(dir.path(), {change}));
  e2e::WriteFile(dir / "tw/TWUSER.DAT", after);
  io::RunLock other(empire::kLockFileName);
  std::string holder;
  ASSERT_EQ(other.Take(dir / "tw", "kaldorns", 0, nullptr, holder), io::RunLock::Outcome::kTaken);
  const std::string journal = e2e::ReadFile(dir / "KALDORNS.JNL");
  const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {}, "", {{"KALDORNS_LOCK_WAIT", "1"}});
  EXPECT_EQ(r.code, console::kExitLockBusy) << r.out;
  EXPECT_EQ(e2e::ReadFile(dir / "tw/TWUSER.DAT"), after) << "nothing rolled back under another's lock";
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.JNL"), journal);
  other.Release();
  EXPECT_EQ(e2e::Run(dir.path(), "kaldrset", {}).code, 0);
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.JNL"));
}

}  // namespace
