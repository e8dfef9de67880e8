// kaldorns --undo with the real programs on disk: runs taken back to the
// byte (the game files and the working directory's, the log excepted), the
// undo files applied gone with them; a refusal that changes nothing when the
// game wrote into a record of the run since, naming it and --force; --force
// taking back all but that record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "empire/own_files.h"
#include "gamedb/records.h"
#include "io/undo_file.h"
#include "support/board_fixture.h"
#include "support/e2e.h"

namespace {

using Files = std::map<std::string, std::string>;

// The files of the working and game directories, without the run log (the
// record of every attempt, which an undo does not take back).
Files AllFiles(const std::string& dir) {
  Files out;
  for (auto& [name, bytes] : e2e::Snapshot(dir))
    if (name != "KALDORNS.LOG") out[name] = bytes;
  for (auto& [name, bytes] : e2e::Snapshot(dir + "/tw")) out["tw/" + name] = bytes;
  return out;
}

// The names whose bytes differ, for the failure message.
std::string Changed(const Files& a, const Files& b) {
  std::string out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out += name + (b.count(name) ? "\n" : " (gone)\n");
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + " (new)\n";
  return out;
}

// A text without its colour sequences (the log keeps them with ANSIInLog).
std::string Plain(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\x1b') {
      out += text[k];
      continue;
    }
    while (k < text.size() && text[k] != 'm') ++k;
  }
  return out;
}

std::map<std::string, std::string> At(int day, int seed) {
  char clock[64];
  std::snprintf(clock, sizeof clock, "1989-03-%02d 23:45:10.20", 7 + day);
  return {{"KALDORNS_SEED", std::to_string(seed)}, {"KALDORNS_CLOCK", clock}};
}

class UndoE2E : public e2e::SmallBoardTest {
 protected:
  e2e::Result Kaldorns(const std::vector<std::string>& args, int day = 0, int seed = 8) {
    return e2e::Run(dir.path(), "kaldorns", args, "", At(day, seed));
  }
  void Install() {
    const e2e::Result r = e2e::Run(dir.path(), "kaldinst", {}, "", At(0, 3));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
  }
};

// A night taken back: every file as before it, its undo file gone, a line
// in the log; and the night can be played again, to the same bytes.
TEST_F(UndoE2E, ANightIsTakenBackByteForByteAndCanBePlayedAgain) {
  Install();
  const Files before = AllFiles(dir.path());
  const e2e::Result night = Kaldorns({});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  const Files played = AllFiles(dir.path());
  ASSERT_TRUE(played.count("KALDUNDO.002") && played.count("KALDORNS.DAY") && played.count("KALDHIST.CSV"));
  const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");

  const e2e::Result undo = Kaldorns({"--undo"});
  ASSERT_EQ(undo.code, 0) << undo.out << undo.err;
  EXPECT_EQ(Changed(AllFiles(dir.path()), before), "");
  EXPECT_FALSE(e2e::FileExists(dir / "KALDUNDO.002"));
  EXPECT_NE(undo.out.find("Taking back KALDUNDO.002 (kaldorns, game day "), std::string::npos) << undo.out;
  const std::string logNow = e2e::ReadFile(dir / "KALDORNS.LOG");
  ASSERT_EQ(logNow.rfind(log, 0), 0u) << "the log is appended to, not taken back";
  EXPECT_NE(Plain(logNow.substr(log.size())).find("Taking back KALDUNDO.002"), std::string::npos);

  // KALDORNS.DAY went back too: the same game day plays again.
  const e2e::Result again = Kaldorns({});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(Changed(AllFiles(dir.path()), played), "");
}

// The files kaldunin removes, kept 0640 by the sysop, come back from
// --undo with that mode, and with their bytes.
TEST_F(UndoE2E, FilesTheUninstallRemovedComeBackWithTheirMode) {
  Install();
  const e2e::Result night = Kaldorns({});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  const Files before = AllFiles(dir.path());
  std::vector<std::string> kept;
  for (const auto& [name, bytes] : before)
    if (name.rfind("tw/", 0) != 0 && name.rfind(empire::kUndoFilePrefix, 0) != 0) {
      ASSERT_EQ(::chmod((dir / name).c_str(), 0640), 0) << name;
      kept.push_back(name);
    }
  const e2e::Result uninstall = e2e::Run(dir.path(), "kaldunin", {}, "", At(1, 9));
  ASSERT_EQ(uninstall.code, 0) << uninstall.out << uninstall.err;
  ASSERT_FALSE(e2e::FileExists(dir / "KALDORNS.DAT"));

  const e2e::Result undo = Kaldorns({"--undo"}, 1);
  ASSERT_EQ(undo.code, 0) << undo.out << undo.err;
  EXPECT_EQ(Changed(AllFiles(dir.path()), before), "");
  for (const std::string& name : {std::string("KALDORNS.DAT"), std::string("KALDORNS.UI"), std::string("KALDORNS.DAY")})
    EXPECT_NE(std::find(kept.begin(), kept.end(), name), kept.end()) << name << " not in the working directory";
  for (const std::string& name : kept) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
  }
}

// Three game days, each a kaldrset and a kaldorns: --undo 6 gives back the
// files of right after the installation, --undo 7 those of before it. The
// game's own change in between (the day count in TWCFIG.DAT) is not the
// runs' and stays.
TEST_F(UndoE2E, SixRunsAndThenTheInstallationAreTakenBack) {
  const Files pristine = AllFiles(dir.path());
  Install();
  const Files installed = AllFiles(dir.path());
  const int first = e2e::Records<gamedb::GameConfig>(dir / "tw/TWCFIG.DAT").at(0).Get(gamedb::GameConfig::currentDay);
  for (int d = 0; d < 3; ++d) {
    if (d > 0) {
      const e2e::Result day = e2e::Run(
          dir.path(), "twverse", {"set", dir / "tw", "TWCFIG.DAT", "0", "currentDay=" + std::to_string(first + d)});
      ASSERT_EQ(day.code, 0) << day.out << day.err;
    }
    const e2e::Result reset = e2e::Run(dir.path(), "kaldrset", {}, "", At(d, 50 + d));
    ASSERT_EQ(reset.code, 0) << reset.out << reset.err;
    const e2e::Result night = Kaldorns({}, d, 100 + d);
    ASSERT_EQ(night.code, 0) << night.out << night.err;
  }
  const Files nights = AllFiles(dir.path());
  for (int n = 1; n <= 7; ++n) ASSERT_TRUE(nights.count(io::UndoFileName(empire::kUndoFilePrefix, n))) << n;
  const e2e::Result list = Kaldorns({"--list-undo"});
  EXPECT_NE(list.out.find("KALDUNDO.006  kaldrset  day "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" 1 file  "), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find(" 1 files"), std::string::npos) << list.out;

  // With the game's day set back, every file is as it was.
  const auto expect = [&](const Files& files, const char* what) {
    SCOPED_TRACE(what);
    const Files now = AllFiles(dir.path());
    const e2e::Result day =
        e2e::Run(dir.path(), "twverse", {"set", dir / "tw", "TWCFIG.DAT", "0", "currentDay=" + std::to_string(first)});
    ASSERT_EQ(day.code, 0) << day.out << day.err;
    EXPECT_EQ(Changed(AllFiles(dir.path()), files), "");
    e2e::WriteFile(dir / "tw/TWCFIG.DAT", now.at("tw/TWCFIG.DAT"));
  };
  const e2e::Result six = Kaldorns({"--undo", "6"});
  ASSERT_EQ(six.code, 0) << six.out << six.err;
  expect(installed, "--undo 6");
  EXPECT_NE(six.out.find("6 runs taken back."), std::string::npos) << six.out;
  // Newest first.
  EXPECT_LT(six.out.find("Taking back KALDUNDO.007 (kaldorns"), six.out.find("Taking back KALDUNDO.006 (kaldrset"));

  // More than there are: refused, nothing changed.
  const auto listing = e2e::Listing(dir.path());
  const e2e::Result tooMany = Kaldorns({"--undo", "2"});
  EXPECT_EQ(tooMany.code, 1) << tooMany.out << tooMany.err;
  EXPECT_NE(tooMany.out.find("hold only 1 run"), std::string::npos) << tooMany.out;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), listing), "");

  // From the three nights again, all seven at once.
  for (const auto& [name, bytes] : AllFiles(dir.path())) e2e::RemoveFile(dir / name);
  for (const auto& [name, bytes] : nights) e2e::WriteFile(dir / name, bytes);
  const e2e::Result seven = Kaldorns({"--undo", "7"});
  ASSERT_EQ(seven.code, 0) << seven.out << seven.err;
  expect(pristine, "--undo 7");
}

// The game wrote into a planet record of the night since: the undo refuses,
// names the file, the record, the count and --force, and changes nothing;
// --force then takes back all but that record.
TEST_F(UndoE2E, ARecordChangedSinceIsRefusedThenLeftWhenForced) {
  Install();
  const Files before = AllFiles(dir.path());
  ASSERT_EQ(Kaldorns({}).code, 0);
  io::UndoRecord night;
  std::string error;
  ASSERT_TRUE(io::DecodeUndo(e2e::ReadFile(dir / "KALDUNDO.002"), night, error)) << error;
  const io::RegionChange* region = nullptr;
  for (std::size_t k = 0; k < night.changes.size(); ++k) {
    const io::FileChange& f = night.changes[k];
    if (night.named[k].place == io::Place::kGame && night.named[k].name == "TWPLAN.DAT" && !f.regions.empty() &&
        f.sizeBefore == f.sizeAfter)
      region = &f.regions.front();
  }
  ASSERT_NE(region, nullptr) << "the night wrote a planet";
  const std::size_t record = region->offset / gamedb::Planet::kSize;
  const std::size_t start = record * gamedb::Planet::kSize;
  std::string planets = e2e::ReadFile(dir / "tw/TWPLAN.DAT");
  planets[region->offset] = static_cast<char>(planets[region->offset] ^ 0x5A);  // a player's move
  e2e::WriteFile(dir / "tw/TWPLAN.DAT", planets);

  const auto listing = e2e::Listing(dir.path());
  const e2e::Result refused = Kaldorns({"--undo"});
  EXPECT_EQ(refused.code, console::kExitChangedSince) << refused.out << refused.err;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), listing), "") << "a refused undo changed something";
  for (const std::string& text :
       {std::string("KALDUNDO.002 (kaldorns, game day "), std::string("1 region it wrote has been changed since"),
        "tw/TWPLAN.DAT record " + std::to_string(record), std::string("1 region in all"), std::string("--force")})
    EXPECT_NE(refused.err.find(text), std::string::npos) << text << "\n" << refused.err;

  const e2e::Result forced = Kaldorns({"--undo", "--force"});
  ASSERT_EQ(forced.code, 0) << forced.out << forced.err;
  EXPECT_NE(forced.out.find("Left as they are now"), std::string::npos) << forced.out;
  EXPECT_NE(forced.out.find("tw/TWPLAN.DAT record " + std::to_string(record)), std::string::npos) << forced.out;
  EXPECT_NE(Plain(e2e::ReadFile(dir / "KALDORNS.LOG")).find("1 run taken back; 1 region left as they are."),
            std::string::npos);
  Files expected = before;
  std::string& plan = expected["tw/TWPLAN.DAT"];
  plan.replace(start, gamedb::Planet::kSize, planets, start, gamedb::Planet::kSize);
  EXPECT_EQ(Changed(AllFiles(dir.path()), expected), "");
}

// The refusals that change nothing: a damaged undo file among the chosen
// ones, a dry run (which tells what it would take back), and the usage
// errors of the options.
TEST_F(UndoE2E, DamagedFilesDryRunsAndUsageErrorsChangeNothing) {
  Install();
  ASSERT_EQ(Kaldorns({}).code, 0);
  const auto listing = e2e::Listing(dir.path());

  const e2e::Result dry = Kaldorns({"--undo", "2", "--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("Dry run: nothing was written."), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("KALDORNS.UI: removed"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("KALDUNDO.002: removed"), std::string::npos) << dry.out;
  // It says what it would take back, and only then that nothing was written.
  EXPECT_EQ(dry.out.find("Taking back"), std::string::npos) << dry.out;
  EXPECT_EQ(dry.out.find("runs taken back"), std::string::npos) << dry.out;
  const std::size_t would = dry.out.find("\xC2\xBB 2 runs would be taken back.");
  EXPECT_NE(would, std::string::npos) << dry.out;
  EXPECT_LT(would, dry.out.find("Dry run: nothing was written.")) << dry.out;
  EXPECT_NE(dry.out.find("Would take back KALDUNDO.002"), std::string::npos) << dry.out;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), listing), "");

  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {{{"--force"}, 64},     {{"--undo", "0"}, 64},       {{"--undo", "x"}, 64},
                        {{"--undo=1000"}, 64}, {{"--undo", "--again"}, 64}, {{"--undo", "--list-undo"}, 64},
                        {{"--undo", "3"}, 1}};
  for (const Case& c : cases) {
    const e2e::Result r = Kaldorns(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.front() << " " << r.out << r.err;
  }
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), listing), "");

  std::string damaged = e2e::ReadFile(dir / "KALDUNDO.001");
  damaged[damaged.size() / 2] ^= 1;
  e2e::WriteFile(dir / "KALDUNDO.001", damaged);
  const auto damagedListing = e2e::Listing(dir.path());
  const e2e::Result r = Kaldorns({"--undo", "2"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("KALDUNDO.001 cannot be used"), std::string::npos) << r.err;
  EXPECT_EQ(e2e::Differences(e2e::Listing(dir.path()), damagedListing), "");
}

}  // namespace
