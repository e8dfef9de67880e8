/*
 * Opens, checks, reads and writes the game's fixed-size record files and its configuration record,
 * all through io::FileIo, with errors reported on the console. OpenGameConfig has to come first,
 * since it sets the directory, the item limits and the current day that the later steps use; then
 * the files are opened, perhaps checked, and used by record number, record n starting at byte n
 * times the record size. A configuration failure comes back as false, while a failed record access
 * throws console::ProgramExit with an exit code. Reads, writes and scans share a cached size per
 * file, and the message code keeps a lower bound for the first free slot, so a new way of writing
 * has to keep both true.
 */
#include "gamedb/game_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/calendar.h"
#include "console/program_exit.h"
#include "console/signals.h"
#include "console/text.h"

#ifndef KALDORNS_EXAMPLE_SETTINGS
#error "the build names the installed example settings (KALDORNS_EXAMPLE_SETTINGS)"
#endif

namespace gamedb {

namespace {

constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kGreen = 2;

// The user record's explored-sector map has one bit for each of 5000 sectors.
constexpr std::uint16_t kMaxSectors = 5000;

constexpr const char* kConfigName = kConfigFileName;

// The record size is both the length of a transfer and the stride between records, so a wrong one
// would shift the position of each record after number 0.
struct FileSpec {
  GameFile file;
  std::string_view name;
  std::size_t recordSize;
  int exitCode;
};

// Indexed by GameFile.
constexpr std::array<FileSpec, 8> kFileSpecs{{
    {GameFile::kUsers, "TWUSER.DAT", User::kSize, console::kExitUserFileError},
    {GameFile::kShips, "TWSHIP.DAT", Ship::kSize, console::kExitShipFileError},
    {GameFile::kMessages, "TWSMF.DAT", Message::kSize, console::kExitMessageFileError},
    {GameFile::kPlanets, "TWPLAN.DAT", Planet::kSize, console::kExitPlanetFileError},
    {GameFile::kCorps, "TWCORP.DAT", Corp::kSize, console::kExitCorpFileError},
    {GameFile::kPorts, "TWPORT.DAT", Port::kSize, console::kExitPortFileError},
    {GameFile::kSectors, "TWSECT.DAT", Sector::kSize, console::kExitSectorFileError},
    {GameFile::kJournal, "TWOPENG.DAT", JournalEntry::kSize, console::kExitGameLogFileError},
}};

// A failed open ends the run, so this order decides which of several bad files is the one
// reported.
constexpr std::array<GameFile, 8> kOpenOrder{GameFile::kUsers,   GameFile::kShips,  GameFile::kMessages,
                                             GameFile::kPlanets, GameFile::kCorps,  GameFile::kPorts,
                                             GameFile::kSectors, GameFile::kJournal};
// Planets are closed before messages here, the reverse of the opening order. A failed close
// throws, and the files after it in this list are then left to the destructor.
constexpr std::array<GameFile, 8> kCloseOrder{GameFile::kUsers,    GameFile::kShips,  GameFile::kPlanets,
                                              GameFile::kMessages, GameFile::kCorps,  GameFile::kPorts,
                                              GameFile::kSectors,  GameFile::kJournal};

// The enum value is used directly as the index and the row's own file member is not compared. A
// row out of enum order would give another file's name, record size and exit code.
const FileSpec& Spec(GameFile file) { return kFileSpecs[static_cast<std::size_t>(file)]; }

struct ErrorText {
  int code;
  std::string_view text;
};

// The codes have gaps, so the table is searched by code and not indexed.
constexpr ErrorText kErrorTexts[] = {
    {1, "Invalid function number."},
    {2, "File not found."},
    {3, "Path not found."},
    {4, "Too many open files."},
    {5, "File access denied."},
    {6, "Invalid file handle."},
    {12, "Invalid file access code."},
    {15, "Invalid drive number."},
    {16, "Cannot remove current directory."},
    {17, "Cannot rename across drives."},
    {18, "No more files."},
    {100, "Disk read error."},
    {101, "Disk write error."},
    {102, "File not assigned."},
    {103, "File not open."},
    {104, "File not open for input."},
    {105, "File not open for output."},
    {106, "Invalid numeric format."},
    {150, "Disk is write-protected."},
    {151, "Bad drive request struct length."},
    {152, "Drive not ready."},
    {154, "CRC error in data."},
    {156, "Disk seek error."},
    {157, "Unknown media type."},
    {158, "Sector Not Found."},
    {159, "Printer out of paper."},
    {160, "Device write fault."},
    {161, "Device read fault."},
    {162, "Hardware failure."},
    {200, "Division by zero."},
    {201, "Range check error."},
    {202, "Stack overflow error."},
    {203, "Heap overflow error."},
    {204, "Invalid pointer operation."},
    {205, "Floating point overflow."},
    {206, "Floating point underflow."},
    {207, "Invalid floating point operation."},
    {208, "Overlay manager not installed."},
    {209, "Overlay file read error."},
    {210, "Object not initialized."},
    {211, "Call to abstract method."},
    {212, "Stream registration error."},
    {213, "Collection index out of range."},
    {214, "Collection overflow error."},
    {215, "Arithmetic overflow error."},
    {216, "General Protection fault."},
};

std::string Number(std::int64_t n) { return std::to_string(n); }

// Removes the game's two-character colour codes: each "~" and the character after it.
std::string StripTildeCodes(std::string text) {
  // The search resumes at pos and not after it, because the erase moves the following text there.
  // "a~1b~" becomes "ab~" and then "ab": for a "~" at the very end the min erases that one
  // character only.
  for (auto pos = text.find('~'); pos != std::string::npos; pos = text.find('~', pos))
    text.erase(pos, std::min<std::size_t>(2, text.size() - pos));
  return text;
}

}  // namespace

// The view returned refers to a string literal, so the caller may keep it. A code that is not in
// the table still gives a printable text.
std::string_view IoErrorText(int code) {
  for (const auto& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "Unknown.";
}

int FileExitCode(GameFile file) { return Spec(file).exitCode; }
std::string_view FileName(GameFile file) { return Spec(file).name; }
std::size_t RecordSize(GameFile file) { return Spec(file).recordSize; }

GameFiles::GameFiles(io::FileIo& io, console::Console& out, const console::Clock& clock)
    : io_(io), out_(out), clock_(clock) {}

// Close failures are dropped here, unlike in CloseOne: this may run while a ProgramExit is
// unwinding the stack, and a second exception would then terminate the program.
GameFiles::~GameFiles() {
  for (auto& f : files_) {
    if (f.handle != io::kNoFile) io::Ignore(io_.Close(f.handle));
    f.handle = io::kNoFile;
  }
}

// Relies on gamePath_ ending in "/". When the directory has no match in any case, the name as
// given is used, so that an open fails, or a create succeeds, under the standard spelling.
std::string GameFiles::ResolveName(std::string_view name) const {
  std::string found = io::FindNameAnyCase(io_, gamePath_, std::string(name));
  return gamePath_ + (found.empty() ? std::string(name) : found);
}

std::string GameFiles::FullName(GameFile file) const {
  const auto& f = files_[static_cast<std::size_t>(file)];
  // Once OpenOne has tried a file, the name it used is kept; before that the directory is searched
  // on each call.
  if (!f.fullName.empty()) return f.fullName;
  return ResolveName(FileName(file));
}

// --- reports ---------------------------------------------------------------

void GameFiles::ReportIoError(io::Result code, std::string_view context) {
  out_.ReportWrite("**ERROR** ", kLightGreen);
  out_.ReportWrite("[", kGreen);
  out_.ReportWrite(Number(io::Code(code)), kLightGreen);
  out_.ReportWrite("] - ", kGreen);
  out_.ReportWrite(IoErrorText(io::Code(code)), kLightGreen);
  out_.ReportLine();
  out_.ReportWrite(std::string("This error occurred: ") + std::string(context), kGreen);
  out_.ReportLine();
}

// Returns true when there was a failure, so callers leave with false when this is true.
bool GameFiles::ReportIfFailed(io::Result code, std::string_view context) {
  if (!io::Failed(code)) return false;
  ReportIoError(code, context);
  return true;
}

// Does not return: the code after a call to it may take the operation as successful.
void GameFiles::Fail(GameFile file, io::Result code, std::string_view context) {
  ReportIoError(code, context);
  throw console::ProgramExit{FileExitCode(file)};
}

// A negative number is a caller's mistake and not a disk error, so there is no I/O code to show
// and the exit code is the general one, not the file's.
void GameFiles::NegativeRecord(std::string_view op, std::int32_t n) {
  out_.ReportWrite("**ERROR** ", kLightGreen);
  out_.ReportLine();
  out_.ReportWrite(std::string("Negative Record Number passed to ") + std::string(op) + "() - Record #", kGreen);
  out_.ReportWrite(Number(n), kLightGreen);
  out_.ReportLine();
  throw console::ProgramExit{console::kExitFailure};
}

// --- the game configuration -----------------------------------------------

bool GameFiles::OpenGameConfig(const std::string& pathToTw) {
  gamePath_ = pathToTw;
  // An empty path becomes "/", so the open below looks in the root directory; when that fails, the
  // empty pathToTw selects the hint about PathToTW.
  if (gamePath_.empty() || gamePath_.back() != '/') gamePath_ += '/';
  // Names found under an earlier path must not be handed out by FullName for the new one.
  for (auto& f : files_) f.fullName.clear();

  if (pathToTw.empty() && !io::FileExists(io_, "KALDORNS.INI")) {
    // No settings at all (cron starts in $HOME, say): not a game path to
    // fix but a file to make, here.
    std::string here = ".";
    // With a null buffer getcwd allocates the result itself, hence the free. If it fails, "."
    // stands in for the directory.
    if (char* cwd = ::getcwd(nullptr, 0)) {
      here = cwd;
      std::free(cwd);
    }
    out_.ReportWrite("No KALDORNS.INI in " + console::ShownPath(here) + ".", 4);
    out_.ReportLine();
    out_.ReportWrite("Make one there with kaldcfg, or copy the example and set PathToTW in it:", 2);
    out_.ReportLine();
    out_.ReportWrite("cp " KALDORNS_EXAMPLE_SETTINGS " KALDORNS.INI", 2);
    out_.ReportLine();
    return false;
  }
  const std::string fullName = ResolveName(kConfigName);
  io::FileHandle h = io::kNoFile;
  if (ReportIfFailed(io_.Open(fullName, io::OpenMode::kReadWrite, h), "Opening " + console::ShownPath(fullName))) {
    if (pathToTw.empty()) {
      // The example settings ship with no game path; say what to do.
      out_.ReportWrite("PathToTW in KALDORNS.INI is empty: set it to the directory of the game's files.", 2);
      out_.ReportLine();
    }
    return false;
  }
  io::Result rc = io_.Seek(h, 0);
  std::size_t got = 0;
  if (!io::Failed(rc)) rc = io_.Read(h, config_.data(), GameConfig::kSize, got);
  // A file shorter than the record counts as a read error; extra bytes after the record are
  // ignored. The result is held in rc and reported only after the close, so that no path leaves
  // the handle open.
  if (!io::Failed(rc) && got != GameConfig::kSize) rc = io::Result::kReadError;
  io::Ignore(io_.Close(h));  // a failure to close a file only read is of no consequence
  if (ReportIfFailed(rc, "Reading " + console::ShownPath(fullName))) return false;

  // CheckRecordFiles takes these counts as the highest record numbers that have to exist, so they
  // must be set before it is called.
  limits_.planets = config_.Get(GameConfig::planetCount);
  limits_.ports = config_.Get(GameConfig::portCount);
  limits_.ships = config_.Get(GameConfig::shipCount);
  limits_.users = config_.Get(GameConfig::userCount);
  limits_.sectors = config_.Get(GameConfig::sectorCount);

  if (limits_.sectors > kMaxSectors) {
    // The users' explored-sector maps cannot describe a larger universe.
    out_.ReportWrite("**ERROR** " + std::string(kConfigName) + " holds " + Number(limits_.sectors) +
                         " sectors; at most " + Number(kMaxSectors) + " are supported.",
                     kLightGreen);
    out_.ReportLine();
    out_.ReportWrite("This error occurred: Checking " + console::ShownPath(fullName), kGreen);
    out_.ReportLine();
    return false;
  }

  // Day 0 stands for a day not yet set, and the start day takes its place before anything is dated
  // from it.
  if (config_.Get(GameConfig::currentDay) == 0) {
    config_.Set(GameConfig::currentDay, config_.Get(GameConfig::startDay));
    // A failure is reported, and the run goes on with the day set in
    // memory; the file keeps its 0, and the next start sets it again.
    static_cast<void>(RewriteGameConfig());
  }
  return true;
}

// Overwrites the existing file in place rather than truncating it first: a
// failed write then leaves the old record (which differs from the new one
// only in the changed fields), never an empty file, and the file keeps its
// owner and permissions.
bool GameFiles::RewriteGameConfig() {
  const std::string fullName = ResolveName(kConfigName);
  io::FileHandle h = io::kNoFile;
  io::Result rc = io_.Open(fullName, io::OpenMode::kReadWrite, h);
  // Only a missing file is created. Any other failure to open, such as denied access, is reported
  // without touching what is there.
  if (rc == io::Result::kFileNotFound) rc = io_.Open(fullName, io::OpenMode::kCreate, h);
  if (ReportIfFailed(rc, "Creating " + console::ShownPath(fullName))) return false;
  rc = io_.Write(h, config_.data(), GameConfig::kSize);
  // The cut comes after the write, so a longer old file loses its tail only once the new record
  // has been written. The sync comes last so that it covers both.
  if (!io::Failed(rc)) rc = io_.Truncate(h, GameConfig::kSize);
  if (!io::Failed(rc)) rc = io_.Sync(h);
  io::Ignore(io_.Close(h));  // as the game's own rewrite: a failure to close is not reported
  return !ReportIfFailed(rc, "Writing " + console::ShownPath(fullName));
}

// --- opening and closing ---------------------------------------------------

void GameFiles::OpenOne(GameFile file) {
  auto& f = files_[static_cast<std::size_t>(file)];
  // A file that is already open is kept as it is, so opening a second, overlapping set of files is
  // allowed.
  if (f.handle != io::kNoFile) return;
  // A size cached from an earlier handle may no longer hold for the file about to be opened.
  Forget(file);
  const std::string found = io::FindNameAnyCase(io_, gamePath_, std::string(FileName(file)));
  // Both names are set before the open because its error report needs them; the record routines
  // and CloseOne use the shown name later.
  f.fullName = gamePath_ + (found.empty() ? std::string(FileName(file)) : found);
  f.shownName = console::ShownPath(f.fullName);
  io::Result rc = io_.Open(f.fullName, io::OpenMode::kReadWrite, f.handle);
  if (!io::Failed(rc)) return;
  f.handle = io::kNoFile;
  // Only these two can start out empty and grow by appending. For the others a missing file is an
  // error that ends the run.
  const bool createWhenMissing = file == GameFile::kMessages || file == GameFile::kJournal;
  if (rc != io::Result::kFileNotFound || !createWhenMissing) Fail(file, rc, "OPENING " + f.shownName);

  rc = io_.Open(f.fullName, io::OpenMode::kCreate, f.handle);
  if (io::Failed(rc)) {
    f.handle = io::kNoFile;
    Fail(file, rc, "OPENING " + f.shownName);
  }
  // The handle is open by now, as StoreMessage requires. With 0 records its search finds no slot
  // and it appends at record 0, which leaves the first free slot at 1. A new journal needs no such
  // record and stays empty.
  if (file == GameFile::kMessages) {
    // Record 0 is never examined by the message searches; it only has to exist.
    Message first;
    first.Set(Message::to, 1);
    first.Set(Message::from, 0);
    first.Set(Message::timeText, console::MakeTimeText(clock_));
    first.Set(Message::dateText, console::MakeDateText(config_.Get(GameConfig::currentDay)));
    StoreMessage(first);
  }
}

void GameFiles::CloseOne(GameFile file) {
  auto& f = files_[static_cast<std::size_t>(file)];
  if (f.handle == io::kNoFile) return;  // never opened (an early end); nothing to report
  Forget(file);
  const io::Result rc = io_.Close(f.handle);
  // Cleared before Fail can throw, so that the destructor does not close the same handle again.
  f.handle = io::kNoFile;
  if (io::Failed(rc)) Fail(file, rc, "CLOSING " + f.shownName);
}

void GameFiles::OpenGameFiles() {
  // 1 means that nothing is known yet: the next search for a free slot starts at the first record
  // that may hold a message.
  firstFreeMessage_ = 1;
  for (GameFile file : kOpenOrder) OpenOne(file);
}

// The list says only which files are opened; their order is still that of kOpenOrder, however the
// caller lists them.
void GameFiles::OpenGameFiles(std::initializer_list<GameFile> used) {
  firstFreeMessage_ = 1;
  for (GameFile file : kOpenOrder)
    if (std::find(used.begin(), used.end(), file) != used.end()) OpenOne(file);
}

// Finds a damaged or short file before the run has changed anything in it, provided it is called
// before the first write. The files named must be open, or BytesOf fails and the run ends here.
void GameFiles::CheckRecordFiles(std::initializer_list<GameFile> used) {
  for (GameFile file : kOpenOrder) {
    if (std::find(used.begin(), used.end(), file) == used.end()) continue;
    const bool appendOnly = file == GameFile::kMessages || file == GameFile::kJournal;
    const auto& f = files_[static_cast<std::size_t>(file)];
    std::uint64_t bytes = 0;
    const io::Result rc = BytesOf(file, bytes);
    if (io::Failed(rc)) Fail(file, rc, "SIZING " + f.shownName);
    // The highest record number the run may read: items count from 1.
    std::int64_t last = -1;
    // Corps, messages and the journal have no limit here, so last stays -1 and no least number of
    // records is asked of them.
    switch (file) {
      case GameFile::kSectors: last = limits_.sectors; break;
      case GameFile::kPorts: last = limits_.ports; break;
      case GameFile::kPlanets: last = limits_.planets; break;
      case GameFile::kShips: last = limits_.ships; break;
      case GameFile::kUsers: last = limits_.users; break;
      default: break;
    }
    const std::uint64_t size = RecordSize(file);
    const std::uint64_t whole = bytes / size;
    // Record 0 counts too: a limit of 200 ships needs 201 records. With 200 whole ones, 200 <= 200
    // fails the check and the report names #200, the first one missing. Stray bytes at the end are
    // let pass in the append-only files, because the count rounds down and the next append writes
    // over them.
    if ((bytes % size != 0 && !appendOnly) || (last >= 0 && whole <= static_cast<std::uint64_t>(last)))
      Fail(file, io::Result::kReadError,
           "READING Record #" + Number(static_cast<std::int64_t>(whole)) + ", " + f.shownName);
  }
}

void GameFiles::CloseGameFiles() {
  for (GameFile file : kCloseOrder) CloseOne(file);
}

// --- records -----------------------------------------------------------------

void GameFiles::Forget(GameFile file) {
  // Only the flag is cleared; the next BytesOf asks the disk again.
  known_[static_cast<std::size_t>(file)].sized = false;
}

// Asks for the size once and then answers from the cache. WriteAt keeps the cached value right for
// writes made here; a change made by anything else is not seen until Forget is called.
io::Result GameFiles::BytesOf(GameFile file, std::uint64_t& bytes) {
  bytes = 0;
  const auto& f = files_[static_cast<std::size_t>(file)];
  if (f.handle == io::kNoFile) return io::Result::kFileNotOpen;
  Known& known = known_[static_cast<std::size_t>(file)];
  if (!known.sized) {
    const io::Result rc = io_.Size(f.handle, known.bytes);
    if (io::Failed(rc)) return rc;
    known.sized = true;
  }
  bytes = known.bytes;
  return io::Result::kOk;
}

io::Result GameFiles::SizeOf(GameFile file, std::int32_t& records) {
  records = 0;
  std::uint64_t bytes = 0;
  const io::Result rc = BytesOf(file, bytes);
  if (io::Failed(rc)) return rc;
  const std::uint64_t count = bytes / RecordSize(file);
  // Record numbers are 32-bit, so a larger count is capped instead of turning negative in the
  // cast.
  records = static_cast<std::int32_t>(std::min<std::uint64_t>(count, INT32_MAX));
  return io::Result::kOk;
}

// The count includes record 0, so the highest record number is one less.
std::int32_t GameFiles::RecordCount(GameFile file) {
  std::int32_t records = 0;
  const io::Result rc = SizeOf(file, records);
  if (io::Failed(rc)) Fail(file, rc, "SIZING " + files_[static_cast<std::size_t>(file)].shownName);
  return records;
}

// Either fills data with one whole record or throws. The number is checked before it is turned
// into an unsigned offset, where a negative one would become a huge position.
void GameFiles::ReadRecord(GameFile file, std::string_view op, std::int32_t n, std::uint8_t* data) {
  if (n < 0) NegativeRecord(op, n);
  console::ThrowIfInterrupted();
  const auto& f = files_[static_cast<std::size_t>(file)];
  // The context is composed only for a failure: records are read by the
  // hundred thousand a night.
  const auto suffix = [&] { return Number(n) + ", " + f.shownName; };
  if (f.handle == io::kNoFile) Fail(file, io::Result::kFileNotOpen, "SEEKING During READ, Record #" + suffix());
  const std::size_t size = RecordSize(file);
  // Widened before the multiplication, so that the offset does not overflow 32 bits in a large
  // file.
  io::Result rc = io_.Seek(f.handle, static_cast<std::uint64_t>(n) * size);
  if (io::Failed(rc)) Fail(file, rc, "SEEKING During READ, Record #" + suffix());
  std::size_t got = 0;
  rc = io_.Read(f.handle, data, size, got);
  // A read at or past the end may succeed with too few bytes; it is made an error here so that no
  // caller works on a partial record.
  if (!io::Failed(rc) && got != size) rc = io::Result::kReadError;
  if (io::Failed(rc)) Fail(file, rc, "READING Record #" + suffix());
}

// The one place where records are written, in place or at the end. context is called only on a
// failure, with true when the seek failed, and an exitCode of 0 selects the file's own code. A
// negative n is not caught here: WriteRecord checks it, and the appending callers pass a record
// count.
template <class Context>
void GameFiles::WriteAt(GameFile file, std::int32_t n, const std::uint8_t* data, const Context& context, int exitCode) {
  // Checked before the seek and not between the seek and the write, so that stopping here leaves
  // the record as it was.
  console::ThrowIfInterrupted();
  const auto& f = files_[static_cast<std::size_t>(file)];
  const int code = exitCode != 0 ? exitCode : FileExitCode(file);
  auto stop = [&](io::Result rc, bool seeking) {
    ReportIoError(rc, context(seeking));
    throw console::ProgramExit{code};
  };
  if (f.handle == io::kNoFile) stop(io::Result::kFileNotOpen, true);
  const std::size_t size = RecordSize(file);
  const std::uint64_t start = static_cast<std::uint64_t>(n) * size;
  io::Result rc = io_.Seek(f.handle, start);
  if (io::Failed(rc)) stop(rc, true);
  rc = io_.Write(f.handle, data, size);
  Known& known = known_[static_cast<std::size_t>(file)];
  if (io::Failed(rc)) {
    // A write that failed part way must not leave part of a record behind:
    // a record the write added is cut off again, and a record rewritten in
    // place is written once more whole. Failures here change nothing more.
    Forget(file);
    std::uint64_t bytes = 0;
    if (!io::Failed(io_.Size(f.handle, bytes))) {
      // Take 100-byte records and n = 5, so start is 500. If an append stopped at byte 540, then
      // 540 < 600 and the file is cut back to 500. If the file has 800 bytes, record 5 was there
      // before and is written again whole.
      if (bytes < start + size) {
        if (bytes > start) io::Ignore(io_.Truncate(f.handle, start));
      } else if (!io::Failed(io_.Seek(f.handle, start))) {
        io::Ignore(io_.Write(f.handle, data, size));
      }
    }
    // The run ends with the first failure even when the repair worked, since rc still holds the
    // result of the original write.
    stop(rc, false);
  }
  // A record written past the end grows the file to its end.
  if (known.sized) known.bytes = std::max(known.bytes, start + size);
  if (trackWrites_) {
    std::vector<std::uint8_t>& mark = writtenMark_[static_cast<std::size_t>(file)];
    const auto at = static_cast<std::size_t>(n);
    // Appended records grow the marks: by half again, not one at a time.
    if (at >= mark.size()) mark.resize(std::max(at + 1, mark.size() + mark.size() / 2), 0);
    // Reached only after a successful write, so a record whose write failed is not marked.
    mark[at] = 1;
  }
}

// The marks are cleared when tracking is switched off as well as on, so WrittenRecords has to be
// asked before switching it off.
void GameFiles::TrackWrites(bool on) {
  trackWrites_ = on;
  for (auto& m : writtenMark_) m.clear();
}

// The numbers come out in ascending order and once each, however often a record was written.
std::vector<std::int32_t> GameFiles::WrittenRecords(GameFile file) const {
  const std::vector<std::uint8_t>& mark = writtenMark_[static_cast<std::size_t>(file)];
  std::vector<std::int32_t> records;
  for (std::size_t n = 0; n < mark.size(); ++n)
    if (mark[n]) records.push_back(static_cast<std::int32_t>(n));
  return records;
}

void GameFiles::WriteRecord(GameFile file, std::string_view op, std::int32_t n, const std::uint8_t* data) {
  if (n < 0) NegativeRecord(op, n);
  const std::string& shown = files_[static_cast<std::size_t>(file)].shownName;
  if (file == GameFile::kMessages) {
    // The message writer's own wording.
    WriteAt(file, n, data, [&](bool seeking) {
      return seeking ? "SEEKING During WRITE, Record # " + Number(n) + ", " + shown : "WRITING " + shown;
    });
  } else {
    WriteAt(file, n, data, [&](bool seeking) {
      return (seeking ? "SEEKING During WRITE, Record #" : "WRITING Record #") + Number(n) + ", " + shown;
    });
  }
  // WriteAt throws on failure, so the watcher hears only of writes that succeeded. The appends of
  // StoreMessage and AppendJournal call WriteAt directly; they are marked when tracking is on but
  // not passed to the watcher.
  if (watcher_) watcher_->RecordWritten(file, n, data);
}

// In these wrappers the name passed as op appears only in the report of a negative record number.
void GameFiles::ReadCorp(std::int32_t n, Corp& r) { ReadRecord(GameFile::kCorps, "ReadCorp", n, r.data()); }
void GameFiles::WriteCorp(std::int32_t n, const Corp& r) { WriteRecord(GameFile::kCorps, "WriteCorp", n, r.data()); }
void GameFiles::ReadMessage(std::int32_t n, Message& r) { ReadRecord(GameFile::kMessages, "ReadMessage", n, r.data()); }
void GameFiles::WriteAlien(std::int32_t n, const Message& r) {
  WriteRecord(GameFile::kMessages, "WriteAlien", n, r.data());
  // Freeing a slot below the bound pulls the bound down: with it at 40, freeing record 12 sets it
  // to 12. Without this FindEmptyMessage would pass over the freed slot. Record 0 is left out
  // because it is not a slot.
  if (r.Get(Message::to) == 0 && n >= 1 && n < firstFreeMessage_) firstFreeMessage_ = n;
}
void GameFiles::ReadPlanet(std::int32_t n, Planet& r) { ReadRecord(GameFile::kPlanets, "ReadPlanet", n, r.data()); }
void GameFiles::WritePlanet(std::int32_t n, const Planet& r) {
  WriteRecord(GameFile::kPlanets, "WritePlanet", n, r.data());
}
void GameFiles::ReadPort(std::int32_t n, Port& r) { ReadRecord(GameFile::kPorts, "ReadPort", n, r.data()); }
void GameFiles::WritePort(std::int32_t n, const Port& r) { WriteRecord(GameFile::kPorts, "WritePort", n, r.data()); }
void GameFiles::ReadSector(std::int32_t n, Sector& r) { ReadRecord(GameFile::kSectors, "ReadSector", n, r.data()); }
void GameFiles::WriteSector(std::int32_t n, const Sector& r) {
  WriteRecord(GameFile::kSectors, "WriteSector", n, r.data());
}
void GameFiles::ReadShip(std::int32_t n, Ship& r) { ReadRecord(GameFile::kShips, "ReadShip", n, r.data()); }
void GameFiles::WriteShip(std::int32_t n, const Ship& r) { WriteRecord(GameFile::kShips, "WriteShip", n, r.data()); }
void GameFiles::ReadUser(std::int32_t n, User& r) { ReadRecord(GameFile::kUsers, "ReadUser", n, r.data()); }

// Reads only count bytes from offset within the record. The caller must keep offset + count within
// the record size, which is not checked here.
void GameFiles::ReadRecordPart(GameFile file, std::string_view op, std::int32_t n, std::size_t offset,
                               std::size_t count, std::uint8_t* out) {
  const auto& f = files_[static_cast<std::size_t>(file)];
  const std::size_t size = RecordSize(file);
  // For a negative n this wraps to a meaningless value, but the test below looks at n first and
  // then does not use it.
  const std::uint64_t start = static_cast<std::uint64_t>(n) * size;
  std::uint64_t bytes = 0;
  if (n < 0 || f.handle == io::kNoFile || io::Failed(BytesOf(file, bytes)) || bytes < start + size) {
    // Not a whole record: the whole read fails as it would.
    std::vector<std::uint8_t> whole(size);
    ReadRecord(file, op, n, whole.data());
    std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(offset), count, out);
    return;
  }
  console::ThrowIfInterrupted();
  const auto suffix = [&] { return Number(n) + ", " + f.shownName; };
  io::Result rc = io_.Seek(f.handle, start + offset);
  if (io::Failed(rc)) Fail(file, rc, "SEEKING During READ, Record #" + suffix());
  std::size_t got = 0;
  rc = io_.Read(f.handle, out, count, got);
  if (!io::Failed(rc) && got != count) rc = io::Result::kReadError;
  if (io::Failed(rc)) Fail(file, rc, "READING Record #" + suffix());
}

// Visits the records first to last in ascending order, reading many at a time. The pointer given
// to visit leads into a block that the next read overwrites, so it must not be kept. The block is
// read ahead: if a visit writes a later record of the same block, this scan still hands on the old
// bytes for it.
void GameFiles::ScanBlocks(GameFile file, std::int32_t first, std::int32_t last, const BlockVisit& visit) {
  constexpr std::size_t kScanBlock = 16384;
  // An empty range is no error; the file need not even be open.
  if (first > last) return;
  const auto& f = files_[static_cast<std::size_t>(file)];
  const std::size_t size = RecordSize(file);
  // The last record wholly in the file; the ones after it are read one by
  // one, to fail as they do.
  std::int64_t whole = -1;
  if (first >= 0 && f.handle != io::kNoFile) {
    std::uint64_t bytes = 0;
    const io::Result rc = BytesOf(file, bytes);
    if (io::Failed(rc)) Fail(file, rc, "SIZING " + f.shownName);
    whole = static_cast<std::int64_t>(bytes / size) - 1;
  }
  // The max keeps at least one record per block, even for a record larger than the block. With
  // 100-byte records it gives 163.
  const auto perBlock = static_cast<std::int64_t>(std::max<std::size_t>(1, kScanBlock / size));
  // This scan's block: the one kept for its depth (a scan inside a visit
  // takes the next), left to the next scan when this one ends or throws.
  struct Depth {
    std::size_t& running;
    explicit Depth(std::size_t& r) : running(r) { ++running; }
    ~Depth() { --running; }
  } depth(scansRunning_);
  if (scanBlocks_.size() < scansRunning_) scanBlocks_.resize(scansRunning_);
  std::vector<std::uint8_t>& block = scanBlocks_[scansRunning_ - 1];
  if (block.size() < static_cast<std::size_t>(perBlock) * size) block.resize(static_cast<std::size_t>(perBlock) * size);
  const auto record = [&](std::int64_t n) { return "Record #" + Number(n) + ", " + f.shownName; };
  // 64 bits wide, so that stepping past a last of INT32_MAX does not overflow.
  std::int64_t n = first;
  while (n <= last) {
    if (n > whole) {
      ReadRecord(file, "ScanRecords", static_cast<std::int32_t>(n), block.data());
      visit(static_cast<std::int32_t>(n), block.data());
      ++n;
      continue;
    }
    // With 163 records per block, first 1, last 300 and 249 the last whole record, the blocks are
    // 1 to 163 and 164 to 249. Record 250 then goes to ReadRecord above, which reports it and ends
    // the run.
    const std::int64_t end = std::min({static_cast<std::int64_t>(last), whole, n + perBlock - 1});
    const auto count = static_cast<std::size_t>(end - n + 1);
    console::ThrowIfInterrupted();
    // Each block needs its own seek, because a visit may have read or written this file and moved
    // its position.
    io::Result rc = io_.Seek(f.handle, static_cast<std::uint64_t>(n) * size);
    if (io::Failed(rc)) Fail(file, rc, "SEEKING During READ, " + record(n));
    std::size_t got = 0;
    rc = io_.Read(f.handle, block.data(), count * size, got);
    if (io::Failed(rc)) Fail(file, rc, "READING " + record(n));
    // Names the first record that did not arrive whole: from n = 1, 250 bytes of 100-byte records
    // give 1 + 2 = 3. No record of this block has been visited by then.
    if (got != count * size)
      Fail(file, io::Result::kReadError, "READING " + record(n + static_cast<std::int64_t>(got / size)));
    for (std::size_t k = 0; k < count; ++k) {
      // The first record is covered by the check before the read; the others get one each, so the
      // scan can be stopped between any two visits.
      if (k > 0) console::ThrowIfInterrupted();
      visit(static_cast<std::int32_t>(n + static_cast<std::int64_t>(k)), block.data() + k * size);
    }
    n = end + 1;
  }
}

std::uint8_t GameFiles::ReadUserField(std::int32_t n, const U8Field& field) {
  std::uint8_t value = 0;
  ReadRecordPart(GameFile::kUsers, "ReadUser", n, field.offset, 1, &value);
  return value;
}

// Fills r from the start of first to the end of last and leaves its other bytes alone, so the
// caller may use only the fields in between. Fields at 40 and 60, the last 2 bytes long, give end
// = 62 and a read of 22 bytes.
void GameFiles::ReadUserPart(std::int32_t n, User& r, const FieldInfo& first, const FieldInfo& last) {
  const std::size_t end = last.offset + last.Size();
  // If last ends at or before the start of first, or reaches past the record, nothing is read and
  // r stays as it was.
  if (first.offset >= end || end > User::kSize) return;
  ReadRecordPart(GameFile::kUsers, "ReadUser", n, first.offset, end - first.offset, r.data() + first.offset);
}
void GameFiles::WriteUser(std::int32_t n, const User& r) { WriteRecord(GameFile::kUsers, "WriteUser", n, r.data()); }

// --- messages and the journal ------------------------------------------------

std::int16_t GameFiles::FindEmptyMessage() {
  std::int32_t records = 0;
  const std::string& shown = files_[static_cast<std::size_t>(GameFile::kMessages)].shownName;
  const io::Result rc = SizeOf(GameFile::kMessages, records);
  if (io::Failed(rc)) Fail(GameFile::kMessages, rc, "RESETTING " + shown + " in FindEmptyMessage()");
  // Slot numbers are 16-bit; a message file beyond that is only appended to.
  const std::int32_t last = std::min<std::int32_t>(records - 1, INT16_MAX);
  Message m;
  // The scan from record 1 would find the same slot: every record before
  // firstFreeMessage_ was seen in use and has not been freed since.
  for (std::int32_t n = std::max<std::int32_t>(firstFreeMessage_, 1); n <= last; ++n) {
    ReadMessage(n, m);
    if (m.Get(Message::to) == 0) {
      // The bound stays on the slot itself and not after it, as the slot is free until the caller
      // has written to it.
      firstFreeMessage_ = n;
      return static_cast<std::int16_t>(n);
    }
  }
  firstFreeMessage_ = std::max<std::int32_t>(last + 1, 1);
  // 0 can mean that there is no free slot because record 0 is never offered as one.
  return 0;
}

// Puts the message in the lowest free slot the search finds, and lengthens the file only when
// there is none.
void GameFiles::StoreMessage(Message message) {
  const std::int16_t slot = FindEmptyMessage();
  if (slot > 0) {
    WriteAlien(slot, message);
    return;
  }
  const std::string& shown = files_[static_cast<std::size_t>(GameFile::kMessages)].shownName;
  const auto context = [&](bool seeking) {
    return (seeking ? "SEEKING During WRITE, End Of File, " : "WRITING ") + shown;
  };
  std::int32_t records = 0;
  const io::Result rc = SizeOf(GameFile::kMessages, records);
  if (io::Failed(rc)) Fail(GameFile::kMessages, rc, context(true));
  // records is the count of whole records and so the number of the next one; stray bytes of a
  // partial record at the end are written over.
  WriteAt(GameFile::kMessages, records, message.data(), context);
  if (message.Get(Message::to) == 0 && records >= 1 && records < firstFreeMessage_) {
    firstFreeMessage_ = records;
  } else if (message.Get(Message::to) != 0 && records >= 1 && records == firstFreeMessage_) {
    // The search before the append saw every record in use; the appended
    // one is too, so the next search starts after it.
    firstFreeMessage_ = records + 1;
  }
}

std::int32_t GameFiles::MessageFileSize() { return RecordCount(GameFile::kMessages); }

void GameFiles::AppendJournal(std::string_view text) {
  const std::string& shown = files_[static_cast<std::size_t>(GameFile::kJournal)].shownName;
  std::int32_t records = 0;
  const io::Result rc = SizeOf(GameFile::kJournal, records);
  // records is captured by reference and is still 0 when finding the size failed, so that report
  // names record 0.
  const auto context = [&](bool seeking) {
    return (seeking ? "SEEKING During WRITE, Record #" : "WRITING Record #") + Number(records) + ", " + shown;
  };
  if (io::Failed(rc)) {
    ReportIoError(rc, context(true));
    throw console::ProgramExit{console::kExitFailure};
  }
  JournalEntry entry;
  // Longer text is cut to its first 160 characters without a report.
  entry.Set(JournalEntry::text, text.substr(0, 160));
  entry.Set(JournalEntry::timeText, console::MakeTimeText(clock_));
  entry.Set(JournalEntry::dateText, console::MakeDateText(config_.Get(GameConfig::currentDay)));
  // The last argument replaces the journal file's own exit code, so a failed journal write ends
  // the run with 1.
  WriteAt(GameFile::kJournal, records, entry.data(), context, 1);
}

void GameFiles::PurgeMessages(std::int16_t user) {
  using namespace console;
  const std::int32_t records = RecordCount(GameFile::kMessages);
  // With fewer than two records there is at most record 0, which is not a message to purge.
  if (records < 2) return;
  Message m;
  // Each purged message is written back where it was read.
  ScanRecords(GameFile::kMessages, 1, records - 1, m, [&](std::int32_t n) {
    if (m.Get(Message::to) != user) return;
    out_.StatusLine(Red() + "  " + kChevron + " Message To [" + LightRed() + Number(m.Get(Message::to)) + Red() +
                    "] From [" + LightRed() + Number(m.Get(Message::from)) + Red() + "], Dated [" + LightRed() +
                    ShownText(m.Get(Message::dateText)) + Red() + "] at [" + LightRed() +
                    ShownText(m.Get(Message::timeText)) + Red() + "] Deleted...");
    // The colour codes are taken out first, so that they are not printed as text in the line
    // shown.
    out_.StatusLine(LightGreen() + ShownText(StripTildeCodes(m.Get(Message::text))));
    m.Set(Message::from, 0);
    // The zero in this field is what makes the record a free slot for FindEmptyMessage. It is set
    // only after the lines above have shown the old values.
    m.Set(Message::to, 0);
    m.Set(Message::text, "");
    m.Set(Message::timeText, "");
    m.Set(Message::dateText, "");
    // Written through WriteAlien so that the bound for free slots drops to the first record purged
    // below it. The file keeps its length, so the range being scanned stays valid.
    WriteAlien(n, m);
  });
}

}  // namespace gamedb
