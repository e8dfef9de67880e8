#include "io/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <system_error>
#include <thread>

#include "io/temporary.h"

namespace io {

Result ResultFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return Result::kOk;
    case ENOENT: return Result::kFileNotFound;
    case ENOTDIR:
    case ELOOP: return Result::kPathNotFound;  // the path cannot be followed to a file
    case EMFILE:
    case ENFILE: return Result::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return Result::kAccessDenied;
    case EBADF: return Result::kInvalidHandle;
    case EINVAL: return Result::kInvalidAccessCode;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Result::kWriteError;
    case EIO: return writing ? Result::kWriteError : Result::kReadError;
    case EROFS: return Result::kWriteProtected;
    case ENODEV:
    case ENXIO: return Result::kDriveNotReady;
    case ESPIPE:
    case EOVERFLOW: return Result::kSeekError;
    default: return writing ? Result::kWriteError : Result::kReadError;
  }
}

namespace {

// The handles given out are small numbers of our own that are never reused,
// so an operation on a closed handle (103) can be told from one on a handle
// that never existed (6).
class PosixFileIo : public FileIo {
 public:
  ~PosixFileIo() override {
    for (auto& [handle, file] : open_) ::close(file.fd);
  }

  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    handle = kNoFile;
    int flags = O_NONBLOCK;
    switch (mode) {
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      // Never waits: a pipe without a writer or a terminal would block the run.
      case OpenMode::kReadOnly: flags |= O_RDONLY; break;
      // Emptied only once it is known to be a regular file.
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kAppend: flags |= O_RDWR; break;
    }
    if (path.empty()) return Result::kFileNotFound;
    int fd = -1;
    if (const Result rc = OpenRegular(path, flags, 0666, mode, fd); Failed(rc)) return rc;
    if (mode == OpenMode::kCreate && ::ftruncate(fd, 0) != 0) {
      const int err = errno;
      ::close(fd);
      return ResultFromErrno(err, true);
    }
    if (mode == OpenMode::kAppend && ::lseek(fd, 0, SEEK_END) < 0) {
      int err = errno;
      ::close(fd);
      return ResultFromErrno(err, true);
    }
    handle = next_++;
    open_[handle] = File{fd, mode != OpenMode::kReadOnly};
    return Result::kOk;
  }

  Result OpenArgument(const std::string& path, FileHandle& handle) override {
    handle = kNoFile;
    if (path.empty()) return Result::kFileNotFound;
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return OpenResult(errno, OpenMode::kReadOnly);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      ::close(fd);
      return Result::kAccessDenied;  // a directory or a pipe is not a file we can use
    }
    handle = next_++;
    open_[handle] = File{fd, false};
    return Result::kOk;
  }

  Result Close(FileHandle handle) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return Unknown(handle);
    int fd = it->second.fd;
    open_.erase(it);
    // Linux closes the descriptor even when close reports EINTR: no retry.
    if (::close(fd) != 0 && errno != EINTR) return ResultFromErrno(errno, true);
    return Result::kOk;
  }

  Result Seek(FileHandle handle, std::uint64_t offset) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return Result::kSeekError;
    if (::lseek(f->fd, static_cast<off_t>(offset), SEEK_SET) < 0)
      return errno == EINVAL ? Result::kSeekError : ResultFromErrno(errno, false);
    return Result::kOk;
  }

  Result Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override {
    got = 0;
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    auto* p = static_cast<unsigned char*>(buffer);
    while (got < len) {
      ssize_t n = ::read(f->fd, p + got, len - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? Result::kReadError : ResultFromErrno(errno, false);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return Result::kOk;
  }

  Result Write(FileHandle handle, const void* buffer, std::size_t len) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (!f->writable) return Result::kAccessDenied;
    auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < len) {
      ssize_t n = ::write(f->fd, p + done, len - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? Result::kWriteError : ResultFromErrno(errno, true);
      }
      if (n == 0) return Result::kWriteError;
      done += static_cast<std::size_t>(n);
    }
    return Result::kOk;
  }

  Result Size(FileHandle handle, std::uint64_t& size) override {
    size = 0;
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return ResultFromErrno(errno, false);
    size = static_cast<std::uint64_t>(st.st_size);
    return Result::kOk;
  }

  Result Truncate(FileHandle handle, std::uint64_t size) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (!f->writable) return Result::kAccessDenied;
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return Result::kWriteError;
    int rc;
    do {
      rc = ::ftruncate(f->fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return errno == EINVAL ? Result::kWriteError : ResultFromErrno(errno, true);
    return Result::kOk;
  }

  Result Sync(FileHandle handle) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    return SyncResult(::fsync(f->fd));
  }

  Result DataSync(FileHandle handle) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    return SyncResult(::fdatasync(f->fd));
  }

  // Each sync on a thread of its own (the last on this one), all waited
  // for. On a busy disk each sync waits a few milliseconds for the device;
  // issued together, the waits overlap, and the file system commits its
  // journal and flushes the device cache once for the syncs that arrive
  // together instead of once each. The descriptors are looked up here, so
  // the threads touch nothing but their own descriptor and result.
  Result SyncAll(const SyncSet& set) override {
    std::vector<std::function<Result()>> jobs;
    for (const FileHandle h : set.files) {
      File* f = Find(h);
      if (!f) return Unknown(h);
      jobs.push_back([fd = f->fd] { return SyncResult(::fsync(fd)); });
    }
    for (const FileHandle h : set.data) {
      File* f = Find(h);
      if (!f) return Unknown(h);
      jobs.push_back([fd = f->fd] { return SyncResult(::fdatasync(fd)); });
    }
    for (const std::string& dir : set.directories) jobs.push_back([dir] { return SyncDirectoryAt(dir); });
    std::vector<Result> results(jobs.size(), Result::kOk);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      if (k + 1 < jobs.size()) {
        try {
          threads.emplace_back([&jobs, &results, k] { results[k] = jobs[k](); });
          continue;
        } catch (const std::system_error&) {
          // No thread to be had: this one does the sync itself.
        }
      }
      results[k] = jobs[k]();
    }
    for (std::thread& t : threads) t.join();
    for (const Result rc : results)
      if (Failed(rc)) return rc;
    return Result::kOk;
  }

  // Removing or renaming a link takes the link itself, never what it names.
  Result Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ResultFromErrno(errno, true);
    return Result::kOk;
  }

  Result Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ResultFromErrno(errno, true);
    return Result::kOk;
  }

  // A link at the name is no file of ours, whatever it names.
  bool Exists(const std::string& path) override {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  EntryType TypeOf(const std::string& path) override {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return EntryType::kNone;
    if (S_ISLNK(st.st_mode)) return EntryType::kLink;
    return S_ISREG(st.st_mode) ? EntryType::kFile : EntryType::kOther;
  }

  Result DirectoryIdentity(const std::string& dir, std::uint64_t& inode, std::uint64_t& device) override {
    inode = device = 0;
    struct stat st {};
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return ResultFromErrno(errno, false);
    if (!S_ISDIR(st.st_mode)) return Result::kPathNotFound;
    inode = static_cast<std::uint64_t>(st.st_ino);
    device = static_cast<std::uint64_t>(st.st_dev);
    return Result::kOk;
  }

  Result CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    handle = kNoFile;
    if (path.empty()) return Result::kFileNotFound;
    const mode_t bits = static_cast<mode_t>(permissions & 0777);
    int fd = -1;
    if (const Result rc = OpenRegular(path, O_RDWR | O_CREAT | O_NONBLOCK, bits, OpenMode::kCreate, fd); Failed(rc))
      return rc;
    // Exactly these bits: the umask may have taken some, and a file that
    // already existed kept its own. Set before anything is written to it.
    if (::ftruncate(fd, 0) != 0 || ::fchmod(fd, bits) != 0) {
      const int err = errno;
      ::close(fd);
      return ResultFromErrno(err, true);
    }
    handle = next_++;
    open_[handle] = File{fd, true};
    return Result::kOk;
  }

  Result CreateNew(const std::string& path, FileHandle& handle) override {
    return CreateExclusive(path, std::nullopt, handle);
  }

  Result CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    return CreateExclusive(path, permissions & 0777, handle);
  }

  Result SyncDirectory(const std::string& dir) override { return SyncDirectoryAt(dir); }

  Result TakeAttributesOf(const std::string& model, FileHandle handle) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    struct stat st {};
    if (::lstat(model.c_str(), &st) != 0) return ResultFromErrno(errno, false);
    if (!S_ISREG(st.st_mode)) return Result::kAccessDenied;
    if (::fchmod(f->fd, st.st_mode & 07777) != 0) return ResultFromErrno(errno, true);
    struct stat now {};
    if (::fstat(f->fd, &now) != 0) return ResultFromErrno(errno, false);
    if (now.st_uid == st.st_uid && now.st_gid == st.st_gid) return Result::kOk;
    if (::fchown(f->fd, st.st_uid, st.st_gid) != 0) return Result::kAccessDenied;
    // Changing the owner may clear set-id bits; give them back.
    if (::fchmod(f->fd, st.st_mode & 07777) != 0) return ResultFromErrno(errno, true);
    return Result::kOk;
  }

  Result ChangePermissions(FileHandle handle, unsigned permissions) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (::fchmod(f->fd, static_cast<mode_t>(permissions & 07777)) != 0) return ResultFromErrno(errno, true);
    return Result::kOk;
  }

  Result GetPermissions(const std::string& path, unsigned& permissions) override {
    permissions = 0;
    struct stat st {};
    if (path.empty()) return Result::kFileNotFound;
    if (::lstat(path.c_str(), &st) != 0) return ResultFromErrno(errno, false);
    if (!S_ISREG(st.st_mode)) return Result::kAccessDenied;
    permissions = static_cast<unsigned>(st.st_mode & 0777);
    return Result::kOk;
  }

  Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return ResultFromErrno(errno, false);
    errno = 0;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    int err = errno;
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return err ? ResultFromErrno(err, false) : Result::kOk;
  }

 private:
  struct File {
    int fd;
    bool writable;
  };

  // O_EXCL with O_CREAT refuses any existing name, a symbolic link (even a
  // dangling one) included; O_NOFOLLOW says so once more.
  Result CreateExclusive(const std::string& path, std::optional<unsigned> permissions, FileHandle& handle) {
    handle = kNoFile;
    if (path.empty()) return Result::kFileNotFound;
    const mode_t bits = permissions ? static_cast<mode_t>(*permissions) : 0666;
    const int fd = OpenAt(path, O_RDWR | O_CREAT | O_EXCL, bits);
    if (fd < 0) return errno == EEXIST ? Result::kFileExists : OpenResult(errno, OpenMode::kCreate);
    // Exactly the bits asked for, whatever the umask took.
    if (permissions && ::fchmod(fd, bits) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return ResultFromErrno(err, true);
    }
    handle = next_++;
    open_[handle] = File{fd, true};
    return Result::kOk;
  }

  // Opens the name of path relative to a descriptor of its directory, never
  // through a link at the name (O_NOFOLLOW): the directory itself may be a
  // link, as boards are laid out, but the file is the directory's own entry,
  // and a name swapped for a link between a check and this open cannot
  // redirect it. -1 with errno set on failure.
  static int OpenAt(const std::string& path, int flags, mode_t mode) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
      errno = EISDIR;
      return -1;
    }
    int dfd;
    do {
      dfd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (dfd < 0 && errno == EINTR);
    if (dfd < 0) return -1;
    int fd;
    do {
      fd = ::openat(dfd, base.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    const int err = errno;
    ::close(dfd);
    errno = err;
    return fd;
  }

  // OpenAt, and the file must be a regular one: a link (ELOOP), a directory,
  // a pipe, a socket or a device is refused with 5 before anything is read
  // or written.
  static Result OpenRegular(const std::string& path, int flags, mode_t mode, OpenMode how, int& fd) {
    fd = OpenAt(path, flags, mode);
    if (fd < 0) return errno == ELOOP ? Result::kAccessDenied : OpenResult(errno, how);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      fd = -1;
      return Result::kAccessDenied;
    }
    // Reads and writes wait for the disk as usual.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return Result::kOk;
  }

  // The result of fsync or fdatasync. Pipes and some special files cannot
  // be synced (EINVAL), nor a read-only file system (EROFS): nothing is lost
  // there.
  static Result SyncResult(int rc) {
    if (rc == 0 || errno == EINVAL || errno == EROFS) return Result::kOk;
    return ResultFromErrno(errno, true);
  }

  static Result SyncDirectoryAt(const std::string& dir) {
    int fd;
    do {
      fd = ::open(dir.empty() ? "." : dir.c_str(), O_CLOEXEC | O_RDONLY | O_DIRECTORY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ResultFromErrno(errno, true);
    // A file system that cannot sync a directory (EINVAL) has nothing more
    // to make durable.
    const Result rc = SyncResult(::fsync(fd));
    ::close(fd);
    return rc;
  }

  static Result OpenResult(int err, OpenMode mode) {
    if (err == EINVAL) return Result::kInvalidAccessCode;
    return ResultFromErrno(err, mode != OpenMode::kReadOnly);
  }

  File* Find(FileHandle handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
  }

  Result Unknown(FileHandle handle) const {
    return handle >= kFirstHandle && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  }

  static constexpr FileHandle kFirstHandle = 5;
  std::map<FileHandle, File> open_;
  FileHandle next_ = kFirstHandle;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, Result r) { return out << Code(r); }

std::unique_ptr<FileIo> MakePosixFileIo() { return std::make_unique<PosixFileIo>(); }

Result FileIo::SyncAll(const SyncSet& set) {
  for (const FileHandle h : set.files)
    if (const Result rc = Sync(h); Failed(rc)) return rc;
  for (const FileHandle h : set.data)
    if (const Result rc = DataSync(h); Failed(rc)) return rc;
  for (const std::string& dir : set.directories)
    if (const Result rc = SyncDirectory(dir); Failed(rc)) return rc;
  return Result::kOk;
}

Result FileIo::CreateNew(const std::string& path, FileHandle& handle) {
  handle = kNoFile;
  FileHandle probe = kNoFile;
  const Result rc = Open(path, OpenMode::kReadOnly, probe);
  if (rc == Result::kOk) {
    Ignore(Close(probe));
    return Result::kFileExists;
  }
  if (rc != Result::kFileNotFound) return rc;
  return Open(path, OpenMode::kCreate, handle);
}

Result ReadWholeFile(FileIo& io, const std::string& path, std::string& content) {
  content.clear();
  FileHandle h = kNoFile;
  if (const Result rc = io.Open(path, OpenMode::kReadOnly, h); Failed(rc)) return rc;
  char buffer[8192];
  Result rc = Result::kOk;
  for (;;) {
    std::size_t got = 0;
    rc = io.Read(h, buffer, sizeof buffer, got);
    if (Failed(rc)) break;
    content.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  const Result closeRc = io.Close(h);
  if (Failed(rc)) {
    content.clear();
    return rc;
  }
  return closeRc;
}

std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(line);
  return lines;
}

Result WriteFileAtomic(FileIo& io, const std::string& path, const std::string& content,
                       std::optional<unsigned> newFilePermissions) {
  FileHandle h = kNoFile;
  unsigned kept = 0;
  std::optional<unsigned> permissions = newFilePermissions;
  if (io.GetPermissions(path, kept) == Result::kOk) permissions = kept;
  // A name of our own each time: a name that exists (a planted link, a
  // program at the same work) is never opened, only passed over.
  std::string temp;
  Result rc = Result::kFileExists;
  for (int attempt = 0; attempt < 16 && rc == Result::kFileExists; ++attempt) {
    temp = TemporaryName(path);
    rc = permissions ? io.CreateNewWithPermissions(temp, *permissions, h) : io.CreateNew(temp, h);
  }
  if (Failed(rc)) return rc;
  rc = io.Write(h, content.data(), content.size());
  if (!Failed(rc)) rc = io.Sync(h);
  const Result closeRc = io.Close(h);
  if (!Failed(rc)) rc = closeRc;
  if (!Failed(rc)) rc = io.Rename(temp, path);
  if (Failed(rc)) {
    Ignore(io.Remove(temp));
    return rc;
  }
  return io.SyncDirectory(DirectoryOf(path));
}

Result AppendToFile(FileIo& io, const std::string& path, const std::string& content) {
  FileHandle h = kNoFile;
  Result rc = io.Open(path, OpenMode::kAppend, h);
  if (rc == Result::kFileNotFound) rc = io.Open(path, OpenMode::kCreate, h);
  if (Failed(rc)) return rc;
  std::uint64_t before = 0;
  rc = io.Size(h, before);
  if (!Failed(rc)) rc = io.Seek(h, before);
  if (!Failed(rc)) rc = io.Write(h, content.data(), content.size());
  // A write cut short would leave part of a line; take it back.
  if (Failed(rc)) Ignore(io.Truncate(h, before));
  const Result closeRc = io.Close(h);
  return Failed(rc) ? rc : closeRc;
}

std::string UpperAscii(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string FindNameAnyCase(FileIo& io, const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  if (Failed(io.ListDirectory(dir, names))) return {};
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  if (std::find(names.begin(), names.end(), name) != names.end()) return name;
  const std::string wanted = lower(name);
  for (const auto& n : names)
    if (lower(n) == wanted) return n;
  return {};
}

bool FileExists(FileIo& io, const std::string& name) {
  std::string n = name.substr(0, 79);
  n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
  return !n.empty() && io.Exists(n);
}

}  // namespace io
