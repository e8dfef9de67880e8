/*
 * Formats numbers, colour sequences and padded or cleaned text, and parses integers back. Grouped
 * numbers pass through stages: the digits come first, then commas are put in and take the place of
 * leading blanks, and last the result is cut to kMaxText. The text functions work byte by byte on
 * CP437, not on UTF-8 characters. The only state kept between calls is the colour table and the
 * separator line, both built on first use and handed out by reference.
 */
#include "console/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace console {

namespace {

// The ANSI colour digit of PC colours 0-7.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Capped(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

// A negative width becomes 0 here; cast to size_t by the callers it would otherwise turn into a
// huge length.
int CappedWidth(int width) { return std::clamp(width, 0, static_cast<int>(kMaxText)); }

// Inserts thousands commas left of position q (0-based index of the third
// digit left of the decimal point) and keeps the width while leading blanks
// remain. Stops at anything that is not a digit, so a minus sign never gets
// a comma behind it.
std::string InsertCommas(std::string s, std::ptrdiff_t q) {
  int inserted = 0;
  // Working from right to left keeps the positions still to come valid: "1234567" starts with q =
  // 4, becomes "1234,567", then with q = 1 "1,234,567", and q = -2 ends the loop.
  while (q > 0 && IsDigit(s[static_cast<std::size_t>(q - 1)])) {
    s.insert(static_cast<std::size_t>(q), 1, ',');
    ++inserted;
    q -= 3;
  }
  // One leading blank pays for each comma: "  1234" becomes " 1,234", still six wide. When the
  // blanks run out the text grows.
  for (int i = 0; i < inserted && !s.empty() && s[0] == ' '; ++i) s.erase(0, 1);
  return s;
}

std::string GroupDigits(std::string s) {
  std::size_t dot = s.find('.');
  // Signed, because a number of fewer than three digits makes end - 3 negative, which InsertCommas
  // takes as nothing to do.
  std::ptrdiff_t end =
      dot == std::string::npos ? static_cast<std::ptrdiff_t>(s.size()) : static_cast<std::ptrdiff_t>(dot);
  return InsertCommas(std::move(s), end - 3);
}

}  // namespace

namespace {

// Made in place: every program makes all 256 at its start.
std::string MakeColorCode(int foreground, int background) {
  // The longest sequence, bright and blinking, takes 14 of the 16 characters.
  char s[16] = {'\x1b', '[', '0', ';'};
  std::size_t n = 4;
  const auto put = [&](char a, char b) {
    s[n++] = a;
    s[n++] = b;
  };
  // Foreground 12 has bit 3 set and 12 & 7 = 4, whose digit is '1', so on background 0 it gives
  // ESC "[0;1;31;40m".
  if (foreground & 8) put('1', ';');
  if (foreground & 16) put('5', ';');
  put('3', kAnsiDigit[foreground & 7]);
  put(';', '4');
  // The background is not masked here, so the caller must pass 0 to 7.
  put(kAnsiDigit[background], 'm');
  return std::string(s, n);
}

}  // namespace

const std::string& ColorCode(int foreground, int background) {
  // Every pair the masks below leave: 32 foregrounds (blinking and bright
  // included) on 8 backgrounds.
  static const std::array<std::string, 32 * 8> codes = [] {
    std::array<std::string, 32 * 8> all;
    for (int fg = 0; fg < 32; ++fg)
      for (int bg = 0; bg < 8; ++bg) all[static_cast<std::size_t>(fg * 8 + bg)] = MakeColorCode(fg, bg);
    return all;
  }();
  // The masks hold the index within 0 to 255 for any arguments; foreground 28 on background 0 is
  // entry 224.
  return codes[static_cast<std::size_t>((foreground & 31) * 8 + (background & 7))];
}

const std::string& Green() { return ColorCode(2, 0); }
const std::string& Red() { return ColorCode(4, 0); }
const std::string& Magenta() { return ColorCode(5, 0); }
const std::string& LightGray() { return ColorCode(7, 0); }
const std::string& DarkGray() { return ColorCode(8, 0); }
const std::string& LightBlue() { return ColorCode(9, 0); }
// 25 is 9, light blue, plus 16 for blinking.
const std::string& BlinkLightBlue() { return ColorCode(25, 0); }
const std::string& LightGreen() { return ColorCode(10, 0); }
const std::string& LightCyan() { return ColorCode(11, 0); }
const std::string& LightRed() { return ColorCode(12, 0); }
const std::string& BlinkLightRed() { return ColorCode(28, 0); }
const std::string& LightMagenta() { return ColorCode(13, 0); }
const std::string& Yellow() { return ColorCode(14, 0); }
const std::string& White() { return ColorCode(15, 0); }

const std::string& SeparatorLine() {
  static const std::string line = [] {
    std::string s;
    // The last i is 78, an even number, so the line begins and ends with '-'.
    for (int i = 0; i < 79; ++i) s += (i % 2 == 0) ? '-' : '=';
    return s;
  }();
  return line;
}

namespace detail {

Digits DecimalDigits(std::int64_t value) {
  Digits d{};
  // to_chars writes no terminating NUL, so size alone tells where the digits end.
  const auto [end, ec] = std::to_chars(d.text, d.text + sizeof d.text, value);
  (void)ec;  // 20 characters hold every 64-bit value
  d.size = static_cast<std::uint8_t>(end - d.text);
  return d;
}

}  // namespace detail

void AppendInt(std::string& text, std::int64_t value) { text.append(detail::DecimalDigits(value).View()); }

namespace {
// Takes an unsigned char because a signed one would make the bytes from 128 up negative, and they
// would pass for control bytes.
constexpr bool IsControl(unsigned char c) { return c < 32 || c == 127; }
}  // namespace

bool HoldsControlBytes(std::string_view text) {
  for (char c : text)
    if (IsControl(static_cast<unsigned char>(c))) return true;
  return false;
}

// Without a line end the search gives npos and substr keeps the whole text. The result points into
// the caller's characters and must not outlive them.
std::string_view BeforeLineEnd(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

std::string ShownText(std::string_view text) {
  std::string out;
  AppendShownText(out, text);
  return out;
}

void AppendShownText(std::string& text, std::string_view part) {
  // Only the added part is cleaned; what text already held, such as colour sequences, keeps its
  // ESC bytes.
  const std::size_t from = text.size();
  text.append(part);
  for (std::size_t k = from; k < text.size(); ++k)
    if (IsControl(static_cast<unsigned char>(text[k]))) text[k] = '?';
}

std::string ShownPath(std::string_view path) {
  if (!HoldsControlBytes(path)) return std::string(path);
  // The shell's $'...' form, in which the escapes below stand for the bytes themselves. Quotes and
  // backslashes are escaped only in this form.
  std::string out = "$'";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (IsControl(c)) {
          // Three octal digits each time, so that a digit following in the path is not read as
          // part of the escape: ESC, 27, becomes \033.
          const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                static_cast<char>('0' + (c & 7)), 0};
          out += octal;
        } else {
          out += ch;
        }
    }
  }
  return out + "'";
}

// Each sequence from ESC "[" to its final character is taken out, the first
// one first; taking one out can bring an ESC before it and a "[" after it
// together, and that starts a sequence too. One pass, whatever the length.
std::string StripAnsi(std::string_view text) {
  // Only these characters end a sequence; others are skipped until one of them comes.
  static constexpr std::string_view kFinals = "JDCABHmfsuK\r";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t from = 0;  // where the sequence's final character is looked for
    // In ESC ESC "[K[m" the first ESC is already in out when "[K" has been removed; it meets the
    // second "[" here, is taken back, and nothing remains.
    if (!out.empty() && out.back() == '\x1b' && text[i] == '[') {
      out.pop_back();
      from = i + 1;
    } else {
      const std::size_t start = text.find("\x1b[", i);
      if (start == std::string_view::npos) {
        out.append(text.substr(i));
        break;
      }
      out.append(text.substr(i, start - i));
      from = start + 2;
    }
    const std::size_t end = text.find_first_of(kFinals, from);
    if (end == std::string_view::npos) break;  // unterminated: the rest goes
    i = end + 1;
  }
  return out;
}

std::string RepeatChar(int n, char c) {
  if (n <= 0) return {};
  return std::string(static_cast<std::size_t>(CappedWidth(n)), c);
}

std::string StripSpaces(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string PadText(std::string_view s, int width, bool padRight) {
  width = CappedWidth(width);
  // A text wider than the field is returned whole, never cut.
  if (s.size() >= static_cast<std::size_t>(width)) return std::string(s);
  std::string pad(static_cast<std::size_t>(width) - s.size(), ' ');
  return padRight ? std::string(s) + pad : pad + std::string(s);
}

std::string CenterText(std::string_view s, int width) {
  width = CappedWidth(width);
  if (s.size() >= static_cast<std::size_t>(width)) return std::string(s);
  std::size_t d = static_cast<std::size_t>(width) - s.size();
  // An odd blank goes to the right: "abc" in width 8 gets two before and three after.
  return std::string(d / 2, ' ') + std::string(s) + std::string(d - d / 2, ' ');
}

std::string IntText(std::int64_t value, int width) {
  const detail::Digits digits = detail::DecimalDigits(value);
  const auto padded = static_cast<std::size_t>(CappedWidth(width));
  if (digits.size >= padded) return std::string(digits.View());
  std::string text(padded - digits.size, ' ');
  text.append(digits.View());
  return text;
}

std::string GroupedReal(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, 24);
  width = CappedWidth(width);
  // The largest double has 309 digits before the point; with sign, point and 24 decimals that
  // makes 335 characters.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  // Capped comes last because the commas can lengthen the text.
  return Capped(GroupDigits(buffer));
}

std::string GroupedNumberText(std::string_view s) { return Capped(GroupDigits(std::string(s))); }

// Returns 0 for empty, malformed or out-of-range text, so a caller cannot tell these from a real
// 0. "- 1 2" gives -12, "1,234" gives 0.
std::int32_t TextToInt(std::string_view s) {
  // Read as the text with every space taken out, without making it: a sign
  // first, then digits only.
  std::size_t i = 0;
  // Skips blanks and tells whether a character is left; it must run before each s[i].
  const auto more = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
    return i < s.size();
  };
  if (!more()) return 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  if (!more()) return 0;
  std::int64_t value = 0;
  for (; more(); ++i) {
    if (!IsDigit(s[i])) return 0;
    value = value * 10 + (s[i] - '0');
    // One above the maximum is let through, as 2147483648 is valid once negated. Leaving at once
    // also keeps a long row of digits from overflowing the 64-bit value.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return 0;
  }
  if (negative) value = -value;
  // Turns away 2147483648 when it had no minus sign.
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) return 0;
  return static_cast<std::int32_t>(value);
}

std::uint8_t UpperChar(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  // The accented letters of CP437 that have a capital there; one without, such as 0x83, stays as
  // it is.
  switch (ch) {
    case 0x81: return 0x9A;  // u umlaut
    case 0x82: return 0x90;  // e acute
    case 0x84: return 0x8E;  // a umlaut
    case 0x86: return 0x8F;  // a ring
    case 0x87: return 0x80;  // c cedilla
    case 0x91: return 0x92;  // ae
    case 0x94: return 0x99;  // o umlaut
    case 0xA4: return 0xA5;  // n tilde
    default: return ch;
  }
}

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(UpperChar(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace console
