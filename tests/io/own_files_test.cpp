// The system's own files under any case of their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "empire/own_files.h"
#include "io/own_files.h"
#include "support/memory_file_io.h"

namespace {

using io::MemoryFileIo;
using io::OwnFilesAnyCase;

TEST(OwnFilesAnyCase, NamesGoToTheEntryOfAnyCaseAndNewOnesAreUpperCase) {
  MemoryFileIo disk;
  disk.SetFile("kaldorns.ui", "  12Orion\r\n");
  disk.SetFile("w/Fedspace.Dat", "17\r\n");
  disk.SetFile("twsect.dat", "");
  OwnFilesAnyCase io(disk, empire::SystemFileNames());
  struct Case {
    const char* asked;
    const char* resolved;
  } cases[] = {
      {"KALDORNS.UI", "kaldorns.ui"},           {"w/FEDSPACE.DAT", "w/Fedspace.Dat"},
      {"KALDORNS.DAT", "KALDORNS.DAT"},                                        // none: made in upper case
      {"kaldorns.dat", "KALDORNS.DAT"},         {"TWSECT.DAT", "TWSECT.DAT"},  // not one of ours
      {"KALDORNS.UI.new~", "KALDORNS.UI.new~"},
  };
  for (const Case& c : cases) EXPECT_EQ(io.Resolve(c.asked), c.resolved) << c.asked;
  EXPECT_TRUE(io.Exists("KALDORNS.UI"));

  // A file written beside its old self and renamed into place replaces it.
  disk.SetFile("KALDORNS.UI.new~", "  13Andromeda\r\n");
  ASSERT_EQ(io.Rename("KALDORNS.UI.new~", "KALDORNS.UI"), io::Result::kOk);
  EXPECT_EQ(disk.FileText("kaldorns.ui"), "  13Andromeda\r\n");
  EXPECT_FALSE(disk.HasFile("KALDORNS.UI"));
  ASSERT_EQ(io.Remove("KALDORNS.UI"), io::Result::kOk);
  EXPECT_FALSE(disk.HasFile("kaldorns.ui"));
}

TEST(OwnNameClashes, OneGroupPerFileUnderSeveralNames) {
  MemoryFileIo disk;
  for (const char* name :
       {"KALDORNS.UI", "kaldorns.ui", "Kaldorns.Ui", "kaldorns.dat", "KALDORNS.INI", "twuser.dat", "TWUSER.DAT"})
    disk.SetFile(name, "");
  EXPECT_EQ(io::OwnNameClashes(disk, "", empire::SystemFileNames()),
            (std::vector<std::vector<std::string>>{{"KALDORNS.UI", "Kaldorns.Ui", "kaldorns.ui"}}));
  OwnFilesAnyCase io(disk, empire::SystemFileNames());
  EXPECT_EQ(io.Resolve("KALDORNS.UI"), "KALDORNS.UI");  // the name as written wins
}

}  // namespace
