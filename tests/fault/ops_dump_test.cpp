/*
 * Prints the disk operations of one program's run without faults, and is skipped unless
 * OPS_PROGRAM gives that program's enum value as a number.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "fault/fault_harness.h"
using namespace faulttest;
TEST(OpsDump, Print) {
  const char* p = std::getenv("OPS_PROGRAM"); if (!p) GTEST_SKIP();
  Program prog = static_cast<Program>(std::atoi(p));
  RunResult r = RunProgram(prog, FixtureFor(prog));
  // Counted from 1, as the sweep numbers the operation it makes fail.
  for (size_t i = 0; i < r.operations.size(); ++i) std::printf("%zu %s %s rc=%d pos=%llu len=%zu\n", i+1, OpKindName(r.operations[i].kind), r.operations[i].path.c_str(), r.operations[i].result, (unsigned long long)r.operations[i].position, r.operations[i].bytes.size());
}
