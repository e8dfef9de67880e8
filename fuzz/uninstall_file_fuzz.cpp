// KALDORNS.UI as the uninstaller reads it, on a fixed universe with an
// installed empire. Whatever the file holds, the run ends with 0 or a game
// file's exit code, and only sectors the file names may get a new region
// name: every other sector keeps its name.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/text.h"
#include "empire/uninstall_file.h"
#include "fuzz/fuzz_support.h"
#include "gamedb/records.h"
#include "install/kaldinst.h"
#include "tools/twverse/twverse.h"
#include "uninstall/kaldunin.h"
#include "uninstall/removal.h"

namespace {

const std::map<std::string, std::vector<std::uint8_t>>& InstalledFiles() {
  static const auto files = [] {
    fuzzsupport::Machine m;
    twverse::MakeOptions options;
    options.sectors = 20;
    options.seed = 3;
    options.users = 8;
    options.ships = 12;
    options.planets = 8;
    io::Ignore(twverse::WriteUniverse(m.io, fuzzsupport::kGameDir, twverse::MakeUniverse(options)));
    m.io.SetFile("KALDORNS.INI", fuzzsupport::FullDaySettings());
    if (m.Run(install::KaldinstWork) != 0) std::abort();
    return m.io.files();
  }();
  return files;
}

std::string RegionOf(const std::vector<std::uint8_t>& sectors, std::size_t n) {
  gamedb::Sector s;
  if ((n + 1) * gamedb::Sector::kSize > sectors.size()) return {};
  std::copy_n(sectors.begin() + static_cast<std::ptrdiff_t>(n * gamedb::Sector::kSize), gamedb::Sector::kSize,
              s.bytes.begin());
  return s.Get(gamedb::Sector::regionName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzsupport::Machine m;
  m.io.files() = InstalledFiles();
  m.io.SetFile(empire::kUninstallFileName, text);
  const std::string sectorPath = std::string(fuzzsupport::kGameDir) + "/TWSECT.DAT";
  const std::vector<std::uint8_t> before = m.io.files()[sectorPath];

  const int code = m.Run([](frame::BatchContext& ctx) { return uninstall::KalduninWork(ctx, {}); });
  if (code != 0) std::abort();  // every game record is sound here

  std::set<std::int32_t> named;
  for (const std::string_view line : empire::UninstallLines(text)) named.insert(empire::ParseUninstallLine(line).sector);
  const std::vector<std::uint8_t>& after = m.io.files()[sectorPath];
  if (after.size() != before.size()) std::abort();
  for (std::size_t n = 1; n * gamedb::Sector::kSize < before.size(); ++n) {
    if (named.count(static_cast<std::int32_t>(n))) continue;
    const std::string was = RegionOf(before, n);
    // The empire's own names are the uninstaller's to change.
    if (was == "Kaldorn Star Empire" || was == "Kaldorn Neutral Zone") continue;
    if (RegionOf(after, n) != was) std::abort();
  }
  return 0;
}
