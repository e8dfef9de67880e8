// KALDORNS.JNL as the next start finds it: any body, given the checksum and
// end mark that make it whole (anyone can compute them), on a small board.
// Recovery never touches a file outside the board's set, never grows memory
// past what the journal's own bytes allow, and a journal it rolled back is
// gone: a second start finds none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "empire/own_files.h"
#include "frame/file_set.h"
#include "fuzz/fuzz_support.h"
#include "io/digest.h"
#include "io/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto sum = io::Sha256Of(body);
  const std::string journal = body + std::string(sum.begin(), sum.end()) + "KALDEND.";
  io::MemoryFileIo disk;
  disk.SetFile("tw/TWUSER.DAT", std::string(600, 'u'));
  disk.SetFile("tw/TWSMF.DAT", std::string(186, 'm'));
  disk.SetFile(empire::kEmpireStateFileName, "home 12\r\n");
  disk.SetFile(empire::kJournalFileName, journal);
  const io::RunFiles board = frame::BoardFiles("tw");
  const io::Recovery r = io::RecoverJournal(disk, empire::kJournalFileName, board);
  std::size_t total = 0;
  for (const auto& [path, bytes] : disk.files()) {
    total += bytes.size();
    if (path == empire::kJournalFileName) continue;
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
    if ((dir != "" && dir != "tw") || !board.AllowsName(path.substr(slash + 1))) std::abort();
  }
  // The files can hold no more than the journal gave them.
  if (total > 2000 + 16 * journal.size()) std::abort();
  if (r.outcome == io::Recovery::Outcome::kRolledBack &&
      io::RecoverJournal(disk, empire::kJournalFileName, board).outcome != io::Recovery::Outcome::kNone)
    std::abort();
  return 0;
}
