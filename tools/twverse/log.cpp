// twverse log: the run log KALDORNS.LOG of a working directory, night by
// night, in UTF-8.
//
// Every run of a batch program appends three header lines to the log (a
// separator line, the game day's date " - " the clock's time, a separator
// line) and ends with a separator line of its own; the runs of one game day
// (the turn reset and the daily engine, say) make one night. Lines before
// the first header (a log cut short at its head) make a night of their own.
// The log is CP437 and may hold the programs' colour sequences (ANSIInLog):
// on a colour terminal their colours are kept, otherwise they are removed.
// After years the log is the largest file a sysop has: it is read in two
// passes (find the nights, then show the ones asked for), holding one line
// at a time, never the whole file.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "console/screen.h"
#include "console/text.h"
#include "frame/command_line.h"
#include "io/file_io.h"
#include "tools/twverse/twverse.h"

namespace twverse {

namespace {

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsage = console::kExitUsage;

// A night as the first pass finds it: where its first line starts, the
// date of its runs and how many there are. The lines stay in the file: a log
// grows by a night's lines every night, so only the nights shown are read a
// second time, line by line.
struct Night {
  std::uint64_t start = 0;  // offset of its first line
  std::string date;         // "04/15/89", or "" before the first header
  int runs = 0;
};

// The lines of a file one at a time from an offset, through a buffer of
// fixed size. A line ends at CR, LF or CR LF (a CR LF split between two
// reads is one line end); a last line without its end is a line too.
class LineReader {
 public:
  LineReader(io::FileIo& io, io::FileHandle handle) : io_(io), handle_(handle) {}
  io::Result Start(std::uint64_t offset) {
    at_ = offset;
    used_ = size_ = 0;
    end_ = false;
    return io_.Seek(handle_, offset);
  }
  // The next line and where it starts; false at the end of the file (or on
  // a failed read, left in rc).
  bool Next(std::string& line, std::uint64_t& start) {
    line.clear();
    start = at_;
    bool any = false;
    for (;;) {
      if (used_ == size_ && !Fill()) return any;
      any = true;
      // The line's bytes in this buffer, taken at once.
      const char* from = buffer_ + used_;
      const char* cr = static_cast<const char*>(std::memchr(from, '\r', size_ - used_));
      const char* stop = cr ? cr : buffer_ + size_;
      if (const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(stop - from)))
        stop = static_cast<const char*>(lf);
      const std::size_t end = static_cast<std::size_t>(stop - buffer_);
      line.append(buffer_ + used_, end - used_);
      at_ += end - used_;
      used_ = end;
      if (used_ == size_) continue;
      const char c = buffer_[used_++];
      ++at_;
      if (c == '\r' && (used_ < size_ || Fill()) && buffer_[used_] == '\n') ++used_, ++at_;
      return true;
    }
  }
  io::Result rc = io::Result::kOk;

 private:
  bool Fill() {
    if (end_) return false;
    std::size_t got = 0;
    rc = io_.Read(handle_, buffer_, sizeof buffer_, got);
    if (io::Failed(rc)) got = 0;
    if (got < sizeof buffer_) end_ = true;
    used_ = 0;
    size_ = got;
    return got > 0;
  }
  io::FileIo& io_;
  io::FileHandle handle_;
  char buffer_[1 << 16];
  std::size_t used_ = 0, size_ = 0;
  std::uint64_t at_ = 0;
  bool end_ = false;
};

bool IsDateLine(const std::string& plain) {
  // "MM/DD/YY - HH:MM:SS AM"
  if (plain.size() != 22 || plain.compare(8, 3, " - ") != 0) return false;
  for (std::size_t k : {0u, 1u, 3u, 4u, 6u, 7u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (plain[k] < '0' || plain[k] > '9') return false;
  return plain[2] == '/' && plain[5] == '/' && plain[13] == ':' && plain[16] == ':' &&
         (plain.compare(19, 3, " AM") == 0 || plain.compare(19, 3, " PM") == 0);
}

// The nights of the log, from one pass over its lines with three of them in
// view (a run header is three lines).
std::vector<Night> FindNights(LineReader& reader) {
  const std::string separator = console::SeparatorLine();
  // Taking the escapes out only takes bytes away: a line shorter than the
  // separator, or with fewer '=', is none, and is not stripped to learn it
  // (most are not).
  const auto separatorEquals = std::count(separator.begin(), separator.end(), '=');
  std::vector<Night> nights;
  struct Seen {
    std::string line;
    std::uint64_t start = 0;
    std::optional<std::string> plain;
    const std::string& Plain() {
      if (!plain) plain = console::StripAnsi(line);
      return *plain;
    }
  };
  const auto isSeparator = [&](Seen& seen) {
    return seen.line.size() >= separator.size() &&
           std::count(seen.line.begin(), seen.line.end(), '=') >= separatorEquals && seen.Plain() == separator;
  };
  std::deque<Seen> window;
  std::string line, spare;  // the lines' buffers, passed round
  std::uint64_t start = 0;
  bool more = true;
  while (more || !window.empty()) {
    while (more && window.size() < 3) {
      more = reader.Next(line, start);
      if (more) {
        window.push_back({std::move(line), start, std::nullopt});
        line = std::move(spare);
      }
    }
    if (window.empty()) break;
    const bool header = window.size() == 3 && isSeparator(window[0]) && IsDateLine(window[1].Plain()) &&
                        isSeparator(window[2]);
    if (header) {
      const std::string date = window[1].Plain().substr(0, 8);
      if (nights.empty() || nights.back().date != date) nights.push_back({window[0].start, date, 0});
      ++nights.back().runs;
    } else if (nights.empty()) {
      nights.push_back({window[0].start, "", 0});
    }
    spare = std::move(window.front().line);
    window.pop_front();
  }
  return nights;
}

// A log line in UTF-8: its colour sequences (ESC "[" digits and ";" "m")
// kept (colour) or removed. Every other byte shows as its glyph: an escape
// of any other kind, a bell or a line end from an older log (a player's
// name) reaches the terminal as a character, never as a control.
std::string ShowLine(const std::string& line, bool colour) {
  std::string out;
  bool coloured = false;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';')) ++end;
      if (end < line.size() && line[end] == 'm') {
        if (colour) {
          out.append(line, i, end - i + 1);
          coloured = true;
        }
        i = end + 1;
        continue;
      }
    }
    out += console::Cp437GlyphUtf8(static_cast<std::uint8_t>(line[i]));
    ++i;
  }
  if (coloured) out += "\x1b[0m";
  return out;
}

bool ParseCount(const std::string& value, int& n) {
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  return !value.empty() && ec == std::errc() && end == value.data() + value.size() && n >= 1;
}

}  // namespace

int ShowLog(const std::vector<std::string>& args, Environment& env) {
  static constexpr frame::Option kOptions[] = {
      {"dir", 0, "DIR"}, {"last", 0, "N"}, {"night", 0, "N"}, {"colour", 0, "WHEN"}, {"color", 0, "WHEN"},
  };
  frame::ParsedLine line =
      frame::ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), kOptions, false);
  const auto usage = [&](const std::string& message) {
    env.err << frame::UsageErrorLine("twverse", message) << "\n";
    return kUsage;
  };
  if (!line.error.empty()) return usage(line.error);
  frame::IgnoreOperandsFrom(line, 0);  // log takes options only
  for (const std::string& what : line.ignored) env.err << frame::IgnoredLine("twverse", what) << "\n";
  std::string dir = line.Value("dir").value_or(".");
  if (dir.empty()) return usage(frame::NeedsValue("dir", "DIR"));
  int last = 0, night = 0;
  if (auto v = line.Value("last"); v && !ParseCount(*v, last))
    return usage(frame::WantsWholeNumber("last", 1, std::nullopt, *v));
  if (auto v = line.Value("night"); v && !ParseCount(*v, night))
    return usage(frame::WantsWholeNumber("night", 1, std::nullopt, *v));
  if (last && night) return usage("--last and --night do not go together");
  bool colour = env.colourTerminal;
  for (const auto& [name, value] : line.options) {
    if (name != "colour" && name != "color") continue;
    if (value != "auto" && value != "always" && value != "never")
      return usage(frame::WantsOneOf(name, "auto, always or never", value));
    colour = value == "always" || (value == "auto" && env.colourTerminal);
  }

  const std::string found = io::FindNameAnyCase(env.io, dir, "KALDORNS.LOG");
  std::string path = found.empty() ? "KALDORNS.LOG" : found;
  if (dir != ".") path = dir + (dir.back() == '/' ? "" : "/") + path;
  io::FileHandle handle = io::kNoFile;
  const auto cannotRead = [&](io::Result rc) {
    env.err << "twverse: cannot read " << console::ShownPath(path) << " (code " << rc
            << "); the log is written where the programs run while EnableLogging is on\n";
    if (handle != io::kNoFile) io::Ignore(env.io.Close(handle));
    return kFailure;
  };
  if (const io::Result rc = env.io.Open(path, io::OpenMode::kReadOnly, handle); io::Failed(rc)) return cannotRead(rc);
  LineReader reader(env.io, handle);
  if (const io::Result rc = reader.Start(0); io::Failed(rc)) return cannotRead(rc);
  const std::vector<Night> nights = FindNights(reader);
  if (io::Failed(reader.rc)) return cannotRead(reader.rc);
  const int count = static_cast<int>(nights.size());
  int from = 0, to = count;
  if (night) {
    if (night > count) {
      io::Ignore(env.io.Close(handle));
      return usage("there is no night " + std::to_string(night) + "; " + path + " holds " + std::to_string(count));
    }
    from = night - 1;
    to = night;
  } else if (last) {
    from = std::max(0, count - last);
  }
  if (from < to) {
    if (const io::Result rc = reader.Start(nights[static_cast<std::size_t>(from)].start); io::Failed(rc))
      return cannotRead(rc);
    std::string text;
    std::uint64_t start = 0;
    int k = from;
    while (reader.Next(text, start)) {
      if (k < count && start == nights[static_cast<std::size_t>(k)].start) {
        if (k == to) break;
        const Night& n = nights[static_cast<std::size_t>(k)];
        env.out << "== night " << k + 1 << " of " << count << ": "
                << (n.date.empty() ? "before the first run header"
                                   : n.date + ", " + std::to_string(n.runs) + (n.runs == 1 ? " run" : " runs"))
                << "\n";
        ++k;
      }
      env.out << ShowLine(text, colour) << "\n";
    }
    if (io::Failed(reader.rc)) return cannotRead(reader.rc);
  }
  io::Ignore(env.io.Close(handle));
  return kDone;
}

}  // namespace twverse
