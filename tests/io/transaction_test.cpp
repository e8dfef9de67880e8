// The run as a transaction: nothing reaches the files before the commit; a
// commit stopped at any of its operations is rolled back whole at the next
// start; a journal whose files were changed since is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "empire/own_files.h"
#include "io/digest.h"
#include "io/journal.h"
#include "io/transaction.h"
#include "support/memory_file_io.h"

namespace io {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// The files of the small board below: game files in tw/, ours beside it.
RunFiles Board() {
  RunFiles files;
  files.gameDir = "tw/";
  files.names = {"TWSHIP.DAT", "TWSMF.DAT", "TWOPENG.DAT", "FEDSPACE.DAT", "KALDORNS.UI", "MAXHOPS.DAT"};
  files.numberedNames = {"KALDUNDO."};
  return files;
}

// A small night: records rewritten in place, a file grown, one cut, one made
// by a temporary file and a rename, one removed, and the log beside it.
void PlayNight(FileIo& io) {
  FileHandle h = kNoFile;
  ASSERT_EQ(io.Open("tw/TWSHIP.DAT", OpenMode::kReadWrite, h), Result::kOk);
  ASSERT_EQ(io.Seek(h, 5000), Result::kOk);
  ASSERT_EQ(io.Write(h, "SHIPSHIP", 8), Result::kOk);
  ASSERT_EQ(io.Seek(h, 20), Result::kOk);
  ASSERT_EQ(io.Write(h, "x", 1), Result::kOk);
  ASSERT_EQ(io.Close(h), Result::kOk);
  ASSERT_EQ(io.Open("tw/TWSMF.DAT", OpenMode::kAppend, h), Result::kOk);
  ASSERT_EQ(io.Write(h, std::string(9000, 'm').data(), 9000), Result::kOk);
  ASSERT_EQ(io.Close(h), Result::kOk);
  ASSERT_EQ(io.Open("tw/TWOPENG.DAT", OpenMode::kReadWrite, h), Result::kOk);
  ASSERT_EQ(io.Truncate(h, 10), Result::kOk);
  ASSERT_EQ(io.Close(h), Result::kOk);
  ASSERT_EQ(WriteFileAtomic(io, "FEDSPACE.DAT", "lanes\r\n"), Result::kOk);
  ASSERT_EQ(AppendToFile(io, "KALDORNS.UI", "  12old name\r\n"), Result::kOk);
  ASSERT_EQ(io.Remove("MAXHOPS.DAT"), Result::kOk);
  ASSERT_EQ(AppendToFile(io, "KALDORNS.LOG", "a status line\r\n"), Result::kOk);
}

MemoryFileIo Universe() {
  MemoryFileIo disk;
  std::string ships(12000, '\0');
  for (std::size_t i = 0; i < ships.size(); ++i) ships[i] = static_cast<char>(i * 7);
  disk.SetFile("tw/TWSHIP.DAT", ships);
  disk.SetFile("tw/TWSMF.DAT", std::string(300, 's'));
  disk.SetFile("tw/TWOPENG.DAT", std::string(5000, 'j'));
  disk.SetFile("FEDSPACE.DAT", "old lanes\r\n");
  disk.SetFile("MAXHOPS.DAT", " 45\r\n");
  disk.SetPermissions("MAXHOPS.DAT", 0640);
  disk.SetFile("KALDORNS.LOG", "earlier nights\r\n");
  return disk;
}

Files WithoutLog(Files files) {
  files.erase("KALDORNS.LOG");
  return files;
}

TEST(Transaction, NothingReachesTheDiskBeforeTheCommit) {
  MemoryFileIo disk = Universe();
  const Files before = disk.files();
  TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
  PlayNight(night);
  // The run sees its own changes...
  std::string text;
  ASSERT_EQ(ReadWholeFile(night, "FEDSPACE.DAT", text), Result::kOk);
  EXPECT_EQ(text, "lanes\r\n");
  EXPECT_FALSE(night.Exists("MAXHOPS.DAT"));
  std::vector<std::string> names;
  ASSERT_EQ(night.ListDirectory("", names), Result::kOk);
  EXPECT_EQ(std::count(names.begin(), names.end(), "KALDORNS.UI"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "MAXHOPS.DAT"), 0);
  // ... the disk only the log's line, which stays outside the night.
  EXPECT_EQ(WithoutLog(disk.files()), WithoutLog(before));
  EXPECT_EQ(disk.FileText("KALDORNS.LOG"), "earlier nights\r\na status line\r\n");

  const ChangeSet changes = night.Changes();
  std::vector<std::string> paths;
  for (const FileChange& f : changes) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"FEDSPACE.DAT", "KALDORNS.UI", "MAXHOPS.DAT", "tw/TWOPENG.DAT",
                                             "tw/TWSHIP.DAT", "tw/TWSMF.DAT"}))
      << "the temporary file of the rename is no change at all";
  const FileChange& ships = changes[4];
  ASSERT_EQ(ships.regions.size(), 2u);
  EXPECT_EQ(ships.regions[0].offset, 20u);
  EXPECT_EQ(ships.regions[1].offset, 5000u);
  EXPECT_EQ(ships.regions[1].after, "SHIPSHIP");

  night.Discard();
  EXPECT_EQ(WithoutLog(disk.files()), WithoutLog(before));
}

// A read of a file that brings less than asked (a signal, a network file
// system) is not its end: the run sees the whole file, and a commit never
// cuts the file to what the first read brought.
TEST(Transaction, AShortReadIsReadOn) {
  // Cut short, an operation that moves no bytes fails; the read goes on.
  int read = 0;
  for (std::uint64_t n = 1; n <= 6; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n) + " cut short");
    MemoryFileIo disk = Universe();
    const Files before = disk.files();
    TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
    disk.ResetOperationCount();
    disk.InjectFault(n, MemoryFileIo::Fault::kShort);
    std::string text;
    const Result appended = AppendToFile(night, "tw/TWOPENG.DAT", "entry");
    disk.ClearFault();
    if (Failed(appended)) {
      EXPECT_EQ(WithoutLog(disk.files()), WithoutLog(before));
      continue;
    }
    ++read;
    ASSERT_EQ(ReadWholeFile(night, "tw/TWOPENG.DAT", text), Result::kOk);
    EXPECT_EQ(text, std::string(5000, 'j') + "entry");
    ASSERT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
    EXPECT_EQ(disk.FileText("tw/TWOPENG.DAT"), std::string(5000, 'j') + "entry");
  }
  EXPECT_GT(read, 0);
}

// A door that may read a file but not write it (the sysop made it
// read-only, another user owns it).
class WriteDenied : public ForwardingFileIo {
 public:
  WriteDenied(FileIo& inner, std::string path) : ForwardingFileIo(inner), path_(std::move(path)) {}
  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    if (path == path_ && mode != OpenMode::kReadOnly) return Result::kAccessDenied;
    return ForwardingFileIo::Open(path, mode, handle);
  }

 private:
  std::string path_;
};

// A file the run may not write is not replaced, neither by a temporary
// file renamed over it nor by a create: the run is told at once, and the
// file stays (taken for a new file, the failed commit would remove it).
TEST(Transaction, AFileThatMayNotBeWrittenIsNotReplaced) {
  for (const bool byRename : {true, false}) {
    SCOPED_TRACE(byRename ? "renamed over" : "created anew");
    MemoryFileIo disk = Universe();
    WriteDenied door(disk, "FEDSPACE.DAT");
    TransactionFileIo night(door, empire::SystemFileNames().passThrough);
    FileHandle h = kNoFile;
    const Result rc = byRename ? WriteFileAtomic(night, "FEDSPACE.DAT", "lanes\r\n")
                               : night.Open("FEDSPACE.DAT", OpenMode::kCreate, h);
    EXPECT_EQ(rc, Result::kAccessDenied);
    EXPECT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
    EXPECT_EQ(disk.FileText("FEDSPACE.DAT"), "old lanes\r\n");
  }
}

Files Committed() {
  MemoryFileIo disk = Universe();
  TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
  PlayNight(night);
  EXPECT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
  EXPECT_FALSE(disk.HasFile(empire::kJournalFileName));
  return WithoutLog(disk.files());
}

TEST(Transaction, ACommitStoppedAnywhereIsTakenBackWhole) {
  const Files before = WithoutLog(Universe().files());
  const Files after = Committed();
  ASSERT_NE(before, after);
  // Every operation of the commit in turn fails, and every one after it: as
  // if the program had been killed there.
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("stopped at operation " + std::to_string(n));
    MemoryFileIo disk = Universe();
    TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
    PlayNight(night);
    disk.ResetOperationCount();
    disk.InjectFault(n, MemoryFileIo::Fault::kFromThenOn, Code(Result::kWriteError));
    bool journalLeft = true;
    const Result rc = night.Commit(empire::kJournalFileName, Board(), &journalLeft);
    disk.ClearFault();
    if (!Failed(rc)) {
      EXPECT_FALSE(journalLeft);
      EXPECT_EQ(WithoutLog(disk.files()), after);
      break;
    }
    // The commit says whether files may be part written, with a journal for
    // the next start to roll them back; else they are as before (a journal
    // that could not be removed may stay).
    if (journalLeft) {
      EXPECT_TRUE(disk.HasFile(empire::kJournalFileName));
    } else {
      Files files = WithoutLog(disk.files());
      files.erase(empire::kJournalFileName);
      EXPECT_EQ(files, before);
    }
    const Recovery r = RecoverJournal(disk, empire::kJournalFileName, Board());
    EXPECT_NE(r.outcome, Recovery::Outcome::kRefused);
    EXPECT_NE(r.outcome, Recovery::Outcome::kFailed);
    EXPECT_FALSE(disk.HasFile(empire::kJournalFileName));
    EXPECT_EQ(WithoutLog(disk.files()), before);
    // The file the night removed is back with its mode, whichever put it back.
    EXPECT_EQ(disk.PermissionsOf("MAXHOPS.DAT"), 0640u);
    ASSERT_LT(n, 500u);
  }
}

TEST(Transaction, AFailedWriteInTheCommitPutsTheFilesBack) {
  // A write that fails once (a full disk for a moment): the commit takes
  // back what it wrote at once, and leaves no journal.
  const Files before = WithoutLog(Universe().files());
  int failures = 0;
  for (std::uint64_t n = 1; n < 300; ++n) {
    MemoryFileIo disk = Universe();
    TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
    PlayNight(night);
    disk.ResetOperationCount();
    disk.InjectFault(n, MemoryFileIo::Fault::kOnce, Code(Result::kWriteError));
    bool journalLeft = true;
    if (!Failed(night.Commit(empire::kJournalFileName, Board(), &journalLeft))) continue;
    ++failures;
    EXPECT_FALSE(journalLeft) << n;
    EXPECT_EQ(WithoutLog(disk.files()), before) << n;
    // The file the night removed is back with its mode.
    EXPECT_EQ(disk.PermissionsOf("MAXHOPS.DAT"), 0640u) << n;
    EXPECT_FALSE(disk.HasFile(empire::kJournalFileName)) << n;
  }
  EXPECT_GT(failures, 20);
}

// A complete journal on the disk, the files part way through the commit.
MemoryFileIo StoppedInTheCommit() {
  MemoryFileIo disk = Universe();
  TransactionFileIo night(disk, empire::SystemFileNames().passThrough);
  PlayNight(night);
  disk.ResetOperationCount();
  // The journal written and synced (open, write, sync, close, directory),
  // then the first file's pieces.
  disk.InjectFault(9, MemoryFileIo::Fault::kFromThenOn, Code(Result::kWriteError));
  EXPECT_TRUE(Failed(night.Commit(empire::kJournalFileName, Board())));
  disk.ClearFault();
  EXPECT_TRUE(disk.HasFile(empire::kJournalFileName));
  return disk;
}

TEST(Recovery, AJournalWhoseFileChangedSinceIsRefused) {
  MemoryFileIo disk = StoppedInTheCommit();
  // The game ran in between and rewrote the ship record the night changed.
  disk.files()["tw/TWSHIP.DAT"][5002] = 'G';
  const Files changed = disk.files();
  const Recovery r = RecoverJournal(disk, empire::kJournalFileName, Board());
  EXPECT_EQ(r.outcome, Recovery::Outcome::kRefused);
  EXPECT_EQ(r.detail, "tw/TWSHIP.DAT at byte 4608");  // the sector of the change
  EXPECT_EQ(r.files, std::vector<std::string>{"tw/TWSHIP.DAT"});
  EXPECT_EQ(disk.files(), changed) << "nothing written, the journal kept";
  // Asked to, the journal goes and the files stay as they are.
  const Recovery dropped = RecoverJournal(disk, empire::kJournalFileName, Board(), true);
  EXPECT_EQ(dropped.outcome, Recovery::Outcome::kDiscarded);
  Files expected = changed;
  expected.erase(empire::kJournalFileName);
  EXPECT_EQ(disk.files(), expected);
}

TEST(Recovery, AnIncompleteJournalIsDeletedAndAnUntouchedOneRolledBack) {
  struct Case {
    const char* name;
    std::size_t keep;  // bytes of the journal left, 0: all
    Recovery::Outcome outcome;
  } cases[] = {
      {"cut short", 100, Recovery::Outcome::kDeleted},
      {"end mark missing", 8, Recovery::Outcome::kDeleted},
      {"whole", 0, Recovery::Outcome::kRolledBack},
  };
  const Files before = WithoutLog(Universe().files());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileIo disk = StoppedInTheCommit();
    auto& journal = disk.files()[empire::kJournalFileName];
    if (c.keep == 8) journal.resize(journal.size() - 8);
    if (c.keep == 100) journal.resize(100);
    const Recovery r = RecoverJournal(disk, empire::kJournalFileName, Board());
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_FALSE(disk.HasFile(empire::kJournalFileName));
    if (c.outcome == Recovery::Outcome::kRolledBack) EXPECT_EQ(WithoutLog(disk.files()), before);
  }
  MemoryFileIo clean = Universe();
  EXPECT_EQ(RecoverJournal(clean, empire::kJournalFileName, Board()).outcome, Recovery::Outcome::kNone);
}

// Changed bytes with fewer than 32 equal bytes between them are one
// stretch, from the first change to the last; 32 equal bytes part two. A
// file grown is one stretch from its old end, joined to a change near it.
TEST(Transaction, ChangesFewerThan32BytesApartAreOneStretch) {
  struct Case {
    const char* what;
    std::vector<std::size_t> changed;
    std::size_t grownTo;  // 0: the same size
    std::vector<std::pair<std::uint64_t, std::size_t>> regions;  // offset, bytes after
  } cases[] = {
      {"31 equal between", {10, 42}, 0, {{10, 33}}},
      {"32 equal between", {10, 43}, 0, {{10, 1}, {43, 1}}},
      {"a word and a byte", {8, 9, 10, 11, 12, 13, 14, 15, 17}, 0, {{8, 10}}},
      {"across words", {5, 30, 61, 93}, 0, {{5, 89}}},
      {"the first byte alone", {0}, 0, {{0, 1}}},
      {"a lone byte deep in a block of 32", {59}, 0, {{59, 1}}},
      {"a lone byte past the last block of 32", {197}, 0, {{197, 1}}},
      {"the last byte, then grown", {199}, 210, {{199, 11}}},
      {"far from the end, then grown", {100}, 210, {{100, 1}, {200, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileIo disk;
    std::string ships(200, '\0');
    for (std::size_t i = 0; i < ships.size(); ++i) ships[i] = static_cast<char>(i * 7 + 1);
    disk.SetFile("tw/TWSHIP.DAT", ships);
    TransactionFileIo night(disk);
    FileHandle h = kNoFile;
    ASSERT_EQ(night.Open("tw/TWSHIP.DAT", OpenMode::kReadWrite, h), Result::kOk);
    for (const std::size_t at : c.changed) {
      const char changed = static_cast<char>(~ships[at]);
      ASSERT_EQ(night.Seek(h, at), Result::kOk);
      ASSERT_EQ(night.Write(h, &changed, 1), Result::kOk);
    }
    if (c.grownTo) {
      const std::string grown(c.grownTo - ships.size(), 'g');
      ASSERT_EQ(night.Seek(h, ships.size()), Result::kOk);
      ASSERT_EQ(night.Write(h, grown.data(), grown.size()), Result::kOk);
    }
    ASSERT_EQ(night.Close(h), Result::kOk);
    const ChangeSet changes = night.Changes();
    ASSERT_EQ(changes.size(), 1u);
    std::vector<std::pair<std::uint64_t, std::size_t>> regions;
    for (const RegionChange& r : changes[0].regions) regions.emplace_back(r.offset, r.after.size());
    EXPECT_EQ(regions, c.regions);
  }
}

// A whole journal of a version these programs do not know may hold a
// stopped night of a later release: it is kept and nothing is written, never
// taken for an incomplete one and deleted.
TEST(Recovery, AJournalOfALaterVersionIsKept) {
  MemoryFileIo disk = StoppedInTheCommit();
  auto& journal = disk.files()[empire::kJournalFileName];
  journal[8] = 9;  // the version
  const std::size_t body = journal.size() - 40;
  const std::string checksum =
      Sha256Hex(std::string_view(reinterpret_cast<const char*>(journal.data()), body));
  for (std::size_t i = 0; i < 32; ++i)
    journal[body + i] = static_cast<std::uint8_t>(std::stoi(checksum.substr(2 * i, 2), nullptr, 16));
  const Files left = disk.files();
  const Recovery r = RecoverJournal(disk, empire::kJournalFileName, Board());
  EXPECT_EQ(r.outcome, Recovery::Outcome::kFailed);
  EXPECT_NE(r.detail.find("later version"), std::string::npos) << r.detail;
  EXPECT_EQ(disk.files(), left);
}

// Notes where each write of one file lands.
class WriteWatch : public ForwardingFileIo {
 public:
  WriteWatch(FileIo& inner, std::string path) : ForwardingFileIo(inner), path_(std::move(path)) {}
  struct Span {
    std::uint64_t offset, length;
  };
  std::vector<Span> writes;

  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    const Result rc = inner_.Open(path, mode, handle);
    if (!Failed(rc) && path == path_) watched_ = handle;
    return rc;
  }
  Result Seek(FileHandle handle, std::uint64_t offset) override {
    if (handle == watched_) position_ = offset;
    return inner_.Seek(handle, offset);
  }
  Result Write(FileHandle handle, const void* buffer, std::size_t len) override {
    if (handle == watched_) writes.push_back({position_, len}), position_ += len;
    return inner_.Write(handle, buffer, len);
  }

 private:
  std::string path_;
  FileHandle watched_ = kNoFile;
  std::uint64_t position_ = 0;
};

// Record changes close together are written in one write, the equal bytes
// between them included; a write never reaches a page of the file that
// holds no change, so the commit rewrites no more of the disk than the
// changes need. Every write starts at a 512-byte sector and ends at one or
// at the file's end: a power cut tears it only between sectors.
TEST(Transaction, NearbyChangesShareAWriteThatStaysOnChangedPages) {
  const std::string path = "tw/TWSHIP.DAT";
  std::string ships(40000, '\0');
  for (std::size_t i = 0; i < ships.size(); ++i) ships[i] = static_cast<char>(i * 13);
  // Every 150 bytes across pages 0 and 1 (one stretch), a change on page 5
  // and one on page 6 (a second), one on page 9 and the file grown there at
  // its end (a third). Pages 2 to 4, 7 and 8 hold no change.
  std::vector<std::uint64_t> offsets;
  for (std::uint64_t at = 10; at < 8192 - 7; at += 150) offsets.push_back(at);
  offsets.insert(offsets.end(), {20500, 24600, 36900});
  MemoryFileIo disk;
  disk.SetFile(path, ships);
  WriteWatch watch(disk, path);
  TransactionFileIo night(watch, empire::SystemFileNames().passThrough);
  FileHandle h = kNoFile;
  ASSERT_EQ(night.Open(path, OpenMode::kReadWrite, h), Result::kOk);
  for (const std::uint64_t at : offsets) {
    ASSERT_EQ(night.Seek(h, at), Result::kOk);
    ASSERT_EQ(night.Write(h, "CHANGED", 7), Result::kOk);
    ships.replace(static_cast<std::size_t>(at), 7, "CHANGED");
  }
  ASSERT_EQ(night.Seek(h, ships.size()), Result::kOk);
  ASSERT_EQ(night.Write(h, "MORE", 4), Result::kOk);
  ships += "MORE";
  ASSERT_EQ(night.Close(h), Result::kOk);
  EXPECT_TRUE(watch.writes.empty());
  ASSERT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);

  EXPECT_EQ(disk.FileText(path), ships);
  ASSERT_EQ(watch.writes.size(), 3u);
  const std::pair<std::uint64_t, std::uint64_t> expected[] = {{0, 8192}, {20480, 25088}, {36864, 40004}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(watch.writes[k].offset, expected[k].first) << k;
    EXPECT_EQ(watch.writes[k].offset + watch.writes[k].length, expected[k].second) << k;
  }
}

}  // namespace
}  // namespace io
