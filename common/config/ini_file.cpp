/*
 * Turns the settings file's text into values, and held values back into its text. Reading keeps
 * the file's lines in memory; a lookup finds a line by section and key and cuts the value out of
 * it, which LoadSettings hands to ApplyValue and ReadEditorTexts keeps as text. Writing goes the
 * other way: IniValueText decides what a key's line says, SettingsFileText joins the lines section
 * by section, and one atomic write puts them on disk. Lookups give nothing until IniOpen has
 * succeeded.
 */
#include "config/ini_file.h"

#include "console/calendar.h"
#include "console/text.h"

namespace config {

namespace {

bool IsSectionLine(std::string_view line) {
  return line.find('[') != std::string_view::npos && line.find(']') != std::string_view::npos;
}

// The step through the unsigned type keeps the low bits of negative numbers too: 300 as uint8 is
// 44, -1 as uint16 is 65535.
template <typename T>
T Narrow(std::int32_t n) {
  return static_cast<T>(static_cast<std::uint32_t>(n));
}

std::string SectionText(std::string_view name) { return "\r\n[" + std::string(name) + "]\r\n"; }

std::string KeyText(std::string_view key, std::string_view value) {
  return console::StripSpaces(key) + "=" + console::Trim(value) + "\r\n";
}

}  // namespace

// --- reader ----------------------------------------------------------------

bool IniReader::IniOpen(const std::string& path) {
  // The lines of an earlier file go first, so a failed open leaves nothing for a lookup to find.
  lines_.clear();
  std::string content;
  // A file that cannot be read whole counts as unreadable, so a read error
  // half-way gives the built-in values rather than zeros for the rest.
  open_ = !io::Failed(io::ReadWholeFile(io_, path, content));
  if (open_) lines_ = io::SplitLines(content);
  return open_;
}

void IniReader::IniClose() {
  lines_.clear();
  open_ = false;
}

// Finds the first header with the wanted name, then scans on from the line below it. Later headers
// are stepped over, not stopped at, so a key missing from its own section is taken from a later
// one if it stands there.
std::optional<std::size_t> IniReader::FindKeyLine(std::string_view section, std::string_view key) const {
  if (!open_) return std::nullopt;
  const std::string wantedSection = console::UpperText(section);
  std::size_t i = 0;
  for (;; ++i) {
    if (i == lines_.size()) return std::nullopt;
    const std::string& line = lines_[i];
    // A section line holds at least its two brackets, so size() - 2 cannot wrap below zero.
    if (IsSectionLine(line) && console::UpperText(std::string_view(line).substr(1, line.size() - 2)) == wantedSection)
      break;
  }
  const std::string wantedKey = console::UpperText(key);
  for (++i; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    // The whole line is searched, so a line with the key's name in its value matches as well.
    if (console::UpperText(line).find(wantedKey) == std::string::npos) continue;
    if (!line.empty() && line[0] == ';') continue;
    if (IsSectionLine(line)) continue;
    return i;
  }
  return std::nullopt;
}

std::string IniReader::Value(std::size_t line, bool upper) const {
  const std::string& text = lines_[line];
  // Only the first "=" splits the line, so a value may hold more of them: "PathToTW=/a=b" gives
  // "/a=b".
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return {};
  // Tabs count as blanks at the ends too: Linux editors leave them.
  std::string_view value = std::string_view(text).substr(eq + 1);
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For " 12 " first is 1 and the last non-blank is at 2, which leaves two characters, "12".
  value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  return upper ? console::UpperText(value) : std::string(value);
}

std::string IniReader::IniRead(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> line = FindKeyLine(section, key);
  return line ? Value(*line, true) : std::string();
}

std::string IniReader::IniReadAsWritten(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> line = FindKeyLine(section, key);
  return line ? Value(*line, false) : std::string();
}

std::string IniReader::ReadValue(const KeyInfo& key) const {
  return key.keepsCase ? IniReadAsWritten(key.section, key.key) : IniRead(key.section, key.key);
}

bool LoadSettings(Settings& settings, RunFlags& run, console::Console& out, io::FileIo& io, const console::Clock& clock,
                  console::Random& random, const std::string& path) {
  IniReader ini(io);
  if (!ini.IniOpen(path)) {
    out.StatusLine(
        console::LightRed() + "\xAF  Error reading " + console::ShownPath(path) + "; Re-run Config Program...",
        console::InLog::kNo);
    return false;
  }
  out.StatusLine(console::Green() + "\xAF  Reading " + console::ShownPath(path) + "...", console::InLog::kNo);
  // One digit in the numbering of the day sets, where Friday is '6'.
  const char today = static_cast<char>('0' + console::TodayWeekDay(clock));
  for (const KeyInfo& key : Keys()) {
    const std::string value = ini.ReadValue(key);
    ApplyValue(settings, key, value);
    if (!key.dayFlag) continue;
    bool& flag = run.*key.dayFlag;
    // Only a lone R draws. Draws follow the table's order, DaysToRun before DaysToRestock, so
    // reordering the table changes which number of a random sequence each flag gets.
    if (value == "R") {
      if (random.Below(100) + 1 <= 50) flag = true;
    } else {
      flag = value.find(today) != std::string::npos;
    }
  }
  ini.IniClose();
  return true;
}

std::vector<std::string> ReadEditorTexts(const IniReader& reader) {
  std::vector<std::string> texts;
  // One text is pushed per key whatever its type, because SettingsFileText matches texts to keys
  // by index.
  for (const KeyInfo& key : Keys()) {
    const std::string value = reader.ReadValue(key);
    switch (key.type) {
      case KeyType::kText:
      case KeyType::kDaySet:
      case KeyType::kMode: texts.push_back(value); break;
      case KeyType::kFlag:
        // What the batch programs make of the value, so a save keeps its
        // meaning: ON and TRUE are Y, anything they read as off is N.
        texts.push_back(ParseFlag(value) ? "Y" : "N");
        break;
      default:
        // The number as the file holds it, in the setting's width; the
        // ranges the batch programs hold some settings to are theirs to
        // apply, and an untouched save writes the value back unchanged.
        texts.push_back(IniValueText(key, value).value_or(""));
    }
  }
  return texts;
}

// --- writer ----------------------------------------------------------------

void IniWriter::IniCreate(const std::string& path) {
  path_ = path;
  text_.clear();
}

void IniWriter::IniWriteSection(std::string_view name) { text_ += SectionText(name); }

void IniWriter::IniWriteKey(std::string_view key, std::string_view value) { text_ += KeyText(key, value); }

io::Result IniWriter::IniClose() { return io::WriteFileAtomic(io_, path_, text_, kSettingsFilePermissions); }

std::optional<std::string> IniValueText(const KeyInfo& key, std::string_view held) {
  const std::string text = console::Trim(held);
  switch (key.type) {
    case KeyType::kText:
    case KeyType::kDaySet:
    case KeyType::kFlag: return text;
    case KeyType::kMode: {
      if (text.empty()) return std::nullopt;
      // The cast to unsigned keeps a byte above 127 from being passed on as a negative number.
      const char c = static_cast<char>(console::UpperChar(static_cast<std::uint8_t>(text[0])));
      if (c == 'D') return "DEFENSIVE";
      if (c == 'T') return "TOLL";
      if (c == 'O') return "OFFENSIVE";
      return std::nullopt;
    }
    case KeyType::kInt32: return std::to_string(console::TextToInt(text));
    // No range is applied: 70000 is written as 4464, its low 16 bits.
    case KeyType::kUint16: return std::to_string(Narrow<std::uint16_t>(console::TextToInt(text)));
    case KeyType::kUint8: return std::to_string(Narrow<std::uint8_t>(console::TextToInt(text)));
  }
  return std::nullopt;
}

std::string SettingsFileText(std::span<const std::string> held) {
  const std::span<const KeyInfo> keys = Keys();
  std::string text;
  // The file follows the order of kSections, and the table's order within a section. A key whose
  // section is not in kSections would get no line.
  for (std::string_view section : kSections) {
    text += SectionText(section);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].section != section) continue;
      // A missing entry still writes "Key=" for a text, day set or flag, but drops the line of a
      // mode.
      const std::string_view value = i < held.size() ? std::string_view(held[i]) : "";
      if (std::optional<std::string> written = IniValueText(keys[i], value)) text += KeyText(keys[i].key, *written);
    }
  }
  return text;
}

bool WriteSettingsTexts(std::span<const std::string> held, io::FileIo& io, const std::string& path,
                        unsigned newFilePermissions) {
  return !io::Failed(io::WriteFileAtomic(io, path, SettingsFileText(held), newFilePermissions));
}

// Going through the held texts gives settings and editor texts the same formatting.
bool WriteSettings(const Settings& settings, io::FileIo& io, const std::string& path) {
  return WriteSettingsTexts(HeldTexts(settings), io, path);
}

}  // namespace config
