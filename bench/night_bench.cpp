#include <cstdio>
#include <string>

#include "bench/support/universes.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-grown") return bench::WriteFiles(bench::Grown(4500), argv[2]) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--write-day") return bench::WriteFiles(bench::Installed(1, true, 2), argv[2]) ? 0 : 1;
  return 0;
}
