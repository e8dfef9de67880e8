// Undo files: the before-images of one committed run, kept in the working
// directory as PREFIX.nnn (nnn counting up, 001 to 999 and round again),
// so the last runs can be taken back. Layout (text lines end in CR LF; the
// images are raw bytes):
//
//   KALDUNDO 4
//   program kaldorns
//   day 12345                      currentDay of TWCFIG.DAT
//   time 1989-03-07 23:45:10       when the run committed
//   digest <32 hex>                XXH3-128 of every after-image, in order
//                                  (digest.h)
//   directories <inode> <inode>    of the working and the game directory
//   files <n>
//   then per file:
//     file <working|game> <name length> <name>
//     existed <0|1> <size before> exists <0|1> <size after> regions <k>
//       mode <octal|->             permission bits of a file the run removed
//     then per region: region <offset> <before length> <after length>,
//     a line end, the before bytes, the after bytes, a line end
//   end <32 hex>                   XXH3-128 of every byte before this line
//
// Files of version 3 are the same with SHA-256 (64 hex) for the digest and
// the end. Files of versions 1 and 2 (SHA-256 too) name each file by its
// path ("file <path length> <path>") and have no "directories" line;
// version 1 has no "mode" part either. They are all still read, and used
// (versions 1 and 2 when every path is in the working or the game directory
// with a name of the set, run_files.h); a removed file that version 1 puts
// back gets the usual permission bits.
//
// An undo file names nothing but the files of run_files.h, in the two
// directories it is bound to (AdmitUndo): one copied from elsewhere, or
// forged, is refused before anything is read or written.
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
#include "io/run_files.h"

namespace io {

inline constexpr int kDefaultUndoKept = 7;
// The version of the undo files written.
inline constexpr int kUndoVersion = 4;

struct UndoRecord {
  std::string program;  // "kaldorns"
  int gameDay = 0;
  std::string time;    // "1989-03-07 23:45:10"
  std::string digest;  // of the after-images (DigestOf)
  ChangeSet changes;
  // Where each change's file is (named[k] for changes[k]) and the
  // directories it was written for: set by NameUndo, or read (version 3
  // and later).
  std::vector<NamedFile> named;
  Binding binding;
  int version = kUndoVersion;
};

// The digest (hex) of every after-image of a change set, in order, as an
// undo file of version keeps it: XXH3-128 from version 4, SHA-256 before.
std::string DigestOf(const ChangeSet& changes, int version = kUndoVersion);

// Names every change's file and binds the record to the directories of
// scope; false with the reason when a file is not one it may name.
bool NameUndo(FileIo& io, UndoRecord& record, const RunFiles& scope, std::string& why);
// The same for a record whose changes are given apart from it (those a
// transaction holds, not copied into the record).
bool NameUndo(FileIo& io, const ChangeSet& changes, UndoRecord& record, const RunFiles& scope, std::string& why);
// The bytes of a record named by NameUndo.
std::string EncodeUndo(const UndoRecord& record);
// The bytes of a record with these changes in place of its own.
std::string EncodeUndo(const UndoRecord& record, const ChangeSet& changes);
// The same made into memory of the caller's (a transaction's, which then
// keeps it as the file's content without a copy): UndoSize bytes of it.
std::size_t UndoSize(const UndoRecord& record, const ChangeSet& changes);
void EncodeUndoInto(const UndoRecord& record, const ChangeSet& changes, char* out);
// false with a reason for a file that is not a whole, intact undo file.
// The paths are not usable before AdmitUndo.
bool DecodeUndo(const std::string& bytes, UndoRecord& record, std::string& error);
// Whether a decoded record belongs here and names only files it may: bound
// to these directories (version 3 and later), every file of the set in one
// of them, none twice, sizes such a file can have and that its regions agree
// with.
// Sets each change's path as the programs open it; false with the reason.
bool AdmitUndo(FileIo& io, UndoRecord& record, const RunFiles& scope, std::string& why);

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
