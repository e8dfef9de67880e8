#include <cstdio>

#include "console/clock.h"
#include "console/file_io.h"
#include "console/program_exit.h"
#include "console/screen.h"
#include "console/signals.h"
#include "frame/batch.h"
#include "install/kaldinst.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldinst",
      "The installer: plants the Kaldorn Star Empire into the universe, once.", "",
      "Needs KALDORNS.INI in the working directory; refuses to run while\n"
      "KALDORNS.UI (the record of an installation) is there.\n"};
  frame::CommandLine line = frame::ParseCommandLine(argc, argv);
  if (auto code = frame::HandleCommandLine(info, line)) return *code;

  console::InstallInterruptHandlers();
  auto clock = console::MakeSystemClock();
  auto io = console::MakePosixFileIo();
  int code = 0;
  try {
    auto screen = console::MakeStdoutScreen();
    frame::BatchContext ctx(*io, *screen, *clock, console::RunSeed(*clock));
    code = install::RunKaldinst(ctx);
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  return code;
}
