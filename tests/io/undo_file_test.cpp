// Undo files: the format round trip and its checks, the numbering, and
// taking a run back on an in-memory file system, with and without regions
// the game changed since.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "empire/own_files.h"
#include "io/digest.h"
#include "io/transaction.h"
#include "io/undo_file.h"
#include "support/memory_file_io.h"

namespace io {
namespace {

using Files = std::map<std::string, std::string>;

// The change set that turns before into after: per file one region from the
// first to the last differing byte (enough for these fixtures).
ChangeSet Diff(const Files& before, const Files& after) {
  ChangeSet set;
  std::map<std::string, bool> paths;
  for (const auto& [p, b] : before) paths[p] = true;
  for (const auto& [p, a] : after) paths[p] = true;
  for (const auto& [path, unused] : paths) {
    const auto b = before.find(path);
    const auto a = after.find(path);
    const std::string bb = b == before.end() ? "" : b->second;
    const std::string aa = a == after.end() ? "" : a->second;
    if (b != before.end() && a != after.end() && bb == aa) continue;
    FileChange f{path, b != before.end(), bb.size(), a != after.end(), aa.size(), {}, {}};
    std::size_t first = 0;
    while (first < bb.size() && first < aa.size() && bb[first] == aa[first]) ++first;
    std::size_t lastB = bb.size(), lastA = aa.size();
    while (lastB > first && lastA > first && bb[lastB - 1] == aa[lastA - 1]) --lastB, --lastA;
    f.regions.push_back({first, bb.substr(first, lastB - first), aa.substr(first, lastA - first)});
    set.push_back(f);
  }
  return set;
}

void Put(MemoryFileIo& io, const Files& files) {
  for (const auto& [p, bytes] : files) io.SetFile(p, bytes);
}

Files Contents(const MemoryFileIo& io) {
  Files out;
  for (const auto& [p, bytes] : io.files()) out[p] = std::string(bytes.begin(), bytes.end());
  return out;
}

const Files kBefore = {
    {"tw/TWSECT.DAT", std::string(40, 'S')},
    {"tw/TWSMF.DAT", std::string(20, 'M')},
    {"KALDORNS.UI", "  12Andromeda\r\n"},
};
Files After() {
  Files a = kBefore;
  a["tw/TWSECT.DAT"].replace(8, 4, "kald");
  a["tw/TWSECT.DAT"].replace(30, 2, "zz");
  a["tw/TWSMF.DAT"] += std::string(20, 'n');  // messages appended
  a["KALDORNS.UI"] += "  13Orion\r\n";
  a["KALDORNS.DAY"] = "7\r\n";  // made by the run
  return a;
}

// The files of the board above: game files in tw/, ours beside it.
RunFiles Board() {
  RunFiles files;
  files.gameDir = "tw/";
  files.names = {"TWSECT.DAT", "TWSMF.DAT", "KALDORNS.UI", "KALDORNS.DAY"};
  files.numberedNames = {"KALDUNDO."};
  return files;
}

UndoRecord RecordOf(const ChangeSet& changes) {
  UndoRecord record;
  record.program = "kaldorns";
  record.gameDay = 7;
  record.time = "1989-03-07 23:45:10";
  record.digest = DigestOf(changes);
  // Kept past the commit that frees a transaction's memory.
  record.changes = OwnedCopy(changes);
  MemoryFileIo none;
  std::string why;
  EXPECT_TRUE(NameUndo(none, record, Board(), why)) << why;
  return record;
}

// Decoded and admitted for the board, as the programs read one.
bool Read(const std::string& bytes, UndoRecord& record, std::string& error) {
  MemoryFileIo none;
  return DecodeUndo(bytes, record, error) && AdmitUndo(none, record, Board(), error);
}

// The run from kBefore to After(), with the game's changes since in
// played: what FindUndoConflicts finds on io, which then holds played.
std::vector<UndoConflict> ConflictsSince(MemoryFileIo& io, const Files& played, RecordSizeOf recordSize = nullptr) {
  Put(io, played);
  std::vector<UndoConflict> conflicts;
  EXPECT_EQ(FindUndoConflicts(io, RecordOf(Diff(kBefore, After())), conflicts, recordSize), Result::kOk);
  return conflicts;
}

// The undo file of a run as an earlier version wrote it: SHA-256 digests;
// before version 3, paths instead of places and names and no directories;
// version 1 without modes either.
std::string AsVersion(const std::string& bytes, int version, const std::string& gameDir = "tw/") {
  UndoRecord record;
  std::string error;
  EXPECT_TRUE(DecodeUndo(bytes, record, error)) << error;
  std::string body = bytes.substr(0, bytes.rfind("end "));
  body.replace(0, 10, "KALDUNDO " + std::to_string(version));
  const std::size_t digest = body.find("\r\ndigest ") + 9;
  body.replace(digest, body.find("\r\n", digest) - digest, DigestOf(record.changes, version));
  if (version == 3) return body + "end " + Sha256Hex(body) + "\r\n";
  const std::size_t dirs = body.find("directories ");
  body.erase(dirs, body.find("\r\n", dirs) + 2 - dirs);
  for (const auto& [place, prefix] : {std::pair<std::string, std::string>{"file working ", ""}, {"file game ", gameDir}})
    for (std::size_t at; (at = body.find("\r\n" + place)) != std::string::npos;) {
      const std::size_t from = at + 2 + place.size();
      const std::size_t blank = body.find(' ', from);
      const std::size_t length = std::stoul(body.substr(from, blank - from));
      const std::string path = prefix + body.substr(blank + 1, length);
      body.replace(at + 2, blank + 1 + length - (at + 2), "file " + std::to_string(path.size()) + " " + path);
    }
  if (version == 1)
    for (std::size_t at; (at = body.find(" mode ")) != std::string::npos;) body.erase(at, body.find("\r\n", at) - at);
  return body + "end " + Sha256Hex(body) + "\r\n";
}

TEST(UndoFile, RoundTripsAndRefusesDamage) {
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  const std::string bytes = EncodeUndo(record);
  UndoRecord back;
  std::string error;
  ASSERT_TRUE(Read(bytes, back, error)) << error;
  EXPECT_EQ(back.program, "kaldorns");
  EXPECT_EQ(back.gameDay, 7);
  EXPECT_EQ(back.time, "1989-03-07 23:45:10");
  EXPECT_EQ(back.digest, record.digest);
  EXPECT_EQ(EncodeUndo(back), bytes);
  EXPECT_EQ(bytes.rfind("KALDUNDO 4\r\nprogram kaldorns\r\nday 7\r\n", 0), 0u);
  EXPECT_EQ(record.digest.size(), 32u);
  EXPECT_NE(bytes.find("\r\nfile game 10 TWSECT.DAT\r\n"), std::string::npos) << bytes;
  // The game's day counter past its wrap: the day after 32767 is -32768.
  for (int day : {32767, -32768, -1}) {
    UndoRecord wrapped = record;
    wrapped.gameDay = day;
    ASSERT_TRUE(DecodeUndo(EncodeUndo(wrapped), back, error)) << error;
    EXPECT_EQ(back.gameDay, day);
  }

  // Any byte changed, any cut: refused, in this version and the last.
  for (const int version : {4, 3}) {
    SCOPED_TRACE("KALDUNDO " + std::to_string(version));
    const std::string whole = version == 4 ? bytes : AsVersion(bytes, version);
    ASSERT_TRUE(Read(whole, back, error)) << error;
    for (std::size_t at : {std::size_t{3}, whole.size() / 2, whole.size() - 5}) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
      EXPECT_FALSE(DecodeUndo(damaged, back, error)) << "byte " << at;
    }
    for (std::size_t length : {std::size_t{0}, std::size_t{40}, whole.size() - 1})
      EXPECT_FALSE(DecodeUndo(whole.substr(0, length), back, error)) << length;
    // The end line of the other version's checksum.
    const std::size_t end = whole.rfind("end ");
    const std::string body = whole.substr(0, end);
    EXPECT_FALSE(DecodeUndo(body + "end " + (version == 4 ? Sha256Hex(body) : Xxh128Hex(body)) + "\r\n", back, error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
  }
  // A digest that does not name the images: another one, or the right one
  // of the other version.
  for (const std::string& digest : {std::string(32, '0'), DigestOf(record.changes, 3)}) {
    UndoRecord wrong = record;
    wrong.digest = digest;
    EXPECT_FALSE(DecodeUndo(EncodeUndo(wrong), back, error));
    EXPECT_NE(error.find("digest"), std::string::npos) << error;
  }
}

// A run on a transaction removes a file of mode 0640 and makes one; taking
// it back (through a transaction too, as kaldorns --undo does) puts the
// file back with its mode. An undo file of the first version, which has no
// modes, still reads and puts it back with the usual ones.
TEST(UndoFile, ARemovedFileComesBackWithItsMode) {
  MemoryFileIo disk;
  Put(disk, kBefore);
  disk.SetPermissions("KALDORNS.UI", 0640);
  TransactionFileIo run(disk, empire::SystemFileNames().passThrough);
  ASSERT_EQ(run.Remove("KALDORNS.UI"), Result::kOk);
  ASSERT_EQ(WriteFileAtomic(run, "KALDORNS.DAY", "7\r\n"), Result::kOk);
  const UndoRecord record = RecordOf(run.Changes());
  ASSERT_EQ(run.Commit("KALDORNS.JNL", Board()), Result::kOk);
  const std::string bytes = EncodeUndo(record);
  EXPECT_NE(bytes.find("exists 0 0 regions 1 mode 640\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("exists 1 3 regions 1 mode -\r\n"), std::string::npos) << bytes;

  for (const int version : {4, 3, 2, 1}) {
    SCOPED_TRACE("KALDUNDO " + std::to_string(version));
    const bool versionOne = version == 1;
    MemoryFileIo now = disk;
    UndoRecord back;
    std::string error;
    ASSERT_TRUE(Read(version == 4 ? bytes : AsVersion(bytes, version), back, error)) << error;
    EXPECT_EQ(back.version, version);
    TransactionFileIo undo(now, empire::SystemFileNames().passThrough);
    std::vector<std::vector<UndoConflict>> conflicts;
    ASSERT_EQ(TakeBack(undo, {back}, conflicts), Result::kOk);
    ASSERT_EQ(undo.Commit("KALDORNS.JNL", Board()), Result::kOk);
    EXPECT_EQ(Contents(now), kBefore);
    EXPECT_EQ(now.PermissionsOf("KALDORNS.UI"), versionOne ? 0644u : 0640u);
  }
}

TEST(UndoFile, TakesARunBackByteForByte) {
  MemoryFileIo io;
  Put(io, After());
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  std::vector<UndoConflict> conflicts;
  ASSERT_EQ(FindUndoConflicts(io, record, conflicts), Result::kOk);
  EXPECT_TRUE(conflicts.empty());
  ASSERT_EQ(ApplyUndo(io, record, conflicts), Result::kOk);
  EXPECT_EQ(Contents(io), kBefore);
}

TEST(UndoFile, RegionsChangedSinceAreFoundAndKeptWhenForced) {
  MemoryFileIo io;
  Files played = After();
  played["tw/TWSECT.DAT"][9] = 'X';               // the game wrote into a region of the run
  played["tw/TWSMF.DAT"] += std::string(5, 'p');  // and appended a message
  const std::vector<UndoConflict> conflicts = ConflictsSince(io, played);
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].path, "tw/TWSECT.DAT");
  EXPECT_EQ(conflicts[0].offset, 8u);
  EXPECT_EQ(conflicts[1].path, "tw/TWSMF.DAT");
  EXPECT_EQ(conflicts[1].offset, 40u);
  EXPECT_EQ(conflicts[1].length, 5u);

  ASSERT_EQ(ApplyUndo(io, record, conflicts), Result::kOk);
  const Files now = Contents(io);
  Files expected = kBefore;
  expected["tw/TWSECT.DAT"] = played["tw/TWSECT.DAT"];  // the region kept as the game left it
  expected["tw/TWSMF.DAT"] = played["tw/TWSMF.DAT"];    // its size and records kept
  EXPECT_EQ(now, expected);
}

// In a file of records only the records the game changed conflict; the
// others of the same region are taken back when forced.
std::size_t FourByteSectors(const std::string& path) { return path == "tw/TWSECT.DAT" ? 4 : 0; }

TEST(UndoFile, InARecordFileTheChangedRecordsConflict) {
  MemoryFileIo io;
  Files played = After();
  played["tw/TWSECT.DAT"][9] = 'X';  // record 2 of the region 8-31
  const std::vector<UndoConflict> conflicts = ConflictsSince(io, played, FourByteSectors);
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].path, "tw/TWSECT.DAT");
  EXPECT_EQ(conflicts[0].offset, 8u);
  EXPECT_EQ(conflicts[0].length, 4u);
  ASSERT_EQ(ApplyUndo(io, record, conflicts), Result::kOk);
  Files expected = kBefore;
  expected["tw/TWSECT.DAT"].replace(8, 4, "kXld");  // the record the game wrote; "zz" at 30 is taken back
  EXPECT_EQ(Contents(io), expected);

  // Two regions in one record, the game wrote into one: the record is one
  // conflict, and neither region is taken back.
  const std::string sectors(40, 'S');
  FileChange twoRegions{"tw/TWSECT.DAT", true, 40, true, 40, {{0, "S", "a"}, {3, "S", "b"}}, {}};
  const UndoRecord run = RecordOf({twoRegions});
  MemoryFileIo oneRecord;
  oneRecord.SetFile("tw/TWSECT.DAT", "XSSb" + sectors.substr(4));
  std::vector<UndoConflict> found;
  ASSERT_EQ(FindUndoConflicts(oneRecord, run, found, FourByteSectors), Result::kOk);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 0u);
  EXPECT_EQ(found[0].length, 4u);
  ASSERT_EQ(ApplyUndo(oneRecord, run, found), Result::kOk);
  EXPECT_EQ(Contents(oneRecord).at("tw/TWSECT.DAT"), "XSSb" + sectors.substr(4));
}

// A file the run changed and that is gone since, or one the run removed
// and that is there again, is left alone when forced.
TEST(UndoFile, AFileMadeOrRemovedSinceIsLeftWhenForced) {
  MemoryFileIo io;
  Files played = After();
  played.erase("KALDORNS.UI");
  std::vector<UndoConflict> conflicts = ConflictsSince(io, played);
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].path, "KALDORNS.UI");
  ASSERT_EQ(ApplyUndo(io, record, conflicts), Result::kOk);
  Files expected = kBefore;
  expected.erase("KALDORNS.UI");
  EXPECT_EQ(Contents(io), expected);

  Files removedByRun = kBefore;
  removedByRun.erase("KALDORNS.UI");
  const UndoRecord removal = RecordOf(Diff(kBefore, removedByRun));
  MemoryFileIo again;
  Put(again, kBefore);
  again.SetFile("KALDORNS.UI", "made anew\r\n");
  ASSERT_EQ(FindUndoConflicts(again, removal, conflicts), Result::kOk);
  ASSERT_EQ(conflicts.size(), 1u);
  ASSERT_EQ(ApplyUndo(again, removal, conflicts), Result::kOk);
  EXPECT_EQ(Contents(again).at("KALDORNS.UI"), "made anew\r\n");
}

// Two runs taken back newest first: the older one is checked against the
// files as taking the newer one back left them, so a region both wrote is
// not a conflict, and a game change in it is one of both runs.
TEST(UndoFile, SeveralRunsAreTakenBackNewestFirst) {
  Files second = After();
  second["tw/TWSECT.DAT"].replace(8, 4, "KALD");  // the second night rewrites the first one's region
  second["KALDORNS.DAY"] = "8\r\n";
  second["tw/TWSMF.DAT"] += std::string(20, 'o');
  const std::vector<UndoRecord> runs = {RecordOf(Diff(After(), second)), RecordOf(Diff(kBefore, After()))};

  struct Case {
    const char* what;
    int changedAt;  // a byte of TWSECT.DAT the game wrote after both runs, or -1
    std::size_t newerConflicts, olderConflicts;
  };
  const Case cases[] = {{"untouched since", -1, 0, 0}, {"a region both runs wrote", 9, 1, 1}, {"elsewhere", 35, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileIo io;
    Files played = second;
    if (c.changedAt >= 0) played["tw/TWSECT.DAT"][static_cast<std::size_t>(c.changedAt)] = 'X';
    Put(io, played);
    std::vector<std::vector<UndoConflict>> conflicts;
    ASSERT_EQ(TakeBack(io, runs, conflicts), Result::kOk);
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0].size(), c.newerConflicts);
    EXPECT_EQ(conflicts[1].size(), c.olderConflicts);
    Files expected = kBefore;
    if (c.changedAt == 9) {
      expected["tw/TWSECT.DAT"] = played["tw/TWSECT.DAT"];  // the game's region, as it left it
    } else if (c.changedAt >= 0) {
      expected["tw/TWSECT.DAT"][static_cast<std::size_t>(c.changedAt)] = 'X';  // outside the runs: the game's
    }
    EXPECT_EQ(Contents(io), expected);
  }
}

TEST(UndoFile, NumbersCountUpAndGoRound) {
  struct Case {
    std::vector<int> present;
    std::vector<int> oldestFirst;
    int next;
  };
  const Case cases[] = {
      {{}, {}, 1},
      {{1, 2, 3}, {1, 2, 3}, 4},
      {{998, 999, 1, 2}, {998, 999, 1, 2}, 3},
      {{999}, {999}, 1},
  };
  for (const Case& c : cases) {
    MemoryFileIo io;
    for (int n : c.present) io.SetFile(UndoFileName(empire::kUndoFilePrefix, n), "x");
    io.SetFile("KALDUNDO.TXT", "not one");
    io.SetFile("KALDUNDO.0001", "not one");
    const auto listed = ListUndoFiles(io, "", empire::kUndoFilePrefix);
    EXPECT_EQ(listed, c.oldestFirst);
    EXPECT_EQ(NextUndoNumber(listed), c.next);
  }
  EXPECT_EQ(UndoFileName(empire::kUndoFilePrefix, 7), "KALDUNDO.007");
}

}  // namespace
}  // namespace io
