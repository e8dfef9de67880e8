// A small universe builder for tests: the game configuration and the eight
// record files as lists of records (index = record number, record 0
// included), written into a MemoryFileIo; and a harness that holds the file
// system, a virtual screen, a console, a fixed clock and the game file set.
//
//   fixture::Universe u = fixture::MakeUniverse({.sectors = 20, .ships = 4});
//   u.ships[2].Set(gamedb::Ship::inUse, 1);
//   fixture::GameHarness h;
//   h.Start(u);                         // write, OpenGameConfig, OpenGameFiles
//   int code = fixture::ExitCode([&] { h.files.ReadShip(-1, ship); });
//   EXPECT_EQ(h.ScreenText(), "...");
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/screen.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "support/memory_file_io.h"

namespace fixture {

// The game directory of the fixtures, as PathToTW gives it (no "/").
inline constexpr const char* kGameDir = "tw";

struct Counts {
  std::uint16_t sectors = 10;
  std::int16_t users = 3;
  std::int16_t ships = 3;
  std::int16_t ports = 2;
  std::int16_t planets = 3;
  std::int16_t currentDay = 32573;  // 03/07/89
  std::int16_t startDay = 32500;
};

struct Universe {
  gamedb::GameConfig config;
  std::vector<gamedb::Sector> sectors;
  std::vector<gamedb::Port> ports;
  std::vector<gamedb::Planet> planets;
  std::vector<gamedb::Ship> ships;
  std::vector<gamedb::User> users;
  std::vector<gamedb::Corp> corps;
  // Not written when empty (nullopt): the files are then missing.
  std::optional<std::vector<gamedb::Message>> messages;
  std::optional<std::vector<gamedb::JournalEntry>> journal;
};

// A configuration with the counts set (special port sectors 0) and blank
// records 0..count of every file (51 corporations); the message file holds
// its record 0 (recipient 1), the journal is empty.
Universe MakeUniverse(const Counts& counts = {});

// The bytes of a list of records, back to back.
template <class R>
std::vector<std::uint8_t> FileBytes(const std::vector<R>& records) {
  std::vector<std::uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  return out;
}

// Writes TWCFIG.DAT and the files into dir ("tw/TWSECT.DAT", ...).
void WriteUniverse(io::MemoryFileIo& io, const Universe& u, const std::string& dir = kGameDir);

// The full path of a game file in dir.
std::string GamePath(const std::string& name, const std::string& dir = kGameDir);

// Record n of a file in io (all zero bytes where the file is shorter).
template <class R>
R LoadRecord(const io::MemoryFileIo& io, const std::string& path, std::int32_t n) {
  R r;
  auto it = io.files().find(path);
  if (it == io.files().end()) return r;
  const auto& bytes = it->second;
  for (std::size_t k = 0; k < R::kSize; ++k) {
    const std::size_t at = static_cast<std::size_t>(n) * R::kSize + k;
    r.bytes[k] = at < bytes.size() ? bytes[at] : 0;
  }
  return r;
}

// Whole records in a file of io (0 when missing).
std::size_t RecordsIn(const io::MemoryFileIo& io, const std::string& path, std::size_t recordSize);

// The exit code a call ends with through ProgramExit, or -1 when it returns.
int ExitCode(const std::function<void()>& call);

struct GameHarness {
  GameHarness();
  io::MemoryFileIo io;
  console::VirtualScreen screen;
  console::FixedClock clock;
  console::Console console;
  gamedb::GameFiles files;

  // Writes the universe, reads the configuration and opens the game files;
  // false when OpenGameConfig refused.
  bool Start(const Universe& u, const std::string& dir = kGameDir);
  // The screen's rows without trailing blanks, joined by "\n", without the
  // empty rows at the end.
  std::string ScreenText() const;
  // The run log as a reader finds it now: the lines the console's log
  // gathered are written first, as before any reader of a real run.
  std::string LogText(const std::string& path = "KALDORNS.LOG") const {
    io::Ignore(const_cast<console::Console&>(console).log().Flush());
    return io.FileText(path);
  }
};

}  // namespace fixture
