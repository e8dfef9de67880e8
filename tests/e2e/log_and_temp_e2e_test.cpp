// The system's own files with the real programs: a run log that cannot be
// opened or written is said on standard error while the night goes on, and
// links planted at temporary names lead nowhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/board_fixture.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;

class LogAndTempE2E : public e2e::SmallBoardTest {};

struct BadLog {
  const char* name;
  void (*make)(const std::string& path);
  const char* told;
};

// Exit 0: the night's work is done; the log is only its record. The warning
// names the program, as its other warnings do.
TEST_F(LogAndTempE2E, ALogThatCannotBeUsedIsToldOnStandardError) {
  const BadLog cases[] = {
      {"a directory", [](const std::string& p) { fs::create_directory(p); },
       "kaldorns: warning: the run log KALDORNS.LOG cannot be opened; this run is not logged ([5] "},
      // Never followed, not even to a device.
      {"a link", [](const std::string& p) { fs::create_symlink("/dev/full", p); },
       "kaldorns: warning: the run log KALDORNS.LOG cannot be opened; this run is not logged ([5] access denied, a link"},
  };
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  fs::remove(dir / "KALDORNS.LOG");
  for (const BadLog& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(dir / "KALDORNS.LOG");
    const e2e::Result r = e2e::Run(dir.path(), "kaldorns", {"--again"}, "", {{"KALDORNS_SEED", "8"}});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\xC2\xBB Finished... "), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(c.told), 0u) << r.err;
    std::size_t warnings = 0;
    for (auto at = r.err.find("warning: the run log"); at != std::string::npos; at = r.err.find("warning:", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, 1u) << "once a run: " << r.err;
    fs::remove_all(dir / "KALDORNS.LOG");
  }
}

// Links planted at the temporary names the programs of earlier versions
// used, pointing at a file the programs must never write.
TEST_F(LogAndTempE2E, LinksAtTemporaryNamesAreNotFollowed) {
  e2e::WriteFile(dir / "victim", "precious");
  fs::remove(dir / "MAXHOPS.DAT");  // so all three cache files are written
  for (const char* name : {"KALDORNS.DAT.new~", "FEDSPACE.DAT.new~", "0&9PORTS.DAT.new~", "MAXHOPS.DAT.new~",
                           "KALDORNS.DAY.new~", "KALDORNS.DAT.new~aaaaaa"})
    fs::create_symlink(dir / "victim", dir / name);
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "45\n", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  const e2e::Result night = e2e::Run(dir.path(), "kaldorns", {}, "", {{"KALDORNS_SEED", "8"}});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  EXPECT_EQ(e2e::ReadFile(dir / "victim"), "precious");
  // Stale names of ours are cleared at the start; the victim stays.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".new~"), std::string::npos) << e.path();
  EXPECT_TRUE(e2e::FileExists(dir / "KALDORNS.DAT"));
  EXPECT_FALSE(fs::is_symlink(dir / "KALDORNS.DAT"));
}

}  // namespace
