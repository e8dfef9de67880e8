// What the read-only views share: options, readers, the empire's marks and
// text helpers; and the dispatch to the views.
#include "tools/twverse/inspect.h"

#include <charconv>
#include <ostream>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/text.h"
#include "empire/empire_texts.h"
#include "empire/territory.h"
#include "frame/command_line.h"
#include "gamedb/game_day.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"
#include "nav/navigator.h"

namespace twverse {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::User;

// Picks the view named by the first argument and gives the views their common groundwork.
// ParseInspectOptions fills an InspectOptions, GameDirectory derives the game directory from it,
// and LoadView gathers config, sectors, state and lanes into the EmpireView that the area and
// planet tests read. A step that cannot go on throws InspectError, which RunInspection turns into
// an error line and an exit code. Paths are built by JoinPath, where a name starting with a slash
// replaces the directory and "." adds nothing.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  if (!name.empty() && name.front() == '/') return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string IoText(io::Result rc) {
  const int code = io::Code(rc);
  return std::string(gamedb::IoErrorText(code)) + " (code " + std::to_string(code) + ")";
}

void ParseInspectOptions(const std::vector<std::string>& args, const std::set<std::string>& allowed, InspectOptions& o,
                         std::vector<std::string>& positional, std::size_t takes, std::ostream& err) {
  // Throws, so the code after a failed check does not run and needs no return.
  auto fail = [](const std::string& message) { throw InspectError{kInspectUsage, message}; };
  // The word for each option's value, as --help writes it.
  auto valueWord = [](const std::string& name) -> const char* {
    if (name == "--csv") return nullptr;
    if (name == "--dir") return "DIR";
    if (name == "--game") return "GAMEDIR";
    if (name == "--svg" || name == "--html") return "FILE";
    if (name == "--colour" || name == "--color") return "WHEN";
    if (name == "--locale") return "NAME";
    return "N";
  };
  std::vector<frame::Option> options;
  // The names in allowed carry their two dashes and the parser wants them bare, hence the + 2; the
  // loop below puts the dashes back.
  for (const std::string& name : allowed) options.push_back({name.c_str() + 2, 0, valueWord(name)});
  // The first argument is the command word and is skipped, so args must not be empty.
  frame::ParsedLine line = frame::ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), options, false);
  if (!line.error.empty()) fail(line.error);
  frame::IgnoreOperandsFrom(line, takes);
  positional = line.operands;
  for (const auto& [key, value] : line.options) {
    const std::string name = "--" + key;
    if (name == "--csv") {
      o.csv = true;
      continue;
    }
    // --csv has already gone on to the next option, so an empty value is refused here for each
    // option that takes one.
    if (value.empty()) fail(frame::NeedsValue(name, valueWord(name)));
    if (name == "--dir") {
      o.dir = value;
    } else if (name == "--game") {
      o.game = value;
    } else if (name == "--colour" || name == "--color") {
      if (value != "auto" && value != "always" && value != "never")
        fail(frame::WantsOneOf(name, "auto, always or never", value));
      o.colour = value;
    } else if (name == "--svg") {
      o.svg = value;
    } else if (name == "--html") {
      o.html = value;
    } else if (name == "--locale") {
      o.locale = value;
    } else if (name == "--last") {
      // from_chars stops at the first character that is no digit, so the end must be checked too:
      // "12x" reads as 12 and is refused. It accepts a minus sign, which is why the range is
      // tested apart; 0 passes.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), o.last);
      if (ec != std::errc() || end != value.data() + value.size() || o.last < 0)
        fail(frame::WantsWholeNumber("last", 0, std::nullopt, value));
    } else if (name == "--nights") {
      // Both ends are allowed: 1 and 366 pass, 0 and 367 are refused.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), o.nights);
      if (ec != std::errc() || end != value.data() + value.size() || o.nights < 1 || o.nights > kMaxForecastNights)
        fail(frame::WantsWholeNumber("nights", 1, static_cast<std::uint64_t>(kMaxForecastNights), value));
    } else if (name == "--seed") {
      std::uint64_t seed = 0;
      // Parsed as unsigned, so "-1" fails in from_chars itself and needs no range test.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (ec != std::errc() || end != value.data() + value.size())
        fail(frame::WantsWholeNumber("seed", 0, std::nullopt, value));
      o.seed = seed;
    }
  }
  // Reached only when every option was accepted; after a usage error these warnings are not
  // written.
  for (const std::string& what : line.ignored) err << frame::IgnoredLine("twverse", what) << "\n";
}

std::string GameDirectory(Environment& env, const InspectOptions& o) {
  // Taken as given, not joined to --dir, and the settings file is then not opened at all.
  if (!o.game.empty()) return o.game;
  const std::string iniPath = JoinPath(o.dir, config::kSettingsFileName);
  config::IniReader reader(env.io);
  if (!reader.IniOpen(iniPath))
    throw InspectError{kInspectFailure,
                       "cannot read " + console::ShownPath(iniPath) + "; name the game directory with --game DIR"};
  std::string path = reader.ReadValue(*config::FindKey("PathToTW"));
  if (path.empty())
    throw InspectError{kInspectFailure, "PathToTW is empty in " + console::ShownPath(iniPath) +
                                            "; name the game directory with --game DIR"};
  // With --dir run, a PathToTW of ../tw becomes run/../tw, while /tw stays /tw.
  return JoinPath(o.dir, path);
}

std::string ReadGameFile(Environment& env, const std::string& gameDir, std::string_view fileName, bool required) {
  std::string found = io::FindNameAnyCase(env.io, gameDir, std::string(fileName));
  // When no name matches, the expected name is used, so that the read fails and the message names
  // the file that was looked for.
  std::string path = JoinPath(gameDir, found.empty() ? std::string(fileName) : found);
  std::string bytes;
  if (io::Result rc = io::ReadWholeFile(env.io, path, bytes); io::Failed(rc)) {
    // Any failed read ends here, not just a missing file, and the caller cannot tell it from an
    // empty file.
    if (!required) return {};
    throw InspectError{kInspectFailure, "cannot read " + console::ShownPath(path) + ": " + IoText(rc)};
  }
  return bytes;
}

GameConfig ReadConfig(Environment& env, const std::string& gameDir) {
  std::string bytes = ReadGameFile(env, gameDir, gamedb::kConfigFileName, true);
  // The copy below takes kSize bytes whatever was read, so a shorter file must stop here; bytes
  // beyond kSize are ignored.
  if (bytes.size() < GameConfig::kSize)
    throw InspectError{kInspectFailure,
                       std::string(gamedb::kConfigFileName) + " in " + console::ShownPath(gameDir) + " is too short"};
  GameConfig config;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), GameConfig::kSize, config.data());
  return config;
}

Area EmpireView::AreaOf(int s) const {
  // The home sector is tested first so that it is not reported as plain territory. The test for
  // home > 0 keeps sector 0 from matching an unknown home. Below, s is used as an index unchecked,
  // so it must lie within sectors.
  if (s == home && home > 0) return Area::kHome;
  const Sector& sector = sectors[static_cast<std::size_t>(s)];
  if (empire::IsEmpireSector(sector)) return Area::kTerritory;
  if (empire::IsNeutralZoneSector(sector)) return Area::kNeutralZone;
  return Area::kElsewhere;
}

EmpireView LoadView(Environment& env, const InspectOptions& o, const std::string& gameDir) {
  EmpireView v;
  // Config and sectors come first and must be readable: SectorCount needs both, and the home
  // checks below need SectorCount. The state file and the lanes may be absent.
  v.config = ReadConfig(env, gameDir);
  v.sectors = ReadRecords<Sector>(env, gameDir, gamedb::GameFile::kSectors);
  std::string text;
  if (!io::Failed(io::ReadWholeFile(env.io, JoinPath(o.dir, empire::kEmpireStateFileName), text))) {
    v.statePresent = true;
    v.state = empire::ParseEmpireState(text);
    v.ownerCode = empire::EmpireOwnerCode(v.state.EmpireCorpNumber);
    v.haveOwner = true;
    int h = v.state.HomeSector;
    // A home sector outside 1 to SectorCount is dropped, so the search by beacon below runs even
    // though the state file was read.
    if (h >= 1 && h <= v.SectorCount()) v.home = h;
  }
  if (v.home == 0) {
    // Without the state file the home sector is the one with its beacon.
    for (int s = 1; s <= v.SectorCount(); ++s)
      if (v.sectors[static_cast<std::size_t>(s)].Get(Sector::beacon) == empire::kHomeSectorBeacon &&
          v.sectors[static_cast<std::size_t>(s)].Get(Sector::regionName) == empire::kEmpireRegion) {
        // The lowest numbered match wins; with no match home stays 0, which stands for unknown.
        v.home = s;
        break;
      }
  }
  if (!io::Failed(io::ReadWholeFile(env.io, JoinPath(o.dir, std::string(nav::kFedSpaceFile)), text)))
    for (std::int16_t s : nav::ParseSpaceLanes(text)) v.lanes.insert(s);
  return v;
}

bool IsCommander(const User& u) { return empire::IsCommander(u); }

// Without the state file the owner code is not known: the planets the
// empire made stand for the ones it holds.
bool IsEmpirePlanet(const EmpireView& v, const Planet& p) {
  // The in-use test belongs to the second branch alone, since && binds tighter than the
  // conditional.
  return v.haveOwner ? empire::IsHeldByEmpire(p, v.ownerCode) : gamedb::PlanetInUse(p) && empire::IsCreatedByEmpire(p);
}

bool IsLostPlanet(const EmpireView& v, const Planet& p) {
  // Without an owner code no planet counts as lost.
  return v.haveOwner && empire::IsLostByEmpire(p, v.ownerCode);
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  // The cast keeps bytes from 0x80 up in 128 to 255 where char is signed.
  for (char c : cp437) out += console::Cp437GlyphUtf8(static_cast<std::uint8_t>(c));
  return out;
}

std::string Number(std::int64_t n) { return console::GroupedNumberText(std::to_string(n)); }

std::string Pad(const std::string& s, std::size_t width, bool right) {
  // Widths count characters; names are CP437, one byte each before Utf8.
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string LastOnText(std::int16_t lastOn, std::int16_t today) {
  // Negative means the day lies ahead: with lastOn 120 and ago -2 the result is "120 (back in 2
  // days (death delay))".
  const int ago = gamedb::DaysFrom(lastOn, today);
  std::string when = ago == 0   ? "today"
                     : ago == 1 ? "yesterday"
                     : ago > 1  ? std::to_string(ago) + " days ago"
                                : "back in " + std::to_string(-ago) + (ago == -1 ? " day" : " days") + " (death delay)";
  return std::to_string(lastOn) + " (" + when + ")";
}

// The game's tilde colour codes as terminal colours, or removed.
std::string RenderPlayerText(std::string_view text, bool colour) {
  std::string out;
  bool coloured = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A tilde at the very end has no code letter after it and is shown as a character.
    if (c == '~' && i + 1 < text.size()) {
      char k = text[i + 1];
      // Stays -1 when the letter is no code. Otherwise c gives 32, C gives 92 and k gives 42.
      int sgr = -1;
      if (k >= 'a' && k <= 'h')
        sgr = 30 + (k - 'a');
      else if (k >= 'A' && k <= 'H')
        sgr = 90 + (k - 'A');
      else if (k >= 'i' && k <= 'p')
        sgr = 40 + (k - 'i');
      else if (k == '8')
        sgr = 5;
      // A known code is swallowed even without colour. An unknown one falls through and only the
      // tilde is shown, so in "~~a" the second tilde still starts a code.
      if (sgr >= 0) {
        if (colour) {
          out += "\x1b[" + std::to_string(sgr) + "m";
          coloured = true;
        }
        ++i;
        continue;
      }
    }
    out += console::Cp437GlyphUtf8(static_cast<std::uint8_t>(c));
  }
  // Resets the terminal so the colour does not run on into what follows; text that wrote no code
  // gets no reset.
  if (coloured) out += "\x1b[0m";
  return out;
}

std::string RenderTildeText(std::string_view text, bool colour) { return RenderPlayerText(text, colour); }

int RunInspection(const std::vector<std::string>& args, Environment& env) {
  try {
    // An empty args makes at() throw std::out_of_range, which the handler below does not catch.
    const std::string& command = args.at(0);
    if (command == "empire") return EmpireCommand(args, env);
    if (command == "messages") return MessagesCommand(args, env);
    if (command == "journal") return JournalCommand(args, env);
    if (command == "map") return MapCommand(args, env);
    if (command == "history") return HistoryCommand(args, env);
    if (command == "report") return ReportCommand(args, env);
    if (command == "forecast") return ForecastCommand(args, env);
  } catch (const InspectError& e) {
    const std::string message = console::ShownText(e.message);
    // Only usage errors get the usage form of the line; other failures get the plain program
    // prefix.
    env.err << (e.code == kInspectUsage ? frame::UsageErrorLine("twverse", message) : "twverse: " + message) << "\n";
    return e.code;
  }
  // No view has this name; -1 differs from the codes kInspectDone and kInspectFailure, so the
  // caller can tell.
  return -1;
}

}  // namespace twverse
