// The rollback journal of a commit (SystemFiles::journal), in the working
// directory.
//
// A commit (CommitChanges) takes these steps, in this order:
//   1. write the journal: the before-image of every changed piece of every
//      file and each file's old existence and size, with a SHA-256 of each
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
// Layout (integers little-endian):
//   "KALDJRNL"  u32 version (2)  u32 file count
//   per file:   u32 path length, path bytes, u8 existed before, u64 size
//               before, u8 exists after, u64 size after, u32 permission
//               bits before (0xFFFFFFFF: not known; version 1 has no such
//               field), u32 piece count
//   per piece:  u64 offset, u64 before length, before bytes, u64 after
//               length, 32 bytes SHA-256 of the after bytes
//   32 bytes SHA-256 of everything above, then "KALDEND."
// Pieces are at most kPieceBytes long, so a stop between two writes leaves
// each piece whole: as before, or as the commit wrote it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/change_set.h"
#include "io/file_io.h"

namespace io {

inline constexpr std::size_t kPieceBytes = 4096;

// The exit code of a program that found a journal it may not roll back: a
// file was changed since the stopped commit (EX_DATAERR of sysexits.h).
inline constexpr int kJournalRefusedExit = 65;
// The option that deletes such a journal, leaving the files as they are.
inline constexpr const char* kDiscardJournalOption = "--drop-journal";

// The journal's bytes for a change set.
std::string JournalBytes(const ChangeSet& changes);

// Journals and applies changes through real (the steps above).
// newFilePermissions gives the permission bits of files the run created,
// where it chose them; a file the run removed is put back by a failed
// commit, or by the rollback at the next start, with its permissionsBefore
// (kept in the journal). afterImages may give the whole new content of
// changed files (by path, as long as the file is in changes): then pieces
// near each other are written in one write, the equal bytes between them
// taken from it. A failure takes back what was written and removes the
// journal; where that fails too, journalLeft (when given) is set: files may
// be part written, and the journal stays for the next start to roll them
// back.
Result CommitChanges(FileIo& real, const ChangeSet& changes, const std::string& journalPath,
                     const std::map<std::string, unsigned>& newFilePermissions = {},
                     const std::map<std::string, std::string_view>& afterImages = {}, bool* journalLeft = nullptr);

struct Recovery {
  enum class Outcome {
    kNone,        // no journal
    kDeleted,     // an incomplete journal: no file had been touched
    kRolledBack,  // a stopped commit was taken back
    kRefused,     // a file changed since; journal kept, nothing written
    kDiscarded,   // deleted on request, the files left as they are
    kFailed,      // the journal could not be read or the rollback failed
  };
  Outcome outcome = Outcome::kNone;
  std::vector<std::string> files;  // rolled back, or (refused) the files changed since
  std::string detail;              // refused: "tw/TWSHIP.DAT at byte 1234"; failed: the step
  Result result = Result::kOk;     // failed: the failing operation's result
};

// Looks for the journal and deals with it as Recovery says. With discard, a
// journal is deleted unread.
Recovery RecoverJournal(FileIo& real, const std::string& journalPath, bool discard = false);

}  // namespace io
