// A run of the engine over a fixture universe in memory: the game harness,
// settings at their built-in values, a seeded generator, the run log open
// (with its colour sequences) so the status lines can be read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "empire/empire_state.h"
#include "engine/run.h"
#include "io/file_io.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

namespace enginetest {

inline constexpr std::int16_t kEmpireCorp = 3;
inline constexpr std::int16_t kEmpireCode = -13;
inline constexpr const char* kLogPath = "KALDORNS.LOG";

struct RunHarness {
  fixture::GameHarness h;
  console::Random random{7};
  config::Settings settings = config::BuiltInSettings();
  config::RunFlags flags{true, true};
  std::unique_ptr<engine::Run> run;

  // Writes the universe, opens the files and the log, makes the run.
  void Start(const fixture::Universe& u, std::int16_t homeSector = 0) {
    ASSERT_TRUE(h.Start(u));
    h.console.log().Open(kLogPath, true, "03/07/95", "09:05:07 PM");
    h.console.SetLogging(true);
    run = std::make_unique<engine::Run>(h.io, h.console, h.clock, random, settings, flags, h.files,
                                        empire::EmpireState{homeSector, kEmpireCorp});
  }

  // The status lines written since the log was opened (header left out).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = io::SplitLines(h.LogText(kLogPath));
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
  }

  template <class R>
  R Load(const char* file, std::int32_t n) const {
    return fixture::LoadRecord<R>(h.io, fixture::GamePath(file), n);
  }
  gamedb::Planet Planet(std::int32_t n) const { return Load<gamedb::Planet>("TWPLAN.DAT", n); }
  gamedb::Sector Sector(std::int32_t n) const { return Load<gamedb::Sector>("TWSECT.DAT", n); }
  gamedb::Message Message(std::int32_t n) const { return Load<gamedb::Message>("TWSMF.DAT", n); }
  gamedb::JournalEntry Journal(std::int32_t n) const { return Load<gamedb::JournalEntry>("TWOPENG.DAT", n); }
  std::size_t Messages() const { return fixture::RecordsIn(h.io, fixture::GamePath("TWSMF.DAT"), 186); }
  std::size_t JournalEntries() const { return fixture::RecordsIn(h.io, fixture::GamePath("TWOPENG.DAT"), 182); }
  std::vector<std::uint8_t> FileBytes(const char* file) const {
    auto it = h.io.files().find(fixture::GamePath(file));
    return it == h.io.files().end() ? std::vector<std::uint8_t>{} : it->second;
  }
};

}  // namespace enginetest
