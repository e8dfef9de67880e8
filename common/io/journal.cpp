#include "io/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string_view>

#include "io/digest.h"

namespace io {

namespace {

constexpr char kMagic[] = "KALDJRNL";
constexpr char kEndMark[] = "KALDEND.";
// Version 2 added each file's permission bits before the run; version 3
// names files by place and base name, binds the journal to its directories,
// cuts pieces at sectors and keeps a digest of each file's bytes outside its
// pieces; version 4 keeps XXH3-128 digests of the pieces and the bytes
// outside them instead of SHA-256. Versions 1 to 3 are still rolled back.
constexpr std::uint32_t kVersion = 4;
constexpr std::uint32_t kNoPermissions = 0xFFFFFFFF;
// The pieces of journals of versions 1 and 2.
constexpr std::uint64_t kOldPieceBytes = 4096;

// A digest of the pieces or of the bytes outside them: SHA-256 up to
// version 3, XXH3-128 (the first 16 bytes, the rest zero) from version 4.
using Hash = std::array<std::uint8_t, 32>;

std::size_t HashBytes(std::uint32_t version) { return version >= 4 ? 16 : 32; }

Hash Widened(const std::array<std::uint8_t, 16>& digest) {
  Hash out{};
  std::copy(digest.begin(), digest.end(), out.begin());
  return out;
}

class Hasher {
 public:
  explicit Hasher(std::uint32_t version) {
    if (version >= 4)
      xxh_.emplace();
    else
      sha_.emplace();
  }
  void Update(std::string_view bytes) { xxh_ ? xxh_->Update(bytes) : sha_->Update(bytes); }
  Hash Finish() { return xxh_ ? Widened(xxh_->Finish()) : sha_->Finish(); }

 private:
  std::optional<Sha256> sha_;
  std::optional<Xxh128> xxh_;
};

Hash HashOf(std::uint32_t version, std::string_view bytes) {
  return version >= 4 ? Widened(Xxh128Of(bytes)) : Sha256Of(bytes);
}

// The bytes of a piece are views: into the files' images while committing,
// into the journal's bytes while recovering. Neither is copied.
struct Piece {
  std::uint64_t offset = 0;
  std::string_view before;
  std::uint64_t afterLength = 0;
  Hash afterHash{};
};

struct JournalFile {
  NamedFile named;
  std::string path;  // as the programs open it
  bool existedBefore = false;
  std::uint64_t sizeBefore = 0;
  bool existsAfter = false;
  std::uint64_t sizeAfter = 0;
  std::optional<unsigned> permissionsBefore;
  std::optional<Hash> outside;  // version 3: the bytes no piece holds
  std::vector<Piece> pieces;
  // While committing: the change and the before-image, from which the
  // after bytes of each write are made.
  const FileChange* change = nullptr;
  std::string_view image;
  const AfterImage* after = nullptr;  // where given
};

struct Journal {
  std::uint32_t version = kVersion;
  Binding binding;
  std::vector<JournalFile> files;
};

std::string_view Bytes(const Hash& h, std::size_t n = 32) { return {reinterpret_cast<const char*>(h.data()), n}; }

std::uint64_t Smaller(const JournalFile& f) {
  return std::min(f.existedBefore ? f.sizeBefore : 0, f.existsAfter ? f.sizeAfter : 0);
}

// The digest of the bytes of image below the smaller size that lie in no
// piece (pieces ascending).
Hash OutsideDigest(std::uint32_t version, std::string_view image, const JournalFile& f) {
  Hasher sha(version);
  const std::uint64_t end = std::min<std::uint64_t>(Smaller(f), image.size());
  std::uint64_t at = 0;
  for (const Piece& p : f.pieces) {
    if (p.offset >= end) break;
    if (p.offset > at) sha.Update(image.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(p.offset - at)));
    at = std::max(at, p.offset + std::max<std::uint64_t>(p.before.size(), p.afterLength));
  }
  if (at < end) sha.Update(image.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
  return sha.Finish();
}

std::string_view Part(std::string_view image, std::uint64_t offset, std::uint64_t size) {
  if (offset >= size || offset >= image.size()) return {};
  return image.substr(static_cast<std::size_t>(offset),
                      static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, size - offset)));
}

// The before-image of a change: the given one, or the file read from real;
// kept in store.
bool ImagesOf(FileIo& real, const FileChange& f, const Images& images, std::deque<std::string>& store,
              FileImages& out) {
  if (auto it = images.find(f.path); it != images.end()) {
    out = it->second;
    return true;
  }
  std::string& before = store.emplace_back();
  if (f.existedBefore && Failed(ReadWholeFile(real, f.path, before))) return false;
  out = {before};
  return true;
}

// The bytes [offset, offset + length) of the file after the change, into
// to: its before-image with the regions laid over it (past the old end the
// regions hold every byte).
void CopyAfter(std::string_view before, const FileChange& f, std::uint64_t offset, std::size_t length, char* to) {
  std::size_t kept = 0;
  if (offset < before.size()) {
    kept = std::min<std::size_t>(length, before.size() - static_cast<std::size_t>(offset));
    std::memcpy(to, before.data() + offset, kept);
  }
  std::memset(to + kept, 0, length - kept);
  const std::uint64_t end = offset + length;
  auto r = std::partition_point(f.regions.begin(), f.regions.end(),
                                [offset](const RegionChange& c) { return c.offset + c.after.size() <= offset; });
  for (; r != f.regions.end() && r->offset < end; ++r) {
    const std::uint64_t from = std::max(offset, r->offset);
    const std::uint64_t until = std::min<std::uint64_t>(end, r->offset + r->after.size());
    if (from < until)
      std::memcpy(to + (from - offset), r->after.data() + (from - r->offset), static_cast<std::size_t>(until - from));
  }
}

// The bytes [offset, offset + length) of the file after the change where
// one region holds them all (a file the run made, a stretch it rewrote
// whole): a view of the region's, not a copy. Empty where none does.
std::string_view InOneRegion(const FileChange& f, std::uint64_t offset, std::size_t length) {
  const auto r = std::partition_point(f.regions.begin(), f.regions.end(),
                                      [offset](const RegionChange& c) { return c.offset + c.after.size() <= offset; });
  if (r == f.regions.end() || r->offset > offset || offset + length > r->offset + r->after.size()) return {};
  return std::string_view(r->after).substr(static_cast<std::size_t>(offset - r->offset), length);
}

// Pieces closer than this to the end of the stretch before them are written
// with it in one write, the equal bytes between them included: then no page
// of the file is written that holds no piece, and a day's thousand small
// record changes become a few writes per page of the file instead of one
// each. The bytes between are the file's own (the run read the file whole
// and holds the game files under its lock), laid out between the pieces'
// after bytes when the journal is made; every write starts and ends at
// a sector's edge (or the file's end), so a torn write leaves each sector
// as it was or as written.
constexpr std::uint64_t kPageBytes = 4096;

bool JoinsStretch(std::uint64_t stretchEnd, std::uint64_t pieceOffset) {
  return pieceOffset / kPageBytes <= (stretchEnd - 1) / kPageBytes + 1;
}

// The journal of a change set: every sector a region touches is one piece.
// Its bytes are views into the images, which must outlive it.
bool Pieces(FileIo& real, const ChangeSet& changes, const RunFiles& scope, const Images& images,
            std::deque<std::string>& store, Journal& journal, std::string& why) {
  journal.binding = BindingOf(real, scope);
  journal.files.reserve(changes.size());
  std::vector<std::uint64_t> sectors;  // one list, its memory kept from file to file
  for (const FileChange& f : changes) {
    JournalFile j;
    if (!scope.Name(real, f.path, j.named, why)) return false;
    j.path = f.path;
    j.existedBefore = f.existedBefore;
    j.sizeBefore = f.existedBefore ? f.sizeBefore : 0;
    j.existsAfter = f.existsAfter;
    j.sizeAfter = f.existsAfter ? f.sizeAfter : 0;
    j.permissionsBefore = f.permissionsBefore;
    FileImages image;
    if (!ImagesOf(real, f, images, store, image)) {
      why = "reading " + f.path;
      return false;
    }
    // Regions come ascending, and so their sectors, a sector shared only by
    // regions next to each other; sorted anyway.
    sectors.clear();
    for (const RegionChange& r : f.regions) {
      const std::uint64_t span = std::max(r.before.size(), r.after.size());
      if (span == 0) continue;
      for (std::uint64_t k = r.offset / kPieceBytes; k * kPieceBytes < r.offset + span; ++k)
        if (sectors.empty() || sectors.back() != k) sectors.push_back(k);
    }
    if (!std::is_sorted(sectors.begin(), sectors.end())) std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    // A megabyte undo file is two thousand pieces: taken at once, not grown.
    j.pieces.reserve(sectors.size());
    for (const std::uint64_t k : sectors) {
      Piece p;
      p.offset = k * kPieceBytes;
      p.before = Part(image.before, p.offset, j.sizeBefore);
      p.afterLength = p.offset < j.sizeAfter ? std::min<std::uint64_t>(kPieceBytes, j.sizeAfter - p.offset) : 0;
      if (p.before.empty() && p.afterLength == 0) continue;
      const std::size_t length = static_cast<std::size_t>(p.afterLength);
      char after[kPieceBytes];
      std::string_view bytes;
      if (image.after) {
        // A piece is a sector: a copy of the run's, or as read.
        const char* whole = image.after->InOnePiece(p.offset, length);
        if (!whole) image.after->CopyOut(p.offset, after, length);
        bytes = std::string_view(whole ? whole : after, length);
      } else if (bytes = InOneRegion(f, p.offset, length); bytes.size() != length) {
        CopyAfter(image.before, f, p.offset, length, after);
        bytes = std::string_view(after, length);
      }
      p.afterHash = HashOf(kVersion, bytes);
      j.pieces.push_back(p);
    }
    j.change = &f;
    j.image = image.before;
    j.after = image.after;
    j.outside = OutsideDigest(kVersion, image.before, j);
    journal.files.push_back(std::move(j));
  }
  return true;
}

// The commit's bytes are made a block at a time in one buffer, which every
// write of the commit uses in turn (the journal's, then the files'): no
// write's bytes are ever held whole, and no fresh memory is taken for them.
constexpr std::size_t kWriteBlock = 256 * 1024;

// That buffer: taken when first written to and never filled beforehand, so
// that the pages of it that a short journal never reaches are never touched.
class WriteBuffer {
 public:
  char* data() {
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kWriteBlock);
    return bytes_.get();
  }
  static constexpr std::size_t size() { return kWriteBlock; }

 private:
  std::unique_ptr<char[]> bytes_;
};

// The journal's bytes as they are made, handed to sink a block at a time
// (and the rest at Finish), the checksum taken on the way.
class JournalOut {
 public:
  using Sink = std::function<Result(std::string_view)>;
  JournalOut(WriteBuffer& buffer, Sink sink) : buffer_(buffer), sink_(std::move(sink)) {}
  void append(const char* bytes, std::size_t n) {
    while (n > 0) {
      if (used_ == buffer_.size()) Flush();
      const std::size_t part = std::min(n, buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, bytes, part);
      used_ += part;
      bytes += part;
      n -= part;
    }
  }
  JournalOut& operator+=(std::string_view bytes) {
    append(bytes.data(), bytes.size());
    return *this;
  }
  JournalOut& operator+=(char c) {
    append(&c, 1);
    return *this;
  }
  // The checksum and the end mark after everything appended so far.
  Result Finish(std::size_t hashBytes) {
    sha_.Update(buffer_.data() + hashed_, used_ - hashed_);
    hashed_ = used_;
    const auto digest = sha_.Finish();
    append(reinterpret_cast<const char*>(digest.data()), hashBytes);
    append(kEndMark, 8);
    Flush();
    return rc_;
  }

 private:
  void Flush() {
    sha_.Update(buffer_.data() + hashed_, used_ - hashed_);
    if (!Failed(rc_) && used_ > 0) rc_ = sink_(std::string_view(buffer_.data(), used_));
    used_ = hashed_ = 0;
  }
  WriteBuffer& buffer_;
  Sink sink_;
  std::size_t used_ = 0;
  std::size_t hashed_ = 0;  // of buffer_, into sha_
  Sha256 sha_;
  Result rc_ = Result::kOk;
};

template <class T>
void PutUint(JournalOut& out, T v) {
  char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(bytes, sizeof(T));
}
void PutU8(JournalOut& out, std::uint8_t v) { out += static_cast<char>(v); }
void PutU32(JournalOut& out, std::uint32_t v) { PutUint(out, v); }
void PutU64(JournalOut& out, std::uint64_t v) { PutUint(out, v); }

// Always of kVersion. The frame checksum at the end stays SHA-256 in every
// version: programs of version 3 then know a later journal for whole, and
// keep it for the programs that wrote it rather than delete it as cut short.
// The bytes go to sink a block at a time, made in buffer; the first failure
// of sink is returned.
Result Encode(const Journal& journal, WriteBuffer& buffer, const JournalOut::Sink& sink) {
  const std::size_t hash = HashBytes(kVersion);
  JournalOut out(buffer, sink);
  out.append(kMagic, 8);
  PutU32(out, kVersion);
  PutU64(out, journal.binding.working);
  PutU64(out, journal.binding.game);
  PutU32(out, static_cast<std::uint32_t>(journal.files.size()));
  for (const JournalFile& f : journal.files) {
    PutU8(out, static_cast<std::uint8_t>(f.named.place));
    PutU32(out, static_cast<std::uint32_t>(f.named.name.size()));
    out += f.named.name;
    PutU8(out, f.existedBefore ? 1 : 0);
    PutU64(out, f.sizeBefore);
    PutU8(out, f.existsAfter ? 1 : 0);
    PutU64(out, f.sizeAfter);
    PutU32(out, f.permissionsBefore ? static_cast<std::uint32_t>(*f.permissionsBefore & 07777) : kNoPermissions);
    out += Bytes(f.outside.value_or(Hash{}), hash);
    PutU32(out, static_cast<std::uint32_t>(f.pieces.size()));
    for (const Piece& p : f.pieces) {
      PutU64(out, p.offset);
      PutU64(out, p.before.size());
      out += p.before;
      PutU64(out, p.afterLength);
      out += Bytes(p.afterHash, hash);
    }
  }
  return out.Finish(32);
}

// The journal's bytes whole.
std::string Encode(const Journal& journal) {
  std::string bytes;
  WriteBuffer buffer;
  Ignore(Encode(journal, buffer, [&bytes](std::string_view block) {
    bytes += block;
    return Result::kOk;
  }));
  return bytes;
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
  // A digest of n bytes (n at most its size).
  bool Take(Hash& out, std::size_t n) {
    std::string_view view;
    if (!Take(n, view)) return false;
    out = Hash{};
    std::memcpy(out.data(), view.data(), n);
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
  kIncomplete,    // cut short, or a checksum that does not match
  kLaterVersion,  // whole, but of a version these programs do not know
};

// The pieces' bytes are views into bytes, which must outlive the journal.
// Paths are not resolved here (Admit does it).
Decoded Decode(std::string_view bytes, Journal& journal) {
  journal = Journal{};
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
  journal.version = version;
  if (version >= 3 && (!r.Uint(journal.binding.working) || !r.Uint(journal.binding.game))) return Decoded::kIncomplete;
  if (!r.Uint(count)) return Decoded::kIncomplete;
  const std::uint64_t pieceLimit = version >= 3 ? kPieceBytes : kOldPieceBytes;
  const std::size_t hash = HashBytes(version);
  for (std::uint32_t k = 0; k < count; ++k) {
    JournalFile f;
    std::uint32_t nameLength = 0, pieces = 0, permissions = kNoPermissions;
    std::uint8_t existed = 0, exists = 0, place = 0;
    if (version >= 3) {
      if (!r.U8(place) || place > 1 || !r.Uint(nameLength) || !r.Take(nameLength, f.named.name))
        return Decoded::kIncomplete;
      f.named.place = static_cast<Place>(place);
    } else if (!r.Uint(nameLength) || !r.Take(nameLength, f.path)) {
      return Decoded::kIncomplete;
    }
    if (!r.U8(existed) || !r.Uint(f.sizeBefore) || !r.U8(exists) || !r.Uint(f.sizeAfter) ||
        (version >= 2 && !r.Uint(permissions)))
      return Decoded::kIncomplete;
    if (version >= 3) {
      Hash outside{};
      if (!r.Take(outside, hash)) return Decoded::kIncomplete;
      f.outside = outside;
    }
    if (!r.Uint(pieces)) return Decoded::kIncomplete;
    f.existedBefore = existed != 0;
    f.existsAfter = exists != 0;
    if (permissions != kNoPermissions) f.permissionsBefore = permissions & 07777;
    for (std::uint32_t n = 0; n < pieces; ++n) {
      Piece p;
      std::uint64_t beforeLength = 0;
      if (!r.Uint(p.offset) || !r.Uint(beforeLength) || beforeLength > pieceLimit ||
          !r.Take(static_cast<std::size_t>(beforeLength), p.before) || !r.Uint(p.afterLength) ||
          p.afterLength > pieceLimit || !r.Take(p.afterHash, hash))
        return Decoded::kIncomplete;
      f.pieces.push_back(std::move(p));
    }
    journal.files.push_back(std::move(f));
  }
  return Decoded::kWhole;
}

// Whether a decoded journal may be applied here: every file named by a
// place and a name of the set (versions 1 and 2: a path in one of the two
// directories), no file twice, sizes and pieces that such a file can have
// and that agree with each other, and (version 3) bound to these
// directories. Sets each file's path.
bool Admit(FileIo& real, Journal& journal, const RunFiles& scope, std::string& why) {
  std::set<std::string> seen;
  for (JournalFile& f : journal.files) {
    if (journal.version >= 3) {
      const std::string& name = f.named.name;
      if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
          !scope.AllowsName(name)) {
        why = "it names " + (name.find('/') != std::string::npos ? "the path " : std::string()) + "\"" + name +
              "\", not a file of these programs";
        return false;
      }
      if (f.named.place == Place::kGame && scope.GameDirectory().empty()) {
        why = "it names the game file " + name + ", but PathToTW is not set";
        return false;
      }
      f.path = scope.PathOf(f.named);
    } else {
      const std::string recorded = f.path;
      if (recorded.find('\0') != std::string::npos || !scope.Name(real, recorded, f.named, why)) {
        if (recorded.find('\0') != std::string::npos) why = "a path with a NUL byte";
        why = "it names a file outside the board: " + why;
        return false;
      }
      f.path = scope.PathOf(f.named);
    }
    if (!seen.insert(std::to_string(static_cast<int>(f.named.place)) + f.path).second) {
      why = "it names " + f.path + " twice";
      return false;
    }
    const std::uint64_t limit = scope.maxFileBytes;
    const auto bad = [&](const std::string& what) {
      why = "its entry for " + f.path + " " + what;
      return false;
    };
    if (f.sizeBefore > limit || f.sizeAfter > limit) return bad("has a size no such file can have");
    if ((!f.existedBefore && f.sizeBefore != 0) || (!f.existsAfter && f.sizeAfter != 0))
      return bad("gives a size to a file that was not there");
    std::uint64_t end = 0;
    for (const Piece& p : f.pieces) {
      const std::uint64_t length = std::max<std::uint64_t>(p.before.size(), p.afterLength);
      if (p.offset > limit || length > limit - p.offset) return bad("has a piece beyond what such a file can hold");
      if (p.offset < end) return bad("has pieces out of order");
      end = p.offset + length;
      if (!p.before.empty() && p.offset + p.before.size() > f.sizeBefore)
        return bad("has a piece beyond its size before");
      if (p.afterLength > 0 && p.offset + p.afterLength > f.sizeAfter) return bad("has a piece beyond its size after");
      if (journal.version >= 3) {
        if (p.offset % kPieceBytes != 0) return bad("has a piece off a sector");
        if (p.before.size() != std::min<std::uint64_t>(kPieceBytes, f.sizeBefore > p.offset ? f.sizeBefore - p.offset : 0) ||
            p.afterLength != std::min<std::uint64_t>(kPieceBytes, f.sizeAfter > p.offset ? f.sizeAfter - p.offset : 0))
          return bad("has a piece of the wrong length");
      }
    }
    // What lies between the two sizes was changed, so it is in pieces: a
    // size is never taken on trust.
    const std::uint64_t from = Smaller(f);
    const std::uint64_t to = std::max(f.existedBefore ? f.sizeBefore : 0, f.existsAfter ? f.sizeAfter : 0);
    std::uint64_t covered = from;
    for (const Piece& p : f.pieces) {
      const std::uint64_t pieceEnd = p.offset + std::max<std::uint64_t>(p.before.size(), p.afterLength);
      if (pieceEnd <= covered) continue;
      if (p.offset > covered) break;
      covered = pieceEnd;
    }
    if (covered < to) return bad("has sizes that its pieces do not hold");
  }
  return journal.version < 3 || SameBinding(journal.binding, BindingOf(real, scope), why);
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
// Its bytes are written as they are made, a block at a time.
Result WriteJournal(FileIo& real, const std::string& path, const Journal& journal, WriteBuffer& buffer,
                    bool& created) {
  FileHandle h = kNoFile;
  Result rc = real.Open(path, OpenMode::kCreate, h);
  if (Failed(rc)) return rc;
  created = true;
  rc = Encode(journal, buffer, [&real, h](std::string_view block) { return real.Write(h, block.data(), block.size()); });
  if (!Failed(rc)) rc = real.SyncAll(SyncSet{{h}, {}, {DirectoryOf(path)}});
  const Result closed = real.Close(h);
  if (!Failed(rc)) rc = closed;
  return rc;
}

// The commit's writes of one file: each piece's after-image, pieces near
// each other written together in one stretch (the sectors between them,
// which the run did not change, included). A stretch that one region holds
// whole is written from it; any other is made in scratch a block at a time,
// each block whole sectors from the stretch's start (a sector's edge), so
// that every piece stays whole within one write.
Result WritePieces(FileIo& real, FileHandle h, const JournalFile& f, WriteBuffer& scratch) {
  if (!f.change) return Result::kInvalidHandle;
  const auto write = [&](std::uint64_t from, std::uint64_t end) {
    const std::size_t length = static_cast<std::size_t>(end - from);
    if (f.after) {
      if (const char* whole = f.after->InOnePiece(from, length)) return WriteAt(real, h, from, {whole, length});
    } else if (const std::string_view whole = InOneRegion(*f.change, from, length); whole.size() == length) {
      return WriteAt(real, h, from, whole);
    }
    for (std::uint64_t at = from; at < end;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kWriteBlock, end - at));
      if (f.after)
        f.after->CopyOut(at, scratch.data(), n);
      else
        CopyAfter(f.image, *f.change, at, n, scratch.data());
      if (const Result rc = WriteAt(real, h, at, std::string_view(scratch.data(), n)); Failed(rc)) return rc;
      at += n;
    }
    return Result::kOk;
  };
  std::uint64_t from = 0, end = 0;  // the stretch not written yet
  for (const Piece& p : f.pieces) {
    if (p.afterLength == 0) continue;  // cut off: the truncation does it
    if (end > from && JoinsStretch(end, p.offset)) {
      end = std::max(end, p.offset + p.afterLength);
      continue;
    }
    if (end > from)
      if (const Result rc = write(from, end); Failed(rc)) return rc;
    from = p.offset;
    end = p.offset + p.afterLength;
  }
  return end > from ? write(from, end) : Result::kOk;
}

// The files' pieces written, files created and removed, then everything
// synced at once (files first and syncs after: each file's syncs need only
// be done before the journal is removed, in any order). A file rewritten in
// place needs only its data and size made durable (DataSync); a created one
// is synced whole, and its directory too, as is the directory of a removed
// one. A rollback writes every before-image again, whatever it finds, so a
// rollback cut short is done again whole by the next start.
// scratch: the commit's buffer for the bytes of its writes.
Result Apply(FileIo& real, const std::vector<JournalFile>& files, const std::map<std::string, unsigned>& permissions,
             bool rollBack, WriteBuffer& scratch) {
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
      rc = WritePieces(real, h, f, scratch);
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

// Byte i of a piece as it may be while its before-image is on the disk:
// the before byte, or (past it: a grown file not written yet) zero.
bool AsBefore(std::string_view disk, std::string_view before) {
  for (std::size_t i = 0; i < disk.size(); ++i)
    if (disk[i] != (i < before.size() ? before[i] : '\0')) return false;
  return true;
}

// As the commit left it: its after bytes, and past them (a file cut by the
// commit, or put back by a rollback not yet through) the before bytes or
// zeros.
bool AsAfter(std::uint32_t version, std::string_view disk, const Piece& p) {
  const std::size_t length = static_cast<std::size_t>(p.afterLength);
  if (disk.size() < length) return false;
  if (length > 0 && HashOf(version, disk.substr(0, length)) != p.afterHash) return false;
  for (std::size_t i = length; i < disk.size(); ++i)
    if (disk[i] != '\0' && (i >= p.before.size() || disk[i] != p.before[i])) return false;
  return true;
}

// What a file may be after a stop in the commit or in a rollback: absent
// only where one of the two states has it absent, a size between the two
// (a state where it is absent counts as 0), the bytes outside the pieces
// as they were, each piece as before or as committed. The first thing that
// is not goes into report.
bool FileIsOurs(FileIo& real, std::uint32_t version, const JournalFile& f, std::string& what) {
  std::string disk;
  const Result read = ReadWholeFile(real, f.path, disk);
  if (read == Result::kFileNotFound) {
    if (f.existedBefore && f.existsAfter) {
      what = f.path + " (removed)";
      return false;
    }
    return true;
  }
  if (Failed(read)) {
    what = f.path + " (cannot be read)";
    return false;
  }
  const std::uint64_t low = f.existedBefore && f.existsAfter ? Smaller(f) : 0;
  const std::uint64_t high = std::max(f.existedBefore ? f.sizeBefore : 0, f.existsAfter ? f.sizeAfter : 0);
  if (disk.size() < low || disk.size() > high) {
    what = f.path + " (its size is " + std::to_string(disk.size()) + " bytes, the run left " +
           std::to_string(f.sizeBefore) + (f.sizeBefore == f.sizeAfter ? "" : " or " + std::to_string(f.sizeAfter)) +
           ")";
    return false;
  }
  if (f.outside && disk.size() >= Smaller(f) && OutsideDigest(version, disk, f) != *f.outside) {
    what = f.path + " (outside the run's changes)";
    return false;
  }
  for (const Piece& p : f.pieces) {
    const std::string_view at = p.offset < disk.size()
                                    ? std::string_view(disk).substr(
                                          static_cast<std::size_t>(p.offset),
                                          static_cast<std::size_t>(std::min<std::uint64_t>(
                                              std::max<std::uint64_t>(p.before.size(), p.afterLength),
                                              disk.size() - p.offset)))
                                    : std::string_view();
    if (AsBefore(at, p.before) || AsAfter(version, at, p)) continue;
    what = f.path + " at byte " + std::to_string(p.offset);
    return false;
  }
  return true;
}

// The files changed since the stop, the first of them with the place in
// report.detail.
bool ChangedSince(FileIo& real, const Journal& journal, Recovery& report) {
  bool changed = false;
  for (const JournalFile& f : journal.files) {
    std::string what;
    if (FileIsOurs(real, journal.version, f, what)) continue;
    if (!changed) report.detail = what;
    report.files.push_back(f.path);
    changed = true;
  }
  return changed;
}

}  // namespace

std::string JournalBytes(FileIo& real, const ChangeSet& changes, const RunFiles& files, std::string& why,
                         const Images& images) {
  std::deque<std::string> store;
  Journal journal;
  if (!Pieces(real, changes, files, images, store, journal, why)) return {};
  return Encode(journal);
}

Result CommitChanges(FileIo& real, const ChangeSet& changes, const std::string& journalPath, const RunFiles& scope,
                     const std::map<std::string, unsigned>& newFilePermissions, const Images& images,
                     bool* journalLeft) {
  bool left = false;
  if (journalLeft) *journalLeft = false;
  if (changes.empty()) return Result::kOk;
  std::deque<std::string> store;
  Journal journal;
  std::string why;
  if (!Pieces(real, changes, scope, images, store, journal, why)) return Result::kAccessDenied;
  const std::vector<JournalFile>& files = journal.files;
  bool created = false;
  WriteBuffer buffer;  // the bytes of each write, the journal's first
  if (const Result rc = WriteJournal(real, journalPath, journal, buffer, created); Failed(rc)) {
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
    left = Failed(Apply(real, files, oldPermissions, true, buffer)) || Failed(RemoveJournal(real, journalPath));
    if (journalLeft) *journalLeft = left;
  };
  if (const Result rc = Apply(real, files, newFilePermissions, false, buffer); Failed(rc)) {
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

Recovery RecoverJournal(FileIo& real, const std::string& journalPath, const RunFiles& scope, bool discard) {
  Recovery report;
  if (!real.Exists(journalPath)) return report;
  std::string bytes;
  report.result = ReadWholeFile(real, journalPath, bytes);
  if (Failed(report.result) && !discard) {
    report.outcome = Recovery::Outcome::kFailed;
    report.detail = "reading " + journalPath;
    return report;
  }
  Journal journal;
  const Decoded decoded = Decode(bytes, journal);
  if (discard) {
    // What it held, by the names it gives (nothing of it is applied).
    for (const JournalFile& f : journal.files)
      report.files.push_back(journal.version >= 3 ? scope.PathOf(f.named) : f.path);
    report.outcome = Recovery::Outcome::kDiscarded;
    report.result = RemoveJournal(real, journalPath);
    if (Failed(report.result)) report.outcome = Recovery::Outcome::kFailed, report.detail = "removing " + journalPath;
    return report;
  }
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
  if (std::string why; !Admit(real, journal, scope, why)) {
    report.outcome = Recovery::Outcome::kForeign;
    report.detail = why;
    return report;
  }
  if (ChangedSince(real, journal, report)) {
    report.outcome = Recovery::Outcome::kRefused;
    return report;
  }
  WriteBuffer scratch;
  report.result = Apply(real, journal.files, PermissionsBefore(journal.files), true, scratch);
  if (!Failed(report.result)) report.result = RemoveJournal(real, journalPath);
  if (Failed(report.result)) {
    report.outcome = Recovery::Outcome::kFailed;
    report.detail = "rolling back " + journalPath;
    return report;
  }
  report.outcome = Recovery::Outcome::kRolledBack;
  for (const JournalFile& f : journal.files) report.files.push_back(f.path);
  return report;
}

}  // namespace io
