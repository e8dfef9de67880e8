// The uninstaller's run: the parameter file, settings, banner, KALDORNS.DAT,
// the removal of the empire, then the system's own files. Exit codes:
//   0  removed
//   1  TWCFIG.DAT, KALDORNS.DAT or the parameter file unreadable (nothing
//      changed yet), a
//      negative record number or a failed journal append
//      and a corporation that cannot be told (nothing changed)
//   2, 4, 5, 6, 7, 8, 9, 11  an I/O error on a game file
//   3  the empire is out of the game's files, but a file of the system's
//      own (KALDORNS.DAT, KALDORNS.UI, a cache) could not be deleted
// KALDORNS.DAT is deleted last, after the removal is complete: a run that
// stopped on an I/O error can simply be run again and finishes the work.
#pragma once

#include <string>
#include <vector>

#include "frame/batch.h"

namespace uninstall {

// The whole run; arguments are the command line's (a parameter file after
// an "@"). The exit code, or a fatal end thrown as ProgramExit
// (frame::RunProgram runs it and returns the code).
int KalduninWork(frame::BatchContext& ctx, const std::vector<std::string>& arguments);

}  // namespace uninstall
