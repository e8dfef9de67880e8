#include <cstdio>

#include "console/clock.h"
#include "console/file_io.h"
#include "console/program_exit.h"
#include "console/screen.h"
#include "console/signals.h"
#include "frame/batch.h"
#include "reset/kaldrset.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldrset", "The turn reset: gives every commander of the empire a full day of turns.",
      "[@PARAMFILE]",
      "@PARAMFILE  a parameter file, read and otherwise ignored; when it cannot\n"
      "            be read the program says so and ends with exit code 0\n"};
  frame::CommandLine line = frame::ParseCommandLine(argc, argv);
  if (auto code = frame::HandleCommandLine(info, line)) return *code;

  console::InstallInterruptHandlers();
  auto clock = console::MakeSystemClock();
  auto io = console::MakePosixFileIo();
  int code = 0;
  try {
    auto screen = console::MakeStdoutScreen();
    frame::BatchContext ctx(*io, *screen, *clock, console::RunSeed(*clock));
    code = reset::RunKaldrset(ctx, line.arguments);
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  return code;
}
