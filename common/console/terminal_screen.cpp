// The two screens for standard output. Both keep a VirtualScreen as their
// model of the cells and the cursor, so wrapping, scrolling and clamping
// behave exactly as in the tests; they differ only in what they print.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "console/glyphs.h"
#include "console/output.h"
#include "console/screen.h"

namespace console {

namespace {

// Where a screen's bytes go: a stdio stream, or the buffer of standard
// output.
class Sink {
 public:
  explicit Sink(std::FILE* file) : file_(file) {}
  explicit Sink(OutputBuffer& buffer) : buffer_(&buffer) {}
  void Write(std::string_view bytes) {
    if (buffer_)
      buffer_->Write(bytes);
    else
      std::fwrite(bytes.data(), 1, bytes.size(), file_);
  }
  void Flush() {
    if (buffer_)
      buffer_->Flush();
    else
      std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
  OutputBuffer* buffer_ = nullptr;
};

constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// ANSI/VT100, the glyphs in the terminal's character set. The window is the terminal's scroll region when it
// spans the full width (then a line feed at its bottom scrolls the terminal
// itself); a narrower window is scrolled by redrawing its rows. The bytes go
// out at each line's end, at Flush, and when the screen is restored.
class TerminalScreen : public Screen {
 public:
  TerminalScreen(Sink out, bool colour, Glyphs glyphs) : out_(out), colour_(colour), glyphs_(std::move(glyphs)) {
    Emit("\x1b[r");
    SyncAttribute();
    Emit("\x1b[2J\x1b[H");
    out_.Flush();
  }

  ~TerminalScreen() override {
    Emit("\x1b[0m\x1b[r");
    MoveCursor(model_.Column(), model_.Row());  // resetting the region homed it
    Emit("\x1b[?25h");
    out_.Flush();
  }

  void Put(std::uint8_t ch) override {
    switch (ch) {
      case '\a': Emit("\a"); return;
      case '\r':
      case '\b':
        model_.Put(ch);
        dirty_ = true;
        return;
      case '\n': LineFeed(); return;
      default: break;
    }
    const int column = model_.Column(), row = model_.Row();
    const bool scrolls =
        row == bottom_ && (column >= right_ || column >= kColumns) && !(column == kColumns && row == kRows);
    SyncCursor();
    SyncAttribute();
    Emit(glyphs_.Of(ch));
    if (scrolls) {
      // The model wraps and scrolls; the terminal must scroll with it.
      model_.Put(ch);
      ScrollTerminal();
    } else {
      model_.Put(ch);
    }
    if (column >= right_ || column >= kColumns) dirty_ = true;
  }

  void SetAttribute(std::uint8_t attribute) override { model_.SetAttribute(attribute); }
  std::uint8_t Attribute() const override { return model_.Attribute(); }
  void MoveTo(int column, int row) override {
    model_.MoveTo(column, row);
    dirty_ = true;
  }
  int Column() const override { return model_.Column(); }
  int Row() const override { return model_.Row(); }

  void Clear() override {
    model_.Clear();
    SyncAttribute();
    if (left_ == 1 && right_ == kColumns && top_ == 1 && bottom_ == kRows) {
      Emit("\x1b[2J");
    } else {
      for (int r = top_; r <= bottom_; ++r) {
        MoveCursor(left_, r);
        if (right_ == kColumns)
          Emit("\x1b[K");
        else
          Emit(std::string(static_cast<std::size_t>(right_ - left_ + 1), ' '));
      }
    }
    dirty_ = true;
  }

  void ClearToEndOfLine() override {
    model_.ClearToEndOfLine();
    SyncCursor();
    SyncAttribute();
    if (right_ == kColumns) {
      Emit("\x1b[K");
    } else if (model_.Column() <= right_) {
      Emit(std::string(static_cast<std::size_t>(right_ - model_.Column() + 1), ' '));
      dirty_ = true;
    }
  }

  void SetWindow(int left, int top, int right, int bottom) override {
    model_.SetWindow(left, top, right, bottom);
    const auto w = model_.window();  // clamped, or unchanged when impossible
    left_ = w.left;
    top_ = w.top;
    right_ = w.right;
    bottom_ = w.bottom;
    if (left_ == 1 && right_ == kColumns)
      Emit("\x1b[" + std::to_string(top_) + ";" + std::to_string(bottom_) + "r");
    else
      Emit("\x1b[r");
    dirty_ = true;
  }

  void Flush() override { out_.Flush(); }
  bool IsTerminal() const override { return true; }

  void EchoInput(std::string_view line) override {
    if (!::isatty(STDIN_FILENO)) {
      Screen::EchoInput(line);
      return;
    }
    // The terminal has shown the line and its Enter already.
    for (char c : line) model_.Put(static_cast<std::uint8_t>(c));
    model_.Put('\r');
    model_.Put('\n');
    dirty_ = true;
  }

 private:
  void Emit(std::string_view s) { out_.Write(s); }

  void MoveCursor(int column, int row) { Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"); }

  void SyncCursor() {
    if (!dirty_) return;
    MoveCursor(model_.Column(), model_.Row());
    dirty_ = false;
  }

  void SyncAttribute() {
    const std::uint8_t a = model_.Attribute();
    if (!colour_ || a == shownAttribute_) return;
    std::string s = "\x1b[0;";
    if (a & 0x08) s += "1;";
    if (a & 0x80) s += "5;";
    s += '3';
    s += kAnsiDigit[a & 7];
    s += ";4";
    s += kAnsiDigit[(a >> 4) & 7];
    s += 'm';
    Emit(s);
    shownAttribute_ = a;
  }

  void LineFeed() {
    const bool scrolls = model_.Row() == bottom_;
    model_.Put('\n');
    if (scrolls) {
      ScrollTerminal();
    } else {
      dirty_ = true;
    }
    out_.Flush();
  }

  // After the model scrolled its window by one row.
  void ScrollTerminal() {
    if (left_ == 1 && right_ == kColumns) {
      // Index at the bottom margin scrolls the region; the new row takes the
      // current background, as the model's does.
      MoveCursor(1, bottom_);
      SyncAttribute();
      Emit(
          "\x1b"
          "D");
    } else {
      RedrawWindow();
    }
    dirty_ = true;
  }

  void RedrawWindow() {
    for (int r = top_; r <= bottom_; ++r) {
      MoveCursor(left_, r);
      for (int c = left_; c <= right_; ++c) {
        const auto& cell = model_.At(c, r);
        const std::uint8_t keep = model_.Attribute();
        model_.SetAttribute(cell.attribute);
        SyncAttribute();
        model_.SetAttribute(keep);
        Emit(glyphs_.Of(cell.ch));
      }
    }
  }

  Sink out_;
  bool colour_;
  Glyphs glyphs_;
  VirtualScreen model_;
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  bool dirty_ = false;
  int shownAttribute_ = -1;
};

// Lines of text in the locale's character set for a pipe or a file: no escape sequences. The cells of
// the line being written are kept until its line feed; cursor moves within
// the line overwrite them, a move to another row or a clear ends the line.
// A line has no right edge: text past column 80 goes on on the same line, so
// captured output holds each status line whole, as the log does. What is
// written goes out at Flush, or at each line's end when someone watches it
// (a terminal too dumb for the terminal screen).
class PlainScreen : public Screen {
 public:
  PlainScreen(Sink out, Glyphs glyphs, bool flushEachLine)
      : out_(out), glyphs_(std::move(glyphs)), flushEachLine_(flushEachLine) {}
  ~PlainScreen() override {
    EndLine(false);
    out_.Flush();
  }

  void Put(std::uint8_t ch) override {
    switch (ch) {
      case '\r': column_ = 1; return;
      case '\n':
        EndLine(true);
        if (row_ < kRows) ++row_;
        return;
      case '\b':
        if (column_ > 1) --column_;
        return;
      case '\a': return;
      default: break;
    }
    const char c = static_cast<char>(ch);
    Place(std::string_view(&c, 1));
  }

  void PutText(std::string_view text) override {
    // Stretches of plain characters are placed at once; the few control
    // characters go through Put.
    while (!text.empty()) {
      std::size_t n = 0;
      while (n < text.size() && !IsMove(text[n])) ++n;
      if (n == 0) {
        Put(static_cast<std::uint8_t>(text.front()));
        text.remove_prefix(1);
        continue;
      }
      Place(text.substr(0, n));
      text.remove_prefix(n);
    }
  }

  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  std::uint8_t Attribute() const override { return attribute_; }
  void MoveTo(int column, int row) override {
    column = std::clamp(column, 1, kColumns);
    row = std::clamp(row, 1, kRows);
    if (row != row_) EndLine(false);
    column_ = column;
    row_ = row;
  }
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void Clear() override {
    EndLine(false);
    column_ = 1;
    row_ = 1;
  }
  void ClearToEndOfLine() override {
    if (line_.size() > static_cast<std::size_t>(column_ - 1)) line_.resize(static_cast<std::size_t>(column_ - 1));
  }
  void SetWindow(int left, int top, int, int) override { MoveTo(left, top); }

  // What the current line holds so far counts as printed: a later
  // overwrite of it goes on a line of its own.
  void TextDone() override {
    const std::size_t end = Written();
    if (end > printed_) {
      Send(printed_, end);
      printed_ = end;
    }
  }

  void Flush() override {
    TextDone();
    out_.Flush();
  }

 private:
  // The line holds the cells written so far: blanks that were written are
  // kept, cells never written before the last one show as blanks.
  std::size_t Written() const { return line_.size(); }

  static bool IsMove(char c) { return c == '\r' || c == '\n' || c == '\b' || c == '\a'; }

  // Characters that Put does not act on, written from the cursor on.
  void Place(std::string_view text) {
    const auto at = static_cast<std::size_t>(column_ - 1);
    if (at < printed_) {
      // Text already sent is being overwritten: put the new state of the
      // line on a line of its own.
      out_.Write("\n");
      printed_ = 0;
    }
    if (line_.size() < at) line_.resize(at, ' ');
    line_.replace(at, std::min(text.size(), line_.size() - at), text);
    column_ += static_cast<int>(text.size());
  }

  void Send(std::size_t from, std::size_t to) {
    // Printable ASCII is its own glyph in every character set.
    sending_.clear();
    for (std::size_t i = from; i < to;) {
      std::size_t end = i;
      while (end < to && line_[end] >= 0x20 && line_[end] < 0x7F) ++end;
      sending_.append(line_, i, end - i);
      if (end < to) sending_ += glyphs_.Of(static_cast<std::uint8_t>(line_[end++]));
      i = end;
    }
    out_.Write(sending_);
  }

  // Ends the current line: always with a line feed, or only when it holds
  // anything (a cursor move or a clear).
  void EndLine(bool always) {
    const std::size_t end = Written();
    if (always || end > 0 || printed_ > 0) {
      if (end > printed_) Send(printed_, end);
      out_.Write("\n");
      if (flushEachLine_) out_.Flush();
    }
    line_.clear();
    printed_ = 0;
  }

  Sink out_;
  Glyphs glyphs_;
  bool flushEachLine_;
  std::string line_;
  std::string sending_;  // Send's glyphs, kept for the next line
  std::size_t printed_ = 0;
  int column_ = 1, row_ = 1;
  std::uint8_t attribute_ = 7;
};

// Standard output on /dev/null: the cursor and the colour are kept, as a
// caller may ask for them, and nothing is drawn.
class DiscardingScreen : public Screen {
 public:
  void Put(std::uint8_t) override {}
  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  std::uint8_t Attribute() const override { return attribute_; }
  void MoveTo(int column, int row) override {
    column_ = std::clamp(column, 1, kColumns);
    row_ = std::clamp(row, 1, kRows);
  }
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void Clear() override { column_ = row_ = 1; }
  void ClearToEndOfLine() override {}
  void SetWindow(int, int, int, int) override {}
  void EchoInput(std::string_view) override {}
  bool Discards() const override { return true; }

 private:
  int column_ = 1, row_ = 1;
  std::uint8_t attribute_ = 7;
};

// Standard output is the null device (cron's >/dev/null, a timer's unit).
bool StandardOutputIsNull() {
  struct stat out {}, null {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 &&
         S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev;
}

}  // namespace

std::unique_ptr<Screen> MakeTerminalScreen(std::FILE* out, bool colour, const Glyphs& glyphs) {
  return std::make_unique<TerminalScreen>(Sink(out), colour, glyphs);
}

std::unique_ptr<Screen> MakeTerminalScreen(std::FILE* out, bool colour) {
  return MakeTerminalScreen(out, colour, Glyphs::Utf8());
}

std::unique_ptr<Screen> MakePlainScreen(std::FILE* out, const Glyphs& glyphs) {
  return std::make_unique<PlainScreen>(Sink(out), glyphs, false);
}

std::unique_ptr<Screen> MakePlainScreen(std::FILE* out) { return MakePlainScreen(out, Glyphs::Utf8()); }

std::unique_ptr<Screen> MakeStdoutScreen() {
  const char* term = std::getenv("TERM");
  const bool dumb = term && std::strcmp(term, "dumb") == 0;
  const bool terminal = ::isatty(STDOUT_FILENO);
  // What stdio holds for standard output goes first.
  std::fflush(stdout);
  if (!terminal && StandardOutputIsNull()) return std::make_unique<DiscardingScreen>();
  // Only a screen someone sees needs the locale's glyphs (loading the
  // locale is most of a run's start). A dumb terminal cannot place the
  // cursor either, so it gets plain lines.
  const Glyphs glyphs = Glyphs::ForLocale();
  if (!terminal || dumb) return std::make_unique<PlainScreen>(Sink(StandardOutput()), glyphs, terminal);
  // NO_COLOR counts when it is set to something, as its convention says.
  const char* noColour = std::getenv("NO_COLOR");
  const bool colour = noColour == nullptr || *noColour == '\0';
  return std::make_unique<TerminalScreen>(Sink(StandardOutput()), colour, glyphs);
}

}  // namespace console
