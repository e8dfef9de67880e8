/*
 * Keeps two constant tables, one tying each program's bit to its printed name and one describing
 * the exit codes, and hands both out as read-only spans. The bit sets join the tables: a code
 * belongs to a program when the row's set and the program's bit have a bit in common. Row order is
 * part of the data, because the guide and the manual pages list the codes in it; it is not
 * numeric, as 99 stands before 64. The meaning and action columns are Markdown that a test looks
 * for in the guide, so a change of wording here has to be made there too.
 */
#include "console/exit_codes.h"

namespace console {

namespace {

// The texts are the guide's (docs/sysop-guide.md, "Exit codes"); a test
// checks that the guide holds the table they make.
constexpr ExitCodeInfo kExitCodes[] = {
    {"0", kExitOk, "kExitOk", "normal end (also: today is not a day to run)", "nothing", kAllPrograms},
    {"1", kExitFailure, "kExitFailure",
     "no `KALDORNS.INI` in the working directory (every batch program says where it looked, "
     "\"No KALDORNS.INI in DIR.\", and how to make one, before it reads any game file); "
     "`TWCFIG.DAT` cannot be read; one of the system's files is there under two names that "
     "differ only in case (`KALDORNS.UI` and `kaldorns.ui`: keep one; the files are found "
     "whatever their case, new ones are made in upper case); `kaldrset`, `kaldunin`: the door "
     "parameter file cannot be read (nothing was done); `KALDORNS.DAT` is missing (`kaldorns`, "
     "`kaldunin`: the empire is not installed here) or names no empire (`kaldorns`); "
     "`kaldunin`: `KALDORNS.UI` is there but cannot be read, or several corporations carry the "
     "empire's name and `KALDORNS.DAT` names none (nothing was removed); the installer refused "
     "(`KALDORNS.UI` exists or cannot be checked, lanes unavailable, no nebula can take the "
     "empire, a setting such as `InitialShipClass` out of range); a negative record number; "
     "the journal could not be appended to; `kaldorns --undo`: fewer undo files than asked "
     "for, or a damaged one among them (nothing was changed)",
     "check `PathToTW` and `--dir` (cron starts in the home directory); see Troubleshooting for the installer's refusals; a "
     "negative record number means a damaged game file", kAllPrograms},
    {"2", kExitCorpFileError, "kExitCorpFileError", "an I/O error on `TWCORP.DAT` (corporations)",
     "read the message; check the file's permissions and the disk", kKaldorns | kKaldinst | kKaldunin},
    {"3", kExitRemovalIncomplete, "kExitRemovalIncomplete",
     "`kaldunin`: the empire is out of the game's files, but `KALDORNS.DAT`, `KALDORNS.UI` or "
     "a cache file could not be deleted (named on standard error)",
     "delete the named files by hand; while `KALDORNS.DAT` or `KALDORNS.UI` is there the other "
     "programs take the empire for installed", kKaldunin},
    {"4", kExitMessageFileError, "kExitMessageFileError", "an I/O error on `TWSMF.DAT` (messages)",
     "as for all file errors: permissions, a damaged or truncated file; restore from the "
     "backup if needed", kKaldorns | kKaldunin},
    {"5", kExitPlanetFileError, "kExitPlanetFileError", "an I/O error on `TWPLAN.DAT` (planets)", "as above", kKaldorns | kKaldinst | kKaldunin},
    {"6", kExitPortFileError, "kExitPortFileError", "an I/O error on `TWPORT.DAT` (ports)", "as above", kKaldorns},
    {"7", kExitSectorFileError, "kExitSectorFileError", "an I/O error on `TWSECT.DAT` (sectors)", "as above", kKaldorns | kKaldinst | kKaldunin},
    {"8", kExitShipFileError, "kExitShipFileError", "an I/O error on `TWSHIP.DAT` (ships)", "as above", kKaldorns | kKaldinst | kKaldunin},
    {"9", kExitUserFileError, "kExitUserFileError", "an I/O error on `TWUSER.DAT` (users)", "as above", kBatchPrograms},
    {"11", kExitGameLogFileError, "kExitGameLogFileError", "an I/O error on `TWOPENG.DAT` (the daily journal)",
     "as above", kKaldorns | kKaldinst | kKaldunin},
    {"99", kExitShortage, "kExitShortage",
     "`kaldorns`: the navigation cache can neither be loaded nor built; `kaldinst`: not enough "
     "free records (\"SORRY- CANNOT INSTALL!\"), `KALDORNS.DAT` or a cache file cannot be "
     "created",
     "make the working directory writable and free some disk space; for a shortage, delete old "
     "users or regenerate the universe with more records; a failed course means a universe "
     "whose special sectors are not connected within the maximum course length: delete "
     "`MAXHOPS.DAT` and `FEDSPACE.DAT` and answer 255", kKaldorns | kKaldinst},
    {"64", kExitUsage, "kExitUsage",
     "a usage error: `--dir` without a directory, or one that cannot be entered, an unknown `--long` option or an "
     "option without its value (any program), `--undo` with a number outside 1 to 999, `--force` without `--undo`; "
     "told in one line on standard error (a switch or a word a program does not know is no usage error: it is "
     "ignored with a warning line)",
     "correct the command line", kAllPrograms},
    {"65", kExitChangedSince, "kExitChangedSince",
     "a run was stopped while it wrote its changes, and a file it was writing has been changed "
     "since (the game ran in between): its journal `KALDORNS.JNL` cannot take the night back; "
     "or the journal names a file that is not the board's, or belongs to another board; "
     "nothing was written, the journal is kept. `kaldorns --undo`: a region the runs wrote has "
     "been changed since, or an undo file names what is not the board's; nothing was changed",
     "see \"A run stops with 65\" under Troubleshooting; for an undo, \"The morning after: "
     "taking runs back\" (`--force`)", kAllPrograms},
    {"74", kExitCommitFailed, "kExitCommitFailed",
     "the run's work was done, but its changes could not be written at the end (a full disk, "
     "an I/O error on the journal `KALDORNS.JNL` or a file of the night; the error's code is "
     "told): what was written was taken back at once and nothing was changed, or, should that "
     "fail too (\"Nor could they be taken back\"), the journal stays and the next start of any "
     "batch program rolls the files back",
     "free some disk space (`df` on the working and the game directory) or mend the disk, then "
     "run the program again; see \"A run stops with 74\" under Troubleshooting", kBatchPrograms},
    {"75", kExitLockBusy, "kExitLockBusy",
     "another program held the lock of the working or the game directory for the whole wait "
     "(10 seconds, or `KALDORNS_LOCK_WAIT`); nothing was read or changed",
     "run it again when the other one is done; the report names it", kAllPrograms},
    {"129, 130, 143", kExitSignalBase, "kExitSignalBase", "stopped by SIGHUP, SIGINT or SIGTERM; nothing was changed",
     "run the program again", kBatchPrograms},
};

// Each row needs exactly one bit, since a program's codes are found by masking a row's set with
// it. The row of code 99 has kKaldorns | kKaldinst, 1 | 2 = 3: masked with kKaldinst (2) it gives
// 2, so the code is listed for that program, while kKaldunin (4) gives 0 and it is not. A new
// program needs its own bit in the header, a row here, and a place in kAllPrograms, and in
// kBatchPrograms if it is one of those; neither set grows by itself, and rows that use them then
// take the program in at once.
constexpr ProgramInfo kPrograms[] = {
    {kKaldorns, "kaldorns"}, {kKaldinst, "kaldinst"}, {kKaldunin, "kaldunin"},
    {kKaldrset, "kaldrset"}, {kKaldcfg, "kaldcfg"},   {kTwverse, "twverse"},
};

}  // namespace

// The span points straight into the constant array, so nothing is copied or allocated and it stays
// valid for the whole run. Its length follows the array, so a row added above reaches the callers
// with no count to adjust.
std::span<const ProgramInfo> Programs() { return kPrograms; }

// The span covers the table in its listing order, so a caller that prints it must not sort it by
// number. A search on the code field finds a single-code row but not a signal: that row holds the
// base, 128, while the process ends with 128 + 1 = 129, 128 + 2 = 130 or 128 + 15 = 143. Those
// values appear only in the row's codes text, which is one string with commas inside it, and which
// the pieces of the manual pages must repeat exactly to belong to the row.
std::span<const ExitCodeInfo> ExitCodes() { return kExitCodes; }

}  // namespace console
