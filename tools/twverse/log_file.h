// The run log KALDORNS.LOG read in large blocks, for twverse log: the nights
// found in one pass that looks only at the lines holding a '=' (a run
// header's separators; a night's other lines seldom have one), and the lines
// of a stretch turned to UTF-8 for the terminal.
//
// A line ends at CR, LF or CR LF; a last line without its end is a line too.
// A run header is three lines: a separator line, the game day's date " - "
// the clock's time, a separator line, each as it reads with its escapes
// taken out. The runs of one game day make one night; the lines before the
// first header (a log cut short at its head) make a night of their own.
//
// Memory: one block, and the lines that cross its end (a header's three at
// most), whatever the log's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "io/file_io.h"

namespace twverse::logfile {

// The bytes read at a time.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 17;

struct Night {
  std::uint64_t start = 0, end = 0;  // its lines: [start, end) of the file
  std::string date;                  // "04/15/89", or "" before the first header
  int runs = 0;
  bool operator==(const Night&) const = default;
};

// The nights of the file from its start, each handed to take as soon as its
// end is known, in order; the file is read once, block bytes at a time.
io::Result FindNights(io::FileIo& io, io::FileHandle handle, std::size_t block,
                      const std::function<void(const Night&)>& take);

// The lines of [start, end) (start at a line's start, end at one or at the
// file's end) written to out in UTF-8, each followed by "\n": the log's
// colour sequences (ESC "[" digits and ";" "m") kept when colour is on and
// removed otherwise, every other byte as its CP437 glyph, so that an escape
// of any other kind, a bell or a stray control reaches the terminal as a
// character. A line that kept a colour ends with a reset.
io::Result WriteLines(io::FileIo& io, io::FileHandle handle, std::size_t block, std::uint64_t start,
                      std::uint64_t end, bool colour, std::ostream& out);

}  // namespace twverse::logfile
