// The sample universe. Sectors 1-10 are FedSpace, linked among themselves
// and to the rest through sectors 7, 8 and 10. The rest hangs on a two-way
// spanning tree (so every sector is reachable from sector 1 and back), with
// extra two-way warps, a few one-way warps and some dead ends (one warp out,
// nothing else in). Nebulae are clusters grown along the warps; every other
// nebula, the largest first, is kept free of planets so an installer finds
// candidates. Players, their ships, corporations, planets and sector
// defences come after, each from the same generator in a fixed order.
#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/calendar.h"
#include "gamedb/owner_code.h"
#include "gamedb/tables.h"
#include "twverse.h"

namespace twverse {

namespace {

using gamedb::Corp;
using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Message;
using gamedb::Planet;
using gamedb::Port;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

// SplitMix64: small, fast, and the same sequence everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed ^ 0x4b616c646f726e73ULL) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // lo .. hi inclusive.
  int Range(int lo, int hi) { return hi <= lo ? lo : lo + Below(hi - lo + 1); }
  bool Percent(int p) { return Below(100) < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) {
      std::size_t j = static_cast<std::size_t>(Below(static_cast<int>(i)));
      std::swap(v[i - 1], v[j]);
    }
  }

 private:
  std::uint64_t state_;
};

constexpr std::int16_t kStartDay = 32573;
constexpr int kMaxWarps = 6;
constexpr int kFedSpace = 10;

const std::vector<std::string> kFirstNames{
    "Alan",  "Brenda", "Carl",   "Dana",  "Edgar", "Fiona", "Gus",   "Helga", "Ivan",  "Judy",
    "Kurt",  "Lena",   "Marcus", "Nadia", "Oscar", "Petra", "Quinn", "Rosa",  "Sven",  "Tara",
    "Ulric", "Vera",   "Walt",   "Xenia", "Yuri",  "Zelda", "Boris", "Cora",  "Dirk",  "Elsa"};
const std::vector<std::string> kLastNames{
    "Archer", "Baxter", "Castle", "Drake",  "Ellis",  "Fischer", "Grant",  "Hayes",
    "Irwin",  "Jansen", "Keller", "Lowell", "Mercer", "Novak",   "Orton",  "Pryce",
    "Quade",  "Rourke", "Slade",  "Thorne", "Upton",  "Vance",   "Walker", "Yates"};
const std::vector<std::string> kAliasFirst{
    "Black", "Red",   "Iron",   "Silver", "Night", "Storm", "Star",  "Void",
    "Solar", "Ghost", "Crimson", "Rogue", "Dark",  "Lone",  "Swift", "Cold"};
const std::vector<std::string> kAliasSecond{
    "Hawk",  "Wolf",   "Blade",  "Rider", "Fox",    "Viper", "Raven", "Trader",
    "Comet", "Hunter", "Jackal", "Baron", "Falcon", "Drifter", "Runner", "Lancer"};
const std::vector<std::string> kPortFirst{
    "Alpha",  "Beta",   "Gamma",  "Delta",  "Epsilon", "Zeta",  "Theta",  "Kappa",
    "Lambda", "Sigma",  "Tau",    "Omega",  "Rigel",   "Vega",  "Deneb",  "Altair",
    "Procyon", "Mira",  "Castor", "Pollux", "Regulus", "Spica", "Capella", "Arcturus"};
const std::vector<std::string> kPortSecond{
    "Prime", "Station", "Outpost", "Depot", "Exchange", "Hub",  "Terminal", "Market",
    "Base",  "Colony",  "Landing", "Point", "Reach",    "Gate", "Haven",    "Yards"};
const std::vector<std::string> kPlanetNames{
    "New Hope",  "Eden",      "Haven",   "Terra Nova", "Avalon",  "Elysium", "Arcadia",
    "Pandora",   "Tartarus",  "Gaia",    "Hesperus",   "Icarus",  "Nirvana", "Olympus",
    "Shangri-La", "Valhalla", "Zion",    "Xanadu",     "Hearth",  "Refuge",  "Bastion"};
const std::vector<std::string> kShipNames{
    "Star Runner", "Wanderer",  "Last Chance", "Profit",    "Nightfall", "Lucky Strike",
    "Endeavour",   "Bold Venture", "Maverick", "Free Spirit", "Iron Will", "Dawn Treader",
    "Sunchaser",   "Vagabond",  "Windfall",    "Persistence"};
const std::vector<std::string> kCorpNames{
    "The Crimson Syndicate", "Black Star Traders", "The Iron League",    "Solar Consortium",
    "The Free Traders",      "Nova Holdings",      "The Outer Rim Co.",  "Silver Fleet",
    "The Void Walkers",      "Deep Space Mining",  "The Night Guild",    "Galactic Freight"};
const std::vector<std::string> kBeacons{
    "Keep out!", "Private sector - turn back", "Trade here, pay the toll",
    "Welcome, traders", "Mined. You were warned.", "Property of the Syndicate"};

std::string TimeText(Rng& rng) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", rng.Range(1, 12), rng.Below(60),
                rng.Below(60), rng.Percent(50) ? "AM" : "PM");
  return text;
}

// The warp lists while they are built.
class WarpGraph {
 public:
  explicit WarpGraph(int sectors) : warps_(static_cast<std::size_t>(sectors) + 1) {}
  int Count(int s) const { return static_cast<int>(warps_[Idx(s)].size()); }
  bool Full(int s) const { return Count(s) >= kMaxWarps; }
  bool Has(int a, int b) const {
    const auto& w = warps_[Idx(a)];
    return std::find(w.begin(), w.end(), b) != w.end();
  }
  bool AddOneWay(int a, int b) {
    if (a == b || Full(a) || Has(a, b)) return false;
    warps_[Idx(a)].push_back(b);
    return true;
  }
  bool AddTwoWay(int a, int b) {
    if (a == b || Full(a) || Full(b) || Has(a, b) || Has(b, a)) return false;
    warps_[Idx(a)].push_back(b);
    warps_[Idx(b)].push_back(a);
    return true;
  }
  const std::vector<int>& Of(int s) const { return warps_[Idx(s)]; }
  std::vector<int>& Of(int s) { return warps_[Idx(s)]; }

 private:
  static std::size_t Idx(int s) { return static_cast<std::size_t>(s); }
  std::vector<std::vector<int>> warps_;
};

// order: the outer sectors in the order they join the tree; its first three
// are the exits from FedSpace and must not be dead ends.
void BuildWarps(Rng& rng, int n, const std::vector<int>& order, const std::vector<bool>& deadEnd,
                WarpGraph& g) {
  // FedSpace: sector 1 reaches 2-7 directly; 8, 9 and 10 hang off the ring.
  static constexpr int kFedLinks[][2] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7},
                                         {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 2},
                                         {2, 8}, {4, 9}, {6, 10}, {8, 9}, {9, 10}};
  for (const auto& link : kFedLinks) g.AddTwoWay(link[0], link[1]);

  static constexpr int kExits[] = {8, 10, 7};
  std::vector<int> placed;  // sectors that may take more tree branches
  for (std::size_t i = 0; i < order.size(); ++i) {
    int s = order[i];
    int parent = 0;
    if (i < 3) {
      parent = kExits[i];
    } else {
      for (int tries = 0; tries < 16 && parent == 0; ++tries) {
        int c;
        if (rng.Percent(50) && placed.size() > 24) {
          c = placed[placed.size() - 1 - static_cast<std::size_t>(rng.Below(24))];
        } else {
          c = rng.Pick(placed);
        }
        if (g.Count(c) < kMaxWarps - 1) parent = c;
      }
      std::size_t start = static_cast<std::size_t>(rng.Below(static_cast<int>(placed.size())));
      for (std::size_t k = 0; parent == 0 && k < placed.size(); ++k) {
        int c = placed[(start + k) % placed.size()];
        if (!g.Full(c)) parent = c;
      }
      if (parent == 0) {
        // Every candidate is full: only possible in tiny universes; hang the
        // sector off any outer sector with room.
        for (int c = kFedSpace + 1; c <= n && parent == 0; ++c)
          if (c != s && !g.Full(c) && g.Count(c) > 0 && !deadEnd[static_cast<std::size_t>(c)]) parent = c;
      }
    }
    g.AddTwoWay(s, parent);
    if (!deadEnd[static_cast<std::size_t>(s)]) placed.push_back(s);
  }

  auto randomOuter = [&]() { return rng.Range(kFedSpace + 1, n); };
  auto usable = [&](int s) { return !deadEnd[static_cast<std::size_t>(s)]; };
  // Extra two-way warps, mostly to a sector a few warps away, so the space
  // has local loops as well as long jumps.
  auto link = [&](int a) {
    int b = a;
    if (rng.Percent(60)) {
      for (int step = rng.Range(2, 3); step > 0; --step) b = rng.Pick(g.Of(b));
    } else {
      b = randomOuter();
    }
    return b > kFedSpace && usable(b) && g.AddTwoWay(a, b);
  };
  // The tree's leaves that are not meant as dead ends get a second warp.
  for (int s : order) {
    if (!usable(s)) continue;
    for (int tries = 0; tries < 8 && g.Count(s) < 2; ++tries) link(s);
  }
  int twoWay = (n - kFedSpace) * 30 / 100;
  for (int k = 0; k < twoWay; ++k) {
    int a = randomOuter();
    if (usable(a)) link(a);
  }
  int oneWay = (n - kFedSpace) * 8 / 100;
  for (int k = 0; k < oneWay; ++k) {
    int a = randomOuter(), b = randomOuter();
    if (usable(a) && usable(b)) g.AddOneWay(a, b);
  }
  for (int s = 1; s <= n; ++s) std::sort(g.Of(s).begin(), g.Of(s).end());
}

struct Nebula {
  int number;  // in the name table
  bool settled;  // planets allowed
  std::vector<int> sectors;
};

std::vector<Nebula> GrowNebulae(Rng& rng, int n, const WarpGraph& g,
                                const std::vector<bool>& special,
                                std::vector<int>& nebulaOf) {
  std::vector<int> names;
  for (int i = 1; i <= gamedb::kNebulaCount; ++i) names.push_back(i);
  rng.Shuffle(names);
  const int outer = n - kFedSpace;
  const int target = outer * 35 / 100;
  const int maxSize = std::clamp(n / 16, 3, 72);
  auto eligible = [&](int s) {
    return s > kFedSpace && !special[static_cast<std::size_t>(s)] &&
           nebulaOf[static_cast<std::size_t>(s)] == 0;
  };
  std::vector<Nebula> nebulae;
  int covered = 0, failures = 0;
  while (nebulae.size() < names.size() && covered < target && failures < 50) {
    const std::size_t i = nebulae.size();
    // The first two are large and middling, the rest drawn: about a third
    // small, half middling, the rest large.
    int draw = rng.Below(100);
    int band = i == 0 ? 2 : i == 1 ? 1 : draw < 35 ? 0 : draw < 80 ? 1 : 2;
    int size = band == 0   ? rng.Range(3, std::min(9, maxSize))
               : band == 1 ? rng.Range(std::min(10, maxSize), std::min(30, maxSize))
                           : rng.Range(std::min(31, maxSize), maxSize);
    size = std::min(size, target - covered + 3);
    int seed = 0;
    for (int tries = 0; tries < 40 && seed == 0; ++tries) {
      int s = rng.Range(kFedSpace + 1, n);
      if (eligible(s)) seed = s;
    }
    if (seed == 0) {
      ++failures;
      continue;
    }
    Nebula nebula{names[i], nebulae.size() % 2 == 1, {}};
    std::vector<int> frontier{seed};
    while (!frontier.empty() && static_cast<int>(nebula.sectors.size()) < size) {
      std::size_t k = static_cast<std::size_t>(rng.Below(static_cast<int>(frontier.size())));
      int s = frontier[k];
      frontier[k] = frontier.back();
      frontier.pop_back();
      if (!eligible(s)) continue;
      nebulaOf[static_cast<std::size_t>(s)] = static_cast<int>(nebulae.size()) + 1;
      nebula.sectors.push_back(s);
      for (int t : g.Of(s))
        if (eligible(t)) frontier.push_back(t);
    }
    covered += static_cast<int>(nebula.sectors.size());
    nebulae.push_back(std::move(nebula));
  }
  return nebulae;
}

// Unique names made of two parts; a number is added once the pairs run out.
class NameMaker {
 public:
  NameMaker(const std::vector<std::string>& first, const std::vector<std::string>& second,
            std::string joiner)
      : first_(first), second_(second), joiner_(std::move(joiner)) {}
  std::string Make(Rng& rng) {
    for (int tries = 0;; ++tries) {
      std::string name = rng.Pick(first_) + joiner_ + rng.Pick(second_);
      if (tries > 20) name += " " + std::to_string(rng.Range(2, 999));
      if (used_.insert(name).second) return name;
    }
  }

 private:
  const std::vector<std::string>& first_;
  const std::vector<std::string>& second_;
  std::string joiner_;
  std::set<std::string> used_;
};

// A name of the list, now and then with a number after it.
std::string Numbered(Rng& rng, const std::vector<std::string>& names) {
  static const char* const kNumbers[] = {"II", "III", "IV", "V", "VI", "VII"};
  std::string name = rng.Pick(names);
  if (rng.Percent(30)) name += std::string(" ") + kNumbers[rng.Below(6)];
  return name;
}

// k record numbers out of 1..count, ascending.
std::vector<int> PickRecords(Rng& rng, int count, int k) {
  std::vector<int> all;
  for (int i = 1; i <= count; ++i) all.push_back(i);
  rng.Shuffle(all);
  all.resize(static_cast<std::size_t>(std::max(0, std::min(k, count))));
  std::sort(all.begin(), all.end());
  return all;
}

int InUse(int records, int minFree, int freePercent) {
  int free = std::max(minFree, (records * freePercent + 99) / 100);
  return std::max(0, records - free);
}

std::int16_t CorpCode(int corp) { return gamedb::CorpOwnerCode(corp); }

void OutfitShip(Ship& ship, int shipClass, Rng& rng) {
  const gamedb::ShipClass& c = *gamedb::FindShipClass(shipClass);
  ship.Set(Ship::inUse, 1);
  ship.Set(Ship::shields, c.shields);
  ship.Set(Ship::fighters, c.fighters);
  int cargo[3] = {0, 0, 0};
  int loaded = rng.Below(c.holds + 1);
  for (int k = 0; k < loaded; ++k) ++cargo[rng.Below(3)];
  ship.Set(Ship::holds, c.holds);
  ship.Set(Ship::emptyHolds, static_cast<std::uint8_t>(c.holds - loaded));
  for (int k = 0; k < 3; ++k) ship.Set(Ship::cargo, k, static_cast<std::uint8_t>(cargo[k]));
  ship.Set(Ship::shipClass, static_cast<std::uint8_t>(shipClass));
  ship.Set(Ship::byte113, 6);
  ship.Set(Ship::flag114, c.flag114 ? 1 : 0);
  ship.Set(Ship::byte115, 5);
  ship.Set(Ship::scannerType, c.holographic ? 2 : 1);
  ship.Set(Ship::count118, c.count118);
  ship.Set(Ship::shipArmids, c.mines);
  ship.Set(Ship::shipLimpets, c.mines);
  ship.Set(Ship::kills, static_cast<std::uint16_t>(rng.Percent(30) ? rng.Range(1, 20) : 0));
  ship.Set(Ship::word129, c.word129);
  ship.Set(Ship::photonMissiles, c.photonMissiles);
  ship.Set(Ship::byte132, 5);
  ship.Set(Ship::corbomite, static_cast<std::uint16_t>(rng.Percent(20) ? rng.Range(1, 50) : 0));
  ship.Set(Ship::mineDisruptors, static_cast<std::uint16_t>(rng.Below(6)));
  ship.Set(Ship::byte139, 1);
  ship.Set(Ship::flag140, c.flag140 ? 1 : 0);
  ship.Set(Ship::interdictorShip, shipClass == 16 ? 1 : 0);
}

}  // namespace

std::string CheckOptions(const MakeOptions& o) {
  if (o.sectors > kMaxSectors)
    return "--sectors " + std::to_string(o.sectors) + " is above " + std::to_string(kMaxSectors) +
           ", the most the game's sector maps hold";
  if (o.sectors < kMinSectors)
    return "--sectors must be at least " + std::to_string(kMinSectors);
  if (o.users < 0 || o.users > 10000) return "--users must be from 0 to 10000";
  if (o.ships < 0 || o.ships > 32767) return "--ships must be from 0 to 32767";
  if (o.planets < 0 || o.planets > 32767) return "--planets must be from 0 to 32767";
  if (o.ports < -1 || o.ports > o.sectors - 1)
    return "--ports must be from 0 to " + std::to_string(o.sectors - 1) +
           " (one port a sector, none in sector 1 counted out)";
  return {};
}

Universe MakeUniverse(const MakeOptions& o) {
  std::string problem = CheckOptions(o);
  if (!problem.empty()) throw std::invalid_argument(problem);
  Rng rng(o.seed);
  const int n = o.sectors;
  const int portCount = o.ports < 0 ? n / 2 : o.ports;
  Universe u;

  // --- configuration -------------------------------------------------------
  GameConfig& cfg = u.config;
  const std::int16_t currentDay = static_cast<std::int16_t>(kStartDay + rng.Range(20, 60));
  const std::int16_t turnsPerDay = 250;
  cfg.Set(GameConfig::startDay, kStartDay);
  cfg.Set(GameConfig::currentDay, currentDay);
  cfg.Set(GameConfig::sectorCount, static_cast<std::uint16_t>(n));
  cfg.Set(GameConfig::userCount, static_cast<std::int16_t>(o.users));
  cfg.Set(GameConfig::shipCount, static_cast<std::int16_t>(o.ships));
  cfg.Set(GameConfig::portCount, static_cast<std::int16_t>(portCount));
  cfg.Set(GameConfig::planetCount, static_cast<std::int16_t>(o.planets));
  cfg.Set(GameConfig::turnsPerDay, turnsPerDay);
  cfg.Set(GameConfig::maxPlanetsPerSector, 5);
  cfg.Set(GameConfig::maxCorpMembers, 5);
  cfg.Set(GameConfig::deathDelay, static_cast<std::int16_t>(rng.Range(1, 3)));

  // --- special ports and dead ends, then the warps -------------------------
  std::vector<bool> special(static_cast<std::size_t>(n) + 1, false);
  std::vector<int> specialSectors;
  while (specialSectors.size() < 3) {
    int s = rng.Range(kFedSpace + 1, n);
    if (special[static_cast<std::size_t>(s)]) continue;
    special[static_cast<std::size_t>(s)] = true;
    specialSectors.push_back(s);
  }
  for (int k = 0; k < 3; ++k)
    cfg.Set(GameConfig::specialPortSectors, k, static_cast<std::int16_t>(specialSectors[static_cast<std::size_t>(k)]));

  std::vector<bool> deadEnd(static_cast<std::size_t>(n) + 1, false);
  WarpGraph graph(n);
  {
    std::vector<int> order;
    for (int s = kFedSpace + 1; s <= n; ++s) order.push_back(s);
    rng.Shuffle(order);
    for (std::size_t i = 3; i < order.size(); ++i)
      if (!special[static_cast<std::size_t>(order[i])] && rng.Percent(6))
        deadEnd[static_cast<std::size_t>(order[i])] = true;
    BuildWarps(rng, n, order, deadEnd, graph);
  }

  std::vector<int> nebulaOf(static_cast<std::size_t>(n) + 1, 0);
  std::vector<Nebula> nebulae = GrowNebulae(rng, n, graph, special, nebulaOf);

  u.sectors.resize(static_cast<std::size_t>(n) + 1);
  for (int s = 1; s <= n; ++s) {
    Sector& sec = u.sectors[static_cast<std::size_t>(s)];
    const std::vector<int>& w = graph.Of(s);
    for (std::size_t k = 0; k < w.size(); ++k)
      sec.Set(Sector::warps, static_cast<int>(k), static_cast<std::int16_t>(w[k]));
    int neb = nebulaOf[static_cast<std::size_t>(s)];
    if (neb > 0)
      sec.Set(Sector::regionName, gamedb::NebulaName(nebulae[static_cast<std::size_t>(neb - 1)].number));
  }

  // --- ports: the special sectors first, then sectors at random ------------
  u.ports.resize(static_cast<std::size_t>(portCount) + 1);
  {
    std::vector<int> where = specialSectors;
    std::vector<int> rest;
    for (int s = 2; s <= n; ++s)
      if (!special[static_cast<std::size_t>(s)]) rest.push_back(s);
    rng.Shuffle(rest);
    where.insert(where.end(), rest.begin(), rest.end());
    NameMaker portNames(kPortFirst, kPortSecond, " ");
    for (int p = 1; p <= portCount; ++p) {
      Port& port = u.ports[static_cast<std::size_t>(p)];
      port.Set(Port::portName, portNames.Make(rng));
      port.Set(Port::portActive, 1);
      u.sectors[static_cast<std::size_t>(where[static_cast<std::size_t>(p - 1)])].Set(
          Sector::portNumber, static_cast<std::int16_t>(p));
    }
  }

  // --- players -------------------------------------------------------------
  u.users.resize(static_cast<std::size_t>(o.users) + 1);
  for (int r = 1; r <= o.users; ++r) u.users[static_cast<std::size_t>(r)].Set(User::lastOn, kStartDay);
  std::vector<int> players = PickRecords(rng, o.users, InUse(o.users, 10, 60));
  NameMaker realNames(kFirstNames, kLastNames, " ");
  NameMaker aliases(kAliasFirst, kAliasSecond, "");
  std::vector<std::string> playerName(static_cast<std::size_t>(o.users) + 1);
  for (int p : players) {
    User& user = u.users[static_cast<std::size_t>(p)];
    playerName[static_cast<std::size_t>(p)] = realNames.Make(rng);
    user.Set(User::name, playerName[static_cast<std::size_t>(p)]);
    user.Set(User::secondName, aliases.Make(rng));
    int sector = rng.Percent(30) ? rng.Range(1, kFedSpace) : rng.Range(kFedSpace + 1, n);
    user.Set(User::sector, static_cast<std::int16_t>(sector));
    user.Set(User::sector1408, static_cast<std::int16_t>(sector));
    user.Set(User::lastOn, static_cast<std::int16_t>(currentDay - rng.Below(7)));
    user.Set(User::turns, static_cast<std::int16_t>(rng.Below(turnsPerDay + 1)));
    user.Set(User::deaths, static_cast<std::uint8_t>(rng.Below(4)));
    user.Set(User::inUse, 1);
    user.Set(User::alignment, rng.Range(-500, 1500));
    user.Set(User::experience, rng.Below(5000));
    // The player has at least seen where he is.
    auto bytes = user.Get(User::exploredSectors);
    bytes[static_cast<std::size_t>((sector - 1) / 8)] |= static_cast<std::uint8_t>(0x80 >> ((sector - 1) % 8));
  }

  // --- corporations --------------------------------------------------------
  u.corps.resize(kCorpRecords + 1);
  for (int c = 1; c <= kCorpRecords; ++c)
    u.corps[static_cast<std::size_t>(c)].Set(Corp::foundedOn, "        ");
  std::vector<int> corpOf(static_cast<std::size_t>(o.users) + 1, 0);
  {
    int corpCount = std::min<int>(10, static_cast<int>(players.size()) / 3);
    std::vector<int> corpRecords = PickRecords(rng, kCorpRecords, corpCount);
    std::vector<int> free = players;
    rng.Shuffle(free);
    std::size_t next = 0;
    std::vector<std::string> names = kCorpNames;
    rng.Shuffle(names);
    for (std::size_t i = 0; i < corpRecords.size(); ++i) {
      int c = corpRecords[i];
      int members = rng.Range(2, 5);
      if (next + static_cast<std::size_t>(members) > free.size()) break;
      Corp& corp = u.corps[static_cast<std::size_t>(c)];
      corp.Set(Corp::corpName, names[i % names.size()]);
      corp.Set(Corp::founderName, playerName[static_cast<std::size_t>(free[next])]);
      corp.Set(Corp::foundedOn, console::MakeDateText(static_cast<std::int16_t>(currentDay - rng.Below(20))));
      std::string password;
      for (int k = rng.Range(4, 6); k > 0; --k) password += static_cast<char>('A' + rng.Below(26));
      corp.Set(Corp::corpPassword, password);
      for (int m = 0; m < members; ++m) {
        int p = free[next++];
        corpOf[static_cast<std::size_t>(p)] = c;
        u.users[static_cast<std::size_t>(p)].Set(User::corpNumber, static_cast<std::uint8_t>(c));
      }
    }
  }
  auto ownerOf = [&](int player, int corpPercent) -> std::int16_t {
    int c = corpOf[static_cast<std::size_t>(player)];
    if (c != 0 && rng.Percent(corpPercent)) return CorpCode(c);
    return static_cast<std::int16_t>(player);
  };

  // --- ships: one for each player, the rest parked -------------------------
  u.ships.resize(static_cast<std::size_t>(o.ships) + 1);
  {
    std::vector<int> records = PickRecords(rng, o.ships, InUse(o.ships, 30, 40));
    rng.Shuffle(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
      int r = records[i];
      Ship& ship = u.ships[static_cast<std::size_t>(r)];
      int shipClass = rng.Percent(5) ? 0 : rng.Range(1, gamedb::kShipClassCount - 1);
      OutfitShip(ship, shipClass, rng);
      ship.Set(Ship::name, Numbered(rng, kShipNames));
      ship.Set(Ship::builtOn, console::MakeDateText(static_cast<std::int16_t>(currentDay - rng.Below(30))) +
                                  " " + TimeText(rng));
      if (i < players.size()) {
        int p = players[i];
        User& user = u.users[static_cast<std::size_t>(p)];
        ship.Set(Ship::sector, user.Get(User::sector));
        ship.Set(Ship::owner, static_cast<std::int16_t>(p));
        user.Set(User::shipNumber, static_cast<std::int16_t>(r));
      } else if (!players.empty()) {
        ship.Set(Ship::sector, static_cast<std::int16_t>(rng.Range(kFedSpace + 1, n)));
        ship.Set(Ship::owner, ownerOf(rng.Pick(players), 40));
        ship.Set(Ship::cloaked, rng.Percent(20) ? 1 : 0);
      } else {
        ship.Set(Ship::sector, static_cast<std::int16_t>(rng.Range(kFedSpace + 1, n)));
      }
    }
  }

  // --- planets: outside FedSpace, the special sectors and the wild nebulae --
  u.planets.resize(static_cast<std::size_t>(o.planets) + 1);
  if (!players.empty()) {
    std::vector<int> records = PickRecords(rng, o.planets, InUse(o.planets, 30, 40));
    std::vector<int> count(static_cast<std::size_t>(n) + 1, 0);
    auto allowed = [&](int s) {
      int neb = nebulaOf[static_cast<std::size_t>(s)];
      return s > kFedSpace && !special[static_cast<std::size_t>(s)] &&
             (neb == 0 || nebulae[static_cast<std::size_t>(neb - 1)].settled) &&
             count[static_cast<std::size_t>(s)] < 5;
    };
    std::vector<int> homes(static_cast<std::size_t>(o.users) + 1, 0);
    for (int r : records) {
      int p = rng.Pick(players);
      int sector = homes[static_cast<std::size_t>(p)];
      if (sector == 0 || !allowed(sector) || rng.Percent(50)) {
        sector = 0;
        for (int tries = 0; tries < 200 && sector == 0; ++tries) {
          int s = rng.Range(kFedSpace + 1, n);
          if (allowed(s)) sector = s;
        }
      }
      if (sector == 0) break;  // no room left: the rest stay free
      homes[static_cast<std::size_t>(p)] = sector;
      ++count[static_cast<std::size_t>(sector)];
      Planet& planet = u.planets[static_cast<std::size_t>(r)];
      int level = rng.Percent(50) ? 0 : rng.Range(1, 5);
      std::int16_t created = static_cast<std::int16_t>(std::max<int>(kStartDay, currentDay - rng.Below(60)));
      planet.Set(Planet::name, Numbered(rng, kPlanetNames));
      planet.Set(Planet::creatorName, playerName[static_cast<std::size_t>(p)]);
      planet.Set(Planet::createdDay, created);
      planet.Set(Planet::day86, created);
      for (int k = 0; k < 3; ++k) planet.Set(Planet::colonists, k, rng.Below(20000));
      planet.Set(Planet::fuelOre, rng.Below(50000));
      planet.Set(Planet::organics, rng.Below(50000));
      planet.Set(Planet::equipment, rng.Below(50000));
      planet.Set(Planet::militaryReaction, static_cast<std::uint8_t>(level >= 3 ? 0 : rng.Below(50)));
      planet.Set(Planet::atmosphereCannon, static_cast<std::uint8_t>(level >= 4 ? 100 : 0));
      planet.Set(Planet::sectorCannon, static_cast<std::uint8_t>(level >= 4 ? 0 : rng.Below(level >= 2 ? 40 : 1)));
      planet.Set(Planet::planetClass, static_cast<std::uint8_t>(rng.Below(gamedb::kPlanetClassCount)));
      planet.Set(Planet::fighters, rng.Percent(70) ? rng.Below(20000) : 0);
      planet.Set(Planet::citadelLevel, static_cast<std::uint8_t>(level));
      planet.Set(Planet::sector, static_cast<std::int16_t>(sector));
      planet.Set(Planet::inUse, 1);
      planet.Set(Planet::constructionDays, static_cast<std::int16_t>(rng.Percent(20) ? rng.Range(1, 5) : 0));
      planet.Set(Planet::owner, ownerOf(p, 30));
      planet.Set(Planet::shields, static_cast<std::uint16_t>(level >= 5 ? rng.Below(5000) : 0));
      planet.Set(Planet::citadelCredits, level > 0 ? static_cast<double>(rng.Below(1000000)) : 0.0);
    }
  }

  // --- sector defences, beacons, hazards -----------------------------------
  if (!players.empty()) {
    for (int s = kFedSpace + 1; s <= n; ++s) {
      Sector& sec = u.sectors[static_cast<std::size_t>(s)];
      if (rng.Percent(4)) {
        sec.Set(Sector::fighters, rng.Range(1, 5000));
        sec.Set(Sector::fighterOwner, ownerOf(rng.Pick(players), 40));
        sec.Set(Sector::fighterMode, static_cast<std::uint8_t>(rng.Below(3)));
      }
      if (rng.Percent(2)) {
        sec.Set(Sector::armids, static_cast<std::uint8_t>(rng.Range(1, 250)));
        sec.Set(Sector::limpets, static_cast<std::uint8_t>(rng.Below(50)));
        sec.Set(Sector::mineOwner, ownerOf(rng.Pick(players), 40));
      }
      if (rng.Percent(1)) sec.Set(Sector::beacon, rng.Pick(kBeacons));
      if (rng.Below(200) == 0) sec.Set(Sector::navHazard, static_cast<std::uint8_t>(rng.Range(1, 30)));
    }
  }

  // --- messages and the daily log ------------------------------------------
  {
    Message first;  // as the game makes the file: record 0, never read as a message
    first.Set(Message::to, 1);
    first.Set(Message::timeText, TimeText(rng));
    first.Set(Message::dateText, console::MakeDateText(kStartDay));
    u.messages.push_back(first);
    static const std::vector<std::string> kTexts{
        "Your fighters in sector %d were attacked!",
        "Meet me in sector %d, I have goods to trade.",
        "Stay out of sector %d or lose your ship.",
        "Planet in sector %d is for sale, make an offer.",
        "Thanks for the help near sector %d."};
    int count = players.empty() ? 0 : rng.Range(3, 6);
    for (int k = 0; k < count; ++k) {
      Message m;
      if (k == 1) {  // a free slot between the others, as deletions leave them
        u.messages.push_back(m);
        continue;
      }
      char text[161];
      std::snprintf(text, sizeof text, rng.Pick(kTexts).c_str(), rng.Range(kFedSpace + 1, n));
      m.Set(Message::text, text);
      m.Set(Message::to, static_cast<std::int16_t>(rng.Pick(players)));
      m.Set(Message::from, static_cast<std::int16_t>(rng.Percent(50) ? 0 : rng.Pick(players)));
      m.Set(Message::timeText, TimeText(rng));
      m.Set(Message::dateText, console::MakeDateText(static_cast<std::int16_t>(currentDay - rng.Below(3))));
      u.messages.push_back(m);
    }
    int entries = players.empty() ? 1 : rng.Range(3, 6);
    for (int k = 0; k < entries; ++k) {
      JournalEntry e;
      std::string text;
      if (players.empty()) {
        text = "The universe was created.";
      } else {
        const std::string& who = playerName[static_cast<std::size_t>(rng.Pick(players))];
        switch (rng.Below(3)) {
          case 0: text = who + " created a new planet."; break;
          case 1: text = who + " was destroyed in sector " + std::to_string(rng.Range(kFedSpace + 1, n)) + "."; break;
          default: text = who + " bought a new " + std::string(gamedb::ShipClassNameTrimmed(rng.Range(1, 19))) + ".";
        }
      }
      e.Set(JournalEntry::text, text);
      e.Set(JournalEntry::timeText, TimeText(rng));
      e.Set(JournalEntry::dateText, console::MakeDateText(static_cast<std::int16_t>(currentDay - entries + k)));
      u.journal.push_back(e);
    }
  }
  return u;
}

io::Result WriteUniverse(io::FileIo& io, const std::string& dir, const Universe& u,
                  std::string* failedPath) {
  std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  const std::pair<std::string_view, std::string> files[] = {
      {"TWCFIG.DAT", FileBytes(std::vector<gamedb::GameConfig>{u.config})},
      {"TWSECT.DAT", FileBytes(u.sectors)},
      {"TWPORT.DAT", FileBytes(u.ports)},
      {"TWPLAN.DAT", FileBytes(u.planets)},
      {"TWSHIP.DAT", FileBytes(u.ships)},
      {"TWUSER.DAT", FileBytes(u.users)},
      {"TWCORP.DAT", FileBytes(u.corps)},
      {"TWSMF.DAT", FileBytes(u.messages)},
      {"TWOPENG.DAT", FileBytes(u.journal)},
  };
  for (const auto& [name, bytes] : files) {
    // Keep the case of a file that is already there, so one set stays one set.
    std::string found = dir.empty() ? std::string() : io::FindNameAnyCase(io, dir, std::string(name));
    std::string path = prefix + (found.empty() ? std::string(name) : found);
    io::Result rc = io::WriteFileAtomic(io, path, bytes);
    if (io::Failed(rc)) {
      if (failedPath) *failedPath = path;
      return rc;
    }
  }
  return io::Result::kOk;
}

}  // namespace twverse
