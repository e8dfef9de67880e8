#include "install/kaldinst.h"

#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "install/installation.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"

namespace install {

using namespace console;

namespace {

// The scrolling window ends above the last two rows of the screen.
constexpr int kWindowBottom = 23;

void Refuse(frame::BatchContext& ctx) {
  auto& out = ctx.console;
  out.FatalLine(Red() + "Uninstall file: " + LightRed() + empire::kUninstallFileName + Red() + " found.  Use " +
                LightRed() + "KALDUNIN.EXE" + Red() + " to remove");
  out.FatalLine(Red() + "the current installation of " + LightRed() + "THE KALDORNS" + Red() + " first.  If it is not");
  out.FatalLine(Red() + "currently installed, then simply delete the uninstall file.");
}

// The ship class commanders start with indexes the class table; a value the
// editor would not take stops the run before anything is written.
bool CheckShipClass(frame::BatchContext& ctx) {
  const int c = ctx.settings.InitialShipClass;
  if (c >= 1 && c <= 19) return true;
  // Two lines, so that neither wraps on an 80-column screen.
  ctx.console.FatalLine(Red() + "\xAF The setting " + LightRed() + "InitialShipClass" + Red() + " is " + LightRed() +
                        IntText(c) + Red() + "; it must be a ship class");
  ctx.console.FatalLine(Red() + "  from " + LightRed() + "1" + Red() + " to " + LightRed() + "19" + Red() +
                        ".  Re-run Config Program...");
  return false;
}

int Run(frame::BatchContext& ctx) {
  auto& out = ctx.console;
  auto warps = nav::AllocateWarpArray(out);
  config::LoadSettings(ctx.settings, ctx.run, out, ctx.io, ctx.clock, ctx.random);
  PrintBanner(out, true);
  const int top = ctx.screen.Row();
  ctx.screen.SetWindow(1, top, Screen::kColumns, kWindowBottom);

  if (!ctx.OpenGameConfig()) return kExitFailure;
  // The marker of an installation is decided by opening it: only a file that
  // is not found lets the run go on. A test that merely fails (a directory
  // that cannot be searched) would install over the empire that is there.
  // Each installation starts a new log; a run that stops adds its lines to
  // the log it finds, which holds the installed empire's history.
  io::FileHandle marker = io::kNoFile;
  const io::Result markerRc = ctx.io.Open(empire::kUninstallFileName, io::OpenMode::kReadOnly, marker);
  if (!io::Failed(markerRc)) io::Ignore(ctx.io.Close(marker));
  ctx.OpenRunLog(markerRc == io::Result::kFileNotFound);
  if (!io::Failed(markerRc)) {
    Refuse(ctx);
    return kExitFailure;
  }
  if (markerRc != io::Result::kFileNotFound) {
    ctx.files.ReportIoError(markerRc, std::string("opening ") + empire::kUninstallFileName);
    out.FatalLine(Red() + "\xAF The uninstall file " + LightRed() + empire::kUninstallFileName + Red() +
                  " cannot be read: nothing was installed.");
    return kExitFailure;
  }
  if (!CheckShipClass(ctx)) return kExitFailure;

  // The files the installation reads and writes (never the ports or the
  // messages) are opened, and a damaged universe is refused here, before
  // the first change.
  using gamedb::GameFile;
  const std::initializer_list<GameFile> used = {GameFile::kUsers,   GameFile::kShips,   GameFile::kPlanets,
                                                GameFile::kCorps,   GameFile::kSectors, GameFile::kJournal};
  ctx.files.OpenGameFiles(used);
  ctx.files.CheckRecordFiles(used);
  nav::Navigator navigator(*warps, ctx.files, ctx.settings.EnablePathCalculations);
  navigator.SetWindowTop(top);
  if (!navigator.LoadSpaceLanes()) {
    ctx.files.CloseGameFiles();
    out.FatalLine(LightRed() + "Unable to continue...");
    return kExitFailure;
  }

  empire::UninstallFile uninstall(ctx.io, out);
  if (const io::Result rc = uninstall.Create(); rc == io::Result::kFileExists) {
    // Made since the test above: another installation is under way.
    ctx.files.CloseGameFiles();
    Refuse(ctx);
    return kExitFailure;
  } else if (io::Failed(rc)) {
    out.StatusLine(Red() + "\xAF Error Creating Uninstall file " + LightRed() + empire::kUninstallFileName + Red() +
                   ".");
    out.StatusLine(Red() + "\xAF Sector information will not be saved.");
  }

  out.StatusLine(White() + "\xAF BEGINNING INSTALATION...");
  Installation installation({ctx.files, out, ctx.settings, ctx.clock, ctx.random,
                             [&navigator](int sector) { return navigator.InSpaceLane(sector); }, uninstall});
  installation.Install();
  out.StatusLine(White() + "\xAF INSTALATION COMPLETE...");

  ctx.files.CloseGameFiles();
  uninstall.Close();
  ctx.PrintElapsedTime();
  out.log().Close();
  return kExitOk;
}

}  // namespace

int KaldinstWork(frame::BatchContext& ctx) { return Run(ctx); }

}  // namespace install
