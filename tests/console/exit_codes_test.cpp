#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/exit_codes.h"

namespace {

// Each code once, each name once, and every row's text: a second meaning
// for a code would have to be a second row.
TEST(ExitCodes, OneRowPerCodeEachNamed) {
  std::set<int> codes;
  std::set<std::string> names;
  for (const console::ExitCodeInfo& e : console::ExitCodes()) {
    EXPECT_TRUE(codes.insert(e.code).second) << e.codes;
    EXPECT_TRUE(names.insert(std::string(e.name)).second) << e.name;
    EXPECT_EQ(e.name.substr(0, 5), "kExit") << e.name;
    EXPECT_FALSE(e.meaning.empty()) << e.codes;
    EXPECT_FALSE(e.action.empty()) << e.codes;
    if (e.code != console::kExitSignalBase) EXPECT_EQ(e.codes, std::to_string(e.code)) << e.name;
  }
  // The codes that the shells and the sysexits.h conventions give a meaning.
  for (int c :
       {console::kExitOk, console::kExitFailure, console::kExitUsage, console::kExitChangedSince,
        console::kExitCommitFailed, console::kExitLockBusy, console::kExitShortage, console::kExitRemovalIncomplete})
    EXPECT_TRUE(codes.count(c)) << c;
}

}  // namespace
