/*
 * Keeps a whole file system in maps keyed by full path, so code written against FileIo can run,
 * and be made to fail, without a disk. An open handle holds a path, a position and a writable flag
 * but no bytes, so every transfer looks the file up again and sees what other handles or SetFile
 * have changed since. The FileIo methods here, except GetPermissions, pass through Tick before
 * they do anything, which makes "operation n" a stable place for a fault. Permissions and owners
 * sit in maps of their own and must follow a file when it is removed or renamed.
 */
#include "support/memory_file_io.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "io/temporary.h"

namespace io {

// The count goes up before the comparison, so the first operation is number 1. After
// InjectFault(3, kOnce) the first two operations pass, the third returns faultCode_ and the fourth
// passes again; with kFromThenOn the fourth fails too.
Result MemoryFileIo::Tick(bool& shortOp) {
  shortOp = false;
  ++operations_;
  switch (fault_) {
    case Fault::kNone: return Result::kOk;
    case Fault::kOnce: return operations_ == faultAt_ ? faultCode_ : Result::kOk;
    case Fault::kFromThenOn: return operations_ >= faultAt_ ? faultCode_ : Result::kOk;
    case Fault::kShort:
      // A short fault is still kOk here; the caller decides what it means. Read and Write halve
      // the transfer, the others fail.
      if (operations_ == faultAt_) shortOp = true;
      return Result::kOk;
  }
  return Result::kOk;
}

// The pointer leads into open_, a std::map, so opening more files leaves it valid; closing this
// handle ends it.
MemoryFileIo::Open_* MemoryFileIo::Find(FileHandle handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

// Replaces an earlier fault but leaves operations_ alone: n counts from the start or the last
// ResetOperationCount, not from this call.
void MemoryFileIo::InjectFault(std::uint64_t n, Fault fault, int code) {
  faultAt_ = n;
  fault_ = fault;
  faultCode_ = ResultOf(code);
}

void MemoryFileIo::SetReadOnly(const std::string& path, bool readOnly) {
  // ReadOnly tests for the key and not for the stored value, so lifting the protection has to
  // erase the entry.
  if (readOnly)
    readOnly_[path] = true;
  else
    readOnly_.erase(path);
}

// Goes straight to the map: no operation is counted and no protection is checked. A handle already
// open on the path keeps its position and reads the new bytes from there.
void MemoryFileIo::SetFile(const std::string& path, const std::string& bytes) {
  files_[path] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void MemoryFileIo::SetFile(const std::string& path, std::vector<std::uint8_t> bytes) {
  files_[path] = std::move(bytes);
}

std::string MemoryFileIo::FileText(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return {};
  return std::string(it->second.begin(), it->second.end());
}

// An operation that is not a read or a write fails when a short transfer
// was asked of it.
#define MEMORY_TICK_OR_FAIL()                                          \
  bool shortOp = false;                                                \
  if (const Result fault = Tick(shortOp); Failed(fault)) return fault; \
  if (shortOp) return faultCode_

Result MemoryFileIo::Open(const std::string& path, OpenMode mode, FileHandle& handle) {
  // Set before the fault check, so a failed open leaves no usable handle with the caller.
  handle = kNoFile;
  MEMORY_TICK_OR_FAIL();
  if (path.empty()) return Result::kFileNotFound;
  const bool writable = mode != OpenMode::kReadOnly;
  // Tested before the file is looked up, so a protected path gives kWriteProtected for writing
  // even when no such file exists.
  if (writable && ReadOnly(path)) return Result::kWriteProtected;
  auto it = files_.find(path);
  std::uint64_t position = 0;
  if (mode == OpenMode::kCreate) {
    // Creates the file or empties an existing one; permissions and owner recorded for the path
    // stay as they were.
    files_[path].clear();
  } else if (it == files_.end()) {
    return Result::kFileNotFound;
  } else if (mode == OpenMode::kAppend) {
    // The end is taken once, at opening. Later writes go on from the handle's own position, even
    // if the file has grown through another handle.
    position = it->second.size();
  }
  // Numbers start at 3 and are not reused. That lets the other methods tell a closed handle (3 up
  // to next_ - 1, kFileNotOpen) from one that was not given out (kInvalidHandle).
  handle = next_++;
  open_[handle] = Open_{path, position, writable};
  return Result::kOk;
}

Result MemoryFileIo::Close(FileHandle handle) {
  // An injected fault returns before the erase, so the handle is still open after a failed close.
  MEMORY_TICK_OR_FAIL();
  if (!open_.erase(handle)) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  return Result::kOk;
}

Result MemoryFileIo::Seek(FileHandle handle, std::uint64_t offset) {
  MEMORY_TICK_OR_FAIL();
  Open_* f = Find(handle);
  if (!f) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  // An offset past the end is accepted. A read there gets 0 bytes, and a write fills the gap with
  // zeros.
  f->position = offset;
  return Result::kOk;
}

Result MemoryFileIo::Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) {
  got = 0;
  bool shortOp = false;
  if (const Result fault = Tick(shortOp); Failed(fault)) return fault;
  Open_* f = Find(handle);
  if (!f) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  static const std::vector<std::uint8_t> kNone;
  auto file = files_.find(f->path);  // a removed file reads as empty
  const auto& data = file == files_.end() ? kNone : file->second;
  // The comparison comes first because the unsigned subtraction would wrap round with a position
  // past the end.
  std::size_t available = f->position >= data.size() ? 0 : static_cast<std::size_t>(data.size() - f->position);
  std::size_t n = std::min(len, available);
  // Half of the request, not of what is there: with len 6 and 10 bytes left, 3 are read; with 2
  // left, both are. The result is still kOk, so the caller learns of it from got alone.
  if (shortOp) n = len / 2 < n ? len / 2 : n;
  if (n) std::memcpy(buffer, data.data() + f->position, n);
  f->position += n;
  got = n;
  return Result::kOk;
}

Result MemoryFileIo::Write(FileHandle handle, const void* buffer, std::size_t len) {
  bool shortOp = false;
  if (const Result fault = Tick(shortOp); Failed(fault)) return fault;
  Open_* f = Find(handle);
  if (!f) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  if (!f->writable) return Result::kAccessDenied;
  if (ReadOnly(f->path)) return Result::kWriteProtected;
  // A short write stores the first half, advances the position and then reports kWriteError,
  // whatever code was injected; the half written stays in the file.
  std::size_t n = shortOp ? len / 2 : len;
  auto& data = files_[f->path];
  if (n) {
    // Growing fills with zeros: 4 bytes in the file, position 6 and n 2 give 8 bytes, with bytes 4
    // and 5 zero.
    if (data.size() < f->position + n) data.resize(f->position + n);
    std::memcpy(data.data() + f->position, buffer, n);
    f->position += n;
  }
  return shortOp ? Result::kWriteError : Result::kOk;
}

Result MemoryFileIo::Size(FileHandle handle, std::uint64_t& size) {
  size = 0;
  MEMORY_TICK_OR_FAIL();
  Open_* f = Find(handle);
  if (!f) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  auto file = files_.find(f->path);
  size = file == files_.end() ? 0 : file->second.size();
  return Result::kOk;
}

Result MemoryFileIo::Truncate(FileHandle handle, std::uint64_t size) {
  MEMORY_TICK_OR_FAIL();
  Open_* f = Find(handle);
  if (!f) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  if (!f->writable) return Result::kAccessDenied;
  // Cuts the file or extends it with zeros; the positions of open handles do not move.
  files_[f->path].resize(size);
  return Result::kOk;
}

Result MemoryFileIo::Sync(FileHandle handle) {
  // There is nothing to flush, but the call counts, so a test can make a sync fail.
  MEMORY_TICK_OR_FAIL();
  if (!Find(handle)) return handle >= 3 && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  return Result::kOk;
}

Result MemoryFileIo::Remove(const std::string& path) {
  MEMORY_TICK_OR_FAIL();
  if (ReadOnly(path)) return Result::kWriteProtected;
  if (!files_.erase(path)) return Result::kFileNotFound;
  // Without this, a later file of the same name would take over the old one's permissions and
  // owner.
  permissions_.erase(path);
  owners_.erase(path);
  return Result::kOk;
}

Result MemoryFileIo::Rename(const std::string& from, const std::string& to) {
  MEMORY_TICK_OR_FAIL();
  if (ReadOnly(from) || ReadOnly(to)) return Result::kWriteProtected;
  auto it = files_.find(from);
  if (it == files_.end()) return Result::kFileNotFound;
  // Must come before the move: renaming a file to itself would otherwise end in erasing it.
  if (from == to) return Result::kOk;
  // Adding an entry to a std::map keeps other iterators valid, so it still points at the source.
  files_[to] = std::move(it->second);
  files_.erase(from);
  // The name moves; the permissions go with the file.
  permissions_.erase(to);
  // If the source had no entry, the target is left without one too and reads as 0644.
  if (auto p = permissions_.find(from); p != permissions_.end()) {
    permissions_[to] = p->second;
    permissions_.erase(p);
  }
  owners_.erase(to);
  if (auto o = owners_.find(from); o != owners_.end()) {
    owners_[to] = o->second;
    owners_.erase(o);
  }
  // Handles follow the file to its new name, so one opened before the rename goes on with the same
  // bytes.
  for (auto& [handle, f] : open_)
    if (f.path == from) f.path = to;
  return Result::kOk;
}

bool MemoryFileIo::Exists(const std::string& path) {
  bool shortOp = false;
  // A bool cannot carry a code, so an injected fault looks like a missing file.
  if (Failed(Tick(shortOp)) || shortOp) return false;
  return files_.count(path) != 0;
}

Result MemoryFileIo::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  MEMORY_TICK_OR_FAIL();
  std::string prefix = dir;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  std::set<std::string> found;
  // The root exists even with no files; another directory exists only while some path lies below
  // it.
  bool any = prefix.empty();
  for (const auto& [path, bytes] : files_) {
    std::string rest;
    if (prefix.empty()) {
      rest = path;
    } else if (path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0 &&
               path[prefix.size()] == '/') {
      // For dir "tw", "tw/a/b" leaves "a/b", which is listed as "a". "twx/a" is passed over
      // because the character after the prefix must be "/".
      rest = path.substr(prefix.size() + 1);
    } else {
      continue;
    }
    any = true;
    found.insert(rest.substr(0, rest.find('/')));  // a file, or a subdirectory's name
  }
  if (!any) return Result::kFileNotFound;
  names.assign(found.begin(), found.end());
  return Result::kOk;
}

// Open does the counting, so this is one operation. The permissions are replaced even when the
// file was there before.
Result MemoryFileIo::CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  const Result rc = Open(path, OpenMode::kCreate, handle);
  if (rc == Result::kOk) permissions_[path] = permissions & 0777;
  return rc;
}

Result MemoryFileIo::CreateNew(const std::string& path, FileHandle& handle) {
  handle = kNoFile;
  MEMORY_TICK_OR_FAIL();
  if (path.empty()) return Result::kFileNotFound;
  // Existence is tested before protection here, the other way round from Open: an existing
  // protected file gives kFileExists.
  if (files_.count(path)) return Result::kFileExists;
  if (ReadOnly(path)) return Result::kWriteProtected;
  files_[path].clear();
  handle = next_++;
  open_[handle] = Open_{path, 0, true};
  return Result::kOk;
}

Result MemoryFileIo::CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  const Result rc = CreateNew(path, handle);
  if (rc == Result::kOk) permissions_[path] = permissions & 0777;
  return rc;
}

bool MemoryFileIo::ReadOnly(const std::string& path) const {
  if (readOnly_.count(path)) return true;
  // The temporary names of one target lead to the same key, so a single entry protects them
  // together.
  return IsTemporaryName(path) && readOnly_.count(TemporaryTarget(path) + kTemporaryMark);
}

Result MemoryFileIo::GetPermissions(const std::string& path, unsigned& permissions) {
  permissions = 0;
  if (!files_.count(path)) return Result::kFileNotFound;
  permissions = PermissionsOf(path);
  return Result::kOk;
}

Result MemoryFileIo::TakeAttributesOf(const std::string& model, FileHandle handle) {
  MEMORY_TICK_OR_FAIL();
  Open_* f = Find(handle);
  if (!f) return Result::kInvalidHandle;
  if (!files_.count(model)) return Result::kFileNotFound;
  // A model without recorded permissions passes on the default, which then becomes an explicit
  // entry for this file.
  permissions_[f->path] = PermissionsOf(model);
  owners_[f->path] = OwnerOf(model);
  return Result::kOk;
}

Result MemoryFileIo::ChangePermissions(FileHandle handle, unsigned permissions) {
  MEMORY_TICK_OR_FAIL();
  Open_* f = Find(handle);
  if (!f) return Result::kInvalidHandle;
  // Keeps the set-user, set-group and sticky bits, which the two creating methods mask off with
  // 0777.
  permissions_[f->path] = permissions & 07777;
  return Result::kOk;
}

std::pair<unsigned, unsigned> MemoryFileIo::OwnerOf(const std::string& path) const {
  auto it = owners_.find(path);
  return it == owners_.end() ? std::pair<unsigned, unsigned>{0, 0} : it->second;
}

unsigned MemoryFileIo::PermissionsOf(const std::string& path) const {
  auto it = permissions_.find(path);
  return it == permissions_.end() ? 0644u : it->second;
}

#undef MEMORY_TICK_OR_FAIL

}  // namespace io
