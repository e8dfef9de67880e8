// The 80 x 25 text console the status lines are drawn on. The status-line
// writer turns colour and cursor sequences into calls on a Screen; each
// implementation shows them its own way:
//   VirtualScreen  cells with characters and attributes, for tests;
//   terminal       ANSI/VT100 in UTF-8, the window as a scroll region;
//   plain          lines of UTF-8 text, no escape sequences, no wrap at
//                  column 80 (cron mail, redirected output).
// Characters are CP437 bytes; attributes are PC attribute bytes (bits 0-2
// foreground, bit 3 intensity, bits 4-6 background, bit 7 blink).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace console {

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  virtual ~Screen() = default;
  // Writes one character at the cursor with the current attribute and moves
  // on. CR, LF (scrolling at the bottom of the window), BS and BEL act as a
  // console does. A character written in column 80 of row 25 does not
  // scroll the screen.
  virtual void Put(std::uint8_t ch) = 0;
  // Put for each character of text, in order; screens that can take a
  // stretch of characters at once do.
  virtual void PutText(std::string_view text) {
    for (char c : text) Put(static_cast<std::uint8_t>(c));
  }
  virtual void SetAttribute(std::uint8_t attribute) = 0;
  virtual std::uint8_t Attribute() const = 0;
  // Absolute position, columns and rows counted from 1, clamped to the screen.
  virtual void MoveTo(int column, int row) = 0;
  virtual int Column() const = 0;
  virtual int Row() const = 0;
  // Clears the window and homes the cursor to its top left.
  virtual void Clear() = 0;
  virtual void ClearToEndOfLine() = 0;
  // The scrolling window, in absolute coordinates.
  virtual void SetWindow(int left, int top, int right, int bottom) = 0;
  // A status text or a direct write is complete: the plain screen takes
  // what its line holds so far as printed. Nothing need reach the output
  // yet: the terminal sends each line as it ends, the plain screen on a pipe
  // or a file gathers many.
  virtual void TextDone() {}
  // Everything written reaches the output now: before a prompt, a wait,
  // standard error and the end of the program.
  virtual void Flush() {}
  // True for the screen that draws on a real terminal.
  virtual bool IsTerminal() const { return false; }
  // True for a screen whose output no one sees (standard output on
  // /dev/null): the status lines need not be drawn on it at all.
  virtual bool Discards() const { return false; }
  // A line the user typed at a prompt, as the console shows it: the text,
  // then CR LF. The terminal, which has echoed the line itself, only moves
  // its idea of the cursor.
  virtual void EchoInput(std::string_view line);
};

class VirtualScreen : public Screen {
 public:
  struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attribute = 7;
  };

  VirtualScreen();
  void Put(std::uint8_t ch) override;
  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  std::uint8_t Attribute() const override { return attribute_; }
  void MoveTo(int column, int row) override;
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void Clear() override;
  void ClearToEndOfLine() override;
  void SetWindow(int left, int top, int right, int bottom) override;

  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  // Row text without trailing blanks, as CP437 bytes.
  std::string RowText(int row) const;
  int bells() const { return bells_; }
  struct Window {
    int left, top, right, bottom;
  };
  Window window() const { return {left_, top_, right_, bottom_}; }

 private:
  // The cell of a column and row, both counted from 1 and inside the screen.
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void LineFeed();
  std::array<Cell, kColumns * kRows> cells_;
  std::uint8_t attribute_ = 7;
  int column_ = 1, row_ = 1;
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  int bells_ = 0;
};

// The screen for standard output: the terminal screen when it is a terminal,
// else the plain one. Colour on the terminal only when NO_COLOR is unset; a
// terminal with TERM "dumb" cannot place the cursor either and gets the plain
// screen. The terminal is restored when the screen is destroyed. Both show
// the glyphs in the character set of the locale (glyphs.h); the forms
// without glyphs use UTF-8.
class Glyphs;
std::unique_ptr<Screen> MakeStdoutScreen();
std::unique_ptr<Screen> MakeTerminalScreen(std::FILE* out, bool colour);
std::unique_ptr<Screen> MakeTerminalScreen(std::FILE* out, bool colour, const Glyphs& glyphs);
std::unique_ptr<Screen> MakePlainScreen(std::FILE* out);
std::unique_ptr<Screen> MakePlainScreen(std::FILE* out, const Glyphs& glyphs);

// CP437 byte to its UTF-8 form (control bytes 0-31 map to themselves).
std::string Cp437ToUtf8(std::uint8_t ch);
std::string Cp437ToUtf8(const std::string& text);
// How a character cell shows on a terminal or in plain output: as
// Cp437ToUtf8, but NUL as a blank and the other control bytes and 127 as the
// PC's glyphs, so no cell can send a control character to the terminal.
std::string Cp437GlyphUtf8(std::uint8_t ch);

}  // namespace console
