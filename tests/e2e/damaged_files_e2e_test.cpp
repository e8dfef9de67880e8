// Each program checks, before its first write, only the game files it reads
// or writes, with the real programs on an installed universe with two
// faults of a live board: a stray byte at the end of TWOPENG.DAT (an
// append the game did not finish) and a TWPORT.DAT one record short of its
// count. The turn reset (users only) and the uninstaller (no ports) finish;
// the engine, which reads the ports, is refused with the ports' code and
// changes nothing; the journal's stray byte is written over by the next
// entry, as the game's own append does.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

constexpr std::size_t kJournalRecord = 182;
constexpr std::size_t kPortRecord = 120;

class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 250, 3, {"--users", "40", "--ships", "80", "--planets", "80"});
    e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "300"}});
    e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
    const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
    ASSERT_EQ(install.code, 0) << install.out << install.err;
    journal = e2e::ReadFile(dir / "tw/TWOPENG.DAT");
    ports = e2e::ReadFile(dir / "tw/TWPORT.DAT");
    ASSERT_EQ(journal.size() % kJournalRecord, 0u);
  }
  void StrayJournalByte() { e2e::WriteFile(dir / "tw/TWOPENG.DAT", journal + "X"); }
  void PortsOneShort() { e2e::WriteFile(dir / "tw/TWPORT.DAT", ports.substr(0, ports.size() - kPortRecord)); }
  e2e::Result Program(const std::string& program) {
    return e2e::Run(dir.path(), program, {}, "", {{"KALDORNS_SEED", "17"}});
  }
  // The journal holds whole records, begins with the old ones, and has new.
  void ExpectJournalAppendedOverTheStrayByte() {
    const std::string now = e2e::ReadFile(dir / "tw/TWOPENG.DAT");
    EXPECT_EQ(now.size() % kJournalRecord, 0u) << now.size();
    EXPECT_GT(now.size(), journal.size());
    EXPECT_EQ(now.substr(0, journal.size()), journal);
  }

  e2e::TempDir dir;
  std::string journal, ports;
};

TEST_F(DamagedFiles, TheTurnResetFinishesOnFilesItNeverReads) {
  StrayJournalByte();
  PortsOneShort();
  const auto game = e2e::Snapshot(dir / "tw");
  const e2e::Result r = Program("kaldrset");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("READING Record"), std::string::npos) << r.out;
  const auto after = e2e::Snapshot(dir / "tw");
  EXPECT_EQ(after.at("TWOPENG.DAT"), game.at("TWOPENG.DAT"));
  EXPECT_EQ(after.at("TWPORT.DAT"), game.at("TWPORT.DAT"));
  EXPECT_NE(after.at("TWUSER.DAT"), game.at("TWUSER.DAT")) << "the commanders got their turns";
}

TEST_F(DamagedFiles, TheNightKeepsItsChecksOfWhatItReads) {
  StrayJournalByte();
  PortsOneShort();
  const auto game = e2e::Snapshot(dir / "tw");
  const auto work = e2e::Snapshot(dir.path());
  const e2e::Result refused = Program("kaldorns");
  EXPECT_EQ(refused.code, 6) << refused.out << refused.err;
  const std::size_t whole = ports.size() / kPortRecord - 1;
  EXPECT_NE(refused.out.find("READING Record #" + std::to_string(whole) + ", tw/TWPORT.DAT"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), game);
  auto workAfter = e2e::Snapshot(dir.path());
  workAfter.erase("KALDORNS.LOG");
  auto workBefore = work;
  workBefore.erase("KALDORNS.LOG");
  EXPECT_EQ(workAfter, workBefore);

  // The ports mended, the stray byte is no damage: the night is played.
  e2e::WriteFile(dir / "tw/TWPORT.DAT", ports);
  const e2e::Result played = Program("kaldorns");
  EXPECT_EQ(played.code, 0) << played.out << played.err;
  ExpectJournalAppendedOverTheStrayByte();
}

TEST_F(DamagedFiles, TheUninstallerFinishesWithoutReadingThePorts) {
  StrayJournalByte();
  PortsOneShort();
  const e2e::Result r = Program("kaldunin");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("has been removed from this universe"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadFile(dir / "tw/TWPORT.DAT"), ports.substr(0, ports.size() - kPortRecord));
  ExpectJournalAppendedOverTheStrayByte();
}

}  // namespace
