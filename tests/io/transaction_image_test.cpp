// The run's files are held as the image read from the disk with copies of
// the 512-byte sectors the run changed laid over it. Each run of steps
// below is played on a transaction and on plain whole files side by side:
// every read (across copied and untouched sectors), every size, the change
// set and the files the commit leaves must be those of the whole files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "empire/own_files.h"
#include "io/journal.h"
#include "io/transaction.h"
#include "support/memory_file_io.h"

namespace io {
namespace {

constexpr const char* kShips = "tw/TWSHIP.DAT";
constexpr const char* kMessages = "tw/TWSMF.DAT";
constexpr const char* kTemporary = "tw/TWSHIP.$$$";

RunFiles Board() {
  RunFiles files;
  files.gameDir = "tw/";
  files.names = {"TWSHIP.DAT", "TWSMF.DAT", "TWSHIP.$$$"};
  return files;
}

// No zero byte, so that bytes a truncation let go of and zeros tell apart.
std::string Pattern(std::size_t size, int seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251 + 1);
  return s;
}

using Whole = std::map<std::string, std::optional<std::string>>;

Whole Start() { return {{kShips, Pattern(3000, 1)}, {kMessages, Pattern(1300, 9)}, {kTemporary, std::nullopt}}; }

struct Step {
  enum Kind { kWrite, kAppend, kTruncate, kRemove, kCreate, kRename } kind;
  std::string path;
  std::uint64_t at = 0;  // kWrite: the offset; kTruncate: the size
  std::string bytes;     // kWrite, kAppend; kRename: the new name
};

Step Write(const std::string& path, std::uint64_t at, std::string bytes) { return {Step::kWrite, path, at, bytes}; }
Step Append(const std::string& path, std::string bytes) { return {Step::kAppend, path, 0, bytes}; }
Step Truncate(const std::string& path, std::uint64_t size) { return {Step::kTruncate, path, size, {}}; }
Step Remove(const std::string& path) { return {Step::kRemove, path, 0, {}}; }
Step Create(const std::string& path) { return {Step::kCreate, path, 0, {}}; }
Step Rename(const std::string& from, const std::string& to) { return {Step::kRename, from, 0, to}; }

void Play(const Step& s, Whole& whole) {
  std::optional<std::string>& file = whole[s.path];
  switch (s.kind) {
    case Step::kWrite:
      if (file->size() < s.at + s.bytes.size()) file->resize(s.at + s.bytes.size(), '\0');
      file->replace(s.at, s.bytes.size(), s.bytes);
      break;
    case Step::kAppend:
      *file += s.bytes;
      break;
    case Step::kTruncate:
      file->resize(s.at, '\0');
      break;
    case Step::kRemove:
      file.reset();
      break;
    case Step::kCreate:
      file = std::string();
      break;
    case Step::kRename:
      whole[s.bytes] = file;
      whole[s.path].reset();
      break;
  }
}

void Play(const Step& s, FileIo& io) {
  FileHandle h = kNoFile;
  switch (s.kind) {
    case Step::kWrite:
      ASSERT_EQ(io.Open(s.path, OpenMode::kReadWrite, h), Result::kOk);
      ASSERT_EQ(io.Seek(h, s.at), Result::kOk);
      ASSERT_EQ(io.Write(h, s.bytes.data(), s.bytes.size()), Result::kOk);
      ASSERT_EQ(io.Close(h), Result::kOk);
      break;
    case Step::kAppend:
      ASSERT_EQ(io.Open(s.path, OpenMode::kAppend, h), Result::kOk);
      ASSERT_EQ(io.Write(h, s.bytes.data(), s.bytes.size()), Result::kOk);
      ASSERT_EQ(io.Close(h), Result::kOk);
      break;
    case Step::kTruncate:
      ASSERT_EQ(io.Open(s.path, OpenMode::kReadWrite, h), Result::kOk);
      ASSERT_EQ(io.Truncate(h, s.at), Result::kOk);
      ASSERT_EQ(io.Close(h), Result::kOk);
      break;
    case Step::kRemove:
      ASSERT_EQ(io.Remove(s.path), Result::kOk);
      break;
    case Step::kCreate:
      ASSERT_EQ(io.Open(s.path, OpenMode::kCreate, h), Result::kOk);
      ASSERT_EQ(io.Close(h), Result::kOk);
      break;
    case Step::kRename:
      ASSERT_EQ(io.Rename(s.path, s.bytes), Result::kOk);
      break;
  }
}

// The change of one file worked out byte by byte: differing bytes with
// fewer than 32 equal ones between them are one stretch, and a file that
// grew or shrank has one more from the smaller size on, joined to a
// stretch that ends fewer than 32 bytes before it.
std::optional<FileChange> WholeChange(const std::string& path, const std::optional<std::string>& was,
                                      const std::optional<std::string>& is) {
  if (!was && !is) return std::nullopt;
  const std::string before = was.value_or(""), after = is.value_or("");
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  const std::size_t common = std::min(before.size(), after.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (before[i] == after[i]) continue;
    if (!spans.empty() && i - spans.back().second < 32)
      spans.back().second = i + 1;
    else
      spans.emplace_back(i, i + 1);
  }
  if (before.size() != after.size()) {
    std::size_t from = common;
    if (!spans.empty() && common - spans.back().second < 32) from = spans.back().first, spans.pop_back();
    spans.emplace_back(from, std::max(before.size(), after.size()));
  }
  if (was.has_value() == is.has_value() && spans.empty()) return std::nullopt;
  FileChange f;
  f.path = path;
  f.existedBefore = was.has_value();
  f.sizeBefore = before.size();
  f.existsAfter = is.has_value();
  f.sizeAfter = after.size();
  for (const auto& [from, to] : spans)
    f.regions.push_back({from, from < before.size() ? before.substr(from, std::min(to, before.size()) - from) : "",
                         from < after.size() ? after.substr(from, std::min(to, after.size()) - from) : ""});
  return f;
}

// The change set the whole files say a run made, from start to now.
ChangeSet WholeChanges(const Whole& start, const Whole& now) {
  ChangeSet changes;
  for (const auto& [path, bytes] : now)
    if (std::optional<FileChange> f = WholeChange(path, start.at(path), bytes)) changes.push_back(*f);
  return changes;
}

std::string Shown(const ChangeSet& changes) {
  std::string out;
  for (const FileChange& f : changes) {
    out += f.path + (f.existedBefore ? " was " + std::to_string(f.sizeBefore) : " new") +
           (f.existsAfter ? " is " + std::to_string(f.sizeAfter) : " gone") + ":";
    for (const RegionChange& r : f.regions)
      out += " @" + std::to_string(r.offset) + " " + std::to_string(r.before.size()) + "->" +
             std::to_string(r.after.size()) + (r.after == r.before ? "" : "*");
    out += "\n";
  }
  return out;
}

bool Same(const ChangeSet& a, const ChangeSet& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const FileChange &x = a[i], &y = b[i];
    if (x.path != y.path || x.existedBefore != y.existedBefore || x.sizeBefore != y.sizeBefore ||
        x.existsAfter != y.existsAfter || x.sizeAfter != y.sizeAfter || x.regions.size() != y.regions.size())
      return false;
    for (std::size_t k = 0; k < x.regions.size(); ++k)
      if (x.regions[k].offset != y.regions[k].offset || x.regions[k].before != y.regions[k].before ||
          x.regions[k].after != y.regions[k].after)
        return false;
  }
  return true;
}

// Reads of 700 bytes from every 97th offset (each crosses a sector edge),
// and one of the whole file.
void ExpectReadsOf(TransactionFileIo& night, const std::string& path, const std::optional<std::string>& whole) {
  SCOPED_TRACE(path);
  ASSERT_EQ(night.Exists(path), whole.has_value());
  if (!whole) return;
  FileHandle h = kNoFile;
  ASSERT_EQ(night.Open(path, OpenMode::kReadOnly, h), Result::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(night.Size(h, size), Result::kOk);
  EXPECT_EQ(size, whole->size());
  std::string buffer(700, '?');
  for (std::size_t at = 0; at <= whole->size() + 100; at += 97) {
    std::size_t got = 0;
    ASSERT_EQ(night.Seek(h, at), Result::kOk);
    ASSERT_EQ(night.Read(h, buffer.data(), buffer.size(), got), Result::kOk);
    const std::string expected = at < whole->size() ? whole->substr(at, buffer.size()) : "";
    ASSERT_EQ(buffer.substr(0, got), expected) << "700 bytes read at " << at;
  }
  ASSERT_EQ(night.Close(h), Result::kOk);
  std::string all;
  ASSERT_EQ(ReadWholeFile(night, path, all), Result::kOk);
  EXPECT_EQ(all, *whole);
}

TEST(TransactionImages, EveryRunReadsChangesAndCommitsAsTheWholeFilesWould) {
  const std::string ships = *Start()[kShips];
  const std::string messages = *Start()[kMessages];
  const struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a record across a sector edge, read across copied and untouched sectors",
       {Write(kShips, 500, "RECORD-ACROSS"), Write(kShips, 1900, "x")}},
      {"a record written back as it was", {Write(kShips, 700, ships.substr(700, 300))}},
      {"changed, then written back as it was",
       {Write(kShips, 1000, "CHANGED"), Write(kShips, 1000, ships.substr(1000, 7))}},
      {"changes 31 and 32 equal bytes apart across a sector edge",
       {Write(kShips, 500, "a"), Write(kShips, 532, "b"), Write(kShips, 1530, "c"), Write(kShips, 1563, "d")}},
      {"an append, then a write into the appended part and across the old end",
       {Append(kMessages, std::string(900, 'm')), Write(kMessages, 1600, "INTO"), Write(kMessages, 1290, "EDGE")}},
      {"a write far past the end: zeros between", {Write(kMessages, 2900, "FAR")}},
      {"an empty write past the end grows the file", {Write(kMessages, 1400, "")}},
      {"a change near the end, then the file grown by 20",
       {Write(kShips, 2990, "z"), Append(kShips, std::string(20, 'g'))}},
      {"cut below a changed sector, then grown again by a write: zeros where it was cut",
       {Write(kShips, 2100, "LATE"), Write(kShips, 1100, "EARLY"), Truncate(kShips, 1537), Write(kShips, 2600, "BACK")}},
      {"cut inside a changed sector, then grown by a truncation",
       {Write(kShips, 1000, "SECTOR-TWO"), Truncate(kShips, 1005), Truncate(kShips, 2500)}},
      {"cut inside a sector, then that whole sector written", {Truncate(kShips, 1100), Write(kShips, 1024, Pattern(512, 5))}},
      {"whole sectors written back as they were, and one changed",
       {Write(kShips, 512, ships.substr(512, 1024)), Write(kShips, 2048, Pattern(512, 6))}},
      {"cut to its old bytes' length and written back as it was",
       {Truncate(kShips, 0), Write(kShips, 0, ships)}},
      {"cut shorter, then the cut bytes written back", {Truncate(kShips, 2000), Append(kShips, ships.substr(2000))}},
      {"removed", {Remove(kMessages)}},
      {"removed and made again, shorter", {Remove(kMessages), Create(kMessages), Append(kMessages, "again")}},
      {"removed and made again as it was", {Remove(kMessages), Create(kMessages), Append(kMessages, messages)}},
      {"a temporary file renamed over another",
       {Create(kTemporary), Append(kTemporary, Pattern(2000, 3)), Rename(kTemporary, kShips)}},
      {"a file made and removed again", {Create(kTemporary), Append(kTemporary, "gone"), Remove(kTemporary)}},
      {"a changed file renamed over another, then written",
       {Write(kMessages, 10, "MSG"), Rename(kMessages, kShips), Write(kShips, 1200, "TAIL")}},
      {"a file renamed away and back", {Write(kShips, 3, "s"), Rename(kShips, kTemporary), Rename(kTemporary, kShips)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileIo disk;
    Whole whole = Start();
    for (const auto& [path, bytes] : whole)
      if (bytes) disk.SetFile(path, *bytes);
    const Whole start = whole;
    TransactionFileIo night(disk);
    for (const Step& s : c.steps) {
      Play(s, night);
      if (testing::Test::HasFatalFailure()) return;
      Play(s, whole);
      for (const auto& [path, bytes] : whole) ExpectReadsOf(night, path, bytes);
    }
    ChangeSet expected = WholeChanges(start, whole);
    // Asked twice, as the undo file and the commit do, with a change
    // between that the second answer must see.
    const ChangeSet first = night.Changes();
    EXPECT_TRUE(Same(first, expected)) << "the run's:\n" << Shown(first) << "the whole files':\n" << Shown(expected);
    Play(Write(kShips, 5, "LAST"), night);
    Play(Write(kShips, 5, "LAST"), whole);
    expected = WholeChanges(start, whole);
    const ChangeSet second = night.Changes();
    EXPECT_TRUE(Same(second, expected)) << "the run's:\n" << Shown(second) << "the whole files':\n" << Shown(expected);

    ASSERT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
    for (const auto& [path, bytes] : whole) {
      EXPECT_EQ(disk.Exists(path), bytes.has_value()) << path;
      if (bytes) EXPECT_TRUE(disk.FileText(path) == *bytes) << path << " is not as the whole file left it";
    }
    EXPECT_FALSE(disk.Exists(empire::kJournalFileName));
  }
}

// Files of megabytes (held on blocks of their own, huge pages where the
// system has them) beside small ones: the same reads, changes and files.
TEST(TransactionImages, FilesOfMegabytesBesideSmallOnes) {
  const std::string big = Pattern(3 * 1024 * 1024 + 100, 7);
  Whole whole = Start();
  whole[kShips] = big;
  MemoryFileIo disk;
  for (const auto& [path, bytes] : whole)
    if (bytes) disk.SetFile(path, *bytes);
  const Whole start = whole;
  TransactionFileIo night(disk);
  const std::vector<Step> steps = {Write(kMessages, 100, "small"), Write(kShips, 0, "FIRST"),
                                   Write(kShips, 1024 * 1024 + 510, "ACROSS"), Write(kShips, big.size() - 3, "END"),
                                   Append(kShips, std::string(1000, 'a')), Truncate(kShips, 2 * 1024 * 1024 + 7),
                                   Append(kShips, "again")};
  for (const Step& s : steps) {
    Play(s, night);
    if (testing::Test::HasFatalFailure()) return;
    Play(s, whole);
  }
  for (const auto& [path, bytes] : whole) ExpectReadsOf(night, path, bytes);
  const ChangeSet expected = WholeChanges(start, whole);
  const ChangeSet changes = night.Changes();
  EXPECT_TRUE(Same(changes, expected)) << "the run's:\n" << Shown(changes) << "the whole files':\n" << Shown(expected);
  ASSERT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
  for (const auto& [path, bytes] : whole)
    if (bytes) EXPECT_TRUE(disk.FileText(path) == *bytes) << path << " is not as the whole file left it";
}

// Counts the commit's writes of each file.
class WriteCount : public ForwardingFileIo {
 public:
  using ForwardingFileIo::ForwardingFileIo;
  std::map<std::string, int> writes;
  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    const Result rc = inner_.Open(path, mode, handle);
    if (!Failed(rc)) paths_[handle] = path;
    return rc;
  }
  Result Write(FileHandle handle, const void* buffer, std::size_t len) override {
    ++writes[paths_[handle]];
    return inner_.Write(handle, buffer, len);
  }

 private:
  std::map<FileHandle, std::string> paths_;
};

// A file that grew by many sectors, one made anew and one changed all
// through are each written in one write, not one per sector.
TEST(TransactionImages, AFileGrownOrMadeIsWrittenInOneWrite) {
  MemoryFileIo disk;
  disk.SetFile(kShips, Pattern(3000, 1));
  disk.SetFile(kMessages, Pattern(1300, 9));
  WriteCount count(disk);
  TransactionFileIo night(count);
  ASSERT_EQ(AppendToFile(night, kShips, Pattern(20000, 2)), Result::kOk);
  ASSERT_EQ(WriteFileAtomic(night, kTemporary, Pattern(30000, 3)), Result::kOk);
  FileHandle h = kNoFile;
  ASSERT_EQ(night.Open(kMessages, OpenMode::kReadWrite, h), Result::kOk);
  ASSERT_EQ(night.Write(h, Pattern(1300, 4).data(), 1300), Result::kOk);
  ASSERT_EQ(night.Close(h), Result::kOk);
  count.writes.clear();
  ASSERT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
  EXPECT_EQ(count.writes[kShips], 1);
  EXPECT_EQ(count.writes[kTemporary], 1);
  EXPECT_EQ(count.writes[kMessages], 1);
  EXPECT_EQ(disk.FileText(kShips).size(), 23000u);
  EXPECT_TRUE(disk.FileText(kTemporary) == Pattern(30000, 3));
}


// The change set views the images instead of copying them: a stretch in
// sectors copied one after the other (a file made or grown in order, a
// record across a sector's edge) is a view, as is every before side; only a
// stretch over sectors copied apart is copied. OwnedCopy holds the same
// bytes after the transaction let its memory go.
TEST(TransactionImages, ChangesViewTheImagesUnlessAStretchLiesInPieces) {
  MemoryFileIo disk;
  const std::string ships = Pattern(3000, 1), messages = Pattern(1300, 9);
  disk.SetFile(kShips, ships);
  disk.SetFile(kMessages, messages);
  TransactionFileIo night(disk);
  Play(Write(kShips, 1000, "ACROSS"), night);        // sectors 1 and 2, copied together
  Play(Write(kShips, 2040, "ONE"), night);           // sector 3
  Play(Write(kMessages, 10, "between"), night);      // a sector of another file
  Play(Write(kShips, 2050, "TWO"), night);           // sector 4, copied apart from 3
  Play(Append(kMessages, Pattern(5000, 3)), night);  // grown in order
  const ChangeSet changes = night.Changes();
  ASSERT_EQ(changes.size(), 2u);
  const FileChange& changed = changes[0];
  const FileChange& grown = changes[1];
  ASSERT_EQ(changed.path, kShips);
  ASSERT_EQ(changed.regions.size(), 2u);
  const struct {
    const RegionChange& region;
    std::string after;
    bool copied;
  } cases[] = {
      {changed.regions[0], "ACROSS", false},
      {changed.regions[1], "ONE" + ships.substr(2043, 7) + "TWO", true},
      {grown.regions.back(), Pattern(5000, 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.region.after == c.after) << c.region.offset;
    EXPECT_EQ(c.region.after.owned(), c.copied) << c.region.offset;
    EXPECT_FALSE(c.region.before.owned()) << c.region.offset;
  }
  const ChangeSet kept = OwnedCopy(changes);
  night.Discard();
  EXPECT_TRUE(kept[0].regions[1].after == "ONE" + ships.substr(2043, 7) + "TWO");
  EXPECT_TRUE(kept[0].regions[0].before == ships.substr(1000, 6));
  EXPECT_TRUE(kept[1].regions.back().after == Pattern(5000, 3));
}


// Bytes made in the transaction's own memory and written whole into an
// empty file (the undo file) are its content as they are: read back, in
// the change set and committed without a copy. Into a file that is not
// empty they are written as any write.
TEST(TransactionImages, AWholeContentInTheTransactionsMemoryIsKeptAsItIs) {
  MemoryFileIo disk;
  disk.SetFile(kMessages, Pattern(1300, 9));
  TransactionFileIo night(disk);
  const std::string content = Pattern(3000, 5);
  char* const kept = night.Memory(content.size());
  std::memcpy(kept, content.data(), content.size());
  ASSERT_EQ(WriteFileAtomicKept(night, kShips, std::string_view(kept, content.size())), Result::kOk);
  char* const written = night.Memory(5);
  std::memcpy(written, "HELLO", 5);
  FileHandle h = kNoFile;
  ASSERT_EQ(night.Open(kMessages, OpenMode::kReadWrite, h), Result::kOk);
  ASSERT_EQ(night.Seek(h, 100), Result::kOk);
  ASSERT_EQ(night.WriteKept(h, std::string_view(written, 5)), Result::kOk);
  ASSERT_EQ(night.Close(h), Result::kOk);
  std::string messages = Pattern(1300, 9);
  messages.replace(100, 5, "HELLO");
  ExpectReadsOf(night, kShips, content);
  ExpectReadsOf(night, kMessages, messages);
  const ChangeSet& changes = night.Changes();
  ASSERT_EQ(changes.size(), 2u);
  ASSERT_EQ(changes[0].path, kShips);
  ASSERT_EQ(changes[0].regions.size(), 1u);
  EXPECT_EQ(changes[0].regions[0].after.data(), kept) << "the content was copied";
  EXPECT_NE(changes[1].regions[0].after.data(), written) << "a write into a file not empty was kept";
  ASSERT_EQ(night.Commit(empire::kJournalFileName, Board()), Result::kOk);
  EXPECT_TRUE(disk.FileText(kShips) == content);
  EXPECT_TRUE(disk.FileText(kMessages) == messages);
}

}  // namespace
}  // namespace io
