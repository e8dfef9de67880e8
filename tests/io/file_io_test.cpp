// Both file systems behind FileIo: the in-memory one with its faults, and the
// real one in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/temporary.h"
#include "support/memory_file_io.h"

namespace io {
namespace {

using Fault = MemoryFileIo::Fault;

// Checks the FileIo operations and the helpers built on them (whole-file read, atomic write,
// append, name search) against a file system in memory and the POSIX one. The memory tests can arm
// a fault at a numbered operation; the POSIX tests work in a temporary directory that their
// fixture makes and removes. HeldDirectories adds a FileIo that keeps its directory listings, and
// compares it with a fresh one after each change. The umask and the working directory belong to
// the whole process, so the tests that change them put them back. ReadAll marks the test as failed
// on a read error but still returns.
std::string ReadAll(FileIo& io, const std::string& path) {
  std::string content;
  EXPECT_EQ(ReadWholeFile(io, path, content), io::Result::kOk) << path;
  return content;
}

// The result depends on the direction as well as on errno: EIO gives 100 when reading and 101 when
// writing, while ELOOP gives 3 both ways.
TEST(ResultCodes, FromErrno) {
  struct Case {
    int err;
    bool writing;
    int code;
  };
  const Case cases[] = {
      {ENOENT, false, 2},      {ENOTDIR, false, 3}, {EMFILE, false, 4},   {ENFILE, true, 4},   {EACCES, true, 5},
      {EPERM, true, 5},        {EISDIR, false, 5},  {EBUSY, true, 5},     {ETXTBSY, true, 5},  {EBADF, false, 6},
      {EINVAL, false, 12},     {EIO, false, 100},   {EIO, true, 101},     {ENOSPC, true, 101}, {EDQUOT, true, 101},
      {EFBIG, true, 101},      {EROFS, true, 150},  {ENODEV, false, 152}, {ENXIO, false, 152}, {ESPIPE, false, 156},
      {EOVERFLOW, false, 156}, {ELOOP, false, 3},   {ELOOP, true, 3},
  };
  // The errno is added to the message because a loop over a table does not otherwise tell which
  // row failed.
  for (const auto& c : cases) EXPECT_EQ(Code(ResultFromErrno(c.err, c.writing)), c.code) << c.err;
}

// CR LF, a lone CR and a lone LF each end a line. An ending at the very end of the content opens
// no further empty line, and empty content has no lines.
TEST(TextFiles, SplitLines) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  // In the last row the first CR ends "a", and the CR LF after it ends an empty line, which gives
  // three lines.
  const Case cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"", {}},
      {"x", {"x"}},
      {"\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.content), c.lines) << c.content;
}

TEST(MemoryFiles, BasicOperations) {
  MemoryFileIo io;
  FileHandle h = kNoFile;
  EXPECT_EQ(io.Open("missing", OpenMode::kReadWrite, h), io::Result::kFileNotFound);
  // A failed open must not leave something that looks like a usable handle.
  EXPECT_EQ(h, kNoFile);
  ASSERT_EQ(io.Open("dir/f", OpenMode::kCreate, h), io::Result::kOk);
  EXPECT_EQ(io.Write(h, "hello", 5), io::Result::kOk);
  // Five bytes are written, so position 8 is past the end. The next write fills bytes 5 to 7 with
  // zeros and makes the size 9.
  EXPECT_EQ(io.Seek(h, 8), io::Result::kOk);
  EXPECT_EQ(io.Write(h, "!", 1), io::Result::kOk);
  // The length is given because the expected text contains NUL bytes, at which a plain literal
  // would end.
  EXPECT_EQ(io.FileText("dir/f"), std::string("hello\0\0\0!", 9));
  EXPECT_EQ(io.Seek(h, 3), io::Result::kOk);
  char buffer[16];
  std::size_t got = 0;
  EXPECT_EQ(io.Read(h, buffer, sizeof buffer, got), io::Result::kOk);  // short at the end, no error
  // From position 3 to the end at 9 there are 6 bytes, fewer than the 16 asked for. Callers must
  // look at got, since the result is kOk.
  EXPECT_EQ(got, 6u);
  std::uint64_t size = 0;
  EXPECT_EQ(io.Size(h, size), io::Result::kOk);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(io.Truncate(h, 2), io::Result::kOk);
  EXPECT_EQ(io.FileText("dir/f"), "he");
  EXPECT_EQ(io.Close(h), io::Result::kOk);
  EXPECT_EQ(io.Close(h), io::Result::kFileNotOpen);        // closed
  EXPECT_EQ(io.Close(12345), io::Result::kInvalidHandle);  // never given out
  ASSERT_EQ(io.Open("dir/f", OpenMode::kReadOnly, h), io::Result::kOk);
  // The refusal comes from the mode of the handle; the file itself is still writable at this
  // point.
  EXPECT_EQ(io.Write(h, "x", 1), io::Result::kAccessDenied);
  EXPECT_EQ(io.Close(h), io::Result::kOk);
  ASSERT_EQ(io.Open("dir/f", OpenMode::kAppend, h), io::Result::kOk);
  // An append handle writes at the end without a seek: "he" becomes "hey".
  EXPECT_EQ(io.Write(h, "y", 1), io::Result::kOk);
  EXPECT_EQ(io.Close(h), io::Result::kOk);
  EXPECT_EQ(io.FileText("dir/f"), "hey");
  io.SetReadOnly("dir/f", true);
  // A write-protected file has its own code, distinct from the kAccessDenied of a write through a
  // read-only handle. The protection also blocks removal.
  EXPECT_EQ(io.Open("dir/f", OpenMode::kReadWrite, h), io::Result::kWriteProtected);
  EXPECT_EQ(io.Remove("dir/f"), io::Result::kWriteProtected);
  io.SetReadOnly("dir/f", false);
  EXPECT_EQ(io.Rename("dir/f", "dir/g"), io::Result::kOk);
  EXPECT_FALSE(io.Exists("dir/f"));
  EXPECT_TRUE(io.Exists("dir/g"));
  EXPECT_EQ(io.Remove("dir/g"), io::Result::kOk);
  EXPECT_EQ(io.Remove("dir/g"), io::Result::kFileNotFound);
}

// Directories exist in memory through the paths of their files: nothing creates "tw", yet it is
// listed. A listing holds direct children, so "deep" shows up nowhere but "sub" does.
TEST(MemoryFiles, ListDirectory) {
  MemoryFileIo io;
  io.SetFile("TOP.INI", "");
  io.SetFile("tw/TWSECT.DAT", "");
  io.SetFile("tw/twuser.dat", "");
  io.SetFile("tw/sub/deep", "");
  std::vector<std::string> names;
  EXPECT_EQ(io.ListDirectory("", names), io::Result::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"TOP.INI", "tw"}));
  EXPECT_EQ(io.ListDirectory("tw", names), io::Result::kOk);
  // Sorted by byte value, so upper case comes before lower case and "sub" falls between the two.
  EXPECT_EQ(names, (std::vector<std::string>{"TWSECT.DAT", "sub", "twuser.dat"}));
  EXPECT_EQ(io.ListDirectory("tw/", names), io::Result::kOk);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_NE(io.ListDirectory("nowhere", names), io::Result::kOk);

  // The name comes back spelled as it is stored, ready for opening; an empty string means that
  // nothing matched.
  EXPECT_EQ(FindNameAnyCase(io, "tw", "TWUSER.DAT"), "twuser.dat");
  EXPECT_EQ(FindNameAnyCase(io, "tw", "twsect.dat"), "TWSECT.DAT");
  EXPECT_EQ(FindNameAnyCase(io, "tw", "TWPLAN.DAT"), "");
  // Now two names differ in case alone, so the choice between them has to be fixed.
  io.SetFile("tw/twsect.dat", "");
  EXPECT_EQ(FindNameAnyCase(io, "tw", "twsect.dat"), "twsect.dat");  // exact match first
}

// Operations are numbered from 1 in the order Exists, Open, Write, Write, Close. Tests that inject
// faults rely on this numbering.
TEST(MemoryFiles, FaultsCountEveryOperation) {
  struct Case {
    Fault fault;
    std::uint64_t at;
    std::vector<int> results;  // Exists, Open, Write, Write, Close as 0/1 for ok/failed
  };
  // A single fault at 3 hits the first write alone, while kFromThenOn at 3 also fails the second
  // write and the close.
  const Case cases[] = {
      {Fault::kNone, 1, {0, 0, 0, 0, 0}}, {Fault::kOnce, 3, {0, 0, 1, 0, 0}},  {Fault::kFromThenOn, 3, {0, 0, 1, 1, 1}},
      {Fault::kOnce, 1, {1, 0, 0, 0, 0}}, {Fault::kShort, 2, {0, 1, 0, 0, 0}},  // not a transfer: fails normally
  };
  for (const auto& c : cases) {
    MemoryFileIo io;
    io.SetFile("f", "x");
    io.InjectFault(c.at, c.fault, 77);
    std::vector<int> got;
    // Exists has no way to return an error, so a fault shows as the file being absent.
    got.push_back(io.Exists("f") ? 0 : 1);
    FileHandle h = kNoFile;
    io::Result rc = io.Open("f", OpenMode::kReadWrite, h);
    got.push_back(io::Failed(rc));
    if (io::Failed(rc)) {
      // The number given to InjectFault is the code that the failing operation returns.
      ASSERT_EQ(rc, io::ResultOf(77));
      // Opens again so that the remaining steps have a valid handle. The fault was for one
      // operation and is spent by now.
      ASSERT_EQ(io.Open("f", OpenMode::kReadWrite, h), io::Result::kOk);
    }
    got.push_back(io::Failed(io.Write(h, "ab", 2)));
    got.push_back(io::Failed(io.Write(h, "cd", 2)));
    got.push_back(io::Failed(io.Close(h)));
    EXPECT_EQ(got, c.results) << static_cast<int>(c.fault) << "@" << c.at;
  }
}

// A short read succeeds with half the bytes, whereas a short write moves half of them and then
// reports an error.
TEST(MemoryFiles, ShortTransfersMoveHalf) {
  MemoryFileIo io;
  io.SetFile("f", "0123456789");
  FileHandle h = kNoFile;
  ASSERT_EQ(io.Open("f", OpenMode::kReadWrite, h), io::Result::kOk);
  // Counts from the operations already made, so the fault falls on the very next call.
  io.InjectFault(io.OperationCount() + 1, Fault::kShort);
  char buffer[8];
  std::size_t got = 0;
  EXPECT_EQ(io.Read(h, buffer, 8, got), io::Result::kOk);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  io.InjectFault(io.OperationCount() + 1, Fault::kShort);
  // Three of the six bytes land at position 4, which is where the read of four bytes stopped.
  EXPECT_EQ(io.Write(h, "abcdef", 6), io::Result::kWriteError);
  EXPECT_EQ(io.FileText("f"), "0123abc789");
  // The position moved on by the three bytes written, so Z lands at index 7.
  EXPECT_EQ(io.Write(h, "Z", 1), io::Result::kOk);  // only that one operation
  EXPECT_EQ(io.FileText("f"), "0123abcZ89");
}

TEST(MemoryFiles, AtomicWriteLeavesOldOrNewAndNoTemporary) {
  // Fail each operation of the write in turn.
  for (std::uint64_t n = 1; n <= 8; ++n) {
    for (Fault fault : {Fault::kOnce, Fault::kShort}) {
      MemoryFileIo io;
      io.SetFile("d/KALDORNS.DAT", "old");
      io.InjectFault(n, fault);
      const io::Result rc = WriteFileAtomic(io, "d/KALDORNS.DAT", "new content");
      const std::string text = io.FileText("d/KALDORNS.DAT");
      // Success or failure are both accepted, but the content has to agree with what was reported:
      // new on success, old on failure, never a mixture.
      if (!io::Failed(rc)) {
        EXPECT_EQ(text, "new content") << n;
      } else {
        EXPECT_EQ(text, "old") << n;
      }
      std::vector<std::string> names;
      // Listing counts as an operation too, so a fault that has not fired yet could hit the check
      // itself.
      io.ClearFault();
      ASSERT_EQ(io.ListDirectory("d", names), io::Result::kOk);
      EXPECT_EQ(names, std::vector<std::string>{"KALDORNS.DAT"}) << n;
    }
  }
}

TEST(MemoryFiles, AppendCreatesThenAppends) {
  MemoryFileIo io;
  EXPECT_EQ(AppendToFile(io, "KALDORNS.UI", "1\r\n"), io::Result::kOk);
  EXPECT_EQ(AppendToFile(io, "KALDORNS.UI", "2\r\n"), io::Result::kOk);
  EXPECT_EQ(io.FileText("KALDORNS.UI"), "1\r\n2\r\n");
  // The offset picks an operation inside the append. If AppendToFile comes to make more or fewer
  // operations, the offset here and the one below must follow.
  io.InjectFault(io.OperationCount() + 4, Fault::kOnce, 101);
  EXPECT_EQ(AppendToFile(io, "KALDORNS.UI", "3\r\n"), io::Result::kWriteError);
  // A write cut short leaves no part of its line behind.
  io.InjectFault(io.OperationCount() + 4, Fault::kShort, 101);
  EXPECT_EQ(AppendToFile(io, "KALDORNS.UI", "4444\r\n"), io::Result::kWriteError);
  // Checked after both failures, so neither the refused write nor the cut one may have left a
  // byte.
  EXPECT_EQ(io.FileText("KALDORNS.UI"), "1\r\n2\r\n");
}

// Blanks are dropped anywhere in the name, also in the middle. A name of nothing but blanks does
// not exist.
TEST(MemoryFiles, FileExistsIgnoresBlanks) {
  MemoryFileIo io;
  io.SetFile("FEDSPACE.DAT", "");
  EXPECT_TRUE(FileExists(io, " FEDSPACE.DAT "));
  EXPECT_TRUE(FileExists(io, "FED SPACE.DAT"));
  EXPECT_FALSE(FileExists(io, "   "));
  EXPECT_FALSE(FileExists(io, "MAXHOPS.DAT"));
  EXPECT_FALSE(FileExists(io, std::string(79, 'x') + "FEDSPACE.DAT"));  // cut at 79
}

// Gives each test a fresh directory and a FileIo with the default handling of directories. Paths
// must be built in the test body, as dir is empty until SetUp has run.
struct PosixFiles : ::testing::Test {
  std::string dir;
  std::unique_ptr<FileIo> io = MakePosixFileIo();
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kal_console_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // A test may have taken away write permission on the directory, and removal of its entries
    // would then fail. The error codes keep the cleanup from throwing.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
  }
};

TEST_F(PosixFiles, MissingFilesAndPaths) {
  FileHandle h = kNoFile;
  EXPECT_EQ(io->Open(dir + "/missing", OpenMode::kReadWrite, h), io::Result::kFileNotFound);
  // Even a create reports kFileNotFound when the directory is missing, since the system gives
  // ENOENT for that as well.
  EXPECT_EQ(io->Open(dir + "/none/x", OpenMode::kCreate, h), io::Result::kFileNotFound);
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/plain", "x"), io::Result::kOk);
  // A plain file used as a directory gives ENOTDIR, which is a different code from a missing name.
  EXPECT_EQ(io->Open(dir + "/plain/x", OpenMode::kReadOnly, h), io::Result::kPathNotFound);
  EXPECT_EQ(io->Open(dir, OpenMode::kReadOnly, h), io::Result::kAccessDenied);  // a directory
  // Exists asks for a file: a directory at the path does not count.
  EXPECT_FALSE(io->Exists(dir));
  EXPECT_TRUE(io->Exists(dir + "/plain"));
  std::string content;
  EXPECT_EQ(ReadWholeFile(*io, dir + "/missing", content), io::Result::kFileNotFound);
  EXPECT_EQ(io->Remove(dir + "/missing"), io::Result::kFileNotFound);
}

// Every way of opening a file of the board, with a link at its name (one
// that names a file, and one that dangles) or a pipe there: refused, the
// link's target neither read nor written nor made. The directory itself may
// be a link. A file the sysop names on the command line is read through one.
TEST_F(PosixFiles, LinksAndSpecialFilesAreNeverOpened) {
  namespace fs = std::filesystem;
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/target", "precious"), io::Result::kOk);
  fs::create_symlink(dir + "/target", dir + "/link");
  // The link's target does not exist. An open that followed the link with kCreate would make it,
  // which is checked further down.
  fs::create_symlink(dir + "/made", dir + "/dangling");
  // A plain open of a pipe for reading waits until somebody writes, so a missing check would hang
  // here and not just fail.
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
  for (const char* name : {"link", "dangling", "pipe"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
      FileHandle h = kNoFile;
      EXPECT_EQ(io->Open(path, mode, h), io::Result::kAccessDenied) << static_cast<int>(mode);
    }
    FileHandle h = kNoFile;
    EXPECT_EQ(io->CreateWithPermissions(path, 0600, h), io::Result::kAccessDenied);
    // Creating a new file fails because the name is taken; what kind of entry takes it makes no
    // difference.
    EXPECT_EQ(io->CreateNew(path, h), io::Result::kFileExists);
    EXPECT_FALSE(io->Exists(path));
    unsigned bits = 0;
    EXPECT_NE(io->GetPermissions(path, bits), io::Result::kOk);
  }
  // TypeOf describes the entry itself and does not follow a link, otherwise the first would be
  // kFile.
  EXPECT_EQ(io->TypeOf(dir + "/link"), EntryType::kLink);
  EXPECT_EQ(io->TypeOf(dir + "/pipe"), EntryType::kOther);
  EXPECT_EQ(io->TypeOf(dir + "/target"), EntryType::kFile);
  std::string content;
  ASSERT_EQ(ReadWholeFile(*io, dir + "/target", content), io::Result::kOk);
  EXPECT_EQ(content, "precious");
  // None of the create calls through the dangling link may have made its target.
  EXPECT_FALSE(fs::exists(dir + "/made"));
  // A linked directory is followed.
  fs::create_directory_symlink(dir, dir + "/alias");
  EXPECT_EQ(ReadWholeFile(*io, dir + "/alias/target", content), io::Result::kOk);
  // The sysop's parameter file, named on the command line.
  FileHandle h = kNoFile;
  // OpenArgument is the one way in that follows a link and accepts a device such as /dev/null, but
  // a pipe is refused even here.
  ASSERT_EQ(io->OpenArgument(dir + "/link", h), io::Result::kOk);
  EXPECT_EQ(io->Close(h), io::Result::kOk);
  ASSERT_EQ(io->OpenArgument("/dev/null", h), io::Result::kOk);
  EXPECT_EQ(io->Close(h), io::Result::kOk);
  EXPECT_EQ(io->OpenArgument(dir + "/pipe", h), io::Result::kAccessDenied);
}

TEST_F(PosixFiles, ReadOnlyPathIsRefused) {
  std::string path;
  // Root is not bound by the mode bits of a directory, so a file that the kernel itself protects
  // is used in that case.
  if (::geteuid() == 0) {
    path = "/proc/sys/kernel/osrelease";  // refused even to root
  } else {
    // Without write permission on the directory no file can be made in it. TearDown gives the
    // permission back.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    path = dir + "/new";
  }
  FileHandle h = kNoFile;
  const io::Result rc = io->Open(path, OpenMode::kCreate, h);
  // The two paths are refused for different reasons, so either code is accepted.
  EXPECT_TRUE(rc == io::Result::kAccessDenied || rc == io::Result::kWriteProtected) << rc;
}

TEST_F(PosixFiles, RecordsRoundTripAndHandlesAreChecked) {
  const std::string path = dir + "/TWSECT.DAT";
  FileHandle h = kNoFile;
  ASSERT_EQ(io->Open(path, OpenMode::kCreate, h), io::Result::kOk);
  EXPECT_EQ(io->Write(h, "aaaabbbb", 8), io::Result::kOk);
  EXPECT_EQ(io->Seek(h, 4), io::Result::kOk);
  // Overwrites in the middle without shortening: the file is now "aaaaBBbb". The read from 6 gives
  // the last two bytes, and truncating to 6 leaves "aaaaBB".
  EXPECT_EQ(io->Write(h, "BB", 2), io::Result::kOk);
  EXPECT_EQ(io->Sync(h), io::Result::kOk);
  EXPECT_EQ(io->Seek(h, 6), io::Result::kOk);
  char buffer[8];
  std::size_t got = 0;
  EXPECT_EQ(io->Read(h, buffer, sizeof buffer, got), io::Result::kOk);
  EXPECT_EQ(got, 2u);
  std::uint64_t size = 0;
  EXPECT_EQ(io->Size(h, size), io::Result::kOk);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(io->Truncate(h, 6), io::Result::kOk);
  EXPECT_EQ(io->Close(h), io::Result::kOk);
  // A handle that was given out and closed is told apart from a number that never was one, which
  // gives kInvalidHandle below.
  EXPECT_EQ(io->Close(h), io::Result::kFileNotOpen);
  EXPECT_EQ(io->Read(h, buffer, 1, got), io::Result::kFileNotOpen);
  EXPECT_EQ(io->Close(9999), io::Result::kInvalidHandle);
  EXPECT_EQ(ReadAll(*io, path), "aaaaBB");

  ASSERT_EQ(io->Open(path, OpenMode::kReadOnly, h), io::Result::kOk);
  EXPECT_EQ(io->Write(h, "x", 1), io::Result::kAccessDenied);
  EXPECT_EQ(io->Close(h), io::Result::kOk);
  ASSERT_EQ(io->Open(path, OpenMode::kAppend, h), io::Result::kOk);
  // The file has 6 bytes and the handle is fresh, so the byte can only land at the end if the mode
  // puts it there.
  EXPECT_EQ(io->Write(h, "!", 1), io::Result::kOk);
  EXPECT_EQ(io->Close(h), io::Result::kOk);
  EXPECT_EQ(ReadAll(*io, path), "aaaaBB!");
}

// The commit's syncs, all at once: every file and directory given is
// synced, the first failure in the set's order is the result, and a handle
// that is not open is refused.
TEST_F(PosixFiles, SyncAllDoesEverySyncAndReportsTheFirstFailure) {
  std::vector<FileHandle> handles;
  for (int i = 0; i < 24; ++i) {
    FileHandle h = kNoFile;
    ASSERT_EQ(io->Open(dir + "/F" + std::to_string(i), OpenMode::kCreate, h), io::Result::kOk);
    ASSERT_EQ(io->Write(h, "data", 4), io::Result::kOk);
    handles.push_back(h);
  }
  EXPECT_EQ(io->DataSync(handles[0]), io::Result::kOk);
  // Four handles go into the set's first list and twenty into its second, so both lists are in
  // use.
  const std::vector<FileHandle> some(handles.begin(), handles.begin() + 4);
  const std::vector<FileHandle> rest(handles.begin() + 4, handles.end());
  EXPECT_EQ(io->SyncAll(SyncSet{some, rest, {dir, ""}}), io::Result::kOk);
  // An empty set is valid and succeeds.
  EXPECT_EQ(io->SyncAll(SyncSet{}), io::Result::kOk);
  // The missing directory stands before F1, a plain file, so its code is the one expected whether
  // or not the latter fails too.
  EXPECT_EQ(io->SyncAll(SyncSet{some, rest, {dir, dir + "/gone", dir + "/F1"}}), io::Result::kFileNotFound);
  // Handles come before directories in the order, so the bad handle is reported and not the
  // missing directory.
  EXPECT_EQ(io->SyncAll(SyncSet{some, {9999}, {dir + "/gone"}}), io::Result::kInvalidHandle);
  const FileHandle closed = handles.back();
  ASSERT_EQ(io->Close(closed), io::Result::kOk);
  EXPECT_EQ(io->DataSync(closed), io::Result::kFileNotOpen);
  // The closed handle is alone in the set, so its own code must come through.
  EXPECT_EQ(io->SyncAll(SyncSet{{}, {closed}, {}}), io::Result::kFileNotOpen);
  for (const FileHandle h : some) EXPECT_EQ(io->Close(h), io::Result::kOk);
  EXPECT_EQ(ReadAll(*io, dir + "/F0"), "data");
}

TEST_F(PosixFiles, AtomicWriteLeavesNoTemporary) {
  const std::string path = dir + "/KALDORNS.INI";
  ASSERT_EQ(WriteFileAtomic(*io, path, "old\r\n"), io::Result::kOk);
  ASSERT_EQ(WriteFileAtomic(*io, path, "new\r\n"), io::Result::kOk);
  EXPECT_EQ(ReadAll(*io, path), "new\r\n");
  std::vector<std::string> names;
  ASSERT_EQ(io->ListDirectory(dir, names), io::Result::kOk);
  // The complete listing is compared, so a leftover temporary under whatever name would show.
  EXPECT_EQ(names, std::vector<std::string>{"KALDORNS.INI"});
  // Renaming onto a directory fails: the old file's place is untouched and
  // the temporary is gone.
  std::filesystem::create_directory(dir + "/BUSY");
  // The system refuses to rename a file onto a directory, which makes the last step fail after the
  // temporary has been written.
  EXPECT_NE(WriteFileAtomic(*io, dir + "/BUSY", "x"), io::Result::kOk);
  ASSERT_EQ(io->ListDirectory(dir, names), io::Result::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"BUSY", "KALDORNS.INI"}));
}

TEST_F(PosixFiles, WorkingDirectoryAndAnyCaseNames) {
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/TwSect.Dat", "x"), io::Result::kOk);
  EXPECT_EQ(FindNameAnyCase(*io, dir, "TWSECT.DAT"), "TwSect.Dat");
  // The working directory is shared by the whole process. It has to be put back before TearDown
  // removes the directory.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::vector<std::string> names;
  // An empty path lists the working directory, and a bare file name is looked up there as well.
  EXPECT_EQ(io->ListDirectory("", names), io::Result::kOk);
  EXPECT_EQ(names, std::vector<std::string>{"TwSect.Dat"});
  EXPECT_TRUE(FileExists(*io, "TwSect.Dat"));
  std::filesystem::current_path(cwd);
  EXPECT_EQ(io->ListDirectory(dir + "/none", names), io::Result::kFileNotFound);
}

}  // namespace
}  // namespace io

namespace io {
namespace {

// The permissions an atomic write leaves: a replaced file keeps its own, a
// new one gets the asked ones exactly (the umask does not widen or narrow
// them), or the usual ones when none are asked.
struct PermissionCase {
  std::optional<unsigned> existing;  // the file before the write, with these bits
  std::optional<unsigned> asked;     // newFilePermissions
  unsigned expected;                 // 0: whatever a plain create gives
};
const PermissionCase kPermissionCases[] = {
    {std::nullopt, 0600, 0600},                      // a new secret file
    {std::nullopt, 0640, 0640}, {0640, 0600, 0640},  // the sysop's choice survives a rewrite
    {0604, std::nullopt, 0604}, {0600, std::nullopt, 0600}, {std::nullopt, std::nullopt, 0},
};

TEST(MemoryFiles, AtomicWritePermissions) {
  for (const PermissionCase& c : kPermissionCases) {
    MemoryFileIo io;
    if (c.existing) {
      io.SetFile("d/F.INI", "old");
      // Set before the write, because a replaced file's own bits win over the asked ones: with
      // 0640 there and 0600 asked, 0640 stays.
      io.SetPermissions("d/F.INI", *c.existing);
    }
    ASSERT_EQ(WriteFileAtomic(io, "d/F.INI", "new", c.asked), io::Result::kOk);
    EXPECT_EQ(io.FileText("d/F.INI"), "new");
    // An expected value of 0 stands for the default, which in memory is 0644 as there is no umask.
    EXPECT_EQ(io.PermissionsOf("d/F.INI"), c.expected ? c.expected : 0644u)
        << std::oct << c.existing.value_or(0) << " " << c.asked.value_or(0);
    for (const auto& [path, bytes] : io.files()) EXPECT_FALSE(IsTemporaryName(path)) << path;
  }
  // Asking the permissions is no operation: fault numbers stay as they were.
  MemoryFileIo io;
  unsigned bits = 0;
  EXPECT_EQ(io.GetPermissions("none", bits), io::Result::kFileNotFound);
  EXPECT_EQ(io.OperationCount(), 0u);
}

TEST_F(PosixFiles, AtomicWritePermissions) {
  // umask can be read only by setting it, so the old value is kept here for the end of the test.
  const mode_t oldMask = ::umask(022);
  for (const PermissionCase& c : kPermissionCases) {
    // 022 is a common mask, 0 would let wide bits through, and 077 would strip group and others.
    // The asked bits must come out the same under all three.
    for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
      ::umask(mask);
      const std::string path = dir + "/F.INI";
      // Removes the file of the round before; otherwise a case for a new file would really test a
      // replacement.
      std::filesystem::remove(path);
      if (c.existing) {
        ASSERT_EQ(WriteFileAtomic(*io, path, "old"), io::Result::kOk);
        // chmod is not subject to the umask, so the old file has exactly these bits.
        ASSERT_EQ(::chmod(path.c_str(), *c.existing), 0);
      }
      if (c.expected) {
        // A temporary left by a crash, open to all, must not pass its bits on.
        FileHandle h = kNoFile;
        ASSERT_EQ(io->Open(path + ".new~", OpenMode::kCreate, h), io::Result::kOk);
        io::Ignore(io->Close(h));
        ASSERT_EQ(::chmod((path + ".new~").c_str(), 0666), 0);
      }
      ASSERT_EQ(WriteFileAtomic(*io, path, "new", c.asked), io::Result::kOk);
      EXPECT_EQ(ReadAll(*io, path), "new");
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      // With nothing asked and no old file the umask decides: 022 gives 0644, 077 gives 0600.
      const unsigned expected = c.expected ? c.expected : (0666u & ~static_cast<unsigned>(mask));
      // st_mode also holds the file type, so it is cut down to the permission bits.
      EXPECT_EQ(st.st_mode & 0777, expected)
          << std::oct << c.existing.value_or(0) << " " << c.asked.value_or(0) << " umask " << mask;
      unsigned bits = 0;
      EXPECT_EQ(io->GetPermissions(path, bits), io::Result::kOk);
      EXPECT_EQ(bits, expected);
      // The stale one is not ours to use, and nothing else is left.
      std::vector<std::string> names;
      ASSERT_EQ(io->ListDirectory(dir, names), io::Result::kOk);
      for (const std::string& name : names) EXPECT_TRUE(name == "F.INI" || name == "F.INI.new~") << name;
      // Cleared so that the next round starts without a stale temporary unless it makes one
      // itself.
      std::filesystem::remove(path + ".new~");
    }
  }
  ::umask(oldMask);
  unsigned bits = 0;
  EXPECT_EQ(io->GetPermissions(dir + "/missing", bits), io::Result::kFileNotFound);
  // As with opening, a directory is refused and its bits are not reported.
  EXPECT_EQ(io->GetPermissions(dir, bits), io::Result::kAccessDenied);
}

}  // namespace
}  // namespace io

namespace io {
namespace {

// The real file system of one run: each directory opened and listed once.
// After each of the run's own changes (made through either name of a
// directory, or through a link to it), what it says of the directory is
// what a fresh look at the disk says.
struct HeldDirectories : PosixFiles {
  // The object under test. The inherited io prepares files on the disk without run knowing of it.
  std::unique_ptr<FileIo> run = MakePosixFileIo(Directories::kHeldForTheRun);

  // Compares listing, entry types, existence and name search between run and a newly made FileIo.
  // Since that one is built on each call, it cannot carry over an old listing. Both dir and its
  // "sub" must exist.
  void ExpectAsOnDisk(const std::string& step) {
    SCOPED_TRACE(step);
    std::unique_ptr<FileIo> fresh = MakePosixFileIo();
    for (const std::string& d : std::vector<std::string>{dir, dir + "/sub"}) {
      std::vector<std::string> held, disk;
      ASSERT_EQ(run->ListDirectory(d, held), io::Result::kOk);
      ASSERT_EQ(fresh->ListDirectory(d, disk), io::Result::kOk);
      EXPECT_EQ(held, disk) << d;
      std::vector<std::string> again;
      // The same directory spelled with a trailing slash must give the same held listing, not a
      // second one that could go stale.
      ASSERT_EQ(run->ListDirectory(d + "/", again), io::Result::kOk);
      EXPECT_EQ(again, disk) << d << "/";
      // Some of these names are present and some are not at each step, so a stale entry shows as
      // well as a missing one.
      for (const char* name : {"A.DAT", "New.Dat", "Moved.Dat", "KALDORNS.INI", "link", "pipe", "gone"}) {
        EXPECT_EQ(run->TypeOf(d + "/" + name), fresh->TypeOf(d + "/" + name)) << d << "/" << name;
        EXPECT_EQ(run->Exists(d + "/" + name), fresh->Exists(d + "/" + name)) << d << "/" << name;
        // Searched in upper case, so that names such as New.Dat are found by ignoring case and not
        // by an exact match.
        EXPECT_EQ(FindNameAnyCase(*run, d, UpperAscii(name)), FindNameAnyCase(*fresh, d, UpperAscii(name)));
      }
    }
  }
};

TEST_F(HeldDirectories, TheRunsOwnChangesKeepTheListingRight) {
  namespace fs = std::filesystem;
  fs::create_directory(dir + "/sub");
  // A second name for the same directory. Changes made through it must show up under the first.
  fs::create_directory_symlink(dir, dir + "/alias");
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/A.DAT", "a"), io::Result::kOk);
  fs::create_symlink(dir + "/A.DAT", dir + "/link");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
  // This makes run take its listings, so the steps below have something held that could go wrong.
  ExpectAsOnDisk("at the start");

  // Shared by the steps through their captures: those that open a file leave its handle here for
  // the loop to close.
  FileHandle h = kNoFile;
  // The order matters, as each step builds on those before. New.Dat becomes Moved.Dat, A.DAT goes
  // to sub, a new A.DAT takes its place, and the one in sub then replaces Moved.Dat.
  const struct Step {
    const char* what;
    std::function<io::Result(FileIo&, const std::string&)> change;
  } steps[] = {
      {"a file made", [&h](FileIo& f, const std::string& d) { return f.Open(d + "/New.Dat", OpenMode::kCreate, h); }},
      {"written atomically", [&h](FileIo& f, const std::string& d) { return WriteFileAtomic(f, d + "/KALDORNS.INI", "x"); }},
      {"renamed through the link", [&h](FileIo& f, const std::string& d) {
         // The old name goes through the link and the new one does not, so both spellings have to
         // reach the same held listing.
         return f.Rename(d + "/alias/New.Dat", d + "/Moved.Dat");
       }},
      {"renamed into another directory", [&h](FileIo& f, const std::string& d) {
         return f.Rename(d + "/A.DAT", d + "/sub/A.DAT");
       }},
      {"made anew where it was", [&h](FileIo& f, const std::string& d) {
         // Succeeds only if the listing has forgotten the A.DAT that was just moved away.
         return f.CreateNewWithPermissions(d + "/A.DAT", 0600, h);
       }},
      {"renamed over another", [&h](FileIo& f, const std::string& d) {
         return f.Rename(d + "/sub/A.DAT", d + "/Moved.Dat");
       }},
      {"removed", [&h](FileIo& f, const std::string& d) { return f.Remove(d + "/alias/KALDORNS.INI"); }},
      {"a link removed", [&h](FileIo& f, const std::string& d) { return f.Remove(d + "/link"); }},
      {"made again after its removal", [&h](FileIo& f, const std::string& d) {
         return f.Open(d + "/KALDORNS.INI", OpenMode::kCreate, h);
       }},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(s.change(*run, dir), io::Result::kOk) << s.what;
    // Renames and removals open nothing, so h is still kNoFile after them.
    if (h != kNoFile) io::Ignore(run->Close(h));
    h = kNoFile;
    ExpectAsOnDisk(s.what);
  }
  // What fails changes nothing.
  EXPECT_EQ(run->CreateNew(dir + "/Moved.Dat", h), io::Result::kFileExists);
  EXPECT_EQ(run->Remove(dir + "/gone"), io::Result::kFileNotFound);
  EXPECT_EQ(run->Rename(dir + "/gone", dir + "/Moved.Dat"), io::Result::kFileNotFound);
  EXPECT_EQ(run->Open(dir + "/pipe", OpenMode::kCreate, h), io::Result::kAccessDenied);
  ExpectAsOnDisk("after the failures");
  // A name the run removed, moved away or never had is not found; one it
  // made or moved there is.
  unsigned bits = 0;
  // In turn: never there, renamed, moved out of sub, and removed.
  for (const char* name : {"gone", "New.Dat", "sub/A.DAT", "link"}) {
    EXPECT_EQ(run->Open(dir + "/" + name, OpenMode::kReadOnly, h), io::Result::kFileNotFound) << name;
    EXPECT_EQ(run->GetPermissions(dir + "/" + name, bits), io::Result::kFileNotFound) << name;
  }
  // The atomic write put "x" there, but that file was removed and made again, so the new one is
  // empty.
  EXPECT_EQ(ReadAll(*run, dir + "/KALDORNS.INI"), "");
  EXPECT_EQ(run->GetPermissions(dir + "/A.DAT", bits), io::Result::kOk);
  // 0600 belongs to the A.DAT made anew. The first one, with its content "a", has ended up as
  // Moved.Dat.
  EXPECT_EQ(bits, 0600u);
  EXPECT_EQ(ReadAll(*run, dir + "/Moved.Dat"), "a");
}

// A run sees the directory as it was listed: a file swapped for a link or
// a pipe after that is still refused by the open itself, and what it
// names is neither read nor written.
TEST_F(HeldDirectories, ALinkOrPipePlantedAfterTheListingIsStillRefused) {
  namespace fs = std::filesystem;
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/TWUSER.DAT", "users"), io::Result::kOk);
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/TWSHIP.DAT", "ships"), io::Result::kOk);
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/target", "precious"), io::Result::kOk);
  // Makes run list the directory while both names are still ordinary files.
  ASSERT_EQ(FindNameAnyCase(*run, dir, "twuser.dat"), "TWUSER.DAT");
  // From here on the disk is changed behind run's back, so its listing still describes the old
  // files.
  fs::remove(dir + "/TWUSER.DAT");
  fs::create_symlink(dir + "/target", dir + "/TWUSER.DAT");
  fs::remove(dir + "/TWSHIP.DAT");
  ASSERT_EQ(::mkfifo((dir + "/TWSHIP.DAT").c_str(), 0644), 0);
  for (const char* name : {"TWUSER.DAT", "TWSHIP.DAT"}) {
    // The listing would let these names through, so each mode has to be checked when the file is
    // really opened.
    for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
      FileHandle h = kNoFile;
      EXPECT_EQ(run->Open(dir + "/" + name, mode, h), io::Result::kAccessDenied) << name << static_cast<int>(mode);
    }
    FileHandle h = kNoFile;
    EXPECT_EQ(run->CreateWithPermissions(dir + "/" + name, 0600, h), io::Result::kAccessDenied) << name;
  }
  std::string content;
  // Read through io at the target's own name, to see that no open with kCreate emptied it.
  ASSERT_EQ(ReadWholeFile(*io, dir + "/target", content), io::Result::kOk);
  EXPECT_EQ(content, "precious");
}

// Each run lists anew: a name that changed case, a file removed and one
// made on the disk between two runs are seen by the next.
TEST_F(HeldDirectories, TheNextRunListsAgain) {
  namespace fs = std::filesystem;
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/TWUSER.DAT", "users"), io::Result::kOk);
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/KALDORNS.DAT", "state"), io::Result::kOk);
  // Makes the first run take its listing before the disk is changed.
  EXPECT_EQ(FindNameAnyCase(*run, dir, "TWUSER.DAT"), "TWUSER.DAT");
  EXPECT_TRUE(run->Exists(dir + "/KALDORNS.DAT"));
  EXPECT_FALSE(run->Exists(dir + "/KALDORNS.UI"));
  // A change of case alone: the new run must return the new spelling, or opening the file by the
  // old one would fail.
  fs::rename(dir + "/TWUSER.DAT", dir + "/twuser.dat");
  fs::remove(dir + "/KALDORNS.DAT");
  ASSERT_EQ(WriteFileAtomic(*io, dir + "/KALDORNS.UI", "lines"), io::Result::kOk);

  // A new object stands for the next run. It shares no listing with the first, which is still
  // alive.
  std::unique_ptr<FileIo> next = MakePosixFileIo(Directories::kHeldForTheRun);
  EXPECT_EQ(FindNameAnyCase(*next, dir, "TWUSER.DAT"), "twuser.dat");
  EXPECT_FALSE(next->Exists(dir + "/KALDORNS.DAT"));
  EXPECT_TRUE(next->Exists(dir + "/KALDORNS.UI"));
  EXPECT_EQ(ReadAll(*next, dir + "/twuser.dat"), "users");
}

}  // namespace
}  // namespace io
