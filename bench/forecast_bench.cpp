// twverse forecast at the format's limit (5000 sectors, 3000 planets, 4000
// ships, 2000 users): a year of nights played in memory by the engine and
// the turn reset, on the files of a temporary directory as the program
// reads them (once each, at first open; the forecast writes nothing, so one
// copy serves every iteration). Arguments: size divisor (1 = the limit),
// tame (foreign ships, planets and defences disarmed), the commanders'
// class (0: the default; 2: Scout Marauder, the busiest nights), nights.
// Counters: the nights played and the empire's territory after the last.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/support/universes.h"
#include "empire/night_history.h"
#include "io/file_io.h"
#include "tools/twverse/twverse.h"

namespace {

void BM_Forecast(benchmark::State& state) {
  const bench::Files& files =
      bench::Installed(static_cast<int>(state.range(0)), state.range(1) != 0, static_cast<int>(state.range(2)));
  char pattern[] = "/tmp/kaldorns-forecast-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (!dir || !bench::WriteFiles(files, dir)) {
    state.SkipWithError("cannot write the universe");
    return;
  }
  auto posix = io::MakePosixFileIo();
  std::string out;
  for (auto _ : state) {
    std::ostringstream text, err;
    twverse::Environment env{*posix, text, err, nullptr};
    const int code =
        twverse::Run({"forecast", "--dir", dir, "--nights", std::to_string(state.range(3)), "--seed", "1"}, env);
    if (code != 0) state.SkipWithError(("the forecast failed: " + err.str()).c_str());
    out = text.str();
  }
  // The table's lines of nights: the output's lines after the four of its
  // head (two of the forecast, two of the table).
  std::istringstream lines(out);
  std::string line, last;
  int nights = -4;
  while (std::getline(lines, line)) ++nights, last = line;
  state.counters["nights"] = nights;
  std::istringstream fields(last);
  std::string day, date;
  int territory = 0;
  fields >> day >> date >> territory;
  state.counters["territory"] = territory;
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_Forecast)
    ->ArgNames({"half", "tame", "class", "nights"})
    ->Args({1, 0, 0, 365})
    ->Args({1, 1, 2, 365})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
