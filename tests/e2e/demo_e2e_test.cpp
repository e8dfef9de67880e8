// The demonstration of the README: scripts/demo.sh, run in a directory of
// its own, prints the README's shortened lines, in their order ("..." stands
// for lines left out).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

// The indented lines of the README's demo section.
std::vector<std::string> ReadmeDemoLines() {
  std::istringstream readme(e2e::ReadFile(std::string(KALDORNS_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> lines;
  bool inDemo = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inDemo = line == "## The demo";
    if (inDemo && line.rfind("    ", 0) == 0 && line != "    ...") lines.push_back(line.substr(4));
  }
  return lines;
}

TEST(Demo, PrintsTheReadmesLinesInTheirOrder) {
  const std::vector<std::string> expected = ReadmeDemoLines();
  ASSERT_GE(expected.size(), 10u) << "no demo output in README.md";
  e2e::TempDir work;
  const e2e::Result r =
      e2e::Run(work.path(), "/bin/sh", {std::string(KALDORNS_SOURCE_DIR) + "/scripts/demo.sh", KALDORNS_BIN_DIR});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::istringstream out(r.out);
  std::vector<std::string> printed;
  for (std::string line; std::getline(out, line);) printed.push_back(line);
  std::size_t at = 0;
  for (const std::string& line : expected) {
    while (at < printed.size() && printed[at] != line) ++at;
    ASSERT_LT(at, printed.size()) << "not printed, or out of order: " << line << "\n--- printed:\n" << r.out;
    ++at;
  }
}

}  // namespace
