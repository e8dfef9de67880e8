// KALDORNS.UI, the record of an installation: a DOS text file in the
// working directory with one line per converted sector, in the order of
// conversion (home sector, the rest of the nebula ascending, the neutral
// zone as converted; the daily engine appends the sectors it annexes):
//   columns 1-4  the sector number, right-aligned, blank-filled
//   5 to end     the sector's region name before the conversion, as stored
//                (0 to 41 characters, no trimming)
// Lines end in CR LF; no header, no separator, no closing line. A sector
// annexed from the empire's own neutral zone has a second line, holding the
// name the empire gave it; its first line holds its name before the
// installation. The installer writes the file, the daily engine appends to
// it, the uninstaller reads it; all three through this unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "empire/own_files.h"
#include "io/file_io.h"

namespace empire {

inline constexpr std::size_t kUninstallSectorColumns = 4;
inline constexpr std::size_t kUninstallNameLength = 41;  // a region name's

// The part of a region name that a line keeps: a line end in the name would
// start a line of the name's own (a sector and name of its choosing), so the
// name is cut before it. Every other byte is kept as stored.
std::string_view SavedRegionName(std::string_view regionName);
// One line, CR LF included, for a sector and the region name it had.
std::string UninstallLine(std::int32_t sector, std::string_view regionName);
// The status line that tells the sysop a name was cut (the file at path
// keeps what is before its line end); empty when the name is kept whole.
std::string CutNameLine(std::int32_t sector, std::string_view regionName, std::string_view path);

// What one line of the file says. A line shorter than its four sector
// columns is what a cut-off write left: its number is not the sector's
// ("  1" of "  12..."), so it names none (sector 0).
struct UninstallEntry {
  std::int32_t sector = 0;
  std::string_view savedName;  // in the line, cut to the 41 characters of a region name
};
// The entry views line: it is valid while line's text is.
UninstallEntry ParseUninstallLine(std::string_view line);
// The first line of rest, without its line end, into line (a view into
// rest's text), and rest moved past it; false, and nothing changed, when rest
// is empty. CR LF, CR or LF ends a line; a last line without its end counts
// too.
bool NextUninstallLine(std::string_view& rest, std::string_view& line);
// The file's lines, without their line ends: views into text.
std::vector<std::string_view> UninstallLines(std::string_view text);

// Appends one line (UninstallLine) to the file at path; the result (kOk:
// the whole line is in the file and on the disk). The line goes after the
// file's last line, which may have lost its line end (edited by hand): the
// two would run together into one line. A failure takes back what was
// written: half a line would name another sector to the uninstaller. A file
// that is missing (the installation could not make one) is created, so the
// old name of this sector at least is kept.
io::Result AppendUninstallLine(io::FileIo& io, const std::string& path, std::string_view line);

// The file as the installer writes it, line by line as sectors are
// converted.
class UninstallFile {
 public:
  explicit UninstallFile(io::FileIo& io, console::Console& out, std::string path = kUninstallFileName);
  ~UninstallFile();
  UninstallFile(const UninstallFile&) = delete;
  UninstallFile& operator=(const UninstallFile&) = delete;

  // Creates the file, which must not exist yet: kOk, or kFileExists when a
  // file of that name is there and was left alone, or the failure.
  io::Result Create();
  bool IsOpen() const { return handle_ != io::kNoFile; }
  // Writes the sector's line before its record is changed. Without a file
  // nothing is written; a failed write is reported once, takes back what it
  // wrote of its line and ends the writing (the installation goes on, as
  // without a file).
  void RecordConvertedSector(std::int32_t sector, std::string_view regionName);
  void Close();

 private:
  io::FileIo& io_;
  console::Console& out_;
  std::string path_;
  io::FileHandle handle_ = io::kNoFile;
  std::uint64_t written_ = 0;  // bytes of the whole lines written so far
};

}  // namespace empire
