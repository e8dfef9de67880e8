// Each batch program's night as a whole process, side by side with its
// limit: a program (limit_replay) that makes the same file system calls,
// traced from the program's own run in this build (trace_shim), and computes
// nothing. The ratio of the two is the figure: how far the program is from
// what its reads, writes and syncs cost at the least. Beside them, the
// grown empire (territory at 4,500 of 5,000 sectors, every record file
// full): its night against the young empire's on the same universe, and its
// report page and map against that night. Runs alternate, each on a fresh
// copy of its files (the copying is not timed); medians of the repetitions.
//
//   bench_night_bench [--repetitions N] [--keep DIR] [--programs DIR] [--no-page]
//
// --programs DIR measures the programs of another build (an older one, for
// a before-and-after), each against a limit traced from its own runs;
// --no-page leaves out the report page and the map (which took minutes
// before their layout was made fast).
//   bench_night_bench --write-day DIR | --write-grown DIR | --write-new DIR
//     (the busiest day, the grown empire, the universe before kaldinst)
//
// The goals are printed beside the figures (see bench/README.md).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/processes.h"
#include "bench/support/universes.h"

namespace {

namespace fs = std::filesystem;

using bench::Cost;
using bench::Median;
using bench::RunProcess;

std::string g_bin;   // the directory of the programs
std::string g_tool;  // the directory of limit_replay
std::string g_lib;   // the directory of the trace shim

void Fresh(const std::string& dir, const bench::Files& files) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!bench::WriteFiles(files, dir)) {
    std::fprintf(stderr, "bench_night_bench: cannot write %s\n", dir.c_str());
    std::exit(1);
  }
  ::sync();  // the copy's pages on the disk before the timed run
}

struct Figures {
  Cost program, limit;  // medians
};

// The program's run and its limit's, alternately. The program is traced
// once first, on its own copy.
Figures Measure(const std::string& work, const bench::Files& files, const std::vector<std::string>& argv, int reps) {
  const std::string dir = work + "/run";
  const std::string name = fs::path(argv[0]).filename().string();
  const std::string trace = work + "/" + name + ".trace", ops = work + "/" + name + ".ops";
  Fresh(dir, files);
  RunProcess(dir, argv, {"LD_PRELOAD=" + g_lib + "/libkaldorns_trace_shim.so", "KALDORNS_TRACE=" + trace});
  if (RunProcess(work, {g_tool + "/limit_replay", "--compile", trace, ops}, {}).wall < 0) std::exit(1);
  std::vector<double> pw, pc, lw, lc;
  for (int r = 0; r < reps; ++r) {
    Fresh(dir, files);
    const Cost p = RunProcess(dir, argv, {});
    Fresh(dir, files);
    const Cost l = RunProcess(dir, {g_tool + "/limit_replay", ops}, {});
    pw.push_back(p.wall), pc.push_back(p.cpu), lw.push_back(l.wall), lc.push_back(l.cpu);
  }
  return {{Median(pw), Median(pc)}, {Median(lw), Median(lc)}};
}

// A program's runs alone (no limit), medians.
Cost Alone(const std::string& work, const bench::Files& files, const std::vector<std::string>& argv, int reps) {
  const std::string dir = work + "/run";
  std::vector<double> w, c;
  for (int r = 0; r < reps; ++r) {
    Fresh(dir, files);
    const Cost x = RunProcess(dir, argv, {});
    w.push_back(x.wall), c.push_back(x.cpu);
  }
  return {Median(w), Median(c)};
}

// The files of dir after a run, to start the next step from.
bench::Files After(const std::string& work, const bench::Files& files, const std::vector<std::string>& argv) {
  const std::string dir = work + "/run";
  Fresh(dir, files);
  RunProcess(dir, argv, {});
  bench::Files out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::FILE* f = std::fopen(e.path().c_str(), "rb");
    if (!f) continue;
    std::string bytes;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    out[fs::relative(e.path(), dir).string()] = bytes;
  }
  return out;
}

using bench::Load;

int g_failures = 0;

void Row(const char* name, double value, double goal, const char* unit) {
  const bool ok = value <= goal;
  g_failures += !ok;
  std::printf("  %-46s %8.2f%s   goal <= %.2f%s   %s\n", name, value, unit, goal, unit, ok ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-day") return bench::WriteFiles(bench::Installed(1, true, 2), argv[2]) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--write-grown") return bench::WriteFiles(bench::Grown(4500), argv[2]) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--write-new")
    return bench::WriteFiles(bench::Uninstalled(1, 2), argv[2]) ? 0 : 1;
  int reps = 5;
  std::string keep;
  bool pages = true;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no-page") pages = false;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--repetitions") reps = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
    if (std::string(argv[i]) == "--programs") g_bin = fs::canonical(argv[i + 1]).string();
  }
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  g_tool = self.string();
  if (g_bin.empty()) g_bin = g_tool;
  g_lib = (self.parent_path() / "lib").string();
  char pattern[] = "/tmp/kaldorns-night-XXXXXX";
  const std::string work = keep.empty() ? std::string(mkdtemp(pattern)) : keep;
  fs::create_directories(work);

  const double loadBefore = Load();
  std::printf("Nights as whole processes against their limits (%d repetitions, medians; load %.1f at the start)\n",
              reps, loadBefore);
  std::printf("  programs of %s\n", g_bin.c_str());
  std::printf("  %-10s %-34s %17s %17s %13s\n", "program", "night", "wall ms prog/lim", "CPU ms prog/lim",
              "ratio wall/CPU");
  struct Case {
    const char* program;
    const char* night;
    const bench::Files* files;
    double goal;
  };
  const bench::Files& day = bench::Installed(1, true, 2);
  const bench::Files& grown = bench::Grown(4500);
  const Case cases[] = {
      {"kaldorns", "busiest day at the format's limit", &day, 2.0},
      {"kaldinst", "installation at the format's limit", &bench::Uninstalled(1, 2), 1.5},
      {"kaldunin", "the grown empire taken out", &grown, 1.5},
      {"kaldrset", "turn reset at the format's limit", &day, 1.5},
  };
  std::vector<std::pair<std::string, double>> ratios;
  for (const Case& c : cases) {
    const Figures f = Measure(work, *c.files, {g_bin + "/" + c.program}, reps);
    const double ratio = f.program.wall / std::max(f.limit.wall, 1e-6);
    std::printf("  %-10s %-34s %8.1f /%7.1f %8.1f /%7.1f %6.2f /%5.2f\n", c.program, c.night, f.program.wall * 1e3,
                f.limit.wall * 1e3, f.program.cpu * 1e3, f.limit.cpu * 1e3, ratio,
                f.program.cpu / std::max(f.limit.cpu, 1e-6));
    ratios.push_back({std::string(c.program) + " / its limit (wall)", ratio});
  }

  // The grown empire: its night, then the report page and the map on the
  // files that night left.
  const Cost young = Alone(work, day, {g_bin + "/kaldorns"}, reps);
  const Cost old = Alone(work, grown, {g_bin + "/kaldorns"}, reps);
  const bench::Files afterNight = After(work, grown, {g_bin + "/kaldorns"});
  const int pageReps = std::max(1, reps / 2);
  const Cost page =
      pages ? Alone(work, afterNight, {g_bin + "/twverse", "report", "--html", "page.html"}, pageReps) : Cost{};
  const Cost map = pages ? Alone(work, afterNight, {g_bin + "/twverse", "map", "--svg", "map.svg"}, pageReps) : Cost{};
  std::printf("\nThe grown empire (territory at 4,500 of 5,000 sectors), wall / CPU ms\n");
  std::printf("  young empire's night %8.1f / %8.1f\n", young.wall * 1e3, young.cpu * 1e3);
  std::printf("  grown empire's night %8.1f / %8.1f\n", old.wall * 1e3, old.cpu * 1e3);
  std::printf("  report page          %8.1f / %8.1f\n", page.wall * 1e3, page.cpu * 1e3);
  std::printf("  map                  %8.1f / %8.1f\n", map.wall * 1e3, map.cpu * 1e3);

  std::printf("\nGoals (load %.1f at the end)\n", Load());
  for (std::size_t k = 0; k < ratios.size(); ++k) Row(ratios[k].first.c_str(), ratios[k].second, cases[k].goal, "x");
  Row("grown night / young night (wall)", old.wall / std::max(young.wall, 1e-6), 3.0, "x");
  if (pages) {
    Row("report page, s (goal 2 s + 10 x grown night)", page.wall, 2 + 10 * old.wall, "s");
    Row("map, s (goal 2 s + 10 x grown night)", map.wall, 2 + 10 * old.wall, "s");
  }
  if (keep.empty()) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return 0;
}
