// A fatal end of a program is a value: the code that reports the failure
// throws ProgramExit after printing its report, and each main() catches it
// once, so destructors still close the log and restore the terminal.
//
// The exit codes the programs share are named here. An I/O failure on a
// game file ends with that file's own code instead (gamedb::FileExitCode,
// 2 to 11), a run lock another program kept with io::kLockBusyExit (75),
// a caught signal with kExitSignalBase + the signal number.
#pragma once

namespace console {

inline constexpr int kExitOk = 0;
// The run could not start or cannot go on: an unreadable game
// configuration or KALDORNS.DAT, an installation already present, no
// nebula that can take the empire, a negative record number.
inline constexpr int kExitFailure = 1;
// A usage error on the command line (as in sysexits.h).
inline constexpr int kExitUsage = 64;
// What the run needs cannot be had: too few free records for the
// installation, a data file that cannot be written, navigation files that
// can neither be loaded nor built.
inline constexpr int kExitShortage = 99;
// The run's work was done, but writing its changes at the end failed (a
// full disk, an I/O error on the journal or a game file): they were taken
// back, or are taken back from the journal at the next start (EX_IOERR).
inline constexpr int kExitCommitFailed = 74;
inline constexpr int kExitSignalBase = 128;
// Another program held the run lock for the whole wait: io::kLockBusyExit
// (75, EX_TEMPFAIL), named beside the lock in common/io/run_lock.h.

struct ProgramExit {
  int code;
};

}  // namespace console
