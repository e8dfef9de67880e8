// How the screens show the CP437 characters: each cell's glyph in the
// character set of the terminal's locale. In UTF-8 every glyph has its own
// character; in another set (ISO-8859-1, ASCII, ...) a glyph the set holds is
// converted with iconv, and any other becomes the nearest ASCII character
// (box lines - | +, shades and blocks #, arrows < > ^ v, accented letters
// without their accents), so each cell still shows as one character. Only
// the screen is converted: the run log keeps the CP437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

class Glyphs {
 public:
  // The glyphs in UTF-8 (Cp437GlyphUtf8).
  static Glyphs Utf8();
  // The glyphs in a character set named as iconv and nl_langinfo name it
  // ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"); a set iconv does not know
  // gets ASCII.
  static Glyphs ForCodeset(std::string_view codeset);
  // The character set of the environment's LC_CTYPE (LC_ALL, LC_CTYPE, LANG),
  // looked up without changing the program's own locale; ASCII when the
  // locale named there is not installed.
  static Glyphs ForLocale();
  // The codeset of the environment's locale, as nl_langinfo(CODESET) says it.
  static std::string LocaleCodeset();

  const std::string& Of(std::uint8_t ch) const { return glyphs_[ch]; }
  // A CP437 text for a line of output: ASCII bytes as they are (line ends
  // and tabs included), the others as their glyphs.
  std::string Text(std::string_view cp437) const;
  bool utf8() const { return utf8_; }

 private:
  std::array<std::string, 256> glyphs_;
  bool utf8_ = false;
};

// The nearest ASCII character of a CP437 glyph (a printable one, or a blank).
char NearestAscii(std::uint8_t ch);

}  // namespace console
