// The programs as a sysop runs them: from cron or a systemd unit (standard
// output and standard error into one place), and stopped by a supervisor.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// cron mail and the systemd journal take both streams together: a failure's
// report is told there once, not once per stream.
TEST(SysopE2E, OneStreamForBothGetsTheReportOnce) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 300, 7);
  e2e::WriteSettings(dir.path(), {{"PathToTW", "no-such-game"}});
  for (const std::string program : {"kaldinst", "kaldorns", "kaldrset", "kaldunin"}) {
    e2e::Result r = e2e::Run(dir.path(), "/bin/sh", {"-c", "exec \"$0\" 2>&1", e2e::BinPath(program)});
    EXPECT_EQ(r.code, 1) << program << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "**ERROR** [2] - File not found."), 1u) << program << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "This error occurred: Opening no-such-game/TWCFIG.DAT"), 1u)
        << program << "\n" << r.out;
  }
}

}  // namespace
