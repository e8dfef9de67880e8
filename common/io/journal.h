// The rollback journal of a commit (SystemFiles::journal), in the working
// directory.
//
// A commit (CommitChanges) takes these steps, in this order:
//   1. write the journal: the before-image of every changed piece of every
//      file and each file's old existence and size, with a digest of each
//      piece's after-image, a checksum over all of it and an end mark;
//   2. fsync the journal and the working directory;
//   3. write the changed pieces into the files (each piece whole within one
//      write; pieces near each other share one), cut files that shrink,
//      create and remove files; then sync them all at once: fdatasync for
//      a file rewritten in place, fsync for a created one and for the
//      directories of created or removed files;
//   4. remove the journal and fsync the working directory.
// A stop before step 2 ends leaves an incomplete journal and untouched
// files; a stop in step 3 leaves a complete journal, which rolls the files
// back to their before-images; after step 4 the night is done.
//
// Layout (integers little-endian; a digest is 16 bytes of XXH3-128 in its
// canonical form, see digest.h):
//   "KALDJRNL"  u32 version (4)  u64 inode of the working directory  u64 inode
//               of the game directory (0: none)  u32 file count
//   per file:   u8 place (0 working, 1 game directory), u32 name length, base
//               name bytes, u8 existed before, u64 size before, u8 exists
//               after, u64 size after, u32 permission bits before
//               (0xFFFFFFFF: not known), digest of the bytes below the
//               smaller size that no piece holds, u32 piece count
//   per piece:  u64 offset, u64 before length, before bytes, u64 after
//               length, digest of the after bytes
//   32 bytes SHA-256 of everything above, then "KALDEND."
// The checksum at the end is SHA-256 in every version, so that programs of
// an earlier version know a journal of a later one for whole and keep it
// (it may hold a stopped night) instead of deleting it as cut short.
// Each piece is one 512-byte sector of its file (offset a multiple of 512;
// shorter only at the end of the file), and the commit writes whole
// sectors: a power cut keeps any subset of the sectors written but not
// synced, and each of them holds its before-image or what the commit
// wrote, so every torn state rolls back, the rollback's own included (it
// may be cut and started again).
//
// Version 3 is version 4 with 32-byte SHA-256 digests. Versions 1 and 2
// named each file by its path and cut pieces at any offset (4096 bytes at
// most; version 1 without permission bits, neither with the digest of the
// bytes outside the pieces nor the directories). All are still read and
// rolled back under the same rules (versions 1 and 2 when every file they
// name is in the working or the game directory and of a name of the set,
// run_files.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/change_set.h"
#include "io/file_io.h"
#include "io/run_files.h"

namespace io {

inline constexpr std::size_t kPieceBytes = 512;

// The option that deletes such a journal, leaving the files as they are.
inline constexpr const char* kDiscardJournalOption = "--drop-journal";

// A changed file's whole content after the run, as its holder (the
// transaction) has it: the same bytes as the before-image with the change's
// regions laid over it, without that being made.
class AfterImage {
 public:
  // The bytes [at, at + length) where they lie in one piece of memory, else
  // null.
  virtual const char* InOnePiece(std::uint64_t at, std::size_t length) const = 0;
  // Those bytes copied to out.
  virtual void CopyOut(std::uint64_t at, char* out, std::size_t length) const = 0;

 protected:
  ~AfterImage() = default;
};

// The whole content of a changed file before the run, by path, and where
// given, after it (else it is the before-image with the change's regions
// laid over it). Both outlive the commit.
struct FileImages {
  std::string_view before;
  const AfterImage* after = nullptr;
};
using Images = std::map<std::string, FileImages>;

// The journal's bytes for a change set (the files' images read from real
// where images lack them); empty with why when a file cannot be named.
std::string JournalBytes(FileIo& real, const ChangeSet& changes, const RunFiles& files, std::string& why,
                         const Images& images = {});

// Journals and applies changes through real (the steps above).
// newFilePermissions gives the permission bits of files the run created,
// where it chose them; a file the run removed is put back by a failed
// commit, or by the rollback at the next start, with its permissionsBefore
// (kept in the journal). images may give the whole old content of changed
// files (by path, as long as the file is in changes): then pieces near each
// other are written in one write, the equal bytes between them taken from
// it. A failure takes back what was written and removes the
// journal; where that fails too, journalLeft (when given) is set: files may
// be part written, and the journal stays for the next start to roll them
// back.
// A file that the journal could not name (outside both directories, a name
// outside the set) fails the commit with kAccessDenied before anything is
// written.
Result CommitChanges(FileIo& real, const ChangeSet& changes, const std::string& journalPath, const RunFiles& files,
                     const std::map<std::string, unsigned>& newFilePermissions = {}, const Images& images = {},
                     bool* journalLeft = nullptr);

struct Recovery {
  enum class Outcome {
    kNone,        // no journal
    kDeleted,     // an incomplete journal: no file had been touched
    kRolledBack,  // a stopped commit was taken back
    kRefused,     // a file changed since; journal kept, nothing written
    kForeign,     // names a file not ours, or is bound to other directories;
                  // kept, nothing written (detail says why)
    kDiscarded,   // deleted on request, the files left as they are
    kFailed,      // the journal could not be read or the rollback failed
  };
  Outcome outcome = Outcome::kNone;
  std::vector<std::string> files;  // rolled back, (refused) changed since, (discarded) named
  std::string detail;              // refused: "tw/TWSHIP.DAT at byte 1234"; failed: the step
  Result result = Result::kOk;     // failed: the failing operation's result
};

// Looks for the journal and deals with it as Recovery says, for the files
// of files. With discard, a journal is deleted without a file written
// (files then names what it held, where it can be read).
Recovery RecoverJournal(FileIo& real, const std::string& journalPath, const RunFiles& files, bool discard = false);

}  // namespace io
