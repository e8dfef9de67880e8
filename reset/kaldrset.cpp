/*
 * Gives the empire's commanders a day's turns in one pass over the user records. Run takes its
 * steps in a fixed order: parameter file, settings, banner, game configuration, run log, user
 * file, then ResetCommanders, which reads a record, skips it unless it is a commander's, and
 * writes it back changed. The configuration has to be open by then, since the current day is read
 * from it.
 */
#include "reset/kaldrset.h"

#include <algorithm>
#include <cstdint>

#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/runtime.h"
#include "console/text.h"
#include "empire/territory.h"
#include "frame/param_file.h"
#include "gamedb/game_day.h"
#include "nav/warp_array.h"

namespace reset {

using namespace console;

bool IsResetCommander(const gamedb::User& user) { return empire::IsCommander(user); }

void ResetCommanders(gamedb::GameFiles& files, Console& out, std::uint16_t turnsPerDay, bool enableTimeSlices) {
  out.StatusLine(Green() + "\xAF Resetting " + "KALDORN" + " Players Turns...");
  const std::int16_t day = files.config().Get(gamedb::GameConfig::currentDay);
  const std::int16_t yesterday = gamedb::DayAfter(day, -1);
  const std::int16_t users = files.limits().users;
  // The turns field holds 16 signed bits; the setting goes to 65535.
  const auto turns = static_cast<std::int16_t>(std::min<int>(turnsPerDay, INT16_MAX));
  gamedb::User user;
  // Records count from 1; the 32-bit counter can pass a limit of 32767 and end the loop, which a
  // 16-bit one could not.
  for (std::int32_t i = 1; i <= users; ++i) {
    ReleaseTimeSlice(enableTimeSlices);
    files.ReadUser(i, user);
    if (!IsResetCommander(user)) continue;
    user.Set(gamedb::User::turns, static_cast<std::int16_t>(turns));
    out.StatusLine(Green() + "  \xAF " + LightCyan() + ShownText(TrimRight(user.Get(gamedb::User::name))) + Green() +
                   "'s turns left have been reset to " + Yellow() + IntText(turns) + Green() + " for today;");
    // With day 100, a lastOn of 98 or 100 becomes 99, while 103 stays, so the delay is not cut
    // short; the turns are set in both cases. A second run on the same day writes the same values.
    if (!gamedb::DayIsAfter(user.Get(gamedb::User::lastOn), day)) {
      user.Set(gamedb::User::lastOn, yesterday);
      out.StatusLine(Green() + "    Last on was also set to " + Yellow() + "1 " + Green() + "day ago, (" + Yellow() +
                     IntText(yesterday) + Green() + ")...");
    } else {
      out.StatusLine(Green() + "    Player suffered Death Delay, Last on was NOT changed...");
    }
    files.WriteUser(i, user);
  }
  out.StatusLine(Green() + "\xAF Done...");
}

namespace {

int Run(frame::BatchContext& ctx, const std::vector<std::string>& arguments) {
  auto warps = nav::AllocateWarpArray(ctx.console);
  // A code returned here ends the run before settings or game files are touched.
  if (auto code = frame::HandleParameterFile(arguments, ctx.io, ctx.console)) return *code;
  ctx.startMicroseconds = ctx.clock.SteadyMicroseconds();
  config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
  PrintBanner(ctx.console, false);
  if (!ctx.OpenGameConfig()) return kExitFailure;
  // False adds to the log already there, so the history of earlier runs is kept.
  ctx.OpenRunLog(false);
  // The turn reset reads and writes the users only: the one file opened,
  // and a damaged one refused here, before the first change.
  const std::initializer_list<gamedb::GameFile> used = {gamedb::GameFile::kUsers};
  ctx.files.OpenGameFiles(used);
  ctx.files.CheckRecordFiles(used);
  ResetCommanders(ctx.files, ctx.console, ctx.settings.TurnsPerDay, ctx.settings.EnableTimeSlices);
  ctx.files.CloseGameFiles();
  ctx.PrintElapsedTime();
  ctx.console.log().Close();
  return kExitOk;
}

}  // namespace

int KaldrsetWork(frame::BatchContext& ctx, const std::vector<std::string>& arguments) { return Run(ctx, arguments); }

}  // namespace reset
