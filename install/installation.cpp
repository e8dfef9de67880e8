/*
 * Puts the empire into a game universe: it checks for free records, turns the largest suitable
 * nebula into territory with a neutral zone around it, then makes the corporation, its commanders
 * with their ships, the home planets and the sector defences. The steps share one SectorStore,
 * which holds region names and warps in memory and follows each write, so a later step finds its
 * sectors by the names an earlier one gave them. The home sector and the corporation number pass
 * from the steps that choose them to the later ones and into the state file. A step that cannot go
 * on closes the game files and throws ProgramExit, which skips the rest.
 */
#include "install/installation.h"

#include <algorithm>
#include <limits>

#include "console/calendar.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "empire/colour_codes.h"
#include "empire/empire_state.h"
#include "empire/empire_texts.h"
#include "empire/planet_tables.h"
#include "empire/ship_builder.h"
#include "gamedb/game_day.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"

namespace install {

using namespace console;
using gamedb::Corp;
using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

namespace {

std::string Number(std::int64_t n) { return IntText(n); }

// The sector's region name in place (valid while the record is unchanged).
std::string_view RegionOf(const Sector& s) { return s.View(Sector::regionName); }

// Warp slot k of sector s, 0 when empty or not a sector of the universe.
int WarpOf(const SectorStore& sectors, int s, int k) {
  const int t = sectors.Warp(s, k);
  return sectors.Valid(t) ? t : 0;
}

// Counts the slots that lead to a sector of the universe, giving 0 to 6. Two slots with the same
// target count as two.
int WarpCount(const SectorStore& sectors, int s) {
  int n = 0;
  for (int k = 0; k < 6; ++k) n += WarpOf(sectors, s, k) != 0 ? 1 : 0;
  return n;
}

}  // namespace

// --- the sector file in memory ---------------------------------------------------

SectorStore::SectorStore(gamedb::GameFiles& files) : files_(files) {
  const int count = files.limits().sectors;
  entries_.reserve(static_cast<std::size_t>(count) + 1);
  // Entry 0 is a blank record, so that entries_ can be indexed by sector number and the empty name
  // becomes region 0. It is not added to counts_, which would otherwise show one unexplored sector
  // too many.
  entries_.push_back(Hold(Sector{}));
  Sector record;
  files.ScanRecords(gamedb::GameFile::kSectors, 1, count, record, [&](std::int32_t) {
    entries_.push_back(Hold(record));
    // This must follow Hold, which adds the counter when the name is new.
    ++counts_[entries_.back().region];
  });
}

// Reduces a record to what the searches need: a region number standing for its name, and the six
// warps. Equal names get the same number, so the text is stored once however many sectors bear it.
// The counts are left to the caller, since the constructor only adds a sector while Write also
// takes one away.
SectorStore::Held SectorStore::Hold(const Sector& record) {
  Held held;
  const std::string_view name = RegionOf(record);
  // Most sectors are unexplored (no name, held first as region 0) or named
  // as the sector before.
  if (name.empty() && !names_.empty()) {
    // names_ is empty only at the first call, the constructor's blank record; from then on number
    // 0 is taken and a nameless sector needs no lookup.
    held.region = 0;
  } else if (!names_.empty() && names_[lastRegion_] == name) {
    held.region = lastRegion_;
  } else if (const auto it = ids_.find(name); it != ids_.end()) {
    held.region = it->second;
  } else {
    held.region = static_cast<std::uint32_t>(names_.size());
    ids_.emplace(names_.emplace_back(name), held.region);
    // A new name starts at 0, because the caller counts the sector itself.
    counts_.push_back(0);
  }
  lastRegion_ = held.region;
  // The warps are kept as the file has them, even when they point outside the universe; WarpOf
  // turns such values into 0 when they are used.
  for (int k = 0; k < 6; ++k) held.warps[static_cast<std::size_t>(k)] = record.Get(Sector::warps, k);
  return held;
}

// Fetches the whole record from the file, as memory holds only its region and warps. Callers
// change that record and hand it to Write, so fields they do not touch keep their values.
Sector SectorStore::Read(int sector) const {
  Sector record;
  files_.ReadSector(sector, record);
  return record;
}

void SectorStore::Write(int sector, const Sector& record) {
  files_.WriteSector(sector, record);
  Held& held = entries_[static_cast<std::size_t>(sector)];
  // The old region must lose its sector before held is overwritten, as its number is known only
  // from there. Renaming one sector of a region of 12 leaves that region at 11 and raises the new
  // one by 1.
  --counts_[held.region];
  held = Hold(record);
  ++counts_[held.region];
}

// Gives 0 for a name that no sector has borne. A region whose sectors have all been renamed stays
// in ids_ with a count of 0.
int SectorStore::CountOf(std::string_view region) const {
  const auto it = ids_.find(region);
  return it == ids_.end() ? 0 : counts_[it->second];
}

// --- the installation --------------------------------------------------------------

Installation::Installation(const InstallContext& ctx) : ctx_(ctx) {}

// Keeps the setting between 1 and the number of commander names, so a setting of 0 still gives one
// commander and a large one cannot run past the name table. The record check, the member limit and
// the creation loop all use this count and must agree.
int Installation::CommanderCount() const {
  return std::clamp<int>(ctx_.settings.AllowAllToPlay, 1, static_cast<int>(gamedb::kCommanderNames.size()));
}

// Compares the free records with what the installation will use and reports the first kind that
// falls short. Nothing has been written by then, so a refusal here leaves the records as they
// were.
bool Installation::CheckFreeRecords() {
  auto& out = ctx_.out;
  out.StatusLine(Green() + "\xAF Checking for sufficient empty records...");
  struct Check {
    const char* text;
    std::int16_t (*count)(gamedb::GameFiles&);
    int needed;
    bool shortWhenBelow;  // corporations: short only when none is free
  };
  const Check checks[] = {
      {"Insufficient Empty Planet Records: ", gamedb::CountEmptyPlanets, kPlanetsNeeded, true},
      {"Insufficient Empty User Records: ", gamedb::CountEmptyUsers, CommanderCount(), true},
      {"Insufficient Empty Ship Records: ", gamedb::CountEmptyShips, kShipsNeeded, true},
      {"Insufficient Empty Corporate Records: ", gamedb::CountEmptyCorps, kCorpsNeeded, false},
  };
  for (const Check& c : checks) {
    const int found = c.count(ctx_.files);
    // With 3 commanders to make and 2 free user records, 2 < 3 is a shortage. For corporations one
    // free record is enough, whatever the needed number shown in the message.
    const bool shortage = c.shortWhenBelow ? found < c.needed : found == 0;
    if (!shortage) continue;
    out.FatalLine(Red() + c.text + LightRed() + IntText(found, 2) + Red() + " available, " + LightRed() +
                  IntText(c.needed, 2) + Red() + " required.");
    return false;
  }
  return true;
}

// Does not return: it throws after the message. Install relies on this, since it carries on below
// its calls without a return of its own.
void Installation::CannotInstall(const std::vector<std::string>& reason) {
  ctx_.files.CloseGameFiles();
  auto& out = ctx_.out;
  out.StatusLine("");
  out.FatalLine("SORRY- CANNOT INSTALL!");
  out.StatusLine("");
  for (const std::string& line : reason) out.FatalLine(line);
  throw ProgramExit{kExitShortage};
}

void Installation::Install() {
  auto& out = ctx_.out;
  if (!CheckFreeRecords()) {
    CannotInstall({"THE KALDORNS could not be installed, due to an insufficient number of empty",
                   "records available.  Try deleting some old users that do not play often,",
                   "or do a BIGBANG and specify a larger number of records for either Players,",
                   "Ships, Planets or Corporations."});
  }
  // The state file is created before the first sector is changed, so a directory that refuses it
  // stops the installation with the universe still as it was.
  empire::EmpireStateWriter state(ctx_.files.io());
  if (const io::Result rc = state.Create(); io::Failed(rc)) {
    ctx_.files.ReportIoError(rc, std::string("creating: ") + empire::kEmpireStateFileName);
    CannotInstall(
        {"THE KALDORNS could not be installed, due to the inability to create the data", "file KALDORNS.DAT."});
  }
  out.StatusLine(Green() + "  \xAF Sufficient empty records found, beginning installation...");

  const std::int16_t home = BuildTerritory();
  // Each number is written as soon as it is known, home sector first and corporation second. For
  // home 1234 and corporation 7 the lines hold 1234 and then 7.
  state.WriteLine(home);
  const std::int16_t corporation = CreateCorporation();
  state.WriteLine(corporation);
  if (const io::Result rc = state.Close(); io::Failed(rc)) {
    // The engine and the uninstaller cannot find the empire without it;
    // stop before the empire gets more records.
    ctx_.files.ReportIoError(rc, std::string("closing: ") + empire::kEmpireStateFileName);
    ctx_.files.CloseGameFiles();
    throw ProgramExit{kExitShortage};
  }

  CreateCommanders(corporation, home);
  // CreateHomePlanet fills planet_ and returns the record number without writing. The write must
  // come before the next name, or the search for an empty record could return the same one again.
  for (std::string_view name : gamedb::kHomePlanetNames) {
    const std::int16_t p = CreateHomePlanet(name, corporation, home);
    ctx_.files.WritePlanet(p, planet_);
  }
  // Finds its sectors by the region names that BuildTerritory has given them, so it cannot run
  // before it.
  SetUpDefences(corporation, home);

  // The journal is told last, so an installation that stopped at an earlier step is not announced.
  ctx_.files.AppendJournal(empire::TildeColour(12, 0) + "THE KALDORNS" + empire::TildeColour(4, 0) +
                           " have been unleashed in this universe...");
  ctx_.files.AppendJournal(empire::TildeColour(12, 0) + "Traders Beware...");
}

// --- the territory -------------------------------------------------------------------

SectorStore& Installation::Sectors() {
  // The sector file is read at the first use and the same store serves all later steps. A second
  // store would not see the names written through this one.
  if (!sectors_) sectors_ = std::make_unique<SectorStore>(ctx_.files);
  return *sectors_;
}

// Tells for each sector number whether a planet in use lies there. The planet file is scanned once
// and the answer kept, so planets made later in the run do not appear in it.
const std::vector<bool>& Installation::PlanetSectors() {
  if (!planetsRead_) {
    const int sectors = Sectors().Count();
    // One more than the sector count lets the sector number be the index; slot 0 is unused.
    planetSectors_.assign(static_cast<std::size_t>(std::max(sectors, 0)) + 1, false);
    const int count = std::max<int>(ctx_.files.limits().planets, 0);
    Planet planet;
    ctx_.files.ScanRecords(gamedb::GameFile::kPlanets, 1, count, planet, [&](std::int32_t) {
      const int s = planet.Get(Planet::sector);
      // The range test also protects the index: a planet record may name a sector that the
      // universe does not have.
      if (planet.Get(Planet::inUse) == 1 && s >= 1 && s <= sectors) planetSectors_[static_cast<std::size_t>(s)] = true;
    });
    planetsRead_ = true;
  }
  return planetSectors_;
}

// True for sectors the empire must not take. inSpaceLane may be left unset; then only FedSpace is
// excluded.
bool Installation::Excluded(int sector) const {
  return gamedb::IsFedSpace(ctx_.files.config(), static_cast<std::int16_t>(sector)) ||
         (ctx_.inSpaceLane && ctx_.inSpaceLane(sector));
}

// One planet or one excluded sector is enough to rule out the whole nebula. A nebula of size 0 is
// refused first, as the loop would find nothing against it and let it pass.
bool Installation::NebulaQualifies(const Nebula& nebula) {
  if (nebula.size == 0) return false;
  SectorStore& sectors = Sectors();
  for (int s = 1; s <= sectors.Count(); ++s) {
    if (sectors.Region(s) != nebula.name) continue;
    if (PlanetSectors()[static_cast<std::size_t>(s)]) return false;
    if (Excluded(s)) return false;
  }
  return true;
}

// Looks for the sector with the fewest warps, trying one warp first, then two, up to six; among
// equals the lowest number wins. If sector 5 has three warps and sectors 9 and 14 have two, the
// pass for one finds nothing and the pass for two returns 9.
std::int16_t Installation::ChooseHomeSector(std::string_view nebula) {
  auto& out = ctx_.out;
  SectorStore& sectors = Sectors();
  const int count = sectors.Count();
  // A sector has at most six warps; when no sector of the nebula has any,
  // the fewest is none and the lowest-numbered sector is home.
  for (int n = 1; n <= 6; ++n) {
    out.StatusLine(
        Green() + " \xAF Scanning for a home sector with only " + LightGreen() + Number(n) + Green() + " warp(s)...  ",
        LineEnd::kSame);
    for (int s = 1; s <= count; ++s) {
      if (sectors.Region(s) == nebula && WarpCount(sectors, s) == n) {
        out.StatusLine(LightGreen() + "Found One!");
        return static_cast<std::int16_t>(s);
      }
    }
    out.StatusLine(LightRed() + "Not Found...");
  }
  for (int s = 1; s <= count; ++s) {
    if (sectors.Region(s) == nebula) {
      out.StatusLine(Green() + " \xAF No sector with warps found, taking the first sector of " + LightGreen() +
                     std::string(nebula) + Green() + "...");
      return static_cast<std::int16_t>(s);
    }
  }
  return 0;  // not reached: a chosen nebula has sectors
}

// The territory: the largest nebula that can take it, its home sector, the
// rest of the nebula and the neutral zone around it.
std::int16_t Installation::BuildTerritory() {
  MeasureNebulae();
  SortNebulae();
  // A reference into nebulae_, so the list must not be changed or sorted again until ConvertNebula
  // is done with the name.
  const Nebula& chosen = ChooseNebula();
  const std::int16_t home = ChooseHomeSector(chosen.name);
  // The home sector goes first: once renamed it no longer matches the nebula, so ConvertNebula
  // passes it by and its own beacon stays. The neutral zone comes last because it is laid around
  // the finished territory.
  ConvertHomeSector(home);
  ConvertNebula(chosen.name);
  ConvertNeutralZone();
  ctx_.out.StatusLine("");
  return home;
}

// The size of each nebula, in table order.
void Installation::MeasureNebulae() {
  auto& out = ctx_.out;
  out.StatusLine(Green() + "\xAF Calculating Nebulae Sizes...");
  const SectorStore& sectors = Sectors();
  nebulae_.clear();
  for (std::string_view name : gamedb::kNebulaNames) {
    // The sectors are counted by the full table name; trimming is for display only, and the
    // untrimmed name is kept for the comparisons that follow.
    Nebula nebula{name, sectors.CountOf(name)};
    out.StatusLine(Green() + "  \xAF " + LightGreen() + TrimRight(name) + Green() + " is comprised of " + LightGreen() +
                   Number(nebula.size) + Green() + " sectors...");
    nebulae_.push_back(nebula);
  }
  out.StatusLine("");
}

// Ascending by size; equal sizes keep their table order.
void Installation::SortNebulae() {
  ctx_.out.StatusLine(Green() + "\xAF Sorting Nebulaes...");
  std::stable_sort(nebulae_.begin(), nebulae_.end(), [](const Nebula& a, const Nebula& b) { return a.size < b.size; });
}

// The largest nebula that qualifies; none ends the installation.
const Installation::Nebula& Installation::ChooseNebula() {
  auto& out = ctx_.out;
  const std::string empireName(empire::kEmpireRegion);
  out.StatusLine(Green() + "\xAF Searching for a Nebulae...");
  const Nebula* chosen = nullptr;
  // The list is ascending, so it is walked from the back. For sizes 5, 9 and 9 in table order the
  // third is tried first, then the second, then the first: of equal sizes the later table entry
  // wins.
  for (auto it = nebulae_.rbegin(); it != nebulae_.rend(); ++it) {
    const std::string name(it->name);
    out.StatusLine(Green() + "  \xAF Scanning " + LightGreen() + name + Green() + " for existing planets...");
    if (NebulaQualifies(*it)) {
      out.StatusLine(Green() + "    \xAF " + LightGreen() + name + Green() + " passed!");
      chosen = &*it;
      break;
    }
    // The last candidate has failed as well. It gets this closing message in place of the usual
    // failure line, and the run ends with kExitFailure before any sector is converted.
    if (std::next(it) == nebulae_.rend()) {
      ctx_.files.CloseGameFiles();
      out.FatalLine(LightRed() + "CANNOT INSTALL!");
      out.StatusLine("");
      out.FatalLine(Red() + "There are no nebulaes available to convert to the " + empireName + ", because");
      out.FatalLine(Red() + "they all either contain existing planets, or the ones that do not are in");
      out.FatalLine(Red() + "FedSpace or a Major Space Lane.  Either move a players existing home sector");
      out.FatalLine(Red() + "elsewhere or do a BIGBANG...");
      out.StatusLine("");
      throw ProgramExit{kExitFailure};
    }
    out.StatusLine(Red() + "    \xAF " + LightRed() + name + Red() +
                   " failed because it either contains existing planets,");
    out.StatusLine(Red() + "is located in FedSpace or in a Major Space Lane...");
  }
  if (!chosen) {  // not reached: the nebula table is never empty
    ctx_.files.CloseGameFiles();
    throw ProgramExit{kExitFailure};
  }
  out.StatusLine(Green() + "\xAF " + LightGreen() + std::string(chosen->name) + Green() + " will become the " +
                 LightGreen() + empireName + Green() + " with " + LightGreen() + IntText(chosen->size, 2) + Green() +
                 " sectors...");
  out.StatusLine("");
  return *chosen;
}

void Installation::ConvertHomeSector(std::int16_t home) {
  SectorStore& sectors = Sectors();
  ctx_.out.StatusLine(Green() + "\xAF Making " + LightGreen() + Number(home) + Green() + " the Home Sector...");
  Sector record = sectors.Read(home);
  // The old name is noted for the uninstaller first, because RegionOf looks into the record itself
  // and would show the new name after Set.
  ctx_.uninstall.RecordConvertedSector(home, RegionOf(record));
  record.Set(Sector::regionName, empire::kEmpireRegion);
  record.Set(Sector::beacon, empire::kHomeSectorBeacon);
  sectors.Write(home, record);
  ctx_.out.StatusLine("");
}

// Every other sector of the nebula, but those of FedSpace and the space
// lanes.
void Installation::ConvertNebula(std::string_view nebulaName) {
  auto& out = ctx_.out;
  const std::string empireName(empire::kEmpireRegion);
  const std::string nebula(nebulaName);
  SectorStore& sectors = Sectors();
  out.StatusLine(Green() + "\xAF Creating the rest of " + LightGreen() + empireName + Green() + "...");
  for (int s = 1; s <= sectors.Count(); ++s) {
    const std::string_view old = sectors.Region(s);
    if (old != nebula || Excluded(s)) continue;
    out.StatusLine(Green() + "  \xAF Converting sector " + LightGreen() + Number(s) + Green() + " in " + LightGreen() +
                   (old.empty() ? std::string("*Unexplored Space*") : ShownText(old)) + Green() + " to " +
                   LightGreen() + empireName + Green() + "...");
    // Number and old name are noted before the record is written, so no sector is renamed without
    // its old name having been handed over.
    ctx_.uninstall.RecordConvertedSector(s, old);
    Sector record = sectors.Read(s);
    record.Set(Sector::regionName, empire::kEmpireRegion);
    record.Set(Sector::beacon, empire::kTerritoryBeacon);
    sectors.Write(s, record);
  }
  out.StatusLine("");
}

// The neutral zone, one warp deep.
void Installation::ConvertNeutralZone() {
  auto& out = ctx_.out;
  SectorStore& sectors = Sectors();
  const int count = sectors.Count();
  const std::string zoneName(empire::kNeutralZoneRegion);
  out.StatusLine(Green() + "\xAF Creating The " + LightGreen() + zoneName + Green() + "...");
  for (int s = 1; s <= count; ++s) {
    // Keeps the zone one warp deep. If territory sector 10 leads to 30, sector 30 joins the zone,
    // but when the loop reaches 30 its region is not the empire's and its own warps are not
    // followed.
    if (sectors.Region(s) != empire::kEmpireRegion) continue;
    for (int k = 0; k < 6; ++k) {
      const int t = WarpOf(sectors, s, k);
      if (t == 0 || Excluded(t)) continue;
      const std::string_view old = sectors.Region(t);
      // Two territory sectors can lead to the same neighbour. It is converted at the first meeting
      // only; a second one would note the zone's name as the name to restore.
      if (old == empire::kEmpireRegion || old == empire::kNeutralZoneRegion) continue;
      out.StatusLine(Green() + "  \xAF Converting Sector " + LightGreen() + Number(t) + Green() + " in ",
                     LineEnd::kSame);
      out.StatusLine(LightGreen() + (old.empty() ? std::string(" Unexplored") : ShownText(old)), LineEnd::kSame);
      out.StatusLine(Green() + " to " + LightGreen() + zoneName + Green() + "...");
      ctx_.uninstall.RecordConvertedSector(t, old);
      Sector record = sectors.Read(t);
      record.Set(Sector::regionName, empire::kNeutralZoneRegion);
      record.Set(Sector::beacon, kNeutralZoneBeacon);
      sectors.Write(t, record);
    }
  }
}

// --- the empire ------------------------------------------------------------------

std::int16_t Installation::CreateCorporation() {
  auto& out = ctx_.out;
  auto& files = ctx_.files;
  out.StatusLine(Green() + "\xAF Creating " + LightGreen() + std::string(empire::kEmpireTitle) + Green() +
                 " Corporation...");
  const std::int16_t c = gamedb::FindEmptyCorp(files);
  if (c < 1) {
    // The record check has found one; the file changed under us.
    out.FatalLine(Red() + "Insufficient Empty Corporate Records: " + LightRed() + IntText(0, 2) + Red() +
                  " available, " + LightRed() + IntText(kCorpsNeeded, 2) + Red() + " required.");
    files.CloseGameFiles();
    throw ProgramExit{kExitShortage};
  }
  const int members = CommanderCount();
  // The limit is only ever raised: with 5 commanders a limit of 3 becomes 5, while a limit of 8
  // stays.
  if (files.config().Get(GameConfig::maxCorpMembers) < members) {
    out.StatusLine(Green() + "  \xAF Updating Configuration - Allowing " + LightGreen() + Number(members) + Green() +
                   " members on each corporation...");
    files.config().Set(GameConfig::maxCorpMembers, static_cast<std::uint8_t>(members));
    if (!files.RewriteGameConfig()) {
      // The file would still limit the corporation to fewer members than
      // the empire has commanders: reported, and the run stops before
      // it makes them (so nothing of it is kept).
      files.CloseGameFiles();
      throw ProgramExit{kExitShortage};
    }
  }
  Corp corp;
  // The record is read before it is filled, so fields not set below keep what the file had.
  files.ReadCorp(c, corp);
  corp.Set(Corp::corpName, empire::kEmpireTitle);
  corp.Set(Corp::founderName, gamedb::CommanderName(1));
  corp.Set(Corp::foundedOn, MakeDateText(files.config().Get(GameConfig::currentDay)));
  corp.Set(Corp::corpPassword, ctx_.settings.EmpirePassword);
  corp.Set(Corp::long102, std::int32_t{0});
  corp.Set(Corp::long106, std::int32_t{0});
  files.WriteCorp(c, corp);
  out.StatusLine("");
  return c;
}

void Installation::CreateCommanders(std::int16_t corporation, std::int16_t home) {
  auto& out = ctx_.out;
  auto& files = ctx_.files;
  const GameConfig& config = files.config();
  const std::int16_t today = config.Get(GameConfig::currentDay);
  const std::int16_t owner = empire::EmpireOwnerCode(corporation);
  const empire::ShipYard yard{ctx_.settings, today, ctx_.clock, ctx_.random};
  for (int k = 1; k <= CommanderCount(); ++k) {
    // Searched anew in each round. The two writes at the end of the round mark these records as
    // taken; moved out of the loop, they would let the next commander get the same pair.
    const std::int16_t u = gamedb::FindEmptyUser(files);
    const std::int16_t s = gamedb::FindEmptyShip(files);
    if (u < 1 || s < 1) {
      // The record check has found enough; the files changed under us.
      out.FatalLine(Red() + "\xAF No free " + (u < 1 ? "user" : "ship") + " record is left.");
      files.CloseGameFiles();
      throw ProgramExit{kExitShortage};
    }
    const std::string name(gamedb::CommanderName(k));
    out.StatusLine(Green() + "\xAF Creating User " + LightGreen() + name);

    User user;
    files.ReadUser(u, user);
    user.Set(User::name, name);
    user.Set(User::secondName, std::string(empire::kCommanderMark) + Number(k));
    // The day before the current game day.
    user.Set(User::lastOn, gamedb::DayAfter(today, -1));
    user.Set(User::status, std::int16_t{0});
    user.Set(User::turns, config.Get(GameConfig::turnsPerDay));
    user.Fill(User::block90, 0);
    user.Fill(User::exploredSectors, 0);
    user.Fill(User::secondSectorMap, 0);
    user.Set(User::amount1343, 0.0);
    user.Set(User::amount1353, 0.0);
    user.Set(User::word1351, std::int16_t{0});
    user.Set(User::word1361, std::int16_t{0});
    user.Set(User::amount1363, 500000.0);
    user.Fill(User::block1371, 0);
    user.Fill(User::bytes1397, 0);
    user.Set(User::sector, home);
    user.Set(User::sector1408, home);
    user.Set(User::deaths, std::uint8_t{0});
    user.Set(User::corpNumber, static_cast<std::uint8_t>(corporation));
    user.Set(User::inUse, std::uint8_t{1});
    user.Set(User::word1406, std::int16_t{0});
    // A draw from 0 to 1023 puts the alignment between -512 and -1535 and, drawn separately, the
    // experience between 512 and 1535; a draw of 23 gives -535 or 535. The ship yard uses the same
    // random source, so changing the order of the draws changes the empire a given seed produces.
    user.Set(User::alignment, static_cast<std::int32_t>(-512 - static_cast<std::int32_t>(ctx_.random.Below(1024))));
    user.Set(User::experience, static_cast<std::int32_t>(512 + ctx_.random.Below(1024)));
    // Ties the commander to the ship built below, which carries the corporation's owner code and
    // not the commander's number.
    user.Set(User::shipNumber, s);
    user.Set(User::amount1420, 100000.0);

    Ship ship;
    files.ReadShip(s, ship);
    // The class was checked at start; a commander's ship is never cloaked
    // and starts with ten limpets.
    empire::BuildEmpireShip(ship, s, ctx_.settings.InitialShipClass, owner, home, yard, empire::Cloak::kNone, k);
    // Set after BuildEmpireShip so that these values stand, whatever it put there.
    ship.Set(Ship::shipLimpets, std::uint8_t{10});
    ship.Set(Ship::interdictorShip, std::uint8_t{0});
    out.StatusLine(Green() + "  \xAF Creating " + LightGreen() + name + Green() + "'s Current Ship, " + LightGreen() +
                   ship.Get(Ship::name) + Green() + "...");
    files.WriteUser(u, user);
    files.WriteShip(s, ship);
  }
  out.StatusLine("");
}

// Fills planet_ from the settings and returns its record number; the caller writes it. The record
// is read first, so fields not set here keep the file's values.
std::int16_t Installation::CreateHomePlanet(std::string_view name, std::int16_t corporation, std::int16_t home) {
  auto& out = ctx_.out;
  auto& files = ctx_.files;
  const config::Settings& st = ctx_.settings;
  out.StatusLine(Green() + "\xAF Creating Home Planet " + LightGreen() + std::string(name) + Green() + " in sector " +
                 LightGreen() + Number(home) + Green() + "...");
  const std::int16_t p = gamedb::FindEmptyPlanet(files);
  if (p < 1) {
    out.FatalLine(Red() + "\xAF No free planet record is left.");
    files.CloseGameFiles();
    throw ProgramExit{kExitShortage};
  }
  const std::int16_t today = files.config().Get(GameConfig::currentDay);
  files.ReadPlanet(p, planet_);
  planet_.Set(Planet::name, UpperText(name));
  planet_.Set(Planet::creatorName, empire::kEmpireTitle);
  planet_.Set(Planet::createdDay, today);
  planet_.Set(Planet::day86, today);
  // Each of the three groups gets the full setting, so a setting of 1000 puts 3000 colonists on
  // the planet.
  for (int k = 0; k < 3; ++k) planet_.Set(Planet::colonists, k, st.InitialPlanetColonists);
  planet_.Set(Planet::fuelOre, st.InitialPlanetFuelOre);
  planet_.Set(Planet::organics, st.InitialPlanetOrganics);
  planet_.Set(Planet::equipment, st.InitialPlanetEquipment);
  planet_.Set(Planet::militaryReaction, std::uint8_t{0});
  planet_.Set(Planet::atmosphereCannon, std::uint8_t{100});
  planet_.Set(Planet::sectorCannon, std::uint8_t{0});
  // Drawn once and kept, because the construction days below depend on the same class together
  // with the citadel level.
  const int planetClass = static_cast<int>(ctx_.random.Below(7));
  planet_.Set(Planet::planetClass, static_cast<std::uint8_t>(planetClass));
  planet_.Set(Planet::fighters, st.InitialPlanetFighters);
  planet_.Set(Planet::citadelLevel, st.InitialPlanetCitadel);
  planet_.Set(Planet::sector, home);
  planet_.Set(Planet::inUse, std::uint8_t{1});
  planet_.Set(Planet::constructionDays,
              static_cast<std::int16_t>(empire::CitadelConstructionDays(planetClass, st.InitialPlanetCitadel)));
  planet_.Set(Planet::owner, empire::EmpireOwnerCode(corporation));
  // The shields are a 16-bit count; a larger setting gives the most it holds.
  planet_.Set(Planet::shields,
              static_cast<std::uint16_t>(std::clamp<std::int32_t>(st.InitialPlanetShieldLevel, 0, 65535)));
  planet_.Set(Planet::citadelCredits, static_cast<double>(st.InitialCitadelCredits));
  planet_.Set(Planet::word138, std::int16_t{50});
  planet_.Set(Planet::interdictor, std::uint8_t{1});
  planet_.Fill(Planet::block141, 0);
  return p;
}

// Replaces the fighters and mines of a sector, whoever owned them, and gives both to one owner.
// The record is read afresh, so the region name and beacon set by the conversion stay.
void Installation::SetDefence(int sector, std::int32_t fighters, std::uint8_t armids, std::uint8_t limpets,
                              std::int16_t owner) {
  SectorStore& sectors = Sectors();
  Sector record = sectors.Read(sector);
  record.Set(Sector::fighters, fighters);
  record.Set(Sector::fighterOwner, owner);
  record.Set(Sector::fighterMode, std::uint8_t{0});
  record.Set(Sector::armids, armids);
  record.Set(Sector::limpets, limpets);
  record.Set(Sector::mineOwner, owner);
  sectors.Write(sector, record);
}

// Works from the general to the particular, each pass overwriting the one before. The home sector
// bears the empire's region name, so it first gets the territorial numbers and then its own; the
// passes cannot be reordered.
void Installation::SetUpDefences(std::int16_t corporation, std::int16_t home) {
  auto& out = ctx_.out;
  const config::Settings& st = ctx_.settings;
  SectorStore& sectors = Sectors();
  const int count = sectors.Count();
  const std::int16_t owner = empire::EmpireOwnerCode(corporation);
  const std::string empireName(empire::kEmpireRegion);
  const std::string zoneName(empire::kNeutralZoneRegion);

  out.StatusLine(Green() + "\xAF Setting up default " + LightGreen() + empireName + Green() + " defenses...");
  for (int s = 1; s <= count; ++s) {
    if (sectors.Region(s) != empire::kEmpireRegion) continue;
    SetDefence(s, st.InitialTerritorialFighters, st.InitialTerritorialArmids, st.InitialTerritorialLimpets, owner);
  }
  out.StatusLine(Green() + "\xAF Setting up default " + LightGreen() + zoneName + Green() + " defenses...");
  for (int s = 1; s <= count; ++s) {
    if (sectors.Region(s) != empire::kNeutralZoneRegion) continue;
    SetDefence(s, st.InitialNeutralZoneFighters, st.InitialNeutralZoneArmids, st.InitialNeutralZoneLimpets, owner);
  }
  out.StatusLine(Green() + "\xAF Setting up default Home Sector Defenses...");
  if (!sectors.Valid(home)) return;
  SetDefence(home, st.InitialHomeSectorFighters, st.InitialHomeSectorArmids, st.InitialHomeSectorLimpets, owner);

  out.StatusLine(Green() + "\xAF Beefing Up Defenses in Warps leading into Home Sector...");
  // Whole-number half: a setting of 1501 gives 750.
  const std::int64_t extra = st.InitialTerritorialFighters / 2;
  for (int k = 0; k < 6; ++k) {
    // The sectors reinforced are those that the home sector's own warps point to.
    const int t = WarpOf(sectors, home, k);
    if (t == 0) break;
    // A sector already holding nearly the most fighters a sector can count
    // keeps that most instead of wrapping round to a negative count.
    const std::int64_t sum = static_cast<std::int64_t>(sectors.Read(t).Get(Sector::fighters)) + extra;
    // With 1000 territorial fighters, a territory neighbour goes from 1000 to 1500. One holding
    // 2147483600 would reach 2147484100, which the 64-bit sum can hold, and is set to 2147483647.
    const auto fighters = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    SetDefence(t, fighters, st.InitialHomeSectorArmids, st.InitialHomeSectorLimpets, owner);
  }
}

}  // namespace install
