// Reading and writing KALDORNS.INI.
//
// Lookups follow the settings file's long-standing rules, which hand-edited
// files rely on: every lookup starts again at the top of the file; a section
// line is any line holding both "[" and "]", named by what lies between its
// first and last characters; the key search runs on past later section
// headers to the end of the file and takes the first line that contains the
// key anywhere and is neither a comment (";" first) nor a section line; the
// value is what follows the first "=", trimmed and upper-cased.
//
// The writer produces: an empty line and "[SECTION]" before each section,
// then "Key=Value" per key, all lines ending in CR LF; the file is replaced
// atomically.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "console/console.h"
#include "io/file_io.h"

namespace config {

inline constexpr const char* kSettingsFileName = "KALDORNS.INI";
// The file holds EmpirePassword in the clear: a new one is for its owner
// only; one that is replaced keeps the permissions the sysop gave it.
inline constexpr unsigned kSettingsFilePermissions = 0600;

class IniReader {
 public:
  explicit IniReader(io::FileIo& io) : io_(io) {}

  // Reads the file. False when it cannot be opened or read whole; lookups on
  // a reader that is not open give empty values.
  bool IniOpen(const std::string& path);
  void IniClose();
  bool IsOpen() const { return open_; }

  // The value, upper-cased and trimmed, or "" when the lookup fails.
  std::string IniRead(std::string_view section, std::string_view key) const;
  // The same lookup, trimmed but in the case it was written.
  std::string IniReadAsWritten(std::string_view section, std::string_view key) const;
  // The value of a key of the table (as written for keys that keep case).
  std::string ReadValue(const KeyInfo& key) const;

 private:
  // The line holding the key, or nothing.
  std::optional<std::size_t> FindKeyLine(std::string_view section, std::string_view key) const;
  std::string Value(std::size_t line, bool upper) const;

  io::FileIo& io_;
  std::vector<std::string> lines_;
  bool open_ = false;
};

// Reads every setting of the table. The settings should hold the built-in
// values and run the preset flags on entry (PresetRunFlags): a missing file
// leaves both as they are after the red status line and gives false. A key
// missing from a readable file gives 0, false or "" (a mode stays as it is).
// DaysToRun and DaysToRestock set the run flags: "R" draws once, and wins
// (flag true) on Random::Below(100) + 1 <= 50, else keeps the flag; any
// other value sets the flag to whether it holds today's weekday digit.
bool LoadSettings(Settings& settings, RunFlags& run, console::Console& out, io::FileIo& io, const console::Clock& clock,
                  console::Random& random, const std::string& path = kSettingsFileName);

// The settings as the editor reads them, aligned with Keys(): texts, day
// sets and the mode as their whole value, flags as Y or N by what ParseFlag
// makes of them, numbers in decimal in the setting's width (without the
// ranges the batch programs hold some of them to). Texts are "" and flags
// "N" when the reader is not open.
std::vector<std::string> ReadEditorTexts(const IniReader& reader);

class IniWriter {
 public:
  explicit IniWriter(io::FileIo& io) : io_(io) {}

  // Starts a new file. Nothing reaches the disk before IniClose.
  void IniCreate(const std::string& path);
  // An empty line, then "[" + name + "]".
  void IniWriteSection(std::string_view name);
  // key (without blanks) + "=" + value (trimmed).
  void IniWriteKey(std::string_view key, std::string_view value);
  // Replaces the file with what was written: 0, or the result code of the
  // failing step (the file is then left as it was).
  io::Result IniClose();

  const std::string& text() const { return text_; }

 private:
  io::FileIo& io_;
  std::string path_;
  std::string text_;
};

// The value the writer writes for a key from its held text (see
// KeyInfo::editorDefault), or nothing when the key gets no line: numbers in
// decimal in the setting's width, flags, texts and day sets trimmed as they
// are held ("T" stays "T"), a mode as DEFENSIVE, TOLL or OFFENSIVE by its
// first letter (any other, or none, leaves the line out).
std::optional<std::string> IniValueText(const KeyInfo& key, std::string_view held);

// The whole file for held texts aligned with Keys() (missing entries count
// as empty).
std::string SettingsFileText(std::span<const std::string> held);

// Writes the file from held texts (as the editor holds them) or from
// settings. False when the file could not be written; an existing file is
// then unchanged. An existing file keeps its permissions; a new one gets
// newFilePermissions.
bool WriteSettingsTexts(std::span<const std::string> held, io::FileIo& io, const std::string& path = kSettingsFileName,
                        unsigned newFilePermissions = kSettingsFilePermissions);
bool WriteSettings(const Settings& settings, io::FileIo& io, const std::string& path = kSettingsFileName);

}  // namespace config
