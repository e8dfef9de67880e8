/*
 * Works out what a night did by comparing a census of the game files from before it with one from
 * after it. RecordNightHistory sets the order: first census, write tracking on, the night, second
 * census and history line, tracking off, and last the outcomes file. The second census starts as a
 * copy of the first and reads again only the sector, planet, ship, port and user records that were
 * written, so it depends on tracking covering the whole night. NightFiguresOf turns the pair into
 * figures, which go to the history file and, if asked for, to a NightOutcome that DescribeNight
 * puts into words.
 */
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

namespace {

// Records are numbered from 1, so slot 0 stays unused and 200 records need 201 slots. A negative
// count is taken as 0 and still gives one slot.
std::size_t Slots(std::int32_t count) { return static_cast<std::size_t>(std::max(count, 0) + 1); }

// The two marks are separate bits, so a sector that passes both tests is counted under both.
std::uint8_t SectorKind(const Sector& sector) {
  return static_cast<std::uint8_t>((empire::IsEmpireSector(sector) ? NightCensus::kSectorEmpire : 0) |
                                   (empire::IsNeutralZoneSector(sector) ? NightCensus::kSectorNeutral : 0));
}

// The kind of sector n (1..sectors) into the census and its counts.
void CountSector(NightCensus& c, std::size_t n, std::uint8_t kind, int sign) {
  // With sign -1 the kind must be the one stored for this sector, or the totals drift. It arrives
  // by value, so clearing the slot first does not lose it.
  c.sectorKind[n] = sign > 0 ? kind : 0;
  if (kind & NightCensus::kSectorEmpire) c.state.territory += sign;
  if (kind & NightCensus::kSectorNeutral) c.state.neutralZone += sign;
}

// Adds a planet to the census. For a planet counted before, UncountPlanet must run first, because
// the old holder and level are overwritten here.
void CountPlanet(NightCensus& c, const Run& run, std::size_t n, const Planet& planet) {
  const bool ours = empire::IsHeldByEmpire(planet, run.EmpireOwnerCode);
  c.planetInUse[n] = planet.Get(Planet::inUse) == 1;
  c.empirePlanet[n] = ours;
  c.citadel[n] = 0;
  if (ours) {
    // The level is held to the range of the table it indexes: -1 counts as 0, and a level past the
    // top counts in the last place. The held value is the one stored, so UncountPlanet later
    // lowers the same place that was raised.
    const int level = std::clamp<int>(planet.Get(Planet::citadelLevel), 0, empire::kHistoryCitadelLevels - 1);
    c.citadel[n] = static_cast<std::uint8_t>(level);
    ++c.state.planetsByCitadel[static_cast<std::size_t>(level)];
  }
}

void UncountPlanet(NightCensus& c, std::size_t n) {
  if (c.empirePlanet[n]) --c.state.planetsByCitadel[c.citadel[n]];
}

// Whether user n is a commander alive on `today`: the three fields the
// test reads (the second name and the day run together), the in-use byte
// only of a commander. The first read finds a record that is not whole, so
// the second cannot fail.
bool CommanderAlive(gamedb::GameFiles& files, std::int32_t n, std::int16_t today, User& user) {
  files.ReadUserPart(n, user, User::secondName.info(), User::lastOn.info());
  if (!empire::IsCommander(user)) return false;
  files.ReadUserPart(n, user, User::inUse.info(), User::inUse.info());
  // A commander in his death delay is back on a later day.
  return user.Get(User::inUse) == 1 && !gamedb::DayIsAfter(user.Get(User::lastOn), today);
}

void CountCommanders(Run& run, NightCensus& c) {
  const std::int32_t users = run.files.limits().users;
  // Both the list and the total start afresh, as the census passed in may be a copy that already
  // holds the figures of an earlier day.
  c.commanderAlive.assign(Slots(users), false);
  c.state.commandersAlive = 0;
  User user;
  for (std::int32_t n = 1; n <= users; ++n) {
    const bool alive = CommanderAlive(run.files, n, c.day, user);
    c.commanderAlive[static_cast<std::size_t>(n)] = alive;
    c.state.commandersAlive += alive;
  }
}

void CountMessages(Run& run, NightCensus& c) {
  gamedb::Message message;
  const std::int32_t messages = run.files.RecordCount(gamedb::GameFile::kMessages);
  // Counted from nothing in both censuses; unlike the other files, the messages are scanned again
  // in full after the night.
  c.messages = 0;
  run.files.ScanRecords(gamedb::GameFile::kMessages, 1, messages - 1, message,
                        [&](std::int32_t) { c.messages += message.Get(gamedb::Message::to) != 0; });
}

}  // namespace

NightCensus TakeNightCensus(Run& run) {
  NightCensus c;
  gamedb::GameFiles& files = run.files;
  const gamedb::GameLimits& limits = files.limits();
  // Must be set before CountCommanders, which judges the death delay by this day.
  c.day = files.config().Get(GameConfig::currentDay);

  // Every record of the files is looked at: they are read a block at a time.
  using gamedb::GameFile;
  Sector sector;
  c.sectorKind.assign(static_cast<std::size_t>(limits.sectors) + 1, 0);
  // The scan fills the one sector record and then calls the lambda with its number, so the lambda
  // looks at the record just read. The scans below work the same way.
  files.ScanRecords(GameFile::kSectors, 1, limits.sectors, sector,
                    [&](std::int32_t n) { CountSector(c, static_cast<std::size_t>(n), SectorKind(sector), 1); });
  Planet planet;
  const std::int32_t planets = limits.planets;
  c.planetInUse.assign(Slots(planets), false);
  c.empirePlanet = c.planetInUse;
  c.citadel.assign(Slots(planets), 0);
  files.ScanRecords(GameFile::kPlanets, 1, planets, planet,
                    [&](std::int32_t n) { CountPlanet(c, run, static_cast<std::size_t>(n), planet); });
  Ship ship;
  const std::int32_t ships = limits.ships;
  c.shipInUse.assign(Slots(ships), false);
  files.ScanRecords(GameFile::kShips, 1, ships, ship,
                    [&](std::int32_t n) { c.shipInUse[static_cast<std::size_t>(n)] = ship.Get(Ship::inUse) == 1; });
  Port port;
  const std::int32_t ports = limits.ports;
  c.portActive.assign(Slots(ports), false);
  files.ScanRecords(GameFile::kPorts, 1, ports, port,
                    [&](std::int32_t n) { c.portActive[static_cast<std::size_t>(n)] = gamedb::PortExists(port); });
  CountCommanders(run, c);
  CountMessages(run, c);
  return c;
}

// Gives the same census as a full one at less cost. It falls back to TakeNightCensus when writes
// are not tracked or when a list no longer fits the files' limits, since slots could then not be
// matched by number.
NightCensus TakeNightCensusAgain(Run& run, const NightCensus& before) {
  gamedb::GameFiles& files = run.files;
  const gamedb::GameLimits& limits = files.limits();
  if (!files.TracksWrites() || before.sectorKind.size() != static_cast<std::size_t>(limits.sectors) + 1 ||
      before.planetInUse.size() != Slots(limits.planets) || before.shipInUse.size() != Slots(limits.ships) ||
      before.portActive.size() != Slots(limits.ports) || before.commanderAlive.size() != Slots(limits.users))
    return TakeNightCensus(run);
  // A record no one wrote reads as it did: only the written ones are read.
  NightCensus c = before;
  c.day = files.config().Get(GameConfig::currentDay);
  using gamedb::GameFile;
  // Calls look for each written record that has a slot. Numbers outside 1..last are passed over,
  // as they would index past the lists.
  const auto written = [&](GameFile file, std::int32_t last, const auto& look) {
    for (const std::int32_t n : files.WrittenRecords(file))
      if (n >= 1 && n <= last) look(n, static_cast<std::size_t>(n));
  };
  Sector sector;
  // Takes the old kind out and puts the new one in. A sector going from the neutral zone to the
  // empire lowers one total by 1 and raises the other by 1; one written without a change of kind
  // nets to 0, even if visited twice.
  written(GameFile::kSectors, limits.sectors, [&](std::int32_t n, std::size_t at) {
    files.ReadSector(n, sector);
    CountSector(c, at, c.sectorKind[at], -1);
    CountSector(c, at, SectorKind(sector), 1);
  });
  Planet planet;
  written(GameFile::kPlanets, limits.planets, [&](std::int32_t n, std::size_t at) {
    files.ReadPlanet(n, planet);
    // Has to precede CountPlanet, which replaces the holder and level that say what to take off.
    UncountPlanet(c, at);
    CountPlanet(c, run, at, planet);
  });
  Ship ship;
  written(GameFile::kShips, limits.ships, [&](std::int32_t n, std::size_t at) {
    files.ReadShip(n, ship);
    c.shipInUse[at] = ship.Get(Ship::inUse) == 1;
  });
  Port port;
  written(GameFile::kPorts, limits.ports, [&](std::int32_t n, std::size_t at) {
    files.ReadPort(n, port);
    c.portActive[at] = gamedb::PortExists(port);
  });
  // Another day makes every commander's death delay count differently.
  if (c.day != before.day) {
    CountCommanders(run, c);
  } else {
    User user;
    written(GameFile::kUsers, limits.users, [&](std::int32_t n, std::size_t at) {
      const bool alive = CommanderAlive(files, n, c.day, user);
      // The total moves by the difference of the two flags: +1 for a commander who is back, -1 for
      // one lost, 0 when nothing changed.
      c.state.commandersAlive += static_cast<int>(alive) - static_cast<int>(c.commanderAlive[at]);
      c.commanderAlive[at] = alive;
    });
  }
  CountMessages(run, c);
  return c;
}

// Territory, neutral zone, citadel and commander figures are the state after the night; losses,
// claims and messages come from comparing the two censuses slot by slot.
empire::NightFigures NightFiguresOf(const NightCensus& before, const NightCensus& after, std::int64_t turnsUsed,
                                    int gameDay, const std::string& date) {
  empire::NightFigures f = after.state;
  f.gameDay = gameDay;
  f.date = date;
  // A slot past the end of the list reads as false, so lists of different lengths can be compared.
  auto at = [](const std::vector<bool>& v, std::size_t n) { return n < v.size() && v[n]; };
  for (std::size_t n = 1; n < before.shipInUse.size(); ++n)
    f.shipsDestroyed += before.shipInUse[n] && !at(after.shipInUse, n);
  for (std::size_t n = 1; n < before.planetInUse.size(); ++n) {
    // Only the two ends of the night are compared: a record freed and taken into use again in
    // between does not count as destroyed.
    f.planetsDestroyed += before.planetInUse[n] && !at(after.planetInUse, n);
    // A planet must have been in use before the night to count as claimed, so one created during
    // it is left out here and counted in planetsCreated.
    f.planetsClaimed += before.planetInUse[n] && !before.empirePlanet[n] && at(after.empirePlanet, n);
  }
  for (std::size_t n = 1; n < before.portActive.size(); ++n)
    f.portsDestroyed += before.portActive[n] && !at(after.portActive, n);
  // A net figure that never falls below 0: from 40 to 46 messages gives 6, from 40 to 37 gives 0.
  f.messagesSent = std::max(after.messages - before.messages, 0);
  f.turnsUsed = turnsUsed;
  return f;
}

namespace {

std::string NightDate(const Run& run) { return console::LocalDateText(run.clock); }

io::Result AppendNightHistory(Run& run, const NightCensus& before, NightOutcome* outcome) {
  // Needs write tracking still on, or every record is read again.
  const NightCensus after = TakeNightCensusAgain(run, before);
  const empire::NightFigures night =
      NightFiguresOf(before, after, run.turnsUsed, run.files.config().Get(GameConfig::currentDay), NightDate(run));
  if (outcome) {
    outcome->figures = night;
    outcome->territoryBefore = before.state.territory;
    outcome->neutralZoneBefore = before.state.neutralZone;
    outcome->planetsCreated = 0;
    // Counts slots in use now that were free before, or that the first census did not have.
    for (std::size_t n = 1; n < after.planetInUse.size(); ++n)
      outcome->planetsCreated += after.planetInUse[n] && !(n < before.planetInUse.size() && before.planetInUse[n]);
  }
  // The line is made with the file's present size in hand. The size stays 0 when the file cannot
  // be opened or measured, and a failure here does not stop the append.
  std::uint64_t size = 0;
  io::FileHandle handle = io::kNoFile;
  if (!io::Failed(run.io.Open(empire::kHistoryFileName, io::OpenMode::kReadOnly, handle))) {
    if (io::Failed(run.io.Size(handle, size))) size = 0;
    io::Ignore(run.io.Close(handle));
  }
  return io::AppendToFile(run.io, empire::kHistoryFileName, empire::HistoryAppendText(night, size));
}

}  // namespace

// Puts names to the night's outcomes, changing run.outcomes in place, and merges them into the
// outcomes file. A history line is not needed for this, so it can run after a failed append.
io::Result WriteNightOutcomes(Run& run, const std::string& date) {
  gamedb::GameFiles& files = run.files;
  User user;
  // Each user's name is read once: the same commanders and owners come back
  // on many lines, and nothing is written while the lines are named.
  std::unordered_map<int, std::string> names;
  const auto userName = [&](int n) {
    if (n < 1 || n > files.limits().users) return std::string();
    // An entry is added on first sight of a number, and only then is the record read; later
    // lookups return the kept name. A number outside 1..users gives an empty name and no read.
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
    // A positive owner is a user number. Any other value is turned into a corporation number, and
    // when that falls outside the file no record is read and the owner's name is left as it was.
    if (o.owner > 0) {
      o.ownerName = userName(o.owner);
    } else if (const std::int32_t n = gamedb::CorpOfOwnerCode(static_cast<std::int16_t>(o.owner));
               n >= 1 && n <= files.limits().corps) {
      files.ReadCorp(n, corp);
      o.ownerName = console::TrimRight(corp.Get(gamedb::Corp::corpName));
    }
  }
  std::string old;
  // A missing file counts as empty old text and is created below. Any other read error returns
  // before the write, so outcomes that could not be read are not overwritten.
  if (const io::Result rc = io::ReadWholeFile(run.io, empire::kOutcomesFileName, old);
      io::Failed(rc) && rc != io::Result::kFileNotFound)
    return rc;
  // The day as the game stores it and the history writes it (16 bits, signed).
  const int day = run.files.config().Get(GameConfig::currentDay);
  return io::WriteFileAtomic(run.io, empire::kOutcomesFileName,
                             empire::OutcomesWithNight(old, run.outcomes, day, date));
}

io::Result AppendNightHistory(Run& run, const NightCensus& before) { return AppendNightHistory(run, before, nullptr); }

// Words the figures of a night for a dry run. The annexed number is after minus before, so 120
// sectors growing to 123 shows 3, and a loss shows as negative.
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

// Runs the night between two censuses. If the night throws, neither file is written; if writing a
// file fails, a status line says so and the night still stands.
void RecordNightHistory(Run& run, const std::function<void()>& night, NightOutcome* outcome) {
  const NightCensus before = TakeNightCensus(run);
  // Turned on between the first census and the night, so that no write of the night is missed by
  // the second census.
  run.files.TrackWrites(true);
  night();
  const auto unable = [&run](const char* file, io::Result rc) {
    run.Status(console::LightRed() + "\xAF Unable to add the night to " + file + " (" +
               std::string(gamedb::IoErrorText(io::Code(rc))) + ")...");
  };
  if (const io::Result rc = AppendNightHistory(run, before, outcome); io::Failed(rc))
    unable(empire::kHistoryFileName, rc);
  run.files.TrackWrites(false);
  // Tried even when the history could not be written, as the two files do not depend on each
  // other.
  if (const io::Result rc = WriteNightOutcomes(run, NightDate(run)); io::Failed(rc))
    unable(empire::kOutcomesFileName, rc);
}

}  // namespace engine
