// Runs the batch programs in memory on fixed universes the way they ship
// (frame::RunBatch: the recovery of a stopped run, the program's work on
// the run's transaction, the commit of a run that ends with 0), with one
// file operation failing, and records what they did: every operation on the
// disk below the transaction (the reads of each file when it is first
// opened, the run log, the commit's writes and syncs) and every operation
// of the program above it, with file and result, the writes with their
// bytes, and everything shown on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "io/file_io.h"
#include "support/memory_file_io.h"

namespace faulttest {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

enum class Program { kKaldorns, kKaldinst, kKaldunin, kKaldrset };
const char* ProgramName(Program p);

enum class OpKind {
  kOpen,
  kClose,
  kSeek,
  kRead,
  kWrite,
  kSize,
  kTruncate,
  kSync,
  kRemove,
  kRename,
  kExists,
  kList,
  kSyncDirectory,
  kDataSync,
};
const char* OpKindName(OpKind k);

struct Operation {
  OpKind kind;
  std::string path;    // the file (for Rename: the source)
  std::string target;  // Rename: the new name
  io::OpenMode mode = io::OpenMode::kReadOnly;
  int result = 0;
  bool shortened = false;  // a read or write the fault cut short
  // The injected fault hit this operation; on the program's side: a fault
  // of the disk below made it fail (or, for Exists, say "missing").
  bool faulted = false;
  std::uint64_t position = 0;       // reads and writes: where in the file
  std::size_t asked = 0;            // reads: bytes asked for
  std::size_t got = 0;              // reads: bytes that came
  std::vector<std::uint8_t> bytes;  // writes: what was asked to be written
  std::size_t screenAt = 0;         // length of the screen transcript before it
};

// The screen of a run, with a transcript of every character put on it.
class TranscriptScreen : public console::VirtualScreen {
 public:
  void Put(std::uint8_t ch) override {
    transcript_ += static_cast<char>(ch);
    VirtualScreen::Put(ch);
  }
  const std::string& transcript() const { return transcript_; }
  // Nobody watches these runs: the fatal reports stay off standard error.
  bool IsTerminal() const override { return true; }

 private:
  std::string transcript_;
};

struct Fault {
  enum class Layer {
    kDisk,     // the file system below the run's transaction
    kProgram,  // between the program and the transaction
  };
  std::uint64_t at = 0;  // 0: none
  io::MemoryFileIo::Fault kind = io::MemoryFileIo::Fault::kNone;
  int code = 0;  // 0: the code that fits the operation (ResultFor)
  Layer layer = Layer::kDisk;
};

// Stands in front of a file system and notes each operation; fails the
// operation the fault names (as MemoryFileIo's faults do: the code, half
// the bytes of a read or write cut short, "missing" from Exists). A run
// that goes on far past the operations of a clean run is taken for a hang
// and stopped.
class RecordingIo : public io::FileIo {
 public:
  struct Hang {};

  // below: the recorder under the transaction, whose faults this one (the
  // program's side) notes as reaching the program.
  RecordingIo(io::FileIo& inner, const TranscriptScreen& screen, std::uint64_t limit, const Fault& fault,
              const RecordingIo* below = nullptr)
      : inner_(inner), screen_(screen), limit_(limit), fault_(fault), below_(below) {}

  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override;
  io::Result Close(io::FileHandle handle) override;
  io::Result Seek(io::FileHandle handle, std::uint64_t offset) override;
  io::Result Read(io::FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override;
  io::Result Write(io::FileHandle handle, const void* buffer, std::size_t len) override;
  io::Result Size(io::FileHandle handle, std::uint64_t& size) override;
  io::Result Truncate(io::FileHandle handle, std::uint64_t size) override;
  io::Result Sync(io::FileHandle handle) override;
  // SyncAll is FileIo's: one sync after another, each an operation here.
  io::Result DataSync(io::FileHandle handle) override;
  io::Result Remove(const std::string& path) override;
  io::Result Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  io::Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override;
  // Creating counts as an Open with kCreate; asking the permissions is no
  // operation of the in-memory file system and is passed straight on.
  io::Result CreateWithPermissions(const std::string& path, unsigned permissions, io::FileHandle& handle) override;
  io::Result GetPermissions(const std::string& path, unsigned& permissions) override;
  // Creating a file that must not exist yet counts as an Open with kCreate.
  io::Result CreateNew(const std::string& path, io::FileHandle& handle) override;
  io::Result CreateNewWithPermissions(const std::string& path, unsigned permissions, io::FileHandle& handle) override;
  io::Result SyncDirectory(const std::string& dir) override;

  const std::vector<Operation>& operations() const { return ops_; }
  // How many operations the fault has failed so far.
  std::uint64_t faultsHit() const { return faultsHit_; }

 private:
  // Notes an operation; true when the fault fails it (shortOp: it is to be
  // cut short instead).
  bool Note(OpKind kind, const std::string& path, bool& shortOp);
  // The result of the operation noted last.
  io::Result Done(io::Result rc);
  std::string PathOf(io::FileHandle h) const;
  io::Result Opened(io::Result rc, const std::string& path, io::FileHandle handle, std::uint64_t position);
  // A creation of path (counted as an Open with kCreate) that create makes.
  io::Result Create(const std::string& path, io::FileHandle& handle, const std::function<io::Result()>& create);
  io::Result FaultCode() const;
  // Whether an operation below, since the one noted last began, was failed
  // by the fault and matches.
  bool FromBelow(const std::function<bool(const Operation&)>& matches) const;

  io::FileIo& inner_;
  const TranscriptScreen& screen_;
  std::uint64_t limit_;
  Fault fault_;
  const RecordingIo* below_;
  std::size_t belowOps_ = 0;  // below_'s operations before the one noted last
  bool hung_ = false;
  std::uint64_t faultsHit_ = 0;
  std::vector<Operation> ops_;
  std::map<io::FileHandle, std::string> paths_;
  std::map<io::FileHandle, std::uint64_t> positions_;
};

// The result code a failing operation of this kind gives in the sweeps.
int ResultFor(OpKind kind);

struct RunResult {
  int exitCode = -1;
  bool hung = false;
  std::string transcript;
  Files files;  // the disk after the run
  // On the disk, below the transaction: what Fault::at counts.
  std::vector<Operation> operations;
  // The program's own, above the transaction (Fault::Layer::kProgram).
  std::vector<Operation> programOperations;
  // The operation (from 1) of operations that began the commit: the
  // journal's creation; 0 when the run committed nothing.
  std::uint64_t commitAt = 0;
};

// Runs a program on a copy of files. limit: operations of the program
// before a hang is called (0: no limit).
RunResult RunProgram(Program program, const Files& files, const Fault& fault = {}, std::uint64_t limit = 0);

// Calls work(0) .. work(count - 1) on a few threads at once; each call
// returns what it found wrong ("" when nothing), and the findings come back
// in the order of the calls.
std::vector<std::string> InParallel(std::size_t count, const std::function<std::string(std::size_t)>& work);

// The universes: a twverse universe of 20 sectors with human players,
// ships, planets and mail, and settings for a full day (every weekday a run
// and a restock, commanders with turns). Fresh() has no installation;
// Installed() is Fresh() after a clean kaldinst run (KALDORNS.DAT, .UI, the
// cache files and the log).
const Files& Fresh();
const Files& Installed();
// Installed() with a day full of events for the engine: turns to hunt, a
// sector to annex one warp from home, a trader there with mines about him,
// another's fighters, a trader's planet in the sector to be annexed and a
// far trader carrying the empire's limpet.
const Files& Eventful();
// The universe each program is swept on: Fresh() for the installer,
// Eventful() for the engine, else Installed().
const Files& FixtureFor(Program program);

// The game directory and its files.
inline constexpr const char* kGameDir = "tw";
std::string GamePath(const std::string& name);
// The record size of a game record file ("tw/TWSECT.DAT"), 0 for others.
std::size_t RecordSizeOf(const std::string& path);
// The exit code that names a game file, 0 for other files.
int FileCodeOf(const std::string& path);
std::string BaseName(const std::string& path);
// Whether a program reads or writes a game file ("TWPORT.DAT"): the turn
// reset the users only, the installer and the uninstaller all but the ports
// (the installer not the messages either), the engine all. TWCFIG.DAT is
// read by every one.
bool ProgramUses(Program program, const std::string& fileName);
// The message file and the journal: appended to at their number of whole
// records, so that part of a record at their end is no damage.
bool AppendOnly(const std::string& fileName);

// What a run appended to its log after the trailer of its own part (ANSI
// taken out): a part of the same run, its header again; "" when nothing.
std::string AppendedAfterTheRun(const Files& before, const Files& after);

}  // namespace faulttest
