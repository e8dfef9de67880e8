// The real terminal, through ncursesw: the screen the toolkit draws on, its
// cursor and its keys and mouse. CP437 frames and shades become Unicode
// line-drawing characters when the locale is UTF-8 and the terminal's
// alternate character set otherwise. The 80 x 25 layout sits at the top
// left of a larger terminal; on 24 rows its row 25 is left out.
//
// Mouse: the left button is Enter, and moving the pointer gives the arrow
// key of its strongest direction. The right button does nothing: terminals
// paste with it.
//
// Esc: a key sequence gets a few hundred milliseconds to arrive whole (or
// what ESCDELAY says), so an arrow key over a slow link is still an arrow
// key; an Esc followed at once by more bytes (an Alt combination, a key
// the terminal description does not know) is dropped rather than taken
// for Esc. A resize and Ctrl-L give kRepaint.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "console/screen.h"
#include "tui/canvas.h"
#include "tui/keys.h"

namespace tui {

class CursesTerminal : public console::Screen, public CursorControl, public KeyInput {
 public:
  // Starts curses on the program's terminal (setlocale must have run).
  // Returns nullptr with a message for the operator when there is no usable
  // terminal or it is smaller than 80 x 24; the terminal is then restored.
  static std::unique_ptr<CursesTerminal> Open(std::string& error);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // console::Screen
  void Put(std::uint8_t ch) override;
  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  std::uint8_t Attribute() const override { return attribute_; }
  void MoveTo(int column, int row) override;
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void Clear() override;
  void ClearToEndOfLine() override;
  void SetWindow(int, int, int, int) override {}
  void Flush() override;
  bool IsTerminal() const override { return true; }

  // CursorControl
  void SetCursorVisible(bool visible) override;

  // The rows the terminal has now.
  int Rows() const;

  // KeyInput
  bool KeyReady() override;
  Key ReadKey() override;

 private:
  CursesTerminal() = default;
  // A key from curses within timeoutMs (-1 waits), or kNoKey.
  Key Next(int timeoutMs);
  Key Translate(int code);
  unsigned long Rendition(std::uint8_t attribute) const;

  void* screen_ = nullptr;  // SCREEN*, kept opaque so curses stays out of the header
  bool utf8_ = false;
  bool colours_ = false;
  bool brightColours_ = false;
  bool motion_ = false;
  std::uint8_t attribute_ = 7;
  int column_ = 1, row_ = 1;
  int mouseColumn_ = -1, mouseRow_ = -1;
  int errors_ = 0;
  std::deque<Key> pending_;
};

}  // namespace tui
