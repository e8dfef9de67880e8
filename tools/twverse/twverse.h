// twverse: sample universes of the host game for sysops, tests, the demo and
// the benchmarks, and a record-level view of the nine game files.
//
//   twverse make DIR [--sectors N] [--seed S] [--users N] [--ships N]
//                    [--planets N] [--ports N] [--force]
//   twverse dump DIR FILE N
//   twverse set DIR FILE N field=value...
//   twverse empire [--dir DIR] [--game GAMEDIR]
//   twverse messages [USER] [--dir DIR] [--game GAMEDIR] [--colour WHEN]
//   twverse journal [--last N] [--dir DIR] [--game GAMEDIR] [--colour WHEN]
//   twverse map --svg FILE [--dir DIR] [--game GAMEDIR]
//   twverse log [--dir DIR] [--last N] [--night N] [--colour WHEN]
//
// The last four only read: DIR is the working directory of the programs
// (KALDORNS.INI, KALDORNS.DAT, FEDSPACE.DAT; default "."), the game files are
// where its PathToTW points (relative to DIR), unless --game names them.
//
// A universe is a pure function of its options: the generator draws from its
// own seeded generator and never from the library's distributions, so one
// seed gives the same bytes on every build.
//
// Exit codes: 0 done; 1 a file could not be read or written, make found
// game files it would overwrite, or map found no empire to draw; 64 a usage
// error (unknown command, option, file, field or record, a value out of
// range); 75 set found another program working on the game directory.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedb/record.h"
#include "gamedb/records.h"
#include "io/file_io.h"

namespace twverse {

inline constexpr int kMinSectors = 20;
inline constexpr int kMaxSectors = 5000;  // the limit of the explored-sector maps
inline constexpr int kCorpRecords = 50;

// Why a request was refused; empty when it was accepted.
using Refusal = std::optional<std::string>;

inline constexpr int kDefaultStartDay = 731;

struct MakeOptions {
  int sectors = 1000;
  std::uint64_t seed = 1;
  int users = 50;
  int ships = 100;
  int planets = 100;
  int ports = -1;  // -1: half the sectors
  // The day the game began (startDay); the universe is made 20 to 60 days
  // later. By default 1 January of year 02 in the game's date texts, so
  // that about 87 years of nights pass before the day counter wraps.
  int startDay = kDefaultStartDay;
};

// Empty when the options can make a universe, else what is wrong with them.
Refusal CheckOptions(const MakeOptions& options);

// Every file's records, record 0 included; the files hold exactly these.
struct Universe {
  gamedb::GameConfig config;
  std::vector<gamedb::Sector> sectors;    // 0 .. sectorCount
  std::vector<gamedb::Port> ports;        // 0 .. portCount
  std::vector<gamedb::Planet> planets;    // 0 .. planetCount
  std::vector<gamedb::Ship> ships;        // 0 .. shipCount
  std::vector<gamedb::User> users;        // 0 .. userCount
  std::vector<gamedb::Corp> corps;        // 0 .. 50
  std::vector<gamedb::Message> messages;  // record 0 and a few messages
  std::vector<gamedb::JournalEntry> journal;
};

// Options must pass CheckOptions (std::invalid_argument otherwise).
Universe MakeUniverse(const MakeOptions& options);

// One game file as twverse sees it.
struct FileKind {
  std::string_view fileName;  // "TWSECT.DAT"
  std::size_t recordSize;
  std::span<const gamedb::FieldInfo> fields;
};

std::span<const FileKind> FileKinds();  // the nine, TWCFIG.DAT first
// By file name in any case ("TWSECT.DAT", "twsect.dat", "TWSECT") or by a
// short name ("sect", "sector", "user", "journal", ...); nullptr if unknown.
const FileKind* FindFileKind(std::string_view name);

// The bytes of a file holding the records.
template <class R>
std::string FileBytes(const std::vector<R>& records) {
  std::string bytes;
  bytes.reserve(records.size() * R::kSize);
  for (const R& r : records) bytes.append(reinterpret_cast<const char*>(r.data()), R::kSize);
  return bytes;
}

// Writes the nine files into dir (a directory that exists): kOk, or the
// failing operation's result with the file's path in failedPath.
io::Result WriteUniverse(io::FileIo& io, const std::string& dir, const Universe& universe,
                         std::string* failedPath = nullptr);

// One line per field, "name = value": numbers in decimal (arrays as comma
// lists), doubles and real48 numbers in their shortest exact form, strings
// quoted in UTF-8 with \" \\ and \xNN escapes, raw blocks in hex.
std::string DumpRecord(const FileKind& kind, std::span<const std::uint8_t> record);

// Applies one assignment to a record: "name=value", "name[i]=value", or
// "name=v1,v2,..." with one value per element. Strings take UTF-8 that has
// a CP437 form and fits the capacity (the bytes after the new text keep
// their content); raw blocks take 2 hex digits per byte, or name[i]=byte.
// Empty when done, else the reason it was refused (the record is unchanged).
Refusal SetField(const FileKind& kind, std::span<std::uint8_t> record, std::string_view assignment);

struct Environment {
  io::FileIo& io;
  std::ostream& out;
  std::ostream& err;
  // Creates a directory and its parents; false with a reason when it cannot.
  // Unset: make expects the directory to exist (or needs none, as in an
  // in-memory file system).
  std::function<bool(const std::string& dir, std::string& reason)> makeDirectory;
  // Standard output is a terminal that takes colours (messages, journal).
  bool colourTerminal = false;
  // Takes the programs' lock on a game directory before set writes to it,
  // held until the Environment ends: 0, or the exit code after a report on
  // err. Unset: no lock (an in-memory file system).
  std::function<int(const std::string& gameDir)> lockGameDirectory = nullptr;
  // Deals with a journal a stopped batch run left in the working directory
  // before set or make changes anything (it may name the files they write):
  // 0, or the exit code after a report on err. Unset: nothing to recover.
  std::function<int()> recoverStoppedRun = nullptr;
};

// The read-only inspections (empire, messages, journal, map); -1 when
// args[0] names none of them.
int RunInspection(const std::vector<std::string>& args, Environment& env);

// A message or journal text with the game's tilde colour codes ("~" and a
// letter a-h, A-H, i-p, or "~8") as ANSI colours, or without them; CP437
// characters in UTF-8, control bytes as their PC glyphs.
std::string RenderTildeText(std::string_view text, bool colour);

// twverse log: KALDORNS.LOG of --dir night by night (log.cpp).
int ShowLog(const std::vector<std::string>& args, Environment& env);

// The command line without the program name; returns the exit code.
int Run(const std::vector<std::string>& args, Environment& env);

}  // namespace twverse
