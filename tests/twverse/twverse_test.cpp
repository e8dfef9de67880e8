/*
 * Runs the twverse commands in-process on an in-memory file system and checks their exit codes,
 * their messages and the bytes of the game files. Most tests make a small universe in directory u,
 * then set or dump a record, and read the result from the dump's text or by copying the record's
 * bytes into a gamedb type. The shape of a universe and the links between its records are checked
 * on the result of MakeUniverse, without files. In these cases 0 means done, 64 a refused command
 * line and 1 a failure with the files.
 */
#include "tools/twverse/twverse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "gamedb/tables.h"
#include "support/memory_file_io.h"

namespace twverse {
namespace {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

// twverse run in-process on an in-memory file system.
struct Tool {
  // The files outlive a Run, so one Tool can make a universe and then change and dump it. The
  // texts do not: they hold the output of the latest Run, and a test that needs an earlier one
  // copies it first.
  io::MemoryFileIo io;
  std::ostringstream out, err;
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    Environment env{io, out, err, nullptr};
    return twverse::Run(args, env);
  }
  // Throws std::out_of_range when there is no such file. It returns a reference, so a caller
  // comparing before and after must take a copy.
  const std::vector<std::uint8_t>& File(const std::string& path) { return io.files().at(path); }
  template <class R>
  R Record(const std::string& path, std::size_t n) {
    // Record n starts at n times the record size, counting from record 0: sector 20 lies at byte
    // 20 * 128 = 2560. The range is not checked here, so n must be a record that the file holds.
    R r;
    const auto& bytes = File(path);
    std::memcpy(r.data(), bytes.data() + n * R::kSize, R::kSize);
    return r;
  }
};

// The names make gives its files in an empty directory; a file already there under another case
// keeps its own name.
const char* const kNineFiles[] = {"TWCFIG.DAT", "TWSECT.DAT", "TWPORT.DAT", "TWPLAN.DAT", "TWSHIP.DAT",
                                  "TWUSER.DAT", "TWCORP.DAT", "TWSMF.DAT",  "TWOPENG.DAT"};

// Makes a universe on a fresh file system and returns all its files by path, so two sets of
// options can be compared with a single ==.
std::map<std::string, std::vector<std::uint8_t>> MakeFiles(const std::vector<std::string>& options) {
  Tool t;
  std::vector<std::string> args{"make", "u"};
  args.insert(args.end(), options.begin(), options.end());
  EXPECT_EQ(t.Run(args), 0) << t.err.str();
  return t.io.files();
}

TEST(TwverseMake, TheSameSeedGivesTheSameBytesAndAnotherSeedOthers) {
  auto a = MakeFiles({"--seed", "42"});
  auto b = MakeFiles({"--seed", "42"});
  auto c = MakeFiles({"--seed", "43"});
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a, b);
  // The difference is asked of these four files alone; the others are not required to vary with
  // the seed.
  for (const char* name : {"TWSECT.DAT", "TWUSER.DAT", "TWSHIP.DAT", "TWPLAN.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(a.at(std::string("u/") + name), c.at(std::string("u/") + name));
  }
  // The default seed is 1.
  EXPECT_EQ(MakeFiles({}), MakeFiles({"--seed=1"}));
}

TEST(TwverseMake, FilesHoldRecordZeroToTheCountAndLeaveFreeRecords) {
  struct Case {
    std::vector<std::string> options;
    int sectors, users, ships, planets, ports;
  };
  // The rows without --ports show its default, half the sectors: 500 for 1000 and 2500 for 5000.
  // The last row is the smallest universe allowed, with every optional count at zero.
  const Case cases[] = {
      {{}, 1000, 50, 100, 100, 500},
      {{"--sectors", "200", "--users", "30", "--ships", "45", "--planets", "35", "--ports", "80"}, 200, 30, 45, 35, 80},
      {{"--sectors", "5000", "--seed", "9"}, 5000, 50, 100, 100, 2500},
      {{"--sectors", "20", "--users", "0", "--ships", "0", "--planets", "0", "--ports", "0"}, 20, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    Tool t;
    std::vector<std::string> args{"make", "u"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(t.Run(args), 0) << t.err.str();
    // Each counted file has one record more than its count, because record 0 is stored too: 200
    // sectors take 128 * 201 = 25728 bytes. The corporations are always 50 plus record 0, and the
    // configuration is a single record.
    const std::pair<const char*, std::size_t> sizes[] = {
        {"u/TWCFIG.DAT", 354},
        {"u/TWSECT.DAT", 128u * (c.sectors + 1)},
        {"u/TWPORT.DAT", 120u * (c.ports + 1)},
        {"u/TWPLAN.DAT", 172u * (c.planets + 1)},
        {"u/TWSHIP.DAT", 156u * (c.ships + 1)},
        {"u/TWUSER.DAT", 1426u * (c.users + 1)},
        {"u/TWCORP.DAT", 110u * 51},
    };
    for (const auto& [path, size] : sizes) EXPECT_EQ(t.File(path).size(), size) << path;
    // No fixed length is expected for these two files, just whole records and at least one of
    // them.
    EXPECT_EQ(t.File("u/TWSMF.DAT").size() % 186, 0u);
    EXPECT_GE(t.File("u/TWSMF.DAT").size(), 186u);
    EXPECT_EQ(t.File("u/TWOPENG.DAT").size() % 182, 0u);
    EXPECT_GE(t.File("u/TWOPENG.DAT").size(), 182u);

    auto cfg = t.Record<GameConfig>("u/TWCFIG.DAT", 0);
    EXPECT_EQ(cfg.Get(GameConfig::sectorCount), c.sectors);
    EXPECT_EQ(cfg.Get(GameConfig::userCount), c.users);
    EXPECT_EQ(cfg.Get(GameConfig::shipCount), c.ships);
    EXPECT_EQ(cfg.Get(GameConfig::planetCount), c.planets);
    EXPECT_EQ(cfg.Get(GameConfig::portCount), c.ports);
    EXPECT_EQ(cfg.Get(GameConfig::maxPlanetsPerSector), 5);
    EXPECT_EQ(cfg.Get(GameConfig::maxCorpMembers), 5);
    // Far below the top of the day counter, 20 to 60 days into the game.
    EXPECT_EQ(cfg.Get(GameConfig::startDay), 731);
    EXPECT_GE(cfg.Get(GameConfig::currentDay), 731 + 20);
    EXPECT_LE(cfg.Get(GameConfig::currentDay), 731 + 60);
    EXPECT_GE(cfg.Get(GameConfig::deathDelay), 1);
    EXPECT_LE(cfg.Get(GameConfig::deathDelay), 3);

    // The free records an installer looks for, by the game's in-use rules.
    int freeUsers = 0, freeShips = 0, freePlanets = 0, freeCorps = 0;
    for (int n = 1; n <= c.users; ++n) {
      auto u = t.Record<User>("u/TWUSER.DAT", n);
      // A record is free unless the flag is 1 and both names are filled, so a set flag with an
      // empty name still counts as free. Ships and planets below need a sector other than 0 in the
      // same way.
      freeUsers += !(u.Get(User::inUse) == 1 && !u.Get(User::name).empty() && !u.Get(User::secondName).empty());
    }
    for (int n = 1; n <= c.ships; ++n) {
      auto s = t.Record<Ship>("u/TWSHIP.DAT", n);
      freeShips += !(s.Get(Ship::inUse) == 1 && s.Get(Ship::sector) != 0);
    }
    for (int n = 1; n <= c.planets; ++n) {
      auto p = t.Record<Planet>("u/TWPLAN.DAT", n);
      freePlanets += !(p.Get(Planet::inUse) == 1 && p.Get(Planet::sector) != 0);
    }
    for (int n = 1; n <= 50; ++n) {
      auto k = t.Record<gamedb::Corp>("u/TWCORP.DAT", n);
      // Here there is no flag to ask: a corporation is free as soon as either of its names is
      // empty.
      freeCorps += k.Get(gamedb::Corp::corpName).empty() || k.Get(gamedb::Corp::founderName).empty();
    }
    // The minimum keeps small universes valid: of 30 users at least 10 must be free, while of 0
    // users none can be.
    EXPECT_GE(freeUsers, std::min(10, c.users));
    EXPECT_GE(freeShips, std::min(30, c.ships));
    EXPECT_GE(freePlanets, std::min(30, c.planets));
    EXPECT_GE(freeCorps, 40);
    if (c.users >= 50) {
      EXPECT_LT(freeUsers, c.users);  // and some players
    }
  }
}

// Collects the sectors reachable from `from` along outgoing warps, passing only through sectors
// numbered under `below`; the start is included. With below = 11 the walk cannot leave sectors 1
// to 10 and come back. Warps are used as indexes, so they must have been checked against the
// number of sectors.
std::set<int> Reach(const Universe& u, int from, int below) {
  std::set<int> seen{from};
  std::deque<int> queue{from};
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    for (int k = 0; k < 6; ++k) {
      int t = u.sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
      if (t != 0 && t < below && seen.insert(t).second) queue.push_back(t);
    }
  }
  return seen;
}

// The parameter is the seed.
class UniverseShape : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(UniverseShape, WarpsFedSpaceAndNebulae) {
  MakeOptions options;
  options.seed = GetParam();
  Universe u = MakeUniverse(options);
  const int n = u.config.Get(GameConfig::sectorCount);
  ASSERT_EQ(n, 1000);
  // Sector numbers are used directly as indexes, so the vector has an unused-looking entry 0 in
  // front of the 1000 sectors.
  ASSERT_EQ(u.sectors.size(), 1001u);

  int oneWay = 0, deadEnds = 0;
  for (int s = 1; s <= n; ++s) {
    const Sector& sec = u.sectors[static_cast<std::size_t>(s)];
    std::set<int> targets;
    int count = 0;
    for (int k = 0; k < 6; ++k) {
      int t = sec.Get(Sector::warps, k);
      // Fatal checks, because t becomes an index a few lines on. Slots holding 0 are empty and may
      // stand anywhere among the six.
      ASSERT_GE(t, 0) << s;
      ASSERT_LE(t, n) << s;
      if (t == 0) continue;
      ++count;
      EXPECT_NE(t, s);
      EXPECT_TRUE(targets.insert(t).second) << "sector " << s << " warps twice to " << t;
      const Sector& back = u.sectors[static_cast<std::size_t>(t)];
      bool returns = false;
      // Looks for s among the target's own warps. If it is not there, the warp from s to t runs
      // one way and is counted.
      for (int j = 0; j < 6; ++j) returns = returns || back.Get(Sector::warps, j) == s;
      oneWay += !returns;
    }
    EXPECT_GE(count, 1) << s;
    // A dead end has exactly one way out, whatever leads in. Some must exist, but fewer than a
    // fifth of the sectors, which is under 200 here.
    deadEnds += count == 1;
  }
  EXPECT_GT(oneWay, 0);
  EXPECT_GT(deadEnds, 0);
  EXPECT_LT(deadEnds, n / 5);
  // From sector 1 the whole universe can be reached, one-way warps included.
  EXPECT_EQ(Reach(u, 1, n + 1).size(), static_cast<std::size_t>(n));

  // FedSpace: linked among itself, nameless, and with the special sectors
  // outside it.
  EXPECT_EQ(Reach(u, 1, 11).size(), 10u);
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(u.sectors[static_cast<std::size_t>(s)].Get(Sector::regionName), "");
  std::set<int> special;
  // Collecting the three in a set shows, by its size afterwards, that they are different sectors.
  for (int k = 0; k < 3; ++k) {
    int s = u.config.Get(GameConfig::specialPortSectors, k);
    EXPECT_GT(s, 10);
    EXPECT_LE(s, n);
    special.insert(s);
    const Sector& sec = u.sectors[static_cast<std::size_t>(s)];
    EXPECT_EQ(sec.Get(Sector::regionName), "");
    EXPECT_GT(sec.Get(Sector::portNumber), 0);
  }
  EXPECT_EQ(special.size(), 3u);

  std::map<std::string, int> sizes;
  for (int s = 1; s <= n; ++s) {
    std::string name = u.sectors[static_cast<std::size_t>(s)].Get(Sector::regionName);
    if (name.empty()) continue;
    // Any region name a fresh universe carries must be one that NebulaNumber knows; nameless
    // sectors were skipped above.
    EXPECT_NE(gamedb::NebulaNumber(name), 0) << name;
    ++sizes[name];
  }
  int large = 0;
  for (const auto& [name, size] : sizes) {
    large += size > 10;
    EXPECT_LE(size, 255) << name;
  }
  EXPECT_GE(large, 3);

  // At least one nebula of more than 10 sectors has no planet, so an empire
  // has somewhere to go.
  std::map<std::string, int> planetsIn;
  for (std::size_t p = 1; p < u.planets.size(); ++p) {
    const Planet& planet = u.planets[p];
    if (planet.Get(Planet::inUse) != 1) continue;
    int s = planet.Get(Planet::sector);
    // Fatal, since the sector is used as an index below. It also keeps planets out of sectors 1 to
    // 10.
    ASSERT_GT(s, 10);
    ASSERT_LE(s, n);
    EXPECT_EQ(special.count(s), 0u);
    // Planets in nameless space are counted under the empty name, which does no harm: sizes has no
    // such entry, so the search below does not ask for it.
    ++planetsIn[u.sectors[static_cast<std::size_t>(s)].Get(Sector::regionName)];
  }
  bool freeNebula = false;
  // Indexing planetsIn adds a zero for a nebula that has no planet, and that zero is just what is
  // looked for.
  for (const auto& [name, size] : sizes) freeNebula = freeNebula || (size > 10 && planetsIn[name] == 0);
  EXPECT_TRUE(freeNebula);
}

TEST_P(UniverseShape, RecordsReferToEachOther) {
  MakeOptions options;
  options.seed = GetParam();
  options.sectors = 300;
  Universe u = MakeUniverse(options);
  const int n = 300;

  // One entry more than there are sectors, so that a sector number is its own index.
  std::vector<int> planetsPerSector(n + 1, 0);
  for (std::size_t p = 1; p < u.planets.size(); ++p)
    if (u.planets[p].Get(Planet::inUse) == 1)
      ++planetsPerSector[static_cast<std::size_t>(u.planets[p].Get(Planet::sector))];
  for (int s = 1; s <= n; ++s) EXPECT_LE(planetsPerSector[static_cast<std::size_t>(s)], 5) << s;

  std::set<int> portsSeen;
  for (int s = 1; s <= n; ++s) {
    int port = u.sectors[static_cast<std::size_t>(s)].Get(Sector::portNumber);
    if (port == 0) continue;
    ASSERT_GT(port, 0);
    ASSERT_LT(static_cast<std::size_t>(port), u.ports.size());
    // No two sectors may share a port. Together with the range check and the count after the loop,
    // this means that each port record except 0 belongs to exactly one sector.
    EXPECT_TRUE(portsSeen.insert(port).second);
    EXPECT_EQ(u.ports[static_cast<std::size_t>(port)].Get(gamedb::Port::portActive), 1);
    EXPECT_FALSE(u.ports[static_cast<std::size_t>(port)].Get(gamedb::Port::portName).empty());
  }
  EXPECT_EQ(portsSeen.size(), u.ports.size() - 1);

  int players = 0;
  std::set<std::string> names;
  for (std::size_t r = 1; r < u.users.size(); ++r) {
    const User& user = u.users[r];
    if (user.Get(User::inUse) != 1) continue;
    ++players;
    EXPECT_TRUE(names.insert(user.Get(User::name)).second);
    std::string second = user.Get(User::secondName);
    EXPECT_FALSE(second.empty());
    // Raises ASCII letters by hand ('a', 97, becomes 65), so the name is searched for without
    // regard to case.
    for (char& ch : second) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    EXPECT_EQ(second.find("KALDORN"), std::string::npos);
    int ship = user.Get(User::shipNumber);
    ASSERT_GT(ship, 0);
    ASSERT_LT(static_cast<std::size_t>(ship), u.ships.size());
    const Ship& s = u.ships[static_cast<std::size_t>(ship)];
    EXPECT_EQ(s.Get(Ship::inUse), 1);
    // The link must hold both ways: the user names the ship, the ship names the user's record
    // number, and both give the same sector.
    EXPECT_EQ(s.Get(Ship::owner), static_cast<int>(r));
    EXPECT_EQ(s.Get(Ship::sector), user.Get(User::sector));
    const gamedb::ShipClass* c = gamedb::FindShipClass(s.Get(Ship::shipClass));
    ASSERT_NE(c, nullptr);
    // Ships start with exactly the fighters and shields listed for their class, so the class must
    // be found first.
    EXPECT_EQ(s.Get(Ship::fighters), c->fighters);
    EXPECT_EQ(s.Get(Ship::shields), c->shields);
    int corp = user.Get(User::corpNumber);
    // 0 stands for no corporation. Any other number must lead to a record that has a name.
    if (corp != 0) {
      ASSERT_LE(corp, 50);
      EXPECT_FALSE(u.corps[static_cast<std::size_t>(corp)].Get(gamedb::Corp::corpName).empty());
    }
  }
  EXPECT_GT(players, 0);
}

// Each seed runs both UniverseShape tests, which makes eight runs.
INSTANTIATE_TEST_SUITE_P(Seeds, UniverseShape, ::testing::Values(1u, 2u, 77u, 2026u));

TEST(TwverseDump, NamesEveryFieldOfTheRecord) {
  Tool t;
  ASSERT_EQ(t.Run({"make", "u", "--sectors", "100"}), 0);
  ASSERT_EQ(t.Run({"dump", "u", "sector", "1"}), 0) << t.err.str();
  std::string text = t.out.str();
  // The line breaks on both sides make this a match of the whole line, so a longer list or another
  // field ending in the same name would not pass.
  EXPECT_NE(text.find("\nwarps = 2,3,4,5,6,7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nregionName = \"\"\n"), std::string::npos) << text;
  // Goes through the field table itself, so a field added to Sector is tested without a change
  // here.
  for (const gamedb::FieldInfo& f : Sector::kFields)
    EXPECT_NE(text.find("\n" + std::string(f.name) + " = "), std::string::npos) << f.name;

  ASSERT_EQ(t.Run({"dump", "u", "TWCFIG.DAT", "0"}), 0);
  EXPECT_NE(t.out.str().find("\nsectorCount = 100\n"), std::string::npos);
  EXPECT_NE(t.out.str().find("\nspecialPortSectors = "), std::string::npos);
  ASSERT_EQ(t.Run({"dump", "u", "twuser.dat", "2"}), 0);
  EXPECT_NE(t.out.str().find("\nblock90 = 000000\n"), std::string::npos);
}

TEST(TwverseDump, TextsAreShownInUtf8WithEscapes) {
  Tool t;
  ASSERT_EQ(t.Run({"make", "u", "--sectors", "100"}), 0);
  // "\xC2\xBB" is the chevron in UTF-8; it is stored as the CP437 byte AF.
  ASSERT_EQ(t.Run({"set", "u", "sector", "20", "beacon=a\xC2\xBB\"b\\x1b"}), 0) << t.err.str();
  // The two UTF-8 bytes of the chevron became one byte, and the four typed characters \x1b became
  // the single byte 1B, so five bytes are stored.
  auto sec = t.Record<Sector>("u/TWSECT.DAT", 20);
  EXPECT_EQ(sec.Get(Sector::beacon), "a\xAF\"b\x1b");
  ASSERT_EQ(t.Run({"dump", "u", "sector", "20"}), 0);
  EXPECT_NE(t.out.str().find("\nbeacon = \"a\xC2\xBB\\\"b\\x1b\"\n"), std::string::npos) << t.out.str();
}

// Which bytes of the file differ, as offsets within record n, or -1 for a
// byte outside it.
std::set<int> ChangedOffsets(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                             std::size_t recordSize, std::size_t n) {
  std::set<int> changed;
  // A difference in length is reported without stopping, so the loop runs to the shorter length
  // and stays inside both files.
  EXPECT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (before[i] == after[i]) continue;
    // Splits a file position into record and offset: with records of 128 bytes, byte 2008 is
    // offset 88 of record 15.
    if (i / recordSize == n) {
      changed.insert(static_cast<int>(i % recordSize));
    } else {
      changed.insert(-1);
    }
  }
  return changed;
}

TEST(TwverseSet, ChangesOnlyTheFieldsBytes) {
  struct Case {
    const char* file;
    const char* path;
    std::size_t recordSize, record;
    std::vector<std::string> assignments;
    int first, last;  // the bytes that may change
  };
  // The ranges include both ends. The six warps take two bytes each from offset 84, so warps[2] is
  // 84 + 2 * 2 = 88 and 89, and the whole list runs to 95. The planet row makes two assignments in
  // one command and covers both fields with one range.
  const Case cases[] = {
      {"TWCFIG.DAT", "u/TWCFIG.DAT", 354, 0, {"currentDay=32600"}, 148, 149},
      {"sector", "u/TWSECT.DAT", 128, 15, {"warps[2]=17"}, 88, 89},
      {"sector", "u/TWSECT.DAT", 128, 15, {"warps=1,2,3,0,0,999"}, 84, 95},
      {"sector", "u/TWSECT.DAT", 128, 15, {"fighters=-123456"}, 99, 102},
      {"ship", "u/TWSHIP.DAT", 156, 1, {"name=Zed"}, 0, 3},
      {"user", "u/TWUSER.DAT", 1426, 2, {"exploredSectors[1]=129"}, 94, 94},
      {"user", "u/TWUSER.DAT", 1426, 2, {"amount1420=100000"}, 1420, 1425},
      {"planet", "u/TWPLAN.DAT", 172, 3, {"citadelCredits=0.5", "shields=65535"}, 128, 137},
      {"corp", "u/TWCORP.DAT", 110, 50, {"long106=7"}, 106, 109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignments[0]);
    Tool t;
    ASSERT_EQ(t.Run({"make", "u", "--sectors", "100"}), 0);
    // A copy, because File returns a reference to the bytes that set is about to change.
    std::vector<std::uint8_t> before = t.File(c.path);
    std::vector<std::string> args{"set", "u", c.file, std::to_string(c.record)};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    ASSERT_EQ(t.Run(args), 0) << t.err.str();
    std::set<int> changed = ChangedOffsets(before, t.File(c.path), c.recordSize, c.record);
    // Without this, a set that wrote nothing would pass the loop below.
    EXPECT_FALSE(changed.empty());
    for (int offset : changed) {
      // A change outside the record arrives as -1, which is below any first offset and so fails
      // here.
      EXPECT_GE(offset, c.first);
      EXPECT_LE(offset, c.last);
    }
  }
  // The values themselves.
  Tool t;
  ASSERT_EQ(t.Run({"make", "u", "--sectors", "100"}), 0);
  ASSERT_EQ(t.Run({"set", "u", "user", "2", "amount1420=100000", "sector=-7", "name=Q"}), 0);
  const auto& bytes = t.File("u/TWUSER.DAT");
  // The number 100000 as a Real48. It is 1.52587890625 * 2^16, so the exponent byte is 129 + 16 =
  // 145. The fraction .52587890625 times 128 is 67.3125, giving 67 in the last byte, and .3125 *
  // 256 = 80 in the one before.
  const std::uint8_t real48[] = {145, 0, 0, 0, 80, 67};
  EXPECT_TRUE(std::equal(real48, real48 + 6, bytes.begin() + 2 * 1426 + 1420));
  auto user = t.Record<User>("u/TWUSER.DAT", 2);
  EXPECT_EQ(user.Get(User::sector), -7);
  EXPECT_EQ(user.Get(User::name), "Q");
  ASSERT_EQ(t.Run({"dump", "u", "user", "2"}), 0);
  EXPECT_NE(t.out.str().find("\namount1420 = 100000\n"), std::string::npos);
}

// The day fields take every form the game's 16-bit day counter reaches:
// past 32767 it runs on at -32768, which 32768 also names.
TEST(TwverseSet, DayFieldsTakeTheCountersUnsignedForms) {
  struct Case {
    const char* file;
    std::size_t record;
    std::string assignment;
    int code;
    int stored;  // the field's value afterwards (when set)
  };
  // Values from 32768 to 65535 are stored 65536 lower: 32770 becomes -32766 and 65535 becomes -1.
  // deathDelay and turns are not day fields, so for them 32768 is refused like any number too
  // large for 16 signed bits.
  const Case cases[] = {
      {"config", 0, "currentDay=32768", 0, -32768},   {"config", 0, "currentDay=65535", 0, -1},
      {"config", 0, "currentDay=-32768", 0, -32768},  {"config", 0, "startDay=40000", 0, 40000 - 65536},
      {"user", 2, "lastOn=32770", 0, -32766},         {"planet", 3, "createdDay=32768", 0, -32768},
      {"planet", 3, "day86=32769", 0, -32767},        {"config", 0, "currentDay=65536", 64, 0},
      {"config", 0, "currentDay=-32769", 64, 0},      {"config", 0, "deathDelay=32768", 64, 0},
      {"user", 2, "turns=32768", 64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    Tool t;
    ASSERT_EQ(t.Run({"make", "u", "--sectors", "100"}), 0);
    EXPECT_EQ(t.Run({"set", "u", c.file, std::to_string(c.record), c.assignment}), c.code) << t.err.str();
    if (c.code != 0) {
      // The part of the message common to both kinds of field; the upper end of the range is left
      // out because it differs.
      EXPECT_NE(t.err.str().find("-32768 to"), std::string::npos) << t.err.str();
      continue;
    }
    ASSERT_EQ(t.Run({"dump", "u", c.file, std::to_string(c.record)}), 0);
    const std::string name = c.assignment.substr(0, c.assignment.find('='));
    EXPECT_NE(t.out.str().find("\n" + name + " = " + std::to_string(c.stored) + "\n"), std::string::npos)
        << t.out.str();
  }
}

// A change by a number counts from the field's value: on a day field in the
// counter's 16 bits (across the wrap both ways), on any other field within
// its range, refused (and nothing written) when it would leave it; "-N"
// stays the number -N.
TEST(TwverseSet, PlusAndMinusFormsGoOnOrBackFromTheFieldsValue) {
  struct Case {
    const char* file;
    std::vector<std::string> assignments;  // the first sets the value counted from
    int code;
    std::string stored;  // the dumped line afterwards, or a word of the refusal
  };
  // On a day field the sum wraps: 32760 + 10 = 32770 is stored as -32766, and -1 + 65535 = 65534
  // as -2. A list is changed element by element, so 1,2,3 plus 1,0,2 gives 2,2,5. navHazard stops
  // at 255, hence 250 + 6 is refused.
  const Case cases[] = {
      {"config", {"currentDay=731", "currentDay=+1"}, 0, "currentDay = 732"},
      {"config", {"currentDay=32767", "currentDay=+1"}, 0, "currentDay = -32768"},
      {"config", {"currentDay=-32768", "currentDay-=1"}, 0, "currentDay = 32767"},
      {"config", {"currentDay=-1", "currentDay+=65535"}, 0, "currentDay = -2"},
      {"config", {"currentDay=731", "currentDay=-5"}, 0, "currentDay = -5"},
      {"user", {"lastOn=32760", "lastOn+=10"}, 0, "lastOn = -32766"},
      {"user", {"turns=100", "turns-=30"}, 0, "turns = 70"},
      {"sector", {"warps=1,2,3,0,0,0", "warps+=1,0,2,0,0,0"}, 0, "warps = 2,2,5,0,0,0"},
      {"sector", {"warps=1,2,3,0,0,0", "warps[2]=+4"}, 0, "warps = 1,2,7,0,0,0"},
      {"sector", {"fighters=5", "fighters-=6"}, 0, "fighters = -1"},
      {"config", {"currentDay=731", "currentDay+=65536"}, 64, "0 to 65535"},
      {"config", {"currentDay=731", "currentDay+=-1"}, 64, "0 to 65535"},
      {"sector", {"navHazard=250", "navHazard=+6"}, 64, "holds 250"},
      {"sector", {"armids=0", "armids-=1"}, 64, "0 to 255"},
      {"user", {"turns=1", "name+=1"}, 64, "only a number field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignments.back());
    Tool t;
    ASSERT_EQ(t.Run({"make", "u", "--sectors", "100"}), 0);
    // The configuration has a single record, 0; the other files use record 5.
    const std::string record = c.file == std::string("config") ? "0" : "5";
    ASSERT_EQ(t.Run({"set", "u", c.file, record, c.assignments.front()}), 0) << t.err.str();
    ASSERT_EQ(t.Run({"dump", "u", c.file, record}), 0);
    // Copied, because the next Run clears the output. It is the text a refused change must leave
    // as it was.
    const std::string before = t.out.str();
    EXPECT_EQ(t.Run({"set", "u", c.file, record, c.assignments.back()}), c.code) << t.err.str();
    const std::string refusal = t.err.str();
    ASSERT_EQ(t.Run({"dump", "u", c.file, record}), 0);
    if (c.code != 0) {
      EXPECT_NE(refusal.find(c.stored), std::string::npos) << refusal;
      EXPECT_EQ(t.out.str(), before) << "a refused change wrote the record";
      continue;
    }
    EXPECT_NE(t.out.str().find("\n" + c.stored + "\n"), std::string::npos) << t.out.str();
  }
}

TEST(TwverseMake, StartDayIsTheGamesFirstDayAndMayLieAcrossTheWrap) {
  struct Case {
    std::string value;
    int startDay;  // as stored
  };
  // 32760 is the start that is bound to cross the wrap: even 20 days on, the counter has passed
  // 32767. The last two values are unsigned forms and are stored as negative days.
  const Case cases[] = {{"32573", 32573}, {"-32768", -32768}, {"32760", 32760}, {"32768", -32768}, {"65535", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Tool t;
    ASSERT_EQ(t.Run({"make", "u", "--sectors", "100", "--start-day", c.value}), 0) << t.err.str();
    const auto cfg = t.Record<GameConfig>("u/TWCFIG.DAT", 0);
    EXPECT_EQ(cfg.Get(GameConfig::startDay), c.startDay);
    // 20 to 60 days on, counted in the counter's 16 bits.
    const int age = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(cfg.Get(GameConfig::currentDay) - cfg.Get(GameConfig::startDay)));
    // Narrowing to 16 bits takes the wrap out of the difference: from 32760 to -32756 it is
    // -65516, which becomes 20.
    EXPECT_GE(age, 20);
    EXPECT_LE(age, 60);
    // Unused user records name the first day; planets are not older than it.
    for (int n = 1; n <= 50; ++n) {
      const auto user = t.Record<User>("u/TWUSER.DAT", static_cast<std::size_t>(n));
      if (user.Get(User::inUse) != 1) EXPECT_EQ(user.Get(User::lastOn), c.startDay) << "user " << n;
    }
    for (int n = 1; n <= 100; ++n) {
      const auto planet = t.Record<Planet>("u/TWPLAN.DAT", static_cast<std::size_t>(n));
      if (planet.Get(Planet::inUse) != 1) continue;
      const int since = static_cast<std::int16_t>(
          static_cast<std::uint16_t>(planet.Get(Planet::createdDay) - cfg.Get(GameConfig::startDay)));
      // The same 16-bit difference, so a planet's day is compared correctly even when it lies past
      // the wrap and the start does not.
      EXPECT_GE(since, 0) << "planet " << n;
      EXPECT_LE(since, age) << "planet " << n;
    }
  }
  // The default.
  EXPECT_EQ(MakeFiles({"--seed", "5", "--start-day", "731"}), MakeFiles({"--seed", "5"}));
  // A fraction, one step past each end of the range, and no number at all.
  for (const char* bad : {"32.5", "65536", "-32769", "x"}) {
    Tool t;
    EXPECT_EQ(t.Run({"make", "v", "--start-day", bad}), 64) << bad;
    EXPECT_NE(t.err.str().find("--start-day wants a game day from -32768 to 65535"), std::string::npos) << t.err.str();
  }
}

TEST(TwverseSet, RefusedAssignmentsLeaveTheFileAlone) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Each row is a complete command line. In the row with armids and limpets the first assignment
  // is valid and the second is not, so it shows that a command is checked as a whole before
  // anything is written.
  const Case cases[] = {
      {{"set", "u", "sector", "5", "bogus=1"}, 64, "unknown field 'bogus'"},
      {{"set", "u", "sector", "5", "warps=1,2"}, 64, "6 elements"},
      {{"set", "u", "sector", "5", "warps[6]=1"}, 64, "elements 0 to 5"},
      {{"set", "u", "sector", "5", "navHazard=256"}, 64, "0 to 255"},
      {{"set", "u", "sector", "5", "fighters=12x"}, 64, "whole number"},
      {{"set", "u", "sector", "5", "portNumber=40000"}, 64, "-32768 to 32767"},
      {{"set", "u", "sector", "5", "beacon=" + std::string(42, 'x')}, 64, "at most 41"},
      {{"set", "u", "sector", "5", "beacon=\xE2\x82\xAC"}, 64, "code page 437"},
      {{"set", "u", "sector", "5", "armids=3", "limpets=-1"}, 64, "0 to 255"},
      {{"set", "u", "sector", "5", "warps"}, 64, "field=value"},
      {{"set", "u", "sector", "101", "armids=3"}, 64, "no record 101"},
      {{"set", "u", "sector", "-1", "armids=3"}, 64, "record number"},
      {{"set", "u", "TWNONE.DAT", "1", "armids=3"}, 64, "unknown game file"},
      {{"set", "nowhere", "sector", "1", "armids=3"}, 1, "cannot open nowhere/TWSECT.DAT"},
      {{"set", "u", "sector", "5"}, 64, "at least one"},
      {{"dump", "u", "sector"}, 64, "dump takes"},
      {{"dump", "u", "port", "51"}, 64, "no record 51"},
      {{"frobnicate"}, 64, "unknown command"},
      {{}, 64, "no command"},
      {{"make"}, 64, "make needs a value (DIR)"},
      {{"make", "v", "--sectors", "5001"}, 64, "above 5000"},
      {{"make", "v", "--sectors", "19"}, 64, "at least 20"},
      {{"make", "v", "--sectors"}, 64, "needs a value"},
      {{"make", "v", "--seed", "-3"}, 64, "--seed"},
      {{"make", "v", "--sectors", "50", "--ports", "50"}, 64, "--ports"},
      {{"make", "v", "--colour", "3"}, 64, "unrecognized option"},
      {{"make", "u"}, 1, "--force"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    Tool t;
    ASSERT_EQ(t.Run({"make", "u", "--sectors", "100", "--ports", "50"}), 0);
    auto before = t.io.files();
    EXPECT_EQ(t.Run(c.args), c.code);
    EXPECT_NE(t.err.str().find(c.message), std::string::npos) << t.err.str();
    // Compares the whole file system, so a refused make must not leave files in directory v
    // either.
    EXPECT_EQ(t.io.files(), before);
  }
}

TEST(TwverseMake, WordsAndSwitchesItDoesNotTakeAreIgnoredWithAWarning) {
  Tool t;
  ASSERT_EQ(t.Run({"make", "v", "w", "-K", "--sectors", "50"}), 0) << t.err.str();
  EXPECT_EQ(t.err.str(), "twverse: warning: ignoring argument 'w'\ntwverse: warning: ignoring unknown switch '-K'\n");
  EXPECT_TRUE(t.io.files().count("v/TWCFIG.DAT"));
  // rfind with position 0 tests the start of the path alone: the ignored word w must not have
  // become a directory.
  for (const auto& [path, bytes] : t.io.files()) EXPECT_NE(path.rfind("w/", 0), 0u) << path;
  // dump: the same; "-1" stays a record number.
  ASSERT_EQ(t.Run({"dump", "v", "sector", "5", "6", "-Q"}), 0) << t.err.str();
  EXPECT_EQ(t.err.str(), "twverse: warning: ignoring unknown switch '-Q'\ntwverse: warning: ignoring argument '6'\n");
  // The first number is the record dumped; the surplus 6 must not replace it.
  EXPECT_NE(t.out.str().find("# TWSECT.DAT record 5"), std::string::npos) << t.out.str();
  // Refused as a record number rather than ignored with a warning, as -Q was, so a mistyped
  // negative number does not go unnoticed.
  EXPECT_EQ(t.Run({"dump", "v", "sector", "-1"}), 64);
  EXPECT_NE(t.err.str().find("record number"), std::string::npos) << t.err.str();
}

TEST(TwverseMake, ForceOverwritesAGameDirectoryInItsOwnCase) {
  Tool t;
  t.io.SetFile("u/twsect.dat", std::string("old"));
  EXPECT_EQ(t.Run({"make", "u", "--sectors", "50"}), 1);
  EXPECT_EQ(t.io.FileText("u/twsect.dat"), "old");
  // The overwrite goes to the existing lower-case name: 51 records of 128 bytes replace the old
  // text, and no second file in capitals appears beside it.
  EXPECT_EQ(t.Run({"make", "u", "--sectors", "50", "--force"}), 0) << t.err.str();
  EXPECT_EQ(t.File("u/twsect.dat").size(), 51u * 128);
  EXPECT_FALSE(t.io.HasFile("u/TWSECT.DAT"));
  for (const char* name : kNineFiles)
    if (std::string(name) != "TWSECT.DAT") {
      EXPECT_TRUE(t.io.HasFile(std::string("u/") + name)) << name;
    }
}

TEST(TwverseMake, AFailedWriteIsReported) {
  Tool t;
  // The fault has to be set before the run. The exit code and the presence of a message are
  // checked, but not its wording.
  t.io.InjectFault(1, io::MemoryFileIo::Fault::kFromThenOn, 101);
  EXPECT_EQ(t.Run({"make", "u", "--sectors", "50"}), 1);
  EXPECT_FALSE(t.err.str().empty());
}

TEST(TwverseCommandLine, HelpAndVersion) {
  Tool t;
  EXPECT_EQ(t.Run({"--help"}), 0);
  EXPECT_NE(t.out.str().find("twverse make DIR"), std::string::npos);
  // Help is answered before the missing directory is complained about, and without writing a file.
  EXPECT_EQ(t.Run({"make", "--help"}), 0);
  EXPECT_TRUE(t.io.files().empty());
  EXPECT_EQ(t.Run({"--version"}), 0);
  EXPECT_EQ(t.out.str().rfind("twverse ", 0), 0u);
  // Speaks for the --version run alone, since each Run clears the error text.
  EXPECT_TRUE(t.err.str().empty());
}

TEST(TwverseFileKinds, ShortNamesAndCase) {
  // A file is found by its full name, its name without the extension or a short word, in any case
  // shown here.
  const std::pair<const char*, const char*> cases[] = {
      {"TWSECT.DAT", "TWSECT.DAT"}, {"twsect.dat", "TWSECT.DAT"}, {"sect", "TWSECT.DAT"},
      {"Sector", "TWSECT.DAT"},     {"twsect", "TWSECT.DAT"},     {"config", "TWCFIG.DAT"},
      {"journal", "TWOPENG.DAT"},   {"message", "TWSMF.DAT"},     {"corp", "TWCORP.DAT"},
  };
  for (const auto& [name, file] : cases) {
    const FileKind* kind = FindFileKind(name);
    ASSERT_NE(kind, nullptr) << name;
    EXPECT_EQ(kind->fileName, file);
  }
  // The known stem does not help a name with another extension; it is looked up as a whole and
  // gives null, as the empty name does.
  EXPECT_EQ(FindFileKind("TWSECT.BAK"), nullptr);
  EXPECT_EQ(FindFileKind(""), nullptr);
}

}  // namespace
}  // namespace twverse
