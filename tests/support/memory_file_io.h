// An in-memory file system for tests. Paths are plain strings; a directory
// is whatever prefix ends in "/". Operations are counted from 1, and any one
// of them can be made to fail, every one from some point on, or a read or
// write cut short.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "io/file_io.h"

namespace io {

class MemoryFileIo : public FileIo {
 public:
  enum class Fault {
    kNone,
    kOnce,        // only operation N fails
    kFromThenOn,  // operation N and every later one fail
    kShort,       // operation N, when it reads or writes, moves half of its bytes
  };

  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override;
  Result Close(FileHandle handle) override;
  Result Seek(FileHandle handle, std::uint64_t offset) override;
  Result Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override;
  Result Write(FileHandle handle, const void* buffer, std::size_t len) override;
  Result Size(FileHandle handle, std::uint64_t& size) override;
  Result Truncate(FileHandle handle, std::uint64_t size) override;
  Result Sync(FileHandle handle) override;
  Result Remove(const std::string& path) override;
  Result Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override;
  Result CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override;
  // One operation, as the real file system's.
  Result CreateNew(const std::string& path, FileHandle& handle) override;
  Result CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override;
  Result GetPermissions(const std::string& path, unsigned& permissions) override;
  Result TakeAttributesOf(const std::string& model, FileHandle handle) override;
  Result ChangePermissions(FileHandle handle, unsigned permissions) override;

  // Files, by full path.
  std::map<std::string, std::vector<std::uint8_t>>& files() { return files_; }
  const std::map<std::string, std::vector<std::uint8_t>>& files() const { return files_; }
  void SetFile(const std::string& path, const std::string& bytes);
  void SetFile(const std::string& path, std::vector<std::uint8_t> bytes);
  std::string FileText(const std::string& path) const;  // "" when missing
  bool HasFile(const std::string& path) const { return files_.count(path) != 0; }

  // Injects a fault at operation number n (counted from 1 over all calls).
  // code is the result the failing operation returns.
  void InjectFault(std::uint64_t n, Fault fault, int code = Code(Result::kWriteError));
  void ClearFault() { fault_ = Fault::kNone; }
  std::uint64_t OperationCount() const { return operations_; }
  void ResetOperationCount() { operations_ = 0; }
  // Permission bits of a file: as set, or 0644 (a plain create under the
  // usual umask) when none were given. Asking them counts as no operation.
  unsigned PermissionsOf(const std::string& path) const;
  void SetPermissions(const std::string& path, unsigned permissions) { permissions_[path] = permissions; }
  // Owner and group of a file: as set or taken over, or 0 and 0.
  std::pair<unsigned, unsigned> OwnerOf(const std::string& path) const;
  void SetOwner(const std::string& path, unsigned user, unsigned group) { owners_[path] = {user, group}; }
  // Paths that must not be written (EROFS-like result 150). "X.new~" stands
  // for every temporary file of X (see io/temporary.h).
  void SetReadOnly(const std::string& path, bool readOnly);

 private:
  struct Open_ {
    std::string path;
    std::uint64_t position = 0;
    bool writable = false;
  };
  // Counts an operation; returns a fault code, or 0. shortOp reports a
  // short-transfer fault for this operation.
  Result Tick(bool& shortOp);
  Open_* Find(FileHandle handle);
  bool ReadOnly(const std::string& path) const;

  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::map<FileHandle, Open_> open_;
  std::map<std::string, bool> readOnly_;
  std::map<std::string, unsigned> permissions_;
  std::map<std::string, std::pair<unsigned, unsigned>> owners_;
  FileHandle next_ = 3;
  std::uint64_t operations_ = 0;
  std::uint64_t faultAt_ = 0;
  Fault fault_ = Fault::kNone;
  Result faultCode_ = Result::kWriteError;
};

}  // namespace io
