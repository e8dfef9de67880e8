#include "engine/upkeep.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "console/text.h"
#include "empire/colour_codes.h"
#include "empire/empire_texts.h"
#include "empire/nav_hazard.h"
#include "empire/planet_ops.h"
#include "empire/territory.h"
#include "empire/uninstall_file.h"
#include "engine/reports.h"
#include "gamedb/record_ops.h"
#include "io/file_io.h"

namespace engine {

using namespace console;
using gamedb::Planet;
using gamedb::Sector;

namespace {

const std::string kTitle(empire::kEmpireTitle);
constexpr std::string_view kChevronText(&kChevron, 1);
const std::string kRegion(empire::kEmpireRegion);

using empire::IsEmpireSector;

bool IsEmpirePlanet(const Run& run, const Planet& planet) {
  return empire::IsHeldByEmpire(planet, run.EmpireOwnerCode);
}

std::int32_t PlanetCount(const Run& run) { return run.files.limits().planets; }
std::int32_t SectorCount(const Run& run) { return run.files.limits().sectors; }

std::string PlanetName(const Planet& planet) { return TrimRight(planet.Get(Planet::name)); }

// The planet records by the sector they were in when this was made,
// ascending; made at the first call of In, with one pass over the planet
// file. The upkeep's scans of a sector's planets read only these candidates,
// in the order a scan of every record would meet them, and test each in
// full as the scan would: nothing is found that the scan would miss, as long
// as no planet moves into a sector after the pass (the scans below only take
// planets out of sectors, or stop after placing one).
class PlanetsBySector {
 public:
  explicit PlanetsBySector(Run& run) : run_(run) {}
  // The planets whose sector field was s when the list was made (on the
  // first call), ascending.
  std::span<const std::int16_t> In(std::int32_t s) {
    if (first_.empty()) Make();
    if (s < 1 || static_cast<std::size_t>(s) + 1 >= first_.size()) return {};
    const auto at = static_cast<std::size_t>(s);
    return {planets_.data() + first_[at], static_cast<std::size_t>(first_[at + 1] - first_[at])};
  }

 private:
  // One scan of the planets; the lists end to end, by sector.
  void Make() {
    const std::size_t sectors = static_cast<std::size_t>(std::max(SectorCount(run_), 0));
    first_.assign(sectors + 2, 0);
    std::vector<std::pair<std::int16_t, std::int16_t>> found;  // sector, planet
    Planet planet;
    run_.files.ScanRecords(gamedb::GameFile::kPlanets, 1, PlanetCount(run_), planet, [&](std::int32_t p) {
      const std::int16_t at = planet.Get(Planet::sector);
      if (at >= 1 && static_cast<std::size_t>(at) <= sectors) {
        found.emplace_back(at, static_cast<std::int16_t>(p));
        ++first_[static_cast<std::size_t>(at) + 1];
      }
    });
    for (std::size_t k = 1; k < first_.size(); ++k) first_[k] += first_[k - 1];
    planets_.assign(found.size(), 0);
    std::vector<std::int32_t> next(first_.begin(), first_.end() - 1);
    for (const auto& [at, p] : found) planets_[static_cast<std::size_t>(next[static_cast<std::size_t>(at)]++)] = p;
  }

  Run& run_;
  std::vector<std::int32_t> first_;  // by sector, 0..sectors + 1
  std::vector<std::int16_t> planets_;
};

}  // namespace

void RunUpkeep(Run& run) {
  if (!run.flags.RestockToday) return;
  RestockPlanets(run);
  if (run.settings.AllowCitadelUpgrades) UpgradeCitadels(run);
  RestockSectorDefences(run);
  if (run.settings.AllowNewPlanets) CreatePlanet(run);
  DestroyEnemyPlanets(run);
  if (run.settings.AllowTerritoryExpansion) ExpandTerritory(run);
}

void RestockPlanets(Run& run) {
  run.StatusOf(Green(), kChevronText, " Restocking ", LightCyan(), kTitle, Green(), "'s Planets...");
  // Each planet is written back where it was read: the scan may read ahead.
  run.files.ScanRecords(gamedb::GameFile::kPlanets, 1, PlanetCount(run), run.planet, [&](std::int32_t p) {
    run.ReleaseTimeSlice();
    if (!IsEmpirePlanet(run, run.planet)) return;
    run.StatusOf(Green(), "  ", kChevronText, " Restocking Planet ", Magenta(), ShownText(PlanetName(run.planet)),
                 Green(), "...");
    empire::RestockPlanet(run.planet, run.settings);
    run.files.WritePlanet(p, run.planet);
  });
}

void UpgradeCitadels(Run& run) {
  run.StatusOf(Green(), kChevronText, " Upgrading ", LightCyan(), kTitle, Green(), "'s Citadels that are ready...");
  run.files.ScanRecords(gamedb::GameFile::kPlanets, 1, PlanetCount(run), run.planet, [&](std::int32_t p) {
    run.ReleaseTimeSlice();
    if (!IsEmpirePlanet(run, run.planet)) return;
    if (empire::CitadelReady(run.planet)) {
      run.StatusOf(Green(), "  ", kChevronText, " Upgrading Planet ", Magenta(), ShownText(PlanetName(run.planet)),
                   Green(), "'s Citadel...");
      empire::UpgradeCitadel(run.planet);
    }
    empire::ApplyCitadelLevel(run.planet);
    run.files.WritePlanet(p, run.planet);
  });
}

void RestockSectorDefences(Run& run) {
  const config::Settings& st = run.settings;
  run.Status(
      console::Concat(Green(), kChevronText, " Restocking ", LightCyan(), kTitle, Green(), "'s Sector Defenses..."));
  Sector& sector = run.sector;
  run.files.ScanRecords(gamedb::GameFile::kSectors, 1, SectorCount(run), sector, [&](std::int32_t s) {
    run.ReleaseTimeSlice();
    if (!IsEmpireSector(sector) || sector.Get(Sector::fighterOwner) != run.EmpireOwnerCode ||
        sector.Get(Sector::fighters) <= 0)
      return;
    const std::string number = IntText(s);
    run.StatusOf(Green(), "  ", kChevronText, " Restocking Fighters in Sector ", Yellow(), number, Green(), "...");
    const bool home = s == run.HomeSector;
    const std::int64_t fighters = home ? st.RestockHomeSectorFighters : st.RestockTerritorialFighters;
    const int armids = home ? st.RestockHomeSectorArmids : st.RestockTerritorialArmids;
    const int limpets = home ? st.RestockHomeSectorLimpets : st.RestockTerritorialLimpets;
    sector.Set(Sector::fighters, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                     std::int64_t{sector.Get(Sector::fighters)} + fighters, 0, kMaxSectorFighters)));
    const bool empireMines = sector.Get(Sector::mineOwner) == run.EmpireOwnerCode;
    if (empireMines && sector.Get(Sector::armids) > 0) {
      run.StatusOf(Green(), "    ", kChevronText, " Restocking Armid Mines in Sector ", Yellow(), number, Green(),
                   "...");
      sector.Set(Sector::armids,
                 static_cast<std::uint8_t>(std::min(sector.Get(Sector::armids) + armids, kMaxSectorMines)));
    }
    if (empireMines && sector.Get(Sector::limpets) > 0) {
      run.StatusOf(Green(), "      ", kChevronText, " Restocking Limpet Mines in Sector ", Yellow(), number, Green(),
                   "...");
      sector.Set(Sector::limpets,
                 static_cast<std::uint8_t>(std::min(sector.Get(Sector::limpets) + limpets, kMaxSectorMines)));
    }
    run.files.WriteSector(s, sector);
  });
}

void CreatePlanet(Run& run) {
  if (!run.random.Odds(run.settings.PlanetCreationOdds)) return;
  run.StatusOf(Green(), kChevronText, " Selecting a Sector in ", Yellow(), kRegion, Green(), " for a new planet...");
  const int maxPlanets = run.files.config().Get(gamedb::GameConfig::maxPlanetsPerSector);
  PlanetsBySector bySector(run);
  // Nothing is written until a planet is made: once there is no free
  // record there is none for the sectors after either.
  bool noFreeRecord = false;
  for (std::int32_t s = 1; s <= SectorCount(run); ++s) {
    run.files.ReadSector(s, run.sector);
    if (!IsEmpireSector(run.sector)) continue;
    int planets = 0;
    for (const std::int16_t p : bySector.In(s)) {
      run.ReleaseTimeSlice();
      run.files.ReadPlanet(p, run.planet);
      if (run.planet.Get(Planet::sector) == s && gamedb::PlanetInUse(run.planet)) ++planets;
    }
    if (planets >= maxPlanets) continue;
    const std::int16_t free = noFreeRecord ? std::int16_t{0} : gamedb::FindEmptyPlanet(run.files);
    noFreeRecord = free == 0;
    if (free == 0) {
      run.StatusOf(Green(), "  ", kChevronText, " No Planet records currently available...");
      continue;
    }
    // The free record as it is on disk, so the bytes the new planet does not
    // set are carried through.
    run.files.ReadPlanet(free, run.planet);
    empire::InitNewPlanet(run.planet, run.settings, run.random, run.files.config().Get(gamedb::GameConfig::currentDay));
    run.StatusOf(Green(), "  ", kChevronText, " Creating Planet ", Magenta(), ShownText(run.planet.Get(Planet::name)),
                 Green(), " in Sector ", Yellow(), IntText(s), Green(), "...");
    run.planet.Set(Planet::sector, static_cast<std::int16_t>(s));
    run.planet.Set(Planet::owner, run.EmpireOwnerCode);
    run.planet.Set(Planet::creatorName, empire::kEmpireTitle);
    run.files.WritePlanet(free, run.planet);
    return;
  }
}

void DestroyEnemyPlanets(Run& run) {
  run.StatusOf(Green(), "  ", kChevronText, " Scanning ", Yellow(), kRegion, Green(), " for ", LightRed(), "ENEMY",
               Green(), " planets...");
  PlanetsBySector bySector(run);
  // A sector is written back where it was read (the scan may read ahead);
  // the planets are another file.
  run.files.ScanRecords(gamedb::GameFile::kSectors, 1, SectorCount(run), run.sector, [&](std::int32_t s) {
    run.ReleaseTimeSlice();
    if (!IsEmpireSector(run.sector)) return;
    for (const std::int16_t p : bySector.In(s)) {
      run.ReleaseTimeSlice();
      run.files.ReadPlanet(p, run.planet);
      // A record out of use (a planet a commander destroyed keeps its
      // sector and name) is rubble, not a planet to destroy again.
      if (empire::IsSparedByEnemyPlanetStep(run.planet) || run.planet.Get(Planet::sector) != s ||
          !gamedb::PlanetInUse(run.planet))
        continue;
      const std::string name = PlanetName(run.planet);
      run.StatusOf(Green(), "    ", kChevronText, " Destroying planet ", Magenta(), ShownText(name), Green(), "...");
      run.Status(
          console::Concat(Green(), "    ", kChevronText, " Writing Planet Destroyed Message to Daily Journal... "));
      // The empire itself is the actor: no commander is at work during the upkeep.
      run.files.AppendJournal((ColourCode(11) + kTitle + empire::TildeColour(140, 0) + " DESTROYED " + ColourCode(2) +
                               " the planet " + ColourCode(5) + name)
                                  .substr(0, kPlayerTextLength));
      empire::AddNavHazard(run.sector, kDestroyedPlanetHazard);
      run.files.WriteSector(s, run.sector);
      run.planet.Set(Planet::name, "");
      run.planet.Set(Planet::inUse, 0);
      run.planet.Set(Planet::sector, 0);
      run.files.WritePlanet(p, run.planet);
    }
  });
}

void ExpandTerritory(Run& run) {
  const std::int32_t sectors = SectorCount(run);
  for (std::int32_t s = 1; s <= sectors; ++s) {
    run.ReleaseTimeSlice();
    run.files.ReadSector(s, run.sector);
    if (!IsEmpireSector(run.sector)) continue;
    std::array<std::int16_t, 6> warps{};
    for (int k = 0; k < 6; ++k) warps[static_cast<std::size_t>(k)] = run.sector.Get(Sector::warps, k);
    for (const std::int16_t t : warps) {
      // A warp outside the universe names no sector; it is passed over.
      if (t < 1 || t > sectors) continue;
      run.files.ReadSector(t, run.sector);
      if (IsEmpireSector(run.sector) || gamedb::IsFedSpace(run.files.config(), t) || run.InSpaceLane(t)) continue;
      const std::string oldRegion = run.sector.Get(Sector::regionName);
      const std::string shown = ShownText(TrimRight(oldRegion));
      run.console.StatusLine(
          Green() + "  " + kChevron + " Converting sector " + Yellow() + IntText(t) + Green() + " in ", LineEnd::kSame);
      run.console.StatusLine(oldRegion.empty() ? DarkGray() + "*Unexplored*" : Yellow() + shown, LineEnd::kSame);
      run.console.StatusLine(Green() + " to " + Yellow() + kRegion + Green() + "...");
      // Without its line the uninstaller could never give the sector its
      // name back: no line, no annexation (the same sector is the candidate
      // again on the next restock day).
      const std::string uninstall(empire::kUninstallFileName);
      if (const std::string cut = empire::CutNameLine(t, oldRegion, uninstall); !cut.empty()) run.Status(cut);
      if (const io::Result rc = empire::AppendUninstallLine(run.io, uninstall, empire::UninstallLine(t, oldRegion));
          io::Failed(rc)) {
        run.files.ReportIoError(rc, "appending to " + uninstall);
        run.StatusOf(Red(), "  ", kChevronText, " Sector ", LightRed(), IntText(t), Red(),
                     " is not annexed today: its line could not be written to ", LightRed(), uninstall, Red(), ".");
        return;
      }
      run.sector.Set(Sector::regionName, empire::kEmpireRegion);
      run.sector.Set(Sector::beacon, empire::kTerritoryBeacon);
      run.files.WriteSector(t, run.sector);
      return;
    }
  }
}

}  // namespace engine
