#include "fault/fault_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "config/ini_file.h"
#include "console/clock.h"
#include "engine/kaldorns.h"
#include "frame/batch.h"
#include "gamedb/record_ops.h"
#include "gamedb/records.h"
#include "install/kaldinst.h"
#include "reset/kaldrset.h"
#include "tools/twverse/twverse.h"
#include "uninstall/kaldunin.h"

namespace faulttest {

using io::FileHandle;
using io::MemoryFileIo;

const char* ProgramName(Program p) {
  switch (p) {
    case Program::kKaldorns: return "kaldorns";
    case Program::kKaldinst: return "kaldinst";
    case Program::kKaldunin: return "kaldunin";
    case Program::kKaldrset: return "kaldrset";
  }
  return "?";
}

const char* OpKindName(OpKind k) {
  static const char* const names[] = {"Open",     "Close", "Seek",   "Read",   "Write",  "Size",
                                      "Truncate", "Sync",  "Remove", "Rename", "Exists", "ListDirectory"};
  return names[static_cast<int>(k)];
}

int ResultFor(OpKind kind) {
  switch (kind) {
    case OpKind::kOpen: return 5;    // access denied
    case OpKind::kSeek: return 156;  // seek error
    case OpKind::kRead: return 100;  // read error
    case OpKind::kSize: return 100;
    case OpKind::kRemove: return 5;
    case OpKind::kRename: return 5;
    case OpKind::kList: return 152;  // drive not ready
    default: return 101;             // write error: writes, closes, truncation, sync
  }
}

// --- the recording file system ----------------------------------------------------

Operation& RecordingIo::Note(OpKind kind, const std::string& path) {
  if (limit_ && ops_.size() >= limit_) throw Hang{};
  Operation op;
  op.kind = kind;
  op.path = path;
  op.screenAt = screen_.transcript().size();
  const std::uint64_t index = ops_.size() + 1;
  op.faulted = faultAt_ != 0 && (index == faultAt_ || (fromThenOn_ && index > faultAt_));
  ops_.push_back(std::move(op));
  return ops_.back();
}

std::string RecordingIo::PathOf(FileHandle h) const {
  auto it = paths_.find(h);
  return it == paths_.end() ? std::string("?") : it->second;
}

io::Result RecordingIo::Open(const std::string& path, io::OpenMode mode, FileHandle& handle) {
  Note(OpKind::kOpen, path).mode = mode;
  const io::Result rc = mem_.Open(path, mode, handle);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc)) {
    paths_[handle] = path;
    positions_[handle] = mode == io::OpenMode::kAppend ? mem_.files().at(path).size() : 0;
  }
  return rc;
}

io::Result RecordingIo::CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  Note(OpKind::kOpen, path).mode = io::OpenMode::kCreate;
  const io::Result rc = mem_.CreateWithPermissions(path, permissions, handle);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc)) {
    paths_[handle] = path;
    positions_[handle] = 0;
  }
  return rc;
}

io::Result RecordingIo::CreateNew(const std::string& path, FileHandle& handle) {
  Note(OpKind::kOpen, path).mode = io::OpenMode::kCreate;
  const io::Result rc = mem_.CreateNew(path, handle);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc)) {
    paths_[handle] = path;
    positions_[handle] = 0;
  }
  return rc;
}

io::Result RecordingIo::GetPermissions(const std::string& path, unsigned& permissions) {
  return mem_.GetPermissions(path, permissions);
}

io::Result RecordingIo::Close(FileHandle handle) {
  Note(OpKind::kClose, PathOf(handle));
  const io::Result rc = mem_.Close(handle);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc)) {
    paths_.erase(handle);
    positions_.erase(handle);
  }
  return rc;
}

io::Result RecordingIo::Seek(FileHandle handle, std::uint64_t offset) {
  Note(OpKind::kSeek, PathOf(handle)).position = offset;
  const io::Result rc = mem_.Seek(handle, offset);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc)) positions_[handle] = offset;
  return rc;
}

io::Result RecordingIo::Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) {
  Operation& op = Note(OpKind::kRead, PathOf(handle));
  op.position = positions_[handle];
  const std::string path = op.path;
  std::size_t available = 0;
  if (auto it = mem_.files().find(path); it != mem_.files().end() && op.position < it->second.size())
    available = static_cast<std::size_t>(it->second.size() - op.position);
  const io::Result rc = mem_.Read(handle, buffer, len, got);
  ops_.back().result = io::Code(rc);
  ops_.back().asked = len;
  ops_.back().got = got;
  ops_.back().shortened = !io::Failed(rc) && got < std::min(len, available);
  if (!io::Failed(rc)) positions_[handle] += got;
  return rc;
}

io::Result RecordingIo::Write(FileHandle handle, const void* buffer, std::size_t len) {
  Operation& op = Note(OpKind::kWrite, PathOf(handle));
  op.position = positions_[handle];
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  op.bytes.assign(bytes, bytes + len);
  const std::uint64_t before = mem_.files().count(op.path) ? mem_.files().at(op.path).size() : 0;
  const io::Result rc = mem_.Write(handle, buffer, len);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc)) {
    positions_[handle] += len;
  } else {
    const std::uint64_t after = mem_.files().count(ops_.back().path) ? mem_.files().at(ops_.back().path).size() : 0;
    ops_.back().shortened = after != before || rc == io::Result::kWriteError;
  }
  return rc;
}

io::Result RecordingIo::Size(FileHandle handle, std::uint64_t& size) {
  Note(OpKind::kSize, PathOf(handle));
  const io::Result rc = mem_.Size(handle, size);
  ops_.back().result = io::Code(rc);
  return rc;
}

io::Result RecordingIo::Truncate(FileHandle handle, std::uint64_t size) {
  Note(OpKind::kTruncate, PathOf(handle)).position = size;
  const io::Result rc = mem_.Truncate(handle, size);
  ops_.back().result = io::Code(rc);
  return rc;
}

io::Result RecordingIo::Sync(FileHandle handle) {
  Note(OpKind::kSync, PathOf(handle));
  const io::Result rc = mem_.Sync(handle);
  ops_.back().result = io::Code(rc);
  return rc;
}

io::Result RecordingIo::Remove(const std::string& path) {
  Note(OpKind::kRemove, path);
  const io::Result rc = mem_.Remove(path);
  ops_.back().result = io::Code(rc);
  return rc;
}

io::Result RecordingIo::Rename(const std::string& from, const std::string& to) {
  Note(OpKind::kRename, from).target = to;
  const io::Result rc = mem_.Rename(from, to);
  ops_.back().result = io::Code(rc);
  if (!io::Failed(rc))
    for (auto& [h, p] : paths_)
      if (p == from) p = to;
  return rc;
}

bool RecordingIo::Exists(const std::string& path) {
  Note(OpKind::kExists, path);
  return mem_.Exists(path);
}

io::Result RecordingIo::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  Note(OpKind::kList, dir);
  const io::Result rc = mem_.ListDirectory(dir, names);
  ops_.back().result = io::Code(rc);
  return rc;
}

// --- running a program --------------------------------------------------------------

namespace {

int RunIn(Program program, frame::BatchContext& ctx) {
  switch (program) {
    case Program::kKaldorns: return engine::RunKaldorns(ctx);
    case Program::kKaldinst: return install::RunKaldinst(ctx);
    case Program::kKaldunin: return uninstall::RunKaldunin(ctx, {});
    case Program::kKaldrset: return reset::RunKaldrset(ctx, {});
  }
  return -1;
}

std::string FullDaySettings() {
  return "\r\n[GLOBAL]\r\nPathToTW=tw\r\nEmpirePassword=SWEEP\r\n"
         "[PLANETS]\r\nInitialPlanetCitadel=3\r\n"
         "[ATTACK]\r\nAllowClaimPlanets=Y\r\nAllowDestroyPlanets=Y\r\nAllowPhotons=Y\r\nAllowMineDisruptors=Y\r\n"
         "AllowPortDestruction=Y\r\nDestroyPortOdds=50\r\nFindCloakedPlayerOdds=50\r\nUseDeathDelay=Y\r\n"
         "[ADVANCEMENT]\r\nAllowNewPlanets=Y\r\nPlanetCreationOdds=100\r\nAllowTerritoryExpansion=Y\r\n"
         "AllowCitadelUpgrades=Y\r\nAllowFighterMineDrop=Y\r\nFighterDropOdds=50\r\nMaxFightersToDrop=50\r\n"
         "DroppedFighterMode=OFFENSIVE\r\nMineDropOdds=50\r\nMaxMinesToDrop=5\r\n"
         "[SHIPS]\r\nInitialShipClass=10\r\nBestShipClass=16\r\n"
         "[LOGGING]\r\nEnableLogging=Y\r\nANSIInLog=N\r\n"
         "[MISCELLANEOUS]\r\nKillMessages=Y\r\nAllowAllToPlay=2\r\nAllowFedSpace=Y\r\nEnableSound=N\r\n"
         "DaysToRun=1234567\r\nDaysToRestock=1234567\r\nTurnsPerDay=12\r\nEnableTimeSlices=N\r\n"
         "EnablePathCalculations=Y\r\n";
}

}  // namespace

RunResult RunProgram(Program program, const Files& files, const Fault& fault, std::uint64_t limit) {
  MemoryFileIo mem;
  mem.files() = files;
  TranscriptScreen screen;
  RecordingIo io(mem, screen, limit, fault.at, fault.kind == MemoryFileIo::Fault::kFromThenOn);
  console::FixedClock clock(console::LocalTime{1995, 3, 8, 21, 5, 7, 0});
  if (fault.at) {
    mem.InjectFault(fault.at, fault.kind, fault.code ? fault.code : 101);
  }
  RunResult r;
  try {
    frame::BatchContext ctx(io, screen, clock, 7);
    ctx.console.SetLineSource([](std::string&) { return false; });
    r.exitCode = RunIn(program, ctx);
  } catch (const RecordingIo::Hang&) {
    r.hung = true;
  }
  r.transcript = screen.transcript();
  r.files = mem.files();
  r.operations = io.operations();
  return r;
}

std::vector<std::string> InParallel(std::size_t count, const std::function<std::string(std::size_t)>& work) {
  std::vector<std::string> found(count);
  std::atomic<std::size_t> next{0};
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < count; i = next++) found[i] = work(i);
    });
  for (auto& t : pool) t.join();
  return found;
}

const Files& Fresh() {
  static const Files files = [] {
    MemoryFileIo io;
    twverse::MakeOptions options;
    options.sectors = 20;
    options.seed = 3;
    options.users = 6;
    options.ships = 8;
    options.planets = 6;
    if (io::Failed(twverse::WriteUniverse(io, kGameDir, twverse::MakeUniverse(options)))) std::abort();
    io.SetFile(config::kSettingsFileName, FullDaySettings());
    return io.files();
  }();
  return files;
}

const Files& Installed() {
  static const Files files = [] {
    RunResult r = RunProgram(Program::kKaldinst, Fresh());
    if (r.exitCode != 0) std::abort();
    return r.files;
  }();
  return files;
}

namespace {

template <class R>
R RecordIn(const Files& files, const char* file, int n) {
  R r;
  const auto& bytes = files.at(GamePath(file));
  const std::size_t at = static_cast<std::size_t>(n) * R::kSize;
  if (at + R::kSize > bytes.size()) std::abort();
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + R::kSize),
            r.bytes.begin());
  return r;
}

template <class R>
void PutRecord(Files& files, const char* file, int n, const R& r) {
  auto& bytes = files.at(GamePath(file));
  std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(n) * R::kSize);
}

bool IsEmpireSector(const gamedb::Sector& s) { return s.Get(gamedb::Sector::regionName) == "Kaldorn Star Empire"; }

}  // namespace

const Files& Eventful() {
  using gamedb::Planet;
  using gamedb::Sector;
  using gamedb::Ship;
  using gamedb::User;
  static const Files files = [] {
    Files f = Installed();
    // Turns enough to hunt, in a ship of few turns a warp (a scout).
    std::string ini(f.at(config::kSettingsFileName).begin(), f.at(config::kSettingsFileName).end());
    auto setting = [&ini](const std::string& from, const std::string& to) {
      const auto at = ini.find(from);
      if (at == std::string::npos) std::abort();
      ini.replace(at, from.size(), to);
    };
    setting("TurnsPerDay=12", "TurnsPerDay=40");
    setting("BestShipClass=16", "BestShipClass=2");
    f[config::kSettingsFileName] = std::vector<std::uint8_t>(ini.begin(), ini.end());

    const std::string state(f.at("KALDORNS.DAT").begin(), f.at("KALDORNS.DAT").end());
    const int home = std::atoi(state.c_str());
    const int corp = std::atoi(state.c_str() + state.find('\n') + 1);
    const auto empireCode = static_cast<std::int16_t>(-10 - corp);
    const auto config = RecordIn<gamedb::GameConfig>(f, "TWCFIG.DAT", 0);
    const int sectors = config.Get(gamedb::GameConfig::sectorCount);
    const std::string lanes(f.at("FEDSPACE.DAT").begin(), f.at("FEDSPACE.DAT").end());
    auto inLane = [&](int s) { return ("\n" + lanes).find("\n" + std::to_string(s) + "\r\n") != std::string::npos; };

    // A sector the empire may annex, one warp from home.
    int annex = 0;
    for (int s = 1; s <= sectors && !annex; ++s) {
      const auto sector = RecordIn<Sector>(f, "TWSECT.DAT", s);
      if (!IsEmpireSector(sector) && !gamedb::IsFedSpace(config, static_cast<std::int16_t>(s)) && !inLane(s)) annex = s;
    }
    auto homeSector = RecordIn<Sector>(f, "TWSECT.DAT", home);
    std::vector<int> around;
    int freeSlot = -1;
    for (int k = 0; k < 6; ++k) {
      const int t = homeSector.Get(Sector::warps, k);
      if (t != 0)
        around.push_back(t);
      else if (freeSlot < 0)
        freeSlot = k;
    }
    if (annex == 0 || freeSlot < 0 || around.size() < 2) std::abort();
    homeSector.Set(Sector::warps, freeSlot, static_cast<std::int16_t>(annex));
    PutRecord(f, "TWSECT.DAT", home, homeSector);

    // Two traders: one next to home with mines about him, one far off
    // carrying the empire's limpet, so a commander sets out after him.
    auto trader = [&](int u, const char* name, int sector, int shipClass, int fighters, std::int16_t limpet) {
      User user = RecordIn<User>(f, "TWUSER.DAT", u);
      user.Set(User::name, name);
      user.Set(User::sector, static_cast<std::int16_t>(sector));
      user.Set(User::shipNumber, static_cast<std::int16_t>(u));
      user.Set(User::turns, 100);
      user.Set(User::lastOn, config.Get(gamedb::GameConfig::currentDay));
      PutRecord(f, "TWUSER.DAT", u, user);
      Ship ship = RecordIn<Ship>(f, "TWSHIP.DAT", u);
      ship.Set(Ship::name, std::string(name) + "'s Freighter");
      ship.Set(Ship::inUse, 1);
      ship.Set(Ship::shipClass, static_cast<std::uint8_t>(shipClass));
      ship.Set(Ship::sector, static_cast<std::int16_t>(sector));
      ship.Set(Ship::owner, static_cast<std::int16_t>(u));
      ship.Set(Ship::fighters, fighters);
      ship.Set(Ship::shields, 20);
      ship.Set(Ship::limpetOwner, limpet);
      PutRecord(f, "TWSHIP.DAT", u, ship);
    };
    trader(3, "Rigel", around[0], 3, 40, 0);
    trader(4, "Vela", sectors, 2, 30, empireCode);

    auto near = RecordIn<Sector>(f, "TWSECT.DAT", around[0]);
    near.Set(Sector::armids, 6);
    near.Set(Sector::limpets, 2);
    near.Set(Sector::mineOwner, 3);
    PutRecord(f, "TWSECT.DAT", around[0], near);
    auto guarded = RecordIn<Sector>(f, "TWSECT.DAT", around[1]);
    guarded.Set(Sector::fighters, 25);
    guarded.Set(Sector::fighterOwner, 3);
    PutRecord(f, "TWSECT.DAT", around[1], guarded);

    // A trader's planet in the sector to be annexed: founded before the
    // annexation, so only the commanders meet it.
    int free = 0;
    for (int p = 1; p <= config.Get(gamedb::GameConfig::planetCount) && !free; ++p)
      if (RecordIn<Planet>(f, "TWPLAN.DAT", p).Get(Planet::inUse) == 0) free = p;
    if (free == 0) std::abort();
    Planet planet = RecordIn<Planet>(f, "TWPLAN.DAT", free);
    planet.Set(Planet::name, "Rigel's Rest");
    planet.Set(Planet::creatorName, "Rigel");
    planet.Set(Planet::owner, 3);
    planet.Set(Planet::inUse, 1);
    planet.Set(Planet::sector, static_cast<std::int16_t>(annex));
    planet.Set(Planet::citadelLevel, 2);
    planet.Set(Planet::fighters, 10);
    planet.Set(Planet::militaryReaction, 1);
    planet.Set(Planet::shields, 3);
    planet.Set(Planet::fuelOre, 500);
    PutRecord(f, "TWPLAN.DAT", free, planet);
    return f;
  }();
  return files;
}

const Files& FixtureFor(Program program) {
  switch (program) {
    case Program::kKaldinst: return Fresh();
    case Program::kKaldorns: return Eventful();
    default: return Installed();
  }
}

std::string GamePath(const std::string& name) { return std::string(kGameDir) + "/" + name; }

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
struct GameFileInfo {
  const char* name;
  std::size_t recordSize;
  int code;
};
constexpr GameFileInfo kGameFiles[] = {
    {"TWCORP.DAT", 110, 2}, {"TWSMF.DAT", 186, 4},  {"TWPLAN.DAT", 172, 5},  {"TWPORT.DAT", 120, 6},
    {"TWSECT.DAT", 128, 7}, {"TWSHIP.DAT", 156, 8}, {"TWUSER.DAT", 1426, 9}, {"TWOPENG.DAT", 182, 11},
};
const GameFileInfo* InfoOf(const std::string& path) {
  if (path.rfind(std::string(kGameDir) + "/", 0) != 0) return nullptr;
  for (const auto& f : kGameFiles)
    if (BaseName(path) == f.name) return &f;
  return nullptr;
}
}  // namespace

std::size_t RecordSizeOf(const std::string& path) {
  const auto* f = InfoOf(path);
  return f ? f->recordSize : 0;
}

int FileCodeOf(const std::string& path) {
  const auto* f = InfoOf(path);
  return f ? f->code : 0;
}

}  // namespace faulttest
