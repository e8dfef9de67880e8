// A small universe with an installation on it: the game harness, settings
// with distinct values, a lane set, KALDORNS.UI and a log without colour
// sequences to read the status lines from.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "gamedb/records.h"
#include "install/installation.h"
#include "io/file_io.h"
#include "support/game_fixture.h"

namespace install_test {

inline constexpr std::uint64_t kSeed = 2024;

class InstallFixture {
 public:
  explicit InstallFixture(const fixture::Counts& counts) : u(fixture::MakeUniverse(counts)) {
    settings.EmpirePassword = "SECRET";
    settings.InitialShipClass = 10;
    settings.AllowAllToPlay = 3;
  }

  // Region name of sector s in the universe to be written.
  void Name(int s, std::string_view region) {
    u.sectors[static_cast<std::size_t>(s)].Set(gamedb::Sector::regionName, region);
  }
  void Names(std::initializer_list<int> sectors, std::string_view region) {
    for (int s : sectors) Name(s, region);
  }
  void Warps(int s, std::initializer_list<int> targets) {
    int k = 0;
    for (int t : targets)
      u.sectors[static_cast<std::size_t>(s)].Set(gamedb::Sector::warps, k++, static_cast<std::int16_t>(t));
  }
  // A planet record in use in sector s.
  void PlanetIn(int p, int s) {
    auto& r = u.planets[static_cast<std::size_t>(p)];
    r.Set(gamedb::Planet::inUse, std::uint8_t{1});
    r.Set(gamedb::Planet::sector, static_cast<std::int16_t>(s));
  }
  void UserInUse(int n) {
    auto& r = u.users[static_cast<std::size_t>(n)];
    r.Set(gamedb::User::name, "Player" + std::to_string(n));
    r.Set(gamedb::User::secondName, "P" + std::to_string(n));
    r.Set(gamedb::User::inUse, std::uint8_t{1});
  }
  void ShipInUse(int n) {
    auto& r = u.ships[static_cast<std::size_t>(n)];
    r.Set(gamedb::Ship::inUse, std::uint8_t{1});
    r.Set(gamedb::Ship::sector, std::int16_t{1});
  }
  void CorpInUse(int n) {
    auto& r = u.corps[static_cast<std::size_t>(n)];
    r.Set(gamedb::Corp::corpName, "Corp" + std::to_string(n));
    r.Set(gamedb::Corp::founderName, "Founder");
  }

  // Writes the universe, opens the files, the log and KALDORNS.UI.
  void Start() {
    ASSERT_TRUE(h.Start(u));
    h.console.log().SetAnsiInLog(false);
    h.console.log().Open("KALDORNS.LOG", true, "date", "time");
    h.console.SetLogging(true);
    random = std::make_unique<console::Random>(kSeed);
    uninstall = std::make_unique<empire::UninstallFile>(h.io, h.console);
    ASSERT_EQ(uninstall->Create(), io::Result::kOk);
    installation = std::make_unique<install::Installation>(install::InstallContext{
        h.files, h.console, settings, h.clock, *random, [this](int s) { return lanes.count(s) != 0; }, *uninstall});
  }

  // The status lines so far, as logged (without the three header lines).
  std::vector<std::string> Lines() const {
    auto all = io::SplitLines(h.LogText());
    if (all.size() <= 3) return {};
    return {all.begin() + 3, all.end()};
  }
  std::string LogText() const { return h.LogText(); }
  bool Logged(const std::string& line) const {
    for (const auto& l : Lines())
      if (l == line) return true;
    return false;
  }
  std::string Ui() const { return h.io.FileText("KALDORNS.UI"); }

  template <class R>
  R OnFile(const char* file, int n) const {
    return fixture::LoadRecord<R>(h.io, fixture::GamePath(file), n);
  }
  gamedb::Sector SectorOnFile(int n) const { return OnFile<gamedb::Sector>("TWSECT.DAT", n); }
  std::string RegionOnFile(int n) const { return SectorOnFile(n).Get(gamedb::Sector::regionName); }

  fixture::Universe u;
  config::Settings settings;
  std::set<int> lanes;
  fixture::GameHarness h;
  std::unique_ptr<console::Random> random;
  std::unique_ptr<empire::UninstallFile> uninstall;
  std::unique_ptr<install::Installation> installation;
};

}  // namespace install_test
