// The three navigation cache files (FEDSPACE.DAT, 0&9PORTS.DAT, MAXHOPS.DAT,
// as chunks of the blob) loaded and checked as the daily engine does at
// start, on a fixed sample universe. Whatever the files hold, the lane set
// must be a set of sectors, and a second start on the files the first one
// left must come to the same lane set (a rebuild writes what it uses).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "console/program_exit.h"
#include "fuzz/fuzz_support.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "tools/twverse/twverse.h"

namespace {

constexpr const char* kCacheFiles[] = {"FEDSPACE.DAT", "0&9PORTS.DAT", "MAXHOPS.DAT"};

const std::map<std::string, std::vector<std::uint8_t>>& UniverseFiles() {
  static const auto files = [] {
    io::MemoryFileIo io;
    twverse::MakeOptions options;
    options.sectors = 60;
    options.users = 6;
    options.ships = 8;
    options.planets = 6;
    io::Ignore(twverse::WriteUniverse(io, fuzzsupport::kGameDir, twverse::MakeUniverse(options)));
    return io.files();
  }();
  return files;
}

// The start of a run; the lane sectors, or nothing when it stopped.
bool Start(fuzzsupport::Machine& m, std::vector<std::int16_t>& lanes) {
  frame::BatchContext ctx(m.io, m.screen, m.clock, 5);
  ctx.console.SetLineSource([](std::string&) { return false; });
  auto warps = nav::AllocateWarpArray(ctx.console);
  bool paths = true;
  try {
    if (!ctx.files.OpenGameConfig(fuzzsupport::kGameDir)) std::abort();
    ctx.files.OpenGameFiles();
    nav::Navigator navigator(*warps, ctx.files, paths);
    const bool ok = navigator.LoadSpaceLanes() && navigator.CheckPortStamp();
    lanes = navigator.LaneSectors();
    if (static_cast<int>(lanes.size()) != navigator.LaneCount()) std::abort();
    for (std::int16_t s : lanes)
      if (!navigator.InSpaceLane(s) || s < 1) std::abort();
    if (navigator.InSpaceLane(0) || navigator.InSpaceLane(-1) || navigator.InSpaceLane(nav::kMaxSectors + 1))
      std::abort();
    ctx.files.CloseGameFiles();
    return ok;
  } catch (const console::ProgramExit& e) {
    if (e.code != 99) std::abort();
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto chunks = fuzzsupport::SplitChunks(data, size, std::size(kCacheFiles));
  fuzzsupport::Machine m;
  m.io.files() = UniverseFiles();
  for (std::size_t k = 0; k < std::size(kCacheFiles); ++k)
    if (chunks[k]) m.io.SetFile(kCacheFiles[k], *chunks[k]);

  std::vector<std::int16_t> first, second;
  if (!Start(m, first)) return 0;
  if (!Start(m, second)) std::abort();
  if (first != second) std::abort();
  return 0;
}
