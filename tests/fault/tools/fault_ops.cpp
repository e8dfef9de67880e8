// fault_ops: the file operations one batch program makes on the universe
// the fault sweeps run it on, numbered as the sweeps count them, so that a
// sweep's report "at operation 1234" can be looked up. A debugging aid for
// the fault tests; it checks nothing.
//
//   fault_ops PROGRAM [--program]
//
// PROGRAM: kaldorns, kaldinst, kaldunin or kaldrset. The operations on the
// disk below the run's transaction (what the sweeps fail), or with
// --program those of the program itself above it.
//
// One line per operation: number, kind, path, result code, position and
// length; the program's exit code goes to standard error.
#include <cstdio>
#include <string_view>

#include "fault/fault_harness.h"

namespace {

constexpr faulttest::Program kPrograms[] = {faulttest::Program::kKaldorns, faulttest::Program::kKaldinst,
                                            faulttest::Program::kKaldunin, faulttest::Program::kKaldrset};

int Usage(std::FILE* to, int code) {
  std::fputs("usage: fault_ops kaldorns|kaldinst|kaldunin|kaldrset [--program]\n", to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace faulttest;
  if (argc == 2 && std::string_view(argv[1]) == "--help") return Usage(stdout, 0);
  const bool programSide = argc == 3 && std::string_view(argv[2]) == "--program";
  if (argc != 2 && !programSide) return Usage(stderr, 64);
  for (Program program : kPrograms) {
    if (std::string_view(argv[1]) != ProgramName(program)) continue;
    const RunResult r = RunProgram(program, FixtureFor(program));
    const std::vector<Operation>& ops = programSide ? r.programOperations : r.operations;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const Operation& op = ops[i];
      std::printf("%zu %s %s rc=%d pos=%llu len=%zu\n", i + 1, OpKindName(op.kind), op.path.c_str(), op.result,
                  static_cast<unsigned long long>(op.position), op.bytes.size());
    }
    std::fprintf(stderr, "%s ended with exit code %d\n", ProgramName(program), r.exitCode);
    return 0;
  }
  std::fprintf(stderr, "fault_ops: unknown program \"%s\"\n", argv[1]);
  return Usage(stderr, 64);
}
