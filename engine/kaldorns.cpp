/*
 * Plays one night of the empire, or instead lists or takes back earlier runs. Engine runs the
 * checks in a fixed order (settings, game config, day file, record files, space lanes, empire
 * state), and each of them can end the run before a Run exists. DailyRun then wraps upkeep and
 * turns in RecordNightHistory, which fills a NightOutcome that Engine keeps for the dry-run
 * description. The day file is written only after a night that played to its end, so a run stopped
 * earlier leaves the day open. ParseEngineOptions turns the command line into the options that
 * steer all this.
 */
#include "engine/kaldorns.h"

#include <memory>

#include "config/ini_file.h"
#include "console/banner.h"
#include "console/calendar.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "empire/empire_state.h"
#include "empire/own_files.h"
#include "empire/played_day.h"
#include "engine/night_history.h"
#include "engine/run.h"
#include "engine/turns.h"
#include "engine/undo.h"
#include "engine/upkeep.h"
#include "gamedb/record_ops.h"
#include "io/undo_file.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"

namespace engine {

using namespace console;

namespace {

// True when the day's run played (the day counts as played).
bool DailyRun(frame::BatchContext& ctx, Run& run, nav::Navigator& navigator, NightOutcome& outcome) {
  ctx.console.StatusLine(White() + "\xAF Checking Day... ");
  // Engine writes the day file only when this is true, so a day that is not to be run stays
  // unplayed in KALDORNS.DAY.
  const bool played = ctx.run.RunToday;
  if (played) {
    // The banner stays in place while the rest scrolls.
    ctx.screen.SetWindow(1, ctx.screen.Row(), Screen::kColumns, 23);
    ctx.console.StatusLine("");
    ctx.console.StatusLine(Green() + "\xAF Reading Sector data for course plotting...");
    navigator.LoadWarpGraph();
    RecordNightHistory(
        run,
        [&] {
          // Upkeep depends on the restocking day, while the turns are played on every night that
          // runs. Both sit inside the recorded night, so planets made by upkeep show up in its
          // figures too.
          if (ctx.run.RestockToday) RunUpkeep(run);
          RunCommanderTurns(run);
        },
        &outcome);
    ctx.console.StatusLine(White() + "\xAF Finished... ");
  } else {
    ctx.console.StatusLine(Green() + "\xAF Today is not the day to run...");
  }
  ctx.PrintElapsedTime();
  return played;
}

// false when tonight's night was played already (the game day and the
// date of KALDORNS.DAY are today's) and the run is to end here, with the
// refusal on the screen and in the log; a day file that exists but cannot
// be read ends the run (exit 1), as it could not be rewritten either.
bool DayIsOpen(frame::BatchContext& ctx, const EngineOptions& options) {
  const std::int16_t today = ctx.files.config().Get(gamedb::GameConfig::currentDay);
  const empire::LastPlayedDay last = empire::ReadLastPlayedDay(ctx.io);
  // A missing file is let through, since no day has been recorded yet. Any other failure ends the
  // run even with --again, because this test comes before the option is looked at.
  if (io::Failed(last.result) && last.result != io::Result::kFileNotFound) {
    ctx.files.ReportIoError(last.result, std::string("reading ") + empire::kDayFileName);
    ctx.console.FatalLine(Red() + "\xAF " + LightRed() + empire::kDayFileName + Red() +
                          " cannot be read, so today's game day may have been played: nothing was changed.");
    throw ProgramExit{kExitFailure};
  }
  if (!io::Failed(last.result) && !last.day)
    ctx.console.StatusLine(Green() + "\xAF " + LightCyan() + empire::kDayFileName + Green() +
                               " names no game day; it is written anew after this run.",
                           InLog::kNo);
  // Both the game day and the computer's date go into the comparison. With --again the file's
  // contents no longer matter.
  if (options.again || !empire::PlayedAlready(last, today, console::LocalDateText(ctx.clock))) return true;
  ctx.console.StatusLine(Green() + "\xAF Game day " + Yellow() + IntText(today) + Green() +
                         " has been played already; nothing was changed (" + LightCyan() + "--again" + Green() +
                         " plays it once more).");
  return false;
}

}  // namespace

namespace {

// One line per undo file of the working directory, oldest first.
int ListUndo(frame::BatchContext& ctx) {
  const std::vector<int> numbers = io::ListUndoFiles(ctx.io, "", empire::kUndoFilePrefix);
  if (numbers.empty()) ctx.console.StatusLine(Green() + "\xAF No undo files.", InLog::kNo);
  for (int n : numbers) {
    const std::string name = io::UndoFileName(empire::kUndoFilePrefix, n);
    std::string bytes;
    io::UndoRecord record;
    std::string error;
    // The three steps run in order and stop at the first that fails: read the bytes, decode them
    // into a record, then check that record against this installation. A file that fails is
    // reported and skipped, so one bad file does not hide the rest of the list.
    if (io::Failed(io::ReadWholeFile(ctx.io, name, bytes)) || !io::DecodeUndo(bytes, record, error) ||
        !io::AdmitUndo(ctx.io, record, ctx.board, error)) {
      ctx.console.StatusLine(LightCyan() + name + Red() + "  cannot be used: " + ShownText(error), InLog::kNo);
      continue;
    }
    ctx.console.StatusLine(LightCyan() + name + Green() + "  " + ShownText(record.program) + "  day " +
                               IntText(record.gameDay) + "  " + record.time + "  " +
                               IntText(static_cast<std::int64_t>(record.changes.size())) +
                               (record.changes.size() == 1 ? " file  " : " files  ") + record.digest.substr(0, 12),
                           InLog::kNo);
  }
  return kExitOk;
}

// Returns the exit code of the whole run. Ends after the game files are opened close them first,
// and a refusal by DayIsOpen closes the log, as nothing else is open by then.
int Engine(frame::BatchContext& ctx, const EngineOptions& options) {
  // Listing and taking back return before the settings, the game config and the day file are
  // touched, so both work on a day that was played already.
  if (options.listUndo) return ListUndo(ctx);
  if (options.undo > 0) return TakeBackRuns(ctx, {options.undo, options.force});
  // Declared ahead of the navigator that works on it, so it is destroyed after it.
  std::unique_ptr<nav::WarpArray> warps = nav::AllocateWarpArray(ctx.console);
  config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
  PrintBanner(ctx.console, false);
  if (!ctx.OpenGameConfig()) return kExitFailure;
  ctx.OpenRunLog(false);
  // Stands after the log is opened, so that the refusal is written there too, and before the game
  // files are opened. A day played already is a normal end, not a failure.
  if (!DayIsOpen(ctx, options)) {
    ctx.console.log().Close();
    return kExitOk;
  }
  ctx.files.OpenGameFiles();
  // A damaged universe is refused here, before the first change: the night
  // reads and writes every record file.
  using gamedb::GameFile;
  ctx.files.CheckRecordFiles({GameFile::kUsers, GameFile::kShips, GameFile::kMessages, GameFile::kPlanets,
                              GameFile::kCorps, GameFile::kPorts, GameFile::kSectors, GameFile::kJournal});
  nav::Navigator navigator(*warps, ctx.files, ctx.settings.EnablePathCalculations);
  // Must come before LoadSpaceLanes, which may build the lanes; a night that is only looked at has
  // to stop ahead of that.
  if (options.lanesMustBeBuilt && navigator.LanesNeedBuilding()) {
    ctx.files.CloseGameFiles();
    ctx.console.FatalLine(Red() + "\xAF The space lanes (" + LightRed() + std::string(nav::kFedSpaceFile) + Red() +
                              ", " + LightRed() + std::string(nav::kPortStampFile) + Red() +
                              ") would have to be found first: nothing was played.",
                          InLog::kNo);
    return kExitLanesNotBuilt;
  }
  if (!navigator.LoadSpaceLanes() || !navigator.CheckPortStamp()) {
    ctx.files.CloseGameFiles();
    ctx.console.FatalLine(LightRed() + "Unable to continue...");
    return console::kExitShortage;
  }
  empire::EmpireState state = empire::ReadEmpireState(ctx.files, ctx.console, ctx.io);
  // An installation that stopped early leaves an empty KALDORNS.DAT; a
  // day run under home sector 0 would send every commander nowhere.
  if (state.HomeSector < 1 || state.HomeSector > ctx.files.limits().sectors || state.EmpireCorpNumber < 1 ||
      state.EmpireCorpNumber > gamedb::kCorpCount) {
    ctx.files.CloseGameFiles();
    ctx.console.FatalLine(Red() + "\xAF " + LightRed() + "KALDORNS.DAT" + Red() +
                          " names no installed empire (home sector " + Yellow() + IntText(state.HomeSector) + Red() +
                          ", corporation " + Yellow() + IntText(state.EmpireCorpNumber) + Red() +
                          ").  Unable to continue...");
    return kExitFailure;
  }
  Run run(ctx, state);
  run.navigator = &navigator;
  NightOutcome outcome;
  const bool played = DailyRun(ctx, run, navigator, outcome);
  // The lambda is stored in the caller's context and can be called after this function has
  // returned, so it holds copies of the outcome and the restocking flag, not references to locals.
  if (played && ctx.dryRun)
    ctx.describeChanges = [outcome, restocked = ctx.run.RestockToday](const io::ChangeSet&) {
      return DescribeNight(outcome, restocked);
    };
  if (played) {
    // Written last, when the night is complete. If this fails the exit code is 1 although the
    // night was played, because the next run would find the day still open.
    if (const io::Result rc =
            empire::WriteLastPlayedDay(ctx.io, ctx.files.config().Get(gamedb::GameConfig::currentDay),
                                       console::LocalDateText(ctx.clock));
        io::Failed(rc)) {
      ctx.files.ReportIoError(rc, std::string("writing ") + empire::kDayFileName);
      ctx.console.FatalLine(Red() + "\xAF The day was played, but " + LightRed() + empire::kDayFileName + Red() +
                            " could not be written: a second run today would play it again.");
      ctx.files.CloseGameFiles();
      ctx.console.log().Close();
      return kExitFailure;
    }
  }
  ctx.files.CloseGameFiles();
  ctx.console.log().Close();
  return kExitOk;
}

}  // namespace

namespace {

constexpr frame::Option kOptions[] = {
    {"again", 0, nullptr}, {"list-undo", 0, nullptr}, {"report", 0, "FILE"}, {"undo", 0, "[N]"}, {"force", 0, nullptr},
};

}  // namespace

const std::span<const frame::Option> kEngineOptions = kOptions;

// Returns an empty string when the options are usable. It is called twice for one command line,
// first as a check with options that are thrown away, so it must do nothing but fill the struct.
std::string ParseEngineOptions(const frame::CommandLine& line, EngineOptions& options) {
  options.again = line.parsed.Has("again");
  options.listUndo = line.parsed.Has("list-undo");
  options.force = line.parsed.Has("force");
  if (const auto runs = line.parsed.Value("undo")) {
    // At most three digits keep std::stoi in range and match the 1 to 999 of the error text. An
    // --undo without a value means 1, "12" gives 12, and "0", "1000" and "x" all end as 0 and are
    // refused.
    const bool number = runs->size() <= 3 && runs->find_first_not_of("0123456789") == std::string::npos;
    options.undo = runs->empty() ? 1 : number ? std::stoi(*runs) : 0;
    if (options.undo < 1) return frame::WantsWholeNumber("undo", 1, 999, *runs);
    if (options.again || options.listUndo)
      return "--undo takes runs back and plays no night: not with --again or --list-undo";
  } else if (options.force) {
    // Without --undo the flag would have no effect, so it is refused rather than ignored.
    return "--force goes with --undo";
  }
  if (auto page = line.parsed.Value("report")) {
    if (page->empty()) return frame::NeedsValue("report", "FILE");
    options.reportPage = *page;
  }
  return "";
}

int KaldornsWorkWith(frame::BatchContext& ctx, const EngineOptions& options) { return Engine(ctx, options); }

// Plays tonight's night with the default options: no --again, no undo and no report page.
int KaldornsWork(frame::BatchContext& ctx) { return Engine(ctx, EngineOptions{}); }

}  // namespace engine
