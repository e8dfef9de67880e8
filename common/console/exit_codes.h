// The programs' exit codes: one table with each code's name, meaning and
// the programs that can end with it, from which the sysop guide's table and
// the manual pages' EXIT STATUS sections are generated (tools/mangen). A fatal
// end throws ProgramExit with one of these (program_exit.h). An I/O
// failure on a game file ends with that file's own code (its row here; the
// file's entry in gamedb's file table names it), a caught signal with
// kExitSignalBase + the signal number.
#pragma once

#include <span>
#include <string_view>

namespace console {

inline constexpr int kExitOk = 0;
// The run could not start or cannot go on: an unreadable game
// configuration or file of ours, an installation already present, no
// nebula that can take the empire, a negative record number, a refusal
// told on the screen.
inline constexpr int kExitFailure = 1;
// An input/output error on a game file, or one that is damaged: each file
// its own code (there is no 3 or 10 among them).
inline constexpr int kExitCorpFileError = 2;
inline constexpr int kExitMessageFileError = 4;
inline constexpr int kExitPlanetFileError = 5;
inline constexpr int kExitPortFileError = 6;
inline constexpr int kExitSectorFileError = 7;
inline constexpr int kExitShipFileError = 8;
inline constexpr int kExitUserFileError = 9;
inline constexpr int kExitGameLogFileError = 11;
// kaldunin: the empire is out of the game's files, but a file of ours that
// marks it installed could not be deleted.
inline constexpr int kExitRemovalIncomplete = 3;
// What the run needs cannot be had: too few free records for the
// installation, a data file that cannot be written, navigation files that
// can neither be loaded nor built.
inline constexpr int kExitShortage = 99;
// A usage error on the command line (EX_USAGE of sysexits.h).
inline constexpr int kExitUsage = 64;
// Files were changed since a run wrote them (by the game, in between): a
// stopped run's journal, or an undo, cannot take them back (EX_DATAERR).
inline constexpr int kExitChangedSince = 65;
// The run's work was done, but writing its changes at the end failed (a
// full disk, an I/O error on the journal or a game file): they were taken
// back, or are taken back from the journal at the next start (EX_IOERR).
inline constexpr int kExitCommitFailed = 74;
// Another program held the run lock for the whole wait (EX_TEMPFAIL: try
// again later).
inline constexpr int kExitLockBusy = 75;
inline constexpr int kExitSignalBase = 128;

// The programs, as bits of a set (ExitCodeInfo::programs).
inline constexpr unsigned kKaldorns = 1u << 0;
inline constexpr unsigned kKaldinst = 1u << 1;
inline constexpr unsigned kKaldunin = 1u << 2;
inline constexpr unsigned kKaldrset = 1u << 3;
inline constexpr unsigned kKaldcfg = 1u << 4;
inline constexpr unsigned kTwverse = 1u << 5;
inline constexpr unsigned kBatchPrograms = kKaldorns | kKaldinst | kKaldunin | kKaldrset;
inline constexpr unsigned kAllPrograms = kBatchPrograms | kKaldcfg | kTwverse;

struct ProgramInfo {
  unsigned bit;
  std::string_view name;  // "kaldorns", as its manual page is named
};
std::span<const ProgramInfo> Programs();

struct ExitCodeInfo {
  std::string_view codes;  // as the guide shows them: "65", "129, 130, 143"
  int code;                // the constant (for signals, the base)
  std::string_view name;   // "kExitUsage"
  // The guide's columns (Markdown): what the code means, what to do.
  std::string_view meaning;
  std::string_view action;
  unsigned programs;  // the programs that can end with it
};

// Every code, in the order the guide and the manual pages list them.
std::span<const ExitCodeInfo> ExitCodes();

// A piece of a manual page's EXIT STATUS section (roff source, each line
// ending in a line end). A program's entry for a row of codes is the
// pieces of that program naming the row's codes, in this table's order;
// pieces naming no code are the paragraphs after the entries. Several rows
// may share one entry ("2, 4, 5"), and then each piece of the entry names
// all of them. "@PROGRAM@" stands for the page's program.
struct ExitStatusText {
  unsigned programs;
  std::string_view codes;  // as in ExitCodeInfo::codes, joined by ", "
  std::string_view roff;
};
std::span<const ExitStatusText> ExitStatusTexts();

}  // namespace console
