// The one door to the disk. Every file the programs touch (game records,
// settings, state, caches, log) goes through a FileIo, so tests can swap in
// an in-memory file system that fails any chosen operation or cuts a write
// short.
//
// Every operation returns a result code in the game's numbering (0 = done):
//   2  file not found (ENOENT)          3  path not found (ENOTDIR)
//   4  too many open files (EMFILE, ENFILE)
//   5  access denied (EACCES, EPERM, EISDIR, EBUSY, ETXTBSY)
//   6  invalid file handle (EBADF, a handle we never gave out)
//   12 invalid file access code (EINVAL on open)
//   80 file exists (CreateNew on an existing file, EEXIST)
//   100 read error (EIO while reading, a read past the end of a record file)
//   101 write error (ENOSPC, EDQUOT, EFBIG, EIO while writing, short write)
//   103 file not open (operation on a closed handle)
//   150 write-protected (EROFS)
//   152 drive not ready (ENODEV, ENXIO)
//   156 seek error (ESPIPE, EOVERFLOW on seek)
// Any other errno maps to 100 on reads and 101 on writes and everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace io {

enum class OpenMode {
  kReadWrite,  // existing file, reading and writing
  kReadOnly,   // existing file, reading; opened without waiting, a pipe refused
  kCreate,     // create anew (truncate an existing one), reading and writing
  kAppend,     // existing file, position at its end, reading and writing
};

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

class FileIo {
 public:
  virtual ~FileIo() = default;

  virtual int Open(const std::string& path, OpenMode mode, FileHandle& handle) = 0;
  virtual int Close(FileHandle handle) = 0;
  // Position for the next Read or Write. Seeking past the end is allowed; the
  // read that follows comes up short.
  virtual int Seek(FileHandle handle, std::uint64_t offset) = 0;
  // Reads up to len bytes at the position and advances. got < len at the end
  // of the file, with result 0.
  virtual int Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) = 0;
  // Writes all len bytes at the position and advances; anything less is 101.
  virtual int Write(FileHandle handle, const void* buffer, std::size_t len) = 0;
  virtual int Size(FileHandle handle, std::uint64_t& size) = 0;
  virtual int Truncate(FileHandle handle, std::uint64_t size) = 0;
  // Makes written data durable (fsync); the in-memory form does nothing.
  virtual int Sync(FileHandle handle) = 0;

  virtual int Remove(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // True when path names an existing regular file.
  virtual bool Exists(const std::string& path) = 0;
  // Names of the entries of a directory ("" = the working directory).
  virtual int ListDirectory(const std::string& dir, std::vector<std::string>& names) = 0;

  // As Open with kCreate, the new file getting exactly these permission bits
  // (the umask is not applied; a file that existed is given them too). A file
  // system without permissions may ignore them, as this default does.
  virtual int CreateWithPermissions(const std::string& path, unsigned /*permissions*/, FileHandle& handle) {
    return Open(path, OpenMode::kCreate, handle);
  }
  // Creates path for reading and writing only when no file of that name
  // exists, so an existing one is never emptied: 80 when one does. This
  // default asks first and then creates; the real file system's is atomic
  // (O_EXCL).
  virtual int CreateNew(const std::string& path, FileHandle& handle);
  // The permission bits of an existing file; 1 where the file system has none.
  virtual int GetPermissions(const std::string& /*path*/, unsigned& permissions) {
    permissions = 0;
    return 1;
  }
};

// Maps an errno value to the result codes above.
int ResultFromErrno(int err, bool writing);

// The real file system.
std::unique_ptr<FileIo> MakePosixFileIo();

// --- helpers for the small text files, all through a FileIo ---------------

// Reads a whole file. Result 0, or the failing operation's code.
int ReadWholeFile(FileIo& io, const std::string& path, std::string& content);

// Splits a text into lines at CR LF, LF or a lone CR; a last line without a
// line end counts; no empty line is added after a final line end.
std::vector<std::string> SplitLines(const std::string& content);

// Writes content to a temporary file beside path and renames it into place,
// so a crash leaves the old file or the new one, never half of one. A file
// that is replaced keeps its permission bits; a new one gets newFilePermissions
// when given (files holding secrets), else the usual ones.
int WriteFileAtomic(FileIo& io, const std::string& path, const std::string& content,
                    std::optional<unsigned> newFilePermissions = std::nullopt);

// Appends content to path, creating the file when it does not exist. A
// failed write is taken back, so the file holds all of content or none.
int AppendToFile(FileIo& io, const std::string& path, const std::string& content);

// The name of an existing directory entry of dir that equals name without
// regard to ASCII case, preferring an exact match; empty when there is none.
std::string FindNameAnyCase(FileIo& io, const std::string& dir, const std::string& name);

// FileExists of the status texts: the name cut to 79 characters and its
// blanks removed; an empty name is false; otherwise whether a regular file of
// that name (or at that path) exists.
bool FileExists(FileIo& io, const std::string& name);

}  // namespace io
