// twverse report --html FILE: the empire's page (see report_html.h) from
// the working directory, its game files and its history.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <map>
#include <ostream>

#include "console/calendar.h"
#include "console/clock.h"
#include "console/text.h"
#include "empire/night_outcomes.h"
#include "gamedb/game_day.h"
#include "gamedb/owner_code.h"
#include "gamedb/tables.h"
#include "tools/twverse/inspect.h"
#include "tools/twverse/map_layout.h"
#include "tools/twverse/map_svg.h"
#include "tools/twverse/report_html.h"

namespace twverse {

using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Planet;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

// The first name found wins: the option, then LC_ALL, LC_NUMERIC and LANG. A variable that is set
// but empty counts as unset, so an empty LC_ALL with LANG=de_DE gives de_DE. With none of them the
// page gets "C".
std::string PageLocaleName(const InspectOptions& o) {
  if (!o.locale.empty()) return o.locale;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "C";
}

namespace {

// A locale named with --locale is one of this machine (as the C library
// finds it) or one whose conventions the page has of its own; a mistyped
// name is refused rather than written into the page as its language. One
// from the environment is taken as it comes.
void CheckLocaleOption(const std::string& name) {
  // Nothing was asked for on the command line; a name taken from the environment does not pass
  // through this check.
  if (name.empty()) return;
  // This comes before the C library is asked, so --locale de_DE works on a machine where that
  // locale was never installed.
  if (PageLocale::FromName(name).ownConventions) return;
  // The locale is opened merely to learn whether it exists and is freed at once. It is not made
  // the locale of the program or thread, so number formatting elsewhere is unaffected.
  if (locale_t known = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0))) {
    ::freelocale(known);
    return;
  }
  throw InspectError{kInspectUsage, "--locale '" + name +
                                        "' is neither a locale of this machine (locale -a lists them) nor one "
                                        "whose conventions the page knows"};
}

// The right end is trimmed before the conversion. Callers test the result for being empty and then
// show a record number in place of the name.
std::string Name(std::string_view cp437) { return Utf8(console::TrimRight(std::string(cp437))); }

}  // namespace

void PageTime(const PageLocale& locale, std::string& text, std::string& iso) {
  // The computer's clock (KALDORNS_CLOCK stands it still, as for the
  // programs), and the zone it is in.
  const console::LocalTime t = console::MakeRunClock()->Now();
  // The offset is asked of the system for the present moment. If localtime_r fails, offset stays 0
  // and the zone reads +00:00.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  long offset = 0;
  if (::localtime_r(&now, &local)) offset = local.tm_gmtoff / 60;
  char date[16], clock[8], zone[16];
  // The remainders hold each field to its width, so the texts fit their small buffers: ten
  // characters for the date and five for the time.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
  std::snprintf(clock, sizeof clock, "%02d:%02d", t.hour % 100, t.minute % 100);
  // The sign is written apart and the rest worked out from the absolute value. An offset of 330
  // minutes gives +05:30, and -210 gives -03:30 rather than a minus sign in both halves.
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60 % 100,
                std::labs(offset) % 60);
  text = locale.Date(date) + " " + clock + " (UTC" + zone + ")";
  iso = std::string(date) + "T" + clock + zone;
}

// The players' section from the outcome file: the last night by player and
// commander, and who hurt the empire most over the nights kept.
void PlayersSection(Environment& env, const InspectOptions& o, const PageLocale& locale, ReportData& data) {
  // A missing outcome file is normal and passes silently. Any other read failure is reported on
  // the error stream, but the report still goes on without this section's figures.
  const std::string path = JoinPath(o.dir, empire::kOutcomesFileName);
  std::string text;
  if (const io::Result rc = io::ReadWholeFile(env.io, path, text); io::Failed(rc)) {
    if (rc != io::Result::kFileNotFound)
      env.err << "twverse: cannot read " << console::ShownPath(path) << ": " << IoText(rc) << "\n";
    return;
  }
  const empire::Outcomes outcomes = empire::ParseOutcomes(text);
  // Problems in single lines are warnings: they are printed, and the lines that could be parsed
  // are still used below.
  for (const std::string& problem : outcomes.problems)
    env.err << "twverse: " << console::ShownPath(path) << ", " << console::ShownText(problem) << "\n";
  // Set even when the file holds no lines. The page then shows the two tables with their own empty
  // texts instead of saying that no night was recorded.
  data.haveOutcomes = true;
  auto owner = [](const empire::OwnerOutcome& x) {
    std::string name = Utf8(x.ownerName);
    if (x.owner > 0) return name.empty() ? "player " + std::to_string(x.owner) : name;
    // Codes that are not positive stand for corporations and count down from -10, so owner -13 is
    // corporation 3.
    const int corp = -10 - x.owner;
    return (name.empty() ? "corporation " + std::to_string(corp) : name) + " (corporation)";
  };
  auto commander = [](const empire::OwnerOutcome& x) {
    std::string name = Utf8(x.commanderName);
    return name.empty() ? "commander " + std::to_string(x.commander) : name;
  };
  // The initialisers go by position: id, caption, headings, which columns are numeric, rows, the
  // text for an empty table, and the columns kept on one line. Headings, numeric flags and the
  // cells of each row must stay in step.
  data.lastNightByPlayer = {"last-night-players",
                            "What the commanders did to each player",
                            {"player", "commander", "ships lost", "planets taken", "planets destroyed",
                             "fighters lost", "mines lost", "shields lost", "commander's ships destroyed",
                             "damage dealt"},
                            {false, false, true, true, true, true, true, true, true, true},
                            {},
                            "No commander met a player's ship, planet or defences.", {}};
  // Most cells here can be 0. With this flag Table marks them, and the narrow-screen style hides
  // them.
  data.lastNightByPlayer.noughtsLeftOut = true;
  data.hurtTheEmpire = {"hurt-the-empire",
                        "",
                        {"player", "commanders' ships destroyed", "damage dealt", "nights"},
                        {false, true, true, true},
                        {},
                        "No player's ship, planet or defence has hurt a commander.", {}};
  // Must come before back() below, which is undefined on an empty list. The caption is set here
  // because the usual one needs a count of nights.
  if (outcomes.lines.empty()) {
    data.hurtTheEmpire.caption = "Over the nights recorded";
    return;
  }
  // The last line is taken as the newest night, which relies on the file being in order of time.
  const empire::OwnerOutcome& last = outcomes.lines.back();
  data.outcomesNight = "game day " + std::to_string(last.gameDay) + ", " + locale.Date(last.date);
  // Walks back from the end while the day and date stay the same. Inserting at the front restores
  // the file's order. A quiet line is left out but does not end the walk, so louder lines before
  // it are still found.
  std::vector<const empire::OwnerOutcome*> night;
  for (auto it = outcomes.lines.rbegin();
       it != outcomes.lines.rend() && it->gameDay == last.gameDay && it->date == last.date; ++it)
    if (!it->Quiet()) night.insert(night.begin(), &*it);
  // Sorted by the name shown, so a player's rows for several commanders stand together. The stable
  // sort keeps those rows in the file's order.
  std::stable_sort(night.begin(), night.end(), [&](auto* a, auto* b) { return owner(*a) < owner(*b); });
  for (const empire::OwnerOutcome* x : night)
    data.lastNightByPlayer.rows.push_back(
        {owner(*x), commander(*x), locale.Number(x->shipsLost), locale.Number(x->planetsTaken),
         locale.Number(x->planetsDestroyed), locale.Number(x->fightersLost), locale.Number(x->minesLost),
         locale.Number(x->shieldsLost), locale.Number(x->commanderShipsDestroyed), locale.Number(x->damageDealt)});

  // One owner's sums over the nights kept. lastNight is the key of the night counted last, so that
  // a night with several lines adds one to nights.
  struct Hurt {
    std::string name;
    std::int64_t ships = 0, damage = 0;
    int nights = 0;
    std::string lastNight;
  };
  // Keyed by owner code rather than by name, so an owner whose name changed keeps a single row.
  std::map<int, Hurt> hurt;
  std::string nightKey;
  int nights = 0;
  for (const empire::OwnerOutcome& x : outcomes.lines) {
    const std::string key = std::to_string(x.gameDay) + "," + x.date;
    // A new night is counted when the key changes, so the lines of a night must be adjacent. This
    // stands before the skip below, so quiet nights count in the caption too: lines of days 5, 5
    // and 6 make two nights.
    if (key != nightKey) nightKey = key, ++nights;
    if (x.Quiet() || (x.commanderShipsDestroyed == 0 && x.damageDealt == 0)) continue;
    Hurt& h = hurt[x.owner];
    h.name = owner(x);  // the newest name
    h.ships += x.commanderShipsDestroyed;
    h.damage += x.damageDealt;
    // A player who hurt three commanders in one night has three lines with the same key, yet
    // nights goes up by one.
    if (h.lastNight != key) h.lastNight = key, ++h.nights;
  }
  std::vector<Hurt> ranked;
  for (auto& [code, h] : hurt) ranked.push_back(h);
  // Ships destroyed decide first and damage breaks a tie: 2 ships with 100 damage rank above 1
  // ship with 5000. Full ties stay in the order of owner codes that the map gave.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Hurt& a, const Hurt& b) {
    return a.ships != b.ships ? a.ships > b.ships : a.damage > b.damage;
  });
  // Cut only after sorting, or the ten lowest owner codes would be kept instead of the ten who did
  // most.
  if (ranked.size() > 10) ranked.resize(10);
  for (const Hurt& h : ranked)
    data.hurtTheEmpire.rows.push_back(
        {h.name, locale.Number(h.ships), locale.Number(h.damage), locale.Number(h.nights)});
  data.hurtTheEmpire.caption = "Over the last " + std::to_string(nights) + (nights == 1 ? " night" : " nights") +
                               " recorded: the ten whose ships, planets and defences did most to the commanders";
}

// Gathers everything into a ReportData, writes the map file, then the page. Usage errors and
// failed writes leave as InspectError; trouble with the outcome file costs no more than a warning.
int ReportCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--game", "--html", "--locale"}, o, positional, 0, env.err);
  if (o.html.empty()) throw InspectError{kInspectUsage, "report needs --html FILE"};
  // Checked before any game file is read, so a mistyped name ends the command before any file is
  // written.
  CheckLocaleOption(o.locale);
  const PageLocale locale = PageLocale::FromName(PageLocaleName(o));
  const std::string gameDir = GameDirectory(env, o);
  EmpireView v = LoadView(env, o, gameDir);
  auto planets = ReadRecords<Planet>(env, gameDir, gamedb::GameFile::kPlanets);
  auto ships = ReadRecords<Ship>(env, gameDir, gamedb::GameFile::kShips);
  auto users = ReadRecords<User>(env, gameDir, gamedb::GameFile::kUsers);
  auto corps = ReadRecords<gamedb::Corp>(env, gameDir, gamedb::GameFile::kCorps, false);
  auto journal = ReadRecords<JournalEntry>(env, gameDir, gamedb::GameFile::kJournal, false);

  ReportData data;
  PageTime(locale, data.writtenText, data.writtenIso);
  data.gameDay = v.config.Get(GameConfig::currentDay);
  data.gameDate = Utf8(console::MakeDateText(static_cast<std::int16_t>(data.gameDay)));
  data.installed = v.statePresent;
  // The highest record numbers used below. Records are indexed by their own number and the loops
  // start at 1, so element 0 is not read as a user or ship.
  const std::size_t lastUser = Last(users, v.config.Get(GameConfig::userCount));
  const std::size_t lastShip = Last(ships, v.config.Get(GameConfig::shipCount));
  // Falls back to "user 7" both for a number outside the records and for a record with a blank
  // name.
  auto userName = [&](int n) {
    if (n >= 1 && static_cast<std::size_t>(n) <= lastUser) {
      std::string name = Name(users[static_cast<std::size_t>(n)].Get(User::name));
      if (!name.empty()) return name;
    }
    return "user " + std::to_string(n);
  };
  // The empire's code is tested first, since the empire is kept as a corporation too and would
  // otherwise go by that name. Positive codes are users; a code that leads to no corporation
  // record gives "nobody".
  auto ownerName = [&](int code) {
    if (v.haveOwner && code == v.ownerCode) return std::string("the empire");
    if (code > 0) return userName(code);
    const std::int32_t corp = gamedb::CorpOfOwnerCode(static_cast<std::int16_t>(code));
    // A negative number becomes a huge size_t in the cast and fails the bound as well, so corps is
    // not indexed out of range.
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
    // The comparisons add 0 or 1. The home sector counts as territory.
    territory += a == Area::kHome || a == Area::kTerritory;
    neutral += a == Area::kNeutralZone;
    const Sector& sec = v.sectors[static_cast<std::size_t>(s)];
    // Fighters count wherever they stand, also outside the territory. A negative count is taken as
    // 0, so it cannot lower the sum.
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
                   "The empire holds no planet.", {}};
  ReportTable others{"intruders",
                     "Players' planets and ships in the empire's space",
                     {"what", "name", "owner", "sector"},
                     {false, false, false, true},
                     {},
                     "No player holds a planet or keeps a ship in the territory or neutral zone.", {}};
  // The range is tested before AreaOf is asked, so a planet or ship whose sector number is 0 or
  // too high is simply not in the empire's space.
  auto inEmpireSpace = [&](int s) { return s >= 1 && s <= v.SectorCount() && v.AreaOf(s) != Area::kElsewhere; };
  std::vector<std::vector<std::string>> lostRows;
  for (std::size_t p = 1; p <= Last(planets, v.config.Get(GameConfig::planetCount)); ++p) {
    const Planet& pl = planets[p];
    if (pl.Get(Planet::inUse) != 1) continue;
    // Tested before the place of the planet, so one the empire lost is marked in its own table and
    // not listed a second time among the intruders.
    if (IsEmpirePlanet(v, pl) || IsLostPlanet(v, pl)) {
      // A planet the empire made and lost stays in the table, marked, after
      // the ones it holds.
      std::int64_t colonists = 0;
      // Colonists are kept in three separate counts; the table shows their sum.
      for (int k = 0; k < 3; ++k) colonists += pl.Get(Planet::colonists, k);
      auto& rows = IsLostPlanet(v, pl) ? lostRows : ours.rows;
      rows.push_back({Name(pl.Get(Planet::name)) +
                          (IsLostPlanet(v, pl) ? " (lost to " + ownerName(pl.Get(Planet::owner)) + ")" : ""),
                      std::to_string(pl.Get(Planet::sector)),
                      std::string(gamedb::PlanetClassName(pl.Get(Planet::planetClass))),
                      std::to_string(pl.Get(Planet::citadelLevel)), locale.Number(colonists),
                      locale.Number(pl.Get(Planet::fighters))});
    } else if (inEmpireSpace(pl.Get(Planet::sector))) {
      others.rows.push_back({"planet", Name(pl.Get(Planet::name)), ownerName(pl.Get(Planet::owner)),
                             std::to_string(pl.Get(Planet::sector))});
    }
  }
  ours.rows.insert(ours.rows.end(), lostRows.begin(), lostRows.end());
  ReportTable commanders{"commanders",
                         "The commanders",
                         {"commander", "sector", "turns", "last on", "ship", "fighters"},
                         {false, true, true, false, false, true},
                         {},
                         "The empire has no commander.", {}};
  for (std::size_t u = 1; u <= lastUser; ++u) {
    const User& us = users[u];
    if (us.Get(User::inUse) != 1) continue;
    const int sn = us.Get(User::shipNumber);
    // The order matters: the number is checked against the range before it indexes ships. A user
    // may also point to a ship record no longer in use, which counts as having none.
    const bool hasShip = sn >= 1 && static_cast<std::size_t>(sn) <= lastShip &&
                         ships[static_cast<std::size_t>(sn)].Get(Ship::inUse) == 1;
    if (IsCommander(us)) {
      const std::int16_t lastOn = us.Get(User::lastOn), today = static_cast<std::int16_t>(data.gameDay);
      // A last day on that lies in the future marks a dead commander: on day 120 a value of 122
      // shows "dead, back on day 122". The sector and ship of such a record are replaced by
      // dashes.
      const bool dead = gamedb::DayIsAfter(lastOn, today);
      const std::string none = "\xE2\x80\x94";  // an em dash
      if (dead)
        commanders.rows.push_back({Name(us.Get(User::name)), none, locale.Number(us.Get(User::turns)),
                                   "dead, back on day " + std::to_string(lastOn), none,
                                   none});
      else
        commanders.rows.push_back(
            {Name(us.Get(User::name)), std::to_string(us.Get(User::sector)), locale.Number(us.Get(User::turns)),
             LastOnText(lastOn, today),
             hasShip ? Name(ships[static_cast<std::size_t>(sn)].Get(Ship::name)) : "none",
             hasShip ? locale.Number(ships[static_cast<std::size_t>(sn)].Get(Ship::fighters)) : "0"});
    } else if (hasShip && inEmpireSpace(ships[static_cast<std::size_t>(sn)].Get(Ship::sector))) {
      // Ships are reached through their users, so a ship record that no user in use points to is
      // not listed.
      others.rows.push_back({"ship", Name(ships[static_cast<std::size_t>(sn)].Get(Ship::name)),
                             Name(us.Get(User::name)),
                             std::to_string(ships[static_cast<std::size_t>(sn)].Get(Ship::sector))});
    }
  }
  // The page shows the tables in this order.
  data.tables = {ours, commanders, others};

  // The last night: the entries of the newest date in the journal.
  std::string newest;
  // The newest date is that of the last entry with text, by position and not by comparing dates.
  // The loop below then takes each entry of that date; with no such entry both the date and the
  // list stay empty.
  for (const JournalEntry& e : journal)
    if (!e.Get(JournalEntry::text).empty()) newest = e.Get(JournalEntry::dateText);
  data.journalDate = Utf8(newest);
  for (const JournalEntry& e : journal)
    if (!e.Get(JournalEntry::text).empty() && e.Get(JournalEntry::dateText) == newest)
      data.journal.push_back(RenderPlayerText(console::TrimRight(e.Get(JournalEntry::text)), false));

  data.history = ReadHistory(env, o, false).nights;
  PlayersSection(env, o, locale, data);
  // The map twice from one layout: inline, and full size in a file of its
  // own beside the page, one tap away on a phone.
  std::string mapFile;
  // mapFile also tells how far this got. It is empty until the map has been built and drawn, so a
  // kInspectFailure before that means a page without a map, while a failed write of the map is
  // thrown on.
  try {
    const EmpireMap map = BuildEmpireMap(env, v, gameDir);
    const MapLayout layout = LayOutMap(MapGraph(map));
    data.mapSvg = MapSvg(map, layout, false);
    const std::string name = MapFileBeside(o.html);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the folder part is
    // empty. "out/empire.html" gives "out/empire-map.svg".
    mapFile = o.html.substr(0, o.html.find_last_of('/') + 1) + name;
    if (io::Result rc = io::WriteFileAtomic(env.io, mapFile, MapSvg(map, layout, true)); io::Failed(rc))
      throw InspectError{kInspectFailure, "cannot write " + mapFile + ": " + IoText(rc)};
    data.mapHref = RelativeUrl(name);
  } catch (const InspectError& e) {
    if (e.code != kInspectFailure || !mapFile.empty()) throw;  // no empire sector: the page says so
  }
  // The page is written last, after its map, so its link does not point to a file still to come,
  // and an earlier failure leaves a former page as it was.
  if (io::Result rc = io::WriteFileAtomic(env.io, o.html, ReportHtml(data, locale)); io::Failed(rc))
    throw InspectError{kInspectFailure, "cannot write " + console::ShownPath(o.html) + ": " + IoText(rc)};
  env.out << "twverse: report of game day " << data.gameDay << " (" << data.history.size()
          << (data.history.size() == 1 ? " night" : " nights") << " of history) written to "
          << console::ShownPath(o.html)
          << (mapFile.empty() ? "" : ", its full-size map to " + console::ShownPath(mapFile)) << "\n";
  return kInspectDone;
}

}  // namespace twverse
