// Temporary files of the atomic writes: "NAME.new~XXXXXX" beside the file
// NAME they stand for, XXXXXX six random letters and digits. Two writers
// never share one, and a name planted in advance (a symbolic link to some
// other file) is never opened: temporary files are made with O_EXCL.
#pragma once

#include <string>

#include "io/file_io.h"
#include "io/system_files.h"

namespace io {

inline constexpr const char* kTemporaryMark = ".new~";

// A fresh temporary name for path (in the same directory).
std::string TemporaryName(const std::string& path);
// True for a path whose last component has that form, or the fixed form
// "NAME.new~" that earlier versions used.
bool IsTemporaryName(const std::string& path);
// The file a temporary file stands for ("d/X.new~ab12CD" -> "d/X"); any
// other path as it is.
std::string TemporaryTarget(const std::string& path);
// The directory part of a path ("" for a bare name, "/" for "/X").
std::string DirectoryOf(const std::string& path);

// Removes the temporary files a stopped program left in dir ("" = the
// working directory), only those of the system's own files (names.isOwn).
// Called while the run lock is held, so no other program of ours is writing
// one. Returns how many were removed.
int RemoveStaleTemporaries(FileIo& io, const std::string& dir, const SystemFiles& names);
// The same for the temporary files of one file (the name's case ignored),
// in its directory; also only while the run lock of that directory is held.
int RemoveStaleTemporariesOf(FileIo& io, const std::string& path);

}  // namespace io
