// The one door to the disk. Every file the programs touch (game records,
// settings, state, caches, log) goes through a FileIo, so tests can swap in
// an in-memory file system that fails any chosen operation or cuts a write
// short.
//
// Every operation returns a Result, whose values are the game's numbers
// (0 = done); the diagnostics show them as "[101] Disk write error".
// Which errno gives which result:
//   kFileNotFound 2 (ENOENT)   kPathNotFound 3 (ENOTDIR, ELOOP)
//   kTooManyOpenFiles 4 (EMFILE, ENFILE)
//   kAccessDenied 5 (EACCES, EPERM, EISDIR, EBUSY, ETXTBSY)
//   kInvalidHandle 6 (EBADF, a handle we never gave out)
//   kInvalidAccessCode 12 (EINVAL on open)
//   kFileExists 80 (CreateNew on an existing file, EEXIST)
//   kReadError 100 (EIO while reading, a read past the end of a record file)
//   kWriteError 101 (ENOSPC, EDQUOT, EFBIG, EIO while writing, short write)
//   kFileNotOpen 103 (operation on a closed handle)
//   kWriteProtected 150 (EROFS)   kDriveNotReady 152 (ENODEV, ENXIO)
//   kSeekError 156 (ESPIPE, EOVERFLOW on seek)
// Any other errno maps to kReadError on reads and kWriteError on writes and
// everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace io {

enum class [[nodiscard]] Result : int{
    kOk = 0,
    kInvalidFunction = 1,  // an operation the file system does not offer
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInvalidAccessCode = 12,
    kFileExists = 80,
    kReadError = 100,
    kWriteError = 101,
    kFileNotOpen = 103,
    kWriteProtected = 150,
    kDriveNotReady = 152,
    kSeekError = 156,
};

// The game's number of a result, as the diagnostics print it.
constexpr int Code(Result r) { return static_cast<int>(r); }
// A number from outside (a test's fault, a stored code) as a result.
constexpr Result ResultOf(int code) { return static_cast<Result>(code); }
constexpr bool Failed(Result r) { return r != Result::kOk; }
// Says that a result is of no consequence here (closing a file only read,
// cleaning up after a failure that is reported already).
constexpr void Ignore(Result) {}
std::ostream& operator<<(std::ostream& out, Result r);

enum class OpenMode {
  kReadWrite,  // existing file, reading and writing
  kReadOnly,   // existing file, reading; opened without waiting, a pipe refused
  kCreate,     // create anew (truncate an existing one), reading and writing
  kAppend,     // existing file, position at its end, reading and writing
};

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Syncs that may be done in any order, for FileIo::SyncAll.
struct SyncSet {
  std::vector<FileHandle> files;         // Sync: data, size and the rest
  std::vector<FileHandle> data;          // DataSync: data and size only
  std::vector<std::string> directories;  // SyncDirectory ("" = the working one)
};

// What a directory entry is, the entry itself and not what a link names.
enum class EntryType { kNone, kFile, kLink, kOther };

class FileIo {
 public:
  virtual ~FileIo() = default;

  virtual Result Open(const std::string& path, OpenMode mode, FileHandle& handle) = 0;
  virtual Result Close(FileHandle handle) = 0;
  // Position for the next Read or Write. Seeking past the end is allowed; the
  // read that follows comes up short.
  virtual Result Seek(FileHandle handle, std::uint64_t offset) = 0;
  // Reads up to len bytes at the position and advances. got < len at the end
  // of the file, with result 0.
  virtual Result Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) = 0;
  // Writes all len bytes at the position and advances; anything less is 101.
  virtual Result Write(FileHandle handle, const void* buffer, std::size_t len) = 0;
  // Write of bytes that stay as they are for as long as this FileIo may
  // read the file (memory it gave out itself: TransactionFileIo::Memory): a
  // FileIo that holds what is written in memory may keep them in place of
  // a copy. Any other writes them as Write does.
  virtual Result WriteKept(FileHandle handle, std::string_view bytes) {
    return Write(handle, bytes.data(), bytes.size());
  }
  virtual Result Size(FileHandle handle, std::uint64_t& size) = 0;
  virtual Result Truncate(FileHandle handle, std::uint64_t size) = 0;
  // Makes written data durable (fsync); the in-memory form does nothing.
  virtual Result Sync(FileHandle handle) = 0;
  // Makes the data durable, and the size and whatever else reading it back
  // needs, but not the times (fdatasync): enough for a file rewritten in
  // place, whose name and permissions are durable already. This default is
  // Sync.
  virtual Result DataSync(FileHandle handle) { return Sync(handle); }
  // Every sync of the set done when it returns: the first failure in the
  // order files, data, directories, or kOk. The default does them one after
  // another and stops at the first failure; the real file system issues
  // them all at once, so that their waits overlap and the file system can
  // serve them with one commit of its own journal.
  virtual Result SyncAll(const SyncSet& set);

  virtual Result Remove(const std::string& path) = 0;
  virtual Result Rename(const std::string& from, const std::string& to) = 0;
  // True when path names an existing regular file.
  virtual bool Exists(const std::string& path) = 0;
  // Names of the entries of a directory ("" = the working directory).
  virtual Result ListDirectory(const std::string& dir, std::vector<std::string>& names) = 0;

  // As Open with kCreate, the new file getting exactly these permission bits
  // (the umask is not applied; a file that existed is given them too). A file
  // system without permissions may ignore them, as this default does.
  virtual Result CreateWithPermissions(const std::string& path, unsigned /*permissions*/, FileHandle& handle) {
    return Open(path, OpenMode::kCreate, handle);
  }
  // Creates path for reading and writing only when no file of that name
  // exists, so an existing one is never emptied: kFileExists when one does. This
  // default asks first and then creates; the real file system's is atomic
  // (O_EXCL).
  virtual Result CreateNew(const std::string& path, FileHandle& handle);
  // As CreateNew, the new file getting these permission bits (the umask not
  // applied), and never through a symbolic link at path (O_EXCL |
  // O_NOFOLLOW): the way temporary files are made. This default ignores
  // the bits.
  virtual Result CreateNewWithPermissions(const std::string& path, unsigned /*permissions*/, FileHandle& handle) {
    return CreateNew(path, handle);
  }
  // Makes the entries of a directory durable ("" = the working directory),
  // after a rename into it; the in-memory form has nothing to do.
  virtual Result SyncDirectory(const std::string& /*dir*/) { return Result::kOk; }
  // The permission bits of an existing file; kInvalidFunction where
  // the file system has none.
  virtual Result GetPermissions(const std::string& /*path*/, unsigned& permissions) {
    permissions = 0;
    return Result::kInvalidFunction;
  }
  // Gives an open file the permission bits and the owner and group of an
  // existing file, so a file written to take its place keeps them: 0; 5
  // when the owner or group could not be given (the bits are given all the
  // same); 1 where the file system has neither.
  virtual Result TakeAttributesOf(const std::string& /*model*/, FileHandle /*handle*/) {
    return Result::kInvalidFunction;
  }
  // Gives an open file exactly these permission bits; 1 where the file
  // system has none.
  virtual Result ChangePermissions(FileHandle /*handle*/, unsigned /*permissions*/) { return Result::kInvalidFunction; }
  // A file the sysop names on the command line (a parameter file), opened
  // for reading only: unlike every file of the board, a link there is
  // followed and a device that reads without waiting (/dev/null) is read;
  // a directory or a pipe is refused. This default is Open.
  virtual Result OpenArgument(const std::string& path, FileHandle& handle) {
    return Open(path, OpenMode::kReadOnly, handle);
  }
  // What the entry at path is, never following a link there. This default
  // knows files only.
  virtual EntryType TypeOf(const std::string& path) { return Exists(path) ? EntryType::kFile : EntryType::kNone; }
  // The inode and device numbers of a directory ("" = the working one),
  // following a link at its name; kInvalidFunction where the file system
  // has none.
  virtual Result DirectoryIdentity(const std::string& /*dir*/, std::uint64_t& inode, std::uint64_t& device) {
    inode = device = 0;
    return Result::kInvalidFunction;
  }
};

// A FileIo that hands every operation to another: the base of the doors
// that stand in front of a file system to watch it or to change some of
// its operations, overriding only those.
class ForwardingFileIo : public FileIo {
 public:
  explicit ForwardingFileIo(FileIo& inner) : inner_(inner) {}

  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    return inner_.Open(path, mode, handle);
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
  Result DataSync(FileHandle handle) override { return inner_.DataSync(handle); }
  Result SyncAll(const SyncSet& set) override { return inner_.SyncAll(set); }
  Result Remove(const std::string& path) override { return inner_.Remove(path); }
  Result Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  bool Exists(const std::string& path) override { return inner_.Exists(path); }
  Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.ListDirectory(dir, names);
  }
  Result CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return inner_.CreateWithPermissions(path, permissions, handle);
  }
  Result CreateNew(const std::string& path, FileHandle& handle) override { return inner_.CreateNew(path, handle); }
  Result CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return inner_.CreateNewWithPermissions(path, permissions, handle);
  }
  Result SyncDirectory(const std::string& dir) override { return inner_.SyncDirectory(dir); }
  Result GetPermissions(const std::string& path, unsigned& permissions) override {
    return inner_.GetPermissions(path, permissions);
  }
  Result TakeAttributesOf(const std::string& model, FileHandle handle) override {
    return inner_.TakeAttributesOf(model, handle);
  }
  Result ChangePermissions(FileHandle handle, unsigned permissions) override {
    return inner_.ChangePermissions(handle, permissions);
  }
  Result DirectoryIdentity(const std::string& dir, std::uint64_t& inode, std::uint64_t& device) override {
    return inner_.DirectoryIdentity(dir, inode, device);
  }
  EntryType TypeOf(const std::string& path) override { return inner_.TypeOf(path); }
  Result OpenArgument(const std::string& path, FileHandle& handle) override {
    return inner_.OpenArgument(path, handle);
  }

 protected:
  FileIo& inner_;
};

// Maps an errno value to the result codes above.
Result ResultFromErrno(int err, bool writing);

// How the real file system finds the directories of the paths it is given.
enum class Directories {
  // Each operation opens (and each listing reads) the directory anew: for
  // the tools, the editor and whoever changes the disk by other means
  // between two operations.
  kLookEachTime,
  // For one run of a batch program, which holds the locks of the
  // directories it works in: each directory is opened at its first use and
  // kept open (every file opened relative to that one descriptor), and
  // listed once; the listing, with the type of each entry, answers the
  // name lookups, Exists and TypeOf, and is kept up to date with the run's
  // own creations, removals and renames. What others change in a directory
  // during the run is not seen; the next run lists it again. The working
  // directory must not change while this file system is in use.
  kHeldForTheRun,
};

// The real file system.
std::unique_ptr<FileIo> MakePosixFileIo(Directories directories = Directories::kLookEachTime);

// --- helpers for the small text files, all through a FileIo ---------------

// Reads a whole file: kOk, or the failing operation's result.
Result ReadWholeFile(FileIo& io, const std::string& path, std::string& content);

// Splits a text into lines at CR LF, LF or a lone CR; a last line without a
// line end counts; no empty line is added after a final line end.
std::vector<std::string> SplitLines(const std::string& content);

// Writes content to a temporary file beside path and renames it into place,
// so a crash leaves the old file or the new one, never half of one. A file
// that is replaced keeps its permission bits; a new one gets newFilePermissions
// when given (files holding secrets), else the usual ones. The temporary
// file has a name of its own (TemporaryName), made with O_EXCL | O_NOFOLLOW,
// and the directory is synced after the rename.
Result WriteFileAtomic(FileIo& io, const std::string& path, const std::string& content,
                       std::optional<unsigned> newFilePermissions = std::nullopt);
// The same with content written by WriteKept.
Result WriteFileAtomicKept(FileIo& io, const std::string& path, std::string_view content,
                           std::optional<unsigned> newFilePermissions = std::nullopt);

// Appends content to path, creating the file when it does not exist. A
// failed write is taken back, so the file holds all of content or none.
Result AppendToFile(FileIo& io, const std::string& path, const std::string& content);

// The name with a..z made A..Z (file names compare so, whatever the locale).
std::string UpperAscii(std::string name);

// The name of an existing directory entry of dir that equals name without
// regard to ASCII case, preferring an exact match; empty when there is none.
std::string FindNameAnyCase(FileIo& io, const std::string& dir, const std::string& name);

// FileExists of the status texts: the name cut to 79 characters and its
// blanks removed; an empty name is false; otherwise whether a regular file of
// that name (or at that path) exists.
bool FileExists(FileIo& io, const std::string& name);

}  // namespace io
