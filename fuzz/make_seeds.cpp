// Writes the seed corpora of the fuzz targets into DIR/<target>/: sample
// universes from twverse before and after an installation, the settings and
// state files the programs write, and damaged forms of them.
//   fuzz_make_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/settings.h"
#include "empire/empire_state.h"
#include "fuzz/fuzz_support.h"
#include "install/kaldinst.h"
#include "tools/twverse/twverse.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::kUniverseChunks;
using fuzzsupport::UniversePath;

void Save(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  // Binary mode keeps NUL bytes and line ends as they are given; a text stream on Windows would
  // turn each LF into CR LF. A file already there under the same name is replaced.
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Packs the universe held in io into one blob, chunk k being the file at UniversePath(k). A file
// that io does not hold stays nullopt, so JoinChunks can tell a missing file from an empty one.
std::string Blob(const io::MemoryFileIo& io) {
  std::vector<std::optional<std::string>> files(kUniverseChunks);
  for (std::size_t k = 0; k < kUniverseChunks; ++k)
    if (io.HasFile(UniversePath(k))) files[k] = io.FileText(UniversePath(k));
  return fuzzsupport::JoinChunks(files);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];

  // Settings: the editor's fresh file, a full day, and a hand-edited file.
  Save(dir / "ini", "editor_defaults", config::SettingsFileText(config::HeldTexts(config::EditorDefaults())));
  Save(dir / "ini", "full_day", fuzzsupport::FullDaySettings());
  // Keys in another case, blanks inside a number and around a section name, a key commented out,
  // and counts too large for 16 bits (70000) or for a byte (300).
  Save(dir / "ini", "hand_edited",
       "; edited by hand\n[planets]\ninitialplanetfuelore = 1 000\n;InitialPlanetFuelOre=5\n"
       "[ ATTACK]\nAllowPhotons=on\nDroppedFighterMode=toll\n[MISCELLANEOUS] \nDaysToRun=r\n"
       "TurnsPerDay=70000\nInitialHomeSectorArmids=300\n[GLOBAL]\nPathToTW=/srv/bbs/tw\n");

  // Uninstall files written by hand or cut short.
  Save(dir / "uninstall_file", "hand_edited",
       "  17Orion System\r\n1234\r\n   5*Unexplored Space\r\n  -3Bad\n99999Long\r\n\r\n   0Zero\r\n  1");
  Save(dir / "uninstall_file", "empty", "");

  // The state file.
  Save(dir / "state", "installed", empire::EmpireStateText(1234, 7));
  // Holds the first of the installed file's two numbers and lacks the second.
  Save(dir / "state", "one_line", "1234\r\n");
  // A number with a blank inside it and a bare LF, a negative number, and one beyond 32 bits.
  Save(dir / "state", "damaged", "12 34\n-5\r\n99999999999\r\n");

  // The first universes of a few sizes that take an installation.
  for (int sectors : {20, 30, 40, 60}) {
    int installedOfSize = 0;
    // Seeds are tried from 1 upwards until one installs, so a size gives one universe at most, and
    // none if 40 seeds fail. With 20 sectors and seed 3 the name is s20_3.
    for (std::uint64_t seed = 1; seed <= 40 && installedOfSize < 1; ++seed) {
      twverse::MakeOptions options;
      options.sectors = sectors;
      options.seed = seed;
      options.users = 8;
      options.ships = 12;
      options.planets = 8;
      fuzzsupport::Machine m;
      io::Ignore(twverse::WriteUniverse(m.io, fuzzsupport::kGameDir, twverse::MakeUniverse(options)));
      const std::string name = "s" + std::to_string(sectors) + "_" + std::to_string(seed);
      // Taken before the installation changes the files, but saved only once it has succeeded.
      const std::string fresh = Blob(m.io);

      m.io.SetFile(config::kSettingsFileName, fuzzsupport::FullDaySettings());
      if (m.Run(install::KaldinstWork) != 0) continue;
      ++installedOfSize;
      Save(dir / "universe_install", name, fresh);
      const std::string installed = Blob(m.io);
      Save(dir / "universe_run", name, installed);
      // The first and last sector records cut short.
      io::MemoryFileIo cut = m.io;
      // sect refers into the copy, so m.io stays whole for the caches and the uninstall file saved
      // below.
      auto& sect = cut.files()[UniversePath(1)];
      sect.resize(sect.size() - 64);
      Save(dir / "universe_run", name + "_sectors_cut", Blob(cut));

      std::vector<std::optional<std::string>> caches;
      // The order here is the chunk order, and stale_stamp below relies on it: it replaces index 1
      // and keeps the other two.
      for (const char* f : {"FEDSPACE.DAT", "0&9PORTS.DAT", "MAXHOPS.DAT"})
        caches.push_back(m.io.HasFile(f) ? std::optional<std::string>(m.io.FileText(f)) : std::nullopt);
      Save(dir / "caches", name, fuzzsupport::JoinChunks(caches));
      Save(dir / "uninstall_file", name, m.io.FileText("KALDORNS.UI"));
      // The damaged sets are made for one size only, as their names carry neither size nor seed
      // and another size would overwrite them.
      if (sectors == 20) {
        Save(dir / "caches", "missing", fuzzsupport::JoinChunks({std::nullopt, std::nullopt, std::nullopt}));
        Save(dir / "caches", "stale_stamp",
             fuzzsupport::JoinChunks({caches[0], std::string("   7\r\n 523\r\n1499\r\n"), caches[2]}));
        Save(dir / "caches", "garbage",
             fuzzsupport::JoinChunks(
                 {std::string("12\r\nabc\r\n0\r\n-4\r\n99999\r\n12"), std::string("x"), std::string("300\r\n")}));
      }
    }
  }
  return 0;
}
