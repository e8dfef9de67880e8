// Undo files: the format round trip and its checks, the numbering, and
// taking a run back on an in-memory file system, with and without regions
// the game changed since.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "io/memory_file_io.h"
#include "io/undo_file.h"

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
    FileChange f{path, b != before.end(), bb.size(), a != after.end(), aa.size(), {}};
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

UndoRecord RecordOf(const ChangeSet& changes) {
  return {"kaldorns", 7, "1989-03-07 23:45:10", DigestOf(changes), changes};
}

TEST(UndoFile, RoundTripsAndRefusesDamage) {
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  const std::string bytes = EncodeUndo(record);
  UndoRecord back;
  std::string error;
  ASSERT_TRUE(DecodeUndo(bytes, back, error)) << error;
  EXPECT_EQ(back.program, "kaldorns");
  EXPECT_EQ(back.gameDay, 7);
  EXPECT_EQ(back.time, "1989-03-07 23:45:10");
  EXPECT_EQ(back.digest, record.digest);
  EXPECT_EQ(EncodeUndo(back), bytes);
  EXPECT_EQ(bytes.rfind("KALDUNDO 1\r\nprogram kaldorns\r\nday 7\r\n", 0), 0u);

  // Any byte changed, any cut: refused.
  for (std::size_t at : {std::size_t{3}, bytes.size() / 2, bytes.size() - 5}) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_FALSE(DecodeUndo(damaged, back, error)) << "byte " << at;
  }
  for (std::size_t length : {std::size_t{0}, std::size_t{40}, bytes.size() - 1})
    EXPECT_FALSE(DecodeUndo(bytes.substr(0, length), back, error)) << length;
  // A digest that does not name the images.
  UndoRecord wrong = record;
  wrong.digest = std::string(64, '0');
  EXPECT_FALSE(DecodeUndo(EncodeUndo(wrong), back, error));
  EXPECT_NE(error.find("digest"), std::string::npos) << error;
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
  Put(io, played);
  const UndoRecord record = RecordOf(Diff(kBefore, After()));
  std::vector<UndoConflict> conflicts;
  ASSERT_EQ(FindUndoConflicts(io, record, conflicts), Result::kOk);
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
    for (int n : c.present) io.SetFile(UndoFileName(n), "x");
    io.SetFile("KALDUNDO.TXT", "not one");
    io.SetFile("KALDUNDO.0001", "not one");
    const auto listed = ListUndoFiles(io, "");
    EXPECT_EQ(listed, c.oldestFirst);
    EXPECT_EQ(NextUndoNumber(listed), c.next);
  }
  EXPECT_EQ(UndoFileName(7), "KALDUNDO.007");
}

}  // namespace
}  // namespace io
