// Programs run as whole processes for the benchmarks that time them so.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Cost {
  double wall = 0, cpu = 0;  // seconds
  long maxRssKb = 0;         // the process's peak resident memory
};

// Runs argv in dir with the fixed seed and clock, standard streams on
// /dev/null; extra environment entries "NAME=value". Exits the benchmark
// when the process cannot be started.
Cost RunProcess(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env);

double Median(std::vector<double> v);

// The machine's load over the last minute, or -1.
double Load();

}  // namespace bench
