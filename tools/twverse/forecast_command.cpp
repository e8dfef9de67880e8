// twverse forecast --nights N [--seed S] [--html FILE]: the next N nights of
// the installed empire, played by the daily engine itself on the files of
// --dir held in memory, so that nothing is written. Night k is what the
// board's batch "kaldrset && kaldorns" would do k days from now with no
// player acting: the game day one on (in its 16 bits), the turn reset, then
// the engine's night, with the clock k days on (so DaysToRun and
// DaysToRestock are those of that date) and, with --seed, the random source
// of KALDORNS_SEED = S + k. It prints the history lines of those nights and,
// with --html, writes a page of their charts (its only file).
//
// It refuses, playing nothing, while a stopped run's journal waits for its
// recovery, and where the engine would first have to find the space lanes
// (a build that writes the cache files and may ask for MaxHops).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>

#include "console/clock.h"
#include "console/screen.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "engine/kaldorns.h"
#include "frame/batch.h"
#include "gamedb/game_day.h"
#include "io/own_files.h"
#include "io/transaction.h"
#include "reset/kaldrset.h"
#include "tools/twverse/inspect.h"
#include "tools/twverse/report_html.h"

namespace twverse {

namespace {

// The file door with every relative path taken from dir, as the programs
// see their working directory.
class DirectoryFileIo : public io::ForwardingFileIo {
 public:
  DirectoryFileIo(io::FileIo& inner, std::string dir) : ForwardingFileIo(inner), dir_(std::move(dir)) {}

  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
    return inner_.Open(In(path), mode, handle);
  }
  io::Result Remove(const std::string& path) override { return inner_.Remove(In(path)); }
  io::Result Rename(const std::string& from, const std::string& to) override { return inner_.Rename(In(from), In(to)); }
  bool Exists(const std::string& path) override { return inner_.Exists(In(path)); }
  io::Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.ListDirectory(In(dir), names);
  }
  io::Result CreateWithPermissions(const std::string& path, unsigned permissions, io::FileHandle& handle) override {
    return inner_.CreateWithPermissions(In(path), permissions, handle);
  }
  io::Result CreateNew(const std::string& path, io::FileHandle& handle) override {
    return inner_.CreateNew(In(path), handle);
  }
  io::Result CreateNewWithPermissions(const std::string& path, unsigned permissions, io::FileHandle& handle) override {
    return inner_.CreateNewWithPermissions(In(path), permissions, handle);
  }
  io::Result SyncDirectory(const std::string& dir) override { return inner_.SyncDirectory(In(dir)); }
  io::Result GetPermissions(const std::string& path, unsigned& permissions) override {
    return inner_.GetPermissions(In(path), permissions);
  }
  io::Result TakeAttributesOf(const std::string& model, io::FileHandle handle) override {
    return inner_.TakeAttributesOf(In(model), handle);
  }

 private:
  std::string In(const std::string& path) const {
    if (dir_.empty() || dir_ == "." || (!path.empty() && path[0] == '/')) return path;
    return path.empty() ? dir_ : JoinPath(dir_, path);
  }
  std::string dir_;
};

// A clock `days` days on from another, its time of day and steady count
// the same.
class ClockDaysOn : public console::Clock {
 public:
  ClockDaysOn(const console::Clock& base, int days) : base_(base), days_(days) {}
  console::LocalTime Now() const override {
    using namespace std::chrono;
    console::LocalTime t = base_.Now();
    const year_month_day ymd{
        sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}} +
        days{days_}};
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    return t;
  }
  std::int64_t SteadyMicroseconds() const override { return base_.SteadyMicroseconds(); }

 private:
  const console::Clock& base_;
  int days_;
};

// Where one program's status lines go: memory, dropped after its run. (A
// fatal line goes to standard error as well, as in the real run.)
class RunScreen {
 public:
  RunScreen() : file_(::open_memstream(&text_, &size_)) {
    if (!file_) throw std::bad_alloc();
    screen_ = console::MakePlainScreen(file_);
  }
  ~RunScreen() {
    screen_.reset();
    if (file_) std::fclose(file_);
    std::free(text_);
  }
  console::Screen& screen() { return *screen_; }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
  std::unique_ptr<console::Screen> screen_;
};

// Sets the game day one on, as "twverse set ... currentDay=" does between
// two nights.
int NextGameDay(frame::BatchContext& ctx) {
  config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
  if (!ctx.files.OpenGameConfig(ctx.settings.PathToTW)) return console::kExitFailure;
  gamedb::GameConfig& config = ctx.files.config();
  config.Set(gamedb::GameConfig::currentDay, gamedb::DayAfter(config.Get(gamedb::GameConfig::currentDay), 1));
  return ctx.files.RewriteGameConfig() ? 0 : console::kExitFailure;
}

}  // namespace

int ForecastCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--nights", "--seed", "--html", "--locale"}, o, positional, 0, env.err);
  if (o.nights < 0) throw InspectError{kInspectUsage, "forecast needs --nights N (1 to 366)"};

  DirectoryFileIo disk(env.io, o.dir);
  if (disk.Exists(empire::kJournalFileName))
    throw InspectError{kInspectFailure, "the journal " + console::ShownPath(JoinPath(o.dir, empire::kJournalFileName)) +
                                            " of a stopped run is waiting: the next batch program recovers it. "
                                            "Nothing was played."};
  // What the nights read stays as it is while they play.
  if (env.lockGameDirectory) {
    if (const int code = env.lockGameDirectory(o.dir)) return code;
    if (const int code = env.lockGameDirectory(GameDirectory(env, o))) return code;
  }
  const io::SystemFiles& names = empire::SystemFileNames();
  io::TransactionFileIo held(disk);  // nothing passes through, the log included; never committed
  io::OwnFilesAnyCase io(held, names);
  std::string text;
  const std::size_t before =
      io::Failed(io::ReadWholeFile(io, empire::kHistoryFileName, text)) ? 0 : empire::ParseHistory(text).nights.size();

  const std::unique_ptr<console::Clock> now = console::MakeRunClock();
  engine::EngineOptions engineOptions;
  engineOptions.lanesMustBeBuilt = true;
  int firstDay = 0;
  for (int k = 1; k <= o.nights; ++k) {
    const ClockDaysOn clock(*now, k);
    const std::uint64_t seed = o.seed ? *o.seed + static_cast<std::uint64_t>(k) : console::RunSeed(clock);
    struct Step {
      const char* program;
      frame::ProgramWork work;
    } steps[] = {
        {"twverse", NextGameDay},
        {"kaldrset", [](frame::BatchContext& ctx) { return reset::KaldrsetWork(ctx, {}); }},
        {"kaldorns", [&](frame::BatchContext& ctx) { return engine::KaldornsWorkWith(ctx, engineOptions); }},
    };
    for (std::size_t n = 0; n < std::size(steps); ++n) {
      const Step& step = steps[n];
      RunScreen screen;
      frame::BatchContext ctx(io, screen.screen(), clock, seed);
      ctx.programName = step.program;
      ctx.dryRun = true;  // no run log
      const int code = frame::RefuseOwnNameClashes(ctx) ? console::kExitFailure : frame::RunProgram(ctx, step.work);
      if (k == 1 && n == 0 && code == 0) firstDay = ctx.files.config().Get(gamedb::GameConfig::currentDay);
      if (code == 0) continue;
      env.err << "twverse: night " << k << " of the forecast: " << step.program << " ended with exit code " << code
              << " (why: above); nothing was written.\n";
      return kInspectFailure;
    }
  }
  std::vector<empire::NightFigures> nights;
  if (!io::Failed(io::ReadWholeFile(io, empire::kHistoryFileName, text))) nights = empire::ParseHistory(text).nights;
  nights.erase(nights.begin(), nights.begin() + static_cast<std::ptrdiff_t>(std::min(before, nights.size())));

  env.out << "twverse: the next " << o.nights << (o.nights == 1 ? " night" : " nights") << ", game days " << firstDay
          << " to " << gamedb::DayAfter(static_cast<std::int16_t>(firstDay), o.nights - 1)
          << ", as kaldrset and kaldorns would play them";
  if (o.seed)
    env.out << " with KALDORNS_SEED " << *o.seed + 1 << " to " << *o.seed + static_cast<std::uint64_t>(o.nights);
  env.out << ".\nIt assumes that no player acts. Nothing was written.\n";
  if (nights.empty())
    env.out << "No night was played (DaysToRun names none of those days).\n";
  else
    PrintHistoryTable(env.out, nights);
  if (!o.html.empty()) {
    const PageLocale locale = PageLocale::FromName(PageLocaleName(o));
    std::string written, iso;
    PageTime(locale, written, iso);
    if (io::Result rc = io::WriteFileAtomic(env.io, o.html, ForecastHtml(nights, written, iso, locale)); io::Failed(rc))
      throw InspectError{kInspectFailure, "cannot write " + console::ShownPath(o.html) + ": " + IoText(rc)};
    env.out << "twverse: the charts of those nights written to " << console::ShownPath(o.html) << "\n";
  }
  return kInspectDone;
}

}  // namespace twverse
