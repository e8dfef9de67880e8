// The installer's run: settings, banner, the refusal when an installation
// is already recorded, the space lanes, KALDORNS.UI, the installation and
// the elapsed time. Exit codes:
//   0  installed
//   1  TWCFIG.DAT unreadable, KALDORNS.UI already present, the space lanes
//      unavailable, InitialShipClass no ship class, or no nebula can take
//      the empire
//   99 too few free records, KALDORNS.DAT cannot be written, or a
//      navigation cache file cannot be created
//   2, 4, 5, 6, 7, 8, 9, 11  an I/O error on a game file
#pragma once

#include "frame/batch.h"

namespace install {

// The whole run on a context: the exit code, or a fatal end thrown as
// ProgramExit (frame::RunProgram runs it and returns the code).
int KaldinstWork(frame::BatchContext& ctx);

}  // namespace install
