// Shared pieces of the settings tests: an in-memory disk, a virtual screen
// and a console over them, and a clock standing on a chosen weekday.
#pragma once

#include <string>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/screen.h"
#include "support/memory_file_io.h"

namespace config_test {

// January 1995 began on a Sunday, so day d of it is weekday d for d <= 7.
inline console::LocalTime DayOfWeek(int weekDay) {
  console::LocalTime t;
  t.year = 1995;
  t.month = 1;
  t.day = weekDay;
  t.hour = 12;
  return t;
}

inline constexpr int kSunday = 1, kMonday = 2, kTuesday = 3, kFriday = 6;

struct Rig {
  io::MemoryFileIo io;
  console::VirtualScreen screen;
  console::Console out{screen, io};
  console::FixedClock clock{DayOfWeek(kFriday)};

  // Lines joined with CR LF, as a DOS editor leaves them.
  void SetIni(const std::string& lf) {
    std::string text;
    for (char c : lf) {
      if (c == '\n') text += '\r';
      text += c;
    }
    io.SetFile("KALDORNS.INI", text);
  }
};

// The settings and run flags a batch program ends up with after reading.
struct Loaded {
  config::Settings settings;
  config::RunFlags run;
  bool read;
};

inline Loaded Load(Rig& rig, std::uint64_t seed = 1) {
  console::Random random(seed);
  Loaded l{config::BuiltInSettings(), config::PresetRunFlags(rig.clock), false};
  l.read = config::LoadSettings(l.settings, l.run, rig.out, rig.io, rig.clock, random);
  return l;
}

}  // namespace config_test
