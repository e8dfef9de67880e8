// Temporary files of the atomic writes: names of their own, never a link
// followed, the directory synced after the rename, and stale ones of ours
// removed (and only ours).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "empire/own_files.h"
#include "io/file_io.h"
#include "io/temporary.h"
#include "support/memory_file_io.h"

namespace io {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryNames, AreTheirOwnAndTellTheirTarget) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string name = TemporaryName("d/KALDORNS.INI");
    EXPECT_TRUE(seen.insert(name).second) << "the same name twice: " << name;
    EXPECT_TRUE(IsTemporaryName(name)) << name;
    EXPECT_EQ(TemporaryTarget(name), "d/KALDORNS.INI");
  }
  struct Case {
    const char* path;
    bool temporary;
    const char* target;
  };
  const Case cases[] = {
      {"FEDSPACE.DAT.new~Ab3dE9", true, "FEDSPACE.DAT"},
      {"/w/KALDORNS.DAT.new~", true, "/w/KALDORNS.DAT"},  // the fixed name of earlier versions
      {"KALDORNS.INI", false, "KALDORNS.INI"},
      {".new~abcdef", false, ".new~abcdef"},
      {"X.new~abc", false, "X.new~abc"},          // too short
      {"X.new~abcdefg", false, "X.new~abcdefg"},  // too long
      {"X.new~ab-def", false, "X.new~ab-def"},
      {"d.new~abcdef/X", false, "d.new~abcdef/X"},  // only the last component counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryName(c.path), c.temporary) << c.path;
    EXPECT_EQ(TemporaryTarget(c.path), c.target) << c.path;
  }
  EXPECT_EQ(DirectoryOf("KALDORNS.INI"), "");
  EXPECT_EQ(DirectoryOf("w/KALDORNS.INI"), "w");
  EXPECT_EQ(DirectoryOf("/KALDORNS.INI"), "/");
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kal_temp_XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir;
};

// Plants a symbolic link at the very name a temporary file is about to be
// made under, as an attacker who guessed it would, then lets the real file
// system go on.
class PlantingIo : public ForwardingFileIo {
 public:
  PlantingIo(FileIo& real, std::string victim) : ForwardingFileIo(real), victim_(std::move(victim)) {}
  Result CreateNew(const std::string& p, FileHandle& h) override {
    Plant(p);
    return inner_.CreateNew(p, h);
  }
  Result CreateNewWithPermissions(const std::string& p, unsigned bits, FileHandle& h) override {
    Plant(p);
    return inner_.CreateNewWithPermissions(p, bits, h);
  }
  std::vector<std::string> planted;

 private:
  void Plant(const std::string& p) {
    // The first name only: the writer must pass it over for another.
    if (!planted.empty()) return;
    fs::create_symlink(victim_, p);
    planted.push_back(p);
  }
  std::string victim_;
};

TEST_F(TempDir, ALinkAtTheTemporaryNameIsNotFollowed) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    const std::string victim = dir + "/passwd";
    const std::string target = dir + "/KALDORNS.DAT";
    std::ofstream(victim) << "root:x:0:0";
    fs::remove(target);
    if (replacing) std::ofstream(target) << "old";
    auto posix = MakePosixFileIo();
    PlantingIo io(*posix, victim);
    ASSERT_EQ(WriteFileAtomic(io, target, "150\r\n1\r\n"), Result::kOk);
    ASSERT_EQ(io.planted.size(), 1u);
    EXPECT_EQ(Read(victim), "root:x:0:0");
    EXPECT_EQ(Read(target), "150\r\n1\r\n");
    EXPECT_TRUE(fs::is_symlink(io.planted[0])) << "the planted link is left as it was";
    fs::remove(io.planted[0]);
  }
}

// The fixed name of earlier versions, planted in advance.
TEST_F(TempDir, ALinkAtTheOldFixedNameIsNotFollowed) {
  const std::string victim = dir + "/passwd";
  std::ofstream(victim) << "root:x:0:0";
  fs::create_symlink(victim, dir + "/FEDSPACE.DAT.new~");
  auto io = MakePosixFileIo();
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/FEDSPACE.DAT", "lanes"), Result::kOk);
  EXPECT_EQ(Read(victim), "root:x:0:0");
  EXPECT_EQ(Read(dir + "/FEDSPACE.DAT"), "lanes");
}

TEST_F(TempDir, StaleTemporariesOfOursAreRemovedAndNothingElse) {
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep";
  // The history's and an undo file's were once left behind for good.
  const std::vector<std::string> ours = {
      "KALDORNS.INI.new~",      "FEDSPACE.DAT.new~Ab3dE9", "kaldorns.dat.new~q1w2e3", "0&9PORTS.DAT.new~zzzzzz",
      "MAXHOPS.DAT.new~000000", "KALDHIST.CSV.new~h1st0r", "KALDUNDO.007.new~und0ne"};
  // A name of our prefix that is none of our files is the sysop's.
  const std::vector<std::string> theirs = {"notes.txt.new~abcdef",     "TWSECT.DAT.new~abcdef",   "KALDORNS.INI",
                                           "KALDORNS.INI.new~toolong", "KALDORNS.BAK.new~abcdef", "victim"};
  for (const auto& n : ours) std::ofstream(dir + "/" + n) << "x";
  for (const auto& n : theirs)
    if (n != "victim") std::ofstream(dir + "/" + n) << "x";
  fs::create_symlink(victim, dir + "/KALDORNS.UI.new~linked");  // a link of our pattern: the link goes
  auto io = MakePosixFileIo();
  EXPECT_EQ(RemoveStaleTemporaries(*io, dir, empire::SystemFileNames()), static_cast<int>(ours.size()) + 1);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>(theirs.begin(), theirs.end()));
  EXPECT_EQ(Read(victim), "keep");
}

// Records the order of renames and directory syncs.
class OrderIo : public MemoryFileIo {
 public:
  Result Rename(const std::string& f, const std::string& t) override {
    steps.push_back("rename " + TemporaryTarget(f) + " " + t);
    return MemoryFileIo::Rename(f, t);
  }
  Result SyncDirectory(const std::string& d) override {
    steps.push_back("sync dir " + d);
    return Result::kOk;
  }
  std::vector<std::string> steps;
};

TEST(AtomicWrite, SyncsTheDirectoryAfterTheRename) {
  OrderIo io;
  ASSERT_EQ(WriteFileAtomic(io, "w/KALDORNS.DAT", "1\r\n"), Result::kOk);
  ASSERT_EQ(WriteFileAtomic(io, "KALDORNS.DAY", "1\r\n"), Result::kOk);
  EXPECT_EQ(io.steps, (std::vector<std::string>{"rename w/KALDORNS.DAT w/KALDORNS.DAT", "sync dir w",
                                                "rename KALDORNS.DAY KALDORNS.DAY", "sync dir "}));
}

}  // namespace
}  // namespace io
