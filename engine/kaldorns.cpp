#include "engine/kaldorns.h"

#include "config/empire_state.h"
#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/text.h"

namespace engine {

using namespace console;

namespace {

void DailyRun(frame::BatchContext& ctx) {
  ctx.console.StatusLine(White() + "\xAF Checking Day... ");
  if (ctx.run.RunToday) {
    ctx.console.StatusLine(White() + "\xAF Finished... ");
  } else {
    ctx.console.StatusLine(Green() + "\xAF Today is not the day to run...");
  }
  ctx.PrintElapsedTime();
}

}  // namespace

int RunKaldorns(frame::BatchContext& ctx) {
  try {
    config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
    PrintBanner(ctx.console, false);
    if (!ctx.files.OpenGameConfig(ctx.settings.PathToTW)) return 1;
    ctx.OpenRunLog(false);
    ctx.files.OpenGameFiles();
    config::EmpireState state = config::ReadEmpireState(ctx.files, ctx.console, ctx.io);
    (void)state;
    DailyRun(ctx);
    ctx.files.CloseGameFiles();
    ctx.console.log().Close();
    ctx.RestoreScreen();
    return 0;
  } catch (const ProgramExit& e) {
    ctx.RestoreScreen();
    return e.code;
  }
}

}  // namespace engine
