// Every view agrees with the night on which planets are the empire's: on an
// installed universe where a player holds one of the planets the empire
// made, upkeep restocks the ones it holds, and twverse empire, the report
// page, the history and the uninstaller's preview count those, with the
// lost one marked as lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "empire/territory.h"
#include "gamedb/records.h"
#include "support/e2e.h"

namespace {

using gamedb::Planet;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TerritoryE2E, EveryViewCountsThePlanetsUpkeepHolds) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 1000, 2026);
  e2e::WriteSettings(dir.path(), {{"EnableLogging", "Y"}});
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;

  // The empire's planets after the installation; one it made goes to
  // player 5.
  std::vector<Planet> planets = e2e::Records<Planet>(dir / "tw/TWPLAN.DAT");
  std::size_t lost = 0;
  for (std::size_t p = 1; p < planets.size() && lost == 0; ++p)
    if (empire::IsCreatedByEmpire(planets[p])) lost = p;
  ASSERT_NE(lost, 0u);
  const std::int16_t code = planets[lost].Get(Planet::owner);
  ASSERT_TRUE(empire::IsHeldByEmpire(planets[lost], code));
  const std::string lostName = console::TrimRight(planets[lost].Get(Planet::name));
  const e2e::Result set = e2e::Run(dir.path(), "twverse", {"set", "tw", "TWPLAN.DAT", std::to_string(lost), "owner=5"});
  ASSERT_EQ(set.code, 0) << set.out << set.err;
  planets = e2e::Records<Planet>(dir / "tw/TWPLAN.DAT");
  int heldBefore = 0;
  for (std::size_t p = 1; p < planets.size(); ++p) heldBefore += empire::IsHeldByEmpire(planets[p], code);
  ASSERT_GE(heldBefore, 1);

  const e2e::Result night =
      e2e::Run(dir.path(), "kaldorns", {"--again", "--report", "page.html"}, "", {{"KALDORNS_SEED", "5"}});
  ASSERT_EQ(night.code, 0) << night.out << night.err;
  const std::vector<Planet> after = e2e::Records<Planet>(dir / "tw/TWPLAN.DAT");
  EXPECT_EQ(after[lost].Get(Planet::owner), 5);
  int held = 0, removable = 0;
  for (std::size_t p = 1; p < after.size(); ++p) {
    held += empire::IsHeldByEmpire(after[p], code);
    removable += empire::IsRemovedByUninstaller(after[p], code);
  }
  const std::string heldText = std::to_string(held);

  // The night restocked the planets it holds and not the lost one.
  const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");
  EXPECT_EQ(Count(log, " Restocking Planet "), heldBefore) << log;
  EXPECT_EQ(Count(log, " Restocking Planet " + lostName + "..."), 0) << log;

  // twverse empire: the held ones, and the lost one marked.
  const e2e::Result view = e2e::Run(dir.path(), "twverse", {"empire"});
  ASSERT_EQ(view.code, 0) << view.err;
  EXPECT_NE(view.out.find("\nPlanets        " + heldText + "\n"), std::string::npos) << view.out;
  EXPECT_NE(view.out.find("\nLost planets   1\n"), std::string::npos) << view.out;
  EXPECT_EQ(Count(view.out, "(lost: held by owner code 5)"), 1) << view.out;

  // The report page: the same rows, the lost one marked.
  const std::string page = e2e::ReadFile(dir / "page.html");
  EXPECT_EQ(Count(page, " (lost to "), 1);

  // The history: the night's line counts the held planets (the citadel
  // columns, planets_c0 to planets_c6, are the 5th to the 11th field).
  const std::string history = e2e::ReadFile(dir / "KALDHIST.CSV");
  const std::size_t lastLine = history.rfind('\n', history.size() - 2);
  const std::string line = history.substr(lastLine + 1);
  std::vector<std::string> fields;
  for (std::size_t at = 0, comma; at <= line.size(); at = comma + 1) {
    comma = line.find(',', at);
    if (comma == std::string::npos) comma = line.size();
    fields.push_back(line.substr(at, comma - at));
  }
  ASSERT_GE(fields.size(), 11u) << line;
  int counted = 0;
  for (int k = 4; k < 11; ++k) counted += std::stoi(fields[static_cast<std::size_t>(k)]);
  EXPECT_EQ(counted, held) << line;

  // The uninstaller's preview removes every planet the empire made or holds,
  // and says which one it had lost.
  const e2e::Result preview = e2e::Run(dir.path(), "kaldunin", {"--dry-run"});
  ASSERT_EQ(preview.code, 0) << preview.out << preview.err;
  EXPECT_EQ(Count(preview.out, "Deleting Planet: "), removable) << preview.out;
  EXPECT_EQ(Count(preview.out, "(lost to owner code 5)"), 1) << preview.out;
}

}  // namespace
