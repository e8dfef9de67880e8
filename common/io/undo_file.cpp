/*
 * Turns the changes of one run into a checksummed byte string and back, and uses such a record to
 * restore the earlier file contents. For writing, NameUndo fills the names and the binding that
 * the body writer then reads in step with the changes, and that one writer serves both the size
 * count and the real output. For reading, DecodeUndo shows only that the bytes are whole, and
 * AdmitUndo must follow, because it sets the paths that FindUndoConflicts and ApplyUndo open.
 * TakeBack runs those two in turn for each record, so an older run is compared with the files as
 * the newer ones left them.
 */
#include "io/undo_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <optional>
#include <string_view>
#include <type_traits>

#include "io/digest.h"

namespace io {

namespace {

constexpr const char* kMagic = "KALDUNDO 4";
// Files of version 3 keep SHA-256 digests; those of version 2 name files by
// path too; those of version 1 keep no permission bits either.
constexpr const char* kMagicWithSha256 = "KALDUNDO 3";
constexpr const char* kMagicWithPaths = "KALDUNDO 2";
constexpr const char* kMagicWithoutModes = "KALDUNDO 1";
// The largest number three digits can hold. Listing and numbering both wrap at it, so the two have
// to share the value.
constexpr int kMaxNumber = 999;

// A read position over a string it holds by reference, so the string must outlive it. Line, Bytes
// and the two-argument Word move at_, which stays within the string; the calls that take a line
// and a pos move only the caller's pos. A failed read leaves at_ where it was, so an error message
// can give that place.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool Line(std::string& line) {
    // A lone LF or CR stays part of the line, and a last line without CR LF fails.
    const auto end = bytes_.find("\r\n", at_);
    if (end == std::string::npos) return false;
    line = bytes_.substr(at_, end - at_);
    at_ = end + 2;
    return true;
  }
  bool Bytes(std::size_t n, std::string& out) {
    // The subtraction cannot wrap since at_ never passes the end, while at_ + n could for a huge
    // length taken from the file.
    if (bytes_.size() - at_ < n) return false;
    out = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }
  // The bytes up to the next blank (at most most of them), and the blank.
  bool Word(std::size_t most, std::string& word) {
    const auto blank = bytes_.find(' ', at_);
    if (blank == std::string::npos || blank - at_ > most) return false;
    word = bytes_.substr(at_, blank - at_);
    at_ = blank + 1;
    return true;
  }
  bool Word(const std::string& line, std::size_t& pos, std::string& word) {
    if (pos >= line.size()) return false;
    const auto blank = line.find(' ', pos);
    word = line.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
    // At the end of the line pos becomes line.size(), which the decoder compares with to refuse
    // extra words. Two blanks in a row give an empty word, which fails.
    pos = blank == std::string::npos ? line.size() : blank + 1;
    return !word.empty();
  }
  template <class T>
  bool Number(const std::string& line, std::size_t& pos, T& value) {
    std::string word;
    if (!Word(line, pos, word)) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be the number: "12x" stops at the x and is refused, and a value too
    // large for T sets ec.
    return ec == std::errc() && end == word.data() + word.size();
  }
  std::size_t at() const { return at_; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// Permission bits in octal, "-" where not known.
std::string ModeText(const std::optional<unsigned>& permissions) {
  if (!permissions) return "-";
  char text[16];
  // The mask drops the file type bits: 0100644 becomes "644".
  std::snprintf(text, sizeof text, "%o", *permissions & 07777);
  return text;
}

bool ParseMode(const std::string& word, std::optional<unsigned>& permissions) {
  permissions.reset();
  if (word == "-") return true;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 8);
  // Read in base 8, so "644" gives 420. After a failure permissions stays empty because of the
  // reset above.
  if (ec != std::errc() || end != word.data() + word.size() || value > 07777) return false;
  permissions = value;
  return true;
}

bool Keyed(const std::string& line, const std::string& key, std::string& value) {
  // Searching backwards from position 0 can match only at the start of the line. The value is all
  // the rest, blanks included, as a time such as "1989-03-07 23:45:10" needs.
  if (line.rfind(key + " ", 0) != 0) return false;
  value = line.substr(key.size() + 1);
  return true;
}

}  // namespace

namespace {

template <class Hash>
std::string AfterImagesDigest(const ChangeSet& changes) {
  Hash hash;
  for (const FileChange& f : changes)
    for (const RegionChange& r : f.regions) hash.Update(r.after);
  // One hash runs over all after-images in file and region order, without paths, offsets or
  // lengths. Those are covered by the checksum on the end line instead.
  const auto digest = hash.Finish();
  return HexText(digest.data(), digest.size());
}

// The end line's checksum of the bytes before it.
std::string Checksum(int version, std::string_view bytes) {
  return version >= 4 ? Xxh128Hex(bytes) : Sha256Hex(bytes);
}

}  // namespace

std::string DigestOf(const ChangeSet& changes, int version) {
  return version >= 4 ? AfterImagesDigest<Xxh128>(changes) : AfterImagesDigest<Sha256>(changes);
}

namespace {

// The undo file's text, made twice over by one writer: once counted (its
// size), once into memory of that size.
class UndoCount {
 public:
  UndoCount& operator<<(std::string_view text) {
    size_ += text.size();
    return *this;
  }
  template <class T>
    requires std::is_integral_v<T>
  UndoCount& operator<<(T value) {
    // The longest 64-bit number takes 20 characters, sign included, so to_chars has room for every
    // integer type used here.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    size_ += static_cast<std::size_t>(end - digits);
    return *this;
  }
  void End() { size_ += 2; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes the same pieces that UndoCount adds up, straight into the caller's memory and without a
// bound of its own. The two classes must agree on the length of each piece, or the text would run
// past the memory or leave part of it unfilled.
class UndoText {
 public:
  explicit UndoText(char* out) : start_(out), at_(out) {}
  UndoText& operator<<(std::string_view text) {
    // An empty view may hold a null pointer, which memcpy does not allow even for zero bytes.
    if (!text.empty()) std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
    return *this;
  }
  template <class T>
    requires std::is_integral_v<T>
  UndoText& operator<<(T value) {
    at_ = std::to_chars(at_, at_ + 24, value).ptr;
    return *this;
  }
  void End() { *this << "\r\n"; }
  std::string_view written() const { return {start_, static_cast<std::size_t>(at_ - start_)}; }

 private:
  char* start_;
  char* at_;
};

// Everything before the end line.
template <class Out>
void UndoBody(Out& out, const UndoRecord& record, const ChangeSet& changes) {
  // The newest format is written whatever record.version holds. The digest is copied from the
  // record, not worked out here, and record.named needs an entry for each change, so NameUndo has
  // to come first.
  out << kMagic;
  out.End();
  out << "program " << record.program;
  out.End();
  out << "day " << record.gameDay;
  out.End();
  out << "time " << record.time;
  out.End();
  out << "digest " << record.digest;
  out.End();
  out << "directories " << record.binding.working << " " << record.binding.game;
  out.End();
  out << "files " << changes.size();
  out.End();
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const FileChange& f = changes[k];
    const NamedFile& n = record.named[k];
    // The length goes before the name so that a name with blanks or line ends can still be read
    // back, as in "file working 8 GAME.DAT".
    out << "file " << (n.place == Place::kGame ? "game " : "working ") << n.name.size() << " " << n.name;
    out.End();
    // The flags become the ints 1 and 0 because to_chars does not accept a bool.
    out << "existed " << (f.existedBefore ? 1 : 0) << " " << f.sizeBefore << " exists " << (f.existsAfter ? 1 : 0)
        << " " << f.sizeAfter << " regions " << f.regions.size() << " mode " << ModeText(f.permissionsBefore);
    out.End();
    for (const RegionChange& r : f.regions) {
      // Raw images can contain CR LF themselves, so their lengths come first. "region 10 3 5" is
      // followed by a line end, 3 old bytes, 5 new bytes and another line end.
      out << "region " << r.offset << " " << r.before.size() << " " << r.after.size();
      out.End();
      out << r.before.view() << r.after.view();
      out.End();
    }
  }
}

// "end ", the checksum's hex digits and the line end.
std::size_t EndLineSize() { return 4 + Checksum(kUndoVersion, {}).size() + 2; }

}  // namespace

std::string EncodeUndo(const UndoRecord& record) { return EncodeUndo(record, record.changes); }

std::string EncodeUndo(const UndoRecord& record, const ChangeSet& changes) {
  std::string bytes(UndoSize(record, changes), '\0');
  EncodeUndoInto(record, changes, bytes.data());
  return bytes;
}

std::size_t UndoSize(const UndoRecord& record, const ChangeSet& changes) {
  UndoCount count;
  UndoBody(count, record, changes);
  // With 32 hex digits the end line adds 38 bytes: 4 for "end ", 32 for the checksum and 2 for CR
  // LF.
  return count.size() + EndLineSize();
}

void EncodeUndoInto(const UndoRecord& record, const ChangeSet& changes, char* out) {
  UndoText text(out);
  UndoBody(text, record, changes);
  // Taken before "end " is added, so it covers exactly the bytes before the end line, the same
  // range DecodeUndo hashes again.
  const std::string end = Checksum(kUndoVersion, text.written());
  text << "end " << end;
  text.End();
}

bool DecodeUndo(const std::string& bytes, UndoRecord& record, std::string& error) {
  // The record is filled as the reading goes on, so after a false return it may hold part of a
  // file and must not be used.
  record = UndoRecord{};
  Reader in(bytes);
  std::string line, value;
  // Returns false so that a check can report and leave in one statement. The position is that of
  // the reader, which has already passed a line that was read whole but had bad contents.
  const auto fail = [&](const std::string& why) {
    error = why + " (at byte " + std::to_string(in.at()) + ")";
    return false;
  };
  if (!in.Line(line) ||
      (line != kMagic && line != kMagicWithSha256 && line != kMagicWithPaths && line != kMagicWithoutModes))
    return fail("not an undo file");
  const bool withModes = line != kMagicWithoutModes;
  // The first line alone decides the version, and with it the parts expected below: places and
  // directories from version 3, modes from version 2.
  record.version = line == kMagic ? 4 : line == kMagicWithSha256 ? 3 : withModes ? 2 : 1;
  const bool withPlaces = record.version >= 3;
  if (!in.Line(line) || !Keyed(line, "program", record.program)) return fail("no program");
  std::size_t pos = 4;
  if (!in.Line(line) || line.rfind("day ", 0) != 0 || !in.Number(line, pos, record.gameDay)) return fail("no day");
  if (!in.Line(line) || !Keyed(line, "time", record.time)) return fail("no time");
  if (!in.Line(line) || !Keyed(line, "digest", record.digest)) return fail("no digest");
  if (withPlaces) {
    // Skips the 12 characters of "directories ". Both numbers must then use up the line, so a
    // third word is refused.
    pos = 12;
    if (!in.Line(line) || line.rfind("directories ", 0) != 0 || !in.Number(line, pos, record.binding.working) ||
        !in.Number(line, pos, record.binding.game) || pos != line.size())
      return fail("no directories");
  }
  std::size_t files = 0;
  pos = 6;
  if (!in.Line(line) || line.rfind("files ", 0) != 0 || !in.Number(line, pos, files)) return fail("no file count");
  // The count reserves no memory. One that is larger than the entries present ends at the first
  // entry that cannot be read.
  for (std::size_t i = 0; i < files; ++i) {
    FileChange f;
    std::size_t length = 0;
    pos = 5;
    std::string head;
    // The entry's first line is taken piece by piece instead of with Line, since the name is
    // bounded by its length and might hold a line end.
    if (!in.Bytes(5, head) || head != "file ") return fail("no file");
    if (withPlaces) {
      NamedFile n;
      std::string place;
      if (!in.Word(8, place)) return fail("no place");
      if (place != "working" && place != "game") return fail("bad place");
      n.place = place == "game" ? Place::kGame : Place::kWorking;
      // Added before the name is known, to keep named in step with changes; the name is filled in
      // below once its bytes are read.
      record.named.push_back(n);
    }
    std::string lengthText;
    // 20 characters are enough for the largest 64-bit length.
    if (!in.Word(20, lengthText)) return fail("no path length");
    if (std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length).ec != std::errc())
      return fail("bad path length");
    // The empty line read after the name is its CR LF, so a wrong length shows up here at once.
    if (!in.Bytes(length, f.path) || !in.Line(line) || !line.empty()) return fail("bad path");
    if (withPlaces) record.named.back().name = f.path;
    if (!in.Line(line)) return fail("no sizes");
    pos = 0;
    std::string word;
    int existed = 0, exists = 0;
    std::size_t regions = 0;
    // The reads share pos and stop at the first failure. For "existed 1 100 exists 1 120 regions 2
    // mode -" they leave pos at "mode".
    if (!in.Word(line, pos, word) || word != "existed" || !in.Number(line, pos, existed) ||
        !in.Number(line, pos, f.sizeBefore) || !in.Word(line, pos, word) || word != "exists" ||
        !in.Number(line, pos, exists) || !in.Number(line, pos, f.sizeAfter) || !in.Word(line, pos, word) ||
        word != "regions" || !in.Number(line, pos, regions))
      return fail("bad sizes");
    if (withModes && (!in.Word(line, pos, word) || word != "mode" || !in.Word(line, pos, word) ||
                      !ParseMode(word, f.permissionsBefore)))
      return fail("bad mode");
    // Refuses leftover words, among them a mode part in a version 1 file, where the check above is
    // skipped.
    if (pos != line.size()) return fail("bad sizes");
    f.existedBefore = existed == 1;
    f.existsAfter = exists == 1;
    for (std::size_t r = 0; r < regions; ++r) {
      RegionChange rc;
      std::size_t beforeLength = 0, afterLength = 0;
      pos = 0;
      if (!in.Line(line) || !in.Word(line, pos, word) || word != "region" || !in.Number(line, pos, rc.offset) ||
          !in.Number(line, pos, beforeLength) || !in.Number(line, pos, afterLength))
        return fail("bad region");
      std::string before, after, crlf;
      // The two bytes after the images must be CR LF, which catches lengths that do not fit the
      // data.
      if (!in.Bytes(beforeLength, before) || !in.Bytes(afterLength, after) || !in.Bytes(2, crlf) || crlf != "\r\n")
        return fail("region cut short");
      rc.before = std::move(before);
      rc.after = std::move(after);
      f.regions.push_back(std::move(rc));
    }
    record.changes.push_back(std::move(f));
  }
  // Marks the end of the checksummed bytes, so it has to be taken before the end line is read.
  const std::size_t body = in.at();
  if (!in.Line(line) || !Keyed(line, "end", value)) return fail("no end");
  if (value != Checksum(record.version, std::string_view(bytes).substr(0, body))) return fail("checksum does not match");
  if (in.at() != bytes.size()) return fail("bytes after the end");
  // The checksum has shown the bytes unchanged; this also ties the digest named in the header to
  // the after-images really held.
  if (record.digest != DigestOf(record.changes, record.version)) return fail("digest does not match");
  return true;
}

bool NameUndo(FileIo& io, UndoRecord& record, const RunFiles& scope, std::string& why) {
  // Passing record.changes beside the record itself works because the other overload writes only
  // version, binding and named.
  return NameUndo(io, record.changes, record, scope, why);
}

bool NameUndo(FileIo& io, const ChangeSet& changes, UndoRecord& record, const RunFiles& scope, std::string& why) {
  record.version = kUndoVersion;
  record.binding = BindingOf(io, scope);
  // One entry per change is made first, so named[k] belongs to changes[k]. After a failure the
  // entries from k on are not to be relied on.
  record.named.assign(changes.size(), NamedFile{});
  for (std::size_t k = 0; k < changes.size(); ++k)
    if (!scope.Name(io, changes[k].path, record.named[k], why)) return false;
  return true;
}

bool AdmitUndo(FileIo& io, UndoRecord& record, const RunFiles& scope, std::string& why) {
  if (record.version >= 3) {
    if (record.named.size() != record.changes.size()) {
      why = "its files are not all named";
      return false;
    }
  } else {
    // Older records carry paths instead of names, so the names are worked out from the paths in
    // the loop below.
    record.named.assign(record.changes.size(), NamedFile{});
  }
  std::vector<std::string> seen;
  for (std::size_t k = 0; k < record.changes.size(); ++k) {
    FileChange& f = record.changes[k];
    NamedFile& n = record.named[k];
    if (record.version >= 3) {
      // A slash could lead out of the two directories, and a NUL byte would end the name early
      // wherever it is passed as a C string.
      if (n.name.empty() || n.name.find('/') != std::string::npos || n.name.find('\0') != std::string::npos ||
          !scope.AllowsName(n.name)) {
        why = "it names \"" + n.name + "\", not a file of these programs";
        return false;
      }
      if (n.place == Place::kGame && scope.GameDirectory().empty()) {
        why = "it names the game file " + n.name + ", but PathToTW is not set";
        return false;
      }
    } else if (f.path.find('\0') != std::string::npos || !scope.Name(io, f.path, n, why)) {
      // With a NUL byte the test above stops before scope.Name runs, so the reason has to be set
      // here; otherwise why already holds the one from scope.Name.
      if (f.path.find('\0') != std::string::npos) why = "a path with a NUL byte";
      why = "it names a file outside the board: " + why;
      return false;
    }
    // The path is rebuilt from the place and name, and that form is compared for duplicates, not
    // the text that was read. Conflicts are later matched by path, so two entries for one file
    // would share them.
    f.path = scope.PathOf(n);
    if (std::find(seen.begin(), seen.end(), f.path) != seen.end()) {
      why = "it names " + f.path + " twice";
      return false;
    }
    seen.push_back(f.path);
    const auto bad = [&](const std::string& what) {
      why = "its entry for " + f.path + " " + what;
      return false;
    };
    const std::uint64_t limit = scope.maxFileBytes;
    if (f.sizeBefore > limit || f.sizeAfter > limit) return bad("has a size no such file can have");
    // An absent file has size 0. Together with the range checks below, this rules out
    // before-images for a file that did not exist and after-images for one that is gone.
    if ((!f.existedBefore && f.sizeBefore != 0) || (!f.existsAfter && f.sizeAfter != 0))
      return bad("gives a size to a file that was not there");
    std::uint64_t end = 0;
    for (const RegionChange& r : f.regions) {
      // end is where the longer image of the previous region stops. After a region at 10 with 4
      // bytes before and 6 after, the next may start at 16 but not at 15.
      if (r.offset < end && end != 0) return bad("has regions out of order");
      // The offset is tested first so that limit - r.offset cannot wrap. Past this check the sums
      // below stay within the limit and cannot overflow.
      if (r.offset > limit || std::max(r.before.size(), r.after.size()) > limit - r.offset)
        return bad("has a region beyond what such a file can hold");
      if (!r.before.empty() && r.offset + r.before.size() > f.sizeBefore)
        return bad("has a region beyond its size before");
      if (!r.after.empty() && r.offset + r.after.size() > f.sizeAfter) return bad("has a region beyond its size after");
      end = r.offset + std::max(r.before.size(), r.after.size());
    }
    // The bytes between the two sizes were changed, so a region holds them.
    const std::uint64_t low = std::min(f.sizeBefore, f.sizeAfter), high = std::max(f.sizeBefore, f.sizeAfter);
    // One region has to span the whole difference. For a file that grew from 100 to 120 bytes, a
    // region at 90 with 10 bytes before and 30 after does, as it runs from 90 to 120.
    if (high > low) {
      bool held = false;
      for (const RegionChange& r : f.regions)
        held = held || (r.offset <= low && r.offset + std::max(r.before.size(), r.after.size()) >= high);
      if (!held) return bad("has sizes that its regions do not hold");
    }
  }
  // Records before version 3 have no binding to compare. For the others this comes last, when each
  // entry has passed.
  return record.version < 3 || SameBinding(record.binding, BindingOf(io, scope), why);
}

std::string UndoFileName(std::string_view prefix, int number) {
  char digits[8];
  // Padding with zeros, as in "007", gives every number from 1 to 999 three digits, the length
  // ListUndoFiles looks for.
  std::snprintf(digits, sizeof digits, "%03d", number);
  return std::string(prefix) + digits;
}

std::vector<int> ListUndoFiles(FileIo& io, const std::string& dir, std::string_view prefix) {
  std::vector<std::string> names;
  std::vector<int> numbers;
  // A directory that cannot be listed gives an empty list, just like one without undo files.
  if (Failed(io.ListDirectory(dir, names))) return numbers;
  for (const std::string& name : names) {
    if (name.size() != prefix.size() + 3 || name.rfind(prefix, 0) != 0) continue;
    int n = 0;
    const char* digits = name.data() + prefix.size();
    const auto [end, ec] = std::from_chars(digits, digits + 3, n);
    // All three characters must be digits. "000" is out of range, and "-12" is refused because it
    // parses as a negative number.
    if (ec == std::errc() && end == digits + 3 && n >= 1 && n <= kMaxNumber) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  // After 999 the count goes round: the oldest is the one after the widest
  // gap.
  if (numbers.size() > 1) {
    std::size_t start = 0;
    // Starts with the gap across the wrap, from the largest number round to the smallest. For 1,
    // 2, 998, 999 that is 1 + 999 - 999 = 1, while 2 to 998 is 996, so start becomes 2 and the
    // result is 998, 999, 1, 2. On a tie the plain ascending order stays.
    int widest = numbers.front() + kMaxNumber - numbers.back();
    for (std::size_t i = 1; i < numbers.size(); ++i)
      if (numbers[i] - numbers[i - 1] > widest) {
        widest = numbers[i] - numbers[i - 1];
        start = i;
      }
    std::rotate(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(start), numbers.end());
  }
  return numbers;
}

int NextUndoNumber(const std::vector<int>& numbers) {
  if (numbers.empty()) return 1;
  // The last number is the newest, so the list must be in the order ListUndoFiles gives. 998 leads
  // to 999, and 999 leads to 999 % 999 + 1 = 1.
  return numbers.back() % kMaxNumber + 1;
}

namespace {

// The file as it is now: exists, and its bytes.
Result Current(FileIo& io, const std::string& path, bool& exists, std::string& bytes) {
  const Result rc = ReadWholeFile(io, path, bytes);
  exists = rc == Result::kOk;
  // A missing file is an answer, not an error; other failures are passed on, with exists false.
  return rc == Result::kFileNotFound ? Result::kOk : rc;
}

}  // namespace

Result FindUndoConflicts(FileIo& io, const UndoRecord& record, std::vector<UndoConflict>& conflicts,
                         RecordSizeOf recordSize) {
  conflicts.clear();
  for (const FileChange& f : record.changes) {
    bool exists = false;
    std::string now;
    if (const Result rc = Current(io, f.path, exists, now); Failed(rc)) return rc;
    if (exists != f.existsAfter) {
      // One conflict from offset 0 stands for the whole file, and its regions are not compared.
      // ApplyUndo sees the same mismatch of existence and leaves the file alone.
      conflicts.push_back({f.path, 0, exists ? now.size() : f.sizeAfter});
      continue;
    }
    if (!exists) continue;
    const std::uint64_t size = recordSize ? recordSize(f.path) : 0;
    for (const RegionChange& r : f.regions) {
      // No after-image means there are no written bytes to compare. If the file has changed length
      // since, the size check below finds it.
      if (r.after.empty()) continue;
      const std::uint64_t end = r.offset + r.after.size();
      if (!size) {
        // The length test comes first because compare throws when the offset lies beyond the
        // string.
        if (end > now.size() || now.compare(r.offset, r.after.size(), r.after) != 0)
          conflicts.push_back({f.path, r.offset, r.after.size()});
        continue;
      }
      // A file of records: a record the game changed is left whole (never
      // half taken back), and the records it left alone are taken back.
      for (std::uint64_t from = r.offset; from < end;) {
        // Cuts the region at record borders. With records of 100 bytes and a region from 150 to
        // 350, the pieces are 150 to 200, 200 to 300 and 300 to 350, belonging to the records at
        // 100, 200 and 300.
        const std::uint64_t first = from / size * size;
        const std::uint64_t to = std::min(end, first + size);
        const bool changed = to > now.size() || now.compare(from, to - from, r.after, from - r.offset, to - from) != 0;
        // Two regions can touch the same record. Looking only at the last conflict finds the
        // repeat because regions come in ascending order.
        const bool listed = !conflicts.empty() && conflicts.back().path == f.path && conflicts.back().offset == first;
        if (changed && !listed) conflicts.push_back({f.path, first, size});
        from = to;
      }
    }
    // Records the game added (or took away) since: putting the old size
    // back would lose them.
    if (now.size() != f.sizeAfter) {
      const std::uint64_t from = std::min<std::uint64_t>(now.size(), f.sizeAfter);
      const std::uint64_t to = std::max<std::uint64_t>(now.size(), f.sizeAfter);
      // This may overlap a conflict listed above, which WriteAround allows for. Its presence alone
      // also stops ApplyUndo from cutting the file back.
      conflicts.push_back({f.path, from, to - from});
    }
  }
  return Result::kOk;
}

namespace {

// Writes bytes at offset, except the stretches of skip (of this file, in
// ascending order of offset).
Result WriteAround(FileIo& io, FileHandle h, std::uint64_t offset, std::string_view bytes,
                   const std::vector<const UndoConflict*>& skip) {
  const std::uint64_t end = offset + bytes.size();
  // at is the first byte not yet written or skipped, and only moves forward, so overlapping
  // conflicts do no harm.
  std::uint64_t at = offset;
  const auto write = [&](std::uint64_t from, std::uint64_t to) {
    if (from >= to) return Result::kOk;
    Result rc = io.Seek(h, from);
    if (!Failed(rc)) rc = io.Write(h, bytes.data() + (from - offset), static_cast<std::size_t>(to - from));
    return rc;
  };
  for (const UndoConflict* c : skip) {
    if (c->offset + c->length <= at || c->offset >= end) continue;
    // Writes the stretch before the conflict, or nothing when the conflict starts at or before at.
    // For 50 bytes at 100 and a conflict of 10 bytes at 120, this writes 100 to 120, and the last
    // call writes 130 to 150.
    if (const Result rc = write(at, std::max(at, c->offset)); Failed(rc)) return rc;
    at = std::max(at, c->offset + c->length);
  }
  return write(at, end);
}

}  // namespace

Result ApplyUndo(FileIo& io, const UndoRecord& record, const std::vector<UndoConflict>& skip) {
  for (const FileChange& f : record.changes) {
    std::vector<const UndoConflict*> mine;
    for (const UndoConflict& c : skip)
      if (c.path == f.path) mine.push_back(&c);
    // WriteAround goes forward once, so it needs the conflicts by offset; the caller's list need
    // not be sorted.
    std::sort(mine.begin(), mine.end(),
              [](const UndoConflict* a, const UndoConflict* b) { return a->offset < b->offset; });
    const bool keepSize = !mine.empty();
    // A file that was made or removed since the run is the game's now.
    if (keepSize && io.Exists(f.path) != f.existsAfter) continue;
    if (!f.existedBefore) {
      // A file the run made is removed only when it has no conflict; with one it stays whole, as
      // there are no older contents to put back.
      if (!keepSize && f.existsAfter) {
        // A file that is already gone is in the state wanted here.
        if (const Result rc = io.Remove(f.path); Failed(rc) && rc != Result::kFileNotFound) return rc;
      }
      continue;
    }
    FileHandle h = kNoFile;
    Result rc = io.Open(f.path, OpenMode::kReadWrite, h);
    // A file the run removed comes back with its old permission bits
    // (where the undo file has them).
    if (rc == Result::kFileNotFound)
      rc = f.permissionsBefore ? io.CreateWithPermissions(f.path, *f.permissionsBefore, h)
                               : io.Open(f.path, OpenMode::kCreate, h);
    if (Failed(rc)) return rc;
    // Regions of one file do not overlap: their order does not matter.
    for (const RegionChange& r : f.regions) {
      rc = WriteAround(io, h, r.offset, r.before, mine);
      if (Failed(rc)) break;
    }
    // Cuts off what the run appended, or restores the old length. With a conflict the size stays,
    // since the bytes in question may lie past the old end.
    if (!Failed(rc) && !keepSize) rc = io.Truncate(h, f.sizeBefore);
    if (!Failed(rc)) rc = io.Sync(h);
    // Closes the handle even after a failed step. The earlier error is reported first, and a
    // failure of the close itself still counts.
    const Result closeRc = io.Close(h);
    if (Failed(rc)) return rc;
    if (Failed(closeRc)) return closeRc;
  }
  return Result::kOk;
}

Result TakeBack(FileIo& io, const std::vector<UndoRecord>& runs, std::vector<std::vector<UndoConflict>>& conflicts,
                RecordSizeOf recordSize) {
  conflicts.assign(runs.size(), {});
  for (std::size_t k = 0; k < runs.size(); ++k) {
    // The check must see the files before this run is applied and after the newer ones were. If
    // run 1 turned a 1 into 2 and run 2 turned it into 3, undoing run 2 restores the 2 that run 1
    // is expected to have left. An error returns at once, with the earlier steps already made on
    // io.
    if (const Result rc = FindUndoConflicts(io, runs[k], conflicts[k], recordSize); Failed(rc)) return rc;
    if (const Result rc = ApplyUndo(io, runs[k], conflicts[k]); Failed(rc)) return rc;
  }
  return Result::kOk;
}

}  // namespace io
