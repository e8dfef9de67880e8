// The terminal screen must leave a VT100 terminal showing what the virtual
// screen holds after the same operations. A small terminal emulator reads
// the bytes back into cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/screen.h"

namespace console {
namespace {

// Feed reads bytes and sends each glyph to Print and each sequence to Escape. Both work on the
// same cursor, scroll region, attribute and pending wrap, and At reads the resulting cells. A byte
// or sequence the emulator does not know is a test failure, so the screen may use only what is
// handled here.
class Vt100 {
 public:
  Vt100() {
    for (int ch = 0; ch < 256; ++ch) fromUtf8_[Cp437GlyphUtf8(static_cast<std::uint8_t>(ch))] = ch;
    // The glyph of code 0 is a blank too; this makes a blank read back as 0x20.
    fromUtf8_[" "] = ' ';
    Fill(1, 25);
  }

  // No half-read glyph or sequence is kept between calls, so each chunk must end on a whole one.
  // The caller sees to that by flushing the screen first.
  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        i = Escape(bytes, i + 1);
      } else if (c < 0x20) {
        // CR, LF and backspace are failures as well: the screen has to move the cursor with
        // sequences.
        ADD_FAILURE() << "raw control byte " << int(c);
        ++i;
      } else {
        // The lead byte gives the length. Three bytes are the most a CP437 glyph takes in UTF-8.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        const std::string glyph = bytes.substr(i, n);
        auto it = fromUtf8_.find(glyph);
        EXPECT_NE(it, fromUtf8_.end());
        // An unknown glyph has already failed the check above; "?" keeps the cursor moving as it
        // would for a real one.
        Print(it == fromUtf8_.end() ? '?' : static_cast<std::uint8_t>(it->second));
        i += n;
      }
    }
  }

  // Columns and rows count from 1, so column 1 of row 2 is cell 80.
  VirtualScreen::Cell At(int column, int row) const { return cells_[(row - 1) * 80 + column - 1]; }

 private:
  // Takes the index just after ESC and returns the index just after the sequence.
  std::size_t Escape(const std::string& b, std::size_t i) {
    if (i < b.size() && b[i] == 'D') {
      pending_ = false;
      Index();
      return i + 1;
    }
    EXPECT_EQ(b[i], '[');
    ++i;
    std::string params;
    while (i < b.size() && (std::isdigit(static_cast<unsigned char>(b[i])) || b[i] == ';' || b[i] == '?'))
      params += b[i++];
    const char final = b[i++];
    std::vector<int> p;
    std::size_t at = 0;
    // Splits the parameters at ";": "5;23" gives 5 and 23, and an empty text gives a single 0.
    // With a "?", as in "?25h", the list stays empty.
    while (at <= params.size() && params.find('?') == std::string::npos) {
      const std::size_t semi = params.find(';', at);
      p.push_back(std::atoi(params.substr(at, semi - at).c_str()));
      if (semi == std::string::npos) break;
      at = semi + 1;
    }
    // A missing parameter and a 0 both take the default, so a bare "H" goes to row 1, column 1.
    auto arg = [&](std::size_t k, int dflt) { return k < p.size() && p[k] ? p[k] : dflt; };
    // Each sequence cancels a pending wrap, even a colour change. A glyph that follows without a
    // cursor move would then overwrite column 80 instead of starting the next row.
    pending_ = false;
    switch (final) {
      case 'H':
        row_ = arg(0, 1);
        column_ = arg(1, 1);
        break;
      // Clears the whole screen whatever the parameter and leaves the cursor where it is.
      case 'J': Fill(1, 25); break;
      case 'K':
        for (int c = column_; c <= 80; ++c) cells_[(row_ - 1) * 80 + c - 1] = Blank();
        break;
      case 'r':
        top_ = arg(0, 1);
        bottom_ = arg(1, 25);
        // Setting the scroll region also sends the cursor home, so the screen must position it
        // again before it prints.
        row_ = column_ = 1;
        break;
      case 'm': Rendition(p); break;
      case 'h': break;  // show the cursor
      default: ADD_FAILURE() << "unexpected final " << final;
    }
    return i;
  }

  void Rendition(const std::vector<int>& p) {
    // Red and blue trade places between the two colour orders: terminal colour 1 is PC colour 4,
    // and 4 is 1. For example "0;1;33;40" goes 0x07, 0x0F, 0x0E and stays 0x0E.
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int v : p) {
      if (v == 0) attribute_ = 7;
      if (v == 1) attribute_ |= 8;
      if (v == 5) attribute_ |= 0x80;
      if (v >= 30 && v <= 37) attribute_ = static_cast<std::uint8_t>((attribute_ & ~7) | kPc[v - 30]);
      if (v >= 40 && v <= 47) attribute_ = static_cast<std::uint8_t>((attribute_ & ~0x70) | (kPc[v - 40] << 4));
    }
  }

  // A cleared cell takes the current attribute, so its background is the one set last.
  VirtualScreen::Cell Blank() const { return {' ', attribute_}; }
  void Fill(int from, int to) {
    for (int r = from; r <= to; ++r)
      for (int c = 1; c <= 80; ++c) cells_[(r - 1) * 80 + c - 1] = Blank();
  }

  // Moves down one row, or scrolls at the bottom of the region, where only the rows from top_ to
  // bottom_ shift. Below the region the cursor stops at row 25 without scrolling.
  void Index() {
    if (row_ == bottom_) {
      // Goes from the top down, so each row is copied before it is overwritten.
      for (int r = top_; r < bottom_; ++r)
        for (int c = 1; c <= 80; ++c) cells_[(r - 1) * 80 + c - 1] = cells_[r * 80 + c - 1];
      Fill(bottom_, bottom_);
    } else if (row_ < 25) {
      ++row_;
    }
  }

  void Print(std::uint8_t ch) {
    // The wrap waits for the next glyph. The cursor stays on column 80 after filling it, so the
    // last cell of the screen can be written without a scroll.
    if (pending_) {
      column_ = 1;
      Index();
      pending_ = false;
    }
    cells_[(row_ - 1) * 80 + column_ - 1] = {ch, attribute_};
    if (column_ == 80)
      pending_ = true;
    else
      ++column_;
  }

  std::map<std::string, int> fromUtf8_;
  VirtualScreen::Cell cells_[80 * 25];
  int column_ = 1, row_ = 1, top_ = 1, bottom_ = 25;
  bool pending_ = false;
  std::uint8_t attribute_ = 7;
};

// Returns what was added since offset read and advances it. The stream is shared with the screen,
// so it is flushed before reading and set back to its end, where the next write has to go.
std::string Drain(std::FILE* f, long& read) {
  std::fflush(f);
  std::fseek(f, read, SEEK_SET);
  std::string s;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  read += static_cast<long>(s.size());
  std::fseek(f, 0, SEEK_END);
  return s;
}

// The first cell where the terminal differs from the model: blanks compare
// their character and background only (a terminal fills with the background).
std::string Mismatch(const Vt100& terminal, const VirtualScreen& expected) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const auto want = expected.At(c, r), got = terminal.At(c, r);
      // 0x70 picks the background bits: blanks with attributes 0x17 and 0x1E count as equal, while
      // one with 0x27 does not.
      const int mask = want.ch == ' ' ? 0x70 : 0xFF;
      if (got.ch != want.ch || (got.attribute & mask) != (want.attribute & mask))
        return std::to_string(c) + "," + std::to_string(r) + ": got '" + std::string(1, char(got.ch)) + "'/" +
               std::to_string(got.attribute) + " want '" + std::string(1, char(want.ch)) + "'/" +
               std::to_string(want.attribute);
    }
  return "";
}

TEST(TerminalScreenModel, RandomOperationsShowWhatTheCellsHold) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    long read = 0;
    Vt100 terminal;
    VirtualScreen expected;
    {
      auto screen = MakeTerminalScreen(f, true);
      Random random(seed);
      // Seeds 4, 8 and so on up to 40 use windows narrower than the screen, which a terminal's
      // scroll region of whole rows cannot express.
      const bool narrow = seed % 4 == 0;
      for (int step = 0; step < 600; ++step) {
        const std::uint32_t op = random.Below(100);
        // Applies one operation to the screen under test and to the model. Random values are drawn
        // before the call; drawn inside it, the two would get different ones.
        auto both = [&](auto&& apply) {
          apply(*screen);
          apply(expected);
        };
        // The bounds are running percentages: 60 of 100 steps put a character, 12 end a line, 8
        // move the cursor, 8 set an attribute, and the last 4 write a long run.
        if (op < 60) {
          const auto ch =
              static_cast<std::uint8_t>(random.Below(4) == 0 ? 0x80 + random.Below(128) : 'a' + random.Below(26));
          both([&](Screen& s) { s.Put(ch); });
        } else if (op < 72) {
          both([](Screen& s) {
            s.Put('\r');
            s.Put('\n');
          });
        } else if (op < 80) {
          const int c = 1 + static_cast<int>(random.Below(80)), r = 1 + static_cast<int>(random.Below(25));
          both([&](Screen& s) { s.MoveTo(c, r); });
        } else if (op < 88) {
          const auto a = static_cast<std::uint8_t>(random.Below(256));
          both([&](Screen& s) { s.SetAttribute(a); });
        } else if (op < 91) {
          both([](Screen& s) { s.ClearToEndOfLine(); });
        } else if (op < 93) {
          both([](Screen& s) { s.Put('\b'); });
        } else if (op < 95) {
          const int top = 1 + static_cast<int>(random.Below(12));
          // Keeps the bottom between top and 25: for top 12, Below(14) adds 0 to 13.
          const int bottom = top + static_cast<int>(random.Below(static_cast<std::uint32_t>(26 - top)));
          const int left = narrow ? 1 + static_cast<int>(random.Below(30)) : 1;
          // At most 30 + 39 = 69, so a narrow window never reaches the right edge of the screen.
          const int right = narrow ? left + static_cast<int>(random.Below(40)) : 80;
          both([&](Screen& s) { s.SetWindow(left, top, right, bottom); });
        } else if (op < 96) {
          both([](Screen& s) { s.Clear(); });
        } else {
          // 85 characters are more than a row holds, so the run wraps at least once, and near the
          // bottom it also scrolls before the next flush.
          for (int i = 0; i < 85; ++i) both([](Screen& s) { s.Put('#'); });
        }
        // Comparing after each step names the very operation that broke the picture.
        screen->Flush();
        terminal.Feed(Drain(f, read));
        ASSERT_EQ(Mismatch(terminal, expected), "") << "seed " << seed << " step " << step << " op " << op;
      }
    }
    // Reads what the screen sent while being destroyed; its closing sequences must leave the cells
    // as they were.
    terminal.Feed(Drain(f, read));
    std::fclose(f);
    ASSERT_EQ(Mismatch(terminal, expected), "") << "seed " << seed << " at the end";
  }
}

}  // namespace
}  // namespace console
