// twverse report --html FILE: the empire's page (see report_html.h) from
// the working directory, its game files and its history.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <ostream>

#include "console/calendar.h"
#include "console/text.h"
#include "gamedb/owner_code.h"
#include "gamedb/tables.h"
#include "tools/twverse/inspect.h"
#include "tools/twverse/report_html.h"

namespace twverse {

using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

namespace {

std::string LocaleName(const InspectOptions& o) {
  if (!o.locale.empty()) return o.locale;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "C";
}

// A locale named with --locale is one of this machine (as the C library
// finds it) or one whose conventions the page has of its own; a mistyped
// name is refused rather than written into the page as its language. One
// from the environment is taken as it comes.
void CheckLocaleOption(const std::string& name) {
  if (name.empty()) return;
  if (PageLocale::FromName(name).ownConventions) return;
  if (locale_t known = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0))) {
    ::freelocale(known);
    return;
  }
  throw InspectError{kInspectUsage, "--locale '" + name +
                                        "' is neither a locale of this machine (locale -a lists them) nor one "
                                        "whose conventions the page knows"};
}

std::string Name(std::string_view cp437) { return Utf8(console::TrimRight(std::string(cp437))); }

}  // namespace

int ReportCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--game", "--html", "--locale"}, o, positional);
  if (!positional.empty()) throw InspectError{kInspectUsage, "report takes no arguments, only options"};
  if (o.html.empty()) throw InspectError{kInspectUsage, "report needs --html FILE"};
  CheckLocaleOption(o.locale);
  const PageLocale locale = PageLocale::FromName(LocaleName(o));
  const std::string gameDir = GameDirectory(env, o);
  EmpireView v = LoadView(env, o, gameDir);
  auto planets = ReadRecords<Planet>(env, gameDir, gamedb::GameFile::kPlanets);
  auto ships = ReadRecords<Ship>(env, gameDir, gamedb::GameFile::kShips);
  auto users = ReadRecords<User>(env, gameDir, gamedb::GameFile::kUsers);
  auto corps = ReadRecords<gamedb::Corp>(env, gameDir, gamedb::GameFile::kCorps, false);
  auto journal = ReadRecords<JournalEntry>(env, gameDir, gamedb::GameFile::kJournal, false);

  ReportData data;
  data.gameDir = gameDir;
  data.gameDay = v.config.Get(GameConfig::currentDay);
  data.gameDate = Utf8(console::MakeDateText(static_cast<std::int16_t>(data.gameDay)));
  data.installed = v.statePresent;
  const std::size_t lastUser = Last(users, v.config.Get(GameConfig::userCount));
  const std::size_t lastShip = Last(ships, v.config.Get(GameConfig::shipCount));
  auto userName = [&](int n) {
    if (n >= 1 && static_cast<std::size_t>(n) <= lastUser) {
      std::string name = Name(users[static_cast<std::size_t>(n)].Get(User::name));
      if (!name.empty()) return name;
    }
    return "user " + std::to_string(n);
  };
  auto ownerName = [&](int code) {
    if (v.haveOwner && code == v.ownerCode) return std::string("the empire");
    if (code > 0) return userName(code);
    const std::int32_t corp = gamedb::CorpOfOwnerCode(static_cast<std::int16_t>(code));
    if (corp != 0 && static_cast<std::size_t>(corp) < corps.size()) {
      std::string name = Name(corps[static_cast<std::size_t>(corp)].Get(gamedb::Corp::corpName));
      return name.empty() ? "corporation " + std::to_string(corp) : name + " (corporation)";
    }
    return std::string("nobody");
  };

  int territory = 0, neutral = 0;
  std::int64_t fighters = 0;
  for (int s = 1; s <= v.SectorCount(); ++s) {
    Area a = v.AreaOf(s);
    territory += a == Area::kHome || a == Area::kTerritory;
    neutral += a == Area::kNeutralZone;
    const Sector& sec = v.sectors[static_cast<std::size_t>(s)];
    if (v.haveOwner && sec.Get(Sector::fighterOwner) == v.ownerCode) fighters += std::max(sec.Get(Sector::fighters), 0);
  }
  data.facts.push_back({"Home sector", v.home ? std::to_string(v.home) : "unknown"});
  if (v.statePresent)
    data.facts.push_back({"Corporation", ownerName(v.ownerCode) == "the empire" && v.state.EmpireCorpNumber >= 0 &&
                                                 static_cast<std::size_t>(v.state.EmpireCorpNumber) < corps.size()
                                             ? Name(corps[static_cast<std::size_t>(v.state.EmpireCorpNumber)].Get(
                                                   gamedb::Corp::corpName))
                                             : std::string("unknown")});
  data.facts.push_back({"Territory", locale.Number(territory) + " sectors"});
  data.facts.push_back({"Neutral zone", locale.Number(neutral) + " sectors"});
  data.facts.push_back({"Fighters deployed", locale.Number(fighters)});

  ReportTable ours{"planets",
                   "The empire's planets",
                   {"planet", "sector", "class", "citadel", "colonists", "fighters"},
                   {false, true, false, true, true, true},
                   {},
                   "The empire holds no planet."};
  ReportTable others{"intruders",
                     "Players' planets and ships in the empire's space",
                     {"what", "name", "owner", "sector"},
                     {false, false, false, true},
                     {},
                     "No player holds a planet or keeps a ship in the territory or neutral zone."};
  auto inEmpireSpace = [&](int s) { return s >= 1 && s <= v.SectorCount() && v.AreaOf(s) != Area::kElsewhere; };
  for (std::size_t p = 1; p <= Last(planets, v.config.Get(GameConfig::planetCount)); ++p) {
    const Planet& pl = planets[p];
    if (pl.Get(Planet::inUse) != 1) continue;
    if (IsEmpirePlanet(v, pl)) {
      std::int64_t colonists = 0;
      for (int k = 0; k < 3; ++k) colonists += pl.Get(Planet::colonists, k);
      ours.rows.push_back({Name(pl.Get(Planet::name)), std::to_string(pl.Get(Planet::sector)),
                           std::string(gamedb::PlanetClassName(pl.Get(Planet::planetClass))),
                           std::to_string(pl.Get(Planet::citadelLevel)), locale.Number(colonists),
                           locale.Number(pl.Get(Planet::fighters))});
    } else if (inEmpireSpace(pl.Get(Planet::sector))) {
      others.rows.push_back({"planet", Name(pl.Get(Planet::name)), ownerName(pl.Get(Planet::owner)),
                             std::to_string(pl.Get(Planet::sector))});
    }
  }
  ReportTable commanders{"commanders",
                         "The commanders",
                         {"commander", "sector", "turns", "last on", "ship", "fighters"},
                         {false, true, true, false, false, true},
                         {},
                         "The empire has no commander."};
  for (std::size_t u = 1; u <= lastUser; ++u) {
    const User& us = users[u];
    if (us.Get(User::inUse) != 1) continue;
    const int sn = us.Get(User::shipNumber);
    const bool hasShip = sn >= 1 && static_cast<std::size_t>(sn) <= lastShip &&
                         ships[static_cast<std::size_t>(sn)].Get(Ship::inUse) == 1;
    if (IsCommander(us)) {
      commanders.rows.push_back(
          {Name(us.Get(User::name)), std::to_string(us.Get(User::sector)), locale.Number(us.Get(User::turns)),
           LastOnText(us.Get(User::lastOn), static_cast<std::int16_t>(data.gameDay)),
           hasShip ? Name(ships[static_cast<std::size_t>(sn)].Get(Ship::name)) : "none",
           hasShip ? locale.Number(ships[static_cast<std::size_t>(sn)].Get(Ship::fighters)) : "0"});
    } else if (hasShip && inEmpireSpace(ships[static_cast<std::size_t>(sn)].Get(Ship::sector))) {
      others.rows.push_back({"ship", Name(ships[static_cast<std::size_t>(sn)].Get(Ship::name)),
                             Name(us.Get(User::name)),
                             std::to_string(ships[static_cast<std::size_t>(sn)].Get(Ship::sector))});
    }
  }
  data.tables = {ours, commanders, others};

  // The last night: the entries of the newest date in the journal.
  std::string newest;
  for (const JournalEntry& e : journal)
    if (!e.Get(JournalEntry::text).empty()) newest = e.Get(JournalEntry::dateText);
  data.journalDate = Utf8(newest);
  for (const JournalEntry& e : journal)
    if (!e.Get(JournalEntry::text).empty() && e.Get(JournalEntry::dateText) == newest)
      data.journal.push_back(RenderPlayerText(console::TrimRight(e.Get(JournalEntry::text)), false));

  data.history = ReadHistory(env, o, false).nights;
  try {
    data.mapSvg = DrawEmpireMap(BuildEmpireMap(env, v, gameDir), false);
  } catch (const InspectError& e) {
    if (e.code != kInspectFailure) throw;  // no empire sector: the page says so
  }
  if (io::Result rc = io::WriteFileAtomic(env.io, o.html, ReportHtml(data, locale)); io::Failed(rc))
    throw InspectError{kInspectFailure, "cannot write " + o.html + ": " + IoText(rc)};
  env.out << "twverse: report of game day " << data.gameDay << " (" << data.history.size()
          << (data.history.size() == 1 ? " night" : " nights") << " of history) written to " << o.html << "\n";
  return kInspectDone;
}

}  // namespace twverse
