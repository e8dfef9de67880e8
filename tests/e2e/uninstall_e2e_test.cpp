// A whole life of the empire on twverse universes of several sizes: install,
// a few days of turn resets and daily runs, then the uninstaller. Afterwards
// the universe must hold no trace of the empire and every sector its old
// name back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "gamedb/records.h"
#include "io/file_io.h"
#include "support/e2e.h"

namespace {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

using e2e::Records;

// The empire's records in a game directory, by kind.
struct Traces {
  int commanders = 0, ships = 0, limpets = 0, planets = 0, deployments = 0;
  int Total() const { return commanders + ships + limpets + planets + deployments; }
};

Traces EmpireTraces(const std::string& tw, std::int16_t ownerCode) {
  Traces t;
  for (const User& u : Records<User>(tw + "/TWUSER.DAT"))
    if (console::UpperText(u.Get(User::secondName)).find("KALDORN") != std::string::npos) ++t.commanders;
  for (const Ship& s : Records<Ship>(tw + "/TWSHIP.DAT")) {
    if (s.Get(Ship::inUse) == 1 && s.Get(Ship::owner) == ownerCode) ++t.ships;
    if (s.Get(Ship::limpetOwner) == ownerCode) ++t.limpets;
  }
  for (const Planet& p : Records<Planet>(tw + "/TWPLAN.DAT"))
    if (p.Get(Planet::owner) == ownerCode || p.Get(Planet::creatorName) == "THE KALDORN STAR EMPIRE") ++t.planets;
  for (const Sector& s : Records<Sector>(tw + "/TWSECT.DAT"))
    if (s.Get(Sector::fighterOwner) == ownerCode || s.Get(Sector::mineOwner) == ownerCode) ++t.deployments;
  return t;
}

struct Universe {
  int sectors;
  int seed;
};

class UninstallE2E : public ::testing::TestWithParam<Universe> {
 protected:
  e2e::Result Run(const std::string& program, const std::vector<std::string>& args = {}) {
    return e2e::Run(dir.path(), program, args);
  }
  e2e::TempDir dir;
};

TEST_P(UninstallE2E, RoundTripLeavesNoTraceOfTheEmpire) {
  const std::string tw = dir / "tw";
  e2e::MakeUniverse(dir.path(), GetParam().sectors, GetParam().seed);
  e2e::WriteSettings(dir.path(), {});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");  // so the lanes are built without asking
  e2e::CopyDir(tw, dir / "saved");

  e2e::Result r = Run("kaldinst");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  for (const char* file : {"KALDORNS.DAT", "KALDORNS.UI", "FEDSPACE.DAT", "0&9PORTS.DAT"})
    ASSERT_TRUE(e2e::FileExists(dir / file)) << file;
  const std::vector<std::string> state = io::SplitLines(e2e::ReadFile(dir / "KALDORNS.DAT"));
  ASSERT_EQ(state.size(), 2u);
  const auto ownerCode = static_cast<std::int16_t>(-10 - console::TextToInt(state[1]));

  const std::int16_t firstDay = Records<GameConfig>(tw + "/TWCFIG.DAT").at(0).Get(GameConfig::currentDay);
  for (int day = 0; day < 4; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    r = Run("kaldrset");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    r = Run("kaldorns");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    r = Run("twverse", {"set", tw, "TWCFIG.DAT", "0", "currentDay=" + std::to_string(firstDay + day + 1)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
  }
  const Traces before = EmpireTraces(tw, ownerCode);
  ASSERT_GT(before.commanders, 0);
  ASSERT_GT(before.deployments, 0);

  r = Run("kaldunin");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("THE KALDORN STAR EMPIRE has been removed from this universe..."), std::string::npos) << r.out;

  const Traces after = EmpireTraces(tw, ownerCode);
  EXPECT_EQ(after.commanders, 0);
  EXPECT_EQ(after.ships, 0);
  EXPECT_EQ(after.limpets, 0);
  EXPECT_EQ(after.planets, 0);
  EXPECT_EQ(after.deployments, 0);

  const std::vector<Sector> sectors = Records<Sector>(tw + "/TWSECT.DAT");
  const std::vector<Sector> saved = Records<Sector>(dir / "saved/TWSECT.DAT");
  ASSERT_EQ(sectors.size(), saved.size());
  for (std::size_t s = 1; s < sectors.size(); ++s)
    EXPECT_EQ(sectors[s].Get(Sector::regionName), saved[s].Get(Sector::regionName)) << "sector " << s;

  for (const char* gone : {"KALDORNS.DAT", "KALDORNS.UI", "FEDSPACE.DAT", "MAXHOPS.DAT", "0&9PORTS.DAT"})
    EXPECT_FALSE(e2e::FileExists(dir / gone)) << gone;
  EXPECT_TRUE(e2e::FileExists(dir / "KALDORNS.INI"));
  EXPECT_TRUE(e2e::FileExists(dir / "KALDORNS.LOG"));

  const std::vector<gamedb::JournalEntry> journal = Records<gamedb::JournalEntry>(tw + "/TWOPENG.DAT");
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().Get(gamedb::JournalEntry::text),
            "~E~iTHE KALDORN STAR EMPIRE~e~i has been removed from this universe...");

  // Nothing left to remove: the second run stops at the missing state file.
  const auto game = e2e::Snapshot(tw);
  r = Run("kaldunin");
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Unable to open KALDORNS.DAT.  Unable to continue..."), std::string::npos) << r.out;
  EXPECT_EQ(e2e::Snapshot(tw), game);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UninstallE2E, ::testing::Values(Universe{300, 7}, Universe{1000, 2}, Universe{2500, 5}),
                         [](const auto& p) { return std::to_string(p.param.sectors) + "Sectors"; });

// The parameter file seen from outside: anything that can be read without
// waiting lets the run go on (its contents are not used); a name that
// cannot be read, a directory or a pipe ends the run at once, before any
// change, with the report on standard error too and exit code 1.
TEST(UninstallE2EParameterFile, ReadableFilesGoOnTheOthersStopWithOne) {
  struct Case {
    const char* argument;
    bool goesOn;
  } cases[] = {
      {"@RUN.PRM", true}, {"@/dev/null", true}, {"@NOSUCH.PRM", false}, {"@subdir", false}, {"@pipe", false},
  };
  for (const char* program : {"kaldrset", "kaldunin"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + c.argument);
      e2e::TempDir dir;
      e2e::MakeUniverse(dir.path(), 300, 7);
      e2e::WriteSettings(dir.path(), {});
      e2e::WriteFile(dir / "KALDORNS.DAT", "150\r\n1\r\n");
      e2e::WriteFile(dir / "RUN.PRM", "door data\r\n");
      ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
      ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
      const auto before = e2e::Snapshot(dir / "tw");
      const e2e::Result r = e2e::Run(dir.path(), program, {"-K", c.argument});
      const std::string report = std::string("Error opening parameter file: ") + (c.argument + 1) + ".";
      if (c.goesOn) {
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("Error opening parameter file"), std::string::npos) << r.out;
        continue;
      }
      EXPECT_EQ(r.code, 1) << r.out << r.err;
      EXPECT_NE(r.out.find(report), std::string::npos) << r.out;
      EXPECT_NE(r.err.find(report + "\n"), std::string::npos) << r.err;
      EXPECT_EQ(e2e::Snapshot(dir / "tw"), before);
      EXPECT_TRUE(e2e::FileExists(dir / "KALDORNS.DAT"));
    }
  }
}

}  // namespace
