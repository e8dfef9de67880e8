// Colour selectors and the text and number helpers of the status lines.
// Texts are CP437 byte strings; the status texts are cut at 255 characters.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

namespace console {

inline constexpr std::size_t kMaxText = 255;
inline constexpr char kChevron = '\xAF';  // the CP437 chevron

// ESC "[" foreground entry, background entry, "m". The sequences are made
// once; each is kept for the whole run.
const std::string& ColorCode(int foreground, int background);
const std::string& Green();
const std::string& Red();
const std::string& Magenta();
const std::string& LightGray();
const std::string& DarkGray();
const std::string& LightBlue();
const std::string& BlinkLightBlue();
const std::string& LightGreen();
const std::string& LightCyan();
const std::string& LightRed();
const std::string& BlinkLightRed();
const std::string& LightMagenta();
const std::string& Yellow();
const std::string& White();

// 40 "-" and 39 "=" alternating, starting and ending with "-".
const std::string& SeparatorLine();

// Appends value in decimal, a minus sign first when negative.
void AppendInt(std::string& text, std::int64_t value);

namespace detail {
struct Digits {
  char text[20];
  std::uint8_t size;
  std::string_view View() const { return {text, size}; }
};
Digits DecimalDigits(std::int64_t value);
inline std::string_view Piece(std::string_view text) { return text; }
inline std::string_view Piece(const char* text) { return text; }
inline std::string_view Piece(const std::string& text) { return text; }
// Integers only: a character (of any char type) or a bool is no number here.
template <class T>
concept Number = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                 !std::same_as<T, signed char> && !std::same_as<T, unsigned char> && !std::same_as<T, char8_t>;
template <Number T>
Digits Piece(T value) {
  return DecimalDigits(static_cast<std::int64_t>(value));
}
inline std::string_view View(std::string_view text) { return text; }
inline std::string_view View(const Digits& digits) { return digits.View(); }
inline char* CopyPiece(char* out, std::string_view piece) {
  if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}
}  // namespace detail

// One text from its pieces, texts and integers (in decimal), in text (what
// it held is replaced; its room is kept, so a line made once per record
// needs no allocation after the first). No piece may be text itself.
template <class... Parts>
const std::string& ConcatInto(std::string& text, const Parts&... parts) {
  const std::tuple pieces{detail::Piece(parts)...};
  std::apply(
      [&text](const auto&... p) {
        // Sized once, then each piece copied into its place: a line of a
        // dozen pieces costs one resize instead of a dozen appends.
        text.clear();
        text.resize((detail::View(p).size() + ... + 0));
        char* out = text.data();
        ((out = detail::CopyPiece(out, detail::View(p))), ...);
        (void)out;  // a text of no pieces
      },
      pieces);
  return text;
}

// The same as a text of its own, made with one allocation.
template <class... Parts>
std::string Concat(const Parts&... parts) {
  std::string text;
  ConcatInto(text, parts...);
  return text;
}

std::string StripAnsi(std::string_view text);

// Text the system did not write itself (a name from a game record, a field of
// another file, an argument) as it goes into a status line, a log line or a
// message: each control byte (0-31 and 127) becomes "?", so the screen and the
// log show the same and only the program's own colours and line ends reach a
// terminal or a line-based file. Every other byte stays: the high CP437
// characters, 0x9B (the game's cent sign) among them. Clean text is returned
// unchanged.
std::string ShownText(std::string_view text);
// The same appended to text, in place.
void AppendShownText(std::string& text, std::string_view part);
bool HoldsControlBytes(std::string_view text);
// The text before its first CR or LF; all of it when it holds neither.
std::string_view BeforeLineEnd(std::string_view text);
// A path as GNU tools show one that holds control bytes: $'...' with the
// shell's escapes (\n, \r, \t, \033, \', \\); any other path unchanged.
std::string ShownPath(std::string_view path);
std::string RepeatChar(int n, char c);
std::string StripSpaces(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Trim(std::string_view s);
std::string PadText(std::string_view s, int width, bool padRight);
std::string CenterText(std::string_view s, int width);
std::string IntText(std::int64_t value, int width = 0);
std::string GroupedReal(double value, int width, int decimals);
std::string GroupedNumberText(std::string_view s);
std::int32_t TextToInt(std::string_view s);
std::string UpperText(std::string_view s);
std::uint8_t UpperChar(std::uint8_t ch);  // the CP437 upper-case table

}  // namespace console
