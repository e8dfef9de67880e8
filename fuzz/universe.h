// The universe targets' common part: a blob becomes the nine game files and
// the system's own files (fuzz_support.h gives the order), the settings are
// those of a full day, and one program runs on them. Whatever the files
// hold, the run must end with one of the program's documented exit codes,
// and no record file may lose bytes: records are rewritten in place or
// appended, never cut (TWCFIG.DAT is rewritten whole).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

#include "config/ini_file.h"
#include "fuzz/fuzz_support.h"

namespace fuzzsupport {

inline void LoadUniverse(Machine& m, const std::uint8_t* data, std::size_t size, bool withUninstallFile) {
  const auto chunks = SplitChunks(data, size, kUniverseChunks);
  for (std::size_t k = 0; k < kUniverseChunks; ++k) {
    if (!chunks[k]) continue;
    if (!withUninstallFile && UniversePath(k) == "KALDORNS.UI") continue;
    m.io.SetFile(UniversePath(k), *chunks[k]);
  }
  m.io.SetFile(config::kSettingsFileName, FullDaySettings());
}

template <class RunFunction>
void RunOnUniverse(const std::uint8_t* data, std::size_t size, bool withUninstallFile, RunFunction run,
                   std::initializer_list<int> exitCodes) {
  Machine m;
  LoadUniverse(m, data, size, withUninstallFile);
  std::map<std::string, std::size_t> before;
  for (const auto& [path, bytes] : m.io.files())
    if (path.rfind(std::string(kGameDir) + "/", 0) == 0 && path != UniversePath(0)) before[path] = bytes.size();
  const int code = m.Run(run);
  if (std::find(exitCodes.begin(), exitCodes.end(), code) == exitCodes.end()) std::abort();
  for (const auto& [path, sizeBefore] : before) {
    auto it = m.io.files().find(path);
    if (it == m.io.files().end() || it->second.size() < sizeBefore) std::abort();
  }
}

}  // namespace fuzzsupport
