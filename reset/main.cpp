/*
 * Starts the turn reset: BatchMain receives the help texts and a lambda that passes the command
 * line's arguments on to KaldrsetWork, which handles the parameter file itself.
 */
#include "frame/batch.h"
#include "reset/kaldrset.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldrset", "The turn reset: gives every commander of the empire a full day of turns.", "[@PARAMFILE]",
      "@PARAMFILE  a parameter file, read and otherwise ignored; when it cannot\n"
      "            be read the program says so and ends with exit code 1\n"};
  return frame::BatchMain(argc, argv, info, [](frame::BatchContext& ctx, const frame::CommandLine& line) {
    return reset::KaldrsetWork(ctx, line.arguments);
  });
}
