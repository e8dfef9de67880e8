// What a dry run (--dry-run) would have changed: the night is played on the
// in-memory files, nothing reaches the disk, and the changes are told file
// by file at the end, in records for the game's record files and in bytes
// for the others.
#pragma once

#include <string>
#include <vector>

#include "io/change_set.h"

namespace frame {

inline constexpr const char* kDryRunOption = "dry-run";

struct FileSummary {
  std::string path;
  std::string what;  // "12 records changed, 3 added", "created, 84 bytes", ...
};

// One entry per changed file, in path order. Record files are known by their
// name (any case, in any directory).
std::vector<FileSummary> SummarizeChanges(const io::ChangeSet& changes);

// The record size of a game record file (known by its name, any case, in
// any directory), 0 for any other file.
std::size_t RecordSizeOf(const std::string& path);

// The records of a record file of this size that a change touched: records
// any of whose bytes were rewritten with different ones, and records added or
// cut at the end.
struct RecordCount {
  std::uint64_t changed = 0;
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
};
RecordCount CountRecords(const io::FileChange& change, std::size_t recordSize);

}  // namespace frame
