#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "empire/own_files.h"
#include "io/system_files.h"

namespace {

TEST(OwnFileNames, OursInAnyCaseAndNothingElse) {
  struct Case {
    const char* base;
    bool ours;
  };
  const Case cases[] = {
      {"KALDORNS.INI", true},      {"kaldorns.ini", true},
      {"Kaldorns.Dat", true},      {"KALDORNS.UI", true},
      {"KALDORNS.LOG", true},      {"KALDORNS.DAY", true},
      {"KALDORNS.JNL", true},      {"kaldorns.lck", true},
      {"KALDHIST.CSV", true},      {"kaldoutc.csv", true},
      {"FEDSPACE.DAT", true},      {"maxhops.dat", true},
      {"0&9PORTS.DAT", true},      {"KALDUNDO.001", true},
      {"kaldundo.999", true},      {"KALDUNDO.000", true},
      {"KALDUNDO.07", false},      {"KALDUNDO.0007", false},
      {"KALDUNDO.0A7", false},     {"KALDUNDO.", false},
      {"KALDORNS.BAK", false},     {"KALDORNS.INI ", false},
      {"TWUSER.DAT", false},       {"", false},
      {"dir/KALDORNS.INI", false}, {"KALDORNS.INI.new~ab12CD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(empire::IsOwnFileName(c.base), c.ours) << '"' << c.base << '"';
}

TEST(OwnFileNames, TemporariesOfOursOnly) {
  EXPECT_TRUE(empire::IsOwnTemporaryName("KALDORNS.DAT.new~ab12CD"));
  EXPECT_TRUE(empire::IsOwnTemporaryName("kaldundo.007.new~ab12CD"));
  EXPECT_TRUE(empire::IsOwnTemporaryName("KALDHIST.CSV.new~"));  // the fixed form of earlier versions
  EXPECT_FALSE(empire::IsOwnTemporaryName("TWUSER.DAT.new~ab12CD"));
  EXPECT_FALSE(empire::IsOwnTemporaryName("KALDORNS.DAT"));
  EXPECT_FALSE(empire::IsOwnTemporaryName("KALDORNS.DAT.new~toolong"));
}

// What the file door is handed agrees with the list: the journal and the
// lock are ours but made only by the programs, so never looked up in
// another case; the log and the lock are written at once.
TEST(OwnFileNames, TheDoorIsHandedTheList) {
  const io::SystemFiles& names = empire::SystemFileNames();
  std::set<std::string> fixed;
  for (std::string_view n : empire::FixedFileNames()) {
    EXPECT_TRUE(fixed.insert(std::string(n)).second) << n << " twice";
    EXPECT_TRUE(std::none_of(n.begin(), n.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << n;
    EXPECT_TRUE(names.isOwn(n)) << n;
  }
  std::set<std::string> anyCase(names.anyCase.begin(), names.anyCase.end());
  EXPECT_EQ(anyCase.size(), fixed.size() - 2);
  EXPECT_FALSE(anyCase.count(empire::kJournalFileName));
  EXPECT_FALSE(anyCase.count(empire::kLockFileName));
  for (const std::string& n : anyCase) EXPECT_TRUE(fixed.count(n)) << n;
  EXPECT_EQ(names.passThrough, (std::set<std::string>{empire::kLogFileName, empire::kLockFileName}));
  EXPECT_EQ(names.journal, empire::kJournalFileName);
  EXPECT_EQ(names.lock, empire::kLockFileName);
  EXPECT_TRUE(names.isOwn(names.undoPrefix + "042"));
}

// The door's sources name no file of ours, not even in a comment: a name
// there would be a second list.
TEST(OwnFileNames, TheFileDoorNamesNone) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(fs::path(KALDORNS_SOURCE_DIR) / "common/io")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (std::string_view n : empire::FixedFileNames())
      EXPECT_EQ(upper.find(n), std::string::npos) << entry.path().filename() << " names " << n;
    EXPECT_EQ(upper.find(empire::kUndoFilePrefix), std::string::npos) << entry.path().filename();
  }
}

}  // namespace
