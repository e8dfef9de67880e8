// Undo files: the before-images of one committed run, kept in the working
// directory as PREFIX.nnn (nnn counting up, 001 to 999 and round again),
// so the last runs can be taken back. Layout (text lines end in CR LF; the
// images are raw bytes):
//
//   KALDUNDO 2
//   program kaldorns
//   day 12345                      currentDay of TWCFIG.DAT
//   time 1989-03-07 23:45:10       when the run committed
//   digest <64 hex>                SHA-256 of every after-image, in order
//   files <n>
//   then per file:
//     file <path length> <path>
//     existed <0|1> <size before> exists <0|1> <size after> regions <k>
//       mode <octal|->             permission bits of a file the run removed
//     then per region: region <offset> <before length> <after length>,
//     a line end, the before bytes, the after bytes, a line end
//   end <64 hex>                   SHA-256 of every byte before this line
//
// Files of version 1 ("KALDUNDO 1") have no "mode" part and are still
// read: a removed file they put back gets the usual permission bits.
//
// Taking a run back checks each region it wrote against what is there now:
// a region that no longer holds the run's after-image was changed since (the
// game was played) and is refused, or, when forced, left as it is while the
// rest is taken back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/change_set.h"
#include "io/file_io.h"

namespace io {

inline constexpr int kDefaultUndoKept = 7;
// The exit code of an undo that refuses because regions the runs wrote have
// been changed since (EX_DATAERR, as for a journal that cannot take a
// stopped run back for the same reason).
inline constexpr int kUndoRefusedExit = 65;

struct UndoRecord {
  std::string program;  // "kaldorns"
  int gameDay = 0;
  std::string time;    // "1989-03-07 23:45:10"
  std::string digest;  // of the after-images (DigestOf)
  ChangeSet changes;
};

// SHA-256 (hex) of every after-image of a change set, in order.
std::string DigestOf(const ChangeSet& changes);

std::string EncodeUndo(const UndoRecord& record);
// false with a reason for a file that is not a whole, intact undo file.
bool DecodeUndo(const std::string& bytes, UndoRecord& record, std::string& error);

// prefix + "007" (SystemFiles::undoPrefix); number 1 to 999.
std::string UndoFileName(std::string_view prefix, int number);
// The numbers of the undo files of dir, oldest first (by their count, which
// goes round after 999).
std::vector<int> ListUndoFiles(FileIo& io, const std::string& dir, std::string_view prefix);
// The number the next undo file takes.
int NextUndoNumber(const std::vector<int>& numbers);

// A region the run wrote that no longer holds what it wrote.
struct UndoConflict {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The record size of a file of fixed records, 0 for any other file.
using RecordSizeOf = std::size_t (*)(const std::string& path);

// Compares every region of the record with the files as they are now.
// A file that was created by the run and is gone, or that the run removed
// and that is there again, conflicts as a whole. With recordSize, a region
// of a record file conflicts record by record: each record that no longer
// holds the run's bytes, as a whole record; elsewhere a region as a whole.
Result FindUndoConflicts(FileIo& io, const UndoRecord& record, std::vector<UndoConflict>& conflicts,
                         RecordSizeOf recordSize = nullptr);

// Puts the before-images back, and each file's old size (a file the run
// made is removed). With conflicts given (from FindUndoConflicts), their
// bytes are left as they are; a file with a conflict keeps its size, and a
// file made or removed since is left alone.
Result ApplyUndo(FileIo& io, const UndoRecord& record, const std::vector<UndoConflict>& skip);

// Takes several runs back on io, newest first (runs in that order). Each run
// is checked against the files as the newer ones were left, and its
// conflicts are left as they are (as when forced); conflicts[k] are those of
// runs[k]. Whether to keep the result is the caller's: on a transaction it
// is committed or discarded whole.
Result TakeBack(FileIo& io, const std::vector<UndoRecord>& runs, std::vector<std::vector<UndoConflict>>& conflicts,
                RecordSizeOf recordSize = nullptr);

}  // namespace io
