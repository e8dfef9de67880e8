// The installation proper: the free-record check, the territory (the
// largest suitable nebula, its home sector and a one-warp neutral zone) and
// the empire's corporation, commanders, ships, home planets and defences.
// Each converted sector's old name goes to the uninstall file first
// (empire/uninstall_file.h).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "console/console.h"
#include "empire/uninstall_file.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "io/file_io.h"

namespace install {

inline constexpr std::string_view kNeutralZoneBeacon = "< BEWARE - KALDORN NEUTRAL ZONE >";

// Records the installation needs free.
inline constexpr int kPlanetsNeeded = 3;
inline constexpr int kShipsNeeded = 6;
inline constexpr int kCorpsNeeded = 1;

// The region names and warps of the sector file, held in memory for the
// installation, which scans them again and again: read once, in record
// order and with the file's diagnostics; every write goes to the file at
// once and to the copy, so the copy tells what the file holds. Each region
// name is kept once (a universe has a few dozen).
class SectorStore {
 public:
  explicit SectorStore(gamedb::GameFiles& files);
  int Count() const { return static_cast<int>(entries_.size()) - 1; }
  bool Valid(int sector) const { return sector >= 1 && sector <= Count(); }
  // sector must be Valid. The region's text stays valid for the store's life.
  std::string_view Region(int sector) const { return names_[Entry(sector).region]; }
  std::int16_t Warp(int sector, int slot) const { return Entry(sector).warps[static_cast<std::size_t>(slot)]; }
  // The sectors whose region is named region.
  int CountOf(std::string_view region) const;
  // The whole record, as the file holds it.
  gamedb::Sector Read(int sector) const;
  void Write(int sector, const gamedb::Sector& record);

 private:
  struct Held {
    std::uint32_t region = 0;  // index into names_
    std::array<std::int16_t, 6> warps{};
  };
  const Held& Entry(int sector) const { return entries_[static_cast<std::size_t>(sector)]; }
  Held Hold(const gamedb::Sector& record);

  gamedb::GameFiles& files_;
  std::vector<Held> entries_;      // index = sector number, 0 unused
  std::deque<std::string> names_;  // a deque: the map's keys view its strings
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  std::vector<int> counts_;  // sectors of each region, by index
  std::uint32_t lastRegion_ = 0;
};

// The pieces an installation works with.
struct InstallContext {
  gamedb::GameFiles& files;
  console::Console& out;
  const config::Settings& settings;
  const console::Clock& clock;
  console::Random& random;
  std::function<bool(int)> inSpaceLane;
  empire::UninstallFile& uninstall;
};

class Installation {
 public:
  explicit Installation(const InstallContext& ctx);

  // The number of commanders: AllowAllToPlay, kept within the six names.
  int CommanderCount() const;

  // Prints the check and, on a shortage, its line; true when every kind of
  // record has enough free ones.
  bool CheckFreeRecords();
  // The whole installation. Ends the program (console::ProgramExit) with 99
  // on a shortage or when KALDORNS.DAT cannot be created, with 1 when no
  // nebula can take the empire.
  void Install();

  // The steps, in the order Install runs them.
  std::int16_t BuildTerritory();
  std::int16_t CreateCorporation();
  void CreateCommanders(std::int16_t corporation, std::int16_t home);
  std::int16_t CreateHomePlanet(std::string_view name, std::int16_t corporation, std::int16_t home);
  const gamedb::Planet& planet() const { return planet_; }
  void SetUpDefences(std::int16_t corporation, std::int16_t home);

 private:
  struct Nebula {
    std::string_view name;
    int size = 0;
  };
  SectorStore& Sectors();
  // Whether a planet in use is in sector s (index s, 0 unused), read from
  // the planet file at the first call.
  const std::vector<bool>& PlanetSectors();
  bool Excluded(int sector) const;  // FedSpace or in a major space lane
  // The steps of BuildTerritory, in their order (ConvertNeutralZone last).
  void MeasureNebulae();
  void SortNebulae();
  const Nebula& ChooseNebula();
  void ConvertHomeSector(std::int16_t home);
  void ConvertNebula(std::string_view nebulaName);
  bool NebulaQualifies(const Nebula& nebula);
  std::int16_t ChooseHomeSector(std::string_view nebula);
  void ConvertNeutralZone();
  // The defence of one sector: fighters, both mine counts, owners, mode 0.
  void SetDefence(int sector, std::int32_t fighters, std::uint8_t armids, std::uint8_t limpets, std::int16_t owner);
  // Closes the game files, says why, and ends the run with kExitShortage.
  [[noreturn]] void CannotInstall(const std::vector<std::string>& reason);

  InstallContext ctx_;
  std::vector<Nebula> nebulae_;
  std::unique_ptr<SectorStore> sectors_;
  std::vector<bool> planetSectors_;
  bool planetsRead_ = false;
  gamedb::Planet planet_;
};

}  // namespace install
