// kaldorns --report FILE: the page is written after a night that commits,
// and never after one that fails.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

TEST(ReportOption, ThePageFollowsACommittedNightOnly) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 400, 9, {"--users", "60", "--ships", "120", "--planets", "150"});
  e2e::WriteSettings(dir.path(), {});
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;

  const e2e::Result night = e2e::Run(dir.path(), "kaldorns", {"--report", "page.html"}, "", {{"KALDORNS_SEED", "5"}});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  const std::string page = e2e::ReadFile(dir / "page.html");
  EXPECT_NE(page.find("<html"), std::string::npos);
  EXPECT_NE(page.find("<svg"), std::string::npos);

  // A dry run writes no page.
  e2e::RemoveFile(dir / "page.html");
  const e2e::Result dry = e2e::Run(dir.path(), "kaldorns", {"--dry-run", "--again", "--report", "page.html"});
  EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
  EXPECT_FALSE(e2e::FileExists(dir / "page.html"));

  // A night that cannot start (no KALDORNS.DAT) ends with its own code and
  // leaves no page behind.
  e2e::RemoveFile(dir / "page.html");
  e2e::RemoveFile(dir / "KALDORNS.DAT");
  const e2e::Result failed = e2e::Run(dir.path(), "kaldorns", {"--again", "--report=page.html"});
  EXPECT_EQ(failed.code, 1) << failed.out << failed.err;
  EXPECT_FALSE(e2e::FileExists(dir / "page.html"));
}

TEST(ReportOption, AnEmptyFileNameIsAUsageError) {
  e2e::TempDir dir;
  const e2e::Result r = e2e::Run(dir.path(), "kaldorns", {"--report="});
  EXPECT_EQ(r.code, 64);
  EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
}

}  // namespace
