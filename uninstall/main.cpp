/*
 * Hands the uninstaller's program description and its work function to the shared batch frame,
 * whose return value becomes the process exit code.
 */
#include "frame/batch.h"
#include "uninstall/kaldunin.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldunin", "The uninstaller: takes the Kaldorn Star Empire out of the universe again.", "[@PARAMFILE]",
      "@PARAMFILE  a parameter file, read and otherwise ignored; when it cannot\n"
      "            be read the program says so and ends with exit code 1\n"
      "\nNeeds KALDORNS.DAT (written by kaldinst); restores the sector names from\n"
      "KALDORNS.UI, then deletes both and the navigation cache files. KALDORNS.INI,\n"
      "KALDORNS.LOG and the history KALDHIST.CSV are kept.\n"};
  // Only the arguments are passed on from the command line; KalduninWork handles a parameter file
  // among them before it loads any settings.
  return frame::BatchMain(argc, argv, info, [](frame::BatchContext& ctx, const frame::CommandLine& line) {
    return uninstall::KalduninWork(ctx, line.arguments);
  });
}
