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
#include "empire/ship_builder.h"
#include "gamedb/game_day.h"
#include "gamedb/owner_code.h"
#include "gamedb/tables.h"
#include "tools/twverse/twverse.h"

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

constexpr int kMaxWarps = 6;
constexpr int kFedSpace = 10;
constexpr std::int16_t kTurnsPerDay = 250;

constexpr std::size_t Index(int number) { return static_cast<std::size_t>(number); }

const std::vector<std::string> kFirstNames{"Alan",  "Brenda", "Carl",  "Dana", "Edgar",  "Fiona", "Gus",   "Helga",
                                           "Ivan",  "Judy",   "Kurt",  "Lena", "Marcus", "Nadia", "Oscar", "Petra",
                                           "Quinn", "Rosa",   "Sven",  "Tara", "Ulric",  "Vera",  "Walt",  "Xenia",
                                           "Yuri",  "Zelda",  "Boris", "Cora", "Dirk",   "Elsa"};
const std::vector<std::string> kLastNames{
    "Archer", "Baxter", "Castle", "Drake", "Ellis", "Fischer", "Grant", "Hayes",  "Irwin", "Jansen", "Keller", "Lowell",
    "Mercer", "Novak",  "Orton",  "Pryce", "Quade", "Rourke",  "Slade", "Thorne", "Upton", "Vance",  "Walker", "Yates"};
const std::vector<std::string> kAliasFirst{"Black", "Red",   "Iron",    "Silver", "Night", "Storm", "Star",  "Void",
                                           "Solar", "Ghost", "Crimson", "Rogue",  "Dark",  "Lone",  "Swift", "Cold"};
const std::vector<std::string> kAliasSecond{"Hawk",   "Wolf",    "Blade",  "Rider",  "Fox",    "Viper",
                                            "Raven",  "Trader",  "Comet",  "Hunter", "Jackal", "Baron",
                                            "Falcon", "Drifter", "Runner", "Lancer"};
const std::vector<std::string> kPortFirst{"Alpha",  "Beta",   "Gamma",   "Delta",  "Epsilon", "Zeta",
                                          "Theta",  "Kappa",  "Lambda",  "Sigma",  "Tau",     "Omega",
                                          "Rigel",  "Vega",   "Deneb",   "Altair", "Procyon", "Mira",
                                          "Castor", "Pollux", "Regulus", "Spica",  "Capella", "Arcturus"};
const std::vector<std::string> kPortSecond{"Prime",    "Station", "Outpost", "Depot",  "Exchange", "Hub",
                                           "Terminal", "Market",  "Base",    "Colony", "Landing",  "Point",
                                           "Reach",    "Gate",    "Haven",   "Yards"};
const std::vector<std::string> kPlanetNames{"New Hope", "Eden",    "Haven",      "Terra Nova", "Avalon",   "Elysium",
                                            "Arcadia",  "Pandora", "Tartarus",   "Gaia",       "Hesperus", "Icarus",
                                            "Nirvana",  "Olympus", "Shangri-La", "Valhalla",   "Zion",     "Xanadu",
                                            "Hearth",   "Refuge",  "Bastion"};
const std::vector<std::string> kShipNames{"Star Runner", "Wanderer",     "Last Chance", "Profit",
                                          "Nightfall",   "Lucky Strike", "Endeavour",   "Bold Venture",
                                          "Maverick",    "Free Spirit",  "Iron Will",   "Dawn Treader",
                                          "Sunchaser",   "Vagabond",     "Windfall",    "Persistence"};
const std::vector<std::string> kCorpNames{"The Crimson Syndicate", "Black Star Traders", "The Iron League",
                                          "Solar Consortium",      "The Free Traders",   "Nova Holdings",
                                          "The Outer Rim Co.",     "Silver Fleet",       "The Void Walkers",
                                          "Deep Space Mining",     "The Night Guild",    "Galactic Freight"};
const std::vector<std::string> kBeacons{"Keep out!",        "Private sector - turn back", "Trade here, pay the toll",
                                        "Welcome, traders", "Mined. You were warned.",    "Property of the Syndicate"};

std::string TimeText(Rng& rng) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", rng.Range(1, 12), rng.Below(60), rng.Below(60),
                rng.Percent(50) ? "AM" : "PM");
  return text;
}

// The warp lists while they are built.
class WarpGraph {
 public:
  explicit WarpGraph(int sectors) : warps_(Index(sectors) + 1) {}
  int Count(int sector) const { return static_cast<int>(warps_[Index(sector)].size()); }
  bool Full(int sector) const { return Count(sector) >= kMaxWarps; }
  bool Has(int from, int to) const {
    const auto& warps = warps_[Index(from)];
    return std::find(warps.begin(), warps.end(), to) != warps.end();
  }
  bool AddOneWay(int from, int to) {
    if (from == to || Full(from) || Has(from, to)) return false;
    warps_[Index(from)].push_back(to);
    return true;
  }
  bool AddTwoWay(int a, int b) {
    if (a == b || Full(a) || Full(b) || Has(a, b) || Has(b, a)) return false;
    warps_[Index(a)].push_back(b);
    warps_[Index(b)].push_back(a);
    return true;
  }
  const std::vector<int>& Of(int sector) const { return warps_[Index(sector)]; }
  std::vector<int>& Of(int sector) { return warps_[Index(sector)]; }

 private:
  std::vector<std::vector<int>> warps_;
};

// FedSpace: sector 1 reaches 2-7 directly; 8, 9 and 10 hang off the ring.
void LinkFedSpace(WarpGraph& graph) {
  static constexpr int kFedLinks[][2] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7},  {2, 3}, {3, 4}, {4, 5},
                                         {5, 6}, {6, 7}, {7, 2}, {2, 8}, {4, 9}, {6, 10}, {8, 9}, {9, 10}};
  for (const auto& link : kFedLinks) graph.AddTwoWay(link[0], link[1]);
}

// The outer sectors join a two-way tree in the given order: the first three
// on FedSpace's exits, each later one on a drawn sector already placed that
// has room for two more warps (half the time one of the 24 placed last),
// else on the first placed one with room from a drawn start. Dead ends take
// no branches.
void GrowSpanningTree(Rng& rng, int sectorCount, const std::vector<int>& order, const std::vector<bool>& deadEnd,
                      WarpGraph& graph) {
  static constexpr int kExits[] = {8, 10, 7};
  std::vector<int> placed;  // sectors that may take more tree branches
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int sector = order[i];
    int parent = 0;
    if (i < 3) {
      parent = kExits[i];
    } else {
      for (int tries = 0; tries < 16 && parent == 0; ++tries) {
        int candidate;
        if (rng.Percent(50) && placed.size() > 24) {
          candidate = placed[placed.size() - 1 - static_cast<std::size_t>(rng.Below(24))];
        } else {
          candidate = rng.Pick(placed);
        }
        if (graph.Count(candidate) < kMaxWarps - 1) parent = candidate;
      }
      std::size_t start = static_cast<std::size_t>(rng.Below(static_cast<int>(placed.size())));
      for (std::size_t k = 0; parent == 0 && k < placed.size(); ++k) {
        int candidate = placed[(start + k) % placed.size()];
        if (!graph.Full(candidate)) parent = candidate;
      }
      if (parent == 0) {
        // Every candidate is full: only possible in tiny universes; hang the
        // sector off any outer sector with room.
        for (int candidate = kFedSpace + 1; candidate <= sectorCount && parent == 0; ++candidate)
          if (candidate != sector && !graph.Full(candidate) && graph.Count(candidate) > 0 && !deadEnd[Index(candidate)])
            parent = candidate;
      }
    }
    graph.AddTwoWay(sector, parent);
    if (!deadEnd[Index(sector)]) placed.push_back(sector);
  }
}

// Warps beside the tree's: a second one for every leaf not meant as a dead
// end, extra two-way warps for 30% of the outer sectors, mostly to a sector a
// few warps away (so the space has local loops as well as long jumps), and
// one-way warps for 8%.
void AddCrossWarps(Rng& rng, int sectorCount, const std::vector<int>& order, const std::vector<bool>& deadEnd,
                   WarpGraph& graph) {
  auto randomOuter = [&]() { return rng.Range(kFedSpace + 1, sectorCount); };
  auto usable = [&](int sector) { return !deadEnd[Index(sector)]; };
  auto link = [&](int from) {
    int to = from;
    if (rng.Percent(60)) {
      for (int step = rng.Range(2, 3); step > 0; --step) to = rng.Pick(graph.Of(to));
    } else {
      to = randomOuter();
    }
    return to > kFedSpace && usable(to) && graph.AddTwoWay(from, to);
  };
  for (int sector : order) {
    if (!usable(sector)) continue;
    for (int tries = 0; tries < 8 && graph.Count(sector) < 2; ++tries) link(sector);
  }
  int twoWay = (sectorCount - kFedSpace) * 30 / 100;
  for (int k = 0; k < twoWay; ++k) {
    int from = randomOuter();
    if (usable(from)) link(from);
  }
  int oneWay = (sectorCount - kFedSpace) * 8 / 100;
  for (int k = 0; k < oneWay; ++k) {
    int from = randomOuter(), to = randomOuter();
    if (usable(from) && usable(to)) graph.AddOneWay(from, to);
  }
}

// order: the outer sectors in the order they join the tree; its first three
// are the exits from FedSpace and must not be dead ends.
void BuildWarps(Rng& rng, int sectorCount, const std::vector<int>& order, const std::vector<bool>& deadEnd,
                WarpGraph& graph) {
  LinkFedSpace(graph);
  GrowSpanningTree(rng, sectorCount, order, deadEnd, graph);
  AddCrossWarps(rng, sectorCount, order, deadEnd, graph);
  for (int sector = 1; sector <= sectorCount; ++sector) std::sort(graph.Of(sector).begin(), graph.Of(sector).end());
}

struct Nebula {
  int number;    // in the name table
  bool settled;  // planets allowed
  std::vector<int> sectors;
};

// Nebulae in drawn names until 35% of the outer sectors are in one, each
// grown from a drawn seed sector along the warps; the odd ones (the second,
// the fourth, ...) are settled. nebulaOf gets 1 + the nebula's index.
std::vector<Nebula> GrowNebulae(Rng& rng, int sectorCount, const WarpGraph& graph, const std::vector<bool>& special,
                                std::vector<int>& nebulaOf) {
  std::vector<int> names;
  for (int i = 1; i <= gamedb::kNebulaCount; ++i) names.push_back(i);
  rng.Shuffle(names);
  const int outer = sectorCount - kFedSpace;
  const int target = outer * 35 / 100;
  const int maxSize = std::clamp(sectorCount / 16, 3, 72);
  auto eligible = [&](int sector) {
    return sector > kFedSpace && !special[Index(sector)] && nebulaOf[Index(sector)] == 0;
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
      int drawn = rng.Range(kFedSpace + 1, sectorCount);
      if (eligible(drawn)) seed = drawn;
    }
    if (seed == 0) {
      ++failures;
      continue;
    }
    Nebula nebula{names[i], nebulae.size() % 2 == 1, {}};
    std::vector<int> frontier{seed};
    while (!frontier.empty() && static_cast<int>(nebula.sectors.size()) < size) {
      std::size_t k = static_cast<std::size_t>(rng.Below(static_cast<int>(frontier.size())));
      const int sector = frontier[k];
      frontier[k] = frontier.back();
      frontier.pop_back();
      if (!eligible(sector)) continue;
      nebulaOf[Index(sector)] = static_cast<int>(nebulae.size()) + 1;
      nebula.sectors.push_back(sector);
      for (int neighbour : graph.Of(sector))
        if (eligible(neighbour)) frontier.push_back(neighbour);
    }
    covered += static_cast<int>(nebula.sectors.size());
    nebulae.push_back(std::move(nebula));
  }
  return nebulae;
}

// Unique names made of two parts; a number is added once the pairs run out.
class NameMaker {
 public:
  NameMaker(const std::vector<std::string>& first, const std::vector<std::string>& second, std::string joiner)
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

// wanted record numbers out of 1..count, ascending.
std::vector<int> PickRecords(Rng& rng, int count, int wanted) {
  std::vector<int> all;
  for (int i = 1; i <= count; ++i) all.push_back(i);
  rng.Shuffle(all);
  all.resize(static_cast<std::size_t>(std::max(0, std::min(wanted, count))));
  std::sort(all.begin(), all.end());
  return all;
}

int InUse(int records, int minFree, int freePercent) {
  int free = std::max(minFree, (records * freePercent + 99) / 100);
  return std::max(0, records - free);
}

// A player's ship: the empire's outfitting for its class, then the marks
// of use (cargo, kills, spent corbomite and disruptors), drawn in this order.
void OutfitShip(Ship& ship, int shipClass, Rng& rng) {
  const gamedb::ShipClass& row = *gamedb::FindShipClass(shipClass);
  empire::FitShipFromClass(ship, shipClass);
  ship.Set(Ship::inUse, 1);
  int cargo[3] = {0, 0, 0};
  int loaded = rng.Below(row.holds + 1);
  for (int k = 0; k < loaded; ++k) ++cargo[rng.Below(3)];
  ship.Set(Ship::emptyHolds, static_cast<std::uint8_t>(row.holds - loaded));
  for (int k = 0; k < 3; ++k) ship.Set(Ship::cargo, k, static_cast<std::uint8_t>(cargo[k]));
  ship.Set(Ship::shipClass, static_cast<std::uint8_t>(shipClass));
  ship.Set(Ship::byte113, 6);
  ship.Set(Ship::flag114, row.flag114 ? 1 : 0);
  if (!row.holographic) ship.Set(Ship::scannerType, 1);
  ship.Set(Ship::kills, static_cast<std::uint16_t>(rng.Percent(30) ? rng.Range(1, 20) : 0));
  ship.Set(Ship::corbomite, static_cast<std::uint16_t>(rng.Percent(20) ? rng.Range(1, 50) : 0));
  ship.Set(Ship::mineDisruptors, static_cast<std::uint16_t>(rng.Below(6)));
}

// Makes one universe. Every step draws from the one generator, so the order
// of the steps in Make() and the order of the draws inside each step decide
// the universe a seed gives: moving a step or a draw changes the bytes of
// every universe made after it.
class UniverseMaker {
 public:
  explicit UniverseMaker(const MakeOptions& options)
      : options_(options),
        rng_(options.seed),
        sectorCount_(options.sectors),
        portCount_(options.ports < 0 ? options.sectors / 2 : options.ports),
        special_(Index(sectorCount_) + 1, false),
        deadEnd_(Index(sectorCount_) + 1, false),
        graph_(sectorCount_),
        nebulaOf_(Index(sectorCount_) + 1, 0),
        playerName_(Index(options.users) + 1),
        corpOf_(Index(options.users) + 1, 0) {}

  Universe Make() {
    Configure();
    ChooseSpecialPortSectors();
    LayWarps();
    nebulae_ = GrowNebulae(rng_, sectorCount_, graph_, special_, nebulaOf_);
    WriteSectors();
    PlacePorts();
    CreatePlayers();
    FoundCorporations();
    LaunchShips();
    SettlePlanets();
    DefendSectors();
    WriteMessages();
    WriteJournal();
    return std::move(universe_);
  }

 private:
  void Configure() {
    GameConfig& config = universe_.config;
    // The game has been played for 20 to 60 days; its counter may have
    // wrapped on the way.
    startDay_ = static_cast<std::int16_t>(options_.startDay);
    age_ = rng_.Range(20, 60);
    currentDay_ = gamedb::DayAfter(startDay_, age_);
    config.Set(GameConfig::startDay, startDay_);
    config.Set(GameConfig::currentDay, currentDay_);
    config.Set(GameConfig::sectorCount, static_cast<std::uint16_t>(sectorCount_));
    config.Set(GameConfig::userCount, static_cast<std::int16_t>(options_.users));
    config.Set(GameConfig::shipCount, static_cast<std::int16_t>(options_.ships));
    config.Set(GameConfig::portCount, static_cast<std::int16_t>(portCount_));
    config.Set(GameConfig::planetCount, static_cast<std::int16_t>(options_.planets));
    config.Set(GameConfig::turnsPerDay, kTurnsPerDay);
    config.Set(GameConfig::maxPlanetsPerSector, 5);
    config.Set(GameConfig::maxCorpMembers, 5);
    config.Set(GameConfig::deathDelay, static_cast<std::int16_t>(rng_.Range(1, 3)));
  }

  // Three different outer sectors for the special ports.
  void ChooseSpecialPortSectors() {
    while (specialSectors_.size() < 3) {
      int sector = rng_.Range(kFedSpace + 1, sectorCount_);
      if (special_[Index(sector)]) continue;
      special_[Index(sector)] = true;
      specialSectors_.push_back(sector);
    }
    for (int k = 0; k < 3; ++k)
      universe_.config.Set(GameConfig::specialPortSectors, k, static_cast<std::int16_t>(specialSectors_[Index(k)]));
  }

  // The outer sectors join the tree in a drawn order. A few of them become
  // dead ends, never one of the first three (the exits from FedSpace) and
  // never a special port's sector.
  void LayWarps() {
    std::vector<int> order;
    for (int sector = kFedSpace + 1; sector <= sectorCount_; ++sector) order.push_back(sector);
    rng_.Shuffle(order);
    for (std::size_t i = 3; i < order.size(); ++i)
      if (!special_[Index(order[i])] && rng_.Percent(6)) deadEnd_[Index(order[i])] = true;
    BuildWarps(rng_, sectorCount_, order, deadEnd_, graph_);
  }

  // The warps and the nebula names go into the sector records; nothing drawn.
  void WriteSectors() {
    universe_.sectors.resize(Index(sectorCount_) + 1);
    for (int sector = 1; sector <= sectorCount_; ++sector) {
      Sector& record = universe_.sectors[Index(sector)];
      const std::vector<int>& warps = graph_.Of(sector);
      for (std::size_t k = 0; k < warps.size(); ++k)
        record.Set(Sector::warps, static_cast<int>(k), static_cast<std::int16_t>(warps[k]));
      const int nebula = nebulaOf_[Index(sector)];
      if (nebula > 0) record.Set(Sector::regionName, gamedb::NebulaName(nebulae_[Index(nebula - 1)].number));
    }
  }

  // Ports go to the special sectors first, then to sectors in a drawn order
  // (sector 1 never has one).
  void PlacePorts() {
    universe_.ports.resize(Index(portCount_) + 1);
    std::vector<int> where = specialSectors_;
    std::vector<int> rest;
    for (int sector = 2; sector <= sectorCount_; ++sector)
      if (!special_[Index(sector)]) rest.push_back(sector);
    rng_.Shuffle(rest);
    where.insert(where.end(), rest.begin(), rest.end());
    NameMaker portNames(kPortFirst, kPortSecond, " ");
    for (int portNumber = 1; portNumber <= portCount_; ++portNumber) {
      Port& port = universe_.ports[Index(portNumber)];
      port.Set(Port::portName, portNames.Make(rng_));
      port.Set(Port::portActive, 1);
      universe_.sectors[Index(where[Index(portNumber - 1)])].Set(Sector::portNumber,
                                                                 static_cast<std::int16_t>(portNumber));
    }
  }

  void CreatePlayers() {
    const int userRecords = options_.users;
    universe_.users.resize(Index(userRecords) + 1);
    for (int record = 1; record <= userRecords; ++record) universe_.users[Index(record)].Set(User::lastOn, startDay_);
    players_ = PickRecords(rng_, userRecords, InUse(userRecords, 10, 60));
    NameMaker realNames(kFirstNames, kLastNames, " ");
    NameMaker aliases(kAliasFirst, kAliasSecond, "");
    for (int player : players_) {
      User& user = universe_.users[Index(player)];
      playerName_[Index(player)] = realNames.Make(rng_);
      user.Set(User::name, playerName_[Index(player)]);
      user.Set(User::secondName, aliases.Make(rng_));
      int sector = rng_.Percent(30) ? rng_.Range(1, kFedSpace) : rng_.Range(kFedSpace + 1, sectorCount_);
      user.Set(User::sector, static_cast<std::int16_t>(sector));
      user.Set(User::sector1408, static_cast<std::int16_t>(sector));
      user.Set(User::lastOn, static_cast<std::int16_t>(currentDay_ - rng_.Below(7)));
      user.Set(User::turns, static_cast<std::int16_t>(rng_.Below(kTurnsPerDay + 1)));
      user.Set(User::deaths, static_cast<std::uint8_t>(rng_.Below(4)));
      user.Set(User::inUse, 1);
      user.Set(User::alignment, rng_.Range(-500, 1500));
      user.Set(User::experience, rng_.Below(5000));
      // The player has at least seen where he is.
      auto explored = user.Get(User::exploredSectors);
      explored[Index((sector - 1) / 8)] |= static_cast<std::uint8_t>(0x80 >> ((sector - 1) % 8));
    }
  }

  // Up to ten corporations of two to five players each, in drawn records.
  void FoundCorporations() {
    universe_.corps.resize(kCorpRecords + 1);
    for (int record = 1; record <= kCorpRecords; ++record)
      universe_.corps[Index(record)].Set(Corp::foundedOn, "        ");
    int corpCount = std::min<int>(10, static_cast<int>(players_.size()) / 3);
    std::vector<int> corpRecords = PickRecords(rng_, kCorpRecords, corpCount);
    std::vector<int> unattached = players_;
    rng_.Shuffle(unattached);
    std::size_t next = 0;
    std::vector<std::string> names = kCorpNames;
    rng_.Shuffle(names);
    for (std::size_t i = 0; i < corpRecords.size(); ++i) {
      const int corpNumber = corpRecords[i];
      int members = rng_.Range(2, 5);
      if (next + static_cast<std::size_t>(members) > unattached.size()) break;
      Corp& corp = universe_.corps[Index(corpNumber)];
      corp.Set(Corp::corpName, names[i % names.size()]);
      corp.Set(Corp::founderName, playerName_[Index(unattached[next])]);
      corp.Set(Corp::foundedOn, console::MakeDateText(static_cast<std::int16_t>(currentDay_ - rng_.Below(20))));
      std::string password;
      for (int k = rng_.Range(4, 6); k > 0; --k) password += static_cast<char>('A' + rng_.Below(26));
      corp.Set(Corp::corpPassword, password);
      for (int m = 0; m < members; ++m) {
        const int player = unattached[next++];
        corpOf_[Index(player)] = corpNumber;
        universe_.users[Index(player)].Set(User::corpNumber, static_cast<std::uint8_t>(corpNumber));
      }
    }
  }

  // The owner code of something the player owns: the player, or in
  // corpPercent cases of a hundred his corporation, when he has one (a
  // draw only then).
  std::int16_t OwnerOf(int player, int corpPercent) {
    const int corpNumber = corpOf_[Index(player)];
    if (corpNumber != 0 && rng_.Percent(corpPercent)) return gamedb::CorpOwnerCode(corpNumber);
    return static_cast<std::int16_t>(player);
  }

  // Ships in drawn records: the first ones are the players' own (each at
  // its pilot's sector), the rest parked outside FedSpace.
  void LaunchShips() {
    universe_.ships.resize(Index(options_.ships) + 1);
    std::vector<int> records = PickRecords(rng_, options_.ships, InUse(options_.ships, 30, 40));
    rng_.Shuffle(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const int record = records[i];
      Ship& ship = universe_.ships[Index(record)];
      int shipClass = rng_.Percent(5) ? 0 : rng_.Range(1, gamedb::kShipClassCount - 1);
      OutfitShip(ship, shipClass, rng_);
      ship.Set(Ship::name, Numbered(rng_, kShipNames));
      ship.Set(Ship::builtOn,
               console::MakeDateText(static_cast<std::int16_t>(currentDay_ - rng_.Below(30))) + " " + TimeText(rng_));
      if (i < players_.size()) {
        BoardShip(players_[i], record, ship);
      } else {
        ParkShip(ship);
      }
    }
  }

  void BoardShip(int player, int record, Ship& ship) {
    User& user = universe_.users[Index(player)];
    ship.Set(Ship::sector, user.Get(User::sector));
    ship.Set(Ship::owner, static_cast<std::int16_t>(player));
    user.Set(User::shipNumber, static_cast<std::int16_t>(record));
  }

  // A ship nobody flies: owned by a drawn player (or his corporation), now
  // and then cloaked; with no players at all, owned by nobody.
  void ParkShip(Ship& ship) {
    ship.Set(Ship::sector, static_cast<std::int16_t>(rng_.Range(kFedSpace + 1, sectorCount_)));
    if (players_.empty()) return;
    ship.Set(Ship::owner, OwnerOf(rng_.Pick(players_), 40));
    ship.Set(Ship::cloaked, rng_.Percent(20) ? 1 : 0);
  }

  // A planet may go outside FedSpace, the special sectors and the wild
  // nebulae, up to five in a sector.
  bool MayHoldPlanet(int sector, const std::vector<int>& planetsIn) const {
    const int nebula = nebulaOf_[Index(sector)];
    return sector > kFedSpace && !special_[Index(sector)] && (nebula == 0 || nebulae_[Index(nebula - 1)].settled) &&
           planetsIn[Index(sector)] < 5;
  }

  // Half the time a player's planet joins his last one, if that sector has
  // room; else a drawn sector with room. 0 when 200 draws found none.
  int PlanetSector(int lastHome, const std::vector<int>& planetsIn) {
    int sector = lastHome;
    if (sector == 0 || !MayHoldPlanet(sector, planetsIn) || rng_.Percent(50)) {
      sector = 0;
      for (int tries = 0; tries < 200 && sector == 0; ++tries) {
        int drawn = rng_.Range(kFedSpace + 1, sectorCount_);
        if (MayHoldPlanet(drawn, planetsIn)) sector = drawn;
      }
    }
    return sector;
  }

  // Planets in drawn records, each made by a drawn player; none without players.
  void SettlePlanets() {
    universe_.planets.resize(Index(options_.planets) + 1);
    if (players_.empty()) return;
    std::vector<int> records = PickRecords(rng_, options_.planets, InUse(options_.planets, 30, 40));
    std::vector<int> planetsIn(Index(sectorCount_) + 1, 0);
    std::vector<int> lastHome(Index(options_.users) + 1, 0);
    for (int record : records) {
      const int player = rng_.Pick(players_);
      const int sector = PlanetSector(lastHome[Index(player)], planetsIn);
      if (sector == 0) break;  // no room left: the rest stay free
      lastHome[Index(player)] = sector;
      ++planetsIn[Index(sector)];
      FillPlanet(universe_.planets[Index(record)], player, sector);
    }
  }

  // The planet's citadel level decides its defences.
  void FillPlanet(Planet& planet, int player, int sector) {
    int level = rng_.Percent(50) ? 0 : rng_.Range(1, 5);
    // Founded in the last 60 days, not before the game began.
    const std::int16_t created = gamedb::DayAfter(currentDay_, -std::min(rng_.Below(60), age_));
    planet.Set(Planet::name, Numbered(rng_, kPlanetNames));
    planet.Set(Planet::creatorName, playerName_[Index(player)]);
    planet.Set(Planet::createdDay, created);
    planet.Set(Planet::day86, created);
    for (int k = 0; k < 3; ++k) planet.Set(Planet::colonists, k, rng_.Below(20000));
    planet.Set(Planet::fuelOre, rng_.Below(50000));
    planet.Set(Planet::organics, rng_.Below(50000));
    planet.Set(Planet::equipment, rng_.Below(50000));
    planet.Set(Planet::militaryReaction, static_cast<std::uint8_t>(level >= 3 ? 0 : rng_.Below(50)));
    planet.Set(Planet::atmosphereCannon, static_cast<std::uint8_t>(level >= 4 ? 100 : 0));
    planet.Set(Planet::sectorCannon, static_cast<std::uint8_t>(level >= 4 ? 0 : rng_.Below(level >= 2 ? 40 : 1)));
    planet.Set(Planet::planetClass, static_cast<std::uint8_t>(rng_.Below(gamedb::kPlanetClassCount)));
    planet.Set(Planet::fighters, rng_.Percent(70) ? rng_.Below(20000) : 0);
    planet.Set(Planet::citadelLevel, static_cast<std::uint8_t>(level));
    planet.Set(Planet::sector, static_cast<std::int16_t>(sector));
    planet.Set(Planet::inUse, 1);
    planet.Set(Planet::constructionDays, static_cast<std::int16_t>(rng_.Percent(20) ? rng_.Range(1, 5) : 0));
    planet.Set(Planet::owner, OwnerOf(player, 30));
    planet.Set(Planet::shields, static_cast<std::uint16_t>(level >= 5 ? rng_.Below(5000) : 0));
    planet.Set(Planet::citadelCredits, level > 0 ? static_cast<double>(rng_.Below(1000000)) : 0.0);
  }

  // Fighters, mines, beacons and hazards in a few outer sectors; none
  // without players.
  void DefendSectors() {
    if (players_.empty()) return;
    for (int sector = kFedSpace + 1; sector <= sectorCount_; ++sector) {
      Sector& record = universe_.sectors[Index(sector)];
      if (rng_.Percent(4)) {
        record.Set(Sector::fighters, rng_.Range(1, 5000));
        record.Set(Sector::fighterOwner, OwnerOf(rng_.Pick(players_), 40));
        record.Set(Sector::fighterMode, static_cast<std::uint8_t>(rng_.Below(3)));
      }
      if (rng_.Percent(2)) {
        record.Set(Sector::armids, static_cast<std::uint8_t>(rng_.Range(1, 250)));
        record.Set(Sector::limpets, static_cast<std::uint8_t>(rng_.Below(50)));
        record.Set(Sector::mineOwner, OwnerOf(rng_.Pick(players_), 40));
      }
      if (rng_.Percent(1)) record.Set(Sector::beacon, rng_.Pick(kBeacons));
      if (rng_.Below(200) == 0) record.Set(Sector::navHazard, static_cast<std::uint8_t>(rng_.Range(1, 30)));
    }
  }

  void WriteMessages() {
    Message first;  // as the game makes the file: record 0, never read as a message
    first.Set(Message::to, 1);
    first.Set(Message::timeText, TimeText(rng_));
    first.Set(Message::dateText, console::MakeDateText(startDay_));
    universe_.messages.push_back(first);
    static const std::vector<std::string> kTexts{
        "Your fighters in sector %d were attacked!", "Meet me in sector %d, I have goods to trade.",
        "Stay out of sector %d or lose your ship.", "Planet in sector %d is for sale, make an offer.",
        "Thanks for the help near sector %d."};
    int count = players_.empty() ? 0 : rng_.Range(3, 6);
    for (int k = 0; k < count; ++k) {
      Message message;
      if (k == 1) {  // a free slot between the others, as deletions leave them
        universe_.messages.push_back(message);
        continue;
      }
      char text[161];
      std::snprintf(text, sizeof text, rng_.Pick(kTexts).c_str(), rng_.Range(kFedSpace + 1, sectorCount_));
      message.Set(Message::text, text);
      message.Set(Message::to, static_cast<std::int16_t>(rng_.Pick(players_)));
      message.Set(Message::from, static_cast<std::int16_t>(rng_.Percent(50) ? 0 : rng_.Pick(players_)));
      message.Set(Message::timeText, TimeText(rng_));
      message.Set(Message::dateText, console::MakeDateText(static_cast<std::int16_t>(currentDay_ - rng_.Below(3))));
      universe_.messages.push_back(message);
    }
  }

  // The daily log: one entry a day up to the current day.
  void WriteJournal() {
    int entries = players_.empty() ? 1 : rng_.Range(3, 6);
    for (int k = 0; k < entries; ++k) {
      JournalEntry entry;
      std::string text;
      if (players_.empty()) {
        text = "The universe was created.";
      } else {
        const std::string& who = playerName_[Index(rng_.Pick(players_))];
        switch (rng_.Below(3)) {
          case 0: text = who + " created a new planet."; break;
          case 1:
            text = who + " was destroyed in sector " + std::to_string(rng_.Range(kFedSpace + 1, sectorCount_)) + ".";
            break;
          default: text = who + " bought a new " + std::string(gamedb::ShipClassNameTrimmed(rng_.Range(1, 19))) + ".";
        }
      }
      entry.Set(JournalEntry::text, text);
      entry.Set(JournalEntry::timeText, TimeText(rng_));
      entry.Set(JournalEntry::dateText, console::MakeDateText(static_cast<std::int16_t>(currentDay_ - entries + k)));
      universe_.journal.push_back(entry);
    }
  }

  const MakeOptions& options_;
  Rng rng_;
  const int sectorCount_;
  const int portCount_;
  std::int16_t startDay_ = 0;
  int age_ = 0;  // days from startDay_ to currentDay_
  std::int16_t currentDay_ = 0;
  Universe universe_;
  std::vector<bool> special_;        // by sector: a special port's
  std::vector<int> specialSectors_;  // in the order drawn
  std::vector<bool> deadEnd_;        // by sector
  WarpGraph graph_;
  std::vector<int> nebulaOf_;  // by sector: 1 + index into nebulae_, 0 for none
  std::vector<Nebula> nebulae_;
  std::vector<int> players_;             // the user records in use, ascending
  std::vector<std::string> playerName_;  // by user record
  std::vector<int> corpOf_;              // by user record: corporation number, 0 for none
};

}  // namespace

Refusal CheckOptions(const MakeOptions& options) {
  if (options.sectors > kMaxSectors)
    return "--sectors " + std::to_string(options.sectors) + " is above " + std::to_string(kMaxSectors) +
           ", the most the game's sector maps hold";
  if (options.sectors < kMinSectors) return "--sectors must be at least " + std::to_string(kMinSectors);
  if (options.users < 0 || options.users > 10000) return "--users must be from 0 to 10000";
  if (options.ships < 0 || options.ships > 32767) return "--ships must be from 0 to 32767";
  if (options.planets < 0 || options.planets > 32767) return "--planets must be from 0 to 32767";
  if (options.ports < -1 || options.ports > options.sectors - 1)
    return "--ports must be from 0 to " + std::to_string(options.sectors - 1) +
           " (one port a sector, none in sector 1 counted out)";
  return std::nullopt;
}

Universe MakeUniverse(const MakeOptions& options) {
  if (const Refusal problem = CheckOptions(options)) throw std::invalid_argument(*problem);
  return UniverseMaker(options).Make();
}

io::Result WriteUniverse(io::FileIo& io, const std::string& dir, const Universe& u, std::string* failedPath) {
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
