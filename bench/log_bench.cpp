// twverse log on the run log of years, as a whole process, side by side with
// its limit: read_through (bench/limit), a process that reads the same file
// through a buffer and computes nothing. The ratio of the two is the figure
// (the goal: the speed of reading the file). The log is
// the grown empire's night (territory at 4,500 sectors, about 1.5 MB of log
// a night) run once by this build's kaldorns, then written again for each
// of the nights, each on a game day of its own. The page cache is warm, as
// it is for a sysop looking at the log again; runs alternate, medians of the
// repetitions. The peak memory of --last 1 on a log of a few nights and on
// the whole one shows it does not grow with the log.
//
//   bench_log_bench [--repetitions N] [--nights N] [--programs DIR] [--keep DIR]
//
// The logs are made in a child process, so that the universe it takes is
// not in the memory of the processes timed (a child's peak memory counts
// what it was forked with).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/processes.h"
#include "bench/support/universes.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the first "MM/DD/YY" of text is (the run header's date), or npos.
std::size_t FirstDate(const std::string& text) {
  const auto digits = [&](std::size_t at) {
    return std::isdigit(static_cast<unsigned char>(text[at])) && std::isdigit(static_cast<unsigned char>(text[at + 1]));
  };
  for (std::size_t at = 0; at + 8 <= text.size(); ++at)
    if (digits(at) && text[at + 2] == '/' && digits(at + 3) && text[at + 5] == '/' && digits(at + 6)) return at;
  return std::string::npos;
}

// The night's log written `nights` times, the k-th on a game day of its own.
bool WriteLog(const std::string& night, std::size_t date, int nights, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string copy = night;
  for (int k = 0; k < nights; ++k) {
    char day[9];
    std::snprintf(day, sizeof day, "%02d/%02d/%02d", 1 + k / 28 % 12, 1 + k % 28, (3 + k / 336) % 100);
    copy.replace(date, 8, day);
    out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
  }
  return static_cast<bool>(out.flush());
}

struct Pair {
  bench::Cost program, read;  // medians
  long maxRssKb = 0;          // the program's, largest of the runs
};

// The program's runs and the reading's, alternately, in dir.
Pair Measure(const std::string& dir, const std::vector<std::string>& argv, const std::string& limit, int reps) {
  std::vector<double> pw, pc, rw, rc;
  Pair p;
  for (int r = 0; r < reps; ++r) {
    const bench::Cost a = bench::RunProcess(dir, argv, {});
    const bench::Cost b = bench::RunProcess(dir, {limit, "KALDORNS.LOG"}, {});
    pw.push_back(a.wall), pc.push_back(a.cpu), rw.push_back(b.wall), rc.push_back(b.cpu);
    p.maxRssKb = std::max(p.maxRssKb, a.maxRssKb);
  }
  p.program = {bench::Median(pw), bench::Median(pc), 0};
  p.read = {bench::Median(rw), bench::Median(rc), 0};
  return p;
}

// One night of the grown empire by this build's kaldorns (in tool), written
// again as the logs of `few` and of `nights` nights in small/ and large/.
bool MakeLogs(const std::string& work, const std::string& tool, int few, int nights) {
  const std::string nightDir = work + "/night";
  std::error_code ec;
  fs::remove_all(nightDir, ec);
  if (!bench::WriteFiles(bench::Grown(4500), nightDir)) {
    std::fprintf(stderr, "bench_log_bench: cannot write %s\n", nightDir.c_str());
    return false;
  }
  bench::RunProcess(nightDir, {tool + "/kaldorns"}, {});
  const std::string night = ReadFile(nightDir + "/KALDORNS.LOG");
  const std::size_t date = FirstDate(night);
  if (date == std::string::npos) {
    std::fprintf(stderr, "bench_log_bench: the night left no run log in %s\n", nightDir.c_str());
    return false;
  }
  fs::create_directories(work + "/small");
  fs::create_directories(work + "/large");
  if (!WriteLog(night, date, few, work + "/small/KALDORNS.LOG") ||
      !WriteLog(night, date, nights, work + "/large/KALDORNS.LOG")) {
    std::fprintf(stderr, "bench_log_bench: cannot write the logs in %s\n", work.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 9, nights = 125;
  std::string keep, bin;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--repetitions") reps = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--nights") nights = std::max(2, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
    if (std::string(argv[i]) == "--programs") bin = fs::canonical(argv[i + 1]).string();
  }
  const std::string tool = fs::canonical("/proc/self/exe").parent_path().string();
  if (bin.empty()) bin = tool;
  const std::string limit = tool + "/read_through";
  char pattern[] = "/tmp/kaldorns-log-XXXXXX";
  const std::string work = keep.empty() ? std::string(mkdtemp(pattern)) : keep;
  fs::create_directories(work);
  const int few = std::max(2, nights / 8);
  const pid_t maker = fork();
  if (maker == 0) _exit(MakeLogs(work, tool, few, nights) ? 0 : 1);
  int status = 1;
  if (maker < 0 || waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  const std::string small = work + "/small", large = work + "/large";
  const double megabytes = static_cast<double>(fs::file_size(large + "/KALDORNS.LOG")) / 1e6;
  // The page cache warmed.
  bench::RunProcess(large, {limit, "KALDORNS.LOG"}, {});
  bench::RunProcess(small, {limit, "KALDORNS.LOG"}, {});

  std::printf("twverse log on a log of %d nights of the grown empire (%.1f MB, %.2f MB a night), page cache warm\n",
              nights, megabytes, megabytes / nights);
  std::printf("(%d repetitions, medians; load %.1f at the start)\n  programs of %s\n", reps, bench::Load(), bin.c_str());
  std::printf("  %-30s %19s %19s %14s %10s\n", "twverse log", "wall ms log/limit", "CPU ms log/limit", "ratio wall/CPU",
              "peak MB");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"--last 1", {"--last", "1"}},
      {"--night 1", {"--night", "1"}},
      {"the whole log, in colour", {"--colour=always"}},
  };
  const std::string twverse = bin + "/twverse";
  double lastRatio = 0;
  long largeRss = 0;
  for (const Case& c : cases) {
    std::vector<std::string> command{twverse, "log"};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Pair p = Measure(large, command, limit, reps);
    const double ratio = p.program.wall / std::max(p.read.wall, 1e-6);
    if (&c == &cases[0]) lastRatio = ratio, largeRss = p.maxRssKb;
    std::printf("  %-30s %9.1f /%8.1f %9.1f /%8.1f %6.2f /%6.2f %10.1f\n", c.name, p.program.wall * 1e3,
                p.read.wall * 1e3, p.program.cpu * 1e3, p.read.cpu * 1e3, ratio,
                p.program.cpu / std::max(p.read.cpu, 1e-6), static_cast<double>(p.maxRssKb) / 1024);
  }
  const Pair few1 = Measure(small, {twverse, "log", "--last", "1"}, limit, std::max(1, reps / 3));
  std::printf("  --last 1 on a log of %3d nights %9.1f /%8.1f %9.1f /%8.1f %6.2f /%6.2f %10.1f\n", few,
              few1.program.wall * 1e3, few1.read.wall * 1e3, few1.program.cpu * 1e3, few1.read.cpu * 1e3,
              few1.program.wall / std::max(few1.read.wall, 1e-6), few1.program.cpu / std::max(few1.read.cpu, 1e-6),
              static_cast<double>(few1.maxRssKb) / 1024);

  std::printf("\nGoals (load %.1f at the end)\n", bench::Load());
  const auto row = [](const char* name, double value, double goal) {
    std::printf("  %-46s %8.2fx   goal <= %.2fx   %s\n", name, value, goal, value <= goal ? "met" : "NOT MET");
  };
  row("twverse log --last 1 / its limit (wall)", lastRatio, 1.5);
  row("peak memory, the whole log / a few nights", static_cast<double>(largeRss) / static_cast<double>(std::max(few1.maxRssKb, 1L)), 1.1);
  std::error_code ec;
  if (keep.empty()) fs::remove_all(work, ec);
  return 0;
}
