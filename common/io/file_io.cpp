#include "io/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>

namespace io {

int ResultFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case EINVAL: return 12;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    case EIO: return writing ? 101 : 100;
    case EROFS: return 150;
    case ENODEV:
    case ENXIO: return 152;
    case ESPIPE:
    case EOVERFLOW: return 156;
    default: return writing ? 101 : 100;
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

  int Open(const std::string& path, OpenMode mode, FileHandle& handle) override {
    handle = kNoFile;
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      // Never waits: a pipe without a writer or a terminal would block the run.
      case OpenMode::kReadOnly: flags |= O_RDONLY | O_NONBLOCK; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::kAppend: flags |= O_RDWR; break;
    }
    if (path.empty()) return 2;
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return OpenResult(errno, mode);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      ::close(fd);
      return 5;  // a directory or a pipe is not a file we can use
    }
    if (mode == OpenMode::kAppend && ::lseek(fd, 0, SEEK_END) < 0) {
      int err = errno;
      ::close(fd);
      return ResultFromErrno(err, true);
    }
    handle = next_++;
    open_[handle] = File{fd, mode != OpenMode::kReadOnly};
    return 0;
  }

  int Close(FileHandle handle) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return Unknown(handle);
    int fd = it->second.fd;
    open_.erase(it);
    // Linux closes the descriptor even when close reports EINTR: no retry.
    if (::close(fd) != 0 && errno != EINTR) return ResultFromErrno(errno, true);
    return 0;
  }

  int Seek(FileHandle handle, std::uint64_t offset) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 156;
    if (::lseek(f->fd, static_cast<off_t>(offset), SEEK_SET) < 0)
      return errno == EINVAL ? 156 : ResultFromErrno(errno, false);
    return 0;
  }

  int Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override {
    got = 0;
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    auto* p = static_cast<unsigned char*>(buffer);
    while (got < len) {
      ssize_t n = ::read(f->fd, p + got, len - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? 100 : ResultFromErrno(errno, false);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Write(FileHandle handle, const void* buffer, std::size_t len) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (!f->writable) return 5;
    auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < len) {
      ssize_t n = ::write(f->fd, p + done, len - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? 101 : ResultFromErrno(errno, true);
      }
      if (n == 0) return 101;
      done += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Size(FileHandle handle, std::uint64_t& size) override {
    size = 0;
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return ResultFromErrno(errno, false);
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
  }

  int Truncate(FileHandle handle, std::uint64_t size) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (!f->writable) return 5;
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 101;
    int rc;
    do {
      rc = ::ftruncate(f->fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return errno == EINVAL ? 101 : ResultFromErrno(errno, true);
    return 0;
  }

  int Sync(FileHandle handle) override {
    File* f = Find(handle);
    if (!f) return Unknown(handle);
    if (::fsync(f->fd) != 0) {
      // Pipes and some special files cannot be synced; nothing is lost there.
      if (errno == EINVAL || errno == EROFS) return 0;
      return ResultFromErrno(errno, true);
    }
    return 0;
  }

  int Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ResultFromErrno(errno, true);
    return 0;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ResultFromErrno(errno, true);
    return 0;
  }

  bool Exists(const std::string& path) override {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  int CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override {
    handle = kNoFile;
    if (path.empty()) return 2;
    const mode_t bits = static_cast<mode_t>(permissions & 0777);
    int fd;
    do {
      fd = ::open(path.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC, bits);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return OpenResult(errno, OpenMode::kCreate);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return 5;
    }
    // Exactly these bits: the umask may have taken some, and a file that
    // already existed kept its own. Set before anything is written to it.
    if (::fchmod(fd, bits) != 0) {
      const int err = errno;
      ::close(fd);
      return ResultFromErrno(err, true);
    }
    handle = next_++;
    open_[handle] = File{fd, true};
    return 0;
  }

  int CreateNew(const std::string& path, FileHandle& handle) override {
    handle = kNoFile;
    if (path.empty()) return 2;
    int fd;
    do {
      fd = ::open(path.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EEXIST ? 80 : OpenResult(errno, OpenMode::kCreate);
    handle = next_++;
    open_[handle] = File{fd, true};
    return 0;
  }

  int GetPermissions(const std::string& path, unsigned& permissions) override {
    permissions = 0;
    struct stat st {};
    if (path.empty()) return 2;
    if (::stat(path.c_str(), &st) != 0) return ResultFromErrno(errno, false);
    if (!S_ISREG(st.st_mode)) return 5;
    permissions = static_cast<unsigned>(st.st_mode & 0777);
    return 0;
  }

  int ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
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
    return err ? ResultFromErrno(err, false) : 0;
  }

 private:
  struct File {
    int fd;
    bool writable;
  };

  static int OpenResult(int err, OpenMode mode) {
    if (err == EINVAL) return 12;
    return ResultFromErrno(err, mode != OpenMode::kReadOnly);
  }

  File* Find(FileHandle handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
  }

  int Unknown(FileHandle handle) const {
    return handle >= kFirstHandle && handle < next_ ? 103 : 6;
  }

  static constexpr FileHandle kFirstHandle = 5;
  std::map<FileHandle, File> open_;
  FileHandle next_ = kFirstHandle;
};

}  // namespace

std::unique_ptr<FileIo> MakePosixFileIo() { return std::make_unique<PosixFileIo>(); }

int FileIo::CreateNew(const std::string& path, FileHandle& handle) {
  handle = kNoFile;
  FileHandle probe = kNoFile;
  const int rc = Open(path, OpenMode::kReadOnly, probe);
  if (rc == 0) {
    Close(probe);
    return 80;
  }
  if (rc != 2) return rc;
  return Open(path, OpenMode::kCreate, handle);
}

int ReadWholeFile(FileIo& io, const std::string& path, std::string& content) {
  content.clear();
  FileHandle h = kNoFile;
  if (int rc = io.Open(path, OpenMode::kReadOnly, h)) return rc;
  char buffer[8192];
  int rc = 0;
  for (;;) {
    std::size_t got = 0;
    rc = io.Read(h, buffer, sizeof buffer, got);
    if (rc) break;
    content.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  int closeRc = io.Close(h);
  if (rc) {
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

int WriteFileAtomic(FileIo& io, const std::string& path, const std::string& content,
                    std::optional<unsigned> newFilePermissions) {
  const std::string temp = path + ".new~";
  FileHandle h = kNoFile;
  unsigned kept = 0;
  std::optional<unsigned> permissions = newFilePermissions;
  if (io.GetPermissions(path, kept) == 0) permissions = kept;
  int rc = permissions ? io.CreateWithPermissions(temp, *permissions, h) : io.Open(temp, OpenMode::kCreate, h);
  if (rc) return rc;
  rc = io.Write(h, content.data(), content.size());
  if (!rc) rc = io.Sync(h);
  int closeRc = io.Close(h);
  if (!rc) rc = closeRc;
  if (!rc) rc = io.Rename(temp, path);
  if (rc) io.Remove(temp);
  return rc;
}

int AppendToFile(FileIo& io, const std::string& path, const std::string& content) {
  FileHandle h = kNoFile;
  int rc = io.Open(path, OpenMode::kAppend, h);
  if (rc == 2) rc = io.Open(path, OpenMode::kCreate, h);
  if (rc) return rc;
  std::uint64_t before = 0;
  rc = io.Size(h, before);
  if (rc == 0) rc = io.Seek(h, before);
  if (rc == 0) rc = io.Write(h, content.data(), content.size());
  // A write cut short would leave part of a line; take it back.
  if (rc) io.Truncate(h, before);
  int closeRc = io.Close(h);
  return rc ? rc : closeRc;
}

std::string FindNameAnyCase(FileIo& io, const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  if (io.ListDirectory(dir, names) != 0) return {};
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
