// Records as text: the field tables of the game files drive both the dump
// and the field assignments, so a field added to a table shows up here
// without further code.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "console/screen.h"
#include "gamedb/game_day.h"
#include "tools/twverse/twverse.h"

namespace twverse {

namespace {

using gamedb::FieldInfo;
using gamedb::FieldKind;

// One row per file: its name, the size of a record and the table of its fields. FileKinds and
// FindFileKind hand out views of and pointers to these rows, which stay valid for the whole run.
const std::array<FileKind, 9> kKinds{{
    {"TWCFIG.DAT", gamedb::GameConfig::kSize, gamedb::GameConfig::kFields},
    {"TWSECT.DAT", gamedb::Sector::kSize, gamedb::Sector::kFields},
    {"TWPORT.DAT", gamedb::Port::kSize, gamedb::Port::kFields},
    {"TWPLAN.DAT", gamedb::Planet::kSize, gamedb::Planet::kFields},
    {"TWSHIP.DAT", gamedb::Ship::kSize, gamedb::Ship::kFields},
    {"TWUSER.DAT", gamedb::User::kSize, gamedb::User::kFields},
    {"TWCORP.DAT", gamedb::Corp::kSize, gamedb::Corp::kFields},
    {"TWSMF.DAT", gamedb::Message::kSize, gamedb::Message::kFields},
    {"TWOPENG.DAT", gamedb::JournalEntry::kSize, gamedb::JournalEntry::kFields},
}};

// Changes ASCII letters only, whatever the locale; other bytes are kept.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool IsInteger(FieldKind k) {
  return k == FieldKind::kU8 || k == FieldKind::kI16 || k == FieldKind::kU16 || k == FieldKind::kI32;
}

// The casts restore the sign: the bytes ff ff are -1 as kI16 and 65535 as kU16. Kinds that are not
// integers give 0, so callers test the kind first.
std::int64_t LoadInt(FieldKind k, const std::uint8_t* p) {
  switch (k) {
    case FieldKind::kU8: return p[0];
    case FieldKind::kI16: return static_cast<std::int16_t>(gamedb::LoadLe16(p));
    case FieldKind::kU16: return gamedb::LoadLe16(p);
    case FieldKind::kI32: return static_cast<std::int32_t>(gamedb::LoadLe32(p));
    default: return 0;
  }
}

// Keeps only the low bits and checks no range; that is the caller's duty. Both 16-bit kinds share
// a case because the bit pattern is the same: 65535 stored in a kI16 field reads back as -1, which
// the day fields make use of.
void StoreInt(FieldKind k, std::uint8_t* p, std::int64_t v) {
  switch (k) {
    case FieldKind::kU8: p[0] = static_cast<std::uint8_t>(v); break;
    case FieldKind::kI16:
    case FieldKind::kU16: gamedb::StoreLe16(p, static_cast<std::uint16_t>(v & 0xffff)); break;
    case FieldKind::kI32: gamedb::StoreLe32(p, static_cast<std::uint32_t>(v & 0xffffffff)); break;
    default: break;
  }
}

// Meant for the integer kinds only; any other kind would get the range of int32.
std::pair<std::int64_t, std::int64_t> IntRange(FieldKind k) {
  switch (k) {
    case FieldKind::kU8: return {0, 255};
    case FieldKind::kI16: return {-32768, 32767};
    case FieldKind::kU16: return {0, 65535};
    default: return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
  }
}

std::string_view KindName(FieldKind k) {
  switch (k) {
    case FieldKind::kU8: return "uint8";
    case FieldKind::kI16: return "int16";
    case FieldKind::kU16: return "uint16";
    case FieldKind::kI32: return "int32";
    case FieldKind::kDouble: return "double";
    case FieldKind::kReal48: return "real48";
    case FieldKind::kString: return "string";
    case FieldKind::kRaw: return "bytes";
  }
  return "?";
}

std::string DoubleText(double v) {
  char buf[64];
  // Fixed notation where it stays short; both are the shortest exact form.
  double a = std::fabs(v);
  // The bounds also keep fixed notation within the buffer, as a value like 1e300 would need 301
  // digits. From 1e15 on the text takes the form 1e+15.
  auto format = a == 0.0 || (a >= 1e-6 && a < 1e15) ? std::chars_format::fixed : std::chars_format::general;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, format);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

constexpr char kHex[] = "0123456789abcdef";

// -1 marks a character that is no hex digit, so callers must test the result before computing with
// it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The CP437 byte of each Unicode text the screen shows for it.
const std::map<std::string, std::uint8_t>& Utf8ToCp437Table() {
  static const std::map<std::string, std::uint8_t> table = [] {
    std::map<std::string, std::uint8_t> t;
    // Counts down so that where two bytes show as the same text, the lower byte is written last
    // and wins. Byte 0 has no entry and can be given only as \x00.
    for (int b = 255; b >= 1; --b) t[console::Cp437ToUtf8(static_cast<std::uint8_t>(b))] = static_cast<std::uint8_t>(b);
    return t;
  }();
  return table;
}

// UTF-8 with \\, \" and \xNN escapes to CP437 bytes.
std::optional<std::string> TextToCp437(std::string_view s, std::string& error) {
  std::string out;
  const auto& table = Utf8ToCp437Table();
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A backslash that starts no complete escape is not an error: it falls through and is kept as
    // a plain character, so \q stays \q and \x4 stays \x4.
    if (c == '\\' && i + 1 < s.size()) {
      char next = s[i + 1];
      if (next == '\\' || next == '"') {
        out += next;
        i += 2;
        continue;
      }
      if (next == 'x' && i + 3 < s.size() && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
        out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
        i += 4;
        continue;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte tells the length: 0xc3 starts a sequence of 2. A stray continuation byte, 0x80
    // to 0xbf, gives 0 and is refused, as is a sequence cut off by the end of the text.
    std::size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
      error = "the text is not valid UTF-8";
      return std::nullopt;
    }
    // The continuation bytes need no check of their own, since a malformed sequence is not found
    // in the table.
    auto it = table.find(std::string(s.substr(i, len)));
    if (it == table.end()) {
      error = "'" + std::string(s.substr(i, len)) + "' has no code page 437 form";
      return std::nullopt;
    }
    out += static_cast<char>(it->second);
    i += len;
  }
  return out;
}

// Writes the escapes that TextToCp437 reads, such as \x07 for byte 7. The enclosing quotes belong
// to the dump alone: SetField does not strip them, so quotes typed around a value become part of
// the text.
std::string QuotedText(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += console::Cp437ToUtf8(c);
    }
  }
  return out + "\"";
}

// std::from_chars takes a minus but no plus, hence the plus is removed first. The whole text must
// be used up, so "12x", " 12", an empty text and a number beyond 64 bits all give nothing.
std::optional<std::int64_t> ParseInt(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The last test is needed because std::from_chars also reads "inf" and "nan".
std::optional<double> ParseDouble(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// An exact match is sought through the whole table before case is ignored, so two names that
// differ only in case can both be reached.
const FieldInfo* FindField(const FileKind& kind, std::string_view name) {
  for (const FieldInfo& f : kind.fields)
    if (f.name == name) return &f;
  for (const FieldInfo& f : kind.fields)
    if (Lower(f.name) == Lower(name)) return &f;
  return nullptr;
}

std::string FieldList(const FileKind& kind) {
  std::string list;
  for (const FieldInfo& f : kind.fields) list += (list.empty() ? "" : ", ") + std::string(f.name);
  return list;
}

// There is one part more than there are commas: "1,,3" gives three parts with an empty one in the
// middle, and an empty text gives one empty part. The parts are views into s and live no longer
// than its characters.
std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t comma = s.find(',');
    parts.push_back(s.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    s.remove_prefix(comma + 1);
  }
}

// The fields that hold a day of the game's 16-bit counter, which runs on
// from 32767 to -32768: they also take the counter's unsigned forms, 32768
// to 65535 for -32768 to -1.
bool HoldsGameDay(const FieldInfo& f) {
  static constexpr std::string_view kDays[] = {gamedb::GameConfig::startDay.name, gamedb::GameConfig::currentDay.name,
                                               gamedb::User::lastOn.name, gamedb::Planet::createdDay.name,
                                               gamedb::Planet::day86.name};
  // Fields are told by name and kind, not by file, so a kI16 field in another file that bears one
  // of these names is treated as a day too.
  if (f.kind != FieldKind::kI16) return false;
  for (std::string_view day : kDays)
    if (f.name == day) return true;
  return false;
}

// The text of a change by a number: N on (+1) or back (-1) from the value
// the field holds. Whole digits only, so "-5" stays the number -5.
struct Change {
  int sign = 0;  // 0: the text is the value itself
  std::string_view amount;
};

// The form of one element's text: "+N" is N on from its value, within the
// sign of an assignment's "+=" or "-=" the text is the amount.
Change ChangeOf(int assignmentSign, std::string_view text) {
  // After "+=" the text is taken whole as the amount, so a second sign in it, as in "+=+5", is
  // left for StoreNumber to refuse. Without it "+5" is a change of 5, while "-5" is a value to
  // store.
  if (assignmentSign != 0) return {assignmentSign, text};
  if (!text.empty() && text[0] == '+') return {1, text.substr(1)};
  return {0, text};
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One element of a number field from its text; empty when stored. A change
// by a number is counted from the element's value: on a day field in the
// counter's 16 bits (a day 1 on from 32767 is -32768, as the game counts),
// on any other whole number within the field's range.
Refusal StoreNumber(const FieldInfo& f, std::uint8_t* p, std::string_view text, int assignmentSign) {
  const Change change = ChangeOf(assignmentSign, text);
  const std::string shown = "'" + std::string(text) + "'";
  const std::string by = change.sign > 0 ? "on by " : "back by ";
  if (IsInteger(f.kind)) {
    auto [lo, hi] = IntRange(f.kind);
    // Lets 32768 to 65535 through for a value set directly; StoreInt then keeps the 16 bits, so
    // 65535 is stored as -1.
    if (HoldsGameDay(f)) hi = 65535;
    if (change.sign != 0) {
      // -1 marks every unusable amount: a sign, a non-digit, an empty text or a number too large
      // for ParseInt.
      const std::int64_t n = AllDigits(change.amount) ? ParseInt(change.amount).value_or(-1) : -1;
      if (HoldsGameDay(f)) {
        if (n < 0 || n > 65535)
          return std::string(f.name) + " goes " + by + "a whole number of days from 0 to 65535, not " + shown;
        // The day field wraps instead of being refused, so this branch returns before the range
        // test below.
        StoreInt(f.kind, p,
                 gamedb::DayAfter(static_cast<std::int16_t>(LoadInt(f.kind, p)),
                                  static_cast<std::int32_t>(change.sign * n)));
        return std::nullopt;
      }
      const std::int64_t now = LoadInt(f.kind, p);
      if (n < 0) return std::string(f.name) + " goes " + by + "a whole number, not " + shown;
      // The first comparison bounds n, so the sums after it cannot overflow 64 bits. A uint8 that
      // holds 250 refuses to go on by 10, since 260 is above 255.
      if (n > hi - lo || now + change.sign * n < lo || now + change.sign * n > hi)
        return std::string(f.name) + " (" + std::string(KindName(f.kind)) + ") holds " + std::to_string(now) +
               ": going " + by + std::string(change.amount) + " leaves " + std::to_string(lo) + " to " +
               std::to_string(hi);
      StoreInt(f.kind, p, now + change.sign * n);
      return std::nullopt;
    }
    auto v = ParseInt(text);
    if (!v || *v < lo || *v > hi)
      return std::string(f.name) + " (" + std::string(KindName(f.kind)) + ") takes a whole number from " +
             std::to_string(lo) + " to " + std::to_string(hi) + ", not " + shown;
    StoreInt(f.kind, p, *v);
    return std::nullopt;
  }
  const bool isDouble = f.kind == FieldKind::kDouble;
  double value = 0;
  if (change.sign != 0) {
    // ParseDouble would accept a sign, so an amount that begins with one is ruled out beforehand;
    // -1 again marks the unusable ones.
    const double n = !change.amount.empty() && change.amount[0] != '+' && change.amount[0] != '-'
                         ? ParseDouble(change.amount).value_or(-1)
                         : -1;
    const double now = isDouble ? gamedb::LoadLeDouble(p) : gamedb::LoadReal48(p);
    // The sum is tested as well as the amount: two finite numbers such as 1e308 and 1e308 can add
    // up to infinity.
    if (n < 0 || !std::isfinite(now + change.sign * n))
      return std::string(f.name) + " goes " + by + "a finite number, not " + shown;
    value = now + change.sign * n;
  } else {
    auto v = ParseDouble(text);
    if (!v) return std::string(f.name) + " takes a finite number, not " + shown;
    value = *v;
  }
  if (isDouble) {
    gamedb::StoreLeDouble(p, value);
  } else {
    gamedb::StoreReal48(p, value);
  }
  return std::nullopt;
}

}  // namespace

std::span<const FileKind> FileKinds() { return kKinds; }

// Takes a short name, a full file name or one without its extension, in any case: "sectors",
// "twsect" and "TWSECT.DAT" all lead to the same row. Gives nullptr when nothing fits.
const FileKind* FindFileKind(std::string_view name) {
  static const std::map<std::string, std::string_view> kShort{
      {"cfig", "TWCFIG.DAT"},         {"config", "TWCFIG.DAT"},  {"cfg", "TWCFIG.DAT"},
      {"sect", "TWSECT.DAT"},         {"sector", "TWSECT.DAT"},  {"sectors", "TWSECT.DAT"},
      {"port", "TWPORT.DAT"},         {"ports", "TWPORT.DAT"},   {"plan", "TWPLAN.DAT"},
      {"planet", "TWPLAN.DAT"},       {"planets", "TWPLAN.DAT"}, {"ship", "TWSHIP.DAT"},
      {"ships", "TWSHIP.DAT"},        {"user", "TWUSER.DAT"},    {"users", "TWUSER.DAT"},
      {"corp", "TWCORP.DAT"},         {"corps", "TWCORP.DAT"},   {"corporation", "TWCORP.DAT"},
      {"corporations", "TWCORP.DAT"}, {"smf", "TWSMF.DAT"},      {"message", "TWSMF.DAT"},
      {"messages", "TWSMF.DAT"},      {"openg", "TWOPENG.DAT"},  {"journal", "TWOPENG.DAT"},
      {"log", "TWOPENG.DAT"}};
  std::string key = Lower(name);
  // The keys are in lower case, so the name must be lowered before the lookup; the file name found
  // is lowered again for the comparison below.
  if (auto it = kShort.find(key); it != kShort.end()) key = Lower(it->second);
  for (const FileKind& k : kKinds) {
    std::string file = Lower(k.fileName);
    if (key == file || key + ".dat" == file) return &k;
  }
  return nullptr;
}

std::string DumpRecord(const FileKind& kind, std::span<const std::uint8_t> record) {
  std::string out;
  for (const FieldInfo& f : kind.fields) {
    // A field that would reach past the end of a short record is left out of the dump rather than
    // read.
    if (static_cast<std::size_t>(f.offset) + f.Size() > record.size()) continue;
    const std::uint8_t* p = record.data() + f.offset;
    out += f.name;
    out += " = ";
    switch (f.kind) {
      case FieldKind::kString: {
        // The first byte holds the text's length. It is cut to the field's capacity so that a
        // damaged length cannot lead the read into the next field.
        std::size_t len = std::min<std::size_t>(p[0], f.count);
        out += QuotedText(std::string_view(reinterpret_cast<const char*>(p + 1), len));
        break;
      }
      case FieldKind::kRaw:
        for (std::size_t k = 0; k < f.count; ++k) {
          out += kHex[p[k] >> 4];
          out += kHex[p[k] & 15];
        }
        break;
      case FieldKind::kDouble: out += DoubleText(gamedb::LoadLeDouble(p)); break;
      case FieldKind::kReal48: out += DoubleText(gamedb::LoadReal48(p)); break;
      default: {
        std::uint16_t width = gamedb::KindWidth(f.kind);
        for (std::size_t k = 0; k < f.count; ++k) {
          if (k > 0) out += ',';
          out += std::to_string(LoadInt(f.kind, p + k * width));
        }
      }
    }
    out += '\n';
  }
  return out;
}

// Works from the outside in: split at the equals sign, take off a change sign, then an index, find
// the field, and store by its kind. An empty result means the record was changed; otherwise the
// text tells why it was not.
Refusal SetField(const FileKind& kind, std::span<std::uint8_t> record, std::string_view assignment) {
  // Only the first equals sign divides, so a text value may contain more of them.
  std::size_t eq = assignment.find('=');
  if (eq == std::string_view::npos || eq == 0)
    return "'" + std::string(assignment) + "' is not of the form field=value";
  std::string_view lhs = assignment.substr(0, eq);
  std::string_view value = assignment.substr(eq + 1);
  // name+=N and name-=N: on or back by N from the value the field holds.
  int sign = 0;
  // The sign is taken off before the index is looked for, so "abc[2]+=5" works. A lone sign before
  // the equals sign is kept as the name and ends as an unknown field.
  if (lhs.size() > 1 && (lhs.back() == '+' || lhs.back() == '-')) {
    sign = lhs.back() == '+' ? 1 : -1;
    lhs.remove_suffix(1);
  }
  std::optional<std::int64_t> index;
  if (std::size_t bracket = lhs.find('['); bracket != std::string_view::npos) {
    if (lhs.back() != ']') return "'" + std::string(lhs) + "' is not of the form field[index]";
    // For "abc[12]" the bracket is at 3 and the size is 7, so 7 - 3 - 2 = 2 characters from
    // position 4 give "12". A negative index is parsed here and refused once the field's count is
    // known.
    index = ParseInt(lhs.substr(bracket + 1, lhs.size() - bracket - 2));
    if (!index) return "'" + std::string(lhs) + "' has no whole number for its index";
    lhs = lhs.substr(0, bracket);
  }
  const FieldInfo* f = FindField(kind, lhs);
  if (!f)
    return "unknown field '" + std::string(lhs) + "' in " + std::string(kind.fileName) + "; its fields are " +
           FieldList(kind);
  // Must come before any pointer into the field is formed, since the record may be shorter than
  // its kind.
  if (static_cast<std::size_t>(f->offset) + f->Size() > record.size())
    return std::string(f->name) + " lies outside the record";

  // Work on a copy so that a refused value leaves the record as it was.
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  std::uint8_t* p = copy.data() + f->offset;
  std::string name(f->name);

  // Concerns only "+=" and "-=". A value such as "+5" for a text field is stored as those two
  // characters.
  if (sign != 0 && (f->kind == FieldKind::kString || f->kind == FieldKind::kRaw))
    return name + (f->kind == FieldKind::kString ? " is a text" : " is a block of bytes") +
           ": only a number field goes on or back by a number";
  if (f->kind == FieldKind::kString) {
    if (index) return name + " is a text and takes no index";
    std::string error;
    auto text = TextToCp437(value, error);
    if (!text) return name + ": " + error;
    // Counted after the conversion, at one byte per character: an accented letter takes two bytes
    // in UTF-8 but one here.
    if (text->size() > f->count)
      return name + " holds at most " + std::to_string(f->count) + " characters, not " + std::to_string(text->size());
    // Bytes behind a shorter text keep their old content; the length byte marks where the text
    // ends.
    p[0] = static_cast<std::uint8_t>(text->size());
    std::memcpy(p + 1, text->data(), text->size());
  } else if (f->kind == FieldKind::kRaw) {
    if (index) {
      if (*index < 0 || *index >= f->count)
        return name + " has bytes 0 to " + std::to_string(f->count - 1) + ", not " + std::to_string(*index);
      // A single byte is given in decimal, the whole block in hex: [0]=16 stores the same byte as
      // the digits 10 in the long form.
      auto v = ParseInt(value);
      if (!v || *v < 0 || *v > 255) return name + "[" + std::to_string(*index) + "] takes a byte from 0 to 255";
      p[*index] = static_cast<std::uint8_t>(*v);
    } else {
      if (value.size() != 2u * f->count)
        return name + " takes " + std::to_string(f->count) + " bytes as " + std::to_string(2 * f->count) +
               " hex digits, or " + name + "[i]=byte";
      for (std::size_t k = 0; k < f->count; ++k) {
        int hi = HexDigit(value[2 * k]), lo = HexDigit(value[2 * k + 1]);
        if (hi < 0 || lo < 0) return name + " takes hex digits only";
        // The first digit of each pair is the high half: "1f" gives 1 * 16 + 15 = 31.
        p[k] = static_cast<std::uint8_t>(hi * 16 + lo);
      }
    }
  } else {
    std::uint16_t width = gamedb::KindWidth(f->kind);
    if (index) {
      if (*index < 0 || *index >= f->count)
        return name + " has elements 0 to " + std::to_string(f->count - 1) + ", not " + std::to_string(*index);
      if (Refusal refusal = StoreNumber(*f, p + *index * width, value, sign)) return refusal;
    } else {
      // Every element must be given, and each part may have its own form: "1,+2,3" sets the first
      // and third and moves the second on by 2. With "+=" the sign applies to every part.
      std::vector<std::string_view> parts = SplitCommas(value);
      if (parts.size() != f->count)
        return name + " has " + std::to_string(f->count) + (f->count == 1 ? " element" : " elements") + "; give " +
               (f->count == 1 ? "one value" : "that many values separated by commas, or " + name + "[i]=value");
      for (std::size_t k = 0; k < parts.size(); ++k) {
        // A refusal at a later element also discards the earlier ones, as they were stored only in
        // the copy.
        if (Refusal refusal = StoreNumber(*f, p + k * width, parts[k], sign)) return refusal;
      }
    }
  }
  // The one place where the caller's record changes, reached only after every check has passed.
  std::copy(copy.begin(), copy.end(), record.begin());
  return std::nullopt;
}

}  // namespace twverse
