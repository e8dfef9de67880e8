#include "uninstall/kaldunin.h"

#include <optional>
#include <string>

#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "empire/empire_state.h"
#include "empire/own_files.h"
#include "empire/played_day.h"
#include "empire/uninstall_file.h"
#include "frame/param_file.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "uninstall/removal.h"

namespace uninstall {

using namespace console;

namespace {

// The status lines scroll between the banner and the last two rows.
constexpr int kWindowBottom = 23;

// Deletes one of the system's files: kOk also when it is not there.
io::Result Delete(io::FileIo& io, const std::string& name) {
  const io::Result rc = io.Remove(name);
  return rc == io::Result::kFileNotFound || rc == io::Result::kPathNotFound ? io::Result::kOk : rc;
}

int Run(frame::BatchContext& ctx, const std::vector<std::string>& arguments) {
  auto& out = ctx.console;
  auto warps = nav::AllocateWarpArray(out);
  if (auto code = frame::HandleParameterFile(arguments, ctx.io, out)) return *code;
  ctx.startMicroseconds = ctx.clock.SteadyMicroseconds();
  config::LoadSettings(ctx.settings, ctx.run, out, ctx.io, ctx.clock, ctx.random);
  PrintBanner(out, true);
  if (!ctx.OpenGameConfig()) return kExitFailure;
  ctx.OpenRunLog(false);
  const empire::EmpireState state = empire::ReadEmpireState(ctx.files, out, ctx.io);
  // The files the removal reads and writes (never the ports) are opened,
  // and a damaged universe is refused here, before the first change.
  using gamedb::GameFile;
  const std::initializer_list<GameFile> used = {GameFile::kUsers, GameFile::kShips,   GameFile::kMessages,
                                                GameFile::kPlanets, GameFile::kCorps, GameFile::kSectors,
                                                GameFile::kJournal};
  ctx.files.OpenGameFiles(used);
  ctx.files.CheckRecordFiles(used);
  ctx.screen.SetWindow(1, ctx.screen.Row(), Screen::kColumns, kWindowBottom);

  // The read decides: only a file that is not found means there is nothing
  // to restore. One that is there but cannot be read holds the only record
  // of the sectors' former names; removing the empire (and KALDORNS.DAT)
  // without it would lose them for good, so nothing is changed.
  std::string content;
  const io::Result uninstallRc = io::ReadWholeFile(ctx.io, empire::kUninstallFileName, content);
  const bool restore = !io::Failed(uninstallRc);
  if (uninstallRc == io::Result::kFileNotFound) {
    out.StatusLine(LightRed() + empire::kUninstallFileName + Red() +
                   " not found, Sector Nebulaes will not be restored.");
  } else if (io::Failed(uninstallRc)) {
    ctx.files.ReportIoError(uninstallRc, std::string("reading ") + empire::kUninstallFileName);
    ctx.files.CloseGameFiles();
    out.FatalLine(Red() + "\xAF The uninstall file " + LightRed() + empire::kUninstallFileName + Red() +
                  " cannot be read: nothing was removed.");
    out.FatalLine(Red() + "\xAF It holds the sector names to restore; make it readable and run " + LightRed() +
                  "KALDUNIN" + Red() + " again.");
    out.log().Close();
    return kExitFailure;
  }
  const std::string_view text = content;

  Removal removal(ctx.files, out, state, ctx.settings.EnableTimeSlices);
  if (!removal.RemoveEmpire(restore ? &text : nullptr)) {
    ctx.files.CloseGameFiles();
    out.log().Close();
    return kExitFailure;
  }
  ctx.files.CloseGameFiles();

  // Each is tried; one left behind makes the other programs take the empire
  // for installed (KALDORNS.DAT, KALDORNS.UI), so the run is not complete.
  std::vector<std::string> kept;
  for (const std::string& name : {std::string(nav::kFedSpaceFile), std::string(nav::kMaxHopsFile),
                                  std::string(nav::kPortStampFile), std::string(empire::kUninstallFileName),
                                  std::string(empire::kDayFileName), std::string(empire::kEmpireStateFileName)}) {
    if (const io::Result rc = Delete(ctx.io, name); io::Failed(rc)) {
      ctx.files.ReportIoError(rc, "deleting " + name);
      kept.push_back(name);
    }
  }
  if (!kept.empty()) {
    out.FatalLine(Red() + "\xAF " + LightRed() + kEmpireName + Red() + " is out of the game's files, but");
    for (const std::string& name : kept)
      out.FatalLine(Red() + "  \xAF " + LightRed() + name + Red() + " could not be deleted; delete it by hand.");
    ctx.PrintElapsedTime();
    out.log().Close();
    return console::kExitRemovalIncomplete;
  }

  out.StatusLine(Red() + "\xAF " + LightRed() + kEmpireName + Red() + " has been removed from this universe...");
  ctx.PrintElapsedTime();
  out.log().Close();
  return kExitOk;
}

}  // namespace

int KalduninWork(frame::BatchContext& ctx, const std::vector<std::string>& arguments) { return Run(ctx, arguments); }

}  // namespace uninstall
