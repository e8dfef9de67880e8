/*
 * Builds the game universes that the benchmarks run on, each a set of paths with their bytes, and
 * writes them to disk. The stages build on each other: Uninstalled generates a universe and its
 * settings, Installed runs the installation over that in memory, and Grown spreads the empire's
 * territory over an installed one. Each stage keeps its results in a static map keyed by its
 * arguments, so a universe is made once per process and the returned references stay valid as more
 * are added. Callers that want to change a universe must copy it first, as Grown does.
 */
#include "bench/support/universes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/clock.h"
#include "console/screen.h"
#include "empire/empire_texts.h"
#include "frame/batch.h"
#include "gamedb/records.h"
#include "gamedb/record_ops.h"
#include "install/kaldinst.h"
#include "io/file_io.h"
#include "support/memory_file_io.h"
#include "tools/twverse/twverse.h"

namespace bench {

using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;

// The caller owns the context returned, and also the screen and clock it is given by reference.
// Installed declares those two before the context so that they are destroyed after it.
frame::BatchContext* NewContext(io::FileIo& io, std::unique_ptr<console::Screen>& screen, console::FixedClock& clock) {
  static std::FILE* const devNull = std::fopen("/dev/null", "w");
  screen = console::MakePlainScreen(devNull);
  return new frame::BatchContext(io, *screen, clock, 1);
}

namespace {

// Every foreign ship without fighters, shields, Corbomite or photons; no
// foreign sector fighters or armids, no hazards; every foreign planet without
// fighters, shields and cannons.
void Tame(io::MemoryFileIo& io, std::int16_t empireOwner) {
  auto& ships = io.files()["tw/TWSHIP.DAT"];
  // Record 0 is skipped, and the bound leaves out an incomplete record at the end. Each record is
  // changed in a copy and then written back over its own bytes.
  for (std::size_t at = Ship::kSize; at + Ship::kSize <= ships.size(); at += Ship::kSize) {
    Ship s;
    std::copy_n(ships.begin() + static_cast<long>(at), Ship::kSize, s.bytes.begin());
    if (s.Get(Ship::owner) == empireOwner) continue;
    s.Set(Ship::fighters, 0);
    s.Set(Ship::shields, 0);
    s.Set(Ship::corbomite, std::uint16_t{0});
    s.Set(Ship::photonMissiles, std::uint8_t{0});
    std::copy(s.bytes.begin(), s.bytes.end(), ships.begin() + static_cast<long>(at));
  }
  auto& sectors = io.files()["tw/TWSECT.DAT"];
  for (std::size_t at = Sector::kSize; at + Sector::kSize <= sectors.size(); at += Sector::kSize) {
    Sector x;
    std::copy_n(sectors.begin() + static_cast<long>(at), Sector::kSize, x.bytes.begin());
    // Fighters and mines have separate owners and are judged separately: a sector with the
    // empire's fighters and foreign armids loses only the armids. The hazard goes from every
    // sector visited, the empire's own included.
    if (x.Get(Sector::fighterOwner) != empireOwner) x.Set(Sector::fighters, 0);
    if (x.Get(Sector::mineOwner) != empireOwner) x.Set(Sector::armids, std::uint8_t{0});
    x.Set(Sector::navHazard, std::uint8_t{0});
    std::copy(x.bytes.begin(), x.bytes.end(), sectors.begin() + static_cast<long>(at));
  }
  auto& planets = io.files()["tw/TWPLAN.DAT"];
  for (std::size_t at = Planet::kSize; at + Planet::kSize <= planets.size(); at += Planet::kSize) {
    Planet p;
    std::copy_n(planets.begin() + static_cast<long>(at), Planet::kSize, p.bytes.begin());
    if (p.Get(Planet::owner) == empireOwner) continue;
    p.Set(Planet::fighters, 0);
    p.Set(Planet::shields, std::uint16_t{0});
    p.Set(Planet::sectorCannon, std::uint8_t{0});
    p.Set(Planet::atmosphereCannon, std::uint8_t{0});
    std::copy(p.bytes.begin(), p.bytes.end(), planets.begin() + static_cast<long>(at));
  }
}

}  // namespace

// half divides the record counts and must not be 0: 1 gives 5000 sectors and 4000 ships, 2 gives
// 2500 and 2000. A bestClass of 0 or less keeps the default ship class.
const Files& Uninstalled(int half, int bestClass) {
  static std::map<std::pair<int, int>, Files> made;
  const auto key = std::make_pair(half, bestClass);
  if (auto it = made.find(key); it != made.end()) return it->second;
  twverse::MakeOptions options;
  options.sectors = 5000 / half;
  options.planets = 3000 / half;
  options.ships = 4000 / half;
  options.users = 2000 / half;
  options.seed = 5;
  const twverse::Universe u = twverse::MakeUniverse(options);
  io::MemoryFileIo io;
  io::Ignore(twverse::WriteUniverse(io, "tw", u));
  config::Settings s = config::EditorDefaults();
  s.PathToTW = "tw";
  s.EmpirePassword = "SECRET";
  s.DaysToRun = "1234567";
  s.DaysToRestock = "1234567";
  s.EnableSound = false;
  s.TurnsPerDay = 1000;
  if (bestClass > 0) s.BestShipClass = static_cast<std::uint8_t>(bestClass);
  config::WriteSettings(s, io, "KALDORNS.INI");
  io.SetFile("MAXHOPS.DAT", " 45\r\n");
  Files f;
  for (const auto& [path, bytes] : io.files()) f[path] = std::string(bytes.begin(), bytes.end());
  return made[key] = std::move(f);
}

const Files& Installed(int half, bool tame, int bestClass) {
  static std::map<std::tuple<int, bool, int>, Files> made;
  const auto key = std::make_tuple(half, tame, bestClass);
  if (auto it = made.find(key); it != made.end()) return it->second;
  io::MemoryFileIo io;
  for (const auto& [path, bytes] : Uninstalled(half, bestClass)) io.SetFile(path, bytes);
  {
    // The block destroys the context before the files in io are changed and copied below.
    console::FixedClock clock;
    std::unique_ptr<console::Screen> screen;
    std::unique_ptr<frame::BatchContext> ctx(NewContext(io, screen, clock));
    if (frame::RunProgram(*ctx, install::KaldinstWork) != 0) std::abort();
  }
  if (tame) {
    const std::string state = io.FileText("KALDORNS.DAT");
    // The corporation number is read from the start of the state file's second line, and the owner
    // value is -10 minus it: corporation 3 is owner -13.
    const int corp = std::atoi(state.substr(state.find('\n') + 1).c_str());
    Tame(io, static_cast<std::int16_t>(-10 - corp));
  }
  // The installation's log is dropped, so a night run on these files does not start with it in
  // place.
  io::Ignore(io.Remove("KALDORNS.LOG"));
  Files f;
  for (const auto& [path, bytes] : io.files()) f[path] = std::string(bytes.begin(), bytes.end());
  return made[key] = f;
}


namespace {

// Record n starts at byte n * kSize, counted from 0. Nothing checks the bounds, so the caller must
// keep n within the file.
template <class R>
R RecordAt(const std::string& file, std::size_t n) {
  R r;
  std::copy_n(file.begin() + static_cast<long>(n * R::kSize), R::kSize, reinterpret_cast<char*>(r.bytes.data()));
  return r;
}

template <class R>
void PutRecord(std::string& file, std::size_t n, const R& r) {
  std::copy_n(reinterpret_cast<const char*>(r.bytes.data()), R::kSize, file.begin() + static_cast<long>(n * R::kSize));
}

std::int16_t EmpireOwner(const Files& files) {
  const std::string& state = files.at("KALDORNS.DAT");
  const int corp = std::atoi(state.substr(state.find('\n') + 1).c_str());
  return static_cast<std::int16_t>(-10 - corp);
}

}  // namespace

const Files& Grown(int territory) {
  static std::map<int, Files> made;
  if (auto it = made.find(territory); it != made.end()) return it->second;
  Files f = Installed(1, true, 2);
  const std::int16_t owner = EmpireOwner(f);
  std::string& sectors = f.at("tw/TWSECT.DAT");
  const auto config = RecordAt<gamedb::GameConfig>(f.at("tw/TWCFIG.DAT"), 0);
  // Record 0 is not a sector, so a file of 5001 records gives a count of 5000; inside has one
  // element more so that it can be indexed by sector number.
  const std::size_t count = sectors.size() / Sector::kSize - 1;
  std::vector<bool> inside(count + 1, false);
  std::vector<std::int16_t> queue;
  for (std::size_t s = 1; s <= count; ++s)
    if (RecordAt<Sector>(sectors, s).Get(Sector::regionName) == empire::kEmpireRegion) {
      inside[s] = true;
      queue.push_back(static_cast<std::int16_t>(s));
    }
  // The sectors the empire already holds count towards territory, which is therefore a total: with
  // 20 held and 4500 asked for, 4480 are taken. If it holds enough already, nothing is taken.
  int have = static_cast<int>(queue.size());
  std::string& uninstall = f["KALDORNS.UI"];
  // Outwards from the territory along the warps, as the nightly expansion
  // grows it; a sector out of reach is taken in record order at the end.
  auto take = [&](std::size_t t) {
    Sector x = RecordAt<Sector>(sectors, t);
    std::string line = std::to_string(t);
    // The number is padded on the left to four characters, so sector 37 is written as two spaces
    // and 37.
    line.insert(0, line.size() < 4 ? 4 - line.size() : 0, ' ');
    // The old region name has to be saved before the next line overwrites it in x.
    uninstall += line + x.Get(Sector::regionName) + "\r\n";
    x.Set(Sector::regionName, empire::kEmpireRegion);
    x.Set(Sector::beacon, empire::kTerritoryBeacon);
    x.Set(Sector::fighters, 250);
    x.Set(Sector::fighterOwner, owner);
    x.Set(Sector::mineOwner, owner);
    x.Set(Sector::armids, std::uint8_t{25});
    x.Set(Sector::limpets, std::uint8_t{25});
    PutRecord(sectors, t, x);
    inside[t] = true;
    ++have;
  };
  // The queue grows while it is walked, so it is indexed; push_back could invalidate an iterator.
  // Taking from the front makes the growth breadth first, nearest sectors before farther ones.
  for (std::size_t at = 0; at < queue.size() && have < territory; ++at) {
    const Sector x = RecordAt<Sector>(sectors, static_cast<std::size_t>(queue[at]));
    for (int k = 0; k < 6 && have < territory; ++k) {
      const std::int16_t t = x.Get(Sector::warps, k);
      // Skips slots that hold no valid sector number, sectors already inside, which would
      // otherwise be counted and logged twice, and FedSpace. The range test must come before
      // inside is indexed.
      if (t < 1 || static_cast<std::size_t>(t) > count || inside[static_cast<std::size_t>(t)] ||
          gamedb::IsFedSpace(config, t))
        continue;
      take(static_cast<std::size_t>(t));
      queue.push_back(t);
    }
  }
  // Reached with something left to do only when the warps lead to no more free sectors. FedSpace
  // stays excluded, so the result can fall short of territory.
  for (std::size_t t = 1; t <= count && have < territory; ++t)
    if (!inside[t] && !gamedb::IsFedSpace(config, static_cast<std::int16_t>(t))) take(t);
  return made[territory] = std::move(f);
}

bool WriteFiles(const Files& files, const std::string& dir) {
  auto disk = io::MakePosixFileIo();
  // Creates dir and its tw directory before the files that go in them. A failed write ends the
  // loop and leaves the files written so far in place.
  if (std::system(("mkdir -p '" + dir + "/tw'").c_str()) != 0) return false;
  for (const auto& [path, bytes] : files)
    if (io::Failed(io::WriteFileAtomic(*disk, dir + "/" + path, bytes))) return false;
  return true;
}

}  // namespace bench
