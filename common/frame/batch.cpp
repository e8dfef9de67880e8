#include "frame/batch.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/calendar.h"
#include "console/output.h"
#include "console/program_exit.h"
#include "console/signals.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "frame/file_set.h"
#include "frame/preview.h"
#include "io/journal.h"
#include "io/own_files.h"
#include "io/temporary.h"
#include "io/transaction.h"
#include "io/undo_file.h"

namespace frame {

namespace {

// The third member names the value an option takes, as for --dir and --keep-undo; nullptr marks a
// plain switch.
constexpr Option kBatchOptions[] = {
    {"dir", 0, "DIR"},           {"help", 'h', nullptr}, {"version", 0, nullptr}, {"drop-journal", 0, nullptr},
    {kDryRunOption, 0, nullptr}, {"keep-undo", 0, "N"},
};

// The number of undo files to keep: --keep-undo N (0 to 999), else the
// default; -1 for a value that is not such a number.
int UndoFilesKept(const CommandLine& line) {
  const std::optional<std::string> v = line.parsed.Value("keep-undo");
  if (!v) return io::kDefaultUndoKept;
  int n = 0;
  // Three digits at most keep the sum below far from overflow. Leading zeros pass: "012" gives 0,
  // then 1, then 12.
  if (v->empty() || v->size() > 3 || v->find_first_not_of("0123456789") != std::string::npos) return -1;
  for (char c : *v) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv, const ProgramInfo& info) {
  CommandLine line;
  std::vector<Option> options(std::begin(kBatchOptions), std::end(kBatchOptions));
  options.insert(options.end(), info.options.begin(), info.options.end());
  ParsedLine parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, true);
  bool parameterFile = std::string_view(info.usage).find('@') != std::string_view::npos;
  IgnoreOperands(parsed, [&parameterFile](const std::string& operand) {
    if (!parameterFile || operand.find('@') == std::string::npos) return false;
    parameterFile = false;  // the first one names it
    return true;
  });
  line.parsed = parsed;
  line.switches = parsed.switches;
  line.error = parsed.error;
  line.help = parsed.Has("help");
  line.version = parsed.Has("version");
  line.arguments = parsed.operands;
  if (std::optional<std::string> dir = parsed.Value("dir")) {
    line.dir = *dir;
    if (line.dir.empty() && line.error.empty()) line.error = NeedsValue("dir", "DIR");
  }
  return line;
}

std::optional<int> HandleCommandLine(const ProgramInfo& info, const CommandLine& line) {
  std::string error = line.error;
  if (error.empty() && UndoFilesKept(line) < 0) error = WantsWholeNumber("keep-undo", 0, 999, *line.parsed.Value("keep-undo"));
  if (error.empty() && info.checkOptions) error = info.checkOptions(line);
  if (error.empty())
    for (const std::string& what : line.parsed.ignored) std::fprintf(stderr, "%s\n", IgnoredLine(info.name, what).c_str());
  if (line.help) {
    std::printf("Usage: %s [OPTION]...%s%s\n%s\n\n", info.name, *info.usage ? " " : "", info.usage, info.summary);
    std::printf(
        "Options:\n"
        "      --dir DIR    work in DIR: KALDORNS.INI, the log, the state, uninstall\n"
        "                   and cache files are read and written there\n"
        "  -K, -NOIDLE      keyboard switches (also /K, /NOIDLE, any case);\n"
        "                   accepted for compatibility\n"
        "  -h, --help       show this help and exit\n"
        "      --version    show the version and exit\n"
        "      --drop-journal\n"
        "                   delete the journal of a stopped run that cannot be\n"
        "                   rolled back, leaving the files as they are\n"
        "      --dry-run    play the run in memory and tell what it would change;\n"
        "                   nothing is written, the log included\n"
        "      --keep-undo N\n"
        "                   keep the undo files of the last N runs (default 7,\n"
        "                   0 keeps none)\n");
    if (info.details && *info.details) std::printf("\n%s", info.details);
    return 0;
  }
  if (line.version) {
    std::fputs(VersionText(info.name).c_str(), stdout);
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", UsageErrorLine(info.name, error).c_str());
    return console::kExitUsage;
  }
  if (!line.dir.empty() && ::chdir(line.dir.c_str()) != 0) {
    std::fprintf(
        stderr, "%s\n",
        UsageErrorLine(info.name, "cannot work in " + console::ShownPath(line.dir) + ": " + std::strerror(errno))
            .c_str());
    return console::kExitUsage;
  }
  return std::nullopt;
}

// files is built from the console member, so console must stay declared before it in the class.
// The start time is taken here, before RunBatch asks for the lock, so the elapsed time includes
// any wait for it.
BatchContext::BatchContext(io::FileIo& io_, console::Screen& screen_, const console::Clock& clock_, std::uint64_t seed)
    : io(io_),
      screen(screen_),
      clock(clock_),
      console(screen_, io_),
      random(seed),
      settings(config::BuiltInSettings()),
      run(config::PresetRunFlags(clock_)),
      files(io_, console, clock_),
      startMicroseconds(clock_.SteadyMicroseconds()) {}

void BatchContext::TakeLock(const std::string& dir) {
  using namespace console;
  if (!lock) return;
  const int waitMs = io::LockWaitMilliseconds();
  const std::string where = dir.empty() ? std::string("the working directory") : ShownPath(dir);
  std::string holder;
  const auto onWait = [&](const std::string& who) {
    console.StatusLine(Green() + "\xAF Waiting for " + LightCyan() + ShownText(who) + Green() + " to finish with " +
                           LightCyan() + where + Green() + " (" + io::LockWaitText(waitMs) + ")...",
                       InLog::kNo);
    screen.Flush();  // shown while it waits
  };
  switch (lock->Take(dir, programName, waitMs, onWait, holder)) {
    case io::RunLock::Outcome::kTaken:
    case io::RunLock::Outcome::kNoDirectory:  // opening the game files reports it
      return;
    case io::RunLock::Outcome::kBusy:
      console.FatalLine(Red() + "\xAF Gave up waiting: " + LightRed() + ShownText(holder) + Red() +
                            " is still working on " + LightRed() + where + Red() +
                            ": nothing was changed.  Try again later.",
                        InLog::kNo);
      throw ProgramExit{console::kExitLockBusy};
    case io::RunLock::Outcome::kFailed: break;
  }
  console.FatalLine(Red() + "\xAF Cannot lock " + LightRed() + ShownText(holder) + Red() + ": nothing was changed.",
                    InLog::kNo);
  throw ProgramExit{kExitFailure};
}

bool BatchContext::OpenGameConfig() {
  // PathToTW empty: OpenGameConfig says what to set; nothing to lock.
  if (!settings.PathToTW.empty()) TakeLock(settings.PathToTW);
  // The files of the settings as the program read them.
  board = BoardFiles(settings.PathToTW);
  return files.OpenGameConfig(settings.PathToTW);
}

void BatchContext::OpenRunLog(bool truncate) {
  console.SetLogging(settings.EnableLogging && !dryRun);
  if (!settings.EnableLogging || dryRun) return;
  console.log().SetAnsiInLog(settings.ANSIInLog);
  // The log's own warnings name the program, as its other warnings do.
  console.log().SetWarningSink([name = std::string(programName)](const std::string& line) {
    console::WriteStandardError(name + ": " + line);
  });
  console.log().Open(empire::kLogFileName, truncate,
                     console::MakeDateText(files.config().Get(gamedb::GameConfig::currentDay)),
                     console::MakeTimeText(clock));
}

void BatchContext::PrintElapsedTime() {
  using namespace console;
  double ms = ElapsedMilliseconds(startMicroseconds, clock.SteadyMicroseconds());
  // The trims remove any padding of the formatted number, which would otherwise leave a gap inside
  // the sentence.
  console.StatusLine(Red() + "\xAF Elapsed Time: " + LightRed() + TrimRight(TrimLeft(GroupedReal(ms, 10, 2))) + Red() +
                     " milliseconds...");
}

void BatchContext::RestoreScreen() {
  screen.SetAttribute(7);
  screen.SetWindow(1, 1, console::Screen::kColumns, console::Screen::kRows);
  screen.MoveTo(1, 24);
  screen.Flush();
}

int RunProgram(BatchContext& ctx, const ProgramWork& work) {
  int code = 0;
  try {
    code = work(ctx);
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  ctx.RestoreScreen();
  return code;
}

bool RefuseOwnNameClashes(BatchContext& ctx) {
  using namespace console;
  const auto clashes = io::OwnNameClashes(ctx.io, "", empire::SystemFileNames());
  for (const std::vector<std::string>& names : clashes) {
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k)
      list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    ctx.console.FatalLine(Red() + "\xAF " + LightRed() + list + Red() + " are one file in two cases: keep one.",
                          console::InLog::kNo);
  }
  if (clashes.empty()) return false;
  ctx.console.FatalLine(Red() + "\xAF Nothing was changed.  Unable to continue...", console::InLog::kNo);
  return true;
}

namespace {

// A journal left by a stopped run: rolled back, deleted, or (a file changed
// since) refused with its own exit code. True when files were rolled back.
bool RecoverStoppedRun(console::Console& out, io::FileIo& disk, const io::RunFiles& board, bool discard) {
  using namespace console;
  const io::Recovery r = io::RecoverJournal(disk, empire::kJournalFileName, board, discard);
  std::string files;
  for (const std::string& f : r.files) files += (files.empty() ? "" : ", ") + ShownPath(f);
  switch (r.outcome) {
    case io::Recovery::Outcome::kNone: return false;
    case io::Recovery::Outcome::kDeleted:
      out.StatusLine(Green() + "\xAF A run stopped before it changed anything: its journal " + LightCyan() +
                         empire::kJournalFileName + Green() + " was deleted.",
                     console::InLog::kNo);
      return false;
    case io::Recovery::Outcome::kDiscarded:
      out.StatusLine(Green() + "\xAF The journal " + LightCyan() + empire::kJournalFileName + Green() +
                         " was deleted as asked; the files were left as they are" +
                         (files.empty() ? std::string(".") : " (it named " + LightCyan() + files + Green() + ")."),
                     console::InLog::kNo);
      return false;
    case io::Recovery::Outcome::kRolledBack:
      out.StatusLine(Green() + "\xAF A run stopped while it wrote its changes: " + LightCyan() + files + Green() +
                         " are back as they were before it.",
                     console::InLog::kNo);
      return true;
    case io::Recovery::Outcome::kRefused:
      out.FatalLine(Red() + "\xAF A run stopped while it wrote its changes, and " + LightRed() + ShownText(r.detail) +
                        Red() + " has been changed since (by the game?): the journal " + LightRed() +
                        empire::kJournalFileName + Red() + " cannot take it back.",
                    console::InLog::kNo);
      out.FatalLine(
          Red() + "\xAF Changed since: " + LightRed() + files + Red() + ".  Nothing was written; the journal is kept.",
          console::InLog::kNo);
      out.FatalLine(Red() + "\xAF Restore the game files from a backup, or run again with " + LightRed() +
                        io::kDiscardJournalOption + Red() + " to keep them as they are.",
                    console::InLog::kNo);
      throw ProgramExit{console::kExitChangedSince};
    case io::Recovery::Outcome::kForeign:
      out.FatalLine(Red() + "\xAF The journal " + LightRed() + empire::kJournalFileName + Red() +
                        " cannot be used here: " + LightRed() + ShownText(r.detail) + Red() + ".",
                    console::InLog::kNo);
      out.FatalLine(Red() + "\xAF Nothing was written; the journal is kept.  Run again with " + LightRed() +
                        io::kDiscardJournalOption + Red() + " to delete it.",
                    console::InLog::kNo);
      throw ProgramExit{console::kExitChangedSince};
    case io::Recovery::Outcome::kFailed: break;
  }
  out.FatalLine(Red() + "\xAF The journal " + LightRed() + empire::kJournalFileName + Red() + " of a stopped run: " +
                    ShownText(r.detail) + " failed (" + IntText(io::Code(r.result)) + ").  Nothing else was changed.",
                console::InLog::kNo);
  throw ProgramExit{kExitFailure};
}

// A link, or anything but a regular file, where a file of the board
// belongs ends the run before it reads one, with that file's exit code. The
// opens refuse them too (and a link planted later), but here the sysop is
// told what to do.
void RefuseUnsafeFiles(console::Console& out, io::FileIo& disk, const io::RunFiles& board) {
  using namespace console;
  const std::vector<UnsafeFile> unsafe = FindUnsafeFiles(disk, board);
  if (unsafe.empty()) return;
  for (const UnsafeFile& u : unsafe)
    out.FatalLine(Red() + "\xAF " + LightRed() + ShownPath(u.path) + Red() +
                      (u.link ? " is a symbolic link, which these programs never follow: put the file itself there, "
                                "or link its directory instead."
                              : " is not a regular file: put the file itself there."),
                  InLog::kNo);
  out.FatalLine(Red() + "\xAF Nothing was changed.  Unable to continue...", InLog::kNo);
  throw ProgramExit{unsafe.front().exitCode};
}

// A dry run would play on files that a stopped run left half written: the
// real run rolls them back first, so the preview waits for it.
void RefuseDryRunAfterStop(console::Console& out, io::FileIo& disk) {
  using namespace console;
  if (!disk.Exists(empire::kJournalFileName)) return;
  out.FatalLine(Red() + "\xAF The journal " + LightRed() + empire::kJournalFileName + Red() +
                    " of a stopped run is waiting: the next run without " + LightRed() + "--dry-run" + Red() +
                    " recovers it.  Nothing was changed.",
                console::InLog::kNo);
  throw ProgramExit{kExitFailure};
}

// The run's undo file, written into the run itself so that it commits with
// it; the oldest beyond kept are removed in the same commit.
io::Result AddUndoFile(BatchContext& ctx, io::TransactionFileIo& night, int kept) {
  std::vector<int> numbers = io::ListUndoFiles(ctx.io, "", empire::kUndoFilePrefix);
  if (kept > 0) {
    io::UndoRecord record;
    record.program = ctx.programName;
    record.gameDay = ctx.files.config().Get(gamedb::GameConfig::currentDay);
    const console::LocalTime t = ctx.clock.Now();
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    record.time = time;
    // The night's own changes, not a copy: the commit takes the same.
    const io::ChangeSet& changes = night.Changes();
    if (changes.empty()) return io::Result::kOk;
    record.digest = io::DigestOf(changes);
    if (std::string why; !io::NameUndo(ctx.io, changes, record, ctx.board, why)) return io::Result::kAccessDenied;
    // Never over an undo file that the listing missed (it failed).
    int number = io::NextUndoNumber(numbers);
    for (int tries = 0; tries < 999 && ctx.io.Exists(io::UndoFileName(empire::kUndoFilePrefix, number)); ++tries) {
      numbers.push_back(number);
      number = io::NextUndoNumber(numbers);
    }
    // Made in the night's own memory, which keeps it as the file's content.
    const std::size_t size = io::UndoSize(record, changes);
    char* const text = night.Memory(size);
    io::EncodeUndoInto(record, changes, text);
    if (const io::Result rc = io::WriteFileAtomicKept(ctx.io, io::UndoFileName(empire::kUndoFilePrefix, number),
                                                      std::string_view(text, size));
        io::Failed(rc))
      return rc;
    numbers.push_back(number);
  }
  while (numbers.size() > static_cast<std::size_t>(kept)) {
    if (const io::Result rc = ctx.io.Remove(io::UndoFileName(empire::kUndoFilePrefix, numbers.front())); io::Failed(rc))
      return rc;
    numbers.erase(numbers.begin());
  }
  return io::Result::kOk;
}

// A failure after the program closed its log (its trailer written): on
// screen, and in a part of the run's own appended to the log, so that a
// sysop reading it after a cron run learns of it too.
void FailAfterTheLog(console::Console& out, const std::vector<std::string>& lines) {
  out.log().Reopen();
  // Unlike the messages given before the log is opened, these omit InLog::kNo, which is what lets
  // them reach the log as well as the screen.
  for (const std::string& line : lines) out.FatalLine(line);
  out.log().Close();
}

// The end of a run that ended with 0: its changes written, or (a failed
// write, a full disk) taken back, with kExitCommitFailed.
int CommitRun(console::Console& out, io::TransactionFileIo& night, const io::RunFiles& board) {
  using namespace console;
  bool journalLeft = false;
  const io::Result rc = night.Commit(empire::kJournalFileName, board, &journalLeft);
  if (!io::Failed(rc)) return kExitOk;
  FailAfterTheLog(
      out, {Red() + "\xAF The run's changes could not be written (" + LightRed() + IntText(io::Code(rc)) + ", " +
                std::string(gamedb::IoErrorText(io::Code(rc))) + Red() + ").",
            journalLeft
                ? Red() + "\xAF Nor could they be taken back: the next start of a batch program rolls them back from " +
                      LightRed() + empire::kJournalFileName + Red() + "."
                : Red() + "\xAF Nothing was changed: the files are as they were before the run."});
  return kExitCommitFailed;
}

// The end of a dry run: what the run would have changed, on screen only.
void TellDryRun(BatchContext& ctx, const io::ChangeSet& changes) {
  using namespace console;
  Console& out = ctx.console;
  out.StatusLine("", InLog::kNo);
  out.StatusLine(Yellow() + "\xAF Dry run: nothing was written.  The run would change:", InLog::kNo);
  const std::vector<FileSummary> files = SummarizeChanges(changes);
  if (files.empty()) out.StatusLine(Green() + "    no file at all", InLog::kNo);
  for (const FileSummary& f : files)
    out.StatusLine(Green() + "    " + LightCyan() + ShownPath(f.path) + Green() + ": " + f.what, InLog::kNo);
  if (ctx.describeChanges)
    for (const std::string& l : ctx.describeChanges(changes)) out.StatusLine(Green() + "  " + l, InLog::kNo);
}

}  // namespace

int RunBatch(const CommandLine& line, BatchDoors& doors, const BatchWork& run, const char* programName) {
  // The run's changes stay in memory until it has ended with 0.
  const io::SystemFiles& names = empire::SystemFileNames();
  io::TransactionFileIo night(doors.disk, names.passThrough);
  io::OwnFilesAnyCase own(night, names);
  io::FileIo& io = doors.programView ? doors.programView(own) : own;
  int code = 0;
  try {
    // Declared first, so released last: after the log's trailer.
    io::RunLock lock(names.lock);
    BatchContext ctx(io, doors.screen, doors.clock, doors.seed);
    if (doors.lock) ctx.lock = &lock;
    ctx.programName = programName;
    ctx.dryRun = line.parsed.Has(kDryRunOption);
    // Both directories are locked before anything else is read, the
    // working one first: a journal's rollback writes to both.
    ctx.TakeLock("");
    // Read through the run, which keeps what it read: the program's own
    // reading of the settings takes them from there.
    ctx.board = BoardFiles(SettingsGameDirectory(night));
    if (!ctx.board.GameDirectory().empty()) ctx.TakeLock(ctx.board.gameDir);
    RefuseUnsafeFiles(ctx.console, doors.disk, ctx.board);
    bool changed = false;
    if (ctx.dryRun) {
      RefuseDryRunAfterStop(ctx.console, doors.disk);
    } else {
      // Left by a program that was stopped; only ours, and none is being
      // written now that the lock is held.
      changed = io::RemoveStaleTemporaries(doors.disk, "", names) > 0;
      changed = RecoverStoppedRun(ctx.console, doors.disk, ctx.board, line.parsed.Has("drop-journal")) || changed;
    }
    // What the run read before files were put back or removed is read anew.
    if (changed) night.Discard();
    code = RefuseOwnNameClashes(ctx) ? console::kExitFailure
                                     : RunProgram(ctx, [&run, &line](BatchContext& c) { return run(c, line); });
    if (code == 0 && ctx.dryRun) {
      // Shown on the screen as the work left it, and left the same way.
      TellDryRun(ctx, night.Changes());
      ctx.RestoreScreen();
      night.Discard();
    } else if (code == 0) {
      if (const io::Result rc = ctx.writesUndoFile ? AddUndoFile(ctx, night, UndoFilesKept(line)) : io::Result::kOk;
          io::Failed(rc)) {
        FailAfterTheLog(ctx.console, {console::Red() + "\xAF The run's undo file could not be written (" +
                                      console::IntText(io::Code(rc)) + "): nothing was changed."});
        night.Discard();
        code = console::kExitFailure;
      } else {
        code = CommitRun(ctx.console, night, ctx.board);
      }
    } else {
      night.Discard();
    }
  } catch (const console::ProgramExit& e) {
    // The frame's own refusals before the work (the lock, a stopped run,
    // an unsafe file); the work's ends are RunProgram's.
    code = e.code;
  }
  doors.screen.Flush();
  return code;
}

namespace {

// A run makes, frees and makes again images of files of megabytes (the
// files, the changes, the journal, the undo file). Left to itself the
// allocator maps each such block and unmaps it when freed, so that every
// page is faulted in anew; kept in the heap, the pages are reused. A batch
// program is done in seconds, and what it frees goes back at its end.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace

int BatchMain(int argc, char** argv, const ProgramInfo& info, const BatchWork& run) {
  CommandLine line = ParseCommandLine(argc, argv, info);
  if (auto code = HandleCommandLine(info, line)) return *code;

  KeepFreedMemory();
  console::InstallInterruptHandlers();
  auto clock = console::MakeRunClock();
  auto disk = io::MakePosixFileIo(io::Directories::kHeldForTheRun);
  int code = 0;
  try {
    auto screen = console::MakeStdoutScreen();
    BatchDoors doors{*disk, *screen, *clock, console::RunSeed(*clock), true, {}};
    code = RunBatch(line, doors, run, info.name);
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  return code;
}

}  // namespace frame
