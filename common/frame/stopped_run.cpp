/*
 * Deals with the journal a stopped run left in the working directory and returns an exit code, 0
 * when the caller can go on. The order matters: look for the journal, read the settings for the
 * game directory, lock both directories, and only then let RecoverJournal act on the files. Each
 * outcome that needs telling is written to err under the program's name.
 */
#include "frame/stopped_run.h"

#include "console/exit_codes.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "frame/file_set.h"
#include "io/journal.h"
#include "io/run_lock.h"

namespace frame {

using namespace io;

int RecoverWorkingDirectory(FileIo& disk, const std::string& program, std::ostream& err) {
  // Without a journal there is nothing to take back, so no lock is taken and no settings are read.
  if (!disk.Exists(empire::kJournalFileName)) return 0;
  RunLock lock(empire::kLockFileName);
  // The scope limits which files the journal may name, and also gives the second directory to
  // lock.
  const RunFiles scope = BoardFiles(SettingsGameDirectory(disk));
  const int waitMs = LockWaitMilliseconds();
  const auto onWait = [&](const std::string& who) {
    err << program << ": waiting for " << console::ShownText(who) << " to finish (" << LockWaitText(waitMs) << ")\n";
  };
  // Both directories, the working one first, as the batch programs take them.
  for (const std::string& dir : {std::string(), scope.GameDirectory()}) {
    // An empty game directory is the working directory again, so it is skipped once the lock is
    // held.
    if (dir.empty() && lock.Holds()) continue;
    std::string holder;
    switch (lock.Take(dir, program, waitMs, onWait, holder)) {
      case RunLock::Outcome::kTaken:
      // A directory that does not exist is no obstacle; the loop goes on to the next one.
      case RunLock::Outcome::kNoDirectory: break;
      case RunLock::Outcome::kBusy:
        err << program << ": " << console::ShownText(holder) << " is still working on "
            << (dir.empty() ? "the working directory" : console::ShownPath(dir))
            << "; nothing was changed, try again later\n";
        // Returns before RecoverJournal is called, so the journal stays for a later try.
        return console::kExitLockBusy;
      case RunLock::Outcome::kFailed:
        err << program << ": cannot lock " << console::ShownText(holder) << "; nothing was changed\n";
        return console::kExitFailure;
    }
  }
  const Recovery r = RecoverJournal(disk, empire::kJournalFileName, scope, false);
  std::string files;
  for (const std::string& f : r.files) files += (files.empty() ? "" : ", ") + console::ShownPath(f);
  switch (r.outcome) {
    case Recovery::Outcome::kNone:
    // No journal here is no error: the look at the top came before the locks, and another run may
    // have dealt with it during the wait.
    case Recovery::Outcome::kDiscarded: return 0;
    case Recovery::Outcome::kDeleted:
      err << program << ": a run stopped before it changed anything: its journal " << empire::kJournalFileName
          << " was deleted\n";
      return 0;
    case Recovery::Outcome::kRolledBack:
      err << program << ": a run stopped while it wrote its changes: " << files << " are back as they were before it\n";
      return 0;
    case Recovery::Outcome::kRefused:
      err << program << ": a run stopped while it wrote its changes, and " << console::ShownText(r.detail)
          << " has been changed since (by the game?): the journal " << empire::kJournalFileName
          << " cannot take it back\n"
          << program << ": changed since: " << files << "; nothing was written, the journal is kept\n"
          << program << ": restore the game files from a backup, or run kaldorns (or kaldrset, kaldinst, kaldunin) "
          << "with " << kDiscardJournalOption << " to keep them as they are\n";
      // A refused and a foreign journal share this exit code; only the message tells them apart.
      return console::kExitChangedSince;
    case Recovery::Outcome::kForeign:
      err << program << ": the journal " << empire::kJournalFileName
          << " cannot be used here: " << console::ShownText(r.detail) << "; nothing was written, the journal is kept\n";
      return console::kExitChangedSince;
    // Leaves the switch for the report below, the one outcome that ends in the general failure
    // code.
    case Recovery::Outcome::kFailed: break;
  }
  err << program << ": the journal " << empire::kJournalFileName
      << " of a stopped run: " << console::ShownText(r.detail) << " failed (" << Code(r.result)
      << "); nothing else was changed\n";
  return console::kExitFailure;
}

}  // namespace frame
