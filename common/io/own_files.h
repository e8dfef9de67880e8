// The system's own files (KALDORNS.INI, KALDORNS.DAT, KALDORNS.UI,
// KALDORNS.LOG, KALDORNS.DAY, KALDHIST.CSV and the cache files FEDSPACE.DAT, MAXHOPS.DAT
// and 0&9PORTS.DAT) are found whatever the case of their names, as the game's
// files are: a copy from a DOS disk often has them in lower case, and a
// second, upper-case KALDORNS.UI beside the first would let a second empire
// be installed. OwnFilesAnyCase is a FileIo that sends every path whose last
// part names one of them (ASCII case ignored) to the directory entry of that
// name, whatever its case, and to the upper-case name when there is none, so
// new files are made in upper case. Two entries of one name in different
// cases are refused before a program starts its work (OwnNameClashes).
#pragma once

#include <string>
#include <vector>

#include "io/file_io.h"

namespace io {

inline constexpr const char* kOwnFileNames[] = {
    "KALDORNS.INI", "KALDORNS.DAT", "KALDORNS.UI", "KALDORNS.LOG", "KALDORNS.DAY",
    "KALDHIST.CSV", "FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT",
};

class OwnFilesAnyCase : public FileIo {
 public:
  explicit OwnFilesAnyCase(FileIo& inner) : inner_(inner) {}

  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    return inner_.Open(Resolve(path), mode, handle);
  }
  Result Close(FileHandle handle) override { return inner_.Close(handle); }
  Result Seek(FileHandle handle, std::uint64_t offset) override { return inner_.Seek(handle, offset); }
  Result Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override {
    return inner_.Read(handle, buffer, len, got);
  }
  Result Write(FileHandle handle, const void* buffer, std::size_t len) override {
    return inner_.Write(handle, buffer, len);
  }
  Result Size(FileHandle handle, std::uint64_t& size) override { return inner_.Size(handle, size); }
  Result Truncate(FileHandle handle, std::uint64_t size) override { return inner_.Truncate(handle, size); }
  Result Sync(FileHandle handle) override { return inner_.Sync(handle); }
  Result Remove(const std::string& path) override { return inner_.Remove(Resolve(path)); }
  Result Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(Resolve(from), Resolve(to));
  }
  bool Exists(const std::string& path) override { return inner_.Exists(Resolve(path)); }
  Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.ListDirectory(dir, names);
  }
  Result CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return inner_.CreateWithPermissions(Resolve(path), permissions, handle);
  }
  Result CreateNew(const std::string& path, FileHandle& handle) override {
    return inner_.CreateNew(Resolve(path), handle);
  }
  Result GetPermissions(const std::string& path, unsigned& permissions) override {
    return inner_.GetPermissions(Resolve(path), permissions);
  }
  Result TakeAttributesOf(const std::string& model, FileHandle handle) override {
    return inner_.TakeAttributesOf(Resolve(model), handle);
  }
  Result ChangePermissions(FileHandle handle, unsigned permissions) override {
    return inner_.ChangePermissions(handle, permissions);
  }
  Result CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return inner_.CreateNewWithPermissions(Resolve(path), permissions, handle);
  }
  Result SyncDirectory(const std::string& dir) override { return inner_.SyncDirectory(dir); }

  // The path an own file's name stands for; any other path as it is. A
  // directory that cannot be listed gives the name as written.
  std::string Resolve(const std::string& path);

 private:
  FileIo& inner_;
};

// The own files of dir ("" = the working directory) that are there under
// more than one name differing only in case: one group of names per file.
std::vector<std::vector<std::string>> OwnNameClashes(FileIo& io, const std::string& dir);

}  // namespace io
