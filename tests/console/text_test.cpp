/*
 * Pins the text helpers that status lines and the log are built from, mostly through tables of
 * input and exact expected text. Colour selectors hand out stored sequences, StripAnsi takes such
 * sequences out again, and ShownText and ShownPath make names and paths printable. The number
 * helpers turn values into aligned or grouped text and back, and Concat joins all these pieces.
 * Text is held as CP437 bytes, so the literals use hex escapes for everything above ASCII.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "console/text.h"

namespace console {
namespace {

// The sequences here all begin with 0, which clears bright and blink, so a colour does not depend
// on the one before it. After that, 1 is bright, 5 is blink and 40 is the black background.
TEST(ColourSelectors, EachSelectorIsItsExactSequence) {
  struct Case {
    const std::string& (*selector)();
    const char* sequence;
  };
  const Case cases[] = {
      {Green, "\x1b[0;32;40m"},
      {Red, "\x1b[0;31;40m"},
      {Magenta, "\x1b[0;35;40m"},
      {LightGray, "\x1b[0;37;40m"},
      {DarkGray, "\x1b[0;1;30;40m"},
      {LightBlue, "\x1b[0;1;34;40m"},
      {BlinkLightBlue, "\x1b[0;1;5;34;40m"},
      {LightGreen, "\x1b[0;1;32;40m"},
      {LightCyan, "\x1b[0;1;36;40m"},
      {LightRed, "\x1b[0;1;31;40m"},
      {BlinkLightRed, "\x1b[0;1;5;31;40m"},
      {LightMagenta, "\x1b[0;1;35;40m"},
      {Yellow, "\x1b[0;1;33;40m"},
      {White, "\x1b[0;1;37;40m"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.selector(), c.sequence);
}

TEST(ColourSelectors, ColorCodeTables) {
  struct Case {
    int fg, bg;
    const char* sequence;
  };
  // The foreground is a DOS colour number: the low three bits pick the colour, 8 adds bright and
  // 16 adds blink. So 28 = 16 + 8 + 4 gives 1;5;31, with DOS red 4 becoming ANSI 31. DOS and ANSI
  // order the colours differently, which is why 1 becomes 34 and 3 becomes 36.
  const Case cases[] = {
      {2, 0, "\x1b[0;32;40m"}, {9, 0, "\x1b[0;1;34;40m"}, {20, 0, "\x1b[0;5;31;40m"}, {28, 0, "\x1b[0;1;5;31;40m"},
      {6, 1, "\x1b[0;33;44m"}, {0, 7, "\x1b[0;30;47m"},   {3, 3, "\x1b[0;36;46m"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorCode(c.fg, c.bg), c.sequence) << c.fg << "," << c.bg;
}

// The odd length lets the line both start and end with a dash, hence 40 against 39.
TEST(SeparatorLineTest, AlternatesFromDashToDash) {
  const std::string s = SeparatorLine();
  ASSERT_EQ(s.size(), 79u);
  EXPECT_EQ(std::count(s.begin(), s.end(), '-'), 40);
  EXPECT_EQ(std::count(s.begin(), s.end(), '='), 39);
  EXPECT_EQ(s.substr(0, 4), "-=-=");
  EXPECT_EQ(s.back(), '-');
}

TEST(StripAnsiTest, Cases) {
  struct Case {
    std::string in, out;
  };
  // What remains after a removal is looked at again. In the row with three ESCs, taking out ESC [
  // m joins the next ESC to the following [ m, and taking that out joins the first ESC to [ 1 m,
  // which leaves "ab". Letters such as b and x do not end a sequence, so there the rest of the
  // text goes with it.
  const Case cases[] = {
      {"\x1b[0;1;33;40m123", "123"},
      {Green() + "\xAF Done " + Yellow() + "5" + Green() + ".", "\xAF Done 5."},
      {"a\x1bQb", "a\x1bQb"},    // ESC without "[" stays
      {"abc\x1b[12", "abc"},     // unterminated: the rest goes
      {"abc\x1b[12xyz", "abc"},  // no final character follows at all
      {"a\x1b[1;1Hb\x1b[Kc\x1b[sd\x1b[u", "abcd"},
      {"a\x1b[12\rb", "ab"},  // CR ends a sequence too
      {"\x1b[0m\x1b[1m", ""},
      {"\x1b\x1b[m[5mX", "X"},        // an ESC and a "[" brought together start one too
      {"a\x1b\x1b\x1b[m[m[1mb", "ab"},
      {"a\x1b\x1b[1m[b", "a"},         // ... and it may run to the end
      {"a\x1b[1m\x1b[2mb[", "ab["},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripAnsi(c.in), c.out) << c.in;
}

// Names from the records: controls become "?", every other byte stays, so a
// name can neither start a line nor send a sequence, and a clean name keeps
// its bytes.
TEST(ShownTextTest, ControlBytesBecomeQuestionMarks) {
  struct Case {
    std::string in, out;
  };
  // The row with the zero byte states its length, because a literal converted without one would
  // stop at the zero. Its seven bytes give six question marks, and 0xFF stays.
  const Case cases[] = {
      {"Kasul", "Kasul"},
      {"\xAF caf\x82 \x9B" "5 \xFF", "\xAF caf\x82 \x9B" "5 \xFF"},  // high CP437, the cent sign 0x9B included
      {std::string("\0\1\b\r\n\x7f\xff", 7), "??????\xFF"},
      {"\x1b[2J\x1b]0;owned\a", "?[2J?]0;owned?"},
      {"\x1bP1$qm\x1b\\ \x1b_apc\x1b\\", "?P1$qm?\\ ?_apc?\\"},
      {"\ntouch /tmp/x #", "?touch /tmp/x #"},
      {"tab\there ~", "tab?here ~"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownText(c.in), c.out) << c.in;
    // The predicate must be true exactly when ShownText changes something, so callers can use
    // either one.
    EXPECT_EQ(HoldsControlBytes(c.in), c.in != c.out) << c.in;
  }
}

TEST(ShownPathTest, OnlyAPathWithControlBytesIsQuoted) {
  struct Case {
    std::string in, out;
  };
  // The quoted form is the shell's $'...' notation. Quotes and backslashes are escaped only inside
  // it, so a printable path with an apostrophe stays as it is. Controls without a short escape
  // become three octal digits, a fixed width that keeps a digit following them from being read as
  // part of the code.
  const Case cases[] = {
      {"/srv/bbs/tw2002/TWSECT.DAT", "/srv/bbs/tw2002/TWSECT.DAT"},
      {"it's a dir/with spaces\\", "it's a dir/with spaces\\"},  // printable: as it is
      {"/srv/\x82t\xE9", "/srv/\x82t\xE9"},
      {"/srv/a\nb", "$'/srv/a\\nb'"},
      {std::string("x\0y", 3), "$'x\\000y'"},
      {"\x1b[2J'q'\\\r\t\a\x7f", "$'\\033[2J\\'q\\'\\\\\\r\\t\\a\\177'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownPath(c.in), c.out) << c.in;
}

TEST(NumberTexts, GroupedReal) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  // The width is a minimum that counts the commas: 1234567 in width 8 still comes out nine
  // characters long. Rounding comes before grouping, so 999.999 with two decimals gains a digit
  // and a comma.
  const Case cases[] = {
      {1234.5, 10, 2, "  1,234.50"},
      {0, 10, 2, "      0.00"},
      {123, 0, 0, "123"},
      {123456, 0, 0, "123,456"},
      {1234567.891, 0, 2, "1,234,567.89"},
      {999.999, 8, 2, "1,000.00"},
      {12345678, 10, 0, "12,345,678"},
      {1234567, 8, 0, "1,234,567"},
      {-1234.5, 0, 1, "-1,234.5"},
      {-123, 6, 0, "  -123"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedReal(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(NumberTexts, GroupedNumberText) {
  struct Case {
    const char* in;
    const char* out;
  };
  // This works on text that is already aligned. Each comma uses up one leading blank while there
  // are any, so a column keeps its width: three blanks and 1234567 become one blank and 1,234,567,
  // ten characters both times. Without blanks the text grows. A minus sign is not followed by a
  // comma.
  const Case cases[] = {
      {"1234567", "1,234,567"},
      {"123", "123"},
      {"123456", "123,456"},
      {"1234", "1,234"},
      {"1234.5", "1,234.5"},
      {"  1234", " 1,234"},
      {"   1234567", " 1,234,567"},
      {"", ""},
      {"12", "12"},
      {"-123456", "-123,456"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedNumberText(c.in), c.out) << c.in;
}

TEST(NumberTexts, IntText) {
  EXPECT_EQ(IntText(42, 5), "   42");
  EXPECT_EQ(IntText(-7, 0), "-7");
  EXPECT_EQ(IntText(123456, 3), "123456");
  EXPECT_EQ(IntText(-2147483648LL, 11), "-2147483648");
}

TEST(NumberTexts, IntTextAtTheEdges) {
  // The lowest value has no positive counterpart in 64 bits, so it cannot be made by negating and
  // printing the digits.
  EXPECT_EQ(IntText(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808");
  EXPECT_EQ(IntText(std::numeric_limits<std::int64_t>::max(), 25), "      9223372036854775807");
  EXPECT_EQ(IntText(0, 1), "0");
  EXPECT_EQ(IntText(7, 300), std::string(254, ' ') + "7") << "the width is cut at 255";
  EXPECT_EQ(IntText(7, -4), "7");
  std::string text = "n=";
  AppendInt(text, -12);
  AppendInt(text, 0);
  // The two numbers are appended one after the other, -12 and then 0; this is not the number -120.
  EXPECT_EQ(text, "n=-120");
}

// Concat gives what the operator+ chains it stands for give, for every
// kind of piece a status line is made of.
TEST(ConcatTest, SameTextAsTheChainOfPieces) {
  const std::string name = "Kaldorn Star Empire";
  const std::string_view view = "view";
  struct Case {
    std::string made;
    std::string expected;
  };
  // The lowest int32 is written as a subtraction because 2147483648 does not fit an int. The row
  // of 300 characters shows that Concat does not cut at the 255 that limits IntText's padding.
  const Case cases[] = {
      {Concat(), ""},
      {Concat(""), ""},
      {Concat(Red(), "  \xAF Deleting ", LightRed(), std::int32_t{-2147483647 - 1}, Red(), " fighters in sector ",
              LightRed(), 4999),
       Red() + "  \xAF Deleting " + LightRed() + "-2147483648" + Red() + " fighters in sector " + LightRed() + "4999"},
      {Concat(name, view, std::int16_t{-32768}, std::uint16_t{65535}, std::size_t{0}, std::int64_t{1} << 40),
       name + std::string(view) + "-32768" + "65535" + "0" + "1099511627776"},
      {Concat(std::string(300, 'x'), 5), std::string(300, 'x') + "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
  // Into a text that held a longer line: only the new line is left.
  std::string line = std::string(200, 'x');
  // The address is compared to show that the caller's own string is returned, not a copy.
  EXPECT_EQ(&ConcatInto(line, "Sector ", 12), &line);
  EXPECT_EQ(line, "Sector 12");
  // Without pieces the old content still goes.
  EXPECT_EQ(ConcatInto(line), "");
  // A byte is a character or a number; neither is guessed.
  static_assert(!detail::Number<char> && !detail::Number<unsigned char> && !detail::Number<signed char> &&
                !detail::Number<bool>);
  static_assert(detail::Number<short> && detail::Number<unsigned long long>);
}

TEST(ColourSelectors, EachSequenceIsMadeOnce) {
  // The selectors hand out the same text every time: a caller may keep it.
  EXPECT_EQ(&Green(), &Green());
  // ColorCode and the named selector give the same object, so the text is stored once for both.
  EXPECT_EQ(&ColorCode(2, 0), &Green());
  EXPECT_EQ(&ColorCode(2 + 32, 8), &Green()) << "the foreground is taken modulo 32, the background modulo 8";
  EXPECT_EQ(&SeparatorLine(), &SeparatorLine());
}

TEST(NumberTexts, TextToInt) {
  struct Case {
    const char* in;
    std::int32_t value;
  };
  // Blanks are dropped wherever they stand, even between the sign and the digits, but a tab is not
  // a blank. Anything else that is not a number gives 0, and so does a value outside int32, which
  // is not clamped: 2147483648 gives 0 while -2147483648 still fits. A caller cannot tell a bad
  // text from a real zero.
  const Case cases[] = {
      {" 1 2 ", 12},
      {"12x", 0},
      {"", 0},
      {"   ", 0},
      {"-15", -15},
      {"+7", 7},
      {"-", 0},
      {"1-2", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"007", 7},
      {" - 5", -5},
      {"+ ", 0},
      {" 4 -", 0},
      {"   7", 7},
      {"1\t2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.in), c.value) << c.in;
}

TEST(TextHelpers, Layout) {
  const std::string title = "THE KALDORNS  v2.0.";
  ASSERT_EQ(title.size(), 19u);
  // 79 - 19 leaves 60 blanks, 30 on either side.
  EXPECT_EQ(CenterText(title, 79), std::string(30, ' ') + title + std::string(30, ' '));
  // An odd blank goes to the right: 5 - 2 = 3 is split into one before and two after.
  EXPECT_EQ(CenterText("ab", 5), " ab  ");
  EXPECT_EQ(CenterText("abcdef", 3), "abcdef");
  EXPECT_EQ(PadText("ab", 4, true), "ab  ");
  EXPECT_EQ(PadText("ab", 4, false), "  ab");
  // Text longer than the width is returned whole, as CenterText does above.
  EXPECT_EQ(PadText("abcde", 4, false), "abcde");
  EXPECT_EQ(RepeatChar(3, '*'), "***");
  EXPECT_EQ(RepeatChar(0, '*'), "");
  EXPECT_EQ(RepeatChar(-2, '*'), "");
  EXPECT_EQ(RepeatChar(1000, '*').size(), kMaxText);
  // StripSpaces also removes the blanks inside the text, whereas the Trim functions touch only the
  // ends.
  EXPECT_EQ(StripSpaces(" a b  c "), "abc");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("    "), "");
}

TEST(TextHelpers, UpperTextUsesTheCp437Table) {
  EXPECT_EQ(UpperText("Kaldorn star 12!"), "KALDORN STAR 12!");
  // u e a-umlaut a-ring c-cedilla ae o-umlaut n-tilde to their capitals
  EXPECT_EQ(UpperText("\x81\x82\x84\x86\x87\x91\x94\xA4"), "\x9A\x90\x8E\x8F\x80\x92\x99\xA5");
  // Letters without a CP437 capital, capitals and symbols stay.
  EXPECT_EQ(UpperText("\x83\x85\xA0\x9A\x90\xAF\xE0"), "\x83\x85\xA0\x9A\x90\xAF\xE0");
  // '{' comes right after 'z', so a letter range one too long would turn it into '['.
  EXPECT_EQ(UpperChar('{'), '{');
}

}  // namespace
}  // namespace console
