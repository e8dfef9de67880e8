// The system's own files (SystemFiles::anyCase) are found whatever the case
// of their names, as the game's files are: a copy from a DOS disk often has
// them in lower case, and a second, upper-case record of an installation
// beside the first would let a second empire be installed. OwnFilesAnyCase
// is a FileIo that sends every path whose last part names one of them (ASCII
// case ignored) to the directory entry of that name, whatever its case, and
// to the upper-case name when there is none, so new files are made in upper
// case. Two entries of one name in different cases are refused before a
// program starts its work (OwnNameClashes).
#pragma once

#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/system_files.h"

namespace io {

class OwnFilesAnyCase : public ForwardingFileIo {
 public:
  OwnFilesAnyCase(FileIo& inner, const SystemFiles& names) : ForwardingFileIo(inner), names_(names) {}

  // Operations on a handle pass straight on; those that name a path, with
  // the path resolved (a directory's name is no own file's).
  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    return inner_.Open(Resolve(path), mode, handle);
  }
  Result Remove(const std::string& path) override { return inner_.Remove(Resolve(path)); }
  Result Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(Resolve(from), Resolve(to));
  }
  bool Exists(const std::string& path) override { return inner_.Exists(Resolve(path)); }
  EntryType TypeOf(const std::string& path) override { return inner_.TypeOf(Resolve(path)); }
  Result CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return inner_.CreateWithPermissions(Resolve(path), permissions, handle);
  }
  Result CreateNew(const std::string& path, FileHandle& handle) override {
    return inner_.CreateNew(Resolve(path), handle);
  }
  Result GetPermissions(const std::string& path, unsigned& permissions) override {
    return inner_.GetPermissions(Resolve(path), permissions);
  }
  Result WriteKept(FileHandle handle, std::string_view bytes) override { return inner_.WriteKept(handle, bytes); }
  Result TakeAttributesOf(const std::string& model, FileHandle handle) override {
    return inner_.TakeAttributesOf(Resolve(model), handle);
  }
  Result CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return inner_.CreateNewWithPermissions(Resolve(path), permissions, handle);
  }

  // The path an own file's name stands for; any other path as it is. A
  // directory that cannot be listed gives the name as written.
  std::string Resolve(const std::string& path);

 private:
  const SystemFiles& names_;
};

// The own files of dir ("" = the working directory) that are there under
// more than one name differing only in case: one group of names per file.
std::vector<std::vector<std::string>> OwnNameClashes(FileIo& io, const std::string& dir, const SystemFiles& names);

}  // namespace io
