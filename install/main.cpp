/*
 * Starts the installer: main hands the program's help texts and a lambda to frame::BatchMain, and
 * the lambda drops the parsed command line, so no argument reaches KaldinstWork.
 */
#include "frame/batch.h"
#include "install/kaldinst.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{"kaldinst",
                                       "The installer: plants the Kaldorn Star Empire into the universe, once.", "",
                                       "Needs KALDORNS.INI in the working directory; refuses to run while\n"
                                       "KALDORNS.UI (the record of an installation) is there.\n"};
  return frame::BatchMain(
      argc, argv, info, [](frame::BatchContext& ctx, const frame::CommandLine&) { return install::KaldinstWork(ctx); });
}
