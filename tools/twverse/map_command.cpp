// twverse map: the empire's territory, its neutral zone and every sector
// one warp from them, laid out by Graphviz and drawn as SVG.
#include <map>
#include <ostream>

#include "console/text.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"
#include "tools/twverse/inspect.h"
#include "tools/twverse/map_layout.h"
#include "tools/twverse/map_svg.h"

namespace twverse {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::User;

// Turns the game's records into an EmpireMap, lays it out, draws it and writes the SVG file.
// BuildEmpireMap first settles which sectors belong on the map, then gives each a position in
// map.sectors; planets, commanders and warps are attached through that position, so the sectors
// must be complete before those passes. MapCommand runs the chain from options to summary line,
// and reports its own failures by throwing InspectError.
EmpireMap BuildEmpireMap(Environment& env, const EmpireView& v, const std::string& gameDir) {
  const int count = v.SectorCount();
  // The sector's usable warps in slot order, without those out of range, back to itself or
  // repeated. With 100 sectors, slots 7, 7, 0, 5, 120, 9 of sector 5 give 7 and 9.
  auto warpsOf = [&](int s) {
    std::vector<int> w;
    for (int k = 0; k < 6; ++k) {
      int t = v.sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
      if (t >= 1 && t <= count && t != s && std::find(w.begin(), w.end(), t) == w.end()) w.push_back(t);
    }
    return w;
  };
  std::set<int> empireSectors;
  for (int s = 1; s <= count; ++s)
    if (v.AreaOf(s) != Area::kElsewhere) empireSectors.insert(s);
  if (empireSectors.empty())
    throw InspectError{kInspectFailure, "no sector of " + console::ShownPath(gameDir) +
                                            " belongs to the Kaldorn Star Empire or its neutral zone"};
  // The empire and every sector one warp away from it, either way.
  std::set<int> nodes = empireSectors;
  // Warps may run one way, so both ends are tested. The tests look at empireSectors, not at the
  // growing nodes, which stops the map one warp out: if 10 is the empire's, 11 warps to 10 and 12
  // only to 11, then 11 is added and 12 is not.
  for (int s = 1; s <= count; ++s)
    for (int t : warpsOf(s)) {
      if (empireSectors.count(s)) nodes.insert(t);
      if (empireSectors.count(t)) nodes.insert(s);
    }

  EmpireMap map;
  map.gameDay = v.config.Get(GameConfig::currentDay);
  map.home = v.home;
  std::map<int, int> index;
  for (int s : nodes) {
    // Taken before the push_back below, so the size is the position this sector will get. Nodes 4,
    // 9, 12 get 0, 1, 2.
    index[s] = static_cast<int>(map.sectors.size());
    MapSector m;
    m.number = s;
    switch (v.AreaOf(s)) {
      case Area::kHome: m.area = MapArea::kHome; break;
      case Area::kTerritory: m.area = MapArea::kTerritory; break;
      case Area::kNeutralZone: m.area = MapArea::kNeutralZone; break;
      case Area::kElsewhere:
        m.area = gamedb::IsFedSpace(v.config, static_cast<std::int16_t>(s)) ? MapArea::kFedSpace : MapArea::kOther;
    }
    const Sector& sec = v.sectors[static_cast<std::size_t>(s)];
    m.lane = v.lanes.count(s) > 0;
    m.port = sec.Get(Sector::portNumber) > 0;
    // Without a known owner there is no code to compare with, so neither flag is set.
    if (v.haveOwner) {
      m.fighters = sec.Get(Sector::fighterOwner) == v.ownerCode && sec.Get(Sector::fighters) > 0;
      m.mines = sec.Get(Sector::mineOwner) == v.ownerCode && (sec.Get(Sector::armids) || sec.Get(Sector::limpets));
    }
    std::string region = console::TrimRight(sec.Get(Sector::regionName));
    if (m.area == MapArea::kOther || m.area == MapArea::kFedSpace) m.note = Utf8(region);
    map.sectors.push_back(m);
  }
  auto planets = ReadRecords<Planet>(env, gameDir, gamedb::GameFile::kPlanets, false);
  for (std::size_t p = 1; p <= Last(planets, v.config.Get(GameConfig::planetCount)); ++p) {
    if (planets[p].Get(Planet::inUse) != 1) continue;
    auto it = index.find(planets[p].Get(Planet::sector));
    // Planets in sectors off the map are passed over.
    if (it == index.end()) continue;
    // The two flags are separate and only ever set, so a sector holding both kinds of planet shows
    // both, whatever the record order.
    MapSector& m = map.sectors[static_cast<std::size_t>(it->second)];
    (IsEmpirePlanet(v, planets[p]) ? m.empirePlanet : m.playerPlanet) = true;
  }
  auto users = ReadRecords<User>(env, gameDir, gamedb::GameFile::kUsers, false);
  for (std::size_t u = 1; u <= Last(users, v.config.Get(GameConfig::userCount)); ++u) {
    if (users[u].Get(User::inUse) != 1 || !IsCommander(users[u])) continue;
    if (auto it = index.find(users[u].Get(User::sector)); it != index.end())
      map.sectors[static_cast<std::size_t>(it->second)].commander = true;
  }
  // Holds every warp between two sectors of the map, including those joining two sectors outside
  // the empire.
  std::set<std::pair<int, int>> directed;
  for (int s : nodes)
    for (int t : warpsOf(s))
      if (nodes.count(t)) directed.insert({s, t});
  for (const auto& [s, t] : directed) {
    const bool both = directed.count({t, s}) > 0;
    // With 3 to 8 and 8 to 3 both present, the pair (3, 8) is kept as two-way and (8, 3) is
    // skipped. A lone 8 to 3 is kept in its own direction and marked one-way.
    if (both && t < s) continue;  // a two-way warp is drawn once
    map.warps.push_back({index[s], index[t], !both});
  }
  return map;
}

std::string DrawEmpireMap(const EmpireMap& map, bool standalone) {
  return MapSvg(map, LayOutMap(MapGraph(map)), standalone);
}

int MapCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--game", "--svg"}, o, positional, 0, env.err);
  // Checked before the game is read, so a missing option costs no work.
  if (o.svg.empty()) throw InspectError{kInspectUsage, "map needs --svg FILE"};
  const std::string gameDir = GameDirectory(env, o);
  EmpireView v = LoadView(env, o, gameDir);
  EmpireMap map = BuildEmpireMap(env, v, gameDir);
  const std::string text = DrawEmpireMap(map, true);
  // Written only once the whole drawing is in memory, so a failure in reading or layout leaves an
  // existing file as it was.
  if (io::Result rc = io::WriteFileAtomic(env.io, o.svg, text); io::Failed(rc))
    throw InspectError{kInspectFailure, "cannot write " + console::ShownPath(o.svg) + ": " + IoText(rc)};
  // Each true test adds one. The count can't exceed the number of sectors, so the unsigned
  // subtraction below can't wrap: 12 inside of 40 leaves 28 around them.
  std::size_t inside = 0;
  for (const MapSector& s : map.sectors)
    inside += s.area == MapArea::kHome || s.area == MapArea::kTerritory || s.area == MapArea::kNeutralZone;
  env.out << "twverse: map of " << inside << " empire and neutral zone sectors and " << map.sectors.size() - inside
          << " around them written to " << console::ShownPath(o.svg) << "\n";
  return kInspectDone;
}

}  // namespace twverse
