// The names of the files of the system that uses this door. The door itself
// names none: each program hands it the system's list (empire/own_files.h),
// and the tests their own.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace io {

struct SystemFiles {
  // Fixed names, in upper case, that are found whatever the case of the
  // directory entry (see own_files.h).
  std::vector<std::string> anyCase;
  // Whether a name (no directory; ASCII case ignored) is one of the
  // system's own files: only their stale temporaries are removed.
  std::function<bool(std::string_view name)> isOwn;
  // Names (no directory, any case) written at once, outside a run's
  // transaction: the run log and the lock.
  std::set<std::string> passThrough;
  std::string journal;     // the rollback journal of a commit
  std::string lock;        // the run lock of a directory
  std::string undoPrefix;  // the undo files are undoPrefix + "001" to "999"
};

}  // namespace io
