// kaldinst on twverse universes of several sizes: KALDORNS.DAT and
// KALDORNS.UI agree with the records, every converted sector is recorded
// once in the order of conversion, and a second run changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/text.h"
#include "gamedb/records.h"
#include "io/file_io.h"
#include "support/e2e.h"

namespace {

using gamedb::Corp;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

using e2e::Records;

// One line of KALDORNS.UI: the sector number from its first four characters, and the region name
// the sector had before the installation from the rest.
struct UiLine {
  int sector;
  std::string name;
};

// Cuts the text at each CR LF by hand, so that a last line without its end is reported instead of
// being accepted. "1234Fornax\r\n" gives sector 1234 and the name "Fornax", and the next line
// starts 12 bytes on. Names are kept exactly as they stand, since the test compares them with the
// old records.
std::vector<UiLine> ReadUi(const std::string& path) {
  const std::string text = e2e::ReadFile(path);
  std::vector<UiLine> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    // The expectation above only records the failure. Without this break, npos + 2 would wrap
    // round to 1 and the loop would read the same text again without end.
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    EXPECT_GE(line.size(), 4u);
    out.push_back({console::TextToInt(line.substr(0, 4)), line.substr(4)});
    at = end + 2;
  }
  return out;
}

// One installation to try: the size and seed of the universe, and whether the hop count is typed
// on standard input or waits in MAXHOPS.DAT.
struct Size {
  int sectors;
  int seed;
  bool hopsOnStdin;
};

class InstallE2E : public ::testing::TestWithParam<Size> {};

TEST_P(InstallE2E, RecordsAgreeWithTheStateFiles) {
  const Size p = GetParam();
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), p.sectors, p.seed);
  e2e::WriteSettings(dir.path(), {{"AllowAllToPlay", "4"}});
  std::string input;
  // Both ways have to end in the same file: a typed 45 is expected in MAXHOPS.DAT as " 45" with CR
  // LF, just as the other branch writes it.
  if (p.hopsOnStdin) {
    input = "45\n";
  } else {
    e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  }
  // Has to be read before kaldinst runs, because the installation overwrites the region names that
  // KALDORNS.UI is checked against.
  const auto sectorsBefore = Records<Sector>(dir / "tw/TWSECT.DAT");
  const e2e::Result r = e2e::Run(dir.path(), "kaldinst", {}, input, {{"KALDORNS_SEED", "11"}});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("INSTALATION COMPLETE..."), std::string::npos);
  EXPECT_EQ(e2e::ReadFile(dir / "MAXHOPS.DAT"), " 45\r\n");

  // KALDORNS.DAT: the home sector and the corporation, two lines.
  const auto state = io::SplitLines(e2e::ReadFile(dir / "KALDORNS.DAT"));
  ASSERT_EQ(state.size(), 2u);
  const int home = console::TextToInt(state[0]);
  const int corp = console::TextToInt(state[1]);
  // Joining the two lines again and comparing the whole file shows that both end in CR LF and that
  // nothing follows them.
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAT"), state[0] + "\r\n" + state[1] + "\r\n");
  // Ownership by a corporation is stored as a negative number, -10 less the corporation:
  // corporation 1 owns as -11. Sectors, ships and planets below are all compared with this value.
  const std::int16_t owner = static_cast<std::int16_t>(-10 - corp);

  const auto sectors = Records<Sector>(dir / "tw/TWSECT.DAT");
  ASSERT_EQ(sectors.size(), sectorsBefore.size());
  ASSERT_GE(home, 1);
  ASSERT_LT(home, static_cast<int>(sectors.size()));
  // The record index is the sector number, so the range checks on home must come first; record 0
  // is no sector, and the loops below start at 1.
  EXPECT_EQ(sectors[static_cast<std::size_t>(home)].Get(Sector::regionName), "Kaldorn Star Empire");
  EXPECT_EQ(sectors[static_cast<std::size_t>(home)].Get(Sector::beacon), "<< WARNING - KALDORN HOME SECTOR >>");
  EXPECT_EQ(sectors[static_cast<std::size_t>(home)].Get(Sector::fighterOwner), owner);

  const auto corps = Records<Corp>(dir / "tw/TWCORP.DAT");
  ASSERT_LT(corp, static_cast<int>(corps.size()));
  EXPECT_EQ(corps[static_cast<std::size_t>(corp)].Get(Corp::corpName), "THE KALDORN STAR EMPIRE");

  // KALDORNS.UI: home first, then the rest of the territory ascending, then
  // the neutral zone; every converted sector exactly once, with its old name.
  const auto ui = ReadUi(dir / "KALDORNS.UI");
  ASSERT_FALSE(ui.empty());
  EXPECT_EQ(ui[0].sector, home);
  std::set<int> territory, zone, recorded;
  for (std::size_t s = 1; s < sectors.size(); ++s) {
    const std::string region = sectors[s].Get(Sector::regionName);
    if (region == "Kaldorn Star Empire") territory.insert(static_cast<int>(s));
    if (region == "Kaldorn Neutral Zone") zone.insert(static_cast<int>(s));
  }
  // The whole territory has to come from one nebula, so the old name of the home sector is the one
  // expected on every territory line.
  const std::string nebula = ui[0].name;
  std::size_t k = 0;
  for (const UiLine& line : ui) {
    SCOPED_TRACE(line.sector);
    ASSERT_GE(line.sector, 1);
    ASSERT_LT(line.sector, static_cast<int>(sectors.size()));
    EXPECT_TRUE(recorded.insert(line.sector).second) << "recorded twice";
    EXPECT_EQ(line.name, sectorsBefore[static_cast<std::size_t>(line.sector)].Get(Sector::regionName));
    const bool inTerritory = territory.count(line.sector) != 0;
    if (k < territory.size()) {
      EXPECT_TRUE(inTerritory);
      EXPECT_EQ(line.name, nebula);
      if (k >= 2) {
        EXPECT_GT(line.sector, ui[k - 1].sector) << "the rest of the territory ascends";
      }
    } else {
      EXPECT_TRUE(zone.count(line.sector) != 0);
    }
    ++k;
  }
  std::set<int> converted = territory;
  converted.insert(zone.begin(), zone.end());
  // Equality works both ways: a converted sector missing from the file fails here, and so does a
  // recorded one that was not converted.
  EXPECT_EQ(recorded, converted);
  // Sectors not recorded kept their names.
  for (std::size_t s = 1; s < sectors.size(); ++s) {
    if (recorded.count(static_cast<int>(s))) continue;
    EXPECT_EQ(sectors[s].Get(Sector::regionName), sectorsBefore[s].Get(Sector::regionName)) << s;
  }

  // Four commanders with a ship each at home, two home planets.
  int commanders = 0;
  const auto users = Records<User>(dir / "tw/TWUSER.DAT");
  const auto ships = Records<Ship>(dir / "tw/TWSHIP.DAT");
  for (const User& u : users) {
    if (u.Get(User::secondName).find("KALDORN") == std::string::npos) continue;
    ++commanders;
    EXPECT_EQ(u.Get(User::sector), home);
    EXPECT_EQ(u.Get(User::corpNumber), corp);
    const int s = u.Get(User::shipNumber);
    // The ship number is used as an index into the ship records, so a bad one has to stop the test
    // before the lookups below.
    ASSERT_GE(s, 1);
    ASSERT_LT(s, static_cast<int>(ships.size()));
    EXPECT_EQ(ships[static_cast<std::size_t>(s)].Get(Ship::name), "K'vastor-" + std::to_string(s));
    EXPECT_EQ(ships[static_cast<std::size_t>(s)].Get(Ship::owner), owner);
    EXPECT_EQ(ships[static_cast<std::size_t>(s)].Get(Ship::sector), home);
  }
  EXPECT_EQ(commanders, 4);
  int homePlanets = 0;
  for (const Planet& pl : Records<Planet>(dir / "tw/TWPLAN.DAT")) {
    if (pl.Get(Planet::creatorName) != "THE KALDORN STAR EMPIRE") continue;
    ++homePlanets;
    EXPECT_EQ(pl.Get(Planet::sector), home);
    EXPECT_EQ(pl.Get(Planet::owner), owner);
  }
  EXPECT_EQ(homePlanets, 2);

  // A second run refuses and leaves every file as it is.
  const auto before = e2e::Snapshot(dir / "tw");
  // Kept apart from the snapshot, which covers only tw/, while KALDORNS.UI lies in the working
  // directory. The same input is offered again, so the refusal does not come from a missing hop
  // count.
  const std::string uiText = e2e::ReadFile(dir / "KALDORNS.UI");
  const e2e::Result again = e2e::Run(dir.path(), "kaldinst", {}, input);
  EXPECT_EQ(again.code, 1) << again.out;
  EXPECT_NE(again.out.find("simply delete the uninstall file."), std::string::npos) << again.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.UI"), uiText);
}

// The sector count alone makes the name of each case, so no two sizes here may share it.
INSTANTIATE_TEST_SUITE_P(Universes, InstallE2E,
                         ::testing::Values(Size{100, 2, true}, Size{1000, 3, false}, Size{2500, 8, true},
                                           Size{5000, 5, false}),
                         [](const auto& p) { return "Sectors" + std::to_string(p.param.sectors); });

// Depends on the universe that 100 sectors and seed 1 produce; with seed 2 the same size can be
// installed, as the first case of the suite above shows. Another seed here could lose the
// situation being tested.
TEST(InstallE2ENoNebula, EndsWith1AndLeavesTheGameFiles) {
  // In this small universe every nebula holds a planet or touches a lane.
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 100, 1);
  e2e::WriteSettings(dir.path(), {});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  const auto before = e2e::Snapshot(dir / "tw");
  const e2e::Result r = e2e::Run(dir.path(), "kaldinst", {});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("CANNOT INSTALL!"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.UI"), "");
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.DAT"), "");
}

TEST(InstallE2ESeed, SameSeedSameEmpire) {
  // KALDORNS_SEED fixes the draws (alignments, experience, planet classes),
  // so two installations on two makes of one universe write the same records.
  e2e::TempDir a, b;
  // Pointers let the loop fill the two directories themselves. Size, seed, settings and hop count
  // are the same for both, which leaves the installer's own draws as what the fixed seed has to
  // hold still.
  for (const e2e::TempDir* d : {&a, &b}) {
    e2e::MakeUniverse(d->path(), 500, 4);
    e2e::WriteSettings(d->path(), {});
    e2e::WriteFile(*d / "MAXHOPS.DAT", " 45\r\n");
  }
  const std::map<std::string, std::string> env{{"KALDORNS_SEED", "77"}};
  ASSERT_EQ(e2e::Run(a.path(), "kaldinst", {}, "", env).code, 0);
  ASSERT_EQ(e2e::Run(b.path(), "kaldinst", {}, "", env).code, 0);
  for (const char* file : {"TWUSER.DAT", "TWPLAN.DAT", "TWSECT.DAT", "TWCORP.DAT"})
    EXPECT_EQ(e2e::ReadFile(a / (std::string("tw/") + file)), e2e::ReadFile(b / (std::string("tw/") + file))) << file;
}

}  // namespace
