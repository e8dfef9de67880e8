// kaldorns --undo [N]: takes back the last N committed runs of the batch
// programs (kaldinst, kaldrset, kaldorns and kaldunin each leave an undo
// file, KALDUNDO.nnn), newest first. The runs are taken back on the run's
// transaction, each one checked against the files as taking the newer ones
// back left them, and the undo files applied are removed in the same
// commit; the undo leaves no undo file of its own. A region that a run wrote
// and that holds something else now (the game was played since) stops the
// undo before anything is written, unless --force is given, which takes back
// the rest and leaves those regions, and the size of their files, as they
// are.
//
// Exit codes: 0 taken back (with --force also when regions were left);
// 1 fewer undo files than asked for, a damaged undo file, TWCFIG.DAT
// unreadable or a file that could not be read; 65 (console::kExitChangedSince)
// regions changed since, without --force. Nothing is changed unless 0.
#pragma once

#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "frame/batch.h"
#include "io/undo_file.h"

namespace engine {

struct UndoRequest {
  int runs = 1;
  bool force = false;
};

int TakeBackRuns(frame::BatchContext& ctx, const UndoRequest& request);

// "tw/TWPLAN.DAT record 3, records 7-9", one text per file with conflicts,
// in the order they were found; records for the game's record files, bytes
// for the others, at most `shown` named and the rest counted.
std::vector<std::string> DescribeConflicts(const std::vector<io::UndoConflict>& conflicts, std::size_t shown = 8);

}  // namespace engine
