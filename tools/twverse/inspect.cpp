// The read-only views of an installed empire: empire, messages, journal and
// map. They read the working directory (KALDORNS.INI, KALDORNS.DAT,
// FEDSPACE.DAT) and the game directory its PathToTW names, and never write
// to either.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <ostream>
#include <set>
#include <sstream>

#include "config/empire_state.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "console/calendar.h"
#include "console/screen.h"
#include "console/text.h"
#include "empire/empire_texts.h"
#include "frame/command_line.h"
#include "gamedb/record_ops.h"
#include "gamedb/tables.h"
#include "twverse.h"

namespace twverse {

namespace {

using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Message;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsage = frame::kUsageError;

struct InspectError {
  int code;
  std::string message;
};

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  if (!name.empty() && name.front() == '/') return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// --- the options every inspection takes ------------------------------------

struct InspectOptions {
  std::string dir = ".";  // the working directory of the programs
  std::string game;       // the game directory; empty: PathToTW
  std::string colour = "auto";
  std::string svg;
  std::string user;
  int last = -1;
  bool haveUser = false;
};

// Parses the options named in valued ("--dir", ...), each taking a value;
// the operands go to positional.
std::string ParseInspectOptions(const std::vector<std::string>& args, const std::set<std::string>& valued,
                                InspectOptions& o, std::vector<std::string>& positional) {
  std::vector<frame::Option> options;
  for (const std::string& name : valued) options.push_back({name.c_str() + 2, 0, "VALUE"});
  const frame::ParsedLine line =
      frame::ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), options, false);
  if (!line.error.empty()) return line.error;
  positional = line.operands;
  for (const auto& [key, value] : line.options) {
    const std::string name = "--" + key;
    if (value.empty()) return name + " wants a value";
    if (name == "--dir") {
      o.dir = value;
    } else if (name == "--game") {
      o.game = value;
    } else if (name == "--colour" || name == "--color") {
      if (value != "auto" && value != "always" && value != "never")
        return name + " wants auto, always or never, not '" + value + "'";
      o.colour = value;
    } else if (name == "--svg") {
      o.svg = value;
    } else if (name == "--last") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), o.last);
      if (ec != std::errc() || end != value.data() + value.size() || o.last < 0)
        return "--last wants a whole number from 0 up, not '" + value + "'";
    }
  }
  return {};
}

// --- reading ---------------------------------------------------------------

std::string IoText(int code) {
  return std::string(gamedb::IoErrorText(code)) + " (code " + std::to_string(code) + ")";
}

// The game directory: --game, else PathToTW of the working directory's
// KALDORNS.INI, taken relative to the working directory as the programs do.
std::string GameDirectory(Environment& env, const InspectOptions& o) {
  if (!o.game.empty()) return o.game;
  const std::string iniPath = JoinPath(o.dir, config::kSettingsFileName);
  config::IniReader reader(env.io);
  if (!reader.IniOpen(iniPath))
    throw InspectError{kFailure, "cannot read " + iniPath + "; name the game directory with --game DIR"};
  std::string path = reader.ReadValue(*config::FindKey("PathToTW"));
  if (path.empty()) throw InspectError{kFailure, "PathToTW is empty in " + iniPath + "; name the game directory with --game DIR"};
  return JoinPath(o.dir, path);
}

template <class R>
std::vector<R> ReadRecords(Environment& env, const std::string& gameDir, std::string_view fileName,
                           bool required = true) {
  std::string found = io::FindNameAnyCase(env.io, gameDir, std::string(fileName));
  std::string path = JoinPath(gameDir, found.empty() ? std::string(fileName) : found);
  std::string bytes;
  if (int rc = io::ReadWholeFile(env.io, path, bytes); rc != 0) {
    if (!required) return {};
    throw InspectError{kFailure, "cannot read " + path + ": " + IoText(rc)};
  }
  std::vector<R> records(bytes.size() / R::kSize);
  for (std::size_t n = 0; n < records.size(); ++n)
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * R::kSize, R::kSize, records[n].data());
  return records;
}

GameConfig ReadConfig(Environment& env, const std::string& gameDir) {
  auto records = ReadRecords<GameConfig>(env, gameDir, "TWCFIG.DAT");
  if (records.empty()) throw InspectError{kFailure, "TWCFIG.DAT in " + gameDir + " is too short"};
  return records[0];
}

// Items 1 .. count of a file, no more than the file holds.
template <class R>
std::size_t Last(const std::vector<R>& records, int count) {
  if (records.empty() || count <= 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(count), records.size() - 1);
}

struct StateFile {
  bool present = false;
  config::EmpireState state;
};

StateFile ReadState(Environment& env, const InspectOptions& o) {
  StateFile s;
  std::string text;
  if (io::ReadWholeFile(env.io, JoinPath(o.dir, config::kEmpireStateFileName), text) != 0) return s;
  auto lines = io::SplitLines(text);
  s.present = true;
  s.state.HomeSector = static_cast<std::int16_t>(lines.size() > 0 ? console::TextToInt(lines[0]) : 0);
  s.state.EmpireCorpNumber = static_cast<std::int16_t>(lines.size() > 1 ? console::TextToInt(lines[1]) : 0);
  return s;
}

std::set<int> ReadLanes(Environment& env, const InspectOptions& o) {
  std::set<int> lanes;
  std::string text;
  if (io::ReadWholeFile(env.io, JoinPath(o.dir, "FEDSPACE.DAT"), text) != 0) return lanes;
  for (const std::string& line : io::SplitLines(text))
    if (int v = console::TextToInt(line); v > 0) lanes.insert(v);
  return lanes;
}

// --- the empire's marks ----------------------------------------------------

enum class Area { kHome, kTerritory, kNeutralZone, kElsewhere };

struct EmpireView {
  GameConfig config;
  std::vector<Sector> sectors;
  StateFile state;
  int home = 0;  // 0: unknown
  std::int16_t ownerCode = 0;
  bool haveOwner = false;

  int SectorCount() const { return static_cast<int>(Last(sectors, config.Get(GameConfig::sectorCount))); }
  Area AreaOf(int s) const {
    if (s == home && home > 0) return Area::kHome;
    std::string region = sectors[static_cast<std::size_t>(s)].Get(Sector::regionName);
    if (region == empire::kEmpireRegion) return Area::kTerritory;
    if (region == empire::kNeutralZoneRegion) return Area::kNeutralZone;
    return Area::kElsewhere;
  }
};

EmpireView LoadView(Environment& env, const InspectOptions& o, const std::string& gameDir) {
  EmpireView v;
  v.config = ReadConfig(env, gameDir);
  v.sectors = ReadRecords<Sector>(env, gameDir, "TWSECT.DAT");
  v.state = ReadState(env, o);
  if (v.state.present) {
    v.ownerCode = config::EmpireOwnerCode(v.state.state.EmpireCorpNumber);
    v.haveOwner = true;
    int h = v.state.state.HomeSector;
    if (h >= 1 && h <= v.SectorCount()) v.home = h;
  }
  if (v.home == 0) {
    // Without the state file the home sector is the one with its beacon.
    for (int s = 1; s <= v.SectorCount(); ++s)
      if (v.sectors[static_cast<std::size_t>(s)].Get(Sector::beacon) == empire::kHomeSectorBeacon &&
          v.sectors[static_cast<std::size_t>(s)].Get(Sector::regionName) == empire::kEmpireRegion) {
        v.home = s;
        break;
      }
  }
  return v;
}

bool IsCommander(const User& u) {
  return u.Get(User::secondName).find(empire::kCommanderMark) != std::string::npos;
}

bool IsEmpirePlanet(const EmpireView& v, const Planet& p) {
  if (p.Get(Planet::inUse) != 1) return false;
  return p.Get(Planet::creatorName) == empire::kEmpireTitle || (v.haveOwner && p.Get(Planet::owner) == v.ownerCode);
}

// --- text helpers ------------------------------------------------------------

std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += console::Cp437GlyphUtf8(static_cast<std::uint8_t>(c));
  return out;
}

std::string Number(std::int64_t n) { return console::GroupedNumberText(std::to_string(n)); }

std::string Pad(const std::string& s, std::size_t width, bool right = false) {
  // Widths count characters; names are CP437, one byte each before Utf8.
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// Sector numbers in lines of at most width characters after the indent.
void WrapNumbers(std::ostream& out, const std::vector<int>& numbers, const std::string& indent, std::size_t width) {
  std::string line;
  for (int n : numbers) {
    std::string word = std::to_string(n);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out << indent << line << "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out << indent << line << "\n";
}

std::string LastOnText(int lastOn, int today) {
  int ago = today - lastOn;
  std::string when = ago == 0   ? "today"
                     : ago == 1 ? "yesterday"
                     : ago > 1  ? std::to_string(ago) + " days ago"
                                : "back in " + std::to_string(-ago) + (ago == -1 ? " day" : " days") + " (death delay)";
  return std::to_string(lastOn) + " (" + when + ")";
}

// --- twverse empire --------------------------------------------------------

int Empire(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  if (std::string e = ParseInspectOptions(args, {"--dir", "--game"}, o, positional); !e.empty())
    throw InspectError{kUsage, e};
  if (!positional.empty()) throw InspectError{kUsage, "empire takes no arguments, only options"};
  const std::string gameDir = GameDirectory(env, o);
  EmpireView v = LoadView(env, o, gameDir);
  auto planets = ReadRecords<Planet>(env, gameDir, "TWPLAN.DAT");
  auto ships = ReadRecords<Ship>(env, gameDir, "TWSHIP.DAT");
  auto users = ReadRecords<User>(env, gameDir, "TWUSER.DAT");
  auto corps = ReadRecords<gamedb::Corp>(env, gameDir, "TWCORP.DAT", false);
  const int today = v.config.Get(GameConfig::currentDay);
  std::ostream& out = env.out;

  out << "The Kaldorn Star Empire in " << gameDir << ", game day " << today << " ("
      << console::MakeDateText(static_cast<std::int16_t>(today)) << ")\n";
  if (!v.state.present) {
    out << "  " << JoinPath(o.dir, config::kEmpireStateFileName)
        << " not found: the empire is not installed here (or was removed);\n"
           "  what follows is only what the empire's names still mark.\n";
  }
  out << "Home sector    " << (v.home ? std::to_string(v.home) : std::string("unknown")) << "\n";
  if (v.state.present) {
    int c = v.state.state.EmpireCorpNumber;
    out << "Corporation    " << c << " (owner code " << v.ownerCode << ")";
    if (c >= 0 && static_cast<std::size_t>(c) < corps.size()) {
      std::string name = console::TrimRight(corps[static_cast<std::size_t>(c)].Get(gamedb::Corp::corpName));
      out << ", " << (name.empty() ? "an empty record" : Utf8(name));
    }
    out << "\n";
  }
  std::vector<int> territory, neutral;
  for (int s = 1; s <= v.SectorCount(); ++s) {
    Area a = v.AreaOf(s);
    if (a == Area::kHome || a == Area::kTerritory) territory.push_back(s);
    if (a == Area::kNeutralZone) neutral.push_back(s);
  }
  out << "Territory      " << territory.size() << (territory.size() == 1 ? " sector" : " sectors") << "\n";
  WrapNumbers(out, territory, "  ", 76);
  out << "Neutral zone   " << neutral.size() << (neutral.size() == 1 ? " sector" : " sectors") << "\n";
  WrapNumbers(out, neutral, "  ", 76);

  // Planets.
  std::vector<std::size_t> ours;
  for (std::size_t p = 1; p <= Last(planets, v.config.Get(GameConfig::planetCount)); ++p)
    if (IsEmpirePlanet(v, planets[p])) ours.push_back(p);
  out << "\nPlanets        " << ours.size() << "\n";
  if (!ours.empty()) {
    out << "  planet  name                  sector  class             citadel  colonists   fuel ore   "
           "organics  equipment   fighters  shields  citadel credits\n";
    for (std::size_t p : ours) {
      const Planet& pl = planets[p];
      std::int64_t colonists = 0;
      for (int k = 0; k < 3; ++k) colonists += pl.Get(Planet::colonists, k);
      std::string held = pl.Get(Planet::owner) == v.ownerCode || !v.haveOwner ? "" : "  (held by owner code " +
                                                                                     std::to_string(pl.Get(Planet::owner)) + ")";
      out << "  " << Pad(std::to_string(p), 6, true) << "  " << Utf8(Pad(console::TrimRight(pl.Get(Planet::name)), 20))
          << "  " << Pad(std::to_string(pl.Get(Planet::sector)), 6, true) << "  "
          << Pad(std::string(gamedb::PlanetClassName(pl.Get(Planet::planetClass))), 16) << "  "
          << Pad(std::to_string(pl.Get(Planet::citadelLevel)), 7, true) << "  " << Pad(Number(colonists), 9, true)
          << "  " << Pad(Number(pl.Get(Planet::fuelOre)), 9, true) << "  " << Pad(Number(pl.Get(Planet::organics)), 9, true)
          << "  " << Pad(Number(pl.Get(Planet::equipment)), 9, true) << "  " << Pad(Number(pl.Get(Planet::fighters)), 9, true)
          << "  " << Pad(Number(pl.Get(Planet::shields)), 7, true) << "  "
          << Pad(Number(static_cast<std::int64_t>(std::llround(std::clamp(pl.Get(Planet::citadelCredits), -1e15, 1e15)))), 15, true)
          << held << "\n";
    }
  }

  // Commanders.
  std::vector<std::size_t> commanders;
  for (std::size_t u = 1; u <= Last(users, v.config.Get(GameConfig::userCount)); ++u)
    if (IsCommander(users[u])) commanders.push_back(u);
  out << "\nCommanders     " << commanders.size() << "\n";
  if (!commanders.empty()) {
    out << "  user  name       turns  last on                   sector  ship\n";
    for (std::size_t u : commanders) {
      const User& us = users[u];
      out << "  " << Pad(std::to_string(u), 4, true) << "  " << Utf8(Pad(console::TrimRight(us.Get(User::name)), 9))
          << "  " << Pad(std::to_string(us.Get(User::turns)), 5, true) << "  "
          << Pad(LastOnText(us.Get(User::lastOn), today), 24) << "  " << Pad(std::to_string(us.Get(User::sector)), 6, true)
          << "  ";
      int sn = us.Get(User::shipNumber);
      if (sn >= 1 && static_cast<std::size_t>(sn) <= Last(ships, v.config.Get(GameConfig::shipCount)) &&
          ships[static_cast<std::size_t>(sn)].Get(Ship::inUse) == 1) {
        const Ship& sh = ships[static_cast<std::size_t>(sn)];
        std::string_view cls = gamedb::ShipClassNameTrimmed(sh.Get(Ship::shipClass));
        out << Utf8(console::TrimRight(sh.Get(Ship::name))) << " (#" << sn << ", "
            << (cls.empty() ? "class " + std::to_string(sh.Get(Ship::shipClass)) : std::string(cls)) << ", "
            << Number(sh.Get(Ship::fighters)) << " fighters, " << Number(sh.Get(Ship::shields)) << " shields)";
      } else {
        out << "none" << (sn ? " (ship " + std::to_string(sn) + " is not in use)" : "");
      }
      out << "\n";
    }
  }

  // Deployed fighters and mines.
  out << "\nDeployed       fighters and mines of owner code " << (v.haveOwner ? std::to_string(v.ownerCode) : "?") << "\n";
  if (v.haveOwner) {
    struct Totals {
      int sectors = 0;
      std::int64_t fighters = 0, armids = 0, limpets = 0;
    };
    std::map<Area, Totals> totals;
    std::vector<std::string> elsewhere;
    for (int s = 1; s <= v.SectorCount(); ++s) {
      const Sector& sec = v.sectors[static_cast<std::size_t>(s)];
      bool figs = sec.Get(Sector::fighterOwner) == v.ownerCode && sec.Get(Sector::fighters) != 0;
      bool mines = sec.Get(Sector::mineOwner) == v.ownerCode && (sec.Get(Sector::armids) || sec.Get(Sector::limpets));
      if (!figs && !mines) continue;
      Totals& t = totals[v.AreaOf(s)];
      ++t.sectors;
      if (figs) t.fighters += sec.Get(Sector::fighters);
      if (mines) {
        t.armids += sec.Get(Sector::armids);
        t.limpets += sec.Get(Sector::limpets);
      }
      if (v.AreaOf(s) == Area::kElsewhere) {
        std::string item = std::to_string(s) + " (";
        if (figs) item += Number(sec.Get(Sector::fighters)) + " fighters";
        if (mines) item += std::string(figs ? ", " : "") + std::to_string(sec.Get(Sector::armids)) + " armids, " +
                           std::to_string(sec.Get(Sector::limpets)) + " limpets";
        elsewhere.push_back(item + ")");
      }
    }
    out << "  area           sectors     fighters  armids  limpets\n";
    const std::pair<Area, const char*> rows[] = {{Area::kHome, "home sector"},
                                                 {Area::kTerritory, "territory"},
                                                 {Area::kNeutralZone, "neutral zone"},
                                                 {Area::kElsewhere, "elsewhere"}};
    for (const auto& [area, label] : rows) {
      const Totals& t = totals[area];
      out << "  " << Pad(label, 13) << "  " << Pad(std::to_string(t.sectors), 7, true) << "  "
          << Pad(Number(t.fighters), 11, true) << "  " << Pad(Number(t.armids), 6, true) << "  "
          << Pad(Number(t.limpets), 7, true) << "\n";
    }
    if (!elsewhere.empty()) {
      out << "  dropped outside the territory and neutral zone, by sector:\n";
      std::string line;
      for (const std::string& item : elsewhere) {
        if (!line.empty() && line.size() + 2 + item.size() > 76) {
          out << "    " << line << ",\n";
          line.clear();
        }
        line += (line.empty() ? "" : ", ") + item;
      }
      out << "    " << line << "\n";
    }
  }
  return kDone;
}

// --- player texts ------------------------------------------------------------

// The game's tilde colour codes as terminal colours, or removed.
std::string RenderPlayerText(std::string_view text, bool colour) {
  std::string out;
  bool coloured = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '~' && i + 1 < text.size()) {
      char k = text[i + 1];
      int sgr = -1;
      if (k >= 'a' && k <= 'h') sgr = 30 + (k - 'a');
      else if (k >= 'A' && k <= 'H') sgr = 90 + (k - 'A');
      else if (k >= 'i' && k <= 'p') sgr = 40 + (k - 'i');
      else if (k == '8') sgr = 5;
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
  if (coloured) out += "\x1b[0m";
  return out;
}

bool UseColour(const Environment& env, const InspectOptions& o) {
  if (o.colour == "always") return true;
  if (o.colour == "never") return false;
  return env.colourTerminal;
}

std::string UserName(const std::vector<User>& users, std::size_t last, int n) {
  if (n >= 1 && static_cast<std::size_t>(n) <= last) {
    std::string name = console::TrimRight(users[static_cast<std::size_t>(n)].Get(User::name));
    if (!name.empty()) return Utf8(name) + " (#" + std::to_string(n) + ")";
  }
  return "user " + std::to_string(n);
}

int Messages(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  if (std::string e = ParseInspectOptions(args, {"--dir", "--game", "--colour", "--color"}, o, positional); !e.empty())
    throw InspectError{kUsage, e};
  if (positional.size() > 1) throw InspectError{kUsage, "messages takes at most one USER (a number or a name)"};
  const std::string gameDir = GameDirectory(env, o);
  GameConfig cfg = ReadConfig(env, gameDir);
  auto users = ReadRecords<User>(env, gameDir, "TWUSER.DAT");
  auto messages = ReadRecords<Message>(env, gameDir, "TWSMF.DAT");
  const std::size_t lastUser = Last(users, cfg.Get(GameConfig::userCount));

  int only = 0;
  if (!positional.empty()) {
    const std::string& who = positional[0];
    int n = 0;
    auto [end, ec] = std::from_chars(who.data(), who.data() + who.size(), n);
    if (ec == std::errc() && end == who.data() + who.size()) {
      only = n;
    } else {
      std::string wanted = console::UpperText(who);
      for (std::size_t u = 1; u <= lastUser && !only; ++u)
        if (users[u].Get(User::inUse) == 1 &&
            console::UpperText(console::TrimRight(users[u].Get(User::name))) == wanted)
          only = static_cast<int>(u);
      if (!only) throw InspectError{kFailure, "no user named '" + who + "' in " + gameDir};
    }
    if (only < 1) throw InspectError{kUsage, "a user number starts at 1, not " + who};
  }
  const bool colour = UseColour(env, o);
  int shown = 0;
  // Record 0 is the file's header, never a message; a record to 0 is free.
  for (std::size_t m = 1; m < messages.size(); ++m) {
    const Message& msg = messages[m];
    int to = msg.Get(Message::to);
    if (to == 0 || (only && to != only)) continue;
    int from = msg.Get(Message::from);
    std::string sender = from > 0 ? UserName(users, lastUser, from) : from == 0 ? "the game" : "report " + std::to_string(from);
    env.out << "#" << m << "  " << Utf8(msg.Get(Message::dateText)) << " " << Utf8(msg.Get(Message::timeText)) << "  to "
            << UserName(users, lastUser, to) << ", from " << sender << "\n  "
            << RenderPlayerText(console::TrimRight(msg.Get(Message::text)), colour) << "\n";
    ++shown;
  }
  if (shown == 0) env.out << "No messages" << (only ? " for " + UserName(users, lastUser, only) : std::string()) << ".\n";
  return kDone;
}

int Journal(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  if (std::string e = ParseInspectOptions(args, {"--dir", "--game", "--colour", "--color", "--last"}, o, positional);
      !e.empty())
    throw InspectError{kUsage, e};
  if (!positional.empty()) throw InspectError{kUsage, "journal takes no arguments, only options"};
  const std::string gameDir = GameDirectory(env, o);
  auto entries = ReadRecords<JournalEntry>(env, gameDir, "TWOPENG.DAT");
  std::vector<std::size_t> shown;
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (!entries[n].Get(JournalEntry::text).empty()) shown.push_back(n);
  if (o.last >= 0 && shown.size() > static_cast<std::size_t>(o.last))
    shown.erase(shown.begin(), shown.end() - o.last);
  const bool colour = UseColour(env, o);
  for (std::size_t n : shown) {
    const JournalEntry& e = entries[n];
    env.out << Utf8(e.Get(JournalEntry::dateText)) << " " << Utf8(e.Get(JournalEntry::timeText)) << "  "
            << RenderPlayerText(console::TrimRight(e.Get(JournalEntry::text)), colour) << "\n";
  }
  if (shown.empty()) env.out << "The journal is empty.\n";
  return kDone;
}

// --- twverse map -----------------------------------------------------------

enum class Kind { kHome, kTerritory, kNeutralZone, kFedSpace, kLane, kOther };

struct KindStyle {
  const char* cssClass;
  const char* fill;
  const char* label;
};

KindStyle StyleOf(Kind k) {
  switch (k) {
    case Kind::kHome: return {"home", "#ffd700", "home sector"};
    case Kind::kTerritory: return {"territory", "#d62728", "territory"};
    case Kind::kNeutralZone: return {"neutral", "#ff9f40", "neutral zone"};
    case Kind::kFedSpace: return {"fedspace", "#4a90d9", "FedSpace"};
    case Kind::kLane: return {"lane", "#2ca02c", "space lane"};
    case Kind::kOther: break;
  }
  return {"other", "#d0d0d0", "other sector"};
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The start of the layout: rings around the home sector by warp distance
// within the drawn sectors, each ring ordered by the angles of its
// neighbours on the ring inside it, so most warps run outwards.
struct Layout {
  std::map<int, std::pair<double, double>> at;  // the home sector at (0, 0)
};

Layout RingLayout(int centre, const std::set<int>& nodes, const std::map<int, std::set<int>>& adjacent) {
  std::map<int, int> ring;
  std::vector<std::vector<int>> rings;
  std::vector<int> frontier{centre};
  ring[centre] = 0;
  rings.push_back({centre});
  while (!frontier.empty()) {
    std::vector<int> next;
    for (int s : frontier)
      for (int t : adjacent.at(s))
        if (!ring.count(t)) {
          ring[t] = static_cast<int>(rings.size());
          next.push_back(t);
        }
    std::sort(next.begin(), next.end());
    if (!next.empty()) rings.push_back(next);
    frontier = next;
  }
  std::vector<int> unreached;
  for (int s : nodes)
    if (!ring.count(s)) unreached.push_back(s);
  if (!unreached.empty()) rings.push_back(unreached);

  constexpr double kTwoPi = 2 * std::numbers::pi;
  constexpr double kSpacing = 40;  // between neighbours on a ring
  Layout layout;
  std::map<int, double> angle;
  layout.at[centre] = {0, 0};
  angle[centre] = 0;
  double radius = 0;
  for (std::size_t k = 1; k < rings.size(); ++k) {
    std::vector<int>& r = rings[k];
    const double n = static_cast<double>(r.size());
    radius = std::max(radius + 85, n * kSpacing / kTwoPi);
    std::map<int, double> preferred;
    for (int s : r) {
      double x = 0, y = 0;
      for (int t : adjacent.at(s))
        if (angle.count(t) && ring.count(t) && ring[t] < static_cast<int>(k)) {
          x += std::cos(angle[t]);
          y += std::sin(angle[t]);
        }
      preferred[s] = (x == 0 && y == 0) ? 0 : std::atan2(y, x);
    }
    std::stable_sort(r.begin(), r.end(), [&](int a, int b) { return preferred[a] < preferred[b]; });
    // Turn the even spacing to sit as close as it can to the preferences.
    double cx = 0, cy = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      double d = preferred[r[i]] - kTwoPi * static_cast<double>(i) / n;
      cx += std::cos(d);
      cy += std::sin(d);
    }
    double offset = (cx == 0 && cy == 0) ? 0 : std::atan2(cy, cx);
    for (std::size_t i = 0; i < r.size(); ++i) {
      double a = offset + kTwoPi * static_cast<double>(i) / n;
      angle[r[i]] = a;
      layout.at[r[i]] = {radius * std::cos(a), radius * std::sin(a)};
    }
  }
  return layout;
}

// Evens out the rings with a force-directed pass (warps pull, sectors push
// apart), the home sector held at the centre, then keeps every pair of
// sectors at least minGap apart. Deterministic: no random start.
void Relax(Layout& layout, int centre, const std::map<int, std::set<int>>& adjacent) {
  std::vector<int> ids;
  std::vector<std::pair<double, double>> p;
  std::map<int, std::size_t> index;
  for (const auto& [s, xy] : layout.at) {
    index[s] = ids.size();
    ids.push_back(s);
    p.push_back(xy);
  }
  const std::size_t n = ids.size();
  if (n < 2) return;
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  for (const auto& [s, ts] : adjacent)
    for (int t : ts)
      if (s < t) edges.push_back({index[s], index[t]});
  constexpr double kEdge = 60, kMinGap = 40;
  constexpr int kRounds = 300;
  const std::size_t home = index[centre];
  std::vector<std::pair<double, double>> d(n);
  for (int round = 0; round < kRounds; ++round) {
    const double temperature = 40.0 * (1.0 - static_cast<double>(round) / kRounds) + 1.0;
    std::fill(d.begin(), d.end(), std::pair<double, double>{0, 0});
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        double dx = p[i].first - p[j].first, dy = p[i].second - p[j].second;
        double dist2 = std::max(dx * dx + dy * dy, 1.0);
        double f = kEdge * kEdge / dist2;  // repulsion k^2/d, along the unit vector
        d[i].first += dx * f, d[i].second += dy * f;
        d[j].first -= dx * f, d[j].second -= dy * f;
      }
    for (auto [i, j] : edges) {
      double dx = p[i].first - p[j].first, dy = p[i].second - p[j].second;
      double dist = std::max(std::hypot(dx, dy), 1.0);
      double f = dist / kEdge;  // attraction d^2/k, along the unit vector
      d[i].first -= dx * f, d[i].second -= dy * f;
      d[j].first += dx * f, d[j].second += dy * f;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i == home) continue;
      // A little gravity keeps sectors with few warps near the picture.
      d[i].first -= 0.02 * p[i].first, d[i].second -= 0.02 * p[i].second;
      double len = std::hypot(d[i].first, d[i].second);
      if (len < 1e-9) continue;
      double step = std::min(len, temperature);
      p[i].first += d[i].first / len * step;
      p[i].second += d[i].second / len * step;
    }
  }
  for (int pass = 0; pass < 50; ++pass) {
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        double dx = p[i].first - p[j].first, dy = p[i].second - p[j].second;
        double dist = std::hypot(dx, dy);
        if (dist >= kMinGap) continue;
        if (dist < 1e-6) dx = 1, dy = 0, dist = 1;
        double push = (kMinGap - dist) / 2 + 0.5;
        double ux = dx / dist, uy = dy / dist;
        if (i != home) p[i].first += ux * push, p[i].second += uy * push;
        if (j != home) p[j].first -= ux * push, p[j].second -= uy * push;
        moved = true;
      }
    if (!moved) break;
  }
  for (std::size_t i = 0; i < n; ++i) layout.at[ids[i]] = p[i];
}

int Map(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  if (std::string e = ParseInspectOptions(args, {"--dir", "--game", "--svg"}, o, positional); !e.empty())
    throw InspectError{kUsage, e};
  if (!positional.empty()) throw InspectError{kUsage, "map takes no arguments, only options"};
  if (o.svg.empty()) throw InspectError{kUsage, "map needs --svg FILE"};
  const std::string gameDir = GameDirectory(env, o);
  EmpireView v = LoadView(env, o, gameDir);
  const std::set<int> lanes = ReadLanes(env, o);
  const int count = v.SectorCount();

  auto warpsOf = [&](int s) {
    std::vector<int> w;
    for (int k = 0; k < 6; ++k) {
      int t = v.sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
      if (t >= 1 && t <= count && t != s) w.push_back(t);
    }
    return w;
  };
  std::set<int> empireSectors;
  for (int s = 1; s <= count; ++s)
    if (v.AreaOf(s) != Area::kElsewhere) empireSectors.insert(s);
  if (empireSectors.empty())
    throw InspectError{kFailure, "no sector of " + gameDir + " belongs to the Kaldorn Star Empire or its neutral zone"};
  // The empire and every sector one warp away from it, either way.
  std::set<int> nodes = empireSectors;
  for (int s = 1; s <= count; ++s)
    for (int t : warpsOf(s)) {
      if (empireSectors.count(s)) nodes.insert(t);
      if (empireSectors.count(t)) nodes.insert(s);
    }
  std::map<int, std::set<int>> adjacent;
  std::set<std::pair<int, int>> directed;
  for (int s : nodes) adjacent[s];
  for (int s : nodes)
    for (int t : warpsOf(s))
      if (nodes.count(t)) {
        adjacent[s].insert(t);
        adjacent[t].insert(s);
        directed.insert({s, t});
      }
  int centre = v.home ? v.home : *empireSectors.begin();
  Layout layout = RingLayout(centre, nodes, adjacent);
  Relax(layout, centre, adjacent);

  auto kindOf = [&](int s) {
    switch (v.AreaOf(s)) {
      case Area::kHome: return Kind::kHome;
      case Area::kTerritory: return Kind::kTerritory;
      case Area::kNeutralZone: return Kind::kNeutralZone;
      case Area::kElsewhere: break;
    }
    if (gamedb::IsFedSpace(v.config, static_cast<std::int16_t>(s))) return Kind::kFedSpace;
    if (lanes.count(s)) return Kind::kLane;
    return Kind::kOther;
  };
  auto inEmpire = [&](Kind k) { return k == Kind::kHome || k == Kind::kTerritory; };

  const double margin = 60, legendWidth = 190;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& [s, xy] : layout.at) {
    minX = std::min(minX, xy.first), maxX = std::max(maxX, xy.first);
    minY = std::min(minY, xy.second), maxY = std::max(maxY, xy.second);
  }
  const double side = maxX - minX + 2 * margin;
  const double width = side + legendWidth, height = std::max(maxY - minY + 2 * margin + 40, 330.0);
  const double cx = margin - minX, cy = margin + 40 - minY;
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width) << "\" height=\"" << Fixed(height)
      << "\" viewBox=\"0 0 " << Fixed(width) << " " << Fixed(height) << "\" font-family=\"sans-serif\">\n"
      << "<title>Kaldorn Star Empire: home sector " << centre << ", " << empireSectors.size()
      << " sectors of territory and neutral zone</title>\n"
      << "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
         "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#555\"/></marker></defs>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
      << "<text x=\"12\" y=\"24\" font-size=\"16\" font-weight=\"bold\">The Kaldorn Star Empire, game day "
      << v.config.Get(GameConfig::currentDay) << "</text>\n";

  constexpr double kNode = 14;
  svg << "<g id=\"warps\">\n";
  for (const auto& [s, t] : directed) {
    bool both = directed.count({t, s}) > 0;
    if (both && t < s) continue;  // a two-way warp is drawn once
    Kind ks = kindOf(s), kt = kindOf(t);
    const char* cls = "warp";
    const char* colour = "#9a9a9a";
    double w = 1.2;
    if (inEmpire(ks) && inEmpire(kt)) {
      cls = "warp territory", colour = "#a01818", w = 2;
    } else if ((inEmpire(ks) || ks == Kind::kNeutralZone) && (inEmpire(kt) || kt == Kind::kNeutralZone)) {
      cls = "warp neutral", colour = "#e07b00", w = 1.6;
    } else if (lanes.count(s) && lanes.count(t)) {
      cls = "warp lane", colour = "#2ca02c", w = 4;
    }
    auto [x1, y1] = layout.at[s];
    auto [x2, y2] = layout.at[t];
    double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    if (len < 1) continue;
    double ux = dx / len, uy = dy / len;
    svg << "<line class=\"" << cls << "\" x1=\"" << Fixed(cx + x1 + ux * kNode) << "\" y1=\""
        << Fixed(cy + y1 + uy * kNode) << "\" x2=\"" << Fixed(cx + x2 - ux * kNode) << "\" y2=\""
        << Fixed(cy + y2 - uy * kNode) << "\" stroke=\"" << colour << "\" stroke-width=\"" << w << "\""
        << (both ? "" : " marker-end=\"url(#arrow)\"") << "><title>" << s << (both ? " - " : " -&gt; ") << t
        << "</title></line>\n";
  }
  svg << "</g>\n<g id=\"sectors\">\n";
  for (int s : nodes) {
    Kind k = kindOf(s);
    KindStyle st = StyleOf(k);
    auto [x, y] = layout.at[s];
    bool lane = lanes.count(s) > 0;
    std::string region = console::TrimRight(v.sectors[static_cast<std::size_t>(s)].Get(Sector::regionName));
    svg << "<g id=\"sector-" << s << "\" class=\"sector " << st.cssClass << (lane && k != Kind::kLane ? " lane" : "") << "\">"
        << "<title>sector " << s << (region.empty() ? std::string() : ", " + Escape(Utf8(region)))
        << (lane ? ", space lane" : "") << "</title>";
    if (k == Kind::kHome)
      svg << "<circle cx=\"" << Fixed(cx + x) << "\" cy=\"" << Fixed(cy + y) << "\" r=\"" << kNode + 6
          << "\" fill=\"none\" stroke=\"#b8860b\" stroke-width=\"3\"/>";
    svg << "<circle cx=\"" << Fixed(cx + x) << "\" cy=\"" << Fixed(cy + y) << "\" r=\"" << kNode << "\" fill=\""
        << st.fill << "\" stroke=\"" << (lane ? "#2ca02c" : "#333333") << "\" stroke-width=\"" << (lane ? 4 : 1)
        << "\"/><text x=\"" << Fixed(cx + x) << "\" y=\"" << Fixed(cy + y + 3.5)
        << "\" font-size=\"9\" text-anchor=\"middle\">" << s << "</text>";
    if (k == Kind::kHome)
      svg << "<text x=\"" << Fixed(cx + x) << "\" y=\"" << Fixed(cy + y - kNode - 10)
          << "\" font-size=\"11\" font-weight=\"bold\" text-anchor=\"middle\">HOME</text>";
    svg << "</g>\n";
  }
  svg << "</g>\n<g id=\"legend\" font-size=\"12\">\n";
  double lx = side + 10, ly = 60;
  for (Kind k : {Kind::kHome, Kind::kTerritory, Kind::kNeutralZone, Kind::kFedSpace, Kind::kLane, Kind::kOther}) {
    KindStyle st = StyleOf(k);
    svg << "<circle cx=\"" << Fixed(lx + 8) << "\" cy=\"" << Fixed(ly) << "\" r=\"7\" fill=\"" << st.fill
        << "\" stroke=\"#333333\"/><text x=\"" << Fixed(lx + 22) << "\" y=\"" << Fixed(ly + 4) << "\">" << st.label
        << "</text>\n";
    ly += 22;
  }
  const std::pair<const char*, const char*> warpKeys[] = {
      {"#a01818", "warp inside the territory"}, {"#e07b00", "warp to the neutral zone"},
      {"#2ca02c", "warp along a space lane"}, {"#9a9a9a", "other warp (arrow: one-way)"}};
  for (const auto& [colour, label] : warpKeys) {
    svg << "<line x1=\"" << Fixed(lx) << "\" y1=\"" << Fixed(ly) << "\" x2=\"" << Fixed(lx + 16) << "\" y2=\""
        << Fixed(ly) << "\" stroke=\"" << colour << "\" stroke-width=\"3\"/><text x=\"" << Fixed(lx + 22)
        << "\" y=\"" << Fixed(ly + 4) << "\">" << label << "</text>\n";
    ly += 22;
  }
  svg << "<text x=\"" << Fixed(lx) << "\" y=\"" << Fixed(ly + 10) << "\">green ring: sector on a space lane</text>\n";
  svg << "</g>\n</svg>\n";

  std::string text = svg.str();
  if (int rc = io::WriteFileAtomic(env.io, o.svg, text); rc != 0)
    throw InspectError{kFailure, "cannot write " + o.svg + ": " + IoText(rc)};
  env.out << "twverse: map of " << empireSectors.size() << " empire and neutral zone sectors and "
          << nodes.size() - empireSectors.size() << " around them written to " << o.svg << "\n";
  return kDone;
}

}  // namespace

std::string RenderTildeText(std::string_view text, bool colour) { return RenderPlayerText(text, colour); }

int RunInspection(const std::vector<std::string>& args, Environment& env) {
  try {
    const std::string& command = args.at(0);
    if (command == "empire") return Empire(args, env);
    if (command == "messages") return Messages(args, env);
    if (command == "journal") return Journal(args, env);
    if (command == "map") return Map(args, env);
  } catch (const InspectError& e) {
    env.err << (e.code == kUsage ? frame::UsageErrorLine("twverse", e.message) : "twverse: " + e.message) << "\n";
    return e.code;
  }
  return -1;
}

}  // namespace twverse
