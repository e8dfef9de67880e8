/*
 * Runs one of the programs against files held in memory, with a fault placed at a chosen file
 * operation, and hands back the exit code, screen, files and operations of the run. RunProgram
 * stacks two RecordingIo layers: the disk over the memory files, and the program's side over what
 * the batch frame puts on the disk. In both, Note enters a call and decides whether the fault
 * strikes, and Done stores the result. The fixtures build on one another, from Fresh to Installed
 * to Eventful, each made once and then shared.
 */
#include "fault/fault_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "config/ini_file.h"
#include "console/clock.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "engine/kaldorns.h"
#include "frame/batch.h"
#include "gamedb/record_ops.h"
#include "gamedb/records.h"
#include "install/kaldinst.h"
#include "io/journal.h"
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

// The enumerator's value is the index, so the names must stand in the order in which OpKind
// declares its kinds.
const char* OpKindName(OpKind k) {
  static const char* const names[] = {"Open",   "Close",         "Seek",          "Read",    "Write",
                                      "Size",   "Truncate",      "Sync",          "Remove",  "Rename",
                                      "Exists", "ListDirectory", "SyncDirectory", "DataSync"};
  return names[static_cast<int>(k)];
}

// An existence test falls to the default, but a fault in RecordingIo::Exists shows as false and
// brings no code.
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

bool RecordingIo::Note(OpKind kind, const std::string& path, bool& shortOp) {
  // The limit counts recorded operations, and 0 means none. With a limit of 1000 the 1001st call
  // throws before it is entered.
  if (limit_ && ops_.size() >= limit_ && !hung_) {
    // Once: the unwinding closes files through here, and must not throw.
    hung_ = true;
    throw Hang{};
  }
  Operation op;
  op.kind = kind;
  op.path = path;
  // The transcript's length so far ties the operation to its place on the screen: what is shown
  // later begins at this offset.
  op.screenAt = screen_.transcript().size();
  // Operations are numbered from 1, which leaves 0 in fault_.at to mean no fault.
  const std::uint64_t index = ops_.size() + 1;
  bool hit = false;
  shortOp = false;
  if (fault_.at != 0) {
    switch (fault_.kind) {
      // With at = 4, operation 5 passes under kOnce and fails under kFromThenOn.
      case io::MemoryFileIo::Fault::kOnce: hit = index == fault_.at; break;
      case io::MemoryFileIo::Fault::kFromThenOn: hit = index >= fault_.at; break;
      // For a read or write only shortOp is set and hit stays false, so the caller must do the
      // half transfer itself.
      case io::MemoryFileIo::Fault::kShort:
        // A short transfer of what moves no bytes is a failure.
        if (index == fault_.at) (kind == OpKind::kRead || kind == OpKind::kWrite ? shortOp : hit) = true;
        break;
      case io::MemoryFileIo::Fault::kNone: break;
    }
  }
  op.faulted = hit || shortOp;
  if (op.faulted) ++faultsHit_;
  // Must be taken before the call goes down: FromBelow looks only at what the disk enters from
  // here on, so an earlier fault is not blamed for this call.
  belowOps_ = below_ ? below_->operations().size() : 0;
  // Entered before the caller acts, so the caller can add details through ops_.back(), and a call
  // that fails is on the list too.
  ops_.push_back(std::move(op));
  return hit;
}

// Relies on the last entry still being that of the current call. It is, because inner_ is another
// object and nothing is added to this list between Note and Done.
io::Result RecordingIo::Done(io::Result rc) {
  Operation& op = ops_.back();
  op.result = io::Code(rc);
  // On the program's side: a failure that a fault of the disk caused (its
  // code came up from there).
  if (io::Failed(rc) && FromBelow([&](const Operation& b) { return b.result == io::Code(rc); })) op.faulted = true;
  return rc;
}

// Scans a range because one call on the program's side need not be exactly one on the disk. The
// disk's own layer has nothing below it and gets false.
bool RecordingIo::FromBelow(const std::function<bool(const Operation&)>& matches) const {
  if (!below_) return false;
  const auto& ops = below_->operations();
  for (std::size_t i = belowOps_; i < ops.size(); ++i)
    if (ops[i].faulted && matches(ops[i])) return true;
  return false;
}

// A fault that carries code 0 fails with 101.
io::Result RecordingIo::FaultCode() const { return io::ResultOf(fault_.code ? fault_.code : 101); }

// A handle this layer has not seen opened, or has seen closed, is recorded under "?".
std::string RecordingIo::PathOf(FileHandle h) const {
  auto it = paths_.find(h);
  return it == paths_.end() ? std::string("?") : it->second;
}

// Only a successful open enters the handle. The position is this layer's own count, moved on by
// Seek, Read and Write, so that each of them can be recorded with its offset.
io::Result RecordingIo::Opened(io::Result rc, const std::string& path, FileHandle handle, std::uint64_t position) {
  if (!io::Failed(rc)) {
    paths_[handle] = path;
    positions_[handle] = position;
  }
  return Done(rc);
}

io::Result RecordingIo::Open(const std::string& path, io::OpenMode mode, FileHandle& handle) {
  bool shortOp = false;
  const bool hit = Note(OpKind::kOpen, path, shortOp);
  // Set before a fault returns, so that a failed open has its mode too: Expect tells the
  // installer's read-only open of KALDORNS.UI by it.
  ops_.back().mode = mode;
  handle = io::kNoFile;
  if (hit) return Done(FaultCode());
  const io::Result rc = inner_.Open(path, mode, handle);
  std::uint64_t position = 0;
  // Appending starts at the end of the file: with 300 bytes there, the first write is recorded at
  // 300. The question goes to inner_ and gets no number in this layer.
  if (!io::Failed(rc) && mode == io::OpenMode::kAppend) io::Ignore(inner_.Size(handle, position));
  return Opened(rc, path, handle, position);
}

// The ways of creating a file differ only in the inner call passed as create, which must fill the
// same handle. They are recorded as opens in mode kCreate, by which RunProgram finds the commit.
io::Result RecordingIo::Create(const std::string& path, FileHandle& handle, const std::function<io::Result()>& create) {
  bool shortOp = false;
  const bool hit = Note(OpKind::kOpen, path, shortOp);
  ops_.back().mode = io::OpenMode::kCreate;
  handle = io::kNoFile;
  if (hit) return Done(FaultCode());
  const io::Result rc = create();
  return Opened(rc, path, handle, 0);
}

io::Result RecordingIo::CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  return Create(path, handle, [&] { return inner_.CreateWithPermissions(path, permissions, handle); });
}

io::Result RecordingIo::CreateNew(const std::string& path, FileHandle& handle) {
  return Create(path, handle, [&] { return inner_.CreateNew(path, handle); });
}

io::Result RecordingIo::CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) {
  return Create(path, handle, [&] { return inner_.CreateNewWithPermissions(path, permissions, handle); });
}

// Passed on without Note, so it takes no number in this layer and no fault can be placed on it
// here.
io::Result RecordingIo::GetPermissions(const std::string& path, unsigned& permissions) {
  return inner_.GetPermissions(path, permissions);
}

io::Result RecordingIo::Close(FileHandle handle) {
  bool shortOp = false;
  // A faulted close does not reach inner_. The handle stays open there and keeps its path and
  // position here, so a later call on it is still recorded under its name.
  if (Note(OpKind::kClose, PathOf(handle), shortOp)) return Done(FaultCode());
  const io::Result rc = inner_.Close(handle);
  if (!io::Failed(rc)) {
    paths_.erase(handle);
    positions_.erase(handle);
  }
  return Done(rc);
}

io::Result RecordingIo::Seek(FileHandle handle, std::uint64_t offset) {
  bool shortOp = false;
  const bool hit = Note(OpKind::kSeek, PathOf(handle), shortOp);
  // The offset asked for is recorded even if the seek fails; positions_ moves only when it
  // succeeds.
  ops_.back().position = offset;
  if (hit) return Done(FaultCode());
  const io::Result rc = inner_.Seek(handle, offset);
  if (!io::Failed(rc)) positions_[handle] = offset;
  return Done(rc);
}

io::Result RecordingIo::Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) {
  got = 0;
  bool shortOp = false;
  const bool hit = Note(OpKind::kRead, PathOf(handle), shortOp);
  ops_.back().position = positions_[handle];
  ops_.back().asked = len;
  if (hit) return Done(FaultCode());
  // The size is needed to tell a read that was cut short from one that met the end of the file.
  std::uint64_t size = 0;
  const bool sized = !io::Failed(inner_.Size(handle, size));
  const io::Result rc = inner_.Read(handle, buffer, shortOp ? len / 2 : len, got);
  Operation& op = ops_.back();
  op.got = got;
  // The bytes from the position to the end, or 0 when the size could not be had or the position is
  // at or past the end.
  const std::size_t available =
      sized && op.position < size ? static_cast<std::size_t>(size - op.position) : static_cast<std::size_t>(0);
  // At offset 90 of a 100-byte file, a read of 20 cut to 10 still brings all that is left, min(20,
  // 10), and is not marked. At offset 0 the same read brings 10 of 20 and is.
  op.shortened = !io::Failed(rc) && got < std::min(len, available);
  if (!io::Failed(rc)) positions_[handle] += got;
  return Done(rc);
}

io::Result RecordingIo::Write(FileHandle handle, const void* buffer, std::size_t len) {
  bool shortOp = false;
  const bool hit = Note(OpKind::kWrite, PathOf(handle), shortOp);
  Operation& op = ops_.back();
  op.position = positions_[handle];
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Keeps all the bytes the caller gave, even when half or none of them reach the file; shortened
  // tells those cases apart.
  op.bytes.assign(bytes, bytes + len);
  if (hit) {
    op.shortened = true;
    return Done(FaultCode());
  }
  // The division rounds down: of 25 bytes 12 are written, and the position moves by 12. The result
  // is the write error whatever code the fault carries.
  if (shortOp) {
    // Half the bytes reach the file, and the write fails.
    if (!io::Failed(inner_.Write(handle, buffer, len / 2))) positions_[handle] += len / 2;
    ops_.back().shortened = true;
    return Done(io::Result::kWriteError);
  }
  const io::Result rc = inner_.Write(handle, buffer, len);
  if (!io::Failed(rc))
    positions_[handle] += len;
  else
    ops_.back().shortened = true;
  return Done(rc);
}

io::Result RecordingIo::Size(FileHandle handle, std::uint64_t& size) {
  size = 0;
  bool shortOp = false;
  if (Note(OpKind::kSize, PathOf(handle), shortOp)) return Done(FaultCode());
  return Done(inner_.Size(handle, size));
}

io::Result RecordingIo::Truncate(FileHandle handle, std::uint64_t size) {
  bool shortOp = false;
  const bool hit = Note(OpKind::kTruncate, PathOf(handle), shortOp);
  ops_.back().position = size;
  if (hit) return Done(FaultCode());
  return Done(inner_.Truncate(handle, size));
}

io::Result RecordingIo::Sync(FileHandle handle) {
  bool shortOp = false;
  if (Note(OpKind::kSync, PathOf(handle), shortOp)) return Done(FaultCode());
  return Done(inner_.Sync(handle));
}

io::Result RecordingIo::DataSync(FileHandle handle) {
  bool shortOp = false;
  if (Note(OpKind::kDataSync, PathOf(handle), shortOp)) return Done(FaultCode());
  return Done(inner_.DataSync(handle));
}

io::Result RecordingIo::SyncDirectory(const std::string& dir) {
  bool shortOp = false;
  if (Note(OpKind::kSyncDirectory, dir, shortOp)) return Done(FaultCode());
  return Done(inner_.SyncDirectory(dir));
}

io::Result RecordingIo::Remove(const std::string& path) {
  bool shortOp = false;
  if (Note(OpKind::kRemove, path, shortOp)) return Done(FaultCode());
  return Done(inner_.Remove(path));
}

io::Result RecordingIo::Rename(const std::string& from, const std::string& to) {
  bool shortOp = false;
  const bool hit = Note(OpKind::kRename, from, shortOp);
  // Recorded under the old name, which for an atomic write is the temporary one; TargetOf leads
  // from it to the file meant.
  ops_.back().target = to;
  if (hit) return Done(FaultCode());
  const io::Result rc = inner_.Rename(from, to);
  // Handles stay open across a rename, so their recorded paths must follow, or later operations
  // would be entered under a name that is gone.
  if (!io::Failed(rc))
    for (auto& [h, p] : paths_)
      if (p == from) p = to;
  return Done(rc);
}

// There is no result to hold a code, so a fault reads as a missing file. The call does not pass
// through Done and has to look for a fault below by itself.
bool RecordingIo::Exists(const std::string& path) {
  bool shortOp = false;
  if (Note(OpKind::kExists, path, shortOp)) return false;
  const bool found = inner_.Exists(path);
  // A name the fault of the disk hid.
  if (!found && FromBelow([](const Operation& b) { return b.kind == OpKind::kExists; })) ops_.back().faulted = true;
  return found;
}

io::Result RecordingIo::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  bool shortOp = false;
  if (Note(OpKind::kList, dir, shortOp)) return Done(FaultCode());
  return Done(inner_.ListDirectory(dir, names));
}

// --- running a program --------------------------------------------------------------

namespace {

// As each program's main() runs its work.
int RunIn(Program program, frame::BatchContext& ctx, const frame::CommandLine& line) {
  // Only the uninstaller and kaldrset are given the arguments of the command line; -1 is left for
  // a value outside the enumeration.
  switch (program) {
    case Program::kKaldorns: return engine::KaldornsWork(ctx);
    case Program::kKaldinst: return install::KaldinstWork(ctx);
    case Program::kKaldunin: return uninstall::KalduninWork(ctx, line.arguments);
    case Program::kKaldrset: return reset::KaldrsetWork(ctx, line.arguments);
  }
  return -1;
}

// Eventful looks for the entries TurnsPerDay=12 and BestShipClass=16 in this text and aborts
// without them, so a change to either must be made there too.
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
  // The run changes its own copy, so the shared fixtures stay as they are and several runs can go
  // on at once.
  mem.files() = files;
  TranscriptScreen screen;
  const bool onDisk = fault.layer == Fault::Layer::kDisk;
  // The fault goes to one layer and the other gets an empty one. Each layer counts its operations
  // by itself, so the same number means different calls in the two. The disk has no limit; a hang
  // is thrown from the program's side.
  RecordingIo disk(mem, screen, 0, onDisk ? fault : Fault{});
  std::optional<RecordingIo> programSide;
  // A fixed time, so that runs do not differ by the moment at which they are made.
  console::FixedClock clock(console::LocalTime{1995, 3, 8, 21, 5, 7, 0});
  frame::BatchDoors doors{disk, screen, clock, 7, false, [&](io::FileIo& night) -> io::FileIo& {
                            // This layer can be built only when the frame hands over night. Until
                            // then programSide is empty, and a run that ends earlier has no
                            // programOperations. The pointer to the disk lets Done and Exists
                            // trace a failure to a fault there.
                            programSide.emplace(night, screen, limit, onDisk ? Fault{} : fault, &disk);
                            return *programSide;
                          }};
  RunResult r;
  try {
    const frame::CommandLine line;
    r.exitCode = frame::RunBatch(
        line, doors,
        [program](frame::BatchContext& ctx, const frame::CommandLine& l) {
          // Nobody at the keyboard.
          ctx.console.SetLineSource([](std::string&) { return false; });
          return RunIn(program, ctx, l);
        },
        ProgramName(program));
  } catch (const RecordingIo::Hang&) {
    // No exit code came back, so exitCode holds its initial value and hung tells the outcome. What
    // was recorded up to then is still collected below.
    r.hung = true;
  }
  r.transcript = screen.transcript();
  r.files = mem.files();
  r.operations = disk.operations();
  if (programSide) r.programOperations = programSide->operations();
  // The number, from 1 as in Fault::at, of the disk's first opening of the journal for creation; 0
  // if the run made none.
  for (std::size_t i = 0; i < r.operations.size() && !r.commitAt; ++i)
    if (r.operations[i].kind == OpKind::kOpen && r.operations[i].mode == io::OpenMode::kCreate &&
        r.operations[i].path == empire::kJournalFileName)
      r.commitAt = i + 1;
  return r;
}

// The threads draw indexes from one counter, so each item is worked once and a slow one does not
// hold up the rest. Each result goes to its own element, sized beforehand, so no lock is needed
// and the order is that of the indexes. The work must bear being called from several threads at
// once, and must not throw, as that would end the process.
std::vector<std::string> InParallel(std::size_t count, const std::function<std::string(std::size_t)>& work) {
  std::vector<std::string> found(count);
  std::atomic<std::size_t> next{0};
  // hardware_concurrency may give 0 when the number is not known, which becomes 1; 16 becomes 8.
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < count; i = next++) found[i] = work(i);
    });
  for (auto& t : pool) t.join();
  return found;
}

// Built at the first call, while other threads that ask wait for it. The fixed seed and sizes give
// the sweep the same universe to start from, and a failure aborts because no run could be judged
// without it.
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

// Made by the installer itself in a run without a fault, so a broken installer aborts here and not
// in the middle of a sweep.
const Files& Installed() {
  static const Files files = [] {
    RunResult r = RunProgram(Program::kKaldinst, Fresh());
    if (r.exitCode != 0) std::abort();
    return r.files;
  }();
  return files;
}

namespace {

// Records are counted from 0: with 128 bytes each, record 5 begins at byte 640. One that would
// reach past the end aborts.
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

// Does not check the range: n must be a record that RecordIn has read from the same file, as it is
// in the calls below.
template <class R>
void PutRecord(Files& files, const char* file, int n, const R& r) {
  auto& bytes = files.at(GamePath(file));
  std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(n) * R::kSize);
}

bool IsEmpireSector(const gamedb::Sector& s) { return s.Get(gamedb::Sector::regionName) == "Kaldorn Star Empire"; }

}  // namespace

// Edits a copy of Installed so that the night has more to meet. Sectors and a free planet are
// sought in the data instead of being taken for granted, and the build aborts when one is not
// found.
const Files& Eventful() {
  using gamedb::Planet;
  using gamedb::Sector;
  using gamedb::Ship;
  using gamedb::User;
  static const Files files = [] {
    Files f = Installed();
    // Turns enough to hunt, in a ship of few turns a warp (a scout).
    std::string ini(f.at(config::kSettingsFileName).begin(), f.at(config::kSettingsFileName).end());
    // Replaces the first place where the text stands. A missing one aborts, or the day would be
    // run with the old setting unnoticed.
    auto setting = [&ini](const std::string& from, const std::string& to) {
      const auto at = ini.find(from);
      if (at == std::string::npos) std::abort();
      ini.replace(at, from.size(), to);
    };
    setting("TurnsPerDay=12", "TurnsPerDay=40");
    setting("BestShipClass=16", "BestShipClass=2");
    f[config::kSettingsFileName] = std::vector<std::uint8_t>(ini.begin(), ini.end());

    const std::string state(f.at("KALDORNS.DAT").begin(), f.at("KALDORNS.DAT").end());
    // The state file has the home sector on its first line and the corporation on its second; atoi
    // stops at the line's end.
    const int home = std::atoi(state.c_str());
    const int corp = std::atoi(state.c_str() + state.find('\n') + 1);
    // Corporation 2 gives -12. The code serves below as the owner of the limpet on the second
    // trader's ship.
    const auto empireCode = static_cast<std::int16_t>(-10 - corp);
    const auto config = RecordIn<gamedb::GameConfig>(f, "TWCFIG.DAT", 0);
    const int sectors = config.Get(gamedb::GameConfig::sectorCount);
    const std::string lanes(f.at("FEDSPACE.DAT").begin(), f.at("FEDSPACE.DAT").end());
    // Matches whole lines, so that sector 5 is not found in 15 or 50. The newline put in front
    // lets the first line match as well.
    auto inLane = [&](int s) { return ("\n" + lanes).find("\n" + std::to_string(s) + "\r\n") != std::string::npos; };

    // A sector the empire may annex, one warp from home.
    int annex = 0;
    // Takes the first sector that fits. It becomes a neighbour of home only through the warp set
    // below.
    for (int s = 1; s <= sectors && !annex; ++s) {
      const auto sector = RecordIn<Sector>(f, "TWSECT.DAT", s);
      if (!IsEmpireSector(sector) && !gamedb::IsFedSpace(config, static_cast<std::int16_t>(s)) && !inLane(s)) annex = s;
    }
    auto homeSector = RecordIn<Sector>(f, "TWSECT.DAT", home);
    std::vector<int> around;
    int freeSlot = -1;
    // A warp of 0 is an unused slot; the first of them is kept for the way to the sector to be
    // annexed.
    for (int k = 0; k < 6; ++k) {
      const int t = homeSector.Get(Sector::warps, k);
      if (t != 0)
        around.push_back(t);
      else if (freeSlot < 0)
        freeSlot = k;
    }
    // Two neighbours are needed: around[0] for the first trader and his mines, around[1] for the
    // guarding fighters.
    if (annex == 0 || freeSlot < 0 || around.size() < 2) std::abort();
    // Only home's record gets the new warp; the warps of the other sector are left as they were.
    homeSector.Set(Sector::warps, freeSlot, static_cast<std::int16_t>(annex));
    PutRecord(f, "TWSECT.DAT", home, homeSector);

    // Two traders: one next to home with mines about him, one far off
    // carrying the empire's limpet, so a commander sets out after him.
    auto trader = [&](int u, const char* name, int sector, int shipClass, int fighters, std::int16_t limpet) {
      User user = RecordIn<User>(f, "TWUSER.DAT", u);
      user.Set(User::name, name);
      user.Set(User::sector, static_cast<std::int16_t>(sector));
      // User u flies ship u. The two records must name each other, here by shipNumber and below by
      // the ship's owner.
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
    // 3 is the first trader's user number; the fighters and the planet below are his too.
    near.Set(Sector::mineOwner, 3);
    PutRecord(f, "TWSECT.DAT", around[0], near);
    auto guarded = RecordIn<Sector>(f, "TWSECT.DAT", around[1]);
    guarded.Set(Sector::fighters, 25);
    guarded.Set(Sector::fighterOwner, 3);
    PutRecord(f, "TWSECT.DAT", around[1], guarded);

    // A trader's planet in the sector to be annexed: founded before the
    // annexation, so only the commanders meet it.
    int free = 0;
    // Looks from planet 1 upward and takes the first that is not in use; 0 means none was found.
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

// The installer starts from a game without an empire, the engine from the day with the most to
// meet, and the others from a plain installation.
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
// No code here may be 0, since FileCodeOf returns 0 for a file that is not in the table.
// TWCFIG.DAT is not listed, so Expect has to deal with it by name.
constexpr GameFileInfo kGameFiles[] = {
    {"TWCORP.DAT", 110, 2}, {"TWSMF.DAT", 186, 4},  {"TWPLAN.DAT", 172, 5},  {"TWPORT.DAT", 120, 6},
    {"TWSECT.DAT", 128, 7}, {"TWSHIP.DAT", 156, 8}, {"TWUSER.DAT", 1426, 9}, {"TWOPENG.DAT", 182, 11},
};
const GameFileInfo* InfoOf(const std::string& path) {
  // A file of the same name outside the game directory does not count. A temporary name is not
  // found either, so Expect passes the path through TargetOf first.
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

bool ProgramUses(Program program, const std::string& fileName) {
  // For kaldrset the files used are named, for the installer and uninstaller the ones left out, so
  // a file added to the game counts as used by those two but not by kaldrset.
  switch (program) {
    case Program::kKaldorns: return true;
    case Program::kKaldinst: return fileName != "TWPORT.DAT" && fileName != "TWSMF.DAT";
    case Program::kKaldunin: return fileName != "TWPORT.DAT";
    case Program::kKaldrset: return fileName == "TWUSER.DAT" || fileName == "TWCFIG.DAT";
  }
  return true;
}

bool AppendOnly(const std::string& fileName) { return fileName == "TWSMF.DAT" || fileName == "TWOPENG.DAT"; }

// Looks for the opening lines of the run's log a second time in what the log has gained since
// before, and returns the text from there on, or nothing if they do not come again.
std::string AppendedAfterTheRun(const Files& before, const Files& after) {
  const auto log = after.find("KALDORNS.LOG");
  if (log == after.end()) return "";
  const auto old = before.find("KALDORNS.LOG");
  // Skips what the log held before the run, so that the opening lines of an earlier run are not
  // taken for a repeat.
  const std::size_t from = old == before.end() ? 0 : old->second.size();
  const std::string run = console::StripAnsi(std::string(log->second.begin() + static_cast<std::ptrdiff_t>(from), log->second.end()));
  std::size_t headerEnd = 0;
  for (int n = 0; n < 3 && headerEnd != std::string::npos; ++n) headerEnd = run.find("\r\n", headerEnd) + 2;
  const std::string header = run.substr(0, headerEnd);
  // The search begins behind the header, as from 0 it would find the header itself.
  const std::size_t again = run.find(header, header.size());
  return again == std::string::npos ? "" : run.substr(again);
}

}  // namespace faulttest
