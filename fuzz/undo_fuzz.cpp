// An undo file KALDUNDO.nnn as --undo and --list-undo read it: any body, its
// digest line and end line made to match (anyone can compute them). An
// undo file that decodes and is admitted names only files of the board, and
// taking it back touches no other file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/file_set.h"
#include "fuzz/fuzz_support.h"
#include "io/digest.h"
#include "io/undo_file.h"

namespace {

// The text with "end" made to match what is before it: XXH3-128 for the
// current version, SHA-256 for the earlier ones.
std::string Sealed(const std::string& body) {
  const bool current = body.rfind("KALDUNDO " + std::to_string(io::kUndoVersion) + "\r\n", 0) == 0;
  return body + "end " + (current ? io::Xxh128Hex(body) : io::Sha256Hex(body)) + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  io::UndoRecord record;
  std::string error;
  if (!io::DecodeUndo(Sealed(body), record, error)) {
    // A digest line that names other after-images: the right one, once.
    const std::size_t at = body.find("\r\ndigest ");
    if (error.rfind("digest does not match", 0) != 0 || at == std::string::npos) return 0;
    const std::size_t end = body.find("\r\n", at + 2);
    body.replace(at + 9, end - (at + 9), io::DigestOf(record.changes, record.version));
    if (!io::DecodeUndo(Sealed(body), record, error)) return 0;
  }
  io::MemoryFileIo disk;
  disk.SetFile("tw/TWUSER.DAT", std::string(600, 'u'));
  disk.SetFile("KALDORNS.DAT", "home 12\r\n");
  const io::RunFiles board = frame::BoardFiles("tw");
  if (!io::AdmitUndo(disk, record, board, error)) return 0;
  for (const io::FileChange& f : record.changes) {
    const std::size_t slash = f.path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : f.path.substr(0, slash);
    if ((dir != "" && dir != "tw") || !board.AllowsName(f.path.substr(slash + 1))) std::abort();
  }
  std::vector<std::vector<io::UndoConflict>> conflicts;
  io::Ignore(io::TakeBack(disk, {record}, conflicts));
  for (const auto& [path, bytes] : disk.files()) {
    const std::size_t slash = path.rfind('/');
    if (!board.AllowsName(path.substr(slash == std::string::npos ? 0 : slash + 1))) std::abort();
    if (bytes.size() > board.maxFileBytes) std::abort();
  }
  return 0;
}
