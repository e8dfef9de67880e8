// The toolkit's drawing surface: a copy of the 80 x 25 cells in front of a
// console::Screen. The Screen cannot be read back, so saving and restoring
// the screen under a window works on this copy and repaints only the cells
// that differ. Characters are CP437 bytes, attributes PC attribute bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "tui/keys.h"

namespace tui {

// Colours as PC text-mode attributes: background * 16 + foreground.
inline constexpr std::uint8_t Colour(int foreground, int background) {
  return static_cast<std::uint8_t>((background & 0x7) << 4 | (foreground & 0xF));
}
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6, kLightGray = 7,
                     kDarkGray = 8, kYellow = 14, kWhite = 15;

// The terminal's cursor, which console::Screen does not cover.
class CursorControl {
 public:
  virtual ~CursorControl() = default;
  virtual void SetCursorVisible(bool visible) = 0;
};

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

class Canvas {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  using Snapshot = std::array<Cell, kColumns * kRows>;

  // Clears the screen (light gray on black) and takes it over whole.
  explicit Canvas(console::Screen& screen, CursorControl* cursor = nullptr);

  // Positions count from 1; anything outside the screen is clipped.
  void Put(int column, int row, std::uint8_t ch, std::uint8_t attribute);
  void Write(int column, int row, std::string_view text, std::uint8_t attribute);
  // The text centred between two columns (inclusive); an odd blank goes
  // to the right.
  void WriteCentred(int left, int right, int row, std::string_view text, std::uint8_t attribute);
  void Fill(int left, int top, int right, int bottom, std::uint8_t ch, std::uint8_t attribute);

  Snapshot Save() const { return cells_; }
  void Restore(const Snapshot& saved);
  // Paints every cell again, for a terminal that lost its contents.
  void Repaint();

  const Cell& At(int column, int row) const;
  // The characters of a row between two columns, trailing blanks kept.
  std::string Text(int row, int left = 1, int right = kColumns) const;

  void SetCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }
  // Where the terminal's cursor waits for the next key.
  void PlaceCursor(int column, int row);
  void Beep();
  void Flush() { screen_.Flush(); }

  // The last row the terminal shows (24 on a terminal of 24 rows, where
  // row 25 is left out); one-line messages go there.
  int lastRow() const { return lastRow_; }
  void SetLastRow(int row);

  console::Screen& screen() { return screen_; }

 private:
  void Paint(int column, int row);

  console::Screen& screen_;
  CursorControl* cursor_;
  Snapshot cells_;
  bool cursorVisible_ = true;
  int lastRow_ = kRows;
};

// Keys from another input, less kRepaint: on a resize or Ctrl-L every cell
// is painted again (after asking rows, when given, how many rows the
// terminal now shows) before the next key is read.
class RepaintingKeys : public KeyInput {
 public:
  RepaintingKeys(KeyInput& keys, Canvas& canvas, std::function<int()> rows = {});
  bool KeyReady() override;
  Key ReadKey() override;

 private:
  void Repaint();

  KeyInput& keys_;
  Canvas& canvas_;
  std::function<int()> rows_;
  std::optional<Key> pending_;
};

}  // namespace tui
