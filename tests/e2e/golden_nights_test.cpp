// Golden nights: the whole life of an empire replayed with fixed seeds and a
// fixed clock (KALDORNS_SEED, KALDORNS_CLOCK) on twverse universes of three
// sizes: the installation, three nights of turn resets and busy daily runs
// with restocks and fights, and the uninstallation. After every program the
// exit code, the screen output and every file of the working and game
// directories are reduced to SHA-256 digests and compared with the listing
// checked in beside this test (golden_nights.digests).
//
// Any change of behaviour fails it, down to the order of two random draws,
// since every later draw then moves. A refactor must leave it untouched. A
// change that is meant to change what the programs do regenerates the
// listing with
//     KALDORNS_GOLDEN_UPDATE=1 build/bin/test_e2e --gtest_filter='GoldenNights*'
// and the commit says why the nights differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamedb/records.h"
#include "io/digest.h"
#include "support/e2e.h"

namespace {

struct Night {
  int sectors;
  int seed;
  const char* turns;
};

constexpr Night kUniverses[] = {{250, 3, "300"}, {900, 8, "600"}, {2500, 13, "1000"}};

std::string Short(const std::string& bytes) { return io::Sha256Hex(bytes).substr(0, 16); }

// An undo file binds itself to the inode numbers of its directories, which
// differ from one temporary directory to the next: those are left out, and
// the checksum over them.
std::string Comparable(const std::string& name, std::string bytes) {
  if (name.rfind("KALDUNDO.", 0) != 0) return bytes;
  if (const std::size_t at = bytes.find("\r\ndirectories "); at != std::string::npos)
    bytes.erase(at + 2, bytes.find("\r\n", at + 2) - at);
  if (const std::size_t end = bytes.rfind("\r\nend "); end != std::string::npos) bytes.resize(end);
  return bytes;
}

std::string ListingPath() { return std::string(KALDORNS_SOURCE_DIR) + "/tests/e2e/golden_nights.digests"; }

// The moment of night d: 23:45 on consecutive days of March 1989.
std::string ClockOf(int d) {
  char text[64];  // room for any int, as the format check wants
  std::snprintf(text, sizeof text, "1989-03-%02d 23:45:%02d.%02d", 7 + d, 10 + d, 20 + d);
  return text;
}

class Recorder {
 public:
  Recorder(const e2e::TempDir& dir, std::string universe) : dir_(dir), universe_(std::move(universe)) {}

  // Runs one program with the fixed seed and clock and lists what it left.
  e2e::Result Step(const std::string& step, const std::string& program, const std::vector<std::string>& args, int seed,
                   int night) {
    const e2e::Result r = e2e::Run(dir_.path(), program, args, "",
                                   {{"KALDORNS_SEED", std::to_string(seed)}, {"KALDORNS_CLOCK", ClockOf(night)}});
    const std::string at = universe_ + " " + step + " ";
    lines_ << at << "exit " << r.code << "\n";
    lines_ << at << "stdout " << Short(r.out) << "\n";
    lines_ << at << "stderr " << Short(r.err) << "\n";
    for (const auto& [name, bytes] : e2e::Snapshot(dir_.path()))
      lines_ << at << name << " " << Short(Comparable(name, bytes)) << "\n";
    for (const auto& [name, bytes] : e2e::Snapshot(dir_ / "tw"))
      lines_ << at << "tw/" << name << " " << Short(bytes) << "\n";
    return r;
  }
  std::string Text() const { return lines_.str(); }

 private:
  const e2e::TempDir& dir_;
  std::string universe_;
  std::ostringstream lines_;
};

std::string PlayLife(const Night& u, std::string& activity) {
  e2e::TempDir dir;
  // The day the listing was made on, well below the top of the day counter.
  e2e::MakeUniverse(dir.path(), u.sectors, u.seed,
                    {"--users", "80", "--ships", "160", "--planets", "200", "--start-day", "32573"});
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", u.turns}, {"EmpirePassword", "SECRET"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  Recorder rec(dir, std::to_string(u.sectors));

  e2e::Result r = rec.Step("install", "kaldinst", {}, u.seed * 7, 0);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const int first = e2e::Records<gamedb::GameConfig>(dir / "tw/TWCFIG.DAT").at(0).Get(gamedb::GameConfig::currentDay);
  int warps = 0, attacks = 0;
  for (int d = 0; d < 3; ++d) {
    const std::string night = "night" + std::to_string(d + 1);
    if (d > 0) {
      r = e2e::Run(dir.path(), "twverse",
                   {"set", dir / "tw", "TWCFIG.DAT", "0", "currentDay=" + std::to_string(first + d)});
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      r = rec.Step(night + "-reset", "kaldrset", {}, 50 + d, d);
      EXPECT_EQ(r.code, 0) << r.out << r.err;
    }
    r = rec.Step(night, "kaldorns", {}, 100 * u.seed + d, d);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (std::size_t at = r.out.find(" warps to sector "); at != std::string::npos;
         at = r.out.find(" warps to sector ", at + 1))
      ++warps;
    for (std::size_t at = r.out.find(" attacks "); at != std::string::npos; at = r.out.find(" attacks ", at + 1))
      ++attacks;
    EXPECT_NE(r.out.find(" Restocking Planet "), std::string::npos) << "night " << d + 1 << " restocks";
  }
  r = rec.Step("uninstall", "kaldunin", {}, 9, 3);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  activity = std::to_string(warps) + " warps, " + std::to_string(attacks) + " attacks";
  EXPECT_GT(warps, 20) << "the nights were busy";
  EXPECT_GT(attacks, 0) << "the nights had fights";
  return rec.Text();
}

std::map<std::string, std::string> ByKey(const std::string& listing) {
  std::map<std::string, std::string> out;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t cut = line.rfind(' ');
    out[line.substr(0, cut)] = line.substr(cut + 1);
  }
  return out;
}

TEST(GoldenNights, EveryProgramLeavesTheCheckedInBytes) {
  std::string listing =
      "# Digests of the golden nights (tests/e2e/golden_nights_test.cpp): universe, step, what, SHA-256 prefix.\n";
  for (const Night& u : kUniverses) {
    SCOPED_TRACE(std::to_string(u.sectors) + " sectors");
    std::string activity;
    listing += PlayLife(u, activity);
    std::cout << "[ golden   ] " << u.sectors << " sectors: " << activity << "\n";
  }
  if (const char* update = std::getenv("KALDORNS_GOLDEN_UPDATE"); update && *update == '1') {
    e2e::WriteFile(ListingPath(), listing);
    GTEST_SKIP() << "wrote " << ListingPath();
  }
  const auto expected = ByKey(e2e::ReadFile(ListingPath()));
  const auto actual = ByKey(listing);
  ASSERT_FALSE(expected.empty()) << "no listing at " << ListingPath();
  int differences = 0;
  for (const auto& [key, digest] : expected) {
    auto it = actual.find(key);
    if (it == actual.end()) {
      ADD_FAILURE() << key << ": expected " << digest << ", not produced";
    } else if (it->second != digest) {
      ADD_FAILURE() << key << ": expected " << digest << ", got " << it->second;
    } else {
      continue;
    }
    if (++differences >= 40) break;
  }
  for (const auto& [key, digest] : actual)
    if (!expected.count(key) && differences++ < 40) ADD_FAILURE() << key << ": new, " << digest;
}

}  // namespace
