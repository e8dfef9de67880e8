// A navigator over an in-memory file system and a virtual screen, with the
// warp graph set directly or written as a sector file.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "console/clock.h"
#include "console/console.h"
#include "console/screen.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "support/memory_file_io.h"

namespace navtest {

using Slots = nav::WarpArray::Slots;
using Warps = std::initializer_list<std::pair<int, Slots>>;

struct NavFixture {
  io::MemoryFileIo io;
  console::VirtualScreen screen;
  console::Console out{screen, io};
  console::FixedClock clock;
  gamedb::GameFiles files{io, out, clock};
  std::unique_ptr<nav::WarpArray> warps = nav::AllocateWarpArray(out);
  bool enablePathCalculations = true;
  nav::Navigator nav{*warps, files, enablePathCalculations};

  void SetSectorCount(int count) {
    files.config().Set(gamedb::GameConfig::sectorCount, static_cast<std::uint16_t>(count));
  }
  void SetSpecialPorts(int a, int b, int c) {
    files.config().Set(gamedb::GameConfig::specialPortSectors, 0, static_cast<std::int16_t>(a));
    files.config().Set(gamedb::GameConfig::specialPortSectors, 1, static_cast<std::int16_t>(b));
    files.config().Set(gamedb::GameConfig::specialPortSectors, 2, static_cast<std::int16_t>(c));
  }
  // The graph straight into the warp array.
  void SetGraph(int count, Warps sectors) {
    SetSectorCount(count);
    warps->Clear();
    for (const auto& [s, slots] : sectors) warps->Set(s, slots);
  }
  // Every screen row, trailing blanks removed, joined by "|".
  std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= console::Screen::kRows; ++row) text += screen.RowText(row) + "|";
    return text;
  }
  bool ScreenBlank() const {
    for (int row = 1; row <= console::Screen::kRows; ++row)
      if (!screen.RowText(row).empty()) return false;
    return true;
  }
};

}  // namespace navtest
