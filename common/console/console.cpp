#include "console/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console/glyphs.h"
#include "console/output.h"
#include "console/signals.h"
#include "console/text.h"

namespace console {

namespace {

// PC colour of the ANSI colour digits 0-7.
constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Returns a view into the caller's text, not a copy, so that text must outlive it.
std::string_view Cut(std::string_view text) { return text.substr(0, std::min(text.size(), kMaxText)); }

}  // namespace

// --- the screen writer ------------------------------------------------------

namespace {

bool IsParameterChar(char c) { return (c >= '0' && c <= '9') || c == ';'; }

}  // namespace

void AnsiWriter::Write(std::string_view text) {
  while (!text.empty()) {
    // Text between sequences goes to the screen as one stretch, and a
    // sequence's parameters are taken as one; the rest byte by byte.
    std::size_t n = 0;
    if (state_ == State::kNormal) {
      while (n < text.size() && text[n] != 27 && text[n] != 9 && text[n] != 12) ++n;
      if (n > 0) screen_.PutText(text.substr(0, n));
    } else if (state_ == State::kParameters) {
      while (n < text.size() && IsParameterChar(text[n])) ++n;
      if (n > 0 && parameters_.size() < kMaxText)
        parameters_.append(text.substr(0, std::min(n, kMaxText - parameters_.size())));
    }
    if (n == 0) {
      Write(static_cast<std::uint8_t>(text.front()));
      n = 1;
    }
    text.remove_prefix(n);
  }
}

void AnsiWriter::Write(std::uint8_t ch) {
  switch (state_) {
    case State::kNormal:
      if (ch == 27) {
        state_ = State::kEscape;
      } else if (ch == 9) {
        const int column = (screen_.Column() / 8 + 1) * 8;
        if (column <= Screen::kColumns) screen_.MoveTo(column, screen_.Row());
      } else if (ch == 12) {
        screen_.Clear();
      } else {
        screen_.Put(ch);
      }
      return;
    case State::kEscape:
      if (ch == '[') {
        parameters_.clear();
        nextParameter_ = 0;
        state_ = State::kParameters;
      } else {
        state_ = State::kNormal;
      }
      return;
    case State::kParameters:
      if (IsParameterChar(static_cast<char>(ch))) {
        if (parameters_.size() < kMaxText) parameters_ += static_cast<char>(ch);
        return;
      }
      if (std::string_view("ABCDHfJKmsu").find(static_cast<char>(ch)) != std::string_view::npos)
        Run(static_cast<char>(ch));
      parameters_.clear();
      nextParameter_ = 0;
      state_ = State::kNormal;
      return;
  }
}

// The parameter up to the next ";" (0 when empty or when none is left);
// the reading goes on after the ";".
int AnsiWriter::NextParameter() {
  int value = 0;
  while (nextParameter_ < parameters_.size()) {
    const char c = parameters_[nextParameter_++];
    if (c == ';') break;
    value = std::min(value * 10 + (c - '0'), 100000);
  }
  return value;
}

void AnsiWriter::Run(char final) {
  const int column = screen_.Column(), row = screen_.Row();
  // A missing or zero parameter counts as 1, which also keeps the positions of 'H' at 1 or more.
  auto count = [this] {
    const int n = NextParameter();
    return n == 0 ? 1 : n;
  };
  switch (final) {
    case 'A': screen_.MoveTo(column, std::max(1, row - count())); break;
    case 'B': screen_.MoveTo(column, std::min(Screen::kRows, row + count())); break;
    case 'C': screen_.MoveTo(std::min(Screen::kColumns, column + count()), row); break;
    case 'D': screen_.MoveTo(std::max(1, column - count()), row); break;
    case 'H':
    case 'f': {
      // The row comes first in the sequence, so the two calls must stay in this order: "10;20" is
      // row 10, column 20.
      const int r = count();
      const int c = count();
      screen_.MoveTo(std::min(c, Screen::kColumns), std::min(r, Screen::kRows));
      break;
    }
    // The parameter is not looked at, so every form of 'J' clears the whole screen.
    case 'J': screen_.Clear(); break;
    case 'K': screen_.ClearToEndOfLine(); break;
    case 'm': Rendition(); break;
    case 's':
      savedColumn_ = column;
      savedRow_ = row;
      break;
    case 'u': screen_.MoveTo(savedColumn_, savedRow_); break;
    default: break;
  }
}

void AnsiWriter::Rendition() {
  std::uint8_t a = screen_.Attribute();
  do {
    const int p = NextParameter();
    if (p == 0) {
      a = 7;
    } else if (p == 1) {
      a |= 0x08;
    } else if (p == 5) {
      a |= 0x80;
    } else if (p == 7) {
      a &= static_cast<std::uint8_t>(~0x08);
      const std::uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
      a = static_cast<std::uint8_t>((a & 0x88) | (fg << 4) | bg);
    } else if (p >= 30 && p <= 37) {
      a = static_cast<std::uint8_t>((a & ~0x07) | kPcColour[p - 30]);
    } else if (p >= 40 && p <= 47) {
      a = static_cast<std::uint8_t>((a & ~0x70) | (kPcColour[p - 40] << 4));
    }
  } while (nextParameter_ < parameters_.size());
  screen_.SetAttribute(a);
}

// --- the run log --------------------------------------------------------------

Log::~Log() { Close(); }

void Log::Warn(const std::string& what, io::Result rc) {
  const char* reason = "error";
  switch (rc) {
    case io::Result::kFileNotFound: reason = "not found"; break;
    case io::Result::kPathNotFound: reason = "path not found"; break;
    case io::Result::kTooManyOpenFiles: reason = "too many open files"; break;
    case io::Result::kAccessDenied: reason = "access denied, a link or not a file"; break;
    case io::Result::kWriteError: reason = "disk write error or disk full"; break;
    case io::Result::kWriteProtected: reason = "write-protected"; break;
    case io::Result::kDriveNotReady: reason = "drive not ready"; break;
    default: break;
  }
  const std::string line =
      "warning: the run log " + ShownPath(path_) + " " + what + " ([" + std::to_string(io::Code(rc)) + "] " + reason + ")\n";
  if (warn_) {
    warn_(line);
  } else {
    WriteStandardError(line);
  }
}

void Log::Open(const std::string& path, bool truncate, const std::string& dateText, const std::string& timeText) {
  if (IsOpen()) {
    io::Ignore(Flush());
    io::Ignore(io_.Close(handle_));
    handle_ = io::kNoFile;
  }
  block_.clear();
  path_ = path;
  dateText_ = dateText;
  timeText_ = timeText;
  writeFailed_ = false;
  pending_.clear();
  io::FileHandle h = io::kNoFile;
  // Only a missing log is created: a log that exists but cannot be opened
  // now is skipped, never replaced, so its history survives the failure.
  io::Result rc = io::Result::kFileNotFound;
  if (!truncate) rc = io_.Open(path, io::OpenMode::kAppend, h);
  if (rc == io::Result::kFileNotFound) rc = io_.Open(path, io::OpenMode::kCreate, h);
  if (!io::Failed(rc)) rc = io_.Size(h, size_);
  if (io::Failed(rc)) {
    if (h != io::kNoFile) io::Ignore(io_.Close(h));
    Warn("cannot be opened; this run is not logged", rc);
    return;
  }
  handle_ = h;
  block_.reserve(kBlock + kMaxText + 2);
  io::Ignore(Write(LightBlue() + SeparatorLine(), true));
  io::Ignore(Write(Yellow() + dateText + Green() + " - " + Yellow() + timeText, true));
  io::Ignore(Write(LightBlue() + SeparatorLine(), true));
  // The header goes out at once: whoever watches the log sees the run begin.
  io::Ignore(Flush());
}

void Log::Close() {
  if (!IsOpen()) return;
  io::Ignore(Write(LightBlue() + SeparatorLine() + LightGray(), true));
  io::Ignore(Flush());
  const io::Result rc = io_.Close(handle_);
  handle_ = io::kNoFile;
  if (io::Failed(rc)) Warn("could not be closed; its last lines may be missing", rc);
}

bool Log::Reopen() {
  if (IsOpen()) return true;
  if (path_.empty()) return false;
  // Copies: Open sets them anew.
  const std::string path = path_, date = dateText_, time = timeText_;
  // Appends even if the first Open truncated, so the part already written is kept.
  Open(path, false, date, time);
  return IsOpen();
}

io::Result Log::Write(std::string_view text, bool newline) {
  if (!IsOpen()) return io::Result::kFileNotOpen;
  // The pieces of a line wait for its end; whole lines wait for a block.
  // A whole line (the usual case) goes straight to the block.
  std::string& to = newline && pending_.empty() ? block_ : pending_;
  text = Cut(text);
  if (ansiInLog_)
    to += text;
  else
    to += StripAnsi(text);
  if (!newline) return io::Result::kOk;
  if (&to != &block_) {
    block_ += pending_;
    pending_.clear();
  }
  block_ += "\r\n";
  return block_.size() >= kBlock ? Flush() : io::Result::kOk;
}

io::Result Log::Flush() {
  if (!IsOpen() || block_.empty()) return io::Result::kOk;
  const io::Result rc = io_.Write(handle_, block_.data(), block_.size());
  if (!io::Failed(rc)) {
    size_ += block_.size();
    block_.clear();
    return rc;
  }
  block_.clear();
  // No piece of a line stays behind; the next lines start where these
  // would have.
  if (!io::Failed(io_.Truncate(handle_, size_))) io::Ignore(io_.Seek(handle_, size_));
  if (!writeFailed_) Warn("cannot be written; lines of this run are missing from it", rc);
  writeFailed_ = true;
  return rc;
}

// --- the console ----------------------------------------------------------------

Console::Console(Screen& screen, io::FileIo& io) : screen_(screen), writer_(screen), log_(io) {}

void Console::Line(std::string_view text, bool newline, bool log) {
  text = Cut(text);
  // A night's thousands of lines are not drawn where no one sees them.
  if (!screen_.Discards()) {
    if (newline)
      AnsiWriteLn(text);
    else
      AnsiWrite(text);
    // On the screen before the log, whose warning (standard error) follows it.
    screen_.TextDone();
  }
  if (logging_ && log) io::Ignore(log_.Write(text, newline));
}

void Console::AnsiWriteLn(std::string_view text) {
  writer_.Write(text);
  writer_.Write(static_cast<std::uint8_t>('\r'));
  writer_.Write(static_cast<std::uint8_t>('\n'));
}

void Console::DirectWrite(std::string_view text, std::uint8_t colour) {
  // As the PC console's text colour: the foreground (16 and up blink), the
  // background kept.
  std::uint8_t a = static_cast<std::uint8_t>((screen_.Attribute() & 0x70) | (colour & 0x0F));
  // Colour 20 on background 0x10 gives 0x94: foreground 4, blink set. An earlier blink is dropped
  // when colour is under 16.
  if (colour & 0x10) a |= 0x80;
  screen_.SetAttribute(a);
  // Bytes go straight to the screen, so an escape character here starts no sequence.
  for (char c : Cut(text)) screen_.Put(static_cast<std::uint8_t>(c));
  screen_.TextDone();
}

void Console::DirectLine() {
  screen_.Put('\r');
  screen_.Put('\n');
  screen_.TextDone();
}

void Console::ReportWrite(std::string_view text, std::uint8_t colour) {
  DirectWrite(text, colour);
  // Collected only for the copy that ReportLine sends to standard error.
  if (!screen_.IsTerminal()) report_ += Cut(text);
}

namespace {

// Standard error in the character set of the locale, as the screen.
const Glyphs& ErrorGlyphs() {
  // Built on first use and then kept, so a later change of locale has no effect here.
  static const Glyphs glyphs = Glyphs::ForLocale();
  return glyphs;
}

// Standard output and standard error open on the same file (2>&1, cron, a
// systemd unit): the screen's copy of a report already reached it.
bool ErrorsShareTheScreen() {
  struct stat out {
  }, err{};
  // When either stream cannot be examined they count as separate: a report may then appear twice,
  // but is not lost.
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
  // Inode numbers are unique only within a device, so both must match.
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace

void Console::ReportLine() {
  DirectLine();
  if (!screen_.IsTerminal() && !ErrorsShareTheScreen()) {
    screen_.Flush();
    WriteStandardError(ErrorGlyphs().Text(ShownText(report_)) + "\n");
  }
  report_.clear();
}

void Console::Fatal(std::string_view text, bool log) {
  Line(text, true, log);
  if (!screen_.IsTerminal() && !ErrorsShareTheScreen()) {
    screen_.Flush();
    WriteStandardError(ErrorGlyphs().Text(ShownText(StripAnsi(Cut(text)))) + "\n");
  }
}

bool Console::ReadLine(std::string& line) {
  line.clear();
  // Shows the prompt before the read blocks.
  screen_.Flush();
  bool ok;
  if (lineSource_) {
    // A line from a set source is taken as it is; line ends are stripped only from standard input.
    ok = lineSource_(line);
  } else {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t n;
    do {
      // At the end of input getline may leave errno alone, and an old EINTR would then repeat the
      // loop forever.
      errno = 0;
      n = ::getline(&buffer, &capacity, stdin);
      if (n < 0 && errno == EINTR) {
        // The interrupted read leaves the stream's error flag set, so it is cleared before the
        // next try.
        std::clearerr(stdin);
        if (InterruptRequested()) {
          // Freed before the call below, which may throw and so skip the free after the loop.
          std::free(buffer);
          ThrowIfInterrupted();
          return false;
        }
      }
    } while (n < 0 && errno == EINTR);
    ok = n >= 0;
    if (ok) line.assign(buffer, static_cast<std::size_t>(n));
    // getline may allocate even when it fails, so the buffer is freed on both outcomes.
    std::free(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  }
  if (!ok) {
    // The end of input answers like ENTER alone: the next line starts below.
    screen_.EchoInput("");
    screen_.Flush();
    return false;
  }
  if (line.size() > kMaxText) line.resize(kMaxText);
  screen_.EchoInput(line);
  screen_.Flush();
  return true;
}

}  // namespace console
