#include "uninstall/kaldunin.h"

#include <optional>
#include <string>

#include "config/empire_state.h"
#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "frame/param_file.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "uninstall/removal.h"

namespace uninstall {

using namespace console;

namespace {

// The status lines scroll between the banner and the last two rows.
constexpr int kWindowBottom = 23;

enum class Restore { kMissing, kUnreadable, kRead };

void Delete(FileIo& io, const std::string& name) {
  if (io.Exists(name)) io.Remove(name);
}

int Run(frame::BatchContext& ctx, const std::vector<std::string>& arguments) {
  auto& out = ctx.console;
  auto warps = nav::AllocateWarpArray(out);
  if (auto code = frame::HandleParameterFile(arguments, ctx.io, out)) return *code;
  ctx.startMicroseconds = ctx.clock.SteadyMicroseconds();
  config::LoadSettings(ctx.settings, ctx.run, out, ctx.io, ctx.clock, ctx.random);
  PrintBanner(out, true);
  if (!ctx.files.OpenGameConfig(ctx.settings.PathToTW)) return 1;
  ctx.OpenRunLog(false);
  const config::EmpireState state = config::ReadEmpireState(ctx.files, out, ctx.io);
  ctx.files.OpenGameFiles();
  ctx.screen.SetWindow(1, ctx.screen.Row(), Screen::kColumns, kWindowBottom);

  Restore restore = Restore::kRead;
  std::vector<std::string> lines;
  if (!FileExists(ctx.io, kUninstallFileName)) {
    restore = Restore::kMissing;
    out.StatusLine(LightRed() + kUninstallFileName + Red() + " not found, Sector Nebulaes will not be restored.");
  } else if (std::string content; ReadWholeFile(ctx.io, kUninstallFileName, content) != 0) {
    restore = Restore::kUnreadable;
    out.StatusLine(Red() + "\xAF Error Opening Uninstall data file " + LightRed() + kUninstallFileName + Red() + ".");
    out.StatusLine(Red() + "\xAF Sector Nebulaes will not be restored.");
  } else {
    lines = SplitLines(content);
  }

  Removal removal(ctx.files, out, state, ctx.settings.EnableTimeSlices);
  removal.RemoveEmpire(restore == Restore::kRead ? &lines : nullptr);
  ctx.files.CloseGameFiles();

  Delete(ctx.io, std::string(nav::kFedSpaceFile));
  Delete(ctx.io, std::string(nav::kMaxHopsFile));
  Delete(ctx.io, std::string(nav::kPortStampFile));
  // An uninstall file that could not be read still holds the only record of
  // the sectors' former names; it stays for the sysop.
  if (restore == Restore::kRead) Delete(ctx.io, kUninstallFileName);
  config::DeleteEmpireState(ctx.io);
  if (restore == Restore::kUnreadable) {
    out.StatusLine(Red() + "\xAF " + LightRed() + kUninstallFileName + Red() +
                   " was kept: it holds the sector names to restore.");
  }

  out.StatusLine(Red() + "\xAF " + LightRed() + kEmpireName + Red() + " has been removed from this universe...");
  ctx.PrintElapsedTime();
  out.log().Close();
  return 0;
}

}  // namespace

int RunKaldunin(frame::BatchContext& ctx, const std::vector<std::string>& arguments) {
  int code = 0;
  try {
    code = Run(ctx, arguments);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  ctx.RestoreScreen();
  return code;
}

}  // namespace uninstall
