// twverse empire: the territory and neutral zone, the home sector, the
// empire's planets, commanders and deployed defences.
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "console/calendar.h"
#include "console/text.h"
#include "gamedb/tables.h"
#include "tools/twverse/inspect.h"

namespace twverse {

namespace {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

// Sector numbers in lines of at most width characters after the indent.
void WrapNumbers(std::ostream& out, const std::vector<int>& numbers, const std::string& indent, std::size_t width) {
  // Words gather in line and are printed only when the next one would not fit, so the text still
  // held after the loop has to be printed on its own. An empty list prints nothing at all.
  std::string line;
  for (int n : numbers) {
    std::string word = std::to_string(n);
    // The 1 is the joining space. With width 76, a line of 72 characters and the number 1234 give
    // 72 + 1 + 4 = 77, so the line is printed first. The test for an empty line lets a number
    // wider than the limit stand alone without a blank line before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out << indent << line << "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out << indent << line << "\n";
}

}  // namespace

// Reads the view and the record tables first, then prints its sections in a fixed order: heading,
// home and corporation, sector lists, planets, commanders, deployed defences. Record numbers are
// used directly as vector indexes throughout, so a number taken from a record must be checked
// against the table before it is used.
int EmpireCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--game"}, o, positional, 0, env.err);
  const std::string gameDir = GameDirectory(env, o);
  EmpireView v = LoadView(env, o, gameDir);
  auto planets = ReadRecords<Planet>(env, gameDir, gamedb::GameFile::kPlanets);
  auto ships = ReadRecords<Ship>(env, gameDir, gamedb::GameFile::kShips);
  auto users = ReadRecords<User>(env, gameDir, gamedb::GameFile::kUsers);
  auto corps = ReadRecords<gamedb::Corp>(env, gameDir, gamedb::GameFile::kCorps, false);
  const std::int16_t today = v.config.Get(GameConfig::currentDay);
  std::ostream& out = env.out;

  out << "The Kaldorn Star Empire in " << console::ShownPath(gameDir) << ", game day " << today << " ("
      << console::MakeDateText(static_cast<std::int16_t>(today)) << ")\n";
  // Missing state is not an error: the report goes on, and the parts that need the state or a
  // known owner code are skipped or marked below.
  if (!v.statePresent) {
    out << "  " << console::ShownPath(JoinPath(o.dir, empire::kEmpireStateFileName))
        << " not found: the empire is not installed here (or was removed);\n"
           "  what follows is only what the empire's names still mark.\n";
  }
  // A home of 0 means that no home sector is known.
  out << "Home sector    " << (v.home ? std::to_string(v.home) : std::string("unknown")) << "\n";
  if (v.statePresent) {
    int c = v.state.EmpireCorpNumber;
    out << "Corporation    " << c << " (owner code " << v.ownerCode << ")";
    // The number comes from the state file, so it is checked at both ends before it indexes corps.
    // A number outside the table still has its line, just without a name.
    if (c >= 0 && static_cast<std::size_t>(c) < corps.size()) {
      std::string name = console::TrimRight(corps[static_cast<std::size_t>(c)].Get(gamedb::Corp::corpName));
      out << ", " << (name.empty() ? "an empty record" : Utf8(name));
    }
    out << "\n";
  }
  std::vector<int> territory, neutral;
  for (int s = 1; s <= v.SectorCount(); ++s) {
    Area a = v.AreaOf(s);
    // The home sector counts as territory here: a home with 5 territory sectors round it is
    // reported as 6. The deployed table further down keeps the two apart.
    if (a == Area::kHome || a == Area::kTerritory) territory.push_back(s);
    if (a == Area::kNeutralZone) neutral.push_back(s);
  }
  out << "Territory      " << territory.size() << (territory.size() == 1 ? " sector" : " sectors") << "\n";
  WrapNumbers(out, territory, "  ", 76);
  out << "Neutral zone   " << neutral.size() << (neutral.size() == 1 ? " sector" : " sectors") << "\n";
  WrapNumbers(out, neutral, "  ", 76);

  // Planets.
  // The planets the night holds, then those the empire made and lost, each
  // marked with the owner code that holds it now.
  std::vector<std::size_t> ours, lost;
  // Entry 0 is passed over, as planet numbers start at 1.
  for (std::size_t p = 1; p <= Last(planets, v.config.Get(GameConfig::planetCount)); ++p) {
    if (IsEmpirePlanet(v, planets[p])) ours.push_back(p);
    if (IsLostPlanet(v, planets[p])) lost.push_back(p);
  }
  out << "\nPlanets        " << ours.size() << "\n";
  if (!lost.empty()) out << "Lost planets   " << lost.size() << "\n";
  // The lost planets join the list only after both counts are printed. With 3 held and 2 lost, the
  // headings say 3 and 2 and the table has 5 rows, the held ones first.
  ours.insert(ours.end(), lost.begin(), lost.end());
  if (!ours.empty()) {
    out << "  planet  name                  sector  class             citadel  colonists   fuel ore   "
           "organics  equipment   fighters  shields  citadel credits\n";
    for (std::size_t p : ours) {
      const Planet& pl = planets[p];
      std::int64_t colonists = 0;
      for (int k = 0; k < 3; ++k) colonists += pl.Get(Planet::colonists, k);
      // The joined list no longer tells which planets are lost, so each row asks again.
      std::string held =
          IsLostPlanet(v, pl) ? "  (lost: held by owner code " + std::to_string(pl.Get(Planet::owner)) + ")" : "";
      // The name is padded before Utf8 sees it, so the column width is counted on the stored text
      // and not on the converted bytes. Citadel credits are held as floating point; the clamp to
      // 1e15 either way keeps llround within 64 bits, whose limit is about 9.2e18.
      out << "  " << Pad(std::to_string(p), 6, true) << "  " << Utf8(Pad(console::TrimRight(pl.Get(Planet::name)), 20))
          << "  " << Pad(std::to_string(pl.Get(Planet::sector)), 6, true) << "  "
          << Pad(std::string(gamedb::PlanetClassName(pl.Get(Planet::planetClass))), 16) << "  "
          << Pad(std::to_string(pl.Get(Planet::citadelLevel)), 7, true) << "  " << Pad(Number(colonists), 9, true)
          << "  " << Pad(Number(pl.Get(Planet::fuelOre)), 9, true) << "  "
          << Pad(Number(pl.Get(Planet::organics)), 9, true) << "  " << Pad(Number(pl.Get(Planet::equipment)), 9, true)
          << "  " << Pad(Number(pl.Get(Planet::fighters)), 9, true) << "  "
          << Pad(Number(pl.Get(Planet::shields)), 7, true) << "  "
          << Pad(Number(
                     static_cast<std::int64_t>(std::llround(std::clamp(pl.Get(Planet::citadelCredits), -1e15, 1e15)))),
                 15, true)
          << held << "\n";
    }
  }

  // Commanders.
  std::vector<std::size_t> commanders;
  for (std::size_t u = 1; u <= Last(users, v.config.Get(GameConfig::userCount)); ++u)
    if (IsCommander(users[u])) commanders.push_back(u);
  out << "\nCommanders     " << commanders.size() << "\n";
  if (!commanders.empty()) {
    // The last-on column is as wide as its longest text (a death delay's is
    // long), so the sector and ship columns stay in line.
    std::size_t lastOnWidth = 24;
    // The width starts at 24 and only grows: a longest text of 31 characters makes the heading and
    // every row use 31.
    for (std::size_t u : commanders)
      lastOnWidth = std::max(lastOnWidth, LastOnText(users[u].Get(User::lastOn), today).size());
    out << "  user  name       turns  " << Pad("last on", lastOnWidth) << "  sector  ship\n";
    for (std::size_t u : commanders) {
      const User& us = users[u];
      out << "  " << Pad(std::to_string(u), 4, true) << "  " << Utf8(Pad(console::TrimRight(us.Get(User::name)), 9))
          << "  " << Pad(std::to_string(us.Get(User::turns)), 5, true) << "  "
          << Pad(LastOnText(us.Get(User::lastOn), today), lastOnWidth) << "  "
          << Pad(std::to_string(us.Get(User::sector)), 6, true) << "  ";
      int sn = us.Get(User::shipNumber);
      // The order matters: the range is tested before the ship's record is read for its in-use
      // mark. Ship number 0 prints plain "none", while a number out of range or a record not in
      // use also names that number.
      if (sn >= 1 && static_cast<std::size_t>(sn) <= Last(ships, v.config.Get(GameConfig::shipCount)) &&
          ships[static_cast<std::size_t>(sn)].Get(Ship::inUse) == 1) {
        const Ship& sh = ships[static_cast<std::size_t>(sn)];
        std::string_view cls = gamedb::ShipClassNameTrimmed(sh.Get(Ship::shipClass));
        out << Utf8(console::TrimRight(sh.Get(Ship::name))) << " (#" << sn << ", "
            << (cls.empty() ? "class " + std::to_string(sh.Get(Ship::shipClass)) : std::string(cls)) << ", "
            << Number(sh.Get(Ship::fighters)) << " fighters, " << Number(sh.Get(Ship::shields)) << " shields)";
      } else {
        out << "none" << (sn ? " (ship " + std::to_string(sn) + " is not in use)" : "");
      }
      out << "\n";
    }
  }

  // Deployed fighters and mines.
  out << "\nDeployed       fighters and mines of owner code " << (v.haveOwner ? std::to_string(v.ownerCode) : "?")
      << "\n";
  // With no owner code known there is nothing to compare the sectors with, so the table is left
  // out and the heading shows "?".
  if (v.haveOwner) {
    struct Totals {
      int sectors = 0;
      std::int64_t fighters = 0, armids = 0, limpets = 0;
    };
    std::map<Area, Totals> totals;
    std::vector<std::string> elsewhere;
    for (int s = 1; s <= v.SectorCount(); ++s) {
      const Sector& sec = v.sectors[static_cast<std::size_t>(s)];
      // Fighters and mines have separate owners in a sector, so each is tested by itself. An owner
      // code left on a sector with a zero count does not match.
      bool figs = sec.Get(Sector::fighterOwner) == v.ownerCode && sec.Get(Sector::fighters) != 0;
      bool mines = sec.Get(Sector::mineOwner) == v.ownerCode && (sec.Get(Sector::armids) || sec.Get(Sector::limpets));
      if (!figs && !mines) continue;
      // The map creates a zeroed entry on first use. A sector counts once even if it holds both
      // fighters and mines, and only what the empire owns is added: 500 of its fighters beside
      // another owner's mines add 500 fighters and no mines.
      Totals& t = totals[v.AreaOf(s)];
      ++t.sectors;
      if (figs) t.fighters += sec.Get(Sector::fighters);
      if (mines) {
        t.armids += sec.Get(Sector::armids);
        t.limpets += sec.Get(Sector::limpets);
      }
      // These sectors are also listed one by one, for example "1234 (500 fighters, 3 armids, 0
      // limpets)"; both mine counts appear even if one is zero.
      if (v.AreaOf(s) == Area::kElsewhere) {
        std::string item = std::to_string(s) + " (";
        if (figs) item += Number(sec.Get(Sector::fighters)) + " fighters";
        if (mines)
          item += std::string(figs ? ", " : "") + std::to_string(sec.Get(Sector::armids)) + " armids, " +
                  std::to_string(sec.Get(Sector::limpets)) + " limpets";
        elsewhere.push_back(item + ")");
      }
    }
    out << "  area           sectors     fighters  armids  limpets\n";
    // This array sets the order of the rows, not the map.
    const std::pair<Area, const char*> rows[] = {{Area::kHome, "home sector"},
                                                 {Area::kTerritory, "territory"},
                                                 {Area::kNeutralZone, "neutral zone"},
                                                 {Area::kElsewhere, "elsewhere"}};
    for (const auto& [area, label] : rows) {
      // Indexing also creates the entry for an area where nothing was found, so all four rows are
      // printed, with zeros where needed.
      const Totals& t = totals[area];
      out << "  " << Pad(label, 13) << "  " << Pad(std::to_string(t.sectors), 7, true) << "  "
          << Pad(Number(t.fighters), 11, true) << "  " << Pad(Number(t.armids), 6, true) << "  "
          << Pad(Number(t.limpets), 7, true) << "\n";
    }
    if (!elsewhere.empty()) {
      out << "  dropped outside the territory and neutral zone, by sector:\n";
      std::string line;
      for (const std::string& item : elsewhere) {
        // The 2 is the comma and space between items: 60 + 2 + 15 = 77 is over 76, so the line is
        // printed first. The comma that ends a broken line is not counted in the 76.
        if (!line.empty() && line.size() + 2 + item.size() > 76) {
          out << "    " << line << ",\n";
          line.clear();
        }
        line += (line.empty() ? "" : ", ") + item;
      }
      // No test for an empty line is needed, since the list has at least one item and the last one
      // is still held here.
      out << "    " << line << "\n";
    }
  }
  return kInspectDone;
}

}  // namespace twverse
