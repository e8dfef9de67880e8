// KALDORNS.DAT: reading its two numbers, the stop when it is missing, the
// installer's writing and the uninstaller's deletion.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/fixture.h"
#include "console/program_exit.h"
#include "empire/empire_state.h"
#include "gamedb/game_files.h"

namespace {

using config_test::Rig;

// Collects what ReadEmpireState reports before it stops. Each call is kept as the numeric code and
// its own copy of the context text, so the tests can compare both after the reader has returned or
// thrown.
struct Reports {
  std::vector<std::pair<int, std::string>> calls;
  empire::IoErrorReport Fn() {
    // The callback holds a pointer to this object, so the Reports must stay in place and outlive
    // every use of the callback.
    return
        [this](io::Result code, std::string_view context) { calls.emplace_back(io::Code(code), std::string(context)); };
  }
};

TEST(ReadEmpireState, Lines) {
  struct Case {
    const char* file;
    std::int16_t home, corp;
  };
  // Blanks are dropped even inside a number, text without a number gives 0, and a missing line
  // gives 0. 70000 is past 16 bits: 70000 - 65536 = 4464.
  const Case cases[] = {
      {"1234\r\n7\r\n", 1234, 7},
      {"1234\r\n", 1234, 0},  // one line: no corporation
      {"", 0, 0},
      {"1234\n7", 1234, 7},
      {" 12 34 \r\n 7 \r\n", 1234, 7},
      {"abc\r\n7\r\n", 0, 7},
      {"70000\r\n7\r\n", 4464, 7},  // low 16 bits, range checked where used
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.io.SetFile("KALDORNS.DAT", c.file);
    Reports reports;
    const empire::EmpireState s = empire::ReadEmpireState(rig.io, rig.out, reports.Fn());
    EXPECT_EQ(s.HomeSector, c.home) << c.file;
    EXPECT_EQ(s.EmpireCorpNumber, c.corp) << c.file;
    // Bad content is not an I/O error: even "abc" gives 0 without a report or a stop.
    EXPECT_TRUE(reports.calls.empty());
  }
}

// Going on with what arrived would run the empire under home sector 0 and
// the wrong corporation: a read error stops the run as a missing file does.
TEST(ReadEmpireState, ReadErrorStopsWithCodeOne) {
  Rig rig;
  rig.io.SetFile("KALDORNS.DAT", "1234\r\n7\r\n");
  rig.io.InjectFault(2, io::MemoryFileIo::Fault::kOnce, 100);
  Reports reports;
  // Starts at -1 so that a read that returns normally fails the check for 1 below.
  int code = -1;
  try {
    empire::ReadEmpireState(rig.io, rig.out, reports.Fn());
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  ASSERT_EQ(reports.calls.size(), 1u);
  EXPECT_EQ(reports.calls[0], std::make_pair(100, std::string("reading: KALDORNS.DAT")));
}

// A read that brings fewer bytes than asked is not the end of the file.
TEST(ReadEmpireState, ShortReadIsNotTheEnd) {
  Rig rig;
  // The 600 blanks stand before the first digit. A reader that took a short read of blanks alone
  // for the whole file would return 0 for both numbers.
  rig.io.SetFile("KALDORNS.DAT", std::string(600, ' ') + "1234\r\n7\r\n");
  rig.io.InjectFault(2, io::MemoryFileIo::Fault::kShort);
  Reports reports;
  const empire::EmpireState s = empire::ReadEmpireState(rig.io, rig.out, reports.Fn());
  EXPECT_EQ(s.HomeSector, 1234);
  EXPECT_EQ(s.EmpireCorpNumber, 7);
}

TEST(ReadEmpireState, MissingFileStopsWithCodeOne) {
  Rig rig;
  // The log has to be open and logging on, or the last check, that the message stays out of the
  // log, would pass without proving anything.
  rig.out.log().Open("KALDORNS.LOG", true, "01/01/95", "12:00:00 PM");
  rig.out.SetLogging(true);
  Reports reports;
  try {
    empire::ReadEmpireState(rig.io, rig.out, reports.Fn());
    FAIL() << "no stop";
  } catch (const console::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  ASSERT_EQ(reports.calls.size(), 1u);
  EXPECT_EQ(reports.calls[0].first, 2);
  EXPECT_EQ(reports.calls[0].second, "opening: KALDORNS.DAT");
  EXPECT_EQ(rig.screen.RowText(1), "Unable to open KALDORNS.DAT.  Unable to continue...");
  // The mask keeps the foreground colour only. "Unable to open " fills columns 1 to 15, the file
  // name 16 to 27, and column 28 is the full stop, where the colour must be back to red.
  EXPECT_EQ(rig.screen.At(1, 1).attribute & 0x0F, 4);    // red
  EXPECT_EQ(rig.screen.At(16, 1).attribute & 0x0F, 12);  // light red file name
  EXPECT_EQ(rig.screen.At(28, 1).attribute & 0x0F, 4);
  EXPECT_EQ(rig.io.FileText("KALDORNS.LOG").find("Unable"), std::string::npos);
}

TEST(ReadEmpireState, GameFilesReport) {
  Rig rig;
  gamedb::GameFiles files(rig.io, rig.out, rig.clock);
  // This overload takes no callback: the report goes out through GameFiles and must reach the
  // screen along with the closing message.
  EXPECT_THROW(empire::ReadEmpireState(files, rig.out, rig.io), console::ProgramExit);
  std::string all;
  // All 25 rows are joined, so the test does not depend on which row either message lands on.
  for (int row = 1; row <= 25; ++row) all += rig.screen.RowText(row) + "\n";
  EXPECT_NE(all.find("opening: KALDORNS.DAT"), std::string::npos) << all;
  EXPECT_NE(all.find("Unable to open KALDORNS.DAT.  Unable to continue..."), std::string::npos);
}

TEST(EmpireOwnerCode, MinusTenMinusCorporation) {
  EXPECT_EQ(empire::EmpireOwnerCode(7), -17);
  // Corporation 0 still gives -10, so numbers from 0 up never produce a code above -10.
  EXPECT_EQ(empire::EmpireOwnerCode(0), -10);
  EXPECT_EQ(empire::EmpireOwnerCode(50), -60);
}

TEST(EmpireStateWriter, InstallerSteps) {
  Rig rig;
  empire::EmpireStateWriter w(rig.io);
  ASSERT_EQ(w.Create(), io::Result::kOk);
  // An installation stopped here leaves the file empty.
  ASSERT_TRUE(rig.io.HasFile("KALDORNS.DAT"));
  // Such an empty file does not stop a later run: ReadEmpireState reads it as sector 0 and
  // corporation 0, as the Lines cases show.
  EXPECT_EQ(rig.io.FileText("KALDORNS.DAT"), "");
  w.WriteLine(1234);
  w.WriteLine(7);
  ASSERT_EQ(w.Close(), io::Result::kOk);
  EXPECT_EQ(rig.io.FileText("KALDORNS.DAT"), "1234\r\n7\r\n");
  // EmpireStateText must give the same bytes as the step-by-step writer.
  EXPECT_EQ(empire::EmpireStateText(1234, 7), "1234\r\n7\r\n");

  Reports reports;
  const empire::EmpireState s = empire::ReadEmpireState(rig.io, rig.out, reports.Fn());
  EXPECT_EQ(s.HomeSector, 1234);
  EXPECT_EQ(s.EmpireCorpNumber, 7);
}

TEST(EmpireStateWriter, CreateFailureIsReturned) {
  Rig rig;
  // The very first file operation fails with code 5, which Create hands back as a result instead
  // of throwing.
  rig.io.InjectFault(1, io::MemoryFileIo::Fault::kOnce, 5);
  empire::EmpireStateWriter w(rig.io);
  EXPECT_EQ(w.Create(), io::Result::kAccessDenied);
}

TEST(DeleteEmpireState, FailuresPassedOver) {
  Rig rig;
  rig.io.SetFile("KALDORNS.DAT", "1\r\n2\r\n");
  empire::DeleteEmpireState(rig.io);
  EXPECT_FALSE(rig.io.HasFile("KALDORNS.DAT"));
  empire::DeleteEmpireState(rig.io);  // already gone

  rig.io.SetFile("KALDORNS.DAT", "1\r\n2\r\n");
  // The fault lasts from the first operation on, so a repeated attempt inside the delete could not
  // succeed either. The call must still return normally and leave the file there.
  rig.io.InjectFault(1, io::MemoryFileIo::Fault::kFromThenOn, 5);
  empire::DeleteEmpireState(rig.io);
  rig.io.ClearFault();
  EXPECT_TRUE(rig.io.HasFile("KALDORNS.DAT"));
}

}  // namespace
