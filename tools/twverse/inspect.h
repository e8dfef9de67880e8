// What the read-only views of an installed empire share (empire, messages,
// journal, map, history, report): their options, the readers of the
// working directory and the game directory, and the empire's marks. They
// read the working directory (KALDORNS.INI, KALDORNS.DAT, FEDSPACE.DAT,
// the history) and the game directory its PathToTW names, and never write
// to either.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/exit_codes.h"
#include "empire/empire_state.h"
#include "empire/night_history.h"
#include "frame/command_line.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "tools/twverse/map_svg.h"
#include "tools/twverse/report_html.h"
#include "tools/twverse/twverse.h"

namespace twverse {

inline constexpr int kInspectDone = 0;
inline constexpr int kInspectFailure = 1;
inline constexpr int kInspectUsage = console::kExitUsage;
inline constexpr int kMaxForecastNights = 366;  // a year, a leap year's too

// Thrown by the views and turned into a message and an exit code.
struct InspectError {
  int code;
  std::string message;
};

std::string JoinPath(const std::string& dir, const std::string& name);
std::string IoText(io::Result rc);

struct InspectOptions {
  std::string dir = ".";  // the working directory of the programs
  std::string game;       // the game directory; empty: PathToTW
  std::string colour = "auto";
  std::string svg;
  std::string html;
  std::string locale;  // report: the page's locale
  int last = -1;
  bool csv = false;
  int nights = -1;                    // forecast: the nights to play
  std::optional<std::uint64_t> seed;  // forecast: KALDORNS_SEED of night k is seed + k
};

// Parses the options named in allowed ("--dir", ...; each takes a value
// but the flag --csv). Other words go to positional.
// Throws InspectError (usage) on a bad option.
// The operands after the first `takes` and the unknown switches are
// ignored, each with a warning on err.
void ParseInspectOptions(const std::vector<std::string>& args, const std::set<std::string>& allowed, InspectOptions& o,
                         std::vector<std::string>& positional, std::size_t takes, std::ostream& err);

// The game directory: --game, else PathToTW of the working directory's
// KALDORNS.INI, taken relative to the working directory as the programs do.
std::string GameDirectory(Environment& env, const InspectOptions& o);

// The bytes of a game file (fileName as gamedb names it, found in any
// case). A missing file throws, unless it is not required (then none).
std::string ReadGameFile(Environment& env, const std::string& gameDir, std::string_view fileName, bool required);

// Every record of a game file, record 0 included.
template <class R>
std::vector<R> ReadRecords(Environment& env, const std::string& gameDir, gamedb::GameFile file, bool required = true) {
  std::string bytes = ReadGameFile(env, gameDir, gamedb::FileName(file), required);
  std::vector<R> records(bytes.size() / R::kSize);
  for (std::size_t n = 0; n < records.size(); ++n)
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * R::kSize, R::kSize, records[n].data());
  return records;
}
gamedb::GameConfig ReadConfig(Environment& env, const std::string& gameDir);

// Items 1 .. count of a file, no more than the file holds.
template <class R>
std::size_t Last(const std::vector<R>& records, int count) {
  if (records.empty() || count <= 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(count), records.size() - 1);
}

enum class Area { kHome, kTerritory, kNeutralZone, kElsewhere };

struct EmpireView {
  gamedb::GameConfig config;
  std::vector<gamedb::Sector> sectors;
  bool statePresent = false;
  empire::EmpireState state;
  int home = 0;  // 0: unknown
  std::int16_t ownerCode = 0;
  bool haveOwner = false;
  std::set<int> lanes;  // FEDSPACE.DAT's sectors

  int SectorCount() const { return static_cast<int>(Last(sectors, config.Get(gamedb::GameConfig::sectorCount))); }
  Area AreaOf(int s) const;
};

EmpireView LoadView(Environment& env, const InspectOptions& o, const std::string& gameDir);
bool IsCommander(const gamedb::User& u);
// The empire's planets as the night holds them (empire/territory.h), and
// those it made and lost.
bool IsEmpirePlanet(const EmpireView& v, const gamedb::Planet& p);
bool IsLostPlanet(const EmpireView& v, const gamedb::Planet& p);

// CP437 text as UTF-8, numbers with their thousands grouped, columns.
std::string Utf8(std::string_view cp437);
std::string Number(std::int64_t n);
std::string Pad(const std::string& s, std::size_t width, bool right = false);
std::string LastOnText(std::int16_t lastOn, std::int16_t today);
// The game's tilde colour codes as terminal colours, or removed.
std::string RenderPlayerText(std::string_view text, bool colour);

// The map of the empire and its surroundings (throws when no sector is
// the empire's), and its SVG drawing.
EmpireMap BuildEmpireMap(Environment& env, const EmpireView& v, const std::string& gameDir);
std::string DrawEmpireMap(const EmpireMap& map, bool standalone);

// The history in the working directory; problems with its lines go to
// the error stream. A missing file throws when required, else is empty.
empire::History ReadHistory(Environment& env, const InspectOptions& o, bool required);

// The views, each one command.
int EmpireCommand(const std::vector<std::string>& args, Environment& env);
int MessagesCommand(const std::vector<std::string>& args, Environment& env);
int JournalCommand(const std::vector<std::string>& args, Environment& env);
int MapCommand(const std::vector<std::string>& args, Environment& env);
int HistoryCommand(const std::vector<std::string>& args, Environment& env);
// The locale of a page: --locale, else LC_ALL, LC_NUMERIC or LANG, else C.
std::string PageLocaleName(const InspectOptions& o);
// The time a page is written, as its text and in ISO 8601 with the zone.
void PageTime(const PageLocale& locale, std::string& text, std::string& iso);
// twverse forecast: the next nights played in memory (forecast_command.cpp).
int ForecastCommand(const std::vector<std::string>& args, Environment& env);
// The history's nights as twverse history prints them: two header lines,
// then one line a night.
void PrintHistoryTable(std::ostream& out, const std::vector<empire::NightFigures>& nights);
int ReportCommand(const std::vector<std::string>& args, Environment& env);

}  // namespace twverse
