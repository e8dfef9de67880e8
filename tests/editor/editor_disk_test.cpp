// Saving on the real file system: the settings file is there at every
// moment of a save, it keeps its owner, group and permissions, and a
// stopped save's temporary files are removed under the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_fixture.h"
#include "empire/own_files.h"
#include "io/file_io.h"
#include "io/run_lock.h"
#include "tui/tui_test_kit.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kaldcfg-save-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One session on keys, as kaldcfg runs it (lock) or without the lock; its
// exit code.
int Session(io::FileIo& io, const std::string& path, const std::vector<tui::Key>& keys, bool lock = false) {
  tuitest::Rig rig;
  for (tui::Key k : keys) rig.keys.Push(k);
  kaldcfg::Editor editor(rig.ctx, io, path);
  editor.lockWhileSaving = lock;
  return editor.Run();
}

// One session that saves at once.
int SaveOnce(io::FileIo& io, const std::string& path) { return Session(io, path, editortest::kSave); }

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EditorOnDisk, TheSettingsFileExistsAtEveryMomentOfASave) {
  TempDir dir;
  const fs::path ini = dir.path() / "KALDORNS.INI";
  const std::string before = editortest::SettingsFile({{"TurnsPerDay", "7"}});
  const std::string after = editortest::SettingsFile({{"TurnsPerDay", "7"}});
  WriteFile(ini, before);

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0}, missing{0}, partial{0};
  std::thread reader([&] {
    std::string text(8192, '\0');
    while (!stop) {
      const int fd = ::open(ini.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        ++missing;
        continue;
      }
      std::string got;
      ssize_t n;
      while ((n = ::read(fd, text.data(), text.size())) > 0) got.append(text.data(), static_cast<std::size_t>(n));
      ::close(fd);
      if (got != before && got != after) ++partial;
      ++reads;
    }
  });
  auto io = io::MakePosixFileIo();
  for (int i = 0; i < 150; ++i) ASSERT_EQ(SaveOnce(*io, ini.string()), 0);
  stop = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(missing, 0) << "reads that found no settings file, of " << reads;
  EXPECT_EQ(partial, 0) << "reads that found a file half-written, of " << reads;
  EXPECT_EQ(ReadFile(ini), after);
  EXPECT_EQ(ReadFile(dir.path() / "KALDORNS.149"), after);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find('~'), std::string::npos) << "left behind: " << entry.path();
}

TEST(EditorOnDisk, OwnerGroupAndModeAreKept) {
  TempDir dir;
  const fs::path ini = dir.path() / "KALDORNS.INI";
  WriteFile(ini, editortest::SettingsFile());
  ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
  // Root saves a file that belongs to the BBS's user; anyone else can only
  // check the permissions of a file of their own.
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  if (root) ASSERT_EQ(::chown(ini.c_str(), user, group), 0);
  auto io = io::MakePosixFileIo();
  ASSERT_EQ(SaveOnce(*io, ini.string()), 0);
  for (const fs::path& file : {ini, dir.path() / "KALDORNS.000"}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << file;
    EXPECT_EQ(st.st_uid, user) << file;
    EXPECT_EQ(st.st_gid, group) << file;
  }
  if (!root) GTEST_SKIP() << "the owner of another user's file is checked only as root";
}

// Root writes into any directory, so there the in-memory test
// (EditorSave.AReadOnlyDirectoryWithAWritableFile) stands in for this one.
TEST(EditorOnDisk, AReadOnlyDirectoryWithAWritableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "as root a directory's permissions do not stop writes";
  TempDir dir;
  const fs::path ini = dir.path() / "KALDORNS.INI";
  WriteFile(ini, "[GLOBAL]\r\nPathToTW=/tw\r\n");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  auto io = io::MakePosixFileIo();
  EXPECT_EQ(SaveOnce(*io, ini.string()), 0);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(ReadFile(ini).rfind("\r\n[GLOBAL]\r\nPathToTW=/tw\r\n", 0), 0u);
}

// The temporary files a stopped save left beside KALDORNS.INI go when the
// editor starts, but only while it holds the lock: a save of another
// kaldcfg, under the lock, may be writing one right now. Other programs'
// leftovers are the batch programs' to remove.
TEST(EditorOnDisk, LeftoversOfAStoppedSaveGoAtStartUnderTheLock) {
  const std::vector<std::string> stale = {"KALDORNS.INI.new~", "KALDORNS.INI.new~ab12CD", "kaldorns.ini.new~Zz9900"};
  const std::vector<std::string> kept = {"KALDORNS.DAT.new~ab12CD", "KALDORNS.INI", "KALDORNS.INI.new~ab12C",
                                         "OTHER.INI.new~ab12CD"};
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "another program holds the lock" : "the lock is free");
    TempDir dir;
    for (const std::string& name : stale) WriteFile(dir.path() / name, "half a save");
    for (const std::string& name : kept) WriteFile(dir.path() / name, editortest::SettingsFile());
    io::RunLock other(empire::kLockFileName);
    std::string holder;
    if (held)
      ASSERT_EQ(other.Take(dir.path().string(), "kaldorns", 0, {}, holder), io::RunLock::Outcome::kTaken);
    auto io = io::MakePosixFileIo();
    EXPECT_EQ(Session(*io, (dir.path() / "KALDORNS.INI").string(), editortest::kAbort, true), 0);
    other.Release();
    std::vector<std::string> expected = kept;
    if (held) expected.insert(expected.end(), stale.begin(), stale.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected) << "and no lock file left behind";
  }
}

// One that appears while the editor is open (another kaldcfg stopped in
// the middle of its save) goes when this one saves, under the lock.
TEST(EditorOnDisk, LeftoversGoBeforeASave) {
  class LeftOverWhileReading : public io::ForwardingFileIo {
   public:
    LeftOverWhileReading(io::FileIo& inner, fs::path dir) : ForwardingFileIo(inner), dir_(std::move(dir)) {}
    io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
      if (!planted_ && path == (dir_ / "KALDORNS.INI").string()) {
        WriteFile(dir_ / "KALDORNS.INI.new~Qw3rty", "half a save");
        planted_ = true;
      }
      return ForwardingFileIo::Open(path, mode, handle);
    }

   private:
    fs::path dir_;
    bool planted_ = false;
  };
  TempDir dir;
  WriteFile(dir.path() / "KALDORNS.INI", editortest::SettingsFile({{"TurnsPerDay", "7"}}));
  auto disk = io::MakePosixFileIo();
  LeftOverWhileReading io(*disk, dir.path());
  EXPECT_EQ(Session(io, (dir.path() / "KALDORNS.INI").string(), editortest::kSave, true), 0);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"KALDORNS.000", "KALDORNS.INI"}));
  EXPECT_EQ(ReadFile(dir.path() / "KALDORNS.INI"), editortest::SettingsFile({{"TurnsPerDay", "7"}}));
}

}  // namespace
