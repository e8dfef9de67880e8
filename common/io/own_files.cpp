/*
 * Finds the directory entry that stands for a listed name whatever its ASCII case, and reports
 * listed names that have several such entries. Resolving a listed name reads the directory again
 * each time, so no result is kept that a later create or rename could make stale.
 */
#include "io/own_files.h"

#include <algorithm>

namespace io {

std::string OwnFilesAnyCase::Resolve(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string upper = UpperAscii(base);
  if (std::find(names_.anyCase.begin(), names_.anyCase.end(), upper) == names_.anyCase.end()) return path;
  const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::vector<std::string> names;
  // For "/X" dir is empty, which would list the working directory, so the root is named outright.
  if (Failed(inner_.ListDirectory(slash == 0 ? "/" : dir, names))) return path;
  std::string found;
  for (const std::string& name : names) {
    if (UpperAscii(name) != upper) continue;
    if (name == base) return path;  // the name as written wins a clash
    // The loop goes on after this first match, since the exact spelling may still follow.
    if (found.empty()) found = name;
  }
  return prefix + (found.empty() ? upper : found);
}

std::vector<std::vector<std::string>> OwnNameClashes(FileIo& io, const std::string& dir, const SystemFiles& own) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> clashes;
  if (Failed(io.ListDirectory(dir, names))) return clashes;
  std::sort(names.begin(), names.end());
  for (const std::string& upper : own.anyCase) {
    std::vector<std::string> same;
    for (const std::string& name : names)
      if (UpperAscii(name) == upper) same.push_back(name);
    if (same.size() > 1) clashes.push_back(same);
  }
  return clashes;
}

}  // namespace io
