// The turn reset: every commander of the empire (a user whose secondName
// holds "KALDORN", case as written) gets TurnsPerDay turns, and lastOn
// becomes the day before the game's current day unless it lies after it (a
// death delay being served). Only those two fields of the commanders'
// records in TWUSER.DAT are written. Exit codes:
//   0  done
//   1  TWCFIG.DAT unreadable, a negative record number, a parameter file
//      that cannot be read (nothing done)
//   2, 4, 5, 6, 7, 8, 9, 11  an I/O error on a game file
#pragma once

#include <string>
#include <vector>

#include "frame/batch.h"
#include "gamedb/game_files.h"

namespace reset {

// A commander of the empire, as the turn reset recognises one.
bool IsResetCommander(const gamedb::User& user);

// Resets the commanders of an opened game file set: the status lines from
// "Resetting KALDORN Players Turns..." to "Done...".
void ResetCommanders(gamedb::GameFiles& files, console::Console& out, std::uint16_t turnsPerDay, bool enableTimeSlices);

// The whole run; arguments are the command line's (a parameter file after
// an "@"). The exit code, or a fatal end thrown as ProgramExit
// (frame::RunProgram runs it and returns the code).
int KaldrsetWork(frame::BatchContext& ctx, const std::vector<std::string>& arguments);

}  // namespace reset
