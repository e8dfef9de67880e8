// The installation proper: the free-record check, the territory (the
// largest suitable nebula, its home sector and a one-warp neutral zone) and
// the empire's corporation, commanders, ships, home planets and defences.
//
// KALDORNS.UI, the uninstall file, is a DOS text file in the working
// directory with one line per converted sector, in the order of conversion
// (home sector, the rest of the nebula ascending, the neutral zone as
// converted; the daily engine appends the sectors it annexes):
//   columns 1-4  the sector number, right-aligned, blank-filled
//   5 to end     the sector's region name before the conversion, as stored
//                (0 to 41 characters, no trimming)
// Lines end in CR LF; no header, no separator, no closing line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "console/console.h"
#include "empire/own_files.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "io/file_io.h"

namespace install {

inline constexpr std::string_view kNeutralZoneBeacon = "< BEWARE - KALDORN NEUTRAL ZONE >";

// Records the installation needs free.
inline constexpr int kPlanetsNeeded = 3;
inline constexpr int kShipsNeeded = 6;
inline constexpr int kCorpsNeeded = 1;

// One line of KALDORNS.UI, CR LF included.
std::string UninstallLine(std::int32_t sector, const gamedb::Sector& record);

// The uninstall file, written line by line as sectors are converted.
class UninstallFile {
 public:
  explicit UninstallFile(io::FileIo& io, console::Console& out, std::string path = empire::kUninstallFileName);
  ~UninstallFile();
  UninstallFile(const UninstallFile&) = delete;
  UninstallFile& operator=(const UninstallFile&) = delete;

  // Creates the file, which must not exist yet: kOk, or kFileExists when a
  // file of that name is there and was left alone, or the failure.
  io::Result Create();
  bool IsOpen() const { return handle_ != io::kNoFile; }
  // Writes the sector's line before the record is changed. Without a file
  // nothing is written; a failed write is reported once, takes back what it
  // wrote of its line and ends the writing (the installation goes on, as
  // without a file).
  void RecordConvertedSector(std::int32_t sector, const gamedb::Sector& record);
  void Close();

 private:
  io::FileIo& io_;
  console::Console& out_;
  std::string path_;
  io::FileHandle handle_ = io::kNoFile;
  std::uint64_t written_ = 0;  // bytes of the whole lines written so far
};

// The sector file held in memory for the installation, which reads it again
// and again: read once, in record order and with the file's diagnostics;
// every write goes to the file at once and to the copy, so the copy is the
// file.
class SectorStore {
 public:
  explicit SectorStore(gamedb::GameFiles& files);
  int Count() const { return static_cast<int>(records_.size()) - 1; }
  bool Valid(int sector) const { return sector >= 1 && sector <= Count(); }
  // sector must be Valid.
  const gamedb::Sector& operator[](int sector) const { return records_[static_cast<std::size_t>(sector)]; }
  void Write(int sector, const gamedb::Sector& record);

 private:
  gamedb::GameFiles& files_;
  std::vector<gamedb::Sector> records_;  // index = sector number, 0 unused
};

// The pieces an installation works with.
struct InstallContext {
  gamedb::GameFiles& files;
  console::Console& out;
  const config::Settings& settings;
  const console::Clock& clock;
  console::Random& random;
  std::function<bool(int)> inSpaceLane;
  UninstallFile& uninstall;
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
  const std::vector<gamedb::Planet>& Planets();
  bool Excluded(int sector) const;  // FedSpace or in a major space lane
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
  std::vector<gamedb::Planet> planets_;
  bool planetsRead_ = false;
  gamedb::Planet planet_;
};

}  // namespace install
