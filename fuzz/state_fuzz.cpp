// KALDORNS.DAT as the daily engine and the uninstaller read it at start,
// then what the installer would write for the numbers read, read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/program_exit.h"
#include "empire/empire_state.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::Machine m;
  m.io.SetFile(empire::kEmpireStateFileName, std::string(reinterpret_cast<const char*>(data), size));
  frame::BatchContext ctx(m.io, m.screen, m.clock, 5);
  empire::EmpireState state;
  try {
    state = empire::ReadEmpireState(ctx.files, ctx.console, ctx.io);
  } catch (const console::ProgramExit& e) {
    if (e.code != 1) std::abort();
    return 0;
  }
  m.io.SetFile(empire::kEmpireStateFileName, empire::EmpireStateText(state.HomeSector, state.EmpireCorpNumber));
  const empire::EmpireState again = empire::ReadEmpireState(ctx.files, ctx.console, ctx.io);
  if (again.HomeSector != state.HomeSector || again.EmpireCorpNumber != state.EmpireCorpNumber) std::abort();
  (void)empire::EmpireOwnerCode(state.EmpireCorpNumber);
  return 0;
}
