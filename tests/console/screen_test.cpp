// What the plain and terminal screens print.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "console/text.h"
#include "support/memory_file_io.h"

namespace console {
namespace {

// Runs f on a screen writing into a temporary file and returns what was
// printed, the screen destroyed first.
template <typename Make, typename F>
std::string Printed(Make make, F f) {
  // The temporary file vanishes when it is closed, so nothing is left on disk however the test
  // ends.
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  {
    // The inner block is there for its end: the screen dies before the file is read, so whatever
    // its destructor prints is part of the returned text. The terminal test relies on this to see
    // the closing sequences, and the prompt test to see its last line ended.
    std::unique_ptr<Screen> screen = make(out);
    f(*screen);
  }
  // One stream is first written and then read, and C asks for a flush or a repositioning between
  // the two.
  std::fflush(out);
  std::rewind(out);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  std::fclose(out);
  return text;
}

// The console is built inside the callback on top of the screen, so it is gone before the screen
// is destroyed. The test gets both, because some steps (MoveTo, Clear) go straight to the screen
// while the rest pass through the console.
std::string PlainPrinted(const std::function<void(Screen&, Console&)>& f) {
  return Printed([](std::FILE* out) { return MakePlainScreen(out); },
                 [&](Screen& screen) {
                   io::MemoryFileIo io;
                   Console console(screen, io);
                   f(screen, console);
                 });
}

// The writer hands the screens stretches of text and of parameters at
// once; what they print and hold must be what the same bytes one at a time
// give, however the texts are cut into writes.
TEST(StretchedWrites, PrintWhatSingleBytesPrint) {
  // No expected output is written down for these texts; two ways of writing them must agree. They
  // cover a coloured status line, single control bytes, cursor moves with save and restore, a
  // parameter of 300 digits and empty parameters, a lone ESC at the very end, and a text that
  // starts in the middle of a sequence.
  const std::string texts[] = {
      Green() + "\xAF Deleting " + LightRed() + "3000" + Red() + " deployed fighters in sector " + LightRed() + "5",
      "abc\rXY\bZ\a\tT\x0c" + Yellow() + "after the clear",
      "\x1b[5;10Hplaced\x1b[2Aup\x1b[s\x1b[3Cright\x1b[uback\x1b[K",
      "\x1b[" + std::string(300, '1') + ";32mcut parameters\x1b[;;m\x1b[1;;44mx",
      "\x01\x7f\x9b high \xdb\xb0 end\x1b",
      "[1;31mafter a cut sequence\x1b[7mreversed",
  };
  for (const std::string& text : texts) {
    // Small pieces cut escape sequences apart. With pieces of 3, the first text arrives as ESC [
    // 0, then ;32, then ;40, then the final m together with the first two bytes of text. The last
    // size sends the text in one write.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, text.size()}) {
      const auto pieces = [&](auto write) {
        // The last piece may be shorter, since substr stops at the end of the text.
        for (std::size_t at = 0; at < text.size(); at += piece) write(std::string_view(text).substr(at, piece));
      };
      const auto bytes = [&](auto write) {
        for (char c : text) write(c);
      };
      const std::string whole = PlainPrinted([&](Screen& screen, Console&) {
        AnsiWriter writer(screen);
        pieces([&](std::string_view p) { writer.Write(p); });
        // Text follows TextDone on purpose: the return and "over" land wherever the text left the
        // line, so a difference in leftover state shows up in the print. For the text that ends in
        // ESC, the return comes right after that ESC.
        screen.TextDone();
        writer.Write("\rover");
      });
      const std::string single = PlainPrinted([&](Screen& screen, Console&) {
        AnsiWriter writer(screen);
        // The cast selects the overload for a single byte, the one that the stretches are measured
        // against.
        bytes([&](char c) { writer.Write(static_cast<std::uint8_t>(c)); });
        screen.TextDone();
        writer.Write(static_cast<std::uint8_t>('\r'));
        for (char c : std::string_view("over")) writer.Write(static_cast<std::uint8_t>(c));
      });
      EXPECT_EQ(whole, single) << "pieces of " << piece << ": " << ShownText(text);

      // The plain print shows neither colours nor cursor position, so the same two ways of writing
      // are compared again on screens that hold cells.
      VirtualScreen a, b;
      AnsiWriter wa(a), wb(b);
      pieces([&](std::string_view p) { wa.Write(p); });
      bytes([&](char c) { wb.Write(static_cast<std::uint8_t>(c)); });
      // Rows and columns count from 1. The assertions inside end the test at the first differing
      // cell, which avoids a failure for each cell after it.
      for (int row = 1; row <= Screen::kRows; ++row)
        for (int column = 1; column <= Screen::kColumns; ++column) {
          ASSERT_EQ(a.At(column, row).ch, b.At(column, row).ch) << column << "," << row << ": " << ShownText(text);
          ASSERT_EQ(a.At(column, row).attribute, b.At(column, row).attribute) << column << "," << row;
        }
      // Equal cells do not prove equal state: a cursor or colour that differs would show only in
      // the next write.
      EXPECT_EQ(a.Column(), b.Column());
      EXPECT_EQ(a.Row(), b.Row());
      EXPECT_EQ(a.Attribute(), b.Attribute());
    }
  }
}

TEST(Cp437, ToUtf8) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"},
      {0x07, "\x07"},
      {0xAF, "\xC2\xBB"},  // »
      {0x80, "\xC3\x87"},
      {0x9E, "\xE2\x82\xA7"},
      {0xB3, "\xE2\x94\x82"},  // Ç ₧ │
      {0xDB, "\xE2\x96\x88"},
      {0xE1, "\xC3\x9F"},
      {0xFF, "\xC2\xA0"},  // █ ß nbsp
  };
  // A uint8_t would be streamed as a character, so the cast makes a failure name the code.
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8(c.ch), c.utf8) << int(c.ch);
  EXPECT_EQ(Cp437ToUtf8(std::string("\xAF ok")), "\xC2\xBB ok");
  // The two conversions differ below 0x20: Cp437ToUtf8 passes 0x07 through as the control byte,
  // while the glyph form returns the picture the code page draws there, and a space for 0.
  EXPECT_EQ(Cp437GlyphUtf8(0), " ");
  EXPECT_EQ(Cp437GlyphUtf8(1), "\xE2\x98\xBA");     // ☺
  EXPECT_EQ(Cp437GlyphUtf8(0x1B), "\xE2\x86\x90");  // ←
  EXPECT_EQ(Cp437GlyphUtf8(0x7F), "\xE2\x8C\x82");  // ⌂
}

// Colours are dropped but the blanks after "taken." stay. LineEnd::kSame leaves the line open, so
// "done" continues it.
TEST(PlainScreen, AColouredStatusLineIsBareText) {
  EXPECT_EQ(PlainPrinted([](Screen&, Console& c) {
              c.StatusLine(Green() + "  \xAF Sector " + Yellow() + "12" + Green() + " taken.   ");
              c.StatusLine(White() + "\xAF Checking Day... ", LineEnd::kSame);
              c.StatusLine(Green() + "done");
            }),
            "  \xC2\xBB Sector 12 taken.   \n\xC2\xBB Checking Day... done\n");
}

// The first line has already ended when the cursor moves back up, so it stays in the output and
// the new text follows as a line of its own. That line is left open, and "next" lands after its
// trailing blanks.
TEST(PlainScreen, AnOverwrittenLineShowsItsLastState) {
  EXPECT_EQ(PlainPrinted([](Screen&, Console& c) {
              c.StatusLine(BlinkLightBlue() + "Computing shortest path...", InLog::kNo);
              c.AnsiWrite("\x1b[A\r");
              c.StatusLine(LightBlue() + "Computed.                 ", LineEnd::kSame, InLog::kNo);
              c.StatusLine("next");
            }),
            "Computing shortest path...\nComputed.                 next\n");
}

TEST(PlainScreen, PromptsAppearBeforeInputAndClearsEndLines) {
  EXPECT_EQ(PlainPrinted([](Screen& s, Console& c) {
              // The source takes the place of the keyboard. Its "100" is expected in the output
              // with a line end, so a captured run shows what was answered.
              c.SetLineSource([](std::string& line) {
                line = "100";
                return true;
              });
              // Moving to row 17 must not print blank lines, and neither must the later move to
              // row 5.
              s.MoveTo(1, 17);
              c.DirectWrite("Maximum Course Length (ENTER = 255): ", 2);
              std::string line;
              c.ReadLine(line);
              c.AnsiWrite("pending");
              // Clear ends the open line "pending" instead of wiping it. "row five" gets its line
              // end although none was written, because the screen is destroyed with that line
              // open.
              s.Clear();
              c.AnsiWrite("\x1b[5;1Hrow five");
            }),
            "Maximum Course Length (ENTER = 255): 100\npending\nrow five\n");
}

// Captured output holds every line whole, as the log does: no wrap at
// column 80, and no last-cell rule once the cursor has reached row 25.
TEST(PlainScreen, LongLinesArePrintedWhole) {
  // The counts put the cursor at the top, a little below it, and past the last row before the long
  // lines start.
  for (int before : {0, 3, 30}) {
    SCOPED_TRACE(before);
    std::string expected;
    const std::string out = PlainPrinted([&](Screen&, Console& c) {
      for (int n = 0; n < before; ++n) c.StatusLine(Green() + "line " + std::to_string(n));
      for (std::size_t width : {79u, 80u, 81u, 86u, 170u}) {
        std::string text(width, 'x');
        // The closing E marks the last character, so one that is lost, doubled or moved to another
        // line breaks the comparison.
        text.back() = 'E';
        c.StatusLine(Green() + text);
      }
    });
    for (int n = 0; n < before; ++n) expected += "line " + std::to_string(n) + "\n";
    for (std::size_t width : {79u, 80u, 81u, 86u, 170u}) expected += std::string(width - 1, 'x') + "E\n";
    EXPECT_EQ(out, expected);
  }
}

TEST(PlainScreen, NoEscapeSequencesOrControlBytes) {
  const std::string out = PlainPrinted([](Screen&, Console& c) {
    c.StatusLine(Red() +
                 "bell\a and \x01 and \x1b"
                 "Q");
    c.DirectWrite("raw \x1b[1m", 7);
    c.DirectLine();
  });
  // The cast matters where char is signed: the bytes of UTF-8 glyphs would be negative there and
  // fail the comparison with 0x20.
  for (char ch : out) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << int(ch);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(TerminalScreen, DrawsWithSgrAndRestoresTheTerminal) {
  const std::string out = Printed([](std::FILE* f) { return MakeTerminalScreen(f, true); },
                                  [](Screen& s) {
                                    EXPECT_TRUE(s.IsTerminal());
                                    io::MemoryFileIo io;
                                    Console c(s, io);
                                    c.StatusLine(Yellow() + "\xAF 12");
                                    s.SetWindow(1, 5, 80, 23);
                                  });
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  // Colour and text must be adjacent, with the CP437 byte 0xAF already turned into UTF-8.
  EXPECT_NE(out.find("\x1b[0;1;33;40m\xC2\xBB 12"), std::string::npos);
  EXPECT_NE(out.find("\x1b[5;23r"), std::string::npos);
  // The search runs from the end, so it finds the last reset of rendition and scroll region. The
  // cursor must be made visible after that point.
  const std::size_t reset = out.rfind("\x1b[0m\x1b[r");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h", reset), std::string::npos);
}

TEST(TerminalScreen, WithoutColourNoRenditionIsSent) {
  const std::string out = Printed([](std::FILE* f) { return MakeTerminalScreen(f, false); },
                                  [](Screen& s) {
                                    io::MemoryFileIo io;
                                    Console c(s, io);
                                    c.StatusLine(Yellow() + "plain " + Red() + "text");
                                  });
  // The colour change falls between the two words, so finding them side by side shows that nothing
  // was sent there.
  EXPECT_NE(out.find("plain text"), std::string::npos);
  // The colour selectors' sequences start with ESC [ 0 ; so this prefix catches them, while a bare
  // reset (ESC [ 0 m) may still occur.
  EXPECT_EQ(out.find("\x1b[0;"), std::string::npos);
}

TEST(TerminalScreen, ControlBytesInCellsAreShownAsGlyphs) {
  const std::string out = Printed([](std::FILE* f) { return MakeTerminalScreen(f, true); },
                                  [](Screen& s) {
                                    io::MemoryFileIo io;
                                    Console c(s, io);
                                    // The literal is split because b is a hex digit: in one piece,
                                    // the escape \x1b would swallow it.
                                    c.DirectWrite(
                                        "a\x1b"
                                        "b\x01",
                                        7);
                                  });
  EXPECT_NE(out.find("a\xE2\x86\x90"
                     "b\xE2\x98\xBA"),
            std::string::npos);
}

}  // namespace
}  // namespace console

namespace console {
namespace {

// Standard output on /dev/null (cron's >/dev/null): the status lines are
// not drawn, and the log still gets every one of them; on a file they are
// printed as before.
TEST(StdoutScreen, NothingIsDrawnForTheNullDeviceAndTheLogIsWhole) {
  struct Case {
    const char* path;
    bool discards;
  };
  for (const Case c : {Case{"/dev/null", true}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.path ? c.path : "a file");
    // Text still buffered for the real standard output has to leave before the descriptor is
    // switched, or it would end up in the target.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    std::FILE* target = c.path ? std::fopen(c.path, "w") : std::tmpfile();
    ASSERT_NE(target, nullptr);
    ::dup2(::fileno(target), STDOUT_FILENO);
    // The screen is made after the switch, since its answer depends on what standard output is at
    // that moment.
    std::unique_ptr<Screen> screen = MakeStdoutScreen();
    // The answer is kept and checked after standard output is restored, so that a failure message
    // is not written into the target.
    const bool discards = screen->Discards();
    io::MemoryFileIo io;
    {
      // The console refers to the screen and must be gone before the reset below.
      Console console(*screen, io);
      console.log().Open("KALDORNS.LOG", true, "03/07/89", "09:05:07 PM");
      console.SetLogging(true);
      console.StatusLine(Green() + "\xAF Checking Day... ", LineEnd::kSame);
      console.StatusLine(White() + "Done");
      console.log().Close();
    }
    // Destroyed and flushed while the target is still in place, so the last output does not reach
    // the real standard output.
    screen.reset();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::fclose(target);
    EXPECT_EQ(discards, c.discards);
    // The log keeps what the plain print drops: colour sequences and the raw 0xAF byte, with CR LF
    // at the end. The two calls form one line because the first used kSame.
    EXPECT_NE(io.FileText("KALDORNS.LOG").find(Green() + "\xAF Checking Day... " + White() + "Done\r\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace console
