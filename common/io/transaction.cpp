#include "io/transaction.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d == ".") d.clear();
  return d;
}

std::string DirectoryOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return DirectoryKey(slash == 0 ? "/" : path.substr(0, slash));
}

// Gaps of fewer equal bytes than this join two changed stretches into one.
constexpr std::size_t kJoinGap = 32;

// The first offset from at on where a and b differ, or end. Most of a game
// file is as it was, so equal bytes are skipped a page at a time first.
std::size_t FirstDifference(const char* a, const char* b, std::size_t at, std::size_t end) {
  for (const std::size_t step : {std::size_t{4096}, std::size_t{64}})
    while (at + step <= end && std::memcmp(a + at, b + at, step) == 0) at += step;
  while (at < end && a[at] == b[at]) ++at;
  return at;
}

// The first offset from at on, below end, where a and b differ, or end:
// eight bytes at a time, for the few dozen bytes after a change.
std::size_t NearDifference(const char* a, const char* b, std::size_t at, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= end; at += 8) {
      std::uint64_t x = 0, y = 0;
      std::memcpy(&x, a + at, 8);
      std::memcpy(&y, b + at, 8);
      if (x != y) return at + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (at < end && a[at] == b[at]) ++at;
  return at;
}

std::vector<RegionChange> Regions(const std::string& before, const std::string& after) {
  std::vector<RegionChange> out;
  const std::size_t common = std::min(before.size(), after.size());
  std::size_t at = 0;
  while (at < common) {
    at = FirstDifference(before.data(), after.data(), at, common);
    if (at >= common) break;
    // The stretch ends at its last difference before kJoinGap equal bytes
    // (or the end of the shorter image).
    std::size_t end = at + 1;
    for (;;) {
      const std::size_t limit = std::min(common, end + kJoinGap);
      const std::size_t next = NearDifference(before.data(), after.data(), end, limit);
      if (next >= limit) break;
      end = next + 1;
    }
    if (!out.empty() && at - (out.back().offset + out.back().after.size()) < kJoinGap) {
      RegionChange& last = out.back();
      const std::size_t from = static_cast<std::size_t>(last.offset);
      last.before = before.substr(from, end - from);
      last.after = after.substr(from, end - from);
    } else {
      out.push_back(RegionChange{at, before.substr(at, end - at), after.substr(at, end - at)});
    }
    at = end;
  }
  if (before.size() != after.size()) {
    // The grown or cut part, joined to a change just before it.
    std::size_t from = common;
    if (!out.empty() && common - (out.back().offset + out.back().after.size()) < kJoinGap) {
      from = static_cast<std::size_t>(out.back().offset);
      out.pop_back();
    }
    out.push_back(RegionChange{from, before.substr(from), after.substr(from)});
  }
  return out;
}

}  // namespace

TransactionFileIo::TransactionFileIo(FileIo& real, std::set<std::string> passThrough)
    : real_(real), passThrough_(std::move(passThrough)) {}

TransactionFileIo::~TransactionFileIo() {
  for (auto& [handle, h] : handles_)
    if (h.real != kNoFile) Ignore(real_.Close(h.real));
}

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
    c.before.resize(static_cast<std::size_t>(size));
    std::size_t at = 0;
    while (!Failed(rc) && at < c.before.size()) {
      std::size_t got = 0;
      rc = real_.Read(h, c.before.data() + at, c.before.size() - at, got);
      if (got == 0) break;
      at += got;
    }
    c.before.resize(at);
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

TransactionFileIo::Content& TransactionFileIo::ContentOf(Handle& h) {
  if (!h.content) h.content = &files_[h.path];
  return *h.content;
}

void TransactionFileIo::NotePermissionsBefore(const std::string& path, Content& c) {
  if (!c.existedBefore || c.permissionsBefore) return;
  unsigned permissions = 0;
  if (real_.GetPermissions(path, permissions) == Result::kOk) c.permissionsBefore = permissions & 07777;
}

Result TransactionFileIo::Unknown(FileHandle handle) const {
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
    c->Empty();
    handle = NewHandle(path, true, 0);
    return Result::kOk;
  }
  if (const Result rc = Load(path, c, writing); Failed(rc)) return rc;
  if (!c->exists) return Result::kFileNotFound;
  handle = NewHandle(path, writing, mode == OpenMode::kAppend ? c->Now().size() : 0);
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
  h->position = offset;
  return Result::kOk;
}

Result TransactionFileIo::Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) {
  got = 0;
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Read(h->real, buffer, len, got);
  const std::string& now = ContentOf(*h).Now();
  if (!ContentOf(*h).exists || h->position >= now.size()) return Result::kOk;  // a removed file reads as empty
  got = std::min<std::size_t>(len, static_cast<std::size_t>(now.size() - h->position));
  std::memcpy(buffer, now.data() + h->position, got);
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
    c.Empty();
  }
  const std::size_t at = static_cast<std::size_t>(h->position);
  std::string& data = c.Changing();
  if (data.size() < at + len) data.resize(at + len, '\0');
  if (len) std::memcpy(data.data() + at, buffer, len);
  h->position += len;
  return Result::kOk;
}

Result TransactionFileIo::Size(FileHandle handle, std::uint64_t& size) {
  size = 0;
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Size(h->real, size);
  size = ContentOf(*h).Now().size();
  return Result::kOk;
}

Result TransactionFileIo::Truncate(FileHandle handle, std::uint64_t size) {
  Handle* h = Find(handle);
  if (!h) return Unknown(handle);
  if (h->real != kNoFile) return real_.Truncate(h->real, size);
  if (!h->writable) return Result::kAccessDenied;
  ContentOf(*h).Changing().resize(static_cast<std::size_t>(size), '\0');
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
  c->Empty();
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
  target->data = source->own ? std::move(source->data) : source->before;
  target->own = true;
  if (!target->existedBefore) target->newPermissions = source->newPermissions;
  source->exists = false;
  source->Empty();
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
  if (it != files_.end()) return it->second.exists;
  return real_.Exists(path);
}

Result TransactionFileIo::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  const Result rc = real_.ListDirectory(dir, names);
  if (Failed(rc)) return rc;
  const std::string key = DirectoryKey(dir);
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
  if (Exists(path)) return Result::kFileExists;
  return Open(path, OpenMode::kCreate, handle);
}

Result TransactionFileIo::CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  const Result rc = CreateNew(path, handle);
  if (!Failed(rc) && !PassesThrough(path)) files_[path].newPermissions = permissions & 0777;
  return rc;
}

Result TransactionFileIo::GetPermissions(const std::string& path, unsigned& permissions) {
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

ChangeSet TransactionFileIo::Changes() const {
  ChangeSet out;
  for (const auto& [path, c] : files_) {
    if (!c.loaded) continue;
    if (c.exists == c.existedBefore && (!c.exists || !c.own || c.data == c.before)) continue;
    FileChange f;
    f.path = path;
    f.existedBefore = c.existedBefore;
    f.sizeBefore = c.existedBefore ? c.before.size() : 0;
    f.existsAfter = c.exists;
    f.sizeAfter = c.exists ? c.Now().size() : 0;
    if (!c.exists) f.permissionsBefore = c.permissionsBefore;
    // References, not a conditional's copies: the files are megabytes.
    static const std::string kNothing;
    const std::string& before = c.existedBefore ? c.before : kNothing;
    const std::string& after = c.exists ? c.Now() : kNothing;
    f.regions = Regions(before, after);
    out.push_back(std::move(f));
  }
  return out;
}

Result TransactionFileIo::Commit(const std::string& journalPath, const RunFiles& scope, bool* journalLeft) {
  std::map<std::string, unsigned> permissions;
  Images images;
  static const std::string kNothing;
  for (const auto& [path, c] : files_) {
    if (!c.loaded) continue;
    if (c.exists && !c.existedBefore && c.newPermissions) permissions[path] = *c.newPermissions;
    images[path] = FileImages{c.existedBefore ? c.before : kNothing, c.exists ? c.Now() : kNothing};
  }
  const Result rc = CommitChanges(real_, Changes(), journalPath, scope, permissions, images, journalLeft);
  Discard();
  return rc;
}

void TransactionFileIo::Discard() {
  files_.clear();
  writableChecked_.clear();
  for (auto& [handle, h] : handles_) {
    h.position = 0;
    h.content = nullptr;
  }
}

}  // namespace io
