// The daily engine: start-up checks, the daily run and the exit codes.
//   0  normal end, whether or not today was a day to run
//   1  TWCFIG.DAT unreadable, KALDORNS.DAT missing, a negative record
//      number or a failed journal append
//   2, 4, 5, 6, 7, 8, 9, 11  an I/O error on a game file
//   99 the navigation cache can neither be loaded nor built
#pragma once

#include "frame/batch.h"

namespace engine {

// The whole run on an opened context; returns the exit code.
int RunKaldorns(frame::BatchContext& ctx);

}  // namespace engine
