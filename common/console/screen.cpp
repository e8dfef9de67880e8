/*
 * Translates CP437 to Unicode and models the console in memory. VirtualScreen's Put stores a cell
 * with the current attribute, then moves the cursor; line ends and wraps go through LineFeed,
 * which scrolls only the window. The cursor, attribute and window bounds are shared by the drawing
 * methods, so what a call changes depends on the calls before it.
 */
#include "console/screen.h"

#include <algorithm>

namespace console {

namespace {

// Unicode code points of CP437 128-255.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The PC's glyphs of the control bytes 1-31.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

// Handles code points up to U+FFFF, enough for both tables: U+00FC gives C3 BC, and U+2500 gives
// E2 94 80.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

std::string Cp437ToUtf8(std::uint8_t ch) {
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  return Utf8(kHigh[ch - 0x80]);
}

std::string Cp437ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return out;
}

// Control bytes and 127 must be caught before Cp437ToUtf8, which returns bytes below 0x80
// unchanged.
std::string Cp437GlyphUtf8(std::uint8_t ch) {
  if (ch < 0x20) return Utf8(kLow[ch]);
  if (ch == 0x7F) return Utf8(0x2302);
  return Cp437ToUtf8(ch);
}

void Screen::EchoInput(std::string_view line) {
  for (char c : line) Put(static_cast<std::uint8_t>(c));
  Put('\r');
  Put('\n');
}

VirtualScreen::VirtualScreen() = default;

void VirtualScreen::Put(std::uint8_t ch) {
  switch (ch) {
    case '\r': column_ = left_; return;
    case '\n': LineFeed(); return;
    case '\b':
      if (column_ > left_) --column_;
      return;
    case '\a': ++bells_; return;
    default: break;
  }
  cells_[Index(column_, row_)] = Cell{ch, attribute_};
  // The character is stored but the cursor stays, so another Put overwrites the same cell.
  if (column_ == kColumns && row_ == kRows) return;  // the last cell never scrolls
  // MoveTo can leave the cursor to the right of the window; a character written there also wraps
  // to the left margin.
  if (column_ >= right_ || column_ >= kColumns) {
    column_ = left_;
    LineFeed();
  } else {
    ++column_;
  }
}

void VirtualScreen::LineFeed() {
  // Only the window's bottom row scrolls. A cursor below the window just moves down, and stops at
  // row 25.
  if (row_ == bottom_) {
    // Rows are copied from the top down, so each one is read before it is overwritten.
    for (int r = top_; r < bottom_; ++r)
      for (int c = left_; c <= right_; ++c) cells_[Index(c, r)] = cells_[Index(c, r + 1)];
    for (int c = left_; c <= right_; ++c) cells_[Index(c, bottom_)] = Cell{' ', attribute_};
  } else if (row_ < kRows) {
    ++row_;
  }
}

// Clamps to the whole screen, not to the window, so the cursor may be placed outside the scrolling
// area.
void VirtualScreen::MoveTo(int column, int row) {
  column_ = std::clamp(column, 1, kColumns);
  row_ = std::clamp(row, 1, kRows);
}

void VirtualScreen::Clear() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) cells_[Index(c, r)] = Cell{' ', attribute_};
  column_ = left_;
  row_ = top_;
}

void VirtualScreen::ClearToEndOfLine() {
  // Clears nothing when the cursor is to the right of the window.
  for (int c = column_; c <= right_; ++c) cells_[Index(c, row_)] = Cell{' ', attribute_};
}

void VirtualScreen::SetWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kColumns);
  right = std::clamp(right, 1, kColumns);
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  // Edges that are still reversed after clamping, such as left 40 and right 10, leave the old
  // window and the cursor untouched. Left 90 and right 100 both clamp to 80 and give a window one
  // column wide.
  if (left > right || top > bottom) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  column_ = left_;
  row_ = top_;
}

std::string VirtualScreen::RowText(int row) const {
  std::string s;
  if (row < 1 || row > kRows) return s;
  for (int c = 1; c <= kColumns; ++c) s += static_cast<char>(At(c, row).ch);
  // On a blank row the search returns npos; adding 1 wraps it to 0, which gives an empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace console
