// What a run changed on disk, file by file: the form in which the
// transaction hands its work to the commit, to the undo files and to the
// preview summary. Paths are as the programs opened them (relative to the
// working directory, or absolute).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace io {

// One changed stretch of a file. before holds the bytes that were there
// (shorter than after, or empty, where the file grew), after the bytes the
// run leaves.
struct RegionChange {
  std::uint64_t offset = 0;
  std::string before;
  std::string after;
};

struct FileChange {
  std::string path;
  bool existedBefore = false;
  std::uint64_t sizeBefore = 0;
  bool existsAfter = false;
  std::uint64_t sizeAfter = 0;
  std::vector<RegionChange> regions;  // ascending, not overlapping
  // The permission bits of a file that was there and that the run removed,
  // where the file system has them: a file put back gets them again.
  std::optional<unsigned> permissionsBefore;
};

using ChangeSet = std::vector<FileChange>;

}  // namespace io
