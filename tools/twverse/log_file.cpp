// The run log read in blocks (see log_file.h).
#include "tools/twverse/log_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/text.h"

namespace twverse::logfile {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF in [from, to), or to: looked for with memchr over a
// stretch that doubles, so that a log whose lines end in LF alone (or CR
// alone) costs no more than one whose lines end in CR LF.
std::size_t LineEnd(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t stretch = 128; from < to; stretch *= 2) {
    const std::size_t stop = std::min(to, from + stretch);
    const auto* cr = static_cast<const char*>(std::memchr(data + from, '\r', stop - from));
    const std::size_t before = cr ? static_cast<std::size_t>(cr - data) : stop;
    if (const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', before - from)))
      return static_cast<std::size_t>(lf - data);
    if (cr) return before;
    from = stop;
  }
  return to;
}

// A stretch of a file read forward a block at a time into one buffer. The
// caller says which bytes it still needs (from a line's start on): they are
// moved to the front and the next block read after them, so a line that
// crosses a block's end is whole in the buffer the next time.
class Blocks {
 public:
  Blocks(io::FileIo& io, io::FileHandle handle, std::size_t block)
      : io_(io), handle_(handle), block_(std::max<std::size_t>(block, 1)) {}

  io::Result Start(std::uint64_t from, std::uint64_t to) {
    base_ = next_ = from;
    to_ = to;
    size_ = whole_ = 0;
    end_ = from >= to;
    started_ = false;
    return io_.Seek(handle_, from);
  }

  // Keeps the buffer's bytes from keep on and reads the next block after
  // them. False once the stretch's end has been seen (or on a failed read,
  // left in rc); the call that reaches the end is true, so that what is left
  // is seen whole.
  bool More(std::size_t keep) {
    if (end_ && started_) return false;
    started_ = true;
    keep = std::min(keep, size_);
    const std::size_t kept = size_ - keep;
    if (keep > 0 && kept > 0) std::memmove(buffer_.data(), buffer_.data() + keep, kept);
    base_ += keep;
    whole_ = whole_ > keep ? whole_ - keep : 0;
    size_ = kept;
    std::size_t got = 0;
    if (!end_) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block_, to_ - next_));
      if (buffer_.size() < kept + want) buffer_.resize(kept + want);  // its capacity grows by doubling
      rc = io_.Read(handle_, buffer_.data() + kept, want, got);
      if (io::Failed(rc)) {
        end_ = true;
        return false;
      }
      next_ += got;
      size_ += got;
      end_ = got < want || next_ >= to_;
    }
    if (end_) {
      whole_ = size_;
    } else {
      // The last line end among the new bytes; a CR at the very end waits for
      // the next block to show whether an LF follows it.
      const std::size_t from = kept > 0 ? kept - 1 : 0;
      const char* data = buffer_.data();
      const void* lf = memrchr(data + from, '\n', size_ - from);
      const void* cr = size_ - 1 > from ? memrchr(data + from, '\r', size_ - 1 - from) : nullptr;
      const char* last = std::max(static_cast<const char*>(lf), static_cast<const char*>(cr));
      if (last) whole_ = static_cast<std::size_t>(last - data) + 1;
    }
    return true;
  }

  const char* data() const { return buffer_.data(); }
  std::size_t size() const { return size_; }
  // The bytes up to the end of the buffer's last whole line; at the
  // stretch's end, every byte.
  std::size_t whole() const { return whole_; }
  bool atEnd() const { return end_; }
  std::uint64_t base() const { return base_; }  // where data()[0] is in the file
  // The start of the line after the one ending at e (a CR LF is one end).
  std::size_t After(std::size_t e) const {
    if (e >= size_) return size_;
    return buffer_[e] == '\r' && e + 1 < size_ && buffer_[e + 1] == '\n' ? e + 2 : e + 1;
  }

  io::Result rc = io::Result::kOk;

 private:
  io::FileIo& io_;
  io::FileHandle handle_;
  std::size_t block_;
  std::vector<char> buffer_;
  std::size_t size_ = 0, whole_ = 0;
  std::uint64_t base_ = 0, next_ = 0, to_ = 0;
  bool end_ = false, started_ = false;
};

// A line as it reads with its escapes taken out: the line itself when it
// holds no ESC (most), else stripped into scratch.
std::string_view Plain(const char* line, std::size_t n, std::string& scratch) {
  if (!std::memchr(line, '\x1b', n)) return {line, n};
  scratch = console::StripAnsi(std::string_view(line, n));
  return scratch;
}

bool IsDateLine(std::string_view plain) {
  // "MM/DD/YY - HH:MM:SS AM"
  if (plain.size() != 22 || plain.compare(8, 3, " - ") != 0) return false;
  for (std::size_t k : {0u, 1u, 3u, 4u, 6u, 7u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (plain[k] < '0' || plain[k] > '9') return false;
  return plain[2] == '/' && plain[5] == '/' && plain[13] == ':' && plain[16] == ':' &&
         (plain.compare(19, 3, " AM") == 0 || plain.compare(19, 3, " PM") == 0);
}

// Whether a run header starts with the line [s, e) of the buffer: a header
// found (its date in date), none, or more of the file needed to tell.
enum class Header { kNo, kYes, kMore };

class HeaderTest {
 public:
  HeaderTest() : separator_(console::SeparatorLine()) {
    equals_ = std::count(separator_.begin(), separator_.end(), '=');
  }

  Header At(const Blocks& b, std::size_t s, std::size_t e, std::string& date) {
    const char* d = b.data();
    const std::uint64_t where = b.base() + s;
    if (where != waiting_ && !IsSeparator(d + s, e - s)) return Header::kNo;
    const std::size_t second = b.After(e);
    if (second >= b.whole()) return Wait(b, where);
    const std::size_t secondEnd = LineEnd(d, second, b.whole());
    const std::string_view plain = Plain(d + second, secondEnd - second, scratch_);
    if (!IsDateLine(plain)) return Header::kNo;
    const std::size_t third = b.After(secondEnd);
    if (third >= b.whole()) return Wait(b, where);
    if (!IsSeparator(d + third, LineEnd(d, third, b.whole()) - third)) return Header::kNo;
    date = Plain(d + second, secondEnd - second, scratch_).substr(0, 8);
    return Header::kYes;
  }

 private:
  // Taking the escapes out only takes bytes away: a line shorter than the
  // separator, or with fewer '=', is none, and is not stripped to learn it.
  bool IsSeparator(const char* line, std::size_t n) {
    return n >= separator_.size() && std::count(line, line + n, '=') >= equals_ &&
           Plain(line, n, scratch_) == separator_;
  }
  // The separator at where is known; the lines after it are not in yet.
  Header Wait(const Blocks& b, std::uint64_t where) {
    if (b.atEnd()) return Header::kNo;
    waiting_ = where;
    return Header::kMore;
  }

  std::string separator_, scratch_;
  std::ptrdiff_t equals_ = 0;
  std::uint64_t waiting_ = std::numeric_limits<std::uint64_t>::max();
};

// Each byte's UTF-8 glyph, and whether it shows as itself.
struct Glyphs {
  Glyphs() {
    for (int c = 0; c < 256; ++c) {
      utf8[static_cast<std::size_t>(c)] = console::Cp437GlyphUtf8(static_cast<std::uint8_t>(c));
      itself[static_cast<std::size_t>(c)] =
          utf8[static_cast<std::size_t>(c)] == std::string(1, static_cast<char>(c)) && !IsLineEnd(static_cast<char>(c)) &&
          c != 0x1b;
    }
  }
  std::array<std::string, 256> utf8;
  std::array<bool, 256> itself{};
};

const Glyphs& TheGlyphs() {
  static const Glyphs glyphs;
  return glyphs;
}

// The text for the terminal, written out a piece at a time (a line as long
// as the log is held once, in the block, not a second time here).
class Shown {
 public:
  explicit Shown(std::ostream& out) : out_(out) { text.reserve(2 * kPiece); }
  ~Shown() { Flush(); }
  void Flush() {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
  void Flushed() {
    if (text.size() >= kPiece) Flush();
  }
  std::string text;

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::ostream& out_;
};

// The line starting at from (ending at the first CR or LF before to, or at
// to) added to shown in UTF-8; returns where it ended.
std::size_t ShowLine(const char* d, std::size_t from, std::size_t to, bool colour, Shown& shown) {
  std::string& out = shown.text;
  const Glyphs& g = TheGlyphs();
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i]); };
  bool coloured = false;
  std::size_t i = from;
  while (i < to) {
    if (g.itself[byte(i)]) {
      std::size_t run = i + 1;
      while (run < to && g.itself[byte(run)]) ++run;
      out.append(d + i, run - i);
      shown.Flushed();
      i = run;
      continue;
    }
    if (IsLineEnd(d[i])) break;
    if (d[i] == '\x1b' && i + 1 < to && d[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < to && ((d[end] >= '0' && d[end] <= '9') || d[end] == ';')) ++end;
      if (end < to && d[end] == 'm') {
        if (colour) {
          out.append(d + i, end - i + 1);
          coloured = true;
        }
        i = end + 1;
        continue;
      }
    }
    out += g.utf8[byte(i)];
    ++i;
  }
  if (coloured) out += "\x1b[0m";
  out += '\n';
  return i;
}

}  // namespace

io::Result FindNights(io::FileIo& io, io::FileHandle handle, std::size_t block,
                      const std::function<void(const Night&)>& take) {
  Blocks b(io, handle, block);
  if (const io::Result rc = b.Start(0, std::numeric_limits<std::uint64_t>::max()); io::Failed(rc)) return rc;
  HeaderTest test;
  Night night;
  bool any = false;  // a header seen
  std::string date;
  std::size_t keep = 0;
  while (b.More(keep)) {
    const char* d = b.data();
    const std::size_t whole = b.whole();
    keep = whole;
    for (std::size_t pos = 0; pos < whole;) {
      const void* eq = std::memchr(d + pos, '=', whole - pos);
      if (!eq) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(eq) - d);
      std::size_t s = at;
      while (s > pos && !IsLineEnd(d[s - 1])) --s;
      const std::size_t e = LineEnd(d, at, whole);
      const Header h = test.At(b, s, e, date);
      if (h == Header::kMore) {
        keep = s;
        break;
      }
      if (h == Header::kYes) {
        const std::uint64_t start = b.base() + s;
        if (!any) {
          if (start > 0) take({0, start, "", 0});
          night = {start, 0, date, 0};
          any = true;
        } else if (night.date != date) {
          night.end = start;
          take(night);
          night = {start, 0, date, 0};
        }
        ++night.runs;
      }
      pos = b.After(e);
    }
  }
  if (io::Failed(b.rc)) return b.rc;
  const std::uint64_t size = b.base() + b.size();
  if (any) {
    night.end = size;
    take(night);
  } else if (size > 0) {
    take({0, size, "", 0});
  }
  return io::Result::kOk;
}

io::Result WriteLines(io::FileIo& io, io::FileHandle handle, std::size_t block, std::uint64_t start,
                      std::uint64_t end, bool colour, std::ostream& out) {
  Blocks b(io, handle, block);
  if (const io::Result rc = b.Start(start, end); io::Failed(rc)) return rc;
  Shown shown(out);
  std::size_t keep = 0;
  while (b.More(keep)) {
    const std::size_t whole = b.whole();
    std::size_t pos = 0;
    while (pos < whole) pos = b.After(ShowLine(b.data(), pos, whole, colour, shown));
    keep = pos;
  }
  shown.Flush();
  return b.rc;
}

}  // namespace twverse::logfile
