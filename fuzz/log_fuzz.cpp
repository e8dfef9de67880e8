// KALDORNS.LOG as twverse log reads it (the first byte of the input picks a
// small block size, the rest is the log): whatever the bytes, the nights
// cover the file from its start to its end in order, the same nights and
// the same lines are found with small blocks as with the real ones, and the
// lines shown hold no control byte but their line ends and, with colour on,
// colour sequences.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_file_io.h"
#include "tools/twverse/log_file.h"

namespace {

// Whether text is fit for a terminal: no C0 control but "\n", no DEL, no
// UTF-8 C1 control, and an ESC only as a colour sequence when colour is on.
bool FitForTerminal(const std::string& text, bool colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      if (!colour || i + 1 >= text.size() || text[i + 1] != '[') return false;
      std::size_t end = i + 2;
      while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
      if (end >= text.size() || text[end] != 'm') return false;
      i = end;
    } else if ((c < 0x20 && c != '\n') || c == 0x7f ||
               (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using twverse::logfile::Night;
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 97;
  io::MemoryFileIo files;
  files.SetFile("KALDORNS.LOG", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  io::FileHandle handle = io::kNoFile;
  if (files.Open("KALDORNS.LOG", io::OpenMode::kReadOnly, handle) != io::Result::kOk) std::abort();
  std::vector<Night> nights, again;
  const auto find = [&](std::size_t bytes, std::vector<Night>& into) {
    if (twverse::logfile::FindNights(files, handle, bytes, [&](const Night& n) { into.push_back(n); }) !=
        io::Result::kOk)
      std::abort();
  };
  find(twverse::logfile::kBlockSize, nights);
  find(block, again);
  if (again != nights) std::abort();
  std::uint64_t at = 0;
  for (std::size_t k = 0; k < nights.size(); ++k) {
    const Night& n = nights[k];
    const bool before = n.date.empty();  // the lines before the first header
    if (n.start != at || n.end <= n.start || (before && (k != 0 || n.runs != 0)) ||
        (!before && (n.date.size() != 8 || n.runs < 1)) || (k > 0 && n.date == nights[k - 1].date))
      std::abort();
    at = n.end;
  }
  if (at != size - 1) std::abort();
  for (const bool colour : {false, true}) {
    std::ostringstream shown, small;
    for (const Night& n : nights) {
      if (twverse::logfile::WriteLines(files, handle, twverse::logfile::kBlockSize, n.start, n.end, colour, shown) !=
              io::Result::kOk ||
          twverse::logfile::WriteLines(files, handle, block, n.start, n.end, colour, small) != io::Result::kOk)
        std::abort();
    }
    if (shown.str() != small.str() || !FitForTerminal(shown.str(), colour)) std::abort();
  }
  return 0;
}
