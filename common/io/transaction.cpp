#include "io/transaction.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "io/journal.h"

namespace io {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory part as ListDirectory names it: "" for the working
// directory, without trailing slashes.
std::string DirectoryKey(const std::string& dir) {
  // Slashes go before the test for ".", so "./" and "." both end as "". A lone "/" is kept, since
  // the root would otherwise look like the working directory.
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d == ".") d.clear();
  return d;
}

std::string DirectoryOfPath(const std::string& path) {
  // The key must match what DirectoryKey makes of a caller's directory: "a" and "./a" give "",
  // "/a" gives "/", and "x/y/a" gives "x/y".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return DirectoryKey(slash == 0 ? "/" : path.substr(0, slash));
}

// Gaps of fewer equal bytes than this join two changed stretches into one.
constexpr std::size_t kJoinGap = 32;

std::uint64_t Load8(const char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

// The first offset from at on where a and b differ, or end. Most of a
// sector is as it was, so equal bytes are skipped 32 at a time first, then
// eight (the lowest byte of x ^ y that is not zero).
std::size_t FirstDifference(const char* a, const char* b, std::size_t at, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 32 <= end; at += 32)
      if (((Load8(a + at) ^ Load8(b + at)) | (Load8(a + at + 8) ^ Load8(b + at + 8)) |
           (Load8(a + at + 16) ^ Load8(b + at + 16)) | (Load8(a + at + 24) ^ Load8(b + at + 24))) != 0)
        break;
    for (; at + 8 <= end; at += 8)
      if (const std::uint64_t v = Load8(a + at) ^ Load8(b + at))
        return at + static_cast<std::size_t>(std::countr_zero(v) / 8);
  }
  while (at < end && a[at] == b[at]) ++at;
  return at;
}

// The first offset from at on where a and b agree, or end: eight bytes at a
// time (a byte of x ^ y that is zero).
std::size_t FirstEqual(const char* a, const char* b, std::size_t at, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLow = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    for (; at + 8 <= end; at += 8) {
      const std::uint64_t v = Load8(a + at) ^ Load8(b + at);
      if (const std::uint64_t zero = (v - kLow) & ~v & kHigh)
        return at + static_cast<std::size_t>(std::countr_zero(zero) / 8);
    }
  }
  while (at < end && a[at] != b[at]) ++at;
  return at;
}

// Runs of differing bytes, given in ascending order, joined into changed
// stretches: a run fewer than kJoinGap equal bytes after the stretch before
// it joins it.
class Stretches {
 public:
  void Add(std::uint64_t from, std::uint64_t to) {
    if (!spans_.empty() && from - spans_.back().second < kJoinGap)
      spans_.back().second = to;
    else
      spans_.emplace_back(from, to);
  }
  // The grown or cut part from common to end, joined to a stretch just
  // before it.
  void AddTail(std::uint64_t common, std::uint64_t end) {
    std::uint64_t from = common;
    if (!spans_.empty() && common - spans_.back().second < kJoinGap) {
      from = spans_.back().first;
      spans_.pop_back();
    }
    spans_.emplace_back(from, end);
  }
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& spans() const { return spans_; }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans_;
};

// Image blocks: small ones at first (a test's few files), growing to the
// size of a huge page.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

TransactionFileIo::Arena::Block TransactionFileIo::Arena::NewBlock(std::size_t bytes) {
  Block b;
#if defined(MAP_ANONYMOUS)
  if (bytes >= kHugePage) {
    // Mapped a huge page longer, so that a huge-page edge lies inside, and
    // cut down to there.
    b.size = RoundUp(bytes, kHugePage);
    void* mapped = mmap(nullptr, b.size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      char* const start = static_cast<char*>(mapped);
      const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
      char* const aligned = start + (RoundUp(address, kHugePage) - address);
      if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
      if (const std::size_t after = kHugePage - static_cast<std::size_t>(aligned - start))
        munmap(aligned + b.size, after);
#if defined(MADV_HUGEPAGE)
      // Where the system does not have them, the pages stay small.
      madvise(aligned, b.size, MADV_HUGEPAGE);
#endif
      b.data = aligned;
      b.mapped = true;
      return b;
    }
  }
#endif
  b.size = bytes;
  b.data = static_cast<char*>(::operator new(bytes));
  return b;
}

char* TransactionFileIo::Arena::Take(std::size_t bytes) {
  bytes = RoundUp(std::max<std::size_t>(bytes, 1), 64);
  if (bytes > left_) {
    if (nextBlock_ == 0) nextBlock_ = kFirstBlock;
    // Past the first small blocks, whole huge pages.
    std::size_t size = std::max(nextBlock_, bytes);
    if (size > 4 * kFirstBlock) size = RoundUp(size, kHugePage);
    blocks_.push_back(NewBlock(size));
    nextBlock_ = std::min(nextBlock_ * 2, kHugePage);
    const Block& b = blocks_.back();
    // The new block's rest is taken from next, unless the last one has
    // more left.
    if (b.size - bytes <= left_) return b.data;
    at_ = b.data;
    left_ = b.size;
  }
  char* const p = at_;
  at_ += bytes;
  left_ -= bytes;
  return p;
}

char* TransactionFileIo::Arena::TakeSector() {
  if (freeSectors_.empty()) return Take(kSector);
  char* const s = freeSectors_.back();
  freeSectors_.pop_back();
  return s;
}

void TransactionFileIo::Arena::Clear() {
  for (const Block& b : blocks_) {
#if defined(MAP_ANONYMOUS)
    if (b.mapped) {
      munmap(b.data, b.size);
      continue;
    }
#endif
    ::operator delete(b.data);
  }
  blocks_.clear();
  freeSectors_.clear();
  at_ = nullptr;
  left_ = 0;
  nextBlock_ = 0;
}

void TransactionFileIo::Image::CopyOut(std::uint64_t at, char* out, std::size_t len) const {
  // A record inside one copied sector, or on sectors as read from the
  // disk: one copy.
  if (len == 0) return;
  const std::uint64_t first = at / kSector, last = (at + len - 1) / kSector;
  if (const char* copy = first == last ? Copied(first) : nullptr) {
    std::memcpy(out, copy + at % kSector, len);
    return;
  }
  if (at + len <= kept) {
    std::uint64_t k = first;
    while (k <= last && !Copied(k)) ++k;
    if (k > last) {
      std::memcpy(out, base.data() + at, len);
      return;
    }
  }
  while (len > 0) {
    const std::uint64_t k = at / kSector;
    std::size_t n = std::min<std::size_t>(len, kSector - static_cast<std::size_t>(at % kSector));
    if (const char* copy = Copied(k)) {
      std::memcpy(out, copy + at % kSector, n);
    } else {
      // A run of sectors not copied, in one go.
      for (std::uint64_t next = k + 1; n < len && !Copied(next); ++next) n += std::min(kSector, len - n);
      const std::size_t fromBase = at < kept ? static_cast<std::size_t>(std::min<std::uint64_t>(n, kept - at)) : 0;
      if (fromBase) std::memcpy(out, base.data() + at, fromBase);
      std::memset(out + fromBase, 0, n - fromBase);
    }
    at += n;
    out += n;
    len -= n;
  }
}

const char* TransactionFileIo::Image::InOnePiece(std::uint64_t at, std::size_t len) const {
  if (len == 0) return base.data();
  const std::uint64_t first = at / kSector, last = (at + len - 1) / kSector;
  if (const char* copy = Copied(first)) {
    // Sectors copied one after the other (a file written in order) lie
    // one after the other in the arena as well (compared as addresses: the
    // next one may lie in another block).
    const auto start = reinterpret_cast<std::uintptr_t>(copy);
    for (std::uint64_t k = first + 1; k <= last; ++k)
      if (reinterpret_cast<std::uintptr_t>(Copied(k)) != start + (k - first) * kSector) return nullptr;
    return copy + at % kSector;
  }
  if (at + len > kept) return nullptr;
  for (std::uint64_t k = first + 1; k <= last; ++k)
    if (Copied(k)) return nullptr;
  return base.data() + at;
}

void TransactionFileIo::Image::Put(Arena& arena, std::uint64_t at, const char* bytes, std::size_t len) {
  size = std::max<std::uint64_t>(size, at + len);
  while (len > 0) {
    const std::uint64_t k = at / kSector;
    const std::size_t in = static_cast<std::size_t>(at % kSector);
    const std::size_t n = std::min(len, kSector - in);
    char* copy = Copied(k);
    const std::uint64_t start = k * kSector;
    const bool asRead = start + kSector <= kept;  // the sector is the disk's
    if (!copy && !asRead && n == kSector) {
      // A whole sector of a file made or grown (the undo file, appended
      // records): nothing of it to keep.
      if (sectors.size() <= k) sectors.resize(static_cast<std::size_t>(k + 1), nullptr);
      copy = sectors[static_cast<std::size_t>(k)] = arena.TakeSector();
    } else if (!copy) {
      // A record written back as it was needs no copy of its sector.
      char sector[kSector];
      if (!asRead) CopyOut(start, sector, kSector);
      const char* was = asRead ? base.data() + start : sector;
      if (std::memcmp(was + in, bytes, n) != 0) {
        if (sectors.size() <= k) sectors.resize(static_cast<std::size_t>(k + 1), nullptr);
        copy = sectors[static_cast<std::size_t>(k)] = arena.TakeSector();
        std::memcpy(copy, was, kSector);
      }
    }
    if (copy) std::memcpy(copy + in, bytes, n);
    at += n;
    bytes += n;
    len -= n;
  }
}

void TransactionFileIo::Image::Cut(Arena& arena, std::uint64_t newSize) {
  if (newSize < size) {
    const std::size_t whole = static_cast<std::size_t>((newSize + kSector - 1) / kSector);
    for (std::size_t k = whole; k < sectors.size(); ++k)
      if (sectors[k]) arena.GiveSector(sectors[k]);
    if (sectors.size() > whole) sectors.resize(whole);
    if (char* last = Copied(newSize / kSector))
      std::memset(last + newSize % kSector, 0, kSector - static_cast<std::size_t>(newSize % kSector));
    kept = std::min(kept, newSize);
  }
  size = newSize;
}

void TransactionFileIo::Image::Empty(Arena& arena) {
  for (char* s : sectors)
    if (s) arena.GiveSector(s);
  sectors.clear();
  kept = size = 0;
}

// Only a reference to the real file system is kept, so that object must outlive this one; the
// destructor still calls it.
TransactionFileIo::TransactionFileIo(FileIo& real, std::set<std::string> passThrough)
    : real_(real), passThrough_(std::move(passThrough)) {}

// Handles that pass through hold open files below and are closed here. Changes held in memory are
// dropped, not committed.
TransactionFileIo::~TransactionFileIo() {
  for (auto& [handle, h] : handles_)
    if (h.real != kNoFile) Ignore(real_.Close(h.real));
}

// The path is cut to its last part and put in capitals before the lookup, so with the default set
// "logs/kaldorns.log" passes through from whatever directory.
bool TransactionFileIo::PassesThrough(const std::string& path) const {
  return passThrough_.count(UpperAscii(BaseName(path))) != 0;
}

Result TransactionFileIo::Load(const std::string& path, Content*& content, bool forWriting) {
  if (auto it = files_.find(path); it != files_.end()) {
    content = &it->second;
    if (!forWriting || !content->existedBefore || writableChecked_.count(path)) return Result::kOk;
    // Read before, written now: the file must allow it, as the disk would
    // have said at this open.
    FileHandle h = kNoFile;
    const Result rc = real_.Open(path, OpenMode::kReadWrite, h);
    if (Failed(rc)) return rc;
    Ignore(real_.Close(h));
    writableChecked_.insert(path);
    return Result::kOk;
  }
  FileHandle h = kNoFile;
  Result rc = real_.Open(path, forWriting ? OpenMode::kReadWrite : OpenMode::kReadOnly, h);
  Content c;
  c.loaded = true;
  if (rc == Result::kFileNotFound) {
    files_[path] = c;
    content = &files_[path];
    return Result::kOk;
  }
  if (Failed(rc)) return rc;
  std::uint64_t size = 0;
  rc = real_.Size(h, size);
  if (!Failed(rc)) {
    // A read may bring less than asked before the end (a signal, a network
    // file system): read on, so that a short read never passes for the end
    // of the file (the commit would then cut the file there).
    const std::size_t want = static_cast<std::size_t>(size);
    char* const bytes = want ? arena_.Take(want) : nullptr;
    std::size_t at = 0;
    while (!Failed(rc) && at < want) {
      std::size_t got = 0;
      rc = real_.Read(h, bytes + at, want - at, got);
      if (got == 0) break;
      at += got;
    }
    c.before = std::string_view(bytes, at);
    c.now.base = c.before;
    c.now.kept = c.now.size = at;
  }
  const Result closed = real_.Close(h);
  if (!Failed(rc)) rc = closed;
  if (Failed(rc)) return rc;
  c.existedBefore = c.exists = true;
  if (forWriting) writableChecked_.insert(path);
  files_[path] = std::move(c);
  content = &files_[path];
  return Result::kOk;
}

// Numbers are handed out upwards and not used again, which lets Unknown tell a closed handle from
// one that was never given out.
FileHandle TransactionFileIo::NewHandle(const std::string& path, bool writable, std::uint64_t position) {
  const FileHandle h = next_++;
  handles_[h] = Handle{path, position, writable, kNoFile};
  return h;
}

TransactionFileIo::Handle* TransactionFileIo::Find(FileHandle handle) {
  // A record read is a seek and a read of one handle: the last one found
  // is asked for again.
  if (last_ && lastHandle_ == handle) return last_;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return nullptr;
  lastHandle_ = handle;
  return last_ = &it->second;
}

// The pointer is looked up lazily and has to be reset wherever the path's entry changes or goes,
// as Rename and Discard do.
TransactionFileIo::Content& TransactionFileIo::ContentOf(Handle& h) {
  if (!h.content) h.content = &files_[h.path];
  return *h.content;
}

void TransactionFileIo::NotePermissionsBefore(const std::string& path, Content& c) {
  if (!c.existedBefore || c.permissionsBefore) return;
  unsigned permissions = 0;
  if (real_.GetPermissions(path, permissions) == Result::kOk) c.permissionsBefore = permissions & 07777;
  c.Touch();
}

Result TransactionFileIo::Unknown(FileHandle handle) const {
  // After handle 1000 is issued and closed, 1000 counts as not open, while 1001 is invalid because
  // next_ has not passed it.
  return handle >= 1000 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
}

Result TransactionFileIo::Open(const std::string& path, OpenMode mode, FileHandle& handle) {
  handle = kNoFile;
  if (path.empty()) return Result::kFileNotFound;
  if (PassesThrough(path)) {
    FileHandle real = kNoFile;
    const Result rc = real_.Open(path, mode, real);
    if (Failed(rc)) return rc;
    handle = NewHandle(path, mode != OpenMode::kReadOnly, 0);
    handles_[handle].real = real;
    return Result::kOk;
  }
  const bool writing = mode != OpenMode::kReadOnly;
  Content* c = nullptr;
  if (mode == OpenMode::kCreate) {
    auto it = files_.find(path);
    if (it == files_.end()) {
      // What was there does not matter to the run, only to the commit,
      // which writes the file in place: it must be there to be written, as
      // the real file system's create asks.
      if (const Result rc = Load(path, c, true); Failed(rc)) return rc;
      it = files_.find(path);
      if (it == files_.end()) {
        Content fresh;
        fresh.loaded = true;
        files_[path] = fresh;
        it = files_.find(path);
      }
    }
    c = &it->second;
    c->exists = true;
    c->Empty(arena_);
    handle = NewHandle(path, true, 0);
    return Result::kOk;
  }
  if (const Result rc = Load(path, c, writing); Failed(rc)) return rc;
  if (!c->exists) return Result::kFileNotFound;
  handle = NewHandle(path, writing, mode == OpenMode::kAppend ? c->now.size : 0);
  return Result::kOk;
}

Result TransactionFileIo::OpenArgument(const std::string& path, FileHandle& handle) {
  handle = kNoFile;
  FileHandle real = kNoFile;
  if (const Result rc = real_.OpenArgument(path, real); Failed(rc)) return rc;
  handle = NewHandle(path, false, 0);
  handles_[handle].real = real;
  return Result::kOk;
}

Result TransactionFileIo::Close(FileHandle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return Unknown(handle);
  const FileHandle real = it->second.real;
  if (last_ == &it->second) last_ = nullptr;
  handles_.erase(it);
  return real != kNoFile ? real_.Close(real) : Result::kOk;
}

Result TransactionFileIo::Seek(FileHandle handle, std::uint64_t offset) {
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Seek(h->real, offset);
  // Not checked against the size: beyond the end, Read returns no bytes and Write fills the gap
  // with zeros.
  h->position = offset;
  return Result::kOk;
}

Result TransactionFileIo::Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) {
  got = 0;
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Read(h->real, buffer, len, got);
  const Content& c = ContentOf(*h);
  if (!c.exists || h->position >= c.now.size) return Result::kOk;  // a removed file reads as empty
  got = static_cast<std::size_t>(std::min<std::uint64_t>(len, c.now.size - h->position));
  c.now.CopyOut(h->position, static_cast<char*>(buffer), got);
  h->position += got;
  return Result::kOk;
}

Result TransactionFileIo::Write(FileHandle handle, const void* buffer, std::size_t len) {
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Write(h->real, buffer, len);
  if (!h->writable) return Result::kAccessDenied;
  Content& c = ContentOf(*h);
  if (!c.exists) {
    // Written after its removal: the name comes back, as an open
    // descriptor would not give it; keep the bytes with the handle's file.
    c.exists = true;
    c.Empty(arena_);
  }
  c.now.Put(arena_, h->position, static_cast<const char*>(buffer), len);
  c.Touch();
  h->position += len;
  return Result::kOk;
}

Result TransactionFileIo::WriteKept(FileHandle handle, std::string_view bytes) {
  Handle* h = Find(handle);
  if (!h || h->real != kNoFile || !h->writable || bytes.empty()) return Write(handle, bytes.data(), bytes.size());
  Content& c = ContentOf(*h);
  if (!c.exists || h->position != 0 || c.now.size != 0 || !c.now.sectors.empty())
    return Write(handle, bytes.data(), bytes.size());
  c.now.base = bytes;
  c.now.kept = c.now.size = bytes.size();
  c.Touch();
  h->position = bytes.size();
  return Result::kOk;
}

Result TransactionFileIo::Size(FileHandle handle, std::uint64_t& size) {
  size = 0;
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Size(h->real, size);
  size = ContentOf(*h).now.size;
  return Result::kOk;
}

Result TransactionFileIo::Truncate(FileHandle handle, std::uint64_t size) {
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Truncate(h->real, size);
  if (!h->writable) return Result::kAccessDenied;
  Content& c = ContentOf(*h);
  c.now.Cut(arena_, size);
  c.Touch();
  return Result::kOk;
}

Result TransactionFileIo::Sync(FileHandle handle) {
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  // Durability is the commit's business.
  return h->real != kNoFile ? real_.Sync(h->real) : Result::kOk;
}

Result TransactionFileIo::SyncDirectory(const std::string&) { return Result::kOk; }

Result TransactionFileIo::Remove(const std::string& path) {
  if (PassesThrough(path)) return real_.Remove(path);
  Content* c = nullptr;
  if (const Result rc = Load(path, c, true); Failed(rc)) return rc;
  if (!c->exists) return Result::kFileNotFound;
  NotePermissionsBefore(path, *c);
  c->exists = false;
  c->Empty(arena_);
  c->newPermissions.reset();
  return Result::kOk;
}

Result TransactionFileIo::Rename(const std::string& from, const std::string& to) {
  if (PassesThrough(from) || PassesThrough(to)) return real_.Rename(from, to);
  if (from == to) return Exists(from) ? Result::kOk : Result::kFileNotFound;
  Content* source = nullptr;
  if (const Result rc = Load(from, source, true); Failed(rc)) return rc;
  if (!source->exists) return Result::kFileNotFound;
  Content* target = nullptr;
  // A file that is there but may not be written cannot be replaced: the
  // commit writes the new content in its place. (Taken for a new file, a
  // failed commit would remove it on the way back.)
  if (const Result rc = Load(to, target, true); Failed(rc)) return rc;
  if (!target) {
    Content fresh;
    fresh.loaded = true;
    files_[to] = fresh;
    target = &files_[to];
  }
  source = &files_[from];
  NotePermissionsBefore(from, *source);
  // The target keeps its place (and so its owner and mode) on the disk; a new
  // name takes the permissions the run chose for the source.
  target->exists = true;
  target->Empty(arena_);
  target->now = std::move(source->now);
  if (!target->existedBefore) target->newPermissions = source->newPermissions;
  source->exists = false;
  source->now = Image{};
  source->Touch();
  source->newPermissions.reset();
  for (auto& [handle, h] : handles_)
    if (h.path == from) {
      h.path = to;
      h.content = nullptr;
    }
  return Result::kOk;
}

bool TransactionFileIo::Exists(const std::string& path) {
  if (path.empty()) return false;
  if (PassesThrough(path)) return real_.Exists(path);
  auto it = files_.find(path);
  // An entry in memory outranks the disk, where a removed file still stands until the commit.
  // Asking does not load the file.
  if (it != files_.end()) return it->second.exists;
  return real_.Exists(path);
}

Result TransactionFileIo::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  const Result rc = real_.ListDirectory(dir, names);
  if (Failed(rc)) return rc;
  const std::string key = DirectoryKey(dir);
  // Starts from the disk's names, adds files that exist in memory and takes out those removed. The
  // set drops duplicates and leaves the result sorted.
  std::set<std::string> listed(names.begin(), names.end());
  for (const auto& [path, c] : files_) {
    if (DirectoryOfPath(path) != key) continue;
    const std::string name = BaseName(path);
    if (c.exists)
      listed.insert(name);
    else if (c.existedBefore)
      listed.erase(name);
  }
  names.assign(listed.begin(), listed.end());
  return Result::kOk;
}

Result TransactionFileIo::CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  if (PassesThrough(path)) {
    FileHandle real = kNoFile;
    const Result rc = real_.CreateWithPermissions(path, permissions, real);
    if (Failed(rc)) return rc;
    handle = NewHandle(path, true, 0);
    handles_[handle].real = real;
    return Result::kOk;
  }
  const Result rc = Open(path, OpenMode::kCreate, handle);
  if (!Failed(rc)) files_[path].newPermissions = permissions & 0777;
  return rc;
}

Result TransactionFileIo::CreateNew(const std::string& path, FileHandle& handle) {
  handle = kNoFile;
  // Judged by the state in memory, so a name the run has removed can be created anew.
  if (Exists(path)) return Result::kFileExists;
  return Open(path, OpenMode::kCreate, handle);
}

Result TransactionFileIo::CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  const Result rc = CreateNew(path, handle);
  if (!Failed(rc) && !PassesThrough(path)) files_[path].newPermissions = permissions & 0777;
  return rc;
}

Result TransactionFileIo::GetPermissions(const std::string& path, unsigned& permissions) {
  // A removed file is reported missing though the disk still has it, a choice made by the run
  // comes next, and a new file without one answers 0644. Only then is the disk asked.
  auto it = files_.find(path);
  if (it != files_.end() && !PassesThrough(path)) {
    if (!it->second.exists) {
      permissions = 0;
      return Result::kFileNotFound;
    }
    if (it->second.newPermissions) {
      permissions = *it->second.newPermissions;
      return Result::kOk;
    }
    if (!it->second.existedBefore) {
      permissions = 0644;
      return Result::kOk;
    }
  }
  return real_.GetPermissions(path, permissions);
}

bool TransactionFileIo::ChangeOf(const std::string& path, const Content& c, FileChange& f) const {
  if (!c.loaded || (!c.exists && !c.existedBefore)) return false;
  const std::string_view before = c.existedBefore ? c.before : std::string_view();
  const Image& now = c.now;
  const std::uint64_t after = c.exists ? now.size : 0;
  const std::uint64_t common = std::min<std::uint64_t>(before.size(), after);
  // Only sectors the run copied, or that read zeros now, can differ: unless
  // the bytes came from another file (a rename), when every one is looked at.
  const bool ownBase = now.base.data() == before.data() && now.base.size() == before.size();
  Stretches stretches;
  char scratch[kSector];
  for (std::uint64_t k = 0; k * kSector < common; ++k) {
    const std::uint64_t at = k * kSector;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSector, common - at));
    const char* mine = now.Copied(k);
    if (!mine) {
      if (ownBase && at + n <= now.kept) continue;
      now.CopyOut(at, scratch, n);
      mine = scratch;
    }
    const char* was = before.data() + at;
    for (std::size_t i = FirstDifference(was, mine, 0, n); i < n; i = FirstDifference(was, mine, i, n)) {
      const std::size_t j = FirstEqual(was, mine, i, n);
      stretches.Add(at + i, at + j);
      i = j;
    }
  }
  if (before.size() != after) stretches.AddTail(common, std::max<std::uint64_t>(before.size(), after));
  if (c.exists == c.existedBefore && stretches.spans().empty()) return false;
  f.path = path;
  f.existedBefore = c.existedBefore;
  f.sizeBefore = before.size();
  f.existsAfter = c.exists;
  f.sizeAfter = after;
  if (!c.exists) f.permissionsBefore = c.permissionsBefore;
  f.regions.reserve(stretches.spans().size());
  for (const auto& [from, to] : stretches.spans()) {
    RegionBytes was, is;
    if (from < before.size())
      was = RegionBytes::View(before.substr(static_cast<std::size_t>(from),
                                            static_cast<std::size_t>(std::min<std::uint64_t>(to, before.size()) - from)));
    if (from < after) {
      const std::size_t length = static_cast<std::size_t>(std::min(to, after) - from);
      if (const char* bytes = now.InOnePiece(from, length)) {
        is = RegionBytes::View(std::string_view(bytes, length));
      } else {
        std::string own(length, '\0');
        now.CopyOut(from, own.data(), length);
        is = std::move(own);
      }
    }
    f.regions.push_back({from, std::move(was), std::move(is)});
  }
  return true;
}

const ChangeSet& TransactionFileIo::Changes() const {
  // The entries of files that did not change since are moved over, the
  // others worked out anew.
  ChangeSet next;
  next.reserve(changes_.size() + 4);
  for (const auto& [path, c] : files_) {
    const std::size_t was = c.changeKnown ? c.change : kNoChange;
    c.change = kNoChange;
    if (c.changeKnown) {
      if (was == kNoChange) continue;
      next.push_back(std::move(changes_[was]));
    } else {
      c.changeKnown = true;
      FileChange f;
      if (!ChangeOf(path, c, f)) continue;
      next.push_back(std::move(f));
    }
    c.change = next.size() - 1;
  }
  changes_ = std::move(next);
  return changes_;
}

Result TransactionFileIo::Commit(const std::string& journalPath, const RunFiles& scope, bool* journalLeft) {
  std::map<std::string, unsigned> permissions;
  Images images;
  // Worked out once: those the undo file asked for are taken as they are.
  const ChangeSet& changes = Changes();
  for (const auto& [path, c] : files_) {
    if (!c.loaded) continue;
    if (c.exists && !c.existedBefore && c.newPermissions) permissions[path] = *c.newPermissions;
    if (c.change != kNoChange)
      images[path] = FileImages{c.existedBefore ? c.before : std::string_view(), c.exists ? &c.now : nullptr};
  }
  const Result rc = CommitChanges(real_, changes, journalPath, scope, permissions, images, journalLeft);
  Discard();
  return rc;
}

void TransactionFileIo::Discard() {
  changes_.clear();
  files_.clear();
  arena_.Clear();
  writableChecked_.clear();
  for (auto& [handle, h] : handles_) {
    h.position = 0;
    h.content = nullptr;
  }
}

}  // namespace io
