// What every batch program shares: the command line (--help, --version,
// --dir, the keyboard switches), and one context holding the file system,
// screen, console, clock, random generator, settings and game files of a run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/runtime.h"
#include "console/screen.h"
#include "frame/command_line.h"
#include "gamedb/game_files.h"
#include "io/change_set.h"
#include "io/file_io.h"
#include "io/run_files.h"
#include "io/run_lock.h"

namespace frame {

struct CommandLine;

struct ProgramInfo {
  const char* name;     // "kaldorns"
  const char* summary;  // one line: what the program does
  const char* usage;    // the operands after the options, e.g. "[@PARAMFILE]";
                        // empty: the program takes none
  const char* details;  // further lines of --help (may be empty)
  // The program's own options besides --dir, --help and --version (their
  // --help lines belong in details).
  std::span<const Option> options = {};
  // The usage error of the program's own options ("" when none), checked
  // with the others, before any warning is shown or anything is done.
  std::string (*checkOptions)(const CommandLine&) = nullptr;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string dir;                     // --dir DIR (empty: the working directory)
  std::string error;                   // a usage error, e.g. --dir without a directory
  std::vector<std::string> arguments;  // the operands, in order
  console::Switches switches;
  ParsedLine parsed;  // every option given, the program's own among them
};

// The command line of a program; the operands it does not take (all, or
// all but the first holding "@" for a program whose usage names a
// parameter file) are ignored with a warning.
CommandLine ParseCommandLine(int argc, char** argv, const ProgramInfo& info);

// Handles --help, --version, usage errors and --dir (by changing into the
// directory), after the warnings of what was ignored (none after a usage
// error: its one line is all). Returns an exit code when the program should
// end here.
std::optional<int> HandleCommandLine(const ProgramInfo& info, const CommandLine& line);

class BatchContext {
 public:
  BatchContext(io::FileIo& io, console::Screen& screen, const console::Clock& clock, std::uint64_t seed);

  io::FileIo& io;
  console::Screen& screen;
  const console::Clock& clock;
  console::Console console;
  console::Random random;
  config::Settings settings;
  config::RunFlags run;
  gamedb::GameFiles files;
  std::int64_t startMicroseconds;
  // The run's lock, set by BatchMain (in-process tests run without one), and
  // the name it is taken under.
  io::RunLock* lock = nullptr;
  const char* programName = "";
  // The files the run's journal and undo files may name (set by RunBatch
  // from the settings' PathToTW).
  io::RunFiles board;
  // --dry-run: the run plays on the in-memory files and writes nothing, the
  // run log included; BatchMain tells what it would have changed.
  bool dryRun = false;
  // Whether the run's commit leaves an undo file; off for a run that takes
  // runs back (kaldorns --undo), which is not taken back in turn.
  bool writesUndoFile = true;
  // Lines of the program's own for the dry run's summary (what the records
  // mean: planets claimed, ships destroyed...), from the run's changes.
  std::function<std::vector<std::string>(const io::ChangeSet&)> describeChanges;

  // Takes the lock of dir ("" = the working directory), waiting a while for
  // another program that holds it. A lock that stays busy, or that cannot be
  // made, is reported and ends the run (console::kExitLockBusy, or 1) before
  // anything is read or written. Nothing without a lock.
  void TakeLock(const std::string& dir);
  // The game directory's lock (so two working directories naming one game
  // exclude each other), then OpenGameConfig of PathToTW.
  bool OpenGameConfig();
  // Opens the run log when EnableLogging is on (append, or truncate for the
  // installer) and switches StatusLine's copies to it.
  void OpenRunLog(bool truncate);
  // The elapsed-time line of the daily engine and the installer.
  void PrintElapsedTime();
  // The last steps of a run: light gray, the whole screen as the window and
  // the cursor at row 24.
  void RestoreScreen();
};

// Two names of one of the system's files that differ only in case (see
// io/own_files.h) in the working directory: reports each and returns true,
// and the program ends with exit code 1 before any work.
bool RefuseOwnNameClashes(BatchContext& ctx);

// A program's work on a run's context: its exit code, or a fatal end by
// throwing ProgramExit.
using ProgramWork = std::function<int(BatchContext&)>;

// The one way into a program's work and back: a fatal end (ProgramExit)
// becomes its exit code, and the screen is restored either way. RunBatch
// runs every program's work through it, and so do the callers that run a
// program in-process (tests, fuzz targets, benchmarks, twverse forecast).
int RunProgram(BatchContext& ctx, const ProgramWork& work);

using BatchWork = std::function<int(BatchContext&, const CommandLine&)>;

// What a run is given from outside: the real file system, screen and clock
// in BatchMain; in-memory ones, a fixed clock and no lock in the tests that
// run a program in-process the way it ships.
struct BatchDoors {
  io::FileIo& disk;
  console::Screen& screen;
  const console::Clock& clock;
  std::uint64_t seed = 0;
  // Takes the run locks (flock on the real file system).
  bool lock = true;
  // Stands between the program and its files, above the run's transaction
  // (a test's recorder); unset: nothing.
  std::function<io::FileIo&(io::FileIo&)> programView;
};

// A run after its command line: the working directory's lock, the recovery
// of a stopped run, the program's work on the run's transaction over
// doors.disk, and the commit of a run that ended with 0. Its exit code.
int RunBatch(const CommandLine& line, BatchDoors& doors, const BatchWork& run, const char* programName);

// The whole of a batch program's main(): the command line, the interrupt
// handlers, the real file system, screen and clock, and the run.
int BatchMain(int argc, char** argv, const ProgramInfo& info, const BatchWork& run);

}  // namespace frame
