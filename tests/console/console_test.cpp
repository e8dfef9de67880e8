// The run log's bytes, StatusLine's two destinations and the banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/banner.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/text.h"
#include "support/memory_file_io.h"

namespace console {
namespace {

// Open takes date and time as finished texts, so the expected bytes do not depend on when the
// tests run.
const std::string kDate = "03/07/89";
const std::string kTime = "09:05:07 PM";

// The expected opening of a log with colours: three lines, each ended by CR LF.
// ConsoleTest::Logged skips exactly these three, so a change in their number must be made there
// too.
std::string Header() {
  return LightBlue() + SeparatorLine() + "\r\n" + Yellow() + kDate + Green() + " - " + Yellow() + kTime + "\r\n" +
         LightBlue() + SeparatorLine() + "\r\n";
}
// The closing line goes back to light gray before its line break, so the colour code counts among
// the expected bytes.
std::string Trailer() { return LightBlue() + SeparatorLine() + LightGray() + "\r\n"; }

TEST(RunLog, HeaderAndTrailerBytes) {
  io::MemoryFileIo io;
  {
    Log log(io);
    log.Open("KALDORNS.LOG", true, kDate, kTime);
    ASSERT_TRUE(log.IsOpen());
    io::Ignore(log.Write(Green() + "\xAF Hello", true));
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.Close();  // a second close has no effect
  }
  EXPECT_EQ(io.FileText("KALDORNS.LOG"), Header() + Green() + "\xAF Hello\r\n" + Trailer());
}

// Colour codes must vanish from header, lines and trailer alike. SetAnsiInLog therefore comes
// before Open, which already writes the header.
TEST(RunLog, WithoutAnsiTheLogIsPlainText) {
  io::MemoryFileIo io;
  Log log(io);
  log.SetAnsiInLog(false);
  log.Open("KALDORNS.LOG", true, kDate, kTime);
  io::Ignore(log.Write(Green() + "\xAF Sector " + Yellow() + "12", true));
  io::Ignore(log.Write(Green() + Yellow(), true));  // colour only: an empty line
  log.Close();
  const std::string sep = SeparatorLine() + "\r\n";
  EXPECT_EQ(io.FileText("KALDORNS.LOG"), sep + "03/07/89 - 09:05:07 PM\r\n" + sep + "\xAF Sector 12\r\n\r\n" + sep);
}

// The three blocks cover an existing log appended to, the same log truncated, and a missing one.
// Each Log is left to its destructor, so the file is compared after the scope has ended.
TEST(RunLog, AppendKeepsEarlierRunsAndTruncateStartsAnew) {
  io::MemoryFileIo io;
  io.SetFile("KALDORNS.LOG", "earlier\r\n");
  {
    Log log(io);
    log.Open("KALDORNS.LOG", false, kDate, kTime);
  }  // the destructor closes with the trailer
  EXPECT_EQ(io.FileText("KALDORNS.LOG"), "earlier\r\n" + Header() + Trailer());
  {
    Log log(io);
    log.Open("KALDORNS.LOG", true, kDate, kTime);
  }
  EXPECT_EQ(io.FileText("KALDORNS.LOG"), Header() + Trailer());
  {
    Log log(io);
    log.Open("NEW.LOG", false, kDate, kTime);  // append to a missing log creates it
  }
  EXPECT_EQ(io.FileText("NEW.LOG"), Header() + Trailer());
}

// A log that cannot be opened or written is told on standard error, and
// the run goes on; no line is left in pieces.
TEST(RunLog, FailuresAreToldAndLeaveWholeLines) {
  io::MemoryFileIo io;
  io.SetReadOnly("KALDORNS.LOG", true);
  Log log(io);
  std::vector<std::string> told;
  log.SetWarningSink([&](const std::string& line) { told.push_back(line); });
  log.Open("KALDORNS.LOG", false, kDate, kTime);
  EXPECT_FALSE(log.IsOpen());
  EXPECT_NE(log.Write("text", true), io::Result::kOk);
  EXPECT_FALSE(io.HasFile("KALDORNS.LOG"));
  log.Close();
  // Open's failure is told once: the refused Write and the Close after it add no second warning.
  EXPECT_EQ(told,
            (std::vector<std::string>{"warning: the run log KALDORNS.LOG cannot be opened; this run is not logged "
                                      "([150] write-protected)\n"}));

  struct Case {
    io::MemoryFileIo::Fault fault;
    const char* what;
  };
  for (const Case c : {Case{io::MemoryFileIo::Fault::kOnce, "a failed write"},
                       Case{io::MemoryFileIo::Fault::kShort, "a write cut short"}}) {
    SCOPED_TRACE(c.what);
    io::MemoryFileIo io2;
    Log log2(io2);
    told.clear();
    log2.SetWarningSink([&](const std::string& line) { told.push_back(line); });
    log2.Open("KALDORNS.LOG", true, kDate, kTime);
    // Puts the header on the disk first, so that the fault set below strikes the block of the two
    // lost lines and not the header.
    EXPECT_EQ(log2.Flush(), io::Result::kOk);
    // The lines of a block go out together, and are lost together.
    io2.InjectFault(io2.OperationCount() + 1, c.fault, 101);
    // Write gathers text and still answers kOk; the error comes out at the Flush that sends the
    // block.
    EXPECT_EQ(log2.Write("lost line", true), io::Result::kOk);
    EXPECT_EQ(log2.Write("lost too", true), io::Result::kOk);
    EXPECT_EQ(log2.Flush(), io::Result::kWriteError);
    EXPECT_EQ(log2.Write("kept", true), io::Result::kOk);
    log2.Close();
    // Even the write cut short leaves no fragment between header and "kept", and the log goes on
    // working after the fault. One warning stands for both lost lines.
    EXPECT_EQ(io2.FileText("KALDORNS.LOG"), Header() + "kept\r\n" + Trailer());
    EXPECT_EQ(told, (std::vector<std::string>{"warning: the run log KALDORNS.LOG cannot be written; lines of this "
                                              "run are missing from it ([101] disk write error or disk full)\n"}));
  }
}

// Console is built on screen and io, and members are constructed in the order declared, so it has
// to stay below them.
struct ConsoleTest : ::testing::Test {
  io::MemoryFileIo io;
  VirtualScreen screen;
  Console console{screen, io};
  void OpenLog(bool ansi) {
    console.log().SetAnsiInLog(ansi);
    console.log().Open("KALDORNS.LOG", true, kDate, kTime);
    console.SetLogging(true);
  }
  // Returns what was logged after the header, without a trailer while the log is open. It flushes
  // first, so calling it changes the operation count. With fewer than three line ends in the file
  // the result is empty.
  std::string Logged() {
    // Everything after the three header lines, the lines gathered written.
    io::Ignore(console.log().Flush());
    std::string text = io.FileText("KALDORNS.LOG");
    std::size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i) {
      at = text.find("\r\n", at);
      if (at != std::string::npos) at += 2;
    }
    return at == std::string::npos ? std::string() : text.substr(at);
  }
};

TEST_F(ConsoleTest, StatusLineGoesToScreenAndLog) {
  OpenLog(true);
  const std::string line = Green() + "\xAF Checking Day... ";
  console.StatusLine(line, LineEnd::kSame);
  EXPECT_EQ(Logged(), "") << "a piece waits for the end of its line";
  // Counted after Logged() has flushed the header: the two status lines below then add nothing,
  // and the next flush adds exactly 1.
  const std::uint64_t before = io.OperationCount();
  console.StatusLine(White() + "Done");
  console.StatusLine(Green() + "screen only", InLog::kNo);
  EXPECT_EQ(io.OperationCount(), before) << "whole lines wait for a block";
  EXPECT_EQ(Logged(), line + White() + "Done\r\n");
  EXPECT_EQ(io.OperationCount(), before + 1) << "the block in one write";
  EXPECT_EQ(screen.RowText(1), "\xAF Checking Day... Done");
  EXPECT_EQ(screen.RowText(2), "screen only");
  EXPECT_EQ(screen.Row(), 3);
}

// The log itself stays open here; the switch on the console alone keeps the line out, and the
// header that Logged skips is still written.
TEST_F(ConsoleTest, NothingIsLoggedWhenLoggingIsOff) {
  OpenLog(false);
  console.SetLogging(false);
  console.StatusLine(Green() + "not logged");
  EXPECT_EQ(Logged(), "");
}

// The limit holds for log and screen alike: of 300 characters, the last 45 appear in neither.
TEST_F(ConsoleTest, StatusTextsAreCutAt255) {
  OpenLog(false);
  console.StatusLine(std::string(300, 'x'));
  EXPECT_EQ(Logged(), std::string(255, 'x') + "\r\n");
  EXPECT_EQ(screen.RowText(4), std::string(15, 'x'));  // 80 + 80 + 80 + 15
}

TEST_F(ConsoleTest, DirectWriteIsNotParsed) {
  screen.SetAttribute(0x10);
  console.DirectWrite("a\x1b[1mb", 10);
  // At takes the column first, then the row. The escape sequence fills cells 2 to 5 as plain
  // characters, which puts 'b' in column 6; a parsed one would have left it in column 2.
  EXPECT_EQ(screen.At(2, 1).ch, 0x1B);
  EXPECT_EQ(screen.At(6, 1).ch, 'b');
  // Colour 10 (0x0A) replaces the low four bits of the attribute, and the background 0x10 remains:
  // 0x1A.
  EXPECT_EQ(screen.At(1, 1).attribute, 0x1A);  // light green, the background kept
  console.DirectLine();
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 1);
}

TEST_F(ConsoleTest, ReportsGoToStandardErrorWithoutATerminal) {
  ::testing::internal::CaptureStderr();
  console.ReportWrite("**ERROR** ", 12);
  console.ReportWrite("(2) File not found \xAF", 14);
  console.ReportLine();
  // Byte 0xAF is the sign » in the DOS code page 437. Standard error gets it as UTF-8, the two
  // bytes C2 BB, while the screen keeps the single byte.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "**ERROR** (2) File not found \xC2\xBB\n");
  EXPECT_EQ(screen.RowText(1), "**ERROR** (2) File not found \xAF");
}

TEST_F(ConsoleTest, ReadLineEchoesAndEndsAtEndOfInput) {
  std::vector<std::string> input = {"100"};
  // Stands in for the keyboard: it hands out the one prepared line, then returns false, which
  // means the end of input.
  console.SetLineSource([&](std::string& line) {
    if (input.empty()) return false;
    line = input.front();
    input.erase(input.begin());
    return true;
  });
  console.DirectWrite("Length: ", 2);
  std::string line;
  ASSERT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "100");
  EXPECT_EQ(screen.RowText(1), "Length: 100");
  EXPECT_EQ(screen.Row(), 2);
  // The end of input answers like ENTER alone: what follows starts below.
  console.DirectWrite("Again: ", 2);
  EXPECT_FALSE(console.ReadLine(line));
  // RowText gives a row without its trailing blanks, so the space after the prompt is missing
  // here.
  EXPECT_EQ(screen.RowText(2), "Again:");
  EXPECT_EQ(screen.Row(), 3);
  EXPECT_EQ(screen.Column(), 1);
}

TEST_F(ConsoleTest, BannerIsOnTheScreenOnly) {
  OpenLog(true);
  console.StatusLine("old text");
  struct Case {
    bool installer;
    std::string title;
  };
  // Both titles run over a used screen: the first banner finds "old text" in row 1, the second
  // finds the first banner, and each must still begin at row 1.
  const Case cases[] = {{false, "THE KALDORNS  v2.0."}, {true, "THE KALDORNS  v2.0.  INSTALLATION UTILITY"}};
  for (const auto& c : cases) {
    PrintBanner(console, c.installer);
    EXPECT_EQ(screen.RowText(1), SeparatorLine());
    EXPECT_EQ(screen.At(1, 1).attribute, 0x09);
    // Centred on the 79 columns, rounding down: the short title has 19 characters, giving 30
    // blanks and a start in column 31; the installer's has 41, giving 19 blanks and column 20.
    const std::size_t pad = (79 - c.title.size()) / 2;
    EXPECT_EQ(screen.RowText(2), std::string(pad, ' ') + c.title);
    EXPECT_EQ(screen.At(static_cast<int>(pad) + 1, 2).attribute, 0x0A);
    EXPECT_EQ(screen.RowText(3), SeparatorLine());
    EXPECT_EQ(screen.RowText(4), "");
    EXPECT_EQ(screen.Row(), 5);
    EXPECT_EQ(screen.Column(), 1);
  }
  // Logging was on while both banners were printed, so their absence here shows that PrintBanner
  // bypasses the log.
  EXPECT_EQ(Logged(), "old text\r\n");
}

}  // namespace
}  // namespace console
