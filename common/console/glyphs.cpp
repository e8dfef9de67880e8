/*
 * Builds a table of 256 strings, one per CP437 byte, and later answers lookups from it alone.
 * ForLocale takes the codeset name from the environment and hands it to ForCodeset, which fills
 * the table with UTF-8 glyphs or tries iconv on each byte outside printable ASCII. NearestAscii
 * supplies whatever the conversion cannot give. The iconv descriptor lives only while the table is
 * filled.
 */
#include "console/glyphs.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

#include "console/screen.h"

namespace console {

namespace {

// The nearest ASCII characters of CP437 0-31 (the PC's glyphs), 128-255, and
// 127 (the house).
constexpr char kNearLow[33] = " oo*****#oo*****><|!PS-|^v><L-^v";
// Indexed by the byte minus 0x80: 0xC4, the horizontal box line, is entry 68, the fifth character
// of row C0, '-'.
constexpr char kNearHigh[129] =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--%%!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFOOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0

bool IsUtf8Name(std::string_view codeset) {
  std::string name;
  for (char c : codeset)
    if (c != '-' && c != '_') name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name == "UTF8";
}

// One glyph in the target set through iconv; "" when the set lacks it.
std::string Convert(iconv_t cd, const std::string& utf8) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  char in[8], out[16];
  std::size_t inLeft = utf8.copy(in, sizeof in), outLeft = sizeof out;
  char* inPtr = in;
  char* outPtr = out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return {};
  // Writes any bytes needed to return to the initial shift state. In a stateful set they lengthen
  // the result, so ForCodeset's one-byte test rejects it.
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return {};
  return std::string(out, static_cast<std::size_t>(outPtr - out));
}

}  // namespace

char NearestAscii(std::uint8_t ch) {
  if (ch < 0x20) return kNearLow[ch];
  // Tested before the ASCII range below, which would otherwise return 127 as a control character.
  if (ch == 0x7F) return '^';
  if (ch < 0x80) return static_cast<char>(ch);
  return kNearHigh[ch - 0x80];
}

Glyphs Glyphs::Utf8() {
  Glyphs g;
  g.utf8_ = true;
  for (int ch = 0; ch < 256; ++ch)
    g.glyphs_[static_cast<std::size_t>(ch)] = Cp437GlyphUtf8(static_cast<std::uint8_t>(ch));
  return g;
}

Glyphs Glyphs::ForCodeset(std::string_view codeset) {
  // UTF-8 must branch off here, because the one-byte test below would replace its multi-byte
  // glyphs with ASCII.
  if (IsUtf8Name(codeset)) return Utf8();
  Glyphs g;
  iconv_t cd = iconv_open(std::string(codeset).c_str(), "UTF-8");
  for (int ch = 0; ch < 256; ++ch) {
    const auto c = static_cast<std::uint8_t>(ch);
    std::string& glyph = g.glyphs_[static_cast<std::size_t>(ch)];
    if (ch >= 0x20 && ch < 0x7F) {
      glyph = std::string(1, static_cast<char>(ch));
      continue;
    }
    // In ISO-8859-1, 0x81 becomes the single byte FC and is kept. With no descriptor the glyph
    // stays empty and takes the ASCII fallback.
    if (cd != reinterpret_cast<iconv_t>(-1)) glyph = Convert(cd, Cp437GlyphUtf8(c));
    // A converted glyph must stay one printable cell: no control bytes.
    if (glyph.size() != 1 || static_cast<unsigned char>(glyph[0]) < 0x20 || glyph[0] == 0x7F)
      glyph = std::string(1, NearestAscii(c));
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return g;
}

std::string Glyphs::LocaleCodeset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) return "ANSI_X3.4-1968";
  const char* codeset = nl_langinfo_l(CODESET, loc);
  // Copied before freelocale, since the returned text may belong to the locale object.
  std::string name = codeset ? codeset : "ANSI_X3.4-1968";
  freelocale(loc);
  return name;
}

std::string Glyphs::Text(std::string_view cp437) const {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    // Where char is signed, a byte such as 0xC4 is negative and would pass the ASCII test without
    // this cast.
    const auto ch = static_cast<std::uint8_t>(c);
    if (ch < 0x80)
      out += c;
    else
      out += glyphs_[ch];
  }
  return out;
}

Glyphs Glyphs::ForLocale() { return ForCodeset(LocaleCodeset()); }

}  // namespace console
