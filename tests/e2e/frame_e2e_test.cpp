// The daily engine's frame on a real universe: the day check, and the
// start-up failures with their exit codes and reports.
#include <gtest/gtest.h>

#include "console/calendar.h"
#include "console/clock.h"
#include "support/e2e.h"

namespace {

// Gives each test its own temporary directory with a 300-sector game under tw/ and a state file
// beside it, so a test may delete or damage files without touching another's. Settings are left to
// each test, because the listed run days decide how far the engine gets.
class FrameE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 300, 7);
    // Home sector on the first line, corporation on the second, each ended by CR LF. Sector 150
    // lies inside the 300 made above; a number outside the universe would stop every run at
    // start-up.
    e2e::WriteFile(dir / "KALDORNS.DAT", "150\r\n1\r\n");
  }
  // A weekday digit that is not today's.
  static std::string NotToday() {
    auto clock = console::MakeSystemClock();
    // The remainder wraps the week, so the result stays within 1 to 7 and differs from today: 3
    // gives 4, and 7 gives 0 + 1 = 1.
    return std::to_string(console::TodayWeekDay(*clock) % 7 + 1);
  }
  e2e::TempDir dir;
};

TEST_F(FrameE2E, NotARunDayLeavesEveryGameFileAlone) {
  e2e::WriteSettings(dir.path(), {{"DaysToRun", NotToday()}});
  auto before = e2e::Snapshot(dir / "tw");
  // No KALDORNS_CLOCK is passed, because NotToday() reads the system clock and the engine has to
  // agree with it on what today is.
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The two bytes C2 BB are the UTF-8 form of the » sign; in the log below the same sign is the
  // single CP437 byte AF.
  EXPECT_NE(r.out.find("\xC2\xBB Checking Day... "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\xC2\xBB Today is not the day to run..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" milliseconds..."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\x1b"), std::string::npos) << "no escape sequences off a terminal";
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
  // The run log holds the same lines in CP437, with CR LF line ends.
  std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");
  EXPECT_NE(log.find("\xAF Today is not the day to run...\r\n"), std::string::npos) << log;
}

TEST_F(FrameE2E, RunDayWithoutPhasesFinishes) {
  e2e::WriteSettings(dir.path(), {});
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\xC2\xBB Finished... "), std::string::npos) << r.out;
}

TEST_F(FrameE2E, MissingSectorFileEndsWithItsCode) {
  e2e::WriteSettings(dir.path(), {});
  e2e::RemoveFile(dir / "tw/TWSECT.DAT");
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  // A missing sector file has an exit code of its own, while a missing game configuration or state
  // file ends with 1, so a caller can tell them apart.
  EXPECT_EQ(r.code, 7);
  const std::string line1 = "**ERROR** [2] - File not found.";
  const std::string line2 = "This error occurred: OPENING tw/TWSECT.DAT";
  EXPECT_NE(r.out.find(line1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(line2), std::string::npos) << r.out;
  // Schedulers that keep only standard error still learn why.
  EXPECT_NE(r.err.find(line1), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(line2), std::string::npos) << r.err;
}

TEST_F(FrameE2E, MissingGameConfigEndsWithOne) {
  e2e::WriteSettings(dir.path(), {});
  e2e::RemoveFile(dir / "tw/TWCFIG.DAT");
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("TWCFIG.DAT"), std::string::npos) << r.err;
}

TEST_F(FrameE2E, MissingStateFileEndsWithOne) {
  e2e::WriteSettings(dir.path(), {});
  e2e::RemoveFile(dir / "KALDORNS.DAT");
  auto before = e2e::Snapshot(dir / "tw");
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Unable to open KALDORNS.DAT.  Unable to continue..."), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Unable to open KALDORNS.DAT.  Unable to continue..."), std::string::npos)
      << "the reason reaches standard error too: " << r.err;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
}

// An installation that stopped early leaves KALDORNS.DAT empty or without a
// usable number; the engine must not play a day under home sector 0.
TEST_F(FrameE2E, StateFileNamingNoEmpireEndsWithOne) {
  e2e::WriteSettings(dir.path(), {});
  // Each content breaks one rule: nothing at all, no corporation line, home sector 0, a home
  // sector past the 300 of this universe, and corporation 51.
  for (const char* content : {"", "150\r\n", "0\r\n1\r\n", "99999\r\n1\r\n", "150\r\n51\r\n"}) {
    SCOPED_TRACE(content);
    e2e::WriteFile(dir / "KALDORNS.DAT", content);
    auto before = e2e::Snapshot(dir / "tw");
    e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("KALDORNS.DAT names no installed empire"), std::string::npos) << r.err;
    EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
  }
}

TEST_F(FrameE2E, DirOptionWorksFromElsewhere) {
  // A day that is not a run day still writes the log, which is all this test needs to see which
  // directory was used.
  e2e::WriteSettings(dir.path(), {{"DaysToRun", NotToday()}});
  e2e::TempDir other;
  e2e::Result r = e2e::Run(other.path(), "kaldorns", {"--dir", dir.path()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(e2e::FileExists(dir / "KALDORNS.LOG"));
  EXPECT_FALSE(e2e::FileExists(other / "KALDORNS.LOG"));
}

TEST(ProgramOptions, HelpAndVersion) {
  // The directory stays empty, so both options have to be answered without settings, a state file
  // or a game.
  e2e::TempDir dir;
  for (const char* program : {"kaldorns"}) {
    e2e::Result help = e2e::Run(dir.path(), program, {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--dir"), std::string::npos) << help.out;
    e2e::Result version = e2e::Run(dir.path(), program, {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find(program), std::string::npos);
  }
}

}  // namespace

namespace {

TEST(ProgramOptions, DirThatCannotBeEnteredIsAUsageError) {
  e2e::TempDir dir;
  for (const char* program : {"kaldorns", "kaldinst", "kaldunin", "kaldrset", "kaldcfg"}) {
    e2e::Result r = e2e::Run(dir.path(), program, {"--dir", dir / "no-such-directory"});
    // 64 is the usage error code of sysexits.h. A directory that cannot be entered and a --dir
    // without its value, tried below, both have to end with it.
    EXPECT_EQ(r.code, 64) << program;
    EXPECT_NE(r.err.find("no-such-directory"), std::string::npos) << program << r.err;
    EXPECT_EQ(e2e::Run(dir.path(), program, {"--dir"}).code, 64) << program;
  }
}

}  // namespace
