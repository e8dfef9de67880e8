// KALDORNS.UI: the line the installer and the engine write and the
// uninstaller reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "empire/uninstall_file.h"
#include "gamedb/records.h"
#include "support/memory_file_io.h"

namespace {

using gamedb::Sector;

TEST(UninstallLine, NumberInFourColumnsThenTheNameAsStored) {
  struct Case {
    int sector;
    std::string name;
    std::string line;
  } cases[] = {
      {17, "Orion System", "  17Orion System\r\n"},
      {1234, "", "1234\r\n"},
      {5, "Vesta  ", "   5Vesta  \r\n"},  // trailing blanks kept
      {999, "A", " 999A\r\n"},
      // A line end would start a line of the name's own: the name is cut before it.
      {95, "Excalibur\r\n   1Pwned", "  95Excalibur\r\n"},
      {96, "Ex\ncalibur", "  96Ex\r\n"},
      {97, "\r   1Pwned", "  97\r\n"},
      {98, "\x1b]0;x\a\x9b", "  98\x1b]0;x\a\x9b\r\n"},  // other bytes as stored
  };
  for (const Case& c : cases) {
    Sector s;
    s.bytes.fill(0x41);  // bytes after the text do not count
    s.Set(Sector::regionName, c.name);
    EXPECT_EQ(empire::UninstallLine(c.sector, s.Get(Sector::regionName)), c.line) << c.sector;
  }
}

// What a line says, including the lines a cut-off write or a hand edit
// leaves: each names one sector or none.
TEST(UninstallLine, ReadBackAsWritten) {
  struct Case {
    std::string line;
    std::int32_t sector;
    std::string name;
  } cases[] = {
      {"  17Orion System", 17, "Orion System"},
      {"1234", 1234, ""},
      {"   5Vesta  ", 5, "Vesta  "},
      {"  1", 0, ""},  // cut short of its four columns: "  1" of "  12..."
      {"", 0, ""},
      {"  99" + std::string(50, 'N'), 99, std::string(41, 'N')},  // a region name holds 41
  };
  for (const Case& c : cases) {
    const empire::UninstallEntry e = empire::ParseUninstallLine(c.line);
    EXPECT_EQ(e.sector, c.sector) << '"' << c.line << '"';
    EXPECT_EQ(e.savedName, c.name) << '"' << c.line << '"';
  }
  // Every line written reads back as the sector and name it was made of.
  const std::string text = empire::UninstallLine(17, "Orion System") + empire::UninstallLine(4321, "");
  const auto lines = empire::UninstallLines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(empire::ParseUninstallLine(lines[0]).sector, 17);
  EXPECT_EQ(empire::ParseUninstallLine(lines[0]).savedName, "Orion System");
  EXPECT_EQ(empire::ParseUninstallLine(lines[1]).sector, 4321);
}

// The file's lines however they end: CR LF as written, or CR or LF alone
// (edited by hand on another system), the last one with or without its end.
TEST(UninstallLines, EveryKindOfLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"   1A\r\n   2B\r\n", {"   1A", "   2B"}},
      {"   1A\n   2B", {"   1A", "   2B"}},
      {"   1A\r   2B\r", {"   1A", "   2B"}},
      {"   1A\r\r\n\n   2B", {"   1A", "", "", "   2B"}},
      {std::string("   1A\0B\r\n", 9), {std::string("   1A\0B", 7)}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> lines = empire::UninstallLines(c.text);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << console::ShownText(c.text);
  }
}

// An appended line never runs into a last line that lost its line end, and
// a failed append leaves the file as it was.
TEST(AppendUninstallLine, OwnLineOrNothing) {
  io::MemoryFileIo io;
  io.SetFile("KALDORNS.UI", "  17Orion System");  // edited by hand: no line end
  ASSERT_EQ(empire::AppendUninstallLine(io, "KALDORNS.UI", empire::UninstallLine(20, "Vega")), io::Result::kOk);
  EXPECT_EQ(io.FileText("KALDORNS.UI"), "  17Orion System\r\n  20Vega\r\n");
  int failed = 0;
  for (std::uint64_t n = 1; n <= 8; ++n) {
    io::MemoryFileIo cut;
    cut.SetFile("KALDORNS.UI", "  17Orion System\r\n");
    cut.InjectFault(n, io::MemoryFileIo::Fault::kShort);
    if (io::Failed(empire::AppendUninstallLine(cut, "KALDORNS.UI", empire::UninstallLine(20, "Vega")))) {
      ++failed;
      EXPECT_EQ(cut.FileText("KALDORNS.UI"), "  17Orion System\r\n") << n;
    }
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
