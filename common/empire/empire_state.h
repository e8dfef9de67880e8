// KALDORNS.DAT ties an installed empire to the game's records. A DOS text
// file in the working directory, two lines ending in CR LF:
//   1  the home sector number, decimal, no blanks
//   2  the record number of the empire's corporation in TWCORP.DAT
// The installer writes it, the daily engine and the uninstaller read it, the
// uninstaller deletes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "empire/own_files.h"
#include "empire/territory.h"
#include "gamedb/game_files.h"
#include "io/file_io.h"

namespace empire {

struct EmpireState {
  std::int16_t HomeSector = 0;
  std::int16_t EmpireCorpNumber = 0;
};

// Prints the report of a failed file step (code, context).
using IoErrorReport = std::function<void(io::Result code, std::string_view context)>;

// Reads both lines (a missing line gives 0; numbers keep their low 16 bits;
// the callers check the range where they use them). A file that cannot be
// opened gets the report with "opening: KALDORNS.DAT", the status line
// "Unable to open KALDORNS.DAT.  Unable to continue..." (not logged) and
// ends the program with exit code 1; a file that cannot be read the same,
// with "reading: KALDORNS.DAT" and "Unable to read".
EmpireState ReadEmpireState(io::FileIo& io, console::Console& out, const IoErrorReport& report,
                            const std::string& path = kEmpireStateFileName);
// The same, reporting through the game files' report.
EmpireState ReadEmpireState(gamedb::GameFiles& files, console::Console& out, io::FileIo& io,
                            const std::string& path = kEmpireStateFileName);

// The two numbers of the file's text (the same reading as above).
EmpireState ParseEmpireState(std::string_view text);

// The installer's writing, in its steps: Create makes the file anew and
// empty (so a stopped installation leaves an empty file, as before), each
// WriteLine adds one number, Close replaces the file atomically with the
// lines written. Create and Close return kOk or the failing step's
// result; the caller reports with the context "creating: KALDORNS.DAT".
class EmpireStateWriter {
 public:
  explicit EmpireStateWriter(io::FileIo& io, std::string path = kEmpireStateFileName)
      : io_(io), path_(std::move(path)) {}

  io::Result Create();
  void WriteLine(std::int32_t number);
  io::Result Close();

 private:
  io::FileIo& io_;
  std::string path_;
  std::string text_;
};

// The file's text for two numbers.
std::string EmpireStateText(std::int32_t homeSector, std::int32_t empireCorpNumber);

// Deletes the file; a missing file or a failure is passed over.
void DeleteEmpireState(io::FileIo& io, const std::string& path = kEmpireStateFileName);

}  // namespace empire
