#include "engine/kaldorns.h"

#include <memory>

#include "config/empire_state.h"
#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "engine/run.h"
#include "engine/turns.h"
#include "engine/upkeep.h"
#include "gamedb/record_ops.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"

namespace engine {

using namespace console;

namespace {

void DailyRun(frame::BatchContext& ctx, Run& run, nav::Navigator& navigator) {
  ctx.console.StatusLine(White() + "\xAF Checking Day... ");
  if (ctx.run.RunToday) {
    // The banner stays in place while the rest scrolls.
    ctx.screen.SetWindow(1, ctx.screen.Row(), Screen::kColumns, 23);
    ctx.console.StatusLine("");
    ctx.console.StatusLine(Green() + "\xAF Reading Sector data for course plotting...");
    navigator.LoadWarpGraph();
    if (ctx.run.RestockToday) RunUpkeep(run);
    RunCommanderTurns(run);
    ctx.console.StatusLine(White() + "\xAF Finished... ");
  } else {
    ctx.console.StatusLine(Green() + "\xAF Today is not the day to run...");
  }
  ctx.PrintElapsedTime();
}

}  // namespace

namespace {

int Engine(frame::BatchContext& ctx) {
  std::unique_ptr<nav::WarpArray> warps = nav::AllocateWarpArray(ctx.console);
  config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
  PrintBanner(ctx.console, false);
  if (!ctx.files.OpenGameConfig(ctx.settings.PathToTW)) return 1;
  ctx.OpenRunLog(false);
  ctx.files.OpenGameFiles();
  nav::Navigator navigator(*warps, ctx.files, ctx.settings.EnablePathCalculations);
  if (!navigator.LoadSpaceLanes() || !navigator.CheckPortStamp()) {
    ctx.files.CloseGameFiles();
    ctx.console.FatalLine(LightRed() + "Unable to continue...");
    return console::kExitShortage;
  }
  config::EmpireState state = config::ReadEmpireState(ctx.files, ctx.console, ctx.io);
  // An installation that stopped early leaves an empty KALDORNS.DAT; a
  // day run under home sector 0 would send every commander nowhere.
  if (state.HomeSector < 1 || state.HomeSector > ctx.files.limits().sectors ||
      state.EmpireCorpNumber < 1 || state.EmpireCorpNumber > gamedb::kCorpCount) {
    ctx.files.CloseGameFiles();
    ctx.console.FatalLine(Red() + "\xAF " + LightRed() + "KALDORNS.DAT" + Red() + " names no installed empire (home sector " +
                          Yellow() + IntText(state.HomeSector) + Red() + ", corporation " + Yellow() +
                          IntText(state.EmpireCorpNumber) + Red() + ").  Unable to continue...");
    return 1;
  }
  Run run(ctx, state);
  run.navigator = &navigator;
  DailyRun(ctx, run, navigator);
  ctx.files.CloseGameFiles();
  ctx.console.log().Close();
  return 0;
}

}  // namespace

int RunKaldorns(frame::BatchContext& ctx) {
  return frame::RunProgram(ctx, [&ctx] { return Engine(ctx); });
}

}  // namespace engine
