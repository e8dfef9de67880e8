// The whole installation at the format's limit (5000 sectors, 3000
// planets): settings, lanes built from MAXHOPS.DAT, the nebula search, the
// conversion and the empire's records. Once on the real file system in a
// temporary directory, once in memory (the share of the work that is not
// system calls). Each iteration starts from a fresh copy of the universe;
// the copying is not timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/clock.h"
#include "console/screen.h"
#include "frame/batch.h"
#include "gamedb/records.h"
#include "install/kaldinst.h"
#include "io/file_io.h"
#include "support/memory_file_io.h"
#include "tools/twverse/twverse.h"

namespace {

struct Files {
  std::map<std::string, std::string> content;  // path -> bytes
};

// Every nebula but the smallest gets a planet in its last sector, so the
// search scans them all before it finds one: the most work the search does.
void CrowdNebulae(twverse::Universe& u) {
  std::map<std::string, std::pair<int, int>> nebulae;  // name -> (size, last sector)
  for (std::size_t s = 1; s < u.sectors.size(); ++s) {
    const std::string name = u.sectors[s].Get(gamedb::Sector::regionName);
    if (name.empty()) continue;
    auto& [size, last] = nebulae[name];
    ++size;
    last = static_cast<int>(s);
  }
  std::string smallest;
  for (const auto& [name, info] : nebulae)
    if (smallest.empty() || info.first < nebulae[smallest].first) smallest = name;
  std::size_t p = 1;
  for (const auto& [name, info] : nebulae) {
    if (name == smallest) continue;
    while (p < u.planets.size() && u.planets[p].Get(gamedb::Planet::inUse) == 1) ++p;
    if (p >= u.planets.size()) break;
    u.planets[p].Set(gamedb::Planet::inUse, std::uint8_t{1});
    u.planets[p].Set(gamedb::Planet::sector, static_cast<std::int16_t>(info.second));
  }
}

// The universe and the settings, as files, made once per kind.
const Files& Universe(bool crowded) {
  static std::map<bool, Files> made;
  if (auto it = made.find(crowded); it != made.end()) return it->second;
  return made[crowded] = [crowded] {
    twverse::MakeOptions options;
    options.sectors = 5000;
    options.planets = 3000;
    options.ships = 2000;
    options.users = 500;
    options.seed = 5;
    twverse::Universe u = twverse::MakeUniverse(options);
    if (crowded) CrowdNebulae(u);
    io::MemoryFileIo io;
    io::Ignore(twverse::WriteUniverse(io, "tw", u));
    config::Settings s = config::EditorDefaults();
    s.PathToTW = "tw";
    config::WriteSettings(s, io, "KALDORNS.INI");
    io.SetFile("MAXHOPS.DAT", " 45\r\n");
    Files f;
    for (const auto& [path, bytes] : io.files()) f.content[path] = std::string(bytes.begin(), bytes.end());
    return f;
  }();
}

void Install(io::FileIo& io, benchmark::State& state) {
  static std::FILE* const devNull = std::fopen("/dev/null", "w");
  auto screen = console::MakePlainScreen(devNull);
  console::FixedClock clock;
  frame::BatchContext ctx(io, *screen, clock, 1);
  const int code = frame::RunProgram(ctx, install::KaldinstWork);
  if (code != 0) state.SkipWithError("the installation did not succeed");
}

void BM_InstallOnDisk(benchmark::State& state) {
  const bool crowded = state.range(0) != 0;
  char pattern[] = "/tmp/kaldinst-bench-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (!dir) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string base = dir;
  auto io = io::MakePosixFileIo();
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (std::system(("rm -rf '" + base + "'/* && mkdir -p '" + base + "/tw'").c_str()) != 0)
      state.SkipWithError("cannot clear the directory");
    for (const auto& [path, bytes] : Universe(crowded).content)
      io::Ignore(io::WriteFileAtomic(*io, base + "/" + path, bytes));
    if (::chdir(base.c_str()) != 0) state.SkipWithError("chdir");
    state.ResumeTiming();
    Install(*io, state);
  }
  if (cwd[0] && ::chdir(cwd) != 0) state.SkipWithError("chdir back");
  if (std::system(("rm -rf '" + base + "'").c_str()) != 0) state.SkipWithError("cannot remove");
}

void BM_InstallInMemory(benchmark::State& state) {
  const bool crowded = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    io::MemoryFileIo io;
    for (const auto& [path, bytes] : Universe(crowded).content) io.SetFile(path, bytes);
    state.ResumeTiming();
    Install(io, state);
  }
}

}  // namespace

// Argument 1: every nebula but the smallest is refused.
BENCHMARK(BM_InstallOnDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InstallInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
