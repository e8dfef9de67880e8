// kaldorns on a twverse universe with a small empire planted in it: on a
// restock day the upkeep changes exactly the records its rules name, and
// every other byte of every game file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/calendar.h"
#include "console/clock.h"
#include "console/text.h"
#include "empire/nav_hazard.h"
#include "empire/planet_ops.h"
#include "gamedb/record_ops.h"
#include "gamedb/records.h"
#include "io/file_io.h"
#include "support/e2e.h"

namespace {

using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Planet;
using gamedb::Sector;

constexpr std::int16_t kCorp = 3;
// Derived from kCorp as -10 - 3 = -13, the same rule uninstall_e2e_test.cpp applies to the second
// line of KALDORNS.DAT. SetUp writes kCorp to that file and kCode into the records, so the two
// constants must change together.
constexpr std::int16_t kCode = -13;
const std::string kTitle = "THE KALDORN STAR EMPIRE";
const std::string kRegion = "Kaldorn Star Empire";

using e2e::Records;

// Joins the raw record images with nothing between them and replaces the whole file, so a record's
// index in the vector is its record number on disk. Record 0 must therefore stay in the vector
// even where the searches skip it.
template <class R>
void WriteRecords(const std::string& path, const std::vector<R>& records) {
  std::string bytes;
  for (const R& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), R::kSize);
  e2e::WriteFile(path, bytes);
}

// Goes both into the settings file of the run and into SettingsOfTheRun. The sector amounts
// expected below are literals worked out from these values, so a changed restock amount needs new
// literals there.
const std::map<std::string, std::string> kOverrides{
    {"PlanetCreationOdds", "100"},
    {"AllowNewPlanets", "Y"},
    {"AllowCitadelUpgrades", "Y"},
    {"AllowTerritoryExpansion", "Y"},
    {"RestockHomeSectorFighters", "5000"},
    {"RestockHomeSectorArmids", "7"},
    {"RestockHomeSectorLimpets", "9"},
    {"RestockTerritorialFighters", "1000"},
    {"EnableLogging", "Y"},
};

// Rebuilds in memory the settings the program reads from disk, so the expected planets can be
// computed with the same values. Each key of kOverrides must be known to FindKey, as its result is
// dereferenced directly.
config::Settings SettingsOfTheRun() {
  config::Settings s = config::EditorDefaults();
  for (const auto& [k, v] : kOverrides) config::ApplyValue(s, *config::FindKey(k), v);
  return s;
}

class UpkeepE2E : public ::testing::Test {
 protected:
  // The universe has to exist before its records are read, and the planting works on the vectors
  // before they go back to disk. After that the vectors are left alone: they are the state before
  // the run, from which the tests build what they expect.
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 300, 11);
    e2e::WriteSettings(dir.path(), kOverrides);
    config = Records<GameConfig>(dir / "tw/TWCFIG.DAT").at(0);
    sectors = Records<Sector>(dir / "tw/TWSECT.DAT");
    planets = Records<Planet>(dir / "tw/TWPLAN.DAT");
    PlantEmpire();
    WriteRecords(dir / "tw/TWSECT.DAT", sectors);
    WriteRecords(dir / "tw/TWPLAN.DAT", planets);
    e2e::WriteFile(dir / "KALDORNS.DAT", std::to_string(home) + "\r\n" + std::to_string(kCorp) + "\r\n");
    // A sector number four characters wide, then the sector's old name. Having one entry there
    // beforehand lets the tests see that a run adds to the file and keeps what it held.
    e2e::WriteFile(dir / "KALDORNS.UI", " 299Old Name\r\n");
  }

  bool HasPlanets(int s) const {
    return std::any_of(planets.begin() + 1, planets.end(), [&](const Planet& p) { return p.Get(Planet::sector) == s; });
  }
  // The range is checked first, so a raw warp value can be passed in: 0 or a number past the last
  // sector is turned down before anything else looks at it.
  bool Usable(int s) const {
    return s > 10 && s < static_cast<int>(sectors.size()) &&
           !gamedb::IsFedSpace(config, static_cast<std::int16_t>(s)) && !HasPlanets(s);
  }
  // Searches strictly after the given record, so 0 starts at record 1, and 0 as a result means
  // none was found.
  int FreePlanet(int after) const {
    for (int n = after + 1; n < static_cast<int>(planets.size()); ++n)
      if (!gamedb::PlanetInUse(planets[static_cast<std::size_t>(n)])) return n;
    return 0;
  }

  // A home sector with two neighbours, none of them holding a planet; an
  // empire planet ready for its first citadel level, a level-7 one and a
  // foreign planet inside the territory.
  void PlantEmpire() {
    for (int s = 11; s < static_cast<int>(sectors.size()) && territory.empty(); ++s) {
      if (!Usable(s)) continue;
      std::vector<int> near;
      for (int k = 0; k < 6; ++k) {
        const int t = sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
        // A sector may lead to the same neighbour by more than one warp, and the territory needs
        // two different ones besides the home sector.
        if (Usable(t) && t != s && std::find(near.begin(), near.end(), t) == near.end()) near.push_back(t);
      }
      if (near.size() < 2) continue;
      home = s;
      territory = {s, near[0], near[1]};
    }
    ASSERT_EQ(territory.size(), 3u);
    // Clears whatever the universe put in these sectors, so that the amounts expected after the
    // run follow from the planted values alone.
    for (int s : territory) {
      Sector& sec = sectors[static_cast<std::size_t>(s)];
      sec.Set(Sector::regionName, kRegion);
      sec.Set(Sector::fighters, 0);
      sec.Set(Sector::fighterOwner, 0);
      sec.Set(Sector::armids, 0);
      sec.Set(Sector::limpets, 0);
      sec.Set(Sector::mineOwner, 0);
    }
    Sector& h = sectors[static_cast<std::size_t>(home)];
    h.Set(Sector::fighters, 100);
    h.Set(Sector::fighterOwner, kCode);
    h.Set(Sector::armids, 10);
    h.Set(Sector::limpets, 5);
    h.Set(Sector::mineOwner, kCode);
    // Close enough to the limit to show it: 95 plus the 20 for the destroyed planet would be 115,
    // and the test expects 100.
    h.Set(Sector::navHazard, 95);
    Sector& t1 = sectors[static_cast<std::size_t>(territory[1])];
    // Also set just under a limit: 999500 + 1000 would be 1000500, and the test expects 1000000.
    // The third territory sector gets no fighters and is expected to stay without.
    t1.Set(Sector::fighters, 999500);
    t1.Set(Sector::fighterOwner, kCode);

    auto plant = [&](int n, const char* name, const std::string& creator, std::int16_t owner, int s, int level) {
      Planet& p = planets[static_cast<std::size_t>(n)];
      p.Set(Planet::name, name);
      p.Set(Planet::creatorName, creator);
      p.Set(Planet::owner, owner);
      p.Set(Planet::inUse, 1);
      p.Set(Planet::sector, static_cast<std::int16_t>(s));
      p.Set(Planet::planetClass, 0);
      p.Set(Planet::citadelLevel, static_cast<std::uint8_t>(level));
      p.Set(Planet::constructionDays, 0);
    };
    // All three records are picked before any is marked in use, so each search has to start after
    // the previous find or it would return the same record again.
    ready = FreePlanet(0);
    seven = FreePlanet(ready);
    foreign = FreePlanet(seven);
    ASSERT_GT(foreign, 0);
    plant(ready, "Fledgling", kTitle, kCode, territory[1], 0);
    // The colonists are what the level 0 planet brings along for its first citadel; the test
    // checks that the expected level comes out as 1.
    planets[static_cast<std::size_t>(ready)].Set(Planet::colonists, 0, 1000);
    plant(seven, "VESSARA", kTitle, kCode, home, 7);
    plant(foreign, "Joe's Rock", "Joe", 5, home, 2);
  }

  e2e::TempDir dir;
  GameConfig config;
  std::vector<Sector> sectors;
  std::vector<Planet> planets;
  // The home sector comes first, then its two neighbours in warp order, so the list is not sorted
  // by sector number.
  std::vector<int> territory;
  int home = 0, ready = 0, seven = 0, foreign = 0;
};

TEST_F(UpkeepE2E, RestockDayChangesExactlyTheNamedRecords) {
  const std::map<std::string, std::string> before = e2e::Snapshot(dir / "tw");
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::map<std::string, std::string> after = e2e::Snapshot(dir / "tw");

  // Files the upkeep has no business with.
  for (const char* name : {"TWCFIG.DAT", "TWPORT.DAT", "TWSHIP.DAT", "TWUSER.DAT", "TWCORP.DAT", "TWSMF.DAT"})
    EXPECT_EQ(after.at(name), before.at(name)) << name;

  // Planets: the two empire planets restocked (one starts its citadel), one
  // founded in the first territory sector with room, the foreign one freed.
  const config::Settings settings = SettingsOfTheRun();
  std::vector<Planet> expected = planets;
  // Computed with the empire's own functions, in the order restock, upgrade, apply level. The
  // literal check of level 1 below makes sure the upgrade branch was really taken for the
  // fledgling planet.
  for (int n : {ready, seven}) {
    Planet& p = expected[static_cast<std::size_t>(n)];
    empire::RestockPlanet(p, settings);
    if (empire::CitadelReady(p)) empire::UpgradeCitadel(p);
    empire::ApplyCitadelLevel(p);
  }
  EXPECT_EQ(expected[static_cast<std::size_t>(ready)].Get(Planet::citadelLevel), 1);
  // Searches the planted records, where the foreign planet is still in use, so the new planet is
  // expected in another record than the one the destruction frees.
  const int founded = FreePlanet(0);  // the first record still free after the planting
  ASSERT_GT(founded, 0);
  const std::vector<Planet> got = Records<Planet>(dir / "tw/TWPLAN.DAT");
  ASSERT_EQ(got.size(), expected.size());
  {
    Planet& p = expected[static_cast<std::size_t>(founded)];
    // The seed does not matter: the name and class drawn here are replaced by those the run wrote.
    // The other fields still have to match.
    console::Random any(1);
    empire::InitNewPlanet(p, settings, any, config.Get(GameConfig::currentDay));
    const Planet& made = got[static_cast<std::size_t>(founded)];
    p.Set(Planet::name, made.Get(Planet::name));  // drawn at random
    p.Set(Planet::planetClass, made.Get(Planet::planetClass));
    EXPECT_LT(made.Get(Planet::planetClass), 7);
    const int maxPlanets = config.Get(GameConfig::maxPlanetsPerSector);
    // The lowest-numbered territory sector below the planet limit. The counts come from the
    // planted state, so the home sector counts two planets, the foreign one included; with a limit
    // of 2 it would be full and the next territory sector would be taken.
    int where = 0;
    for (int s = 1; s < static_cast<int>(sectors.size()) && !where; ++s) {
      if (std::find(territory.begin(), territory.end(), s) == territory.end()) continue;
      const auto count = std::count_if(planets.begin() + 1, planets.end(),
                                       [&](const Planet& q) { return q.Get(Planet::sector) == s; });
      if (count < maxPlanets) where = s;
    }
    p.Set(Planet::sector, static_cast<std::int16_t>(where));
    p.Set(Planet::owner, kCode);
    p.Set(Planet::creatorName, kTitle);
  }
  {
    // Only the name, the in-use mark and the sector are cleared. Creator, owner and citadel level
    // are expected to stay in the freed record.
    Planet& p = expected[static_cast<std::size_t>(foreign)];
    p.Set(Planet::name, "");
    p.Set(Planet::inUse, 0);
    p.Set(Planet::sector, 0);
  }
  for (std::size_t n = 0; n < got.size(); ++n) EXPECT_EQ(got[n], expected[n]) << "planet " << n;

  // Sectors: the defences of the home sector (home amounts, mines to their
  // cap, hazard after the destroyed planet) and of its neighbour, and one
  // annexed sector: the first warp of the territory that leads out of it
  // past FedSpace and the lanes.
  std::set<int> lanes;
  for (const std::string& line : io::SplitLines(e2e::ReadFile(dir / "FEDSPACE.DAT")))
    lanes.insert(console::TextToInt(line));
  std::vector<Sector> want = sectors;
  {
    Sector& h = want[static_cast<std::size_t>(home)];
    // Planted amount plus restock amount: 100 + 5000 fighters, 10 + 7 armids, 5 + 9 limpets.
    h.Set(Sector::fighters, 5100);
    h.Set(Sector::armids, 17);
    h.Set(Sector::limpets, 14);
    empire::AddNavHazard(h, 20);
    EXPECT_EQ(h.Get(Sector::navHazard), 100);
    want[static_cast<std::size_t>(territory[1])].Set(Sector::fighters, 1000000);
  }
  int annexed = 0;
  std::vector<int> sorted = territory;
  // The expected choice goes through the territory by ascending sector number and through each
  // sector's warps in stored order, so the planted order with the home sector first would not do.
  std::sort(sorted.begin(), sorted.end());
  for (int s : sorted) {
    for (int k = 0; k < 6 && !annexed; ++k) {
      const int t = sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
      // Must come before the lookups below, which use the warp as an index.
      if (t < 1 || t >= static_cast<int>(sectors.size())) continue;
      if (sectors[static_cast<std::size_t>(t)].Get(Sector::regionName) == kRegion) continue;
      if (gamedb::IsFedSpace(config, static_cast<std::int16_t>(t)) || lanes.count(t)) continue;
      annexed = t;
    }
    if (annexed) break;
  }
  ASSERT_GT(annexed, 0);
  // Taken before the name is overwritten, because KALDORNS.UI is expected to hold the old one.
  const std::string oldRegion = want[static_cast<std::size_t>(annexed)].Get(Sector::regionName);
  want[static_cast<std::size_t>(annexed)].Set(Sector::regionName, kRegion);
  want[static_cast<std::size_t>(annexed)].Set(Sector::beacon, "< WARNING - ENTERING KALDORN SPACE >");
  const std::vector<Sector> gotSectors = Records<Sector>(dir / "tw/TWSECT.DAT");
  ASSERT_EQ(gotSectors.size(), want.size());
  for (std::size_t n = 0; n < want.size(); ++n) EXPECT_EQ(gotSectors[n], want[n]) << "sector " << n;
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.UI"), " 299Old Name\r\n" + console::IntText(annexed, 4) + oldRegion + "\r\n");

  // The journal grew by the one entry of the destroyed planet.
  const std::string journalBefore = before.at("TWOPENG.DAT");
  const std::string journalAfter = after.at("TWOPENG.DAT");
  ASSERT_EQ(journalAfter.size(), journalBefore.size() + JournalEntry::kSize);
  // Together with the size check this shows that the journal was only appended to, with its
  // earlier entries unchanged.
  EXPECT_EQ(journalAfter.substr(0, journalBefore.size()), journalBefore);
  const std::vector<JournalEntry> entries = Records<JournalEntry>(dir / "tw/TWOPENG.DAT");
  EXPECT_EQ(entries.back().Get(JournalEntry::text), "~G~i" + kTitle + "~B~8 DESTROYED ~c~i the planet ~f~iJoe's Rock");

  // The run log tells the same story.
  const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");
  for (const std::string& text : {std::string("\xAF Restocking Planet "), std::string("\xAF Upgrading Planet "),
                                  std::string("\xAF Creating Planet "), std::string("\xAF Destroying planet "),
                                  "\xAF Converting sector " + std::string("\x1b[")})
    EXPECT_NE(log.find(text), std::string::npos) << text;
}

TEST_F(UpkeepE2E, NoRestockDayLeavesTheEmpireAlone) {
  // Every weekday but today's in the restock set is no weekday at all.
  auto clock = console::MakeSystemClock();
  // The weekday after today's, wrapping at the end of the week: 3 gives 4, and 7 gives 7 % 7 + 1 =
  // 1.
  const std::string notToday = std::to_string(console::TodayWeekDay(*clock) % 7 + 1);
  std::map<std::string, std::string> overrides = kOverrides;
  overrides["DaysToRestock"] = notToday;
  // Replaces the settings SetUp wrote, so it has to come before the run.
  e2e::WriteSettings(dir.path(), overrides);
  const std::map<std::string, std::string> before = e2e::Snapshot(dir / "tw");
  e2e::Result r = e2e::Run(dir.path(), "kaldorns", {});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
  // This file lies outside tw, so the snapshot comparison does not cover it.
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.UI"), " 299Old Name\r\n");
}

}  // namespace
