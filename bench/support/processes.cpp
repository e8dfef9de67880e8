// Programs run as whole processes (see processes.h).
#include "bench/support/processes.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

Cost RunProcess(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::FILE* null = std::fopen("/dev/null", "r+");
    if (null) {
      dup2(fileno(null), 0);
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
    }
    setenv("KALDORNS_SEED", "1", 1);
    // These come before the caller's entries, so an entry in env with the same name replaces the
    // fixed seed or clock.
    setenv("KALDORNS_CLOCK", "2026-12-01 03:00:00", 1);
    // putenv keeps the pointer instead of copying the string; env outlives it here, as the child
    // goes straight on to execv.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, and a relative argv[0] would be resolved from dir, after the
    // chdir.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would add up all children waited
  // for so far.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
    std::fprintf(stderr, "benchmark: cannot run %s\n", argv[0].c_str());
    std::exit(1);
  }
  Cost c;
  c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  c.maxRssKb = usage.ru_maxrss;
  return c;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count gives the mean of the middle two: 1, 2, 4, 10 gives 3.
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Load() {
  double l[3] = {0, 0, 0};
  return getloadavg(l, 3) > 0 ? l[0] : -1;
}

}  // namespace bench
