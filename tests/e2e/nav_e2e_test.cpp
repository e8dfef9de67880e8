// The navigation cache on a real universe: built once without asking when
// MAXHOPS.DAT is there, kept on later runs, rebuilt when the universe's
// special ports move.
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace {

TEST(NavigationCacheE2E, BuiltOnceKeptThenRebuiltForMovedPorts) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 600, 11);
  e2e::WriteSettings(dir.path(), {{"DaysToRun", ""}});  // the cache is prepared on every day
  e2e::WriteFile(dir / "KALDORNS.DAT", "150\r\n1\r\n");
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");

  e2e::Result first = e2e::Run(dir.path(), "kaldorns", {});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("Finding the major space lanes..."), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("Maximum Course Length"), std::string::npos) << "nothing is asked";
  EXPECT_EQ(first.out.find("Writing Hops Data File"), std::string::npos);
  ASSERT_TRUE(e2e::FileExists(dir / "FEDSPACE.DAT"));
  ASSERT_TRUE(e2e::FileExists(dir / "0&9PORTS.DAT"));
  EXPECT_EQ(e2e::ReadFile(dir / "MAXHOPS.DAT"), " 45\r\n");
  const std::string lanes = e2e::ReadFile(dir / "FEDSPACE.DAT");
  const std::string stamp = e2e::ReadFile(dir / "0&9PORTS.DAT");
  ASSERT_FALSE(lanes.empty());
  ASSERT_EQ(stamp.size(), 18u) << "three lines of four characters and CR LF";

  e2e::Result second = e2e::Run(dir.path(), "kaldorns", {});
  ASSERT_EQ(second.code, 0) << second.out << second.err;
  EXPECT_EQ(second.out.find("Finding the major space lanes"), std::string::npos);
  EXPECT_EQ(second.out.find("Writing"), std::string::npos) << second.out;
  EXPECT_EQ(e2e::ReadFile(dir / "FEDSPACE.DAT"), lanes);
  EXPECT_EQ(e2e::ReadFile(dir / "0&9PORTS.DAT"), stamp);

  // A regenerated universe: the second special port now lies elsewhere.
  e2e::Result moved =
      e2e::Run(dir.path(), "twverse", {"set", dir / "tw", "TWCFIG.DAT", "0", "specialPortSectors[1]=321"});
  ASSERT_EQ(moved.code, 0) << moved.err;
  e2e::Result third = e2e::Run(dir.path(), "kaldorns", {});
  ASSERT_EQ(third.code, 0) << third.out << third.err;
  EXPECT_NE(third.out.find("Writing Spacelanes Data File"), std::string::npos) << third.out;
  EXPECT_NE(third.out.find("Writing Port Data File"), std::string::npos);
  EXPECT_EQ(third.out.find("Writing Hops Data File"), std::string::npos);
  EXPECT_NE(e2e::ReadFile(dir / "0&9PORTS.DAT").find(" 321\r\n"), std::string::npos);
  EXPECT_EQ(e2e::ReadFile(dir / "MAXHOPS.DAT"), " 45\r\n");
}

}  // namespace
