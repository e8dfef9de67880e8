// What the fuzz targets share: a blob split into files, and one program run
// on an in-memory file system with a virtual screen and a fixed clock.
//
// A blob is a sequence of chunks, one per file in a fixed order: a 4-byte
// little-endian length, then that many bytes. The length FFFFFFFF means the
// file is missing; a length running past the end of the blob takes what is
// left, and files after the end of the blob are missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/screen.h"
#include "frame/batch.h"
#include "support/memory_file_io.h"

namespace fuzzsupport {

inline constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

inline std::vector<std::optional<std::string>> SplitChunks(const std::uint8_t* data, std::size_t size,
                                                           std::size_t count) {
  std::vector<std::optional<std::string>> files(count);
  std::size_t at = 0;
  for (std::size_t k = 0; k < count && at + 4 <= size; ++k) {
    const std::uint32_t len = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
                              static_cast<std::uint32_t>(data[at + 2]) << 16 |
                              static_cast<std::uint32_t>(data[at + 3]) << 24;
    at += 4;
    if (len == kMissing) continue;
    const std::size_t take = std::min<std::size_t>(len, size - at);
    files[k] = std::string(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  return files;
}

inline std::string JoinChunks(const std::vector<std::optional<std::string>>& files) {
  std::string blob;
  for (const auto& f : files) {
    const std::uint32_t len = f ? static_cast<std::uint32_t>(f->size()) : kMissing;
    for (int b = 0; b < 4; ++b) blob += static_cast<char>((len >> (8 * b)) & 0xFF);
    if (f) blob += *f;
  }
  return blob;
}

// The screen of an unattended run that nobody watches: it claims to be a
// terminal so that fatal reports are not copied to standard error.
class QuietScreen : public console::VirtualScreen {
 public:
  bool IsTerminal() const override { return true; }
};

// The game directory of the fuzz universes (PathToTW).
inline constexpr const char* kGameDir = "tw";

// The nine game files in blob order, TWCFIG.DAT first.
inline constexpr std::string_view kGameFileNames[] = {"TWCFIG.DAT", "TWSECT.DAT", "TWPORT.DAT",
                                                      "TWPLAN.DAT", "TWSHIP.DAT", "TWUSER.DAT",
                                                      "TWCORP.DAT", "TWSMF.DAT",  "TWOPENG.DAT"};
// The chunks after the game files in a fuzz universe blob: the files of
// ours a run reads beside them (not the product's list of its own files).
inline constexpr std::string_view kUniverseOwnChunks[] = {"KALDORNS.DAT", "KALDORNS.UI", "FEDSPACE.DAT", "0&9PORTS.DAT",
                                                          "MAXHOPS.DAT"};
inline constexpr std::size_t kUniverseChunks = std::size(kGameFileNames) + std::size(kUniverseOwnChunks);

inline std::string UniversePath(std::size_t chunk) {
  if (chunk < std::size(kGameFileNames)) return std::string(kGameDir) + "/" + std::string(kGameFileNames[chunk]);
  return std::string(kUniverseOwnChunks[chunk - std::size(kGameFileNames)]);
}

// Settings for a full day: every weekday a run and a restock, the game in
// kGameDir, a log with its colour sequences.
inline std::string FullDaySettings() {
  return "\r\n[GLOBAL]\r\nPathToTW=tw\r\nEmpirePassword=FUZZ\r\n"
         "[ATTACK]\r\nAllowClaimPlanets=Y\r\nAllowDestroyPlanets=Y\r\nAllowPhotons=Y\r\n"
         "AllowMineDisruptors=Y\r\nAllowPortDestruction=Y\r\nDestroyPortOdds=50\r\n"
         "FindCloakedPlayerOdds=50\r\nUseDeathDelay=Y\r\n"
         "[ADVANCEMENT]\r\nAllowNewPlanets=Y\r\nPlanetCreationOdds=100\r\nAllowTerritoryExpansion=Y\r\n"
         "AllowCitadelUpgrades=Y\r\nAllowFighterMineDrop=Y\r\nFighterDropOdds=50\r\nMaxFightersToDrop=250\r\n"
         "DroppedFighterMode=OFFENSIVE\r\nMineDropOdds=50\r\nMaxMinesToDrop=20\r\n"
         "[SHIPS]\r\nInitialShipClass=10\r\nBestShipClass=16\r\n"
         "[LOGGING]\r\nEnableLogging=Y\r\nANSIInLog=Y\r\n"
         "[MISCELLANEOUS]\r\nKillMessages=Y\r\nAllowAllToPlay=3\r\nAllowFedSpace=Y\r\nEnableSound=N\r\n"
         "DaysToRun=1234567\r\nDaysToRestock=1234567\r\nTurnsPerDay=40\r\nEnableTimeSlices=N\r\n"
         "EnablePathCalculations=Y\r\n"
         "[PLANETS]\r\nInitialPlanetFuelOre=1000\r\nInitialPlanetOrganics=1000\r\n"
         "InitialPlanetEquipment=1000\r\nInitialPlanetFighters=1000\r\nInitialPlanetColonists=1000\r\n"
         "InitialPlanetCitadel=3\r\nInitialCitadelCredits=1000\r\nInitialPlanetShieldLevel=500\r\n"
         "RestockPlanetFuelOre=100\r\nRestockPlanetOrganics=100\r\nRestockPlanetEquipment=100\r\n"
         "RestockPlanetFighters=100\r\nRestockPlanetColonists=100\r\nRestockPlanetShields=50\r\n"
         "[HOME SECTOR]\r\nInitialHomeSectorFighters=5000\r\nInitialHomeSectorArmids=50\r\n"
         "InitialHomeSectorLimpets=50\r\nRestockHomeSectorFighters=500\r\nRestockHomeSectorArmids=50\r\n"
         "RestockHomeSectorLimpets=50\r\n"
         "[TERRITORIAL]\r\nInitialTerritorialFighters=100\r\nInitialTerritorialArmids=10\r\n"
         "InitialTerritorialLimpets=10\r\nRestockTerritorialFighters=100\r\nRestockTerritorialArmids=10\r\n"
         "RestockTerritorialLimpets=10\r\n"
         "[NEUTRAL ZONE]\r\nInitialNeutralZoneFighters=10\r\nInitialNeutralZoneArmids=0\r\n"
         "InitialNeutralZoneLimpets=5\r\nRestockNeutralZoneFighters=10\r\nRestockNeutralZoneArmids=0\r\n"
         "RestockNeutralZoneLimpets=5\r\n";
}

// One program run in memory: a Wednesday, a fixed seed, no operator at the
// prompt (the end of input counts as ENTER).
struct Machine {
  io::MemoryFileIo io;
  QuietScreen screen;
  console::FixedClock clock{console::LocalTime{1995, 3, 8, 21, 5, 7, 0}};

  template <class RunFunction>
  int Run(RunFunction run, std::uint64_t seed = 11) {
    frame::BatchContext ctx(io, screen, clock, seed);
    ctx.console.SetLineSource([](std::string&) { return false; });
    return frame::RunProgram(ctx, run);
  }
};

}  // namespace fuzzsupport
