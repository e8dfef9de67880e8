// The screens' glyphs in the locale's character set: UTF-8 as it always
// was; ISO-8859-1 with the characters it has and the nearest ASCII for the
// rest; ASCII for the C locale and for a set iconv does not know.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/glyphs.h"
#include "console/screen.h"

namespace {

using console::Glyphs;

// Whether a text holds a UTF-8 multibyte sequence: a lead byte followed by
// the continuation bytes it asks for.
bool HoldsUtf8Sequence(const std::string& text) {
  // Walks the text from each byte as a possible lead byte, so a match may start anywhere; an empty
  // text gives false.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The top bits of a lead byte tell how many bytes follow: 0xC2 asks for one, 0xE2 for two,
    // 0xF0 for three. ASCII and continuation bytes such as 0x94 give 0 and are passed over.
    const std::size_t more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    // The last continuation byte sits at i + more, so that index must lie inside the text before
    // it is read.
    if (more == 0 || i + more >= text.size()) continue;
    bool all = true;
    for (std::size_t k = 1; k <= more; ++k) all = all && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (all) return true;
  }
  return false;
}

std::string AllGlyphs(const Glyphs& g) {
  std::string all;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int ch = 0; ch < 256; ++ch) all += g.Of(static_cast<std::uint8_t>(ch));
  return all;
}

TEST(Glyphs, EachSetShowsEachCellAsItsCharacterOrTheNearest) {
  struct Case {
    const char* codeset;
    std::uint8_t ch;
    const char* shown;
  };
  const Case cases[] = {
      {"UTF-8", 0xAF, "\xC2\xBB"},
      {"UTF-8", 0xC4, "\xE2\x94\x80"},
      {"utf8", 0x82, "\xC3\xA9"},
      {"UTF-8", 0x10, "\xE2\x96\xBA"},
      {"ISO-8859-1", 0xAF, "\xBB"},
      {"ISO-8859-1", 0x82, "\xE9"},
      {"ISO-8859-1", 0x9C, "\xA3"},
      {"ISO-8859-1", 0xF8, "\xB0"},
      {"ISO-8859-1", 0xFF, "\xA0"},
      {"ISO-8859-1", 0xC4, "-"},
      {"ISO-8859-1", 0xB3, "|"},
      {"ISO-8859-1", 0xDA, "+"},
      {"ISO-8859-1", 0xCD, "="},
      {"ISO-8859-1", 0xB1, "#"},
      {"ISO-8859-1", 0xDB, "#"},
      {"ISO-8859-1", 0x10, ">"},
      {"ISO-8859-1", 0x19, "v"},
      {"ISO-8859-1", 0x00, " "},
      {"ISO-8859-1", 0x7F, "^"},
      {"ISO-8859-1", 'K', "K"},
      {"ANSI_X3.4-1968", 0xAF, ">"},
      {"ANSI_X3.4-1968", 0x82, "e"},
      {"ANSI_X3.4-1968", 0x9C, "L"},
      {"ANSI_X3.4-1968", 0xE3, "p"},
      {"NO-SUCH-CHARACTER-SET", 0xAE, "<"},
      {"NO-SUCH-CHARACTER-SET", 0xC4, "-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Glyphs::ForCodeset(c.codeset).Of(c.ch), c.shown) << c.codeset << " " << int(c.ch);
}

TEST(Glyphs, OutsideUtf8EveryCellIsOneByteAndNoneIsUtf8OrAControl) {
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "KOI8-R"}) {
    const Glyphs g = Glyphs::ForCodeset(codeset);
    EXPECT_FALSE(g.utf8());
    for (int ch = 0; ch < 256; ++ch) {
      const std::string& shown = g.Of(static_cast<std::uint8_t>(ch));
      // A wrong size ends the test here, so the two checks below look at the cell's one and only
      // byte.
      ASSERT_EQ(shown.size(), 1u) << codeset << " " << ch;
      // Where char is signed, 0xBB would be negative and fail this comparison without the cast.
      EXPECT_GE(static_cast<unsigned char>(shown[0]), 0x20) << codeset << " " << ch;
      EXPECT_NE(shown[0], '\x7F') << codeset << " " << ch;
    }
    // Of the four sets only this one is held to seven bits; the others may use the upper half.
    if (std::string(codeset) == "ANSI_X3.4-1968")
      for (char c : AllGlyphs(g)) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  }
  // Counter-check that the helper does find sequences when the set is UTF-8.
  EXPECT_TRUE(HoldsUtf8Sequence(AllGlyphs(Glyphs::Utf8())));
}

TEST(Glyphs, TextKeepsLineEndsAndConvertsTheRest) {
  // The tab, CR and LF come through unchanged although the cells of those codes have glyphs of
  // their own.
  EXPECT_EQ(Glyphs::ForCodeset("ISO-8859-1").Text("\xAF Reading\tKALDORNS.INI\r\n"), "\xBB Reading\tKALDORNS.INI\r\n");
  EXPECT_EQ(Glyphs::Utf8().Text("\xAF x"), "\xC2\xBB x");
}

TEST(Glyphs, ThePlainScreenWritesTheSetsBytes) {
  // The input ends in CR LF, yet a bare LF is expected: the plain screen writes one newline for
  // the pair.
  const std::pair<const char*, std::string> cases[] = {
      {"ISO-8859-1", "\xBB Sector | -\n"},
      {"UTF-8", "\xC2\xBB Sector \xE2\x94\x82 \xE2\x94\x80\n"},
  };
  for (const auto& [codeset, expected] : cases) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      // The inner block destroys the screen before the file is rewound, so anything written on
      // destruction is read too and the screen never outlives its file.
      auto screen = console::MakePlainScreen(out, Glyphs::ForCodeset(codeset));
      for (char c : std::string("\xAF Sector \xB3 \xC4\r\n")) screen->Put(static_cast<std::uint8_t>(c));
    }
    std::rewind(out);
    std::string got;
    // An int keeps EOF apart from the byte 0xFF, which a char could confuse with it.
    for (int c; (c = std::fgetc(out)) != EOF;) got += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(got, expected) << codeset;
  }
}

}  // namespace
