#include "io/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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

#include "io/temporary.h"

namespace io {

// The writing flag matters only for EIO and for values not listed here: EIO gives kReadError when
// reading and kWriteError when writing. EINVAL becomes kInvalidAccessCode, which suits an open;
// Seek, Read, Write and Truncate therefore catch EINVAL themselves before they come here.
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

// A sync of SyncAll's on a thread of its own, started with a small stack.
// The thread allocates nothing: a thread's first malloc or free would set
// up a heap arena of its own (a 128 MiB mapping cut to size), which costs
// more than the sync's own system call.
struct SyncJob {
  const std::function<Result()>* job = nullptr;
  Result* result = nullptr;
};
constexpr std::size_t kSyncStack = 128 * 1024;

void* RunSyncJob(void* p) {
  const SyncJob& j = *static_cast<const SyncJob*>(p);
  *j.result = (*j.job)();
  return nullptr;
}

// A path as the directory it is in ("" for the working directory, "/" for
// the root) and its last part.
struct PathParts {
  std::string dir;
  std::string base;
};

PathParts SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// One spelling for the ways of naming a directory the programs use: "tw",
// "tw/" and "./tw" are one; "", "." and "./" the working directory.
std::string DirectoryKey(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  while (dir.size() > 1 && dir.compare(0, 2, "./") == 0) {
    dir.erase(0, 2);
    while (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
  }
  if (dir == ".") dir.clear();
  return dir;
}

// A last part that names no entry of its own directory: the path is then
// used as it is.
bool PlainEntry(const std::string& base) { return !base.empty() && base != "." && base != ".."; }

// The types of a directory's entries as a listing gives them (d_type).
constexpr unsigned char kUnknownType = DT_UNKNOWN;  // the file system does not say
constexpr unsigned char kFileType = DT_REG;
constexpr unsigned char kLinkType = DT_LNK;
constexpr unsigned char kOtherType = DT_FIFO;  // anything else: a pipe, a directory, a device

int OpenNoIntr(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The handles given out are small numbers of our own that are never reused,
// so an operation on a closed handle (103) can be told from one on a handle
// that never existed (6).
class PosixFileIo : public FileIo {
 public:
  explicit PosixFileIo(Directories directories) : held_(directories == Directories::kHeldForTheRun) {}

  ~PosixFileIo() override {
    for (auto& [handle, file] : open_) ::close(file.fd);
    for (const auto& d : directories_) ::close(d->fd);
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
    const int fd = OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK);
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
    // The entry goes before the close, so the handle counts as closed even when close reports an
    // error. The descriptor was copied out first because erasing invalidates the iterator.
    open_.erase(it);
    // Linux closes the descriptor even when close reports EINTR: no retry.
    if (::close(fd) != 0 && errno != EINTR) return ResultFromErrno(errno, true);
    return Result::kOk;
  }

  Result Seek(FileHandle handle, std::uint64_t offset) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    // off_t is signed, so a larger offset would turn negative in the cast below.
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
    // One read call may deliver less than asked without being at the end, so this goes on until
    // len bytes are in or a read returns 0. With 10 bytes left and len 16, the first call brings
    // 10, the second 0, and the result is kOk with got = 10. On a failure got still counts the
    // bytes that arrived before it.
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
    // A short write is continued from where it stopped. When a later round fails, the bytes of the
    // earlier rounds stay in the file and the position has moved past them.
    while (done < len) {
      ssize_t n = ::write(f->fd, p + done, len - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? Result::kWriteError : ResultFromErrno(errno, true);
      }
      // No progress and no error: without this the loop could turn forever.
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

  // Sets the length either way: a larger size extends the file with zero bytes. The read and write
  // position stays where it was.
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
  // together instead of once each. The descriptors are looked up (and the
  // held directories opened) here, so the threads touch nothing but their
  // own descriptor and result.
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
    for (const std::string& dir : set.directories) {
      const Directory* d = held_ ? Held(dir) : nullptr;
      if (held_ && !d) {
        jobs.push_back([rc = ResultFromErrno(errno, true)] { return rc; });
      } else if (d && d->readable) {
        jobs.push_back([fd = d->fd] { return SyncResult(::fsync(fd)); });
      } else {
        jobs.push_back([dir] { return SyncDirectoryByName(dir); });
      }
    }
    std::vector<Result> results(jobs.size(), Result::kOk);
    std::vector<SyncJob> work(jobs.size());
    std::vector<pthread_t> threads;
    threads.reserve(jobs.size());
    pthread_attr_t attr;
    const bool small = pthread_attr_init(&attr) == 0;
    if (small) pthread_attr_setstacksize(&attr, kSyncStack);
    // The threads start with the stop requests blocked, so the program's
    // handlers run on this thread only (one at a time, as they are written).
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    const bool masked = jobs.size() > 1 && pthread_sigmask(SIG_BLOCK, &stops, &before) == 0;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      work[k] = {&jobs[k], &results[k]};
      pthread_t t;
      if (k + 1 < jobs.size() && pthread_create(&t, small ? &attr : nullptr, RunSyncJob, &work[k]) == 0) {
        threads.push_back(t);
        continue;
      }
      // The last sync, or no thread to be had: this one does it itself,
      // with the requests it blocked for the threads let through again.
      if (masked && k + 1 == jobs.size()) pthread_sigmask(SIG_SETMASK, &before, nullptr);
      results[k] = jobs[k]();
    }
    for (const pthread_t t : threads) pthread_join(t, nullptr);
    if (small) pthread_attr_destroy(&attr);
    for (const Result rc : results)
      if (Failed(rc)) return rc;
    return Result::kOk;
  }

  // Removing or renaming a link takes the link itself, never what it names.
  Result Remove(const std::string& path) override {
    const PathParts p = SplitPath(path);
    if (!held_ || !PlainEntry(p.base)) {
      if (::unlink(path.c_str()) != 0) return ResultFromErrno(errno, true);
      return Result::kOk;
    }
    Directory* d = Held(p.dir);
    if (!d) return ResultFromErrno(errno, true);
    if (::unlinkat(d->fd, p.base.c_str(), 0) != 0) return ResultFromErrno(errno, true);
    d->entries.erase(p.base);
    return Result::kOk;
  }

  Result Rename(const std::string& from, const std::string& to) override {
    const PathParts f = SplitPath(from);
    const PathParts t = SplitPath(to);
    if (!held_ || !PlainEntry(f.base) || !PlainEntry(t.base)) {
      if (::rename(from.c_str(), to.c_str()) != 0) return ResultFromErrno(errno, true);
      return Result::kOk;
    }
    Directory* source = Held(f.dir);
    if (!source) return ResultFromErrno(errno, true);
    Directory* target = Held(t.dir);
    if (!target) return ResultFromErrno(errno, true);
    if (::renameat(source->fd, f.base.c_str(), target->fd, t.base.c_str()) != 0) return ResultFromErrno(errno, true);
    if (source == target && f.base == t.base) return Result::kOk;  // one name of one file: nothing moved
    const auto it = source->entries.find(f.base);
    const unsigned char type = it == source->entries.end() ? kUnknownType : it->second;
    if (it != source->entries.end()) source->entries.erase(it);
    if (target->listed) target->entries[t.base] = type;
    return Result::kOk;
  }

  // A link at the name is no file of ours, whatever it names.
  bool Exists(const std::string& path) override { return TypeOf(path) == EntryType::kFile; }

  EntryType TypeOf(const std::string& path) override {
    if (path.empty()) return EntryType::kNone;
    const PathParts p = SplitPath(path);
    if (held_ && PlainEntry(p.base)) {
      Directory* d = Held(p.dir);
      if (!d) return EntryType::kNone;
      if (!Failed(List(*d))) {
        const auto it = d->entries.find(p.base);
        if (it == d->entries.end()) return EntryType::kNone;
        if (it->second == kUnknownType) {
          struct stat st {};
          if (::fstatat(d->fd, p.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::kNone;
          it->second = S_ISREG(st.st_mode) ? kFileType : S_ISLNK(st.st_mode) ? kLinkType : kOtherType;
        }
        return it->second == kFileType   ? EntryType::kFile
               : it->second == kLinkType ? EntryType::kLink
                                         : EntryType::kOther;
      }
    }
    struct stat st {};
    if (LinkStatus(path, st) != 0) return EntryType::kNone;
    if (S_ISLNK(st.st_mode)) return EntryType::kLink;
    return S_ISREG(st.st_mode) ? EntryType::kFile : EntryType::kOther;
  }

  Result DirectoryIdentity(const std::string& dir, std::uint64_t& inode, std::uint64_t& device) override {
    inode = device = 0;
    if (held_) {
      const Directory* d = Held(dir);
      if (!d) return ResultFromErrno(errno, false);
      inode = d->inode;
      device = d->device;
      return Result::kOk;
    }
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

  Result SyncDirectory(const std::string& dir) override {
    if (!held_) return SyncDirectoryByName(dir);
    const Directory* d = Held(dir);
    if (!d) return ResultFromErrno(errno, true);
    return d->readable ? SyncResult(::fsync(d->fd)) : SyncDirectoryByName(dir);
  }

  Result TakeAttributesOf(const std::string& model, FileHandle handle) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    struct stat st {};
    if (LinkStatus(model, st) != 0) return ResultFromErrno(errno, false);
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
    if (LinkStatus(path, st) != 0) return ResultFromErrno(errno, false);
    if (!S_ISREG(st.st_mode)) return Result::kAccessDenied;
    permissions = static_cast<unsigned>(st.st_mode & 0777);
    return Result::kOk;
  }

  Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    if (held_) {
      Directory* d = Held(dir);
      if (!d) return ResultFromErrno(errno, false);
      if (const Result rc = List(*d); Failed(rc)) return rc;
      names.reserve(d->entries.size());
      for (const auto& [name, type] : d->entries) names.push_back(name);
      return Result::kOk;
    }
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

  // A directory held for the run: its descriptor, and once listed, its
  // entries with their types as the listing gave them (DT_REG, DT_LNK...;
  // DT_UNKNOWN where the file system does not say, asked when needed),
  // kept as the run's own creations, removals and renames change them.
  struct Directory {
    int fd = -1;
    bool readable = false;  // opened for reading: listed and synced through fd
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool listed = false;
    std::map<std::string, unsigned char> entries;
  };

  // The held directory of dir, opened at its first use (a link at its name
  // is followed, as boards are laid out, once); nullptr with errno set when
  // it cannot be opened. Two names of one directory share one.
  Directory* Held(const std::string& dir) {
    const std::string key = DirectoryKey(dir);
    if (const auto it = named_.find(key); it != named_.end()) return it->second;
    const char* name = key.empty() ? "." : key.c_str();
    bool readable = true;
    int fd = OpenNoIntr(name, O_RDONLY | O_DIRECTORY);
    if (fd < 0 && errno == EACCES) {
      // Searchable but not readable: names can be opened, not listed.
      readable = false;
      fd = OpenNoIntr(name, O_PATH | O_DIRECTORY);
    }
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return nullptr;
    }
    const auto inode = static_cast<std::uint64_t>(st.st_ino);
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    for (const auto& d : directories_)
      if (d->inode == inode && d->device == device) {
        ::close(fd);
        return named_[key] = d.get();
      }
    directories_.push_back(std::make_unique<Directory>(Directory{fd, readable, inode, device, false, {}}));
    return named_[key] = directories_.back().get();
  }

  // Lists a held directory once; a listing that failed is tried again.
  static Result List(Directory& d) {
    if (d.listed) return Result::kOk;
    if (!d.readable) return Result::kAccessDenied;
    std::vector<char> buffer(32768);
    std::map<std::string, unsigned char> entries;
    for (;;) {
      const ssize_t n = ::getdents64(d.fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::lseek(d.fd, 0, SEEK_SET);
        return ResultFromErrno(err, false);
      }
      if (n == 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(buffer.data() + at);
        const std::string name = e->d_name;
        if (name != "." && name != "..") entries[name] = e->d_type;
        at += e->d_reclen;
      }
    }
    d.entries = std::move(entries);
    d.listed = true;
    return Result::kOk;
  }

  // lstat of path, relative to its held directory when there is one.
  int LinkStatus(const std::string& path, struct stat& st) {
    const PathParts p = SplitPath(path);
    if (!held_ || !PlainEntry(p.base)) return ::lstat(path.c_str(), &st);
    const Directory* d = Held(p.dir);
    if (!d) return -1;
    if (Absent(*d, p.base)) {
      errno = ENOENT;
      return -1;
    }
    return ::fstatat(d->fd, p.base.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  }

  // Whether the listing of a held directory, when it has been made, says
  // there is no entry of that name: nothing to open or to look at then.
  static bool Absent(const Directory& d, const std::string& base) {
    return d.listed && PlainEntry(base) && d.entries.find(base) == d.entries.end();
  }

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
      Ignore(Remove(path));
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
  // redirect it. The descriptor is the held one, or one opened for this
  // open alone. A file made here is noted in its directory's listing. -1
  // with errno set on failure.
  int OpenAt(const std::string& path, int flags, mode_t mode) {
    const PathParts p = SplitPath(path);
    if (p.base.empty()) {
      errno = EISDIR;
      return -1;
    }
    Directory* held = nullptr;
    int dfd;
    if (held_) {
      held = Held(p.dir);
      if (!held) return -1;
      if (!(flags & O_CREAT) && Absent(*held, p.base)) {
        errno = ENOENT;
        return -1;
      }
      dfd = held->fd;
    } else {
      dfd = OpenNoIntr(p.dir.empty() ? "." : p.dir.c_str(), O_PATH | O_DIRECTORY);
      if (dfd < 0) return -1;
    }
    int fd;
    do {
      fd = ::openat(dfd, p.base.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    const int err = errno;
    if (!held) ::close(dfd);
    if (fd >= 0 && held && held->listed && (flags & O_CREAT) && PlainEntry(p.base)) {
      // Made here, or there already: the open below looks at what it is.
      auto [it, made] = held->entries.emplace(p.base, kFileType);
      if (!made && it->second != kFileType) it->second = kUnknownType;
    }
    errno = err;
    return fd;
  }

  // OpenAt, and the file must be a regular one: a link (ELOOP), a directory,
  // a pipe, a socket or a device is refused with 5 before anything is read
  // or written.
  Result OpenRegular(const std::string& path, int flags, mode_t mode, OpenMode how, int& fd) {
    fd = OpenAt(path, flags, mode);
    if (fd < 0) return errno == ELOOP ? Result::kAccessDenied : OpenResult(errno, how);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      fd = -1;
      return Result::kAccessDenied;
    }
    // Reads and writes wait for the disk as usual: the flags as opened,
    // without O_NONBLOCK (F_SETFL takes only the status flags of them).
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return Result::kOk;
  }

  // The result of fsync or fdatasync. Pipes and some special files cannot
  // be synced (EINVAL), nor a read-only file system (EROFS): nothing is lost
  // there.
  static Result SyncResult(int rc) {
    // Looks at errno, so it must be called directly on the result of the sync. errno belongs to
    // each thread, so the jobs of SyncAll do not disturb one another.
    if (rc == 0 || errno == EINVAL || errno == EROFS) return Result::kOk;
    return ResultFromErrno(errno, true);
  }

  static Result SyncDirectoryByName(const std::string& dir) {
    const int fd = OpenNoIntr(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return ResultFromErrno(errno, true);
    // A file system that cannot sync a directory (EINVAL) has nothing more
    // to make durable.
    const Result rc = SyncResult(::fsync(fd));
    ::close(fd);
    return rc;
  }

  // An errno without a mapping of its own counts as a read error for kReadOnly and as a write
  // error for the modes that may write.
  static Result OpenResult(int err, OpenMode mode) {
    if (err == EINVAL) return Result::kInvalidAccessCode;
    return ResultFromErrno(err, mode != OpenMode::kReadOnly);
  }

  // The pointer stays valid while other handles are opened or closed, as map entries do not move;
  // it dies when its own handle is closed.
  File* Find(FileHandle handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
  }

  // Works because numbers are given out in sequence from kFirstHandle. After two opens the handles
  // are 5 and 6 and next_ is 7: using 5 once it is closed gives kFileNotOpen, while 4, 7 or
  // kNoFile gives kInvalidHandle.
  Result Unknown(FileHandle handle) const {
    return handle >= kFirstHandle && handle < next_ ? Result::kFileNotOpen : Result::kInvalidHandle;
  }

  static constexpr FileHandle kFirstHandle = 5;
  std::map<FileHandle, File> open_;
  FileHandle next_ = kFirstHandle;
  const bool held_;
  std::map<std::string, Directory*> named_;
  std::vector<std::unique_ptr<Directory>> directories_;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, Result r) { return out << Code(r); }

std::unique_ptr<FileIo> MakePosixFileIo(Directories directories) {
  return std::make_unique<PosixFileIo>(directories);
}

// Runs one sync after another and returns at the first failure, so the syncs behind it are not
// attempted.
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
  // Only a clear "not found" goes on to kCreate, which would empty an existing file. Another
  // failure, such as kAccessDenied, may well mean that the name is taken.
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
    // A short read marks the end. A file of exactly 16384 bytes takes three reads, the last
    // bringing 0 bytes.
    if (got < sizeof buffer) break;
  }
  const Result closeRc = io.Close(h);
  // A read error outranks the result of the close, and the partial content is thrown away. If only
  // the close fails, the content stays filled beside the failing result.
  if (Failed(rc)) {
    content.clear();
    return rc;
  }
  return closeRc;
}

std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::string line;
  // Tells a last line without a line end from the nothing that follows a final one: "a\nb" gives
  // two lines, "a\n" gives one, and "\n\n" gives two empty ones.
  bool pending = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      // Skips the LF of a CR LF pair, which would otherwise count as an empty line of its own.
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(line);
  return lines;
}

namespace {

// write writes the content to the open temporary file.
template <class WriteContent>
Result WriteFileAtomicBy(FileIo& io, const std::string& path, std::optional<unsigned> newFilePermissions,
                         const WriteContent& write) {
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
  rc = write(h);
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

}  // namespace

Result WriteFileAtomic(FileIo& io, const std::string& path, const std::string& content,
                       std::optional<unsigned> newFilePermissions) {
  return WriteFileAtomicBy(io, path, newFilePermissions,
                           [&](FileHandle h) { return io.Write(h, content.data(), content.size()); });
}

Result WriteFileAtomicKept(FileIo& io, const std::string& path, std::string_view content,
                           std::optional<unsigned> newFilePermissions) {
  return WriteFileAtomicBy(io, path, newFilePermissions, [&](FileHandle h) { return io.WriteKept(h, content); });
}

Result AppendToFile(FileIo& io, const std::string& path, const std::string& content) {
  FileHandle h = kNoFile;
  Result rc = io.Open(path, OpenMode::kAppend, h);
  // kCreate truncates, so it is tried only when the file was not found; other failures are
  // returned as they are.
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
  // A directory that cannot be listed gives the same empty answer as a name that is not there.
  if (Failed(io.ListDirectory(dir, names))) return {};
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  if (std::find(names.begin(), names.end(), name) != names.end()) return name;
  const std::string wanted = lower(name);
  // The list is sorted, so of several entries differing only in case the first in byte order is
  // taken: asked for "Readme" with "README" and "readme" present, the answer is "README".
  for (const auto& n : names)
    if (lower(n) == wanted) return n;
  return {};
}

bool FileExists(FileIo& io, const std::string& name) {
  // The cut comes before the blanks are removed, so blanks count towards the 79 characters: a name
  // of 78 characters, a blank and two more letters loses both letters.
  std::string n = name.substr(0, 79);
  n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
  return !n.empty() && io.Exists(n);
}

}  // namespace io
