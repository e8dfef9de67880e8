// A journal left in the working directory by a stopped batch run, dealt with
// by the programs that are not batch programs (kaldcfg, twverse set) before
// they change anything.
#pragma once

#include <ostream>
#include <string>

#include "io/file_io.h"

namespace frame {

// When the working directory holds a journal: takes the locks of the working
// directory and of the game directory of its settings (waiting as the batch
// programs do), then rolls the journal back or deletes
// it as io::RecoverJournal does, and releases the lock. Reports on err, each line
// starting with "program: ". Returns 0 to go on; console::kExitChangedSince when the
// files were changed since (the journal is kept), console::kExitLockBusy when a run
// still holds the directory, 1 when a step failed.
int RecoverWorkingDirectory(io::FileIo& disk, const std::string& program, std::ostream& err);

}  // namespace frame
