// The system's own files, by name: the one list. Every file the programs
// keep beside the game's (settings, log, the empire's state, the record of
// an installation, the played day, history, journal, lock, undo files, the
// navigation caches) is named here or, for the two whose modules sit below
// this one, listed here from there (the settings file, config/ini_file.h;
// the caches, nav/navigator.h). The file door names none of them: each
// program hands it SystemFileNames().
#pragma once

#include <span>
#include <string_view>

#include "config/ini_file.h"
#include "io/system_files.h"
#include "nav/navigator.h"

namespace empire {

inline constexpr const char* kSettingsFileName = config::kSettingsFileName;  // KALDORNS.INI
inline constexpr const char* kLogFileName = "KALDORNS.LOG";                  // the run log
inline constexpr const char* kEmpireStateFileName = "KALDORNS.DAT";          // home sector, corporation
inline constexpr const char* kUninstallFileName = "KALDORNS.UI";             // the record of an installation
inline constexpr const char* kDayFileName = "KALDORNS.DAY";                  // the game day last played
inline constexpr const char* kHistoryFileName = "KALDHIST.CSV";              // one line per night
inline constexpr const char* kOutcomesFileName = "KALDOUTC.CSV";             // each player's last nights
inline constexpr const char* kJournalFileName = "KALDORNS.JNL";              // a commit's rollback journal
inline constexpr const char* kLockFileName = "KALDORNS.LCK";                 // the run lock
// The undo files of the last runs: KALDUNDO.001 to KALDUNDO.999.
inline constexpr const char* kUndoFilePrefix = "KALDUNDO.";
inline constexpr std::string_view kUndoFilePattern = "KALDUNDO.nnn";

// Every fixed name above and the caches', in upper case.
std::span<const std::string_view> FixedFileNames();
// The names the programs look up whatever the case of the directory entry:
// every fixed name but the journal's and the lock's, which only the
// programs make.
std::span<const std::string_view> AnyCaseFileNames();

// True when base, a name without directory (ASCII case ignored), is one of
// the system's own files: a fixed name, or an undo file KALDUNDO.nnn (three
// digits).
bool IsOwnFileName(std::string_view base);
// True when base (ASCII case ignored) is a temporary file of one of them
// ("KALDORNS.DAT.new~ab12CD", see io/temporary.h).
bool IsOwnTemporaryName(std::string_view base);

// What the programs hand the file door.
const io::SystemFiles& SystemFileNames();

}  // namespace empire
