// KALDORNS.DAT as the daily engine and the uninstaller read it at start,
// then what the installer would write for the numbers read, read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/empire_state.h"
#include "console/program_exit.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::Machine m;
  m.io.SetFile(config::kEmpireStateFileName, std::string(reinterpret_cast<const char*>(data), size));
  frame::BatchContext ctx(m.io, m.screen, m.clock, 5);
  config::EmpireState state;
  try {
    state = config::ReadEmpireState(ctx.files, ctx.console, ctx.io);
  } catch (const console::ProgramExit& e) {
    if (e.code != 1) std::abort();
    return 0;
  }
  m.io.SetFile(config::kEmpireStateFileName, config::EmpireStateText(state.HomeSector, state.EmpireCorpNumber));
  const config::EmpireState again = config::ReadEmpireState(ctx.files, ctx.console, ctx.io);
  if (again.HomeSector != state.HomeSector || again.EmpireCorpNumber != state.EmpireCorpNumber) std::abort();
  (void)config::EmpireOwnerCode(state.EmpireCorpNumber);
  return 0;
}
