#include "engine/night_history.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "console/calendar.h"
#include "console/text.h"
#include "empire/empire_texts.h"
#include "empire/night_outcomes.h"
#include "empire/territory.h"
#include "gamedb/game_day.h"
#include "gamedb/owner_code.h"
#include "gamedb/record_ops.h"

namespace engine {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Port;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

NightCensus TakeNightCensus(Run& run) {
  NightCensus c;
  gamedb::GameFiles& files = run.files;
  const GameConfig& config = files.config();
  const std::int16_t today = config.Get(GameConfig::currentDay);
  empire::NightFigures& s = c.state;

  // Every record of the files is looked at: they are read a block at a time.
  using gamedb::GameFile;
  Sector sector;
  files.ScanRecords(GameFile::kSectors, 1, files.limits().sectors, sector, [&](std::int32_t) {
    if (empire::IsEmpireSector(sector)) ++s.territory;
    if (empire::IsNeutralZoneSector(sector)) ++s.neutralZone;
  });
  Planet planet;
  const std::int32_t planets = files.limits().planets;
  c.planetInUse.assign(static_cast<std::size_t>(std::max(planets, 0) + 1), false);
  c.empirePlanet = c.planetInUse;
  files.ScanRecords(GameFile::kPlanets, 1, planets, planet, [&](std::int32_t n) {
    const bool inUse = planet.Get(Planet::inUse) == 1;
    const bool ours = empire::IsHeldByEmpire(planet, run.EmpireOwnerCode);
    c.planetInUse[static_cast<std::size_t>(n)] = inUse;
    c.empirePlanet[static_cast<std::size_t>(n)] = ours;
    if (ours) {
      const int level = std::clamp<int>(planet.Get(Planet::citadelLevel), 0, empire::kHistoryCitadelLevels - 1);
      ++s.planetsByCitadel[static_cast<std::size_t>(level)];
    }
  });
  Ship ship;
  const std::int32_t ships = files.limits().ships;
  c.shipInUse.assign(static_cast<std::size_t>(std::max(ships, 0) + 1), false);
  files.ScanRecords(GameFile::kShips, 1, ships, ship,
                    [&](std::int32_t n) { c.shipInUse[static_cast<std::size_t>(n)] = ship.Get(Ship::inUse) == 1; });
  Port port;
  const std::int32_t ports = files.limits().ports;
  c.portActive.assign(static_cast<std::size_t>(std::max(ports, 0) + 1), false);
  files.ScanRecords(GameFile::kPorts, 1, ports, port,
                    [&](std::int32_t n) { c.portActive[static_cast<std::size_t>(n)] = gamedb::PortExists(port); });
  User user;
  for (std::int32_t n = 1; n <= files.limits().users; ++n) {
    // The three fields the test reads (the second name and the day run
    // together); the in-use byte only of a commander. The first read finds
    // a record that is not whole, so the second cannot fail.
    files.ReadUserPart(n, user, User::secondName.info(), User::lastOn.info());
    if (!empire::IsCommander(user)) continue;
    files.ReadUserPart(n, user, User::inUse.info(), User::inUse.info());
    // A commander in his death delay is back on a later day.
    if (user.Get(User::inUse) == 1 && !gamedb::DayIsAfter(user.Get(User::lastOn), today)) ++s.commandersAlive;
  }
  gamedb::Message message;
  const std::int32_t messages = files.RecordCount(gamedb::GameFile::kMessages);
  files.ScanRecords(GameFile::kMessages, 1, messages - 1, message,
                    [&](std::int32_t) { c.messages += message.Get(gamedb::Message::to) != 0; });
  return c;
}

empire::NightFigures NightFiguresOf(const NightCensus& before, const NightCensus& after, std::int64_t turnsUsed,
                                    int gameDay, const std::string& date) {
  empire::NightFigures f = after.state;
  f.gameDay = gameDay;
  f.date = date;
  auto at = [](const std::vector<bool>& v, std::size_t n) { return n < v.size() && v[n]; };
  for (std::size_t n = 1; n < before.shipInUse.size(); ++n)
    f.shipsDestroyed += before.shipInUse[n] && !at(after.shipInUse, n);
  for (std::size_t n = 1; n < before.planetInUse.size(); ++n) {
    f.planetsDestroyed += before.planetInUse[n] && !at(after.planetInUse, n);
    f.planetsClaimed += before.planetInUse[n] && !before.empirePlanet[n] && at(after.empirePlanet, n);
  }
  for (std::size_t n = 1; n < before.portActive.size(); ++n)
    f.portsDestroyed += before.portActive[n] && !at(after.portActive, n);
  f.messagesSent = std::max(after.messages - before.messages, 0);
  f.turnsUsed = turnsUsed;
  return f;
}

namespace {

std::string NightDate(const Run& run) { return console::LocalDateText(run.clock); }

io::Result AppendNightHistory(Run& run, const NightCensus& before, NightOutcome* outcome) {
  const NightCensus after = TakeNightCensus(run);
  const empire::NightFigures night =
      NightFiguresOf(before, after, run.turnsUsed, run.files.config().Get(GameConfig::currentDay), NightDate(run));
  if (outcome) {
    outcome->figures = night;
    outcome->territoryBefore = before.state.territory;
    outcome->neutralZoneBefore = before.state.neutralZone;
    outcome->planetsCreated = 0;
    for (std::size_t n = 1; n < after.planetInUse.size(); ++n)
      outcome->planetsCreated += after.planetInUse[n] && !(n < before.planetInUse.size() && before.planetInUse[n]);
  }
  std::uint64_t size = 0;
  io::FileHandle handle = io::kNoFile;
  if (!io::Failed(run.io.Open(empire::kHistoryFileName, io::OpenMode::kReadOnly, handle))) {
    if (io::Failed(run.io.Size(handle, size))) size = 0;
    io::Ignore(run.io.Close(handle));
  }
  return io::AppendToFile(run.io, empire::kHistoryFileName, empire::HistoryAppendText(night, size));
}

}  // namespace

io::Result WriteNightOutcomes(Run& run, const std::string& date) {
  gamedb::GameFiles& files = run.files;
  User user;
  // Each user's name is read once: the same commanders and owners come back
  // on many lines, and nothing is written while the lines are named.
  std::unordered_map<int, std::string> names;
  const auto userName = [&](int n) {
    if (n < 1 || n > files.limits().users) return std::string();
    const auto [at, added] = names.try_emplace(n);
    if (added) {
      files.ReadUserPart(n, user, User::name.info(), User::name.info());
      at->second = console::TrimRight(user.View(User::name));
    }
    return at->second;
  };
  gamedb::Corp corp;
  for (empire::OwnerOutcome& o : run.outcomes) {
    o.commanderName = userName(o.commander);
    if (o.owner > 0) {
      o.ownerName = userName(o.owner);
    } else if (const std::int32_t n = gamedb::CorpOfOwnerCode(static_cast<std::int16_t>(o.owner));
               n >= 1 && n <= files.limits().corps) {
      files.ReadCorp(n, corp);
      o.ownerName = console::TrimRight(corp.Get(gamedb::Corp::corpName));
    }
  }
  std::string old;
  if (const io::Result rc = io::ReadWholeFile(run.io, empire::kOutcomesFileName, old);
      io::Failed(rc) && rc != io::Result::kFileNotFound)
    return rc;
  // The day as the game stores it and the history writes it (16 bits, signed).
  const int day = run.files.config().Get(GameConfig::currentDay);
  return io::WriteFileAtomic(run.io, empire::kOutcomesFileName,
                             empire::OutcomesWithNight(old, run.outcomes, day, date));
}

io::Result AppendNightHistory(Run& run, const NightCensus& before) { return AppendNightHistory(run, before, nullptr); }

std::vector<std::string> DescribeNight(const NightOutcome& night, bool restocked) {
  using console::IntText;
  const empire::NightFigures& f = night.figures;
  const auto line = [](const char* what, std::int64_t n) { return std::string(what) + ": " + IntText(n); };
  std::vector<std::string> out;
  out.push_back("The night would leave the empire with " + IntText(f.territory) + " sectors (" +
                IntText(f.territory - night.territoryBefore) + " annexed, net) and " + IntText(f.neutralZone) +
                " in the neutral zone (" + IntText(night.neutralZoneBefore) + " before).");
  out.push_back(line("Planets created", night.planetsCreated) + ";  " + line("claimed", f.planetsClaimed) + ";  " +
                line("destroyed", f.planetsDestroyed) + ";  the empire's planets after: " + IntText(f.Planets()));
  out.push_back(std::string("Restocking: ") +
                (restocked ? "done tonight (the planets' records are counted above)" : "not a restocking day"));
  out.push_back(line("Ships destroyed", f.shipsDestroyed) + ";  " + line("ports destroyed", f.portsDestroyed) + ";  " +
                line("messages sent", f.messagesSent) + ";  " + line("turns used", f.turnsUsed));
  out.push_back("The commanders' routes are the status lines above; journal entries are the records of TWOPENG.DAT.");
  return out;
}

}  // namespace engine

namespace engine {

void RecordNightHistory(Run& run, const std::function<void()>& night, NightOutcome* outcome) {
  const NightCensus before = TakeNightCensus(run);
  night();
  const auto unable = [&run](const char* file, io::Result rc) {
    run.Status(console::LightRed() + "\xAF Unable to add the night to " + file + " (" +
               std::string(gamedb::IoErrorText(io::Code(rc))) + ")...");
  };
  if (const io::Result rc = AppendNightHistory(run, before, outcome); io::Failed(rc))
    unable(empire::kHistoryFileName, rc);
  if (const io::Result rc = WriteNightOutcomes(run, NightDate(run)); io::Failed(rc))
    unable(empire::kOutcomesFileName, rc);
}

}  // namespace engine
