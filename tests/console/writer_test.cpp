// The status-line writer on the virtual screen: what lands in which cell, in
// which colour, and where the cursor goes.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "console/text.h"

namespace console {
namespace {

// Text and escape sequences go in through the writer, and the checks read the result back from the
// screen. Every test gets a fresh pair of the two, so nothing carries over between tests, while
// inside a test later writes build on what earlier ones left. The screen must be declared before
// the writer, since members are built in order and the writer is bound to it. Coordinates start at
// 1 and give the column before the row.
struct Writer : ::testing::Test {
  VirtualScreen screen;
  AnsiWriter writer{screen};
};

TEST_F(Writer, RenditionChangesTheAttribute) {
  struct Case {
    std::string sequence;
    std::uint8_t before, after;
  };
  // The attribute byte holds blink in 0x80, background in 0x70, intensity in 0x08 and foreground
  // in 0x07. ANSI numbers red 1 and blue 4, the PC the reverse, so 31 gives 4 and 44 gives 0x10.
  // In the 1;5;32;41 row, 0x08, 0x80, 0x02 and 0x40 add up to 0xCA. Reverse swaps the two colours
  // but drops intensity: 0x9E becomes 0xE1.
  const Case cases[] = {
      {"\x1b[m", 0x0E, 0x07},          {"\x1b[0m", 0x9F, 0x07},
      {"\x1b[;m", 0x1E, 0x07},         {"\x1b[1;33m", 0x07, 0x0E},
      {"\x1b[7m", 0x0E, 0x60},  // yellow on black -> black on brown
      {"\x1b[7m", 0x9E, 0xE1},  // blink kept
      {"\x1b[5m", 0x02, 0x82},         {"\x1b[44m", 0x07, 0x17},
      {"\x1b[31m", 0x0F, 0x0C},    // intensity kept
      {"\x1b[99;2m", 0x0E, 0x0E},  // unknown parameters are ignored
      {"\x1b[1;5;32;41m", 0x07, 0xCA}, {"\x1b[" + std::string(300, '1') + "m", 0x0E, 0x0E},
  };
  for (const auto& c : cases) {
    screen.SetAttribute(c.before);
    writer.Write(c.sequence);
    EXPECT_EQ(screen.Attribute(), c.after) << c.sequence.substr(1, 20);
  }
}

TEST_F(Writer, EverySelectorGivesItsPcColour) {
  struct Case {
    const std::string& (*selector)();
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {Green, 0x02},     {Red, 0x04},       {Magenta, 0x05},        {LightGray, 0x07},
      {DarkGray, 0x08},  {LightBlue, 0x09}, {BlinkLightBlue, 0x89}, {LightGreen, 0x0A},
      {LightCyan, 0x0B}, {LightRed, 0x0C},  {BlinkLightRed, 0x8C},  {LightMagenta, 0x0D},
      {Yellow, 0x0E},    {White, 0x0F},
  };
  for (const auto& c : cases) {
    // No expected value has background 7, so a selector that set only the foreground would fail
    // here.
    screen.SetAttribute(0x70);
    writer.Write(c.selector());
    EXPECT_EQ(screen.Attribute(), c.attribute);
  }
}

TEST_F(Writer, TextLandsInCellsWithItsColour) {
  writer.Write(Green() + "\xAF ab" + Yellow() + "12" + Green() + ".");
  EXPECT_EQ(screen.RowText(1), "\xAF ab12.");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x02);
  EXPECT_EQ(screen.At(4, 1).attribute, 0x02);
  EXPECT_EQ(screen.At(5, 1).attribute, 0x0E);
  EXPECT_EQ(screen.At(6, 1).attribute, 0x0E);
  EXPECT_EQ(screen.At(7, 1).attribute, 0x02);
  EXPECT_EQ(screen.Column(), 8);
}

TEST_F(Writer, ColourOnlyTextShowsNothing) {
  writer.Write(Green() + Yellow() + "\x1b[0m");
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.Column(), 1);
}

TEST_F(Writer, CursorCommandsClamp) {
  struct Case {
    std::string sequence;
    int column, row;
  };
  // Every case starts at column 10, row 10. A missing or zero count moves by one, and H and f take
  // the row first, so 5;7 ends at column 7, row 5. The twenty-digit count exceeds 64 bits and must
  // still end at the right edge, not wrap to a small number.
  const Case cases[] = {
      {"\x1b[5A", 10, 5},
      {"\x1b[99A", 10, 1},
      {"\x1b[A", 10, 9},
      {"\x1b[0A", 10, 9},
      {"\x1b[3B", 10, 13},
      {"\x1b[99B", 10, 25},
      {"\x1b[200C", 80, 10},
      {"\x1b[C", 11, 10},
      {"\x1b[3D", 7, 10},
      {"\x1b[99D", 1, 10},
      {"\x1b[H", 1, 1},
      {"\x1b[5;7H", 7, 5},
      {"\x1b[30;90f", 80, 25},
      {"\x1b[;5H", 5, 1},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[s\x1b[1;1H\x1b[u", 10, 10},
      {"\x1b[99999999999999999999C", 80, 10},
  };
  for (const auto& c : cases) {
    screen.MoveTo(10, 10);
    writer.Write(c.sequence);
    EXPECT_EQ(screen.Column(), c.column) << c.sequence.substr(1);
    EXPECT_EQ(screen.Row(), c.row) << c.sequence.substr(1);
  }
}

TEST_F(Writer, UnknownSequencesAreSwallowed) {
  // The last sequence is cut off between two writes, so the writer has to keep its parsing state
  // from one call to the next.
  writer.Write("\x1b[12xA\x1bQhi\x1b[1;2");
  writer.Write("Zok");
  // "x" ends the first sequence and is dropped; "Q" is dropped after ESC;
  // "Z" is an unknown final of the last one.
  EXPECT_EQ(screen.RowText(1), "Ahiok");
}

TEST_F(Writer, TabStopsEveryEightColumns) {
  struct Case {
    int from, to;
  };
  // Stops are the multiples of 8: from 7 the cursor goes to 8, but from 8, already a stop, on to
  // 16. At 80 it stays put rather than wrapping to the next row.
  const Case cases[] = {{1, 8}, {7, 8}, {8, 16}, {15, 16}, {79, 80}, {80, 80}};
  for (const auto& c : cases) {
    screen.MoveTo(c.from, 3);
    writer.Write("\t");
    EXPECT_EQ(screen.Column(), c.to) << c.from;
    EXPECT_EQ(screen.Row(), 3);
  }
}

TEST_F(Writer, FormFeedAndClearSequencesClearAndHome) {
  writer.Write("abc\r\ndef");
  writer.Write("\f");
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(2), "");
  EXPECT_EQ(screen.Column(), 1);
  writer.Write("xyz\r\nuvw\x1b[2J");
  EXPECT_EQ(screen.RowText(2), "");
  EXPECT_EQ(screen.Row(), 1);
  // Six letters leave the cursor at column 7; three back is column 4, and erasing from there to
  // the line's end leaves "abc".
  writer.Write("abcdef\x1b[3D\x1b[K");
  EXPECT_EQ(screen.RowText(1), "abc");
}

TEST_F(Writer, ControlCharacters) {
  // Backspace only moves the cursor, so "c" overwrites "b"; the bell is counted and takes no cell.
  writer.Write("ab\bc\r\nxyz\rA\a");
  EXPECT_EQ(screen.RowText(1), "ac");
  EXPECT_EQ(screen.RowText(2), "Ayz");
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(screen.Column(), 2);
}

TEST_F(Writer, TheLastCellDoesNotScroll) {
  writer.Write("top");
  writer.Write("\x1b[25;80HX");
  EXPECT_EQ(screen.At(80, 25).ch, 'X');
  EXPECT_EQ(screen.RowText(1), "top");
  EXPECT_EQ(screen.Column(), 80);
  EXPECT_EQ(screen.Row(), 25);
  // A full last line and its line end scroll once.
  writer.Write("\r\n");
  EXPECT_EQ(screen.RowText(24).substr(79), "X");
  EXPECT_EQ(screen.RowText(25), "");
}

TEST_F(Writer, ColumnEightyElsewhereWraps) {
  writer.Write("\x1b[10;80HXY");
  EXPECT_EQ(screen.At(80, 10).ch, 'X');
  EXPECT_EQ(screen.At(1, 11).ch, 'Y');
  EXPECT_EQ(screen.Column(), 2);
  EXPECT_EQ(screen.Row(), 11);
}

TEST_F(Writer, LineFeedAtTheBottomScrollsTheScreen) {
  writer.Write("one\r\ntwo\x1b[25;1Hlast\r\n");
  EXPECT_EQ(screen.RowText(1), "two");
  EXPECT_EQ(screen.RowText(24), "last");
  EXPECT_EQ(screen.RowText(25), "");
  EXPECT_EQ(screen.Row(), 25);
}

TEST_F(Writer, ScrollingStaysInsideTheWindow) {
  writer.Write("\x1b[4;1Hbanner\x1b[24;1Hbelow");
  screen.SetWindow(1, 5, 80, 23);
  EXPECT_EQ(screen.Row(), 5);
  for (int i = 0; i < 25; ++i) writer.Write(Green() + "line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(screen.RowText(4), "banner");
  EXPECT_EQ(screen.RowText(24), "below");
  EXPECT_EQ(screen.RowText(22), "line 24");
  EXPECT_EQ(screen.RowText(5), "line 7");
  EXPECT_EQ(screen.RowText(23), "");
  EXPECT_EQ(screen.At(1, 23).attribute, 0x02);  // the new row takes the current colour
}

TEST_F(Writer, ANarrowWindowWrapsAndScrollsWithinItsColumns) {
  writer.Write("\x1b[3;1H" + std::string(30, '#'));
  screen.SetWindow(11, 2, 20, 3);
  // Ten letters fill each window row, so "uvw" needs a scroll that moves columns 11 to 20 only;
  // the # marks on both sides must stay.
  writer.Write("abcdefghijKLMNOPQRSTuvw");
  EXPECT_EQ(screen.RowText(2), std::string(10, ' ') + "KLMNOPQRST");
  EXPECT_EQ(screen.RowText(3), std::string(10, '#') + "uvw" + std::string(7, ' ') + std::string(10, '#'));
}

}  // namespace
}  // namespace console
