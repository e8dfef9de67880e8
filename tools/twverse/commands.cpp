// The command line of twverse: make, dump, set, and the inspections.
#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "console/exit_codes.h"
#include "console/text.h"
#include "frame/command_line.h"
#include "gamedb/game_files.h"
#include "gamedb/tables.h"
#include "tools/twverse/twverse.h"

namespace twverse {

namespace {

// These are the exit codes of twverse. kDone doubles as the sign to go on: Make and Set compare
// what the helpers and hooks return with it and pass on any other code unchanged as their own
// result.
constexpr int kDone = 0;
constexpr int kFileFailure = 1;
constexpr int kUsage = console::kExitUsage;

// Printed only as part of the help, always with kHelpText after it; a usage error gives its single
// line and not this text.
constexpr std::string_view kUsageText =
    "Usage: twverse make DIR [--sectors N] [--seed S] [--users N] [--ships N]\n"
    "                        [--planets N] [--ports N] [--start-day D] [--force]\n"
    "       twverse dump DIR FILE N\n"
    "       twverse set DIR FILE N field=value...\n"
    "       twverse empire [--dir DIR] [--game GAMEDIR]\n"
    "       twverse messages [USER] [--dir DIR] [--game GAMEDIR] [--colour WHEN]\n"
    "       twverse journal [--last N] [--dir DIR] [--game GAMEDIR] [--colour WHEN]\n"
    "       twverse map --svg FILE [--dir DIR] [--game GAMEDIR]\n"
    "       twverse log [--dir DIR] [--last N] [--night N] [--colour WHEN]\n"
    "       twverse history [--csv] [--dir DIR]\n"
    "       twverse report --html FILE [--locale NAME] [--dir DIR] [--game GAMEDIR]\n"
    "       twverse forecast --nights N [--seed S] [--html FILE] [--locale NAME]\n"
    "                        [--dir DIR]\n"
    "       twverse --help | --version\n";

// Begins with an empty line because it is streamed straight after kUsageText. Nothing ties the
// limits quoted here to the code, so a change to, say, the --start-day check in Make has to be
// repeated in this text.
constexpr std::string_view kHelpText =
    "\n"
    "make   writes the nine game files of a sample universe into DIR (created when\n"
    "       missing): TWCFIG.DAT, TWSECT.DAT, TWPORT.DAT, TWPLAN.DAT, TWSHIP.DAT,\n"
    "       TWUSER.DAT, TWCORP.DAT, TWSMF.DAT and TWOPENG.DAT. The same options and\n"
    "       seed always give the same bytes. Defaults: 1000 sectors (20 to 5000),\n"
    "       seed 1, 50 users, 100 ships, 100 planets, ports half the sectors.\n"
    "       --start-day D: the game began on day D (its startDay; -32768 to\n"
    "       65535, 32768 and up being the days after 32767) and is made 20 to 60\n"
    "       days later; by default 731 (01/01/02), some 87 years of nights below\n"
    "       the top of the game's 16-bit day counter.\n"
    "       Existing game files in DIR are only overwritten with --force.\n"
    "dump   prints record N of FILE field by field.\n"
    "set    changes fields of record N of FILE and writes the record back in\n"
    "       place; nothing is written when any assignment is refused.\n"
    "       Forms: name=value, name[i]=value, name=v1,v2,... (one value per\n"
    "       element); texts in UTF-8 with \\\\, \\\" and \\xNN escapes; byte blocks\n"
    "       as hex digits. The day fields (startDay, currentDay, lastOn,\n"
    "       createdDay, day86) also take 32768 to 65535, the days the counter\n"
    "       reaches after 32767 (stored as -32768 to -1). On or back from the\n"
    "       value held: name=+N or name+=N adds N, name-=N takes it away\n"
    "       (name=-N is the number -N); a day field counts on in 16 bits, as\n"
    "       the game does (currentDay=+1 after 32767 is -32768).\n"
    "FILE   a game file name (TWSECT.DAT, in any case) or a short name: config,\n"
    "       sector, port, planet, ship, user, corp, message, journal.\n"
    "\n"
    "The inspections only read. They work on an installed empire:\n"
    "empire    the territory and neutral zone, the home sector, the empire's\n"
    "          planets with their stocks, the commanders with their ships, turns\n"
    "          and last-on days, the deployed fighters and mines.\n"
    "messages  the messages in TWSMF.DAT, all or those to USER (a user number or\n"
    "          name).\n"
    "journal   the game's daily log TWOPENG.DAT, all or the last N entries.\n"
    "map       an SVG map of the territory, the neutral zone and the sectors one\n"
    "          warp around them, laid out by Graphviz: the home sector, lanes,\n"
    "          FedSpace, ports, planets, commanders, the empire's fighters and\n"
    "          mines, one-way warps as arrows, and a legend.\n"
    "log       the run log KALDORNS.LOG of DIR in UTF-8, night by night (the runs\n"
    "          of one game day), all nights, the last N or night N (1 the oldest);\n"
    "          the log's colours are kept on a terminal.\n"
    "history   the nights of DIR/KALDHIST.CSV (one line per night the daily\n"
    "          engine ran) as a table, or with --csv as CSV.\n"
    "report    one self-contained HTML page (no scripts, nothing fetched): the\n"
    "          empire, the last night's journal, charts of the history and the\n"
    "          map; numbers and dates in the locale (--locale, else LC_ALL,\n"
    "          LC_NUMERIC or LANG).\n"
    "forecast  plays the next N nights (1 to 366) of the installed empire in memory,\n"
    "          with the daily engine itself, and writes nothing: night k is the\n"
    "          batch kaldrset, kaldorns k days from now (the game day k on, the\n"
    "          clock k days on, KALDORNS_SEED S+k with --seed) if no player acted.\n"
    "          Prints the history lines of those nights; --html FILE writes their\n"
    "          charts. Refuses while a stopped run's journal waits, or where the\n"
    "          space lanes would have to be found first.\n"
    "--dir DIR      the working directory of the programs, with KALDORNS.INI,\n"
    "               KALDORNS.DAT and FEDSPACE.DAT (default: the current one);\n"
    "               before the command or after it\n"
    "--game GAMEDIR the game's files (default: PathToTW of DIR/KALDORNS.INI,\n"
    "               relative to DIR)\n"
    "--colour WHEN  the game's colour codes as terminal colours: auto (on a\n"
    "               terminal without NO_COLOR), always or never\n"
    "\n"
    "Exit codes: 0 done, 1 a file could not be read or written (or make would\n"
    "overwrite game files, or map found no empire), 64 a usage error, 65 set or\n"
    "make --force found a stopped run's journal whose files were changed since\n"
    "(nothing written), 75 set found another program working on the game\n"
    "directory (it waits up to KALDORNS_LOCK_WAIT seconds, 10 unless set, before\n"
    "it gives up).\n";

// Messages may quote the command line, a record or a path: their control
// bytes are shown as "?" (paths come already in their $'...' form).
int UsageError(Environment& env, const std::string& message) {
  // Both printers return the exit code, so a caller can report and leave in one return statement.
  env.err << frame::UsageErrorLine("twverse", message) << "\n";
  return kUsage;
}

int Refuse(Environment& env, const std::string& message, int code) {
  env.err << "twverse: " << console::ShownText(message) << "\n";
  return code;
}

// Adds a slash only where one is missing: "game" gives "game/TWSECT.DAT", "/" gives "/TWSECT.DAT".
// An empty dir returns the bare name, since a slash in front would make it a path from the root.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The path of a game file in dir, in whatever case it is there.
std::string GamePath(Environment& env, const std::string& dir, std::string_view fileName) {
  // An empty result means no such file. The name as spelled in the file table then stands in, so
  // that the open that follows fails with a path the user can recognize.
  std::string found = io::FindNameAnyCase(env.io, dir, std::string(fileName));
  return JoinPath(dir, found.empty() ? std::string(fileName) : found);
}

std::string IoText(io::Result rc) {
  const int code = io::Code(rc);
  return std::string(gamedb::IoErrorText(code)) + " (code " + std::to_string(code) + ")";
}

// True only if the whole text is one number that fits T: "12x", "+5", "" and values out of range
// are refused, and so is "-1" for an unsigned T. After "12x" v already holds 12, so callers must
// not use v when the result is false.
template <class T>
bool ParseWhole(std::string_view s, T& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// One warning line for each argument a command ignores.
void Warn(Environment& env, const std::vector<std::string>& ignored) {
  // Goes to err, which keeps the output of a command such as dump free of warnings.
  for (const std::string& what : ignored) env.err << frame::IgnoredLine("twverse", what) << "\n";
}

// Works in stages so that a refusal comes as early as possible: options first, then the hook for a
// stopped run (with --force), the directory, the search for existing files, and only then the
// universe, which is written and counted for the summary.
int Make(const std::vector<std::string>& args, Environment& env) {
  static constexpr frame::Option kMakeOptions[] = {
      {"sectors", 0, "N"}, {"seed", 0, "S"},  {"users", 0, "N"},     {"ships", 0, "N"},
      {"planets", 0, "N"}, {"ports", 0, "N"}, {"force", 0, nullptr}, {"start-day", 0, "D"},
  };
  frame::ParsedLine line =
      frame::ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), kMakeOptions, false);
  if (!line.error.empty()) return UsageError(env, line.error);
  frame::IgnoreOperandsFrom(line, 1);  // make takes one directory
  Warn(env, line.ignored);
  MakeOptions options;
  const bool force = line.Has("force");
  const bool haveDir = line.operands.size() == 1;
  // Left empty when DIR is missing. That is refused only after the option loop, so a bad option
  // value is reported before the missing directory.
  const std::string dir = haveDir ? line.operands[0] : std::string();
  for (const auto& [name, value] : line.options) {
    if (name == "force") continue;
    if (name == "start-day") {
      // The counter's unsigned forms too: 32768 is the day after 32767.
      if (!ParseWhole(value, options.startDay) || options.startDay < -32768 || options.startDay > 65535)
        return UsageError(env, "--start-day wants a game day from -32768 to 65535, not '" + value + "'");
      // Folds the unsigned forms onto the signed 16-bit counter: 32768 becomes -32768 and 65535
      // becomes -1, while -5 goes through 65531 and comes back as -5. The range check above must
      // come first, or a larger number would be silently cut to 16 bits.
      options.startDay = static_cast<std::int16_t>(static_cast<std::uint16_t>(options.startDay));
      continue;
    }
    // The seed has a branch of its own because it takes the full unsigned 64-bit range, which the
    // int targets below can't hold.
    if (name == "seed") {
      if (!ParseWhole(value, options.seed))
        return UsageError(env, frame::WantsWholeNumber("seed", 0, UINT64_MAX, value));
      continue;
    }
    // Ports is the branch for whatever name is left. A new entry in kMakeOptions therefore needs
    // its own case above or in this chain, or its value would land in options.ports.
    int* target = name == "sectors"   ? &options.sectors
                  : name == "users"   ? &options.users
                  : name == "ships"   ? &options.ships
                  : name == "planets" ? &options.planets
                                      : &options.ports;
    // Checks only the form and the sign of this one number; the options as a whole go to
    // CheckOptions after the loop, once all of them are known.
    if (!ParseWhole(value, *target) || *target < 0)
      return UsageError(env, frame::WantsWholeNumber(name, 0, INT32_MAX, value));
  }
  if (!haveDir) return UsageError(env, "make needs a value (DIR)");
  // A Refusal tests true when there is something to refuse, and then holds the text of the
  // message.
  if (const Refusal problem = CheckOptions(options)) return UsageError(env, *problem);
  // Only an overwrite can touch files a stopped run's journal names.
  if (force && env.recoverStoppedRun)
    if (const int code = env.recoverStoppedRun(); code != kDone) return code;

  // Comes after the option checks, so a refused command line leaves no new directory behind, and
  // before the search and the writing, which both work in dir. The hook may be unset; dir is then
  // used as it is.
  if (env.makeDirectory) {
    std::string reason;
    if (!env.makeDirectory(dir, reason))
      return Refuse(env, "cannot create " + console::ShownPath(dir) + ": " + reason, kFileFailure);
  }
  // One game file is enough to refuse, but the loop goes through all kinds so that the message
  // names each file found. The search ignores case: a "twsect.dat" counts too, and is listed as it
  // is spelled on disk.
  if (!force) {
    std::string present;
    for (const FileKind& kind : FileKinds()) {
      std::string found = io::FindNameAnyCase(env.io, dir, std::string(kind.fileName));
      if (!found.empty()) present += (present.empty() ? "" : ", ") + found;
    }
    if (!present.empty())
      return Refuse(
          env, console::ShownPath(dir) + " already holds game files (" + present + "); add --force to overwrite them",
          kFileFailure);
  }

  // The whole universe is built in memory before the first file is written, so running out of
  // memory while building it leaves the files in dir as they were.
  Universe u = MakeUniverse(options);
  std::string failed;
  if (const io::Result rc = WriteUniverse(env.io, dir, u, &failed); io::Failed(rc))
    return Refuse(env, "cannot write " + console::ShownPath(failed) + ": " + IoText(rc), kFileFailure);

  // The summary is counted from the finished records, not from the options. The loops start at 1
  // because record 0 is not counted as a player, ship, planet, corporation or sector.
  int players = 0, ships = 0, planets = 0, corps = 0;
  for (std::size_t r = 1; r < u.users.size(); ++r) players += u.users[r].Get(gamedb::User::inUse) == 1;
  for (std::size_t r = 1; r < u.ships.size(); ++r) ships += u.ships[r].Get(gamedb::Ship::inUse) == 1;
  for (std::size_t r = 1; r < u.planets.size(); ++r) planets += u.planets[r].Get(gamedb::Planet::inUse) == 1;
  // Corporations are counted by their name: a record with an empty one is taken as unused.
  for (std::size_t r = 1; r < u.corps.size(); ++r) corps += !u.corps[r].Get(gamedb::Corp::corpName).empty();
  // Indexed by nebula number, hence one element more than there are nebulae. Slot 0 is left out of
  // the totals below, and NebulaNumber must stay within 0 to kNebulaCount for the increment to
  // stay inside the array.
  int counts[gamedb::kNebulaCount + 1] = {};
  for (std::size_t s = 1; s < u.sectors.size(); ++s)
    ++counts[gamedb::NebulaNumber(u.sectors[s].Get(gamedb::Sector::regionName))];
  int nebulae = 0, largest = 0;
  for (int k = 1; k <= gamedb::kNebulaCount; ++k) {
    nebulae += counts[k] > 0;
    // largest is 0 until a nebula with sectors turns up. The strict comparison lets the lower
    // number win a tie: with counts 4, 9, 9 for nebulae 1 to 3, largest goes to 1, then 2, and
    // stays there, and nebulae ends at 3.
    if (counts[k] > 0 && (largest == 0 || counts[k] > counts[largest])) largest = k;
  }
  // Ports are given as the number of records less record 0, with no test for use, so u.ports must
  // hold at least that record: the size is unsigned and would wrap below zero.
  env.out << "twverse: " << options.sectors << " sectors (seed " << options.seed << ") in " << console::ShownPath(dir)
          << ": " << players << " players, " << ships << " ships, " << planets << " planets, " << corps
          << " corporations, " << u.ports.size() - 1 << " ports, " << nebulae << " nebulae";
  if (largest > 0) env.out << " (largest " << gamedb::NebulaName(largest) << ", " << counts[largest] << " sectors)";
  env.out << "\n";
  return kDone;
}

// Opens FILE of DIR and reads record N; the handle stays open for set.
struct OpenRecord {
  // kNoFile marks that there is nothing to close; Closer relies on it.
  io::FileHandle handle = io::kNoFile;
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// Expects at least four arguments: command, DIR, FILE and N. On kDone kind, number and rec are all
// filled. Each failure prints its own message and returns the exit code, and it may leave
// rec.handle open, so the caller needs a Closer on rec before the call.
int ReadRecordArg(const std::vector<std::string>& args, Environment& env, bool writable, const FileKind*& kind,
                  std::int64_t& number, OpenRecord& rec) {
  const std::string& dir = args[1];
  kind = FindFileKind(args[2]);
  if (!kind) return UsageError(env, "unknown game file '" + args[2] + "'");
  // Refusing negative numbers here is what allows the casts to unsigned below: -1 would otherwise
  // turn into a huge record number.
  if (!ParseWhole(std::string_view(args[3]), number) || number < 0)
    return UsageError(env, "the record number must be a whole number from 0 up, not '" + args[3] + "'");
  rec.path = GamePath(env, dir, kind->fileName);
  io::Result rc = env.io.Open(rec.path, writable ? io::OpenMode::kReadWrite : io::OpenMode::kReadOnly, rec.handle);
  if (io::Failed(rc))
    return Refuse(env, "cannot open " + console::ShownPath(rec.path) + ": " + IoText(rc), kFileFailure);
  std::uint64_t size = 0;
  if (io::Failed(rc = env.io.Size(rec.handle, size)))
    return Refuse(env, "cannot read " + console::ShownPath(rec.path) + ": " + IoText(rc), kFileFailure);
  // Whole records only. If records were 100 bytes long, a file of 250 bytes would hold records 0
  // and 1, and its last 50 bytes would belong to no record.
  std::uint64_t records = size / kind->recordSize;
  // Counts as a usage error, since the number came from the command line. For a file without
  // records the range is left out of the message, as records - 1 would wrap.
  if (static_cast<std::uint64_t>(number) >= records)
    return Refuse(env,
                  console::ShownPath(rec.path) + " holds " + std::to_string(records) + " records" +
                      (records ? " (0 to " + std::to_string(records - 1) + ")" : "") + "; there is no record " +
                      std::to_string(number),
                  kUsage);
  rec.bytes.resize(kind->recordSize);
  std::size_t got = 0;
  rc = env.io.Seek(rec.handle, static_cast<std::uint64_t>(number) * kind->recordSize);
  if (!io::Failed(rc)) rc = env.io.Read(rec.handle, rec.bytes.data(), rec.bytes.size(), got);
  // A short read is no failure to Read itself. It is made one here, because the rest of the buffer
  // would still be the zeros from resize and pass for record data.
  if (!io::Failed(rc) && got != rec.bytes.size()) rc = io::Result::kReadError;
  if (io::Failed(rc))
    return Refuse(
        env, "cannot read record " + std::to_string(number) + " of " + console::ShownPath(rec.path) + ": " + IoText(rc),
        kFileFailure);
  return kDone;
}

// Closes the file of an OpenRecord on every way out of a command. It keeps references only, so the
// record must be declared before the Closer in order to outlive it.
class Closer {
 public:
  Closer(io::FileIo& io, OpenRecord& rec) : io_(io), rec_(rec) {}
  ~Closer() {
    // The result is dropped: a destructor has no way to return it. Where it matters, Close is
    // called first.
    if (rec_.handle != io::kNoFile) io::Ignore(io_.Close(rec_.handle));
  }
  io::Result Close() {
    io::Result rc = io_.Close(rec_.handle);
    // Cleared even when the close failed, so that the destructor doesn't close the same handle a
    // second time.
    rec_.handle = io::kNoFile;
    return rc;
  }

 private:
  io::FileIo& io_;
  OpenRecord& rec_;
};

// The command and its operands; nothing after a usage error. Dump and set
// take no options; "--" may come before operands that begin with "-", and a
// negative number is an operand (refused later as a record number).
std::optional<std::vector<std::string>> OperandsOnly(const std::vector<std::string>& args, Environment& env) {
  // The command stays at index 0, so DIR, FILE and N keep the indices 1 to 3 in the result.
  std::vector<std::string> operands{args[0]};
  std::vector<std::string> ignored;
  bool ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!ended && arg == "--") {
      ended = true;
      continue;
    }
    // Looks at the second character only and has a meaning only together with the leading "-"
    // tested below: "-5" is kept as an operand, "-x" is ignored with a warning. A lone "-" is an
    // operand too.
    const bool number = arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9';
    if (!ended && arg.rfind("--", 0) == 0 && arg.size() > 2) {
      // The name is cut at "=", so "--last=3" is reported as '--last'. The message is printed
      // here; callers only return kUsage on nullopt. Warnings gathered so far are dropped, as they
      // are printed after the loop.
      UsageError(env, "unrecognized option '" + arg.substr(0, arg.find('=')) + "'");
      return std::nullopt;
    }
    if (!ended && arg.size() > 1 && arg[0] == '-' && !number) {
      ignored.push_back("unknown switch '" + arg + "'");
      continue;
    }
    operands.push_back(arg);
  }
  Warn(env, ignored);
  return operands;
}

int Dump(const std::vector<std::string>& given, Environment& env) {
  std::optional<std::vector<std::string>> operands = OperandsOnly(given, env);
  if (!operands) return kUsage;
  // Not const, unlike in Set, because surplus arguments are cut off below. Set has none: it reads
  // everything from index 4 on as an assignment.
  std::vector<std::string>& args = *operands;
  if (args.size() < 4) return UsageError(env, "dump takes DIR FILE N");
  if (args.size() > 4) {
    std::vector<std::string> ignored;
    for (std::size_t i = 4; i < args.size(); ++i) ignored.push_back("argument '" + args[i] + "'");
    Warn(env, ignored);
    args.resize(4);
  }
  const FileKind* kind = nullptr;
  std::int64_t number = 0;
  OpenRecord rec;
  // Stands before ReadRecordArg, which can still fail after it has opened the file.
  Closer closer(env.io, rec);
  if (int rc = ReadRecordArg(args, env, false, kind, number, rec); rc != kDone) return rc;
  env.out << "# " << kind->fileName << " record " << number << "\n" << DumpRecord(*kind, rec.bytes);
  return kDone;
}

// Tries the assignments on a blank record, calls the two hooks, applies the assignments to the
// real record in memory and writes it back in one piece. It prints nothing on success.
int Set(const std::vector<std::string>& given, Environment& env) {
  const std::optional<std::vector<std::string>> operands = OperandsOnly(given, env);
  if (!operands) return kUsage;
  const std::vector<std::string>& args = *operands;
  if (args.size() < 5) return UsageError(env, "set takes DIR FILE N and at least one field=value");
  const FileKind* kind = FindFileKind(args[2]);
  if (!kind) return UsageError(env, "unknown game file '" + args[2] + "'");
  // Check the assignments before touching the file, on a blank record.
  std::vector<std::uint8_t> scratch(kind->recordSize);
  for (std::size_t i = 4; i < args.size(); ++i)
    if (const Refusal refusal = SetField(*kind, scratch, args[i])) return Refuse(env, *refusal, kUsage);

  // Both hooks run before the record is read, so the bytes edited below are read after any
  // recovery and with the lock taken. Either hook may be unset; a code other than kDone ends the
  // command with that code.
  if (env.recoverStoppedRun)
    if (const int code = env.recoverStoppedRun(); code != kDone) return code;
  if (env.lockGameDirectory)
    if (const int code = env.lockGameDirectory(args[1]); code != kDone) return code;
  std::int64_t number = 0;
  OpenRecord rec;
  Closer closer(env.io, rec);
  if (int rc = ReadRecordArg(args, env, true, kind, number, rec); rc != kDone) return rc;
  // The second pass is needed because name=+N and its like count from the value held, which the
  // blank record had as zero, so a refusal may show only now. It returns before the write and the
  // file stays as it was, even if earlier assignments were accepted.
  for (std::size_t i = 4; i < args.size(); ++i)
    if (const Refusal refusal = SetField(*kind, rec.bytes, args[i])) return Refuse(env, *refusal, kUsage);
  // Reading moved the file position past the record, so it has to be set back: without this the
  // bytes would go over the next record.
  io::Result rc = env.io.Seek(rec.handle, static_cast<std::uint64_t>(number) * kind->recordSize);
  if (!io::Failed(rc)) rc = env.io.Write(rec.handle, rec.bytes.data(), rec.bytes.size());
  // Each step runs only if the one before succeeded, so rc keeps the first failure for the
  // message.
  if (!io::Failed(rc)) rc = env.io.Sync(rec.handle);
  // Closed by hand rather than left to the destructor, because an error reported only on closing
  // must also give the exit code for a failed write.
  if (!io::Failed(rc)) rc = closer.Close();
  if (io::Failed(rc))
    return Refuse(
        env,
        "cannot write record " + std::to_string(number) + " of " + console::ShownPath(rec.path) + ": " + IoText(rc),
        kFileFailure);
  return kDone;
}

}  // namespace

// Puts the arguments in order, answers help and version, and then hands over to one command. The
// result is the exit code of the program.
int Run(const std::vector<std::string>& given, Environment& env) {
  if (given.empty()) return UsageError(env, "no command given");
  // --dir, which every program takes, may come before the command too: it
  // is moved behind it, where the inspections read it.
  std::vector<std::string> args = given;
  const bool dirFirst = args[0] == "--dir" || args[0].rfind("--dir=", 0) == 0;
  if (dirFirst) {
    // "--dir X" takes two arguments, "--dir=X" one.
    const std::size_t taken = args[0] == "--dir" ? 2 : 1;
    if (args.size() < taken) return UsageError(env, "option '--dir' needs a value (DIR)");
    if (args.size() == taken) return UsageError(env, "no command given");
    // Brings the command to the front and keeps the order of the rest: "--dir g empire --x"
    // becomes "empire --dir g --x". The size check above ensures that there is a command to move.
    std::rotate(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(taken),
                args.begin() + static_cast<std::ptrdiff_t>(taken) + 1);
  }
  // A switch no option names, before the command, is ignored as anywhere.
  while (!args.empty() && args[0].size() > 1 && args[0][0] == '-' && args[0][1] != '-' && args[0] != "-h") {
    Warn(env, {"unknown switch '" + args[0] + "'"});
    args.erase(args.begin());
  }
  if (args.empty()) return UsageError(env, "no command given");
  // A reference into args, bound after the last change to it; erasing or moving elements from here
  // on would change what it names.
  const std::string& command = args[0];
  bool help = command == "-h" || command == "help";
  // --help counts at any position and is answered before a command starts, so "make DIR --help"
  // writes nothing. "help" and "-h" count only in place of the command.
  for (const std::string& arg : args) help = help || arg == "--help";
  if (help) {
    env.out << kUsageText << kHelpText;
    return kDone;
  }
  if (command.rfind("-", 0) == 0) {  // --version, or an option before the command
    static constexpr frame::Option kTop[] = {{"help", 'h', nullptr}, {"version", 0, nullptr}};
    // Only the command word itself is parsed, so whatever follows --version is not looked at.
    const frame::ParsedLine line = frame::ParseArguments({command}, kTop, false);
    if (!line.error.empty()) return UsageError(env, line.error);
    if (line.Has("version")) {
      env.out << frame::VersionText("twverse");
      return kDone;
    }
    env.out << kUsageText << kHelpText;
    return kDone;
  }
  // dirFirst is remembered from before the move, as args no longer shows where --dir stood. These
  // three commands read their directory from an operand, so the option is refused with a message
  // of its own.
  if (dirFirst && (command == "make" || command == "dump" || command == "set"))
    return UsageError(env, command + " takes its directory as DIR, not with --dir");
  // Running out of memory in a command ends with a message and exit code 1; other exceptions go on
  // to the caller.
  try {
    if (command == "make") return Make(args, env);
    if (command == "dump") return Dump(args, env);
    if (command == "set") return Set(args, env);
    if (command == "log") return ShowLog(args, env);
    // A negative result means that the command is not an inspection, and control falls through to
    // the unknown command error; 0 and up is an exit code.
    if (int rc = RunInspection(args, env); rc >= 0) return rc;
  } catch (const std::bad_alloc&) {
    return Refuse(env, "out of memory", kFileFailure);
  }
  return UsageError(env, "unknown command '" + command + "'");
}

}  // namespace twverse
