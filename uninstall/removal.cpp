#include "uninstall/removal.h"

#include <algorithm>
#include <vector>

#include "console/runtime.h"
#include "console/text.h"
#include "empire/colour_codes.h"
#include "empire/empire_texts.h"
#include "empire/territory.h"
#include "gamedb/owner_code.h"
#include "gamedb/record_ops.h"

namespace uninstall {

using namespace console;
using gamedb::Corp;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

namespace {

bool IsCorpRecord(std::int32_t n) { return n >= 1 && n <= gamedb::kCorpCount; }

// Matches the empire's name anywhere in the corporation's name and in any letter case, so a longer
// name that contains it counts too. That is why several corporations can match.
bool IsEmpireCorp(const Corp& corp) {
  return UpperText(corp.Get(Corp::corpName)).find(kEmpireName) != std::string::npos;
}

std::string Number(std::int64_t n, int width = 0) { return TrimLeft(IntText(n, width)); }

// The lines written one a sector, thousands a night, around their numbers
// and names: each piece, colours included, made once.
struct SectorLinePieces {
  std::string deleting = Red() + "  \xAF Deleting " + LightRed();
  std::string fighters = Red() + " deployed fighters in sector " + LightRed();
  std::string armids = Red() + " deployed Armid Mines in sector " + LightRed();
  std::string limpets = Red() + " deployed Limpet Mines in sector " + LightRed();
  std::string restoring = Red() + "  \xAF Restoring Sector " + LightRed();
  std::string inNebulae = Red() + " in Nebulae " + LightRed();
};

const SectorLinePieces& LinePieces() {
  static const SectorLinePieces pieces;
  return pieces;
}

// A sector the installer or the daily engine converted, and not yet restored.
bool IsConverted(const Sector& sector) {
  const std::string_view region = sector.View(Sector::regionName);
  return region == empire::kEmpireRegion || region == empire::kNeutralZoneRegion;
}

}  // namespace

Removal::Removal(gamedb::GameFiles& files, Console& out, const empire::EmpireState& state, bool enableTimeSlices)
    : files_(files),
      out_(out),
      state_(state),
      enableTimeSlices_(enableTimeSlices),
      empireOwnerCode_(empire::EmpireOwnerCode(state.EmpireCorpNumber)) {}

void Removal::Yield() const { ReleaseTimeSlice(enableTimeSlices_); }

// Empty until FindEmpireCorp has found a corporation, so the steps that use it must run after that
// call.
std::optional<std::int16_t> Removal::CorpCode() const {
  if (!corpRecord_) return std::nullopt;
  return gamedb::CorpOwnerCode(*corpRecord_);
}

bool Removal::FindEmpireCorp() {
  std::vector<std::int16_t> named;
  Corp corp;
  for (std::int32_t n = 1; n <= gamedb::kCorpCount; ++n) {
    files_.ReadCorp(n, corp);
    if (IsEmpireCorp(corp)) named.push_back(static_cast<std::int16_t>(n));
  }
  const bool stateValid = IsCorpRecord(state_.EmpireCorpNumber);
  const bool stateNamed = stateValid && std::find(named.begin(), named.end(), state_.EmpireCorpNumber) != named.end();
  // A corporation renamed, or blanked by an earlier run that stopped
  // halfway, is still the one KALDORNS.DAT names; a KALDORNS.DAT without a
  // usable number (left empty by an installation that stopped) leaves the
  // name to tell.
  if (stateNamed || (stateValid && named.empty())) {
    corpRecord_ = state_.EmpireCorpNumber;
  } else if (named.size() == 1) {
    corpRecord_ = named.front();
  } else if (named.size() > 1) {
    // A player's corporation may carry the empire's name: which one is the
    // empire's cannot be told, and a guess would cost a player his records.
    std::string list;
    for (std::size_t k = 0; k < named.size(); ++k)
      list += (k == 0 ? "" : k + 1 == named.size() ? " and " : ", ") + Number(named[k]);
    out_.FatalLine(Red() + "\xAF Corporations " + LightRed() + list + Red() + (named.size() == 2 ? " both" : " all") +
                   " carry the name " + LightRed() + kEmpireName + Red() + ",");
    out_.FatalLine(Red() + "  and " + LightRed() + empire::kEmpireStateFileName + Red() +
                   " names neither: nothing was removed.  Put the empire's");
    out_.FatalLine(Red() + "  corporation number on line 2 of " + LightRed() + empire::kEmpireStateFileName + Red() +
                   " and run " + LightRed() + "KALDUNIN" + Red() + " again.");
    return false;
  }
  if (corpRecord_) empireOwnerCode_ = gamedb::CorpOwnerCode(*corpRecord_);
  return true;
}

bool Removal::RemoveEmpire(const std::string_view* uninstallText) {
  // Decided before anything is changed: every step takes the same one.
  if (!FindEmpireCorp()) return false;
  RemoveLimpets();
  RemovePlanets();
  RemoveCorporation();
  RemoveCommanders();
  RemoveDeployments();
  if (uninstallText) RestoreSectors(*uninstallText);
  AppendJournalEntry();
  return true;
}

void Removal::RemoveLimpets() {
  out_.StatusLine(LightRed() + "\xAF Removing Limpets from Trader Ships...");
  // The same pass notes the owner of each ship in use for DeleteShipsOf:
  // no step before it changes a ship's owner or use.
  const std::int32_t ships = files_.limits().ships;
  shipOwners_.assign(static_cast<std::size_t>(std::max(ships, 0)) + 1, std::nullopt);
  Ship ship;
  files_.ScanRecords(gamedb::GameFile::kShips, 1, ships, ship, [&](std::int32_t n) {
    Yield();
    if (ship.Get(Ship::inUse) != 1) return;
    shipOwners_[static_cast<std::size_t>(n)] = ship.Get(Ship::owner);
    if (ship.Get(Ship::limpetOwner) != empireOwnerCode_) return;
    out_.StatusLine(Red() + "  \xAF Removing Limpet from ship: " + ShownText(TrimRight(ship.Get(Ship::name))));
    ship.Set(Ship::limpetOwner, std::int16_t{0});
    files_.WriteShip(n, ship);
  });
  shipOwnersRead_ = true;
}

void Removal::RemovePlanets() {
  out_.StatusLine(LightRed() + "\xAF Deleting/Unclaiming Planets...");
  Planet planet;
  files_.ScanRecords(gamedb::GameFile::kPlanets, 1, files_.limits().planets, planet, [&](std::int32_t n) {
    Yield();
    if (!empire::IsRemovedByUninstaller(planet, empireOwnerCode_)) return;
    // A planet the empire made and a player took since goes too; the line
    // says so, as the other views mark it lost.
    const std::string lost = empire::IsLostByEmpire(planet, empireOwnerCode_)
                                 ? " (lost to owner code " + IntText(planet.Get(Planet::owner)) + ")"
                                 : "";
    out_.StatusLine(Red() + "  \xAF Deleting Planet: " + ShownText(TrimRight(planet.Get(Planet::name))) + lost);
    gamedb::ClearPlanet(files_, n, planet);
  });
}

void Removal::RemoveCorporation() {
  out_.StatusLine(LightRed() + "\xAF Deleting Corporation...");
  bool anyNamed = false;
  Corp corp;
  // Record 0 is scanned too: it holds the copy an earlier run left there.
  for (std::int32_t n = 0; n <= gamedb::kCorpCount; ++n) {
    Yield();
    files_.ReadCorp(n, corp);
    if (!IsEmpireCorp(corp)) continue;
    files_.WriteCorp(0, corp);
    out_.StatusLine(Red() + "  \xAF Deleting Corp: " + ShownText(TrimRight(corp.Get(Corp::corpName))));
    gamedb::ClearCorp(files_, n, corp);
    if (IsCorpRecord(n)) anyNamed = true;  // record 0 is no corporation of the game
  }
  if (anyNamed) return;
  if (corpRecord_) {
    out_.StatusLine(Red() + "  \xAF No corporation named " + LightRed() + kEmpireName + Red() +
                    " found, using corporation " + LightRed() + Number(*corpRecord_) + Red() + " of " + LightRed() +
                    empire::kEmpireStateFileName + Red() + "...");
  } else {
    out_.StatusLine(Red() + "  \xAF No corporation of " + LightRed() + kEmpireName + Red() +
                    " found, its ships and deployments cannot be told...");
  }
}

void Removal::DeleteShipsOf(std::optional<std::int16_t> user) {
  const std::optional<std::int16_t> corpCode = CorpCode();
  // The ship file is read once, by RemoveLimpets or at the first deletion,
  // for the owner of each ship in use; only this step changes either
  // afterwards.
  const std::int32_t ships = files_.limits().ships;
  if (!shipOwnersRead_) {
    shipOwners_.assign(static_cast<std::size_t>(std::max(ships, 0)) + 1, std::nullopt);
    Ship ship;
    files_.ScanRecords(gamedb::GameFile::kShips, 1, ships, ship, [&](std::int32_t n) {
      if (ship.Get(Ship::inUse) == 1) shipOwners_[static_cast<std::size_t>(n)] = ship.Get(Ship::owner);
    });
    shipOwnersRead_ = true;
  }
  Ship ship;
  for (std::int32_t n = 1; n <= ships; ++n) {
    Yield();
    std::optional<std::int16_t>& owner = shipOwners_[static_cast<std::size_t>(n)];
    if (!owner) continue;
    if (!(user && *owner == *user) && !(corpCode && *owner == *corpCode)) continue;
    files_.ReadShip(n, ship);
    out_.StatusLine(Red() + "  \xAF Deleting Ship: " + ShownText(TrimRight(ship.Get(Ship::name))));
    gamedb::ClearShip(files_, n, ship);
    owner.reset();
  }
}

void Removal::RemoveCommanders() {
  out_.StatusLine(LightRed() + "\xAF Deleting Players & Ships...");
  bool anyCommander = false;
  User user;
  for (std::int32_t n = 1; n <= files_.limits().users; ++n) {
    Yield();
    // The second name tells a commander; only his record is read whole.
    files_.ReadUserPart(n, user, User::secondName.info(), User::secondName.info());
    if (!empire::IsCommanderAnyCase(user)) continue;
    files_.ReadUser(n, user);
    anyCommander = true;
    const auto number = static_cast<std::int16_t>(n);
    DeleteShipsOf(number);
    const std::string name = ShownText(TrimRight(user.Get(User::name)));
    out_.StatusLine(Red() + "  \xAF Deleting Player: " + name + "'s Messages");
    files_.PurgeMessages(number);
    out_.StatusLine(Red() + "  \xAF Deleting Player: " + name);
    gamedb::ClearUser(files_, n, user);
  }
  // The corporation's ships go with its first commander; when none is left
  // (deleted by the game, or by an earlier run), they go on their own.
  if (!anyCommander && corpRecord_) DeleteShipsOf(std::nullopt);
}

void Removal::RemoveDeployments() {
  out_.StatusLine(LightRed() + "\xAF Deleting Deployed Fighters and Mines...");
  const std::optional<std::int16_t> corpCode = CorpCode();
  const SectorLinePieces& pieces = LinePieces();
  Sector sector;
  files_.ScanRecords(gamedb::GameFile::kSectors, 1, files_.limits().sectors, sector, [&](std::int32_t s) {
    Yield();
    if (!corpCode) return;
    bool changed = false;
    // Thousands of these lines: each made in one piece.
    if (sector.Get(Sector::fighterOwner) == *corpCode) {
      out_.StatusLine(ConcatInto(line_, pieces.deleting, sector.Get(Sector::fighters), pieces.fighters, s));
      sector.Set(Sector::fighters, 0);
      sector.Set(Sector::fighterOwner, std::int16_t{0});
      changed = true;
    }
    if (sector.Get(Sector::mineOwner) == *corpCode) {
      out_.StatusLine(ConcatInto(line_, pieces.deleting, int{sector.Get(Sector::armids)}, pieces.armids, s));
      sector.Set(Sector::armids, std::uint8_t{0});
      out_.StatusLine(ConcatInto(line_, pieces.deleting, int{sector.Get(Sector::limpets)}, pieces.limpets, s));
      sector.Set(Sector::limpets, std::uint8_t{0});
      sector.Set(Sector::mineOwner, std::int16_t{0});
      changed = true;
    }
    if (changed) files_.WriteSector(s, sector);
  });
}

void Removal::RestoreSectors(std::string_view uninstallText) {
  out_.StatusLine(LightRed() + "\xAF Restoring Sector Information...");
  const std::int32_t sectors = files_.limits().sectors;
  const auto at = [](std::int32_t s) { return static_cast<std::size_t>(s); };
  // The lines name the sectors in the order they were converted, all over
  // the file: the records are read and written in two passes in the file's
  // order instead, the first telling which sectors are converted. Only the
  // second changes a region name.
  std::vector<bool> converted(at(std::max(sectors, 0)) + 1, false);
  Sector sector;
  files_.ScanRecords(gamedb::GameFile::kSectors, 1, sectors, sector,
                     [&](std::int32_t s) { converted[at(s)] = IsConverted(sector); });
  // Where in the text the line taken for each sector starts, plus one (0:
  // no line has named it).
  std::vector<std::size_t> lineOf(converted.size(), 0);
  const SectorLinePieces& pieces = LinePieces();
  std::string_view text = uninstallText, entry;
  for (std::size_t k = 0; empire::NextUninstallLine(text, entry); ++k) {
    Yield();
    // Every line is written with its four columns: a shorter one is what a
    // cut-off write left, and its number is not the sector's ("  1" of
    // "  12...").
    if (entry.size() < empire::kUninstallSectorColumns) {
      out_.StatusLine(Red() + "  \xAF Skipping line " + LightRed() + Number(static_cast<std::int64_t>(k) + 1) + Red() +
                      " of " + LightRed() + empire::kUninstallFileName + Red() +
                      ": it is cut short of its sector number...");
      continue;
    }
    const empire::UninstallEntry line = empire::ParseUninstallLine(entry);
    // A line naming no sector of this universe is reported and passed over,
    // so one bad line does not stop the removal halfway.
    if (line.sector < 1 || line.sector > sectors) {
      out_.StatusLine(Red() + "  \xAF Skipping line " + LightRed() + Number(static_cast<std::int64_t>(k) + 1) + Red() +
                      " of " + LightRed() + empire::kUninstallFileName + Red() + ": sector " + LightRed() +
                      Number(line.sector) + Red() + " is not in this universe...");
      continue;
    }
    // A sector the empire annexed from its own neutral zone has a second
    // line, holding the name the empire gave it; its first line holds the
    // name it had before the installation.
    if (lineOf[at(line.sector)] != 0) {
      out_.StatusLine(Red() + "  \xAF Skipping line " + LightRed() + Number(static_cast<std::int64_t>(k) + 1) + Red() +
                      " of " + LightRed() + empire::kUninstallFileName + Red() + ": sector " + LightRed() +
                      Number(line.sector) + Red() + " was restored from an earlier line...");
      continue;
    }
    lineOf[at(line.sector)] = static_cast<std::size_t>(entry.data() - uninstallText.data()) + 1;
    // Only a sector the empire holds was converted: a line naming any other
    // (forged by a region name that held a line end, or edited in) would
    // rename a sector of the players' and clear its beacon.
    if (!converted[at(line.sector)]) {
      out_.StatusLine(Red() + "  \xAF Skipping line " + LightRed() + Number(static_cast<std::int64_t>(k) + 1) + Red() +
                      " of " + LightRed() + empire::kUninstallFileName + Red() + ": sector " + LightRed() +
                      Number(line.sector) + Red() + " is not a sector of the empire...");
      continue;
    }
    const std::string_view shown = line.savedName.empty() ? std::string_view("*Unexplored Space*") : line.savedName;
    const std::size_t first = shown.find_first_not_of(' ');
    ConcatInto(line_, pieces.restoring, line.sector, pieces.inNebulae);
    AppendShownText(line_, first == std::string_view::npos ? std::string_view() : shown.substr(first));
    out_.StatusLine(line_);
  }
  // Each sector its line restores is written; a converted sector no line
  // restored keeps the empire's name: the sysop is told which, to name it
  // again by hand.
  files_.ScanRecords(gamedb::GameFile::kSectors, 1, sectors, sector, [&](std::int32_t s) {
    Yield();
    if (lineOf[at(s)] != 0 && converted[at(s)]) {
      std::string_view rest = uninstallText.substr(lineOf[at(s)] - 1), own;
      empire::NextUninstallLine(rest, own);
      const std::string_view saved = empire::ParseUninstallLine(own).savedName;
      sector.Set(Sector::regionName, saved.empty() || saved.front() == '*' ? std::string_view() : saved);
      sector.Set(Sector::beacon, "");
      sector.Set(Sector::fighters, 0);
      sector.Set(Sector::fighterOwner, std::int16_t{0});
      sector.Set(Sector::fighterMode, std::uint8_t{0});
      for (int w = 0; w < 3; ++w) sector.Set(Sector::words116, w, std::int16_t{0});
      sector.Set(Sector::armids, std::uint8_t{0});
      sector.Set(Sector::limpets, std::uint8_t{0});
      sector.Set(Sector::mineOwner, std::int16_t{0});
      files_.WriteSector(s, sector);
    }
    if (!IsConverted(sector)) return;
    out_.StatusLine(Red() + "  \xAF Sector " + LightRed() + Number(s) + Red() + " keeps the name " + LightRed() +
                    sector.Get(Sector::regionName) + Red() + ": no line of " + LightRed() + empire::kUninstallFileName +
                    Red() + " restores it...");
  });
}

// Makes no test of what was found, so a run in which no record matched appends the entry as well,
// and so does a repeated run.
void Removal::AppendJournalEntry() {
  files_.AppendJournal(empire::TildeColour(9, 0) + kEmpireName + empire::TildeColour(1, 0) +
                       " has been removed from this universe...");
}

}  // namespace uninstall
