// The daily engine: start-up checks, the daily run and the exit codes.
//   0  normal end, whether or not today was a day to run
//   1  TWCFIG.DAT unreadable, KALDORNS.DAT missing, a negative record
//      number or a failed journal append
//   2, 4, 5, 6, 7, 8, 9, 11  an I/O error on a game file
//   99 the navigation cache can neither be loaded nor built
//   65 --undo: regions the runs wrote have been changed since (see undo.h)
//   75 another program held the lock of the working or game directory
//   98 a night to be looked at only, which would have to build the lane
//      cache first (EngineOptions::lanesMustBeBuilt)
// A game day that KALDORNS.DAY says was played already is not played again
// (one line, exit 0, nothing changed) unless --again is given.
#pragma once

#include <span>
#include <string>

#include "frame/batch.h"

namespace engine {

struct EngineOptions {
  bool again = false;      // play a game day that was played already
  bool listUndo = false;   // --list-undo: one line per undo file, nothing played
  int undo = 0;            // --undo [N]: take back the last N runs (0: play the night)
  bool force = false;      // --force: with --undo, leave the regions changed since
  std::string reportPage;  // --report FILE: the report page written after the night
  // A night played only to be looked at (twverse forecast): where the lane
  // cache would have to be built first (which may ask for MaxHops), the
  // run ends with kExitLanesNotBuilt before it, changing nothing.
  bool lanesMustBeBuilt = false;
};

inline constexpr int kExitLanesNotBuilt = 98;

// The engine's own options, for the command-line parser.
extern const std::span<const frame::Option> kEngineOptions;

// The engine's options from a parsed command line; a usage error's text, or "".
std::string ParseEngineOptions(const frame::CommandLine& line, EngineOptions& options);

// The whole run on an opened context: the exit code, or a fatal end thrown
// as ProgramExit (frame::RunProgram runs it and returns the code).
int KaldornsWorkWith(frame::BatchContext& ctx, const EngineOptions& options);
int KaldornsWork(frame::BatchContext& ctx);

}  // namespace engine
