#include <cstdio>

#include "console/clock.h"
#include "console/file_io.h"
#include "console/program_exit.h"
#include "console/screen.h"
#include "console/signals.h"
#include "engine/kaldorns.h"
#include "frame/batch.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldorns", "The daily engine: the empire's upkeep and its commanders' turns.", "", ""};
  frame::CommandLine line = frame::ParseCommandLine(argc, argv);
  if (auto code = frame::HandleCommandLine(info, line)) return *code;

  console::InstallInterruptHandlers();
  auto clock = console::MakeSystemClock();
  auto io = console::MakePosixFileIo();
  int code = 0;
  try {
    auto screen = console::MakeStdoutScreen();
    frame::BatchContext ctx(*io, *screen, *clock, console::RunSeed(*clock));
    code = engine::RunKaldorns(ctx);
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  return code;
}
