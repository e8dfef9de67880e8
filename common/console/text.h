// Colour selectors and the text and number helpers of the status lines.
// Texts are CP437 byte strings; the status texts are cut at 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t kMaxText = 255;
inline constexpr char kChevron = '\xAF';  // the CP437 chevron

// ESC "[" foreground entry, background entry, "m".
std::string ColorCode(int foreground, int background);
std::string Green();
std::string Red();
std::string Magenta();
std::string LightGray();
std::string DarkGray();
std::string LightBlue();
std::string BlinkLightBlue();
std::string LightGreen();
std::string LightCyan();
std::string LightRed();
std::string BlinkLightRed();
std::string LightMagenta();
std::string Yellow();
std::string White();

// 40 "-" and 39 "=" alternating, starting and ending with "-".
std::string SeparatorLine();

std::string StripAnsi(std::string_view text);

// Text the system did not write itself (a name from a game record, a field of
// another file, an argument) as it goes into a status line, a log line or a
// message: each control byte (0-31 and 127) becomes "?", so the screen and the
// log show the same and only the program's own colours and line ends reach a
// terminal or a line-based file. Every other byte stays: the high CP437
// characters, 0x9B (the game's cent sign) among them. Clean text is returned
// unchanged.
std::string ShownText(std::string_view text);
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
