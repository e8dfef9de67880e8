#include "io/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string_view>

#include "io/digest.h"

namespace io {

namespace {

constexpr char kMagic[] = "KALDJRNL";
constexpr char kEndMark[] = "KALDEND.";
// Version 2 added each file's permission bits before the run; a journal of
// version 1 (none) is still rolled back, a removed file then coming back with
// the usual bits.
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kNoPermissions = 0xFFFFFFFF;

using Hash = std::array<std::uint8_t, 32>;

// The bytes of a piece are views: into the change set while committing,
// into the journal's bytes while recovering. Neither is copied.
struct Piece {
  std::uint64_t offset = 0;
  std::string_view before;
  std::uint64_t afterLength = 0;
  Hash afterHash{};
  std::string_view after;  // only while committing
};

struct JournalFile {
  std::string path;
  bool existedBefore = false;
  std::uint64_t sizeBefore = 0;
  bool existsAfter = false;
  std::uint64_t sizeAfter = 0;
  std::optional<unsigned> permissionsBefore;
  std::vector<Piece> pieces;
};

std::string_view Bytes(const Hash& h) { return {reinterpret_cast<const char*>(h.data()), h.size()}; }

// The pieces of a change set; their bytes are views into changes, which
// must outlive them.
std::vector<JournalFile> Pieces(const ChangeSet& changes) {
  std::vector<JournalFile> out;
  for (const FileChange& f : changes) {
    JournalFile j{f.path, f.existedBefore, f.sizeBefore, f.existsAfter, f.sizeAfter, f.permissionsBefore, {}};
    for (const RegionChange& r : f.regions) {
      const std::string_view before = r.before, after = r.after;
      const std::size_t span = std::max(before.size(), after.size());
      for (std::size_t at = 0; at < span; at += kPieceBytes) {
        Piece p;
        p.offset = r.offset + at;
        if (at < before.size()) p.before = before.substr(at, kPieceBytes);
        if (at < after.size()) p.after = after.substr(at, kPieceBytes);
        p.afterLength = p.after.size();
        p.afterHash = Sha256Of(p.after);
        j.pieces.push_back(p);
      }
    }
    out.push_back(std::move(j));
  }
  return out;
}

template <class T>
void PutUint(std::string& out, T v) {
  char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(bytes, sizeof(T));
}
void PutU8(std::string& out, std::uint8_t v) { out += static_cast<char>(v); }
void PutU32(std::string& out, std::uint32_t v) { PutUint(out, v); }
void PutU64(std::string& out, std::uint64_t v) { PutUint(out, v); }

std::string Encode(const std::vector<JournalFile>& files) {
  std::size_t size = 8 + 4 + 4 + 32 + 8;
  for (const JournalFile& f : files) {
    size += 4 + f.path.size() + 1 + 8 + 1 + 8 + 4 + 4;
    for (const Piece& p : f.pieces) size += 8 + 8 + p.before.size() + 8 + 32;
  }
  std::string out;
  out.reserve(size);
  out.append(kMagic, 8);
  PutU32(out, kVersion);
  PutU32(out, static_cast<std::uint32_t>(files.size()));
  for (const JournalFile& f : files) {
    PutU32(out, static_cast<std::uint32_t>(f.path.size()));
    out += f.path;
    PutU8(out, f.existedBefore ? 1 : 0);
    PutU64(out, f.sizeBefore);
    PutU8(out, f.existsAfter ? 1 : 0);
    PutU64(out, f.sizeAfter);
    PutU32(out, f.permissionsBefore ? static_cast<std::uint32_t>(*f.permissionsBefore & 07777) : kNoPermissions);
    PutU32(out, static_cast<std::uint32_t>(f.pieces.size()));
    for (const Piece& p : f.pieces) {
      PutU64(out, p.offset);
      PutU64(out, p.before.size());
      out += p.before;
      PutU64(out, p.afterLength);
      out += Bytes(p.afterHash);
    }
  }
  out += Bytes(Sha256Of(out));
  out.append(kEndMark, 8);
  return out;
}

// Reads a journal's bytes; false when they are not a whole journal (cut
// short, or a checksum that does not match).
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Take(std::size_t n, std::string_view& out) {
    if (bytes_.size() - at_ < n) return false;
    out = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }
  bool Take(std::size_t n, std::string& out) {
    std::string_view view;
    if (!Take(n, view)) return false;
    out.assign(view);
    return true;
  }
  bool Take(Hash& out) {
    std::string_view view;
    if (!Take(out.size(), view)) return false;
    std::memcpy(out.data(), view.data(), out.size());
    return true;
  }
  bool U8(std::uint8_t& v) {
    if (at_ >= bytes_.size()) return false;
    v = static_cast<std::uint8_t>(bytes_[at_++]);
    return true;
  }
  template <class T>
  bool Uint(T& v) {
    if (bytes_.size() - at_ < sizeof(T)) return false;
    v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<T>(static_cast<std::uint8_t>(bytes_[at_ + i])) << (8 * i);
    at_ += sizeof(T);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

enum class Decoded {
  kWhole,
  kIncomplete,  // cut short, or a checksum that does not match
  kLaterVersion,  // whole, but of a version these programs do not know
};

// The pieces' bytes are views into bytes, which must outlive files.
Decoded Decode(std::string_view bytes, std::vector<JournalFile>& files) {
  files.clear();
  if (bytes.size() < 8 + 8 + 32 + 8) return Decoded::kIncomplete;
  if (bytes.substr(0, 8) != std::string_view(kMagic, 8) ||
      bytes.substr(bytes.size() - 8) != std::string_view(kEndMark, 8))
    return Decoded::kIncomplete;
  const std::string_view body = bytes.substr(0, bytes.size() - 40);
  if (Bytes(Sha256Of(body)) != bytes.substr(bytes.size() - 40, 32)) return Decoded::kIncomplete;
  Reader r(body);
  std::string_view magic;
  std::uint32_t version = 0, count = 0;
  if (!r.Take(8, magic) || !r.Uint(version)) return Decoded::kIncomplete;
  // A whole journal is never taken for an incomplete one and deleted: one
  // written by a later version may hold a stopped night.
  if (version < 1 || version > kVersion) return Decoded::kLaterVersion;
  if (!r.Uint(count)) return Decoded::kIncomplete;
  for (std::uint32_t k = 0; k < count; ++k) {
    JournalFile f;
    std::uint32_t pathLength = 0, pieces = 0, permissions = kNoPermissions;
    std::uint8_t existed = 0, exists = 0;
    if (!r.Uint(pathLength) || !r.Take(pathLength, f.path) || !r.U8(existed) || !r.Uint(f.sizeBefore) ||
        !r.U8(exists) || !r.Uint(f.sizeAfter) || (version >= 2 && !r.Uint(permissions)) || !r.Uint(pieces))
      return Decoded::kIncomplete;
    f.existedBefore = existed != 0;
    f.existsAfter = exists != 0;
    if (permissions != kNoPermissions) f.permissionsBefore = permissions & 07777;
    for (std::uint32_t n = 0; n < pieces; ++n) {
      Piece p;
      std::uint64_t beforeLength = 0;
      if (!r.Uint(p.offset) || !r.Uint(beforeLength) || beforeLength > kPieceBytes ||
          !r.Take(static_cast<std::size_t>(beforeLength), p.before) || !r.Uint(p.afterLength) ||
          p.afterLength > kPieceBytes || !r.Take(p.afterHash))
        return Decoded::kIncomplete;
      f.pieces.push_back(std::move(p));
    }
    files.push_back(std::move(f));
  }
  return Decoded::kWhole;
}

// The permission bits a rollback gives back to the files the run removed.
std::map<std::string, unsigned> PermissionsBefore(const std::vector<JournalFile>& files) {
  std::map<std::string, unsigned> permissions;
  for (const JournalFile& f : files)
    if (f.existedBefore && !f.existsAfter && f.permissionsBefore) permissions[f.path] = *f.permissionsBefore;
  return permissions;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes bytes at offset of an open file.
Result WriteAt(FileIo& real, FileHandle h, std::uint64_t offset, std::string_view bytes) {
  if (bytes.empty()) return Result::kOk;
  Result rc = real.Seek(h, offset);
  if (!Failed(rc)) rc = real.Write(h, bytes.data(), bytes.size());
  return rc;
}

// The journal's content and its name are made durable together: the order
// does not matter, as long as both are before any file is touched. A name
// without its whole content is an incomplete journal, which the next start
// deletes (no file had been touched).
Result WriteJournal(FileIo& real, const std::string& path, const std::string& bytes, bool& created) {
  FileHandle h = kNoFile;
  Result rc = real.Open(path, OpenMode::kCreate, h);
  if (Failed(rc)) return rc;
  created = true;
  rc = real.Write(h, bytes.data(), bytes.size());
  if (!Failed(rc)) rc = real.SyncAll(SyncSet{{h}, {}, {DirectoryOf(path)}});
  const Result closed = real.Close(h);
  if (!Failed(rc)) rc = closed;
  return rc;
}

// Pieces closer than this to the end of the stretch before them are written
// with it in one write, the equal bytes between them included: then no page
// of the file is written that holds no piece, and a day's thousand small
// record changes become a few writes per page of the file instead of one
// each. The bytes between are the file's own (the run read the file whole
// and holds the game files under its lock), and a stop between two writes
// still leaves each piece whole, as the journal needs.
constexpr std::uint64_t kPageBytes = 4096;

bool JoinsStretch(std::uint64_t stretchEnd, std::uint64_t pieceOffset) {
  return pieceOffset / kPageBytes <= (stretchEnd - 1) / kPageBytes + 1;
}

// The commit's writes of one file: each piece's after-image, pieces near
// each other written together from the whole after-image where it is given.
Result WritePieces(FileIo& real, FileHandle h, const JournalFile& f, std::string_view image) {
  const bool whole = image.size() == f.sizeAfter;
  std::uint64_t from = 0, end = 0;  // the stretch not written yet
  for (const Piece& p : f.pieces) {
    if (p.afterLength == 0) continue;  // cut off: the truncation does it
    if (!whole) {
      if (const Result rc = WriteAt(real, h, p.offset, p.after); Failed(rc)) return rc;
      continue;
    }
    if (end > from && JoinsStretch(end, p.offset)) {
      end = std::max(end, p.offset + p.afterLength);
      continue;
    }
    if (end > from)
      if (const Result rc = WriteAt(real, h, from, image.substr(from, end - from)); Failed(rc)) return rc;
    from = p.offset;
    end = p.offset + p.afterLength;
  }
  if (end > from) return WriteAt(real, h, from, image.substr(from, end - from));
  return Result::kOk;
}

// The files' pieces written, files created and removed, then everything
// synced at once (files first and syncs after: each file's syncs need only
// be done before the journal is removed, in any order). A file rewritten in
// place needs only its data and size made durable (DataSync); a created one
// is synced whole, and its directory too, as is the directory of a removed
// one. afterImages: the whole new content of files, where known (commit).
Result Apply(FileIo& real, const std::vector<JournalFile>& files, const std::map<std::string, unsigned>& permissions,
             bool rollBack, const std::map<std::string, std::string_view>& afterImages = {}) {
  std::set<std::string> directories;
  SyncSet syncs;
  std::vector<FileHandle> open;
  Result rc = Result::kOk;
  for (const JournalFile& f : files) {
    const bool exists = rollBack ? f.existedBefore : f.existsAfter;
    const bool existed = rollBack ? f.existsAfter : f.existedBefore;
    const std::uint64_t size = rollBack ? f.sizeBefore : f.sizeAfter;
    if (!exists) {
      rc = real.Remove(f.path);
      if (Failed(rc) && rc != Result::kFileNotFound) break;
      rc = Result::kOk;
      directories.insert(DirectoryOf(f.path));
      continue;
    }
    FileHandle h = kNoFile;
    bool created = !existed;
    rc = real.Open(f.path, OpenMode::kReadWrite, h);
    if (rc == Result::kFileNotFound) {
      auto p = permissions.find(f.path);
      rc = p != permissions.end() ? real.CreateWithPermissions(f.path, p->second, h)
                                  : real.Open(f.path, OpenMode::kCreate, h);
      created = true;
    }
    if (Failed(rc)) break;
    open.push_back(h);
    if (created) directories.insert(DirectoryOf(f.path));
    (created ? syncs.files : syncs.data).push_back(h);
    if (rollBack) {
      for (const Piece& p : f.pieces) {
        if (Failed(rc)) break;
        if (p.offset < f.sizeBefore) rc = WriteAt(real, h, p.offset, p.before);
      }
    } else {
      auto image = afterImages.find(f.path);
      rc = WritePieces(real, h, f, image != afterImages.end() ? image->second : std::string_view());
    }
    std::uint64_t now = 0;
    if (!Failed(rc)) rc = real.Size(h, now);
    if (!Failed(rc) && now != size) rc = real.Truncate(h, size);
    if (Failed(rc)) break;
  }
  if (!Failed(rc)) {
    syncs.directories.assign(directories.begin(), directories.end());
    rc = real.SyncAll(syncs);
  }
  for (const FileHandle h : open) {
    const Result closed = real.Close(h);
    if (!Failed(rc)) rc = closed;
  }
  return rc;
}

Result RemoveJournal(FileIo& real, const std::string& path) {
  const Result rc = real.Remove(path);
  if (Failed(rc) && rc != Result::kFileNotFound) return rc;
  return real.SyncDirectory(DirectoryOf(path));
}

// Whether a piece on disk holds its before-image or what the commit wrote.
bool PieceIsOurs(FileIo& real, FileHandle h, bool present, std::uint64_t size, const Piece& p) {
  std::string disk;
  if (present && p.offset < size) {
    const std::size_t want = static_cast<std::size_t>(std::max<std::uint64_t>(p.before.size(), p.afterLength));
    disk.resize(want);
    std::size_t got = 0;
    if (Failed(real.Seek(h, p.offset)) || Failed(real.Read(h, disk.data(), want, got))) return false;
    disk.resize(got);
  }
  const bool asBefore = disk.size() >= p.before.size() && disk.compare(0, p.before.size(), p.before) == 0;
  bool asAfter = false;
  if (p.afterLength > 0) {
    asAfter = disk.size() >= p.afterLength && Sha256Of(std::string_view(disk).substr(0, p.afterLength)) == p.afterHash;
  } else {
    asAfter = !present || size <= p.offset;  // cut off or removed by the commit
  }
  return asBefore || asAfter;
}

// The first file and byte that is neither as before nor as committed.
bool ChangedSince(FileIo& real, const std::vector<JournalFile>& files, Recovery& report) {
  bool changed = false;
  for (const JournalFile& f : files) {
    FileHandle h = kNoFile;
    const bool present = !Failed(real.Open(f.path, OpenMode::kReadOnly, h));
    std::uint64_t size = 0;
    if (present) Ignore(real.Size(h, size));
    for (const Piece& p : f.pieces) {
      if (PieceIsOurs(real, h, present, size, p)) continue;
      if (!changed) report.detail = f.path + " at byte " + std::to_string(p.offset);
      report.files.push_back(f.path);
      changed = true;
      break;
    }
    if (present) Ignore(real.Close(h));
  }
  return changed;
}

}  // namespace

std::string JournalBytes(const ChangeSet& changes) { return Encode(Pieces(changes)); }

Result CommitChanges(FileIo& real, const ChangeSet& changes, const std::string& journalPath,
                     const std::map<std::string, unsigned>& newFilePermissions,
                     const std::map<std::string, std::string_view>& afterImages, bool* journalLeft) {
  bool left = false;
  if (journalLeft) *journalLeft = false;
  if (changes.empty()) return Result::kOk;
  const std::vector<JournalFile> files = Pieces(changes);
  bool created = false;
  if (const Result rc = WriteJournal(real, journalPath, Encode(files), created); Failed(rc)) {
    // Nothing was written to any file yet: the journal is of no use. Should
    // it stay, the next start finds the files as its before-images.
    if (created) Ignore(real.Remove(journalPath));
    return rc;
  }
  // Puts back what was written, a removed file with its old permission
  // bits; a journal that stays rolls back at the next start should this
  // fail too (it keeps the bits as well).
  const std::map<std::string, unsigned> oldPermissions = PermissionsBefore(files);
  const auto takeBack = [&] {
    left = Failed(Apply(real, files, oldPermissions, true)) || Failed(RemoveJournal(real, journalPath));
    if (journalLeft) *journalLeft = left;
  };
  if (const Result rc = Apply(real, files, newFilePermissions, false, afterImages); Failed(rc)) {
    takeBack();
    return rc;
  }
  // The night is in the files once the journal is gone. Should its name
  // stay (the removal failed), the night is taken back, so that the run's
  // failure and the files agree.
  if (const Result rc = real.Remove(journalPath); Failed(rc)) {
    takeBack();
    return rc;
  }
  // A removal that a crash takes back rolls the whole night back at the
  // next start: still all or nothing.
  Ignore(real.SyncDirectory(DirectoryOf(journalPath)));
  return Result::kOk;
}

Recovery RecoverJournal(FileIo& real, const std::string& journalPath, bool discard) {
  Recovery report;
  if (!real.Exists(journalPath)) return report;
  if (discard) {
    report.outcome = Recovery::Outcome::kDiscarded;
    report.result = RemoveJournal(real, journalPath);
    if (Failed(report.result)) report.outcome = Recovery::Outcome::kFailed, report.detail = "removing " + journalPath;
    return report;
  }
  std::string bytes;
  report.result = ReadWholeFile(real, journalPath, bytes);
  if (Failed(report.result)) {
    report.outcome = Recovery::Outcome::kFailed;
    report.detail = "reading " + journalPath;
    return report;
  }
  std::vector<JournalFile> files;
  const Decoded decoded = Decode(bytes, files);
  if (decoded == Decoded::kLaterVersion) {
    // Kept for the programs that wrote it.
    report.outcome = Recovery::Outcome::kFailed;
    report.result = Result::kReadError;
    report.detail = "reading " + journalPath + " (written by a later version of these programs)";
    return report;
  }
  if (decoded == Decoded::kIncomplete) {
    // Cut short before it was synced: the commit never touched a file.
    report.outcome = Recovery::Outcome::kDeleted;
    report.result = RemoveJournal(real, journalPath);
    if (Failed(report.result)) report.outcome = Recovery::Outcome::kFailed, report.detail = "removing " + journalPath;
    return report;
  }
  if (ChangedSince(real, files, report)) {
    report.outcome = Recovery::Outcome::kRefused;
    return report;
  }
  report.result = Apply(real, files, PermissionsBefore(files), true);
  if (!Failed(report.result)) report.result = RemoveJournal(real, journalPath);
  if (Failed(report.result)) {
    report.outcome = Recovery::Outcome::kFailed;
    report.detail = "rolling back " + journalPath;
    return report;
  }
  report.outcome = Recovery::Outcome::kRolledBack;
  for (const JournalFile& f : files) report.files.push_back(f.path);
  return report;
}

}  // namespace io
